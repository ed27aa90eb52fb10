// GUI files: the bytes loaded as a GUI file into an empty environment (every
// element type the factory makes, every attribute each one reads, the skin's
// attributes), then the tree walked (each element's attributes written out
// as saving would, into attributes in memory) and drawn on the null driver,
// so what was read is used as the program would use it. The XML writer a
// save goes on to is left out: it reads nothing from the file, and writing
// the tree out as text took a third of each input's time.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "core/DuzAlloc.h"
#include "gui/CGUIEnvironment.h"
#include "gui/CGUITable.h"
#include "io/CFileSystem.h"
#include "io/IAttributes.h"
#include "support/FakeTexture.h"
#include "video/CNullDriver.h"

namespace rookfuzz
{

namespace
{

// The null driver, except that while the environment is set up it makes
// textures of images: the colour ring every colour dialog shows is then
// built once and found by name, as the program's driver keeps it (refused,
// it was built again for each dialog an input made, most of such an
// input's time). Textures an input asks for are refused, so none outlives
// its input.
class GuiFuzzDriver : public duz::video::CNullDriver
{
public:
    GuiFuzzDriver() : CNullDriver(nullptr, duz::core::dimension2d<duz::s32>(480, 320)) {}
    bool SettingUp = true;

protected:
    duz::video::ITexture* createDeviceDependentTexture(duz::video::IImage* surface, const duz::c8* name) override
    {
        if (!SettingUp || !surface || !name)
            return nullptr;
        return DUZ_NEW testsupport::FakeTexture(name, surface->getDimension());
    }
};

unsigned walkGuiTree(duz::gui::IGUIElement* element, duz::io::IAttributes* attributes, unsigned depth)
{
    unsigned sum = static_cast<unsigned>(element->getType()) + depth;
    const duz::core::rect<duz::s32>& r = element->getAbsolutePosition();
    sum += static_cast<unsigned>(r.UpperLeftCorner.X) + static_cast<unsigned>(r.LowerRightCorner.Y);
    for (const wchar_t* p = element->getText(); p && *p; ++p)
        sum += static_cast<unsigned>(*p);
    attributes->clear();
    element->serializeAttributes(attributes, nullptr);
    sum += attributes->getAttributeCount();
    for (duz::gui::IGUIElement* child : element->getChildren())
        sum += walkGuiTree(child, attributes, depth + 1);
    return sum;
}

} // namespace

int fuzzGuiXml(const std::uint8_t* data, std::size_t size)
{
    // One environment for the run (making one decodes the built-in font,
    // more work than most inputs take). Each input starts from an empty tree
    // and a fresh default skin, so none sees what another read.
    // A table of 100,000 columns (the reader's limit) read and written back
    // takes seconds under the sanitizers; the limit's path is the same at
    // 2,000 cells.
    duz::gui::CGUITable::MaxCellsFromFile = 2000;
    static GuiFuzzDriver* driver = DUZ_NEW GuiFuzzDriver();
    static duz::io::IFileSystem* fileSystem = duz::io::createFileSystem();
    static duz::gui::CGUIEnvironment* env = [] {
        duz::gui::CGUIEnvironment* made = DUZ_NEW duz::gui::CGUIEnvironment(fileSystem, driver, nullptr);
        made->addColorSelectDialog(L"ring", true, nullptr, -1);
        driver->SettingUp = false;
        return made;
    }();
    env->clear();
    duz::gui::IGUISkin* skin = env->createSkin(duz::gui::EGST_WINDOWS_METALLIC);
    env->setSkin(skin);
    skin->drop();

    FuzzMemoryFile input(data, size, "gui.xml");
    volatile unsigned sum = 0;
    if (env->loadGUI(input.get(), nullptr))
    {
        static duz::io::IAttributes* attributes = fileSystem->createEmptyAttributes(driver);
        sum = walkGuiTree(env->getRootGUIElement(), attributes, 0);
        if (duz::gui::IGUISkin* read = env->getSkin())
        {
            attributes->clear();
            read->serializeAttributes(attributes, nullptr);
            sum = sum + attributes->getAttributeCount();
        }
        attributes->clear();
        env->drawAll();
    }
    env->clear();
    return 0;
}

} // namespace rookfuzz
