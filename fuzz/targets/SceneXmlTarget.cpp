// XML scene files loaded from a memory file into a fresh scene manager over
// a null driver; the tree it makes is walked and each node's attributes
// written out as saving would (into attributes in memory), so what the
// loader made is used whole. The XML writer a save goes on to is left out:
// it reads nothing from the file, and writing the scene out as text took a
// large part of each input's time.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "core/DuzAlloc.h"
#include "io/CFileSystem.h"
#include "io/IAttributes.h"
#include "scene/CSceneManager.h"
#include "video/CNullDriver.h"
#include "video/SMaterial.h"

#include <cstring>

namespace rookfuzz
{

namespace
{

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
        (void)sum;
    }
    manager->drop();
    return 0;
}

} // namespace rookfuzz
