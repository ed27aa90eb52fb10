// XML scene files loaded from a memory file into a fresh scene manager over
// a null driver; the tree it makes is walked, each node's attributes read
// back, and the scene saved again, so what the loader made is used whole.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "core/DuzAlloc.h"
#include "io/CFileSystem.h"
#include "io/IAttributes.h"
#include "io/IWriteFile.h"
#include "scene/CSceneManager.h"
#include "video/CNullDriver.h"

#include <cstring>

namespace rookfuzz
{

namespace
{

// Takes the saved scene and keeps nothing but its length.
class SceneXmlDiscardFile : public duz::io::IWriteFile
{
public:
    duz::s32 write(const void* buffer, duz::u32 sizeToWrite) override
    {
        Sum += fuzzTouchBytes(buffer, sizeToWrite);
        Size += sizeToWrite;
        return static_cast<duz::s32>(sizeToWrite);
    }
    bool seek(duz::s32, bool) override { return false; }
    duz::s32 getPos() const override { return static_cast<duz::s32>(Size); }
    const duz::c8* getFileName() const override { return "fuzz-out.xml"; }
    std::size_t Size = 0;
    unsigned Sum = 0;
};

unsigned walkFuzzedSceneNode(duz::scene::ISceneNode* node, duz::io::IAttributes* attributes, unsigned depth)
{
    unsigned sum = fuzzTouchBytes(node->getName(), std::strlen(node->getName()));
    attributes->clear();
    node->serializeAttributes(attributes, nullptr);
    sum += attributes->getAttributeCount();
    sum += static_cast<unsigned>(node->getAnimators().size());
    for (duz::u32 i = 0; i < node->getMaterialCount(); ++i)
        sum += node->getMaterial(i).getFlags();
    if (depth < 1024)
        for (duz::scene::ISceneNode* child : node->getChildren())
            sum += walkFuzzedSceneNode(child, attributes, depth + 1);
    return sum;
}

} // namespace

int fuzzSceneXml(const std::uint8_t* data, std::size_t size)
{
    static duz::video::IVideoDriver* driver =
        duz::video::createNullDriver(nullptr, duz::core::dimension2d<duz::s32>(480, 320));
    static duz::io::IFileSystem* fileSystem = duz::io::createFileSystem();

    FuzzMemoryFile file(data, size, "fuzz.xml");
    duz::scene::CSceneManager* manager = DUZ_NEW duz::scene::CSceneManager(driver, fileSystem, nullptr);
    if (manager->loadScene(file.get()))
    {
        duz::io::IAttributes* attributes = fileSystem->createEmptyAttributes(driver);
        unsigned sum = walkFuzzedSceneNode(manager->getRootSceneNode(), attributes, 0);
        attributes->drop();
        SceneXmlDiscardFile* out = DUZ_NEW SceneXmlDiscardFile();
        manager->saveScene(out);
        sum += out->Sum;
        out->drop();
        (void)sum;
    }
    manager->drop();
    return 0;
}

} // namespace rookfuzz
