// GUI files: the bytes loaded as a GUI file into an empty environment (every
// element type the factory makes, every attribute each one reads, the skin's
// attributes), then the tree walked, drawn on the null driver and saved
// again, so what was read is used as the program would use it.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "core/DuzAlloc.h"
#include "gui/CGUIEnvironment.h"
#include "io/CFileSystem.h"
#include "io/IWriteFile.h"
#include "video/CNullDriver.h"

namespace rookfuzz
{

namespace
{

// Takes what the writer writes and forgets it.
class GuiFuzzSink : public duz::io::IWriteFile
{
public:
    duz::s32 write(const void*, duz::u32 sizeToWrite) override
    {
        Written += sizeToWrite;
        return static_cast<duz::s32>(sizeToWrite);
    }
    bool seek(duz::s32, bool) override { return false; }
    duz::s32 getPos() const override { return static_cast<duz::s32>(Written); }
    const duz::c8* getFileName() const override { return "gui-out.xml"; }
    duz::u32 Written = 0;
};

unsigned walkGuiTree(duz::gui::IGUIElement* element, unsigned depth)
{
    unsigned sum = static_cast<unsigned>(element->getType()) + depth;
    const duz::core::rect<duz::s32>& r = element->getAbsolutePosition();
    sum += static_cast<unsigned>(r.UpperLeftCorner.X) + static_cast<unsigned>(r.LowerRightCorner.Y);
    for (const wchar_t* p = element->getText(); p && *p; ++p)
        sum += static_cast<unsigned>(*p);
    for (duz::gui::IGUIElement* child : element->getChildren())
        sum += walkGuiTree(child, depth + 1);
    return sum;
}

} // namespace

int fuzzGuiXml(const std::uint8_t* data, std::size_t size)
{
    // One environment for the run (making one decodes the built-in font,
    // more work than most inputs take). Each input starts from an empty tree
    // and a fresh default skin, so none sees what another read.
    static duz::video::IVideoDriver* driver =
        duz::video::createNullDriver(nullptr, duz::core::dimension2d<duz::s32>(480, 320));
    static duz::io::IFileSystem* fileSystem = duz::io::createFileSystem();
    static duz::gui::CGUIEnvironment* env = DUZ_NEW duz::gui::CGUIEnvironment(fileSystem, driver, nullptr);
    env->clear();
    duz::gui::IGUISkin* skin = env->createSkin(duz::gui::EGST_WINDOWS_METALLIC);
    env->setSkin(skin);
    skin->drop();

    FuzzMemoryFile input(data, size, "gui.xml");
    volatile unsigned sum = 0;
    if (env->loadGUI(input.get(), nullptr))
    {
        sum = walkGuiTree(env->getRootGUIElement(), 0);
        env->drawAll();
        GuiFuzzSink* sink = DUZ_NEW GuiFuzzSink();
        env->saveGUI(sink, nullptr);
        sum = sum + sink->Written;
        sink->drop();
    }
    env->clear();
    return 0;
}

} // namespace rookfuzz
