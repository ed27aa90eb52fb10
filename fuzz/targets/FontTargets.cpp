// Bitmap fonts: an image font (a TGA whose corner pixels mark the glyph
// boxes; any image format the driver reads, held to 1 MiB of pixels) and
// an XML font description, each loaded from a memory file, then measured
// and drawn so every glyph's sprite, rectangle and texture number is
// followed.
#include "FuzzInput.h"
#include "FuzzServices.h"
#include "FuzzTargets.h"

#include "gui/CGUIEnvironment.h"
#include "gui/CGUIFont.h"
#include "gui/CGUISpriteBank.h"
#include "gui/IGUISpriteBank.h"
#include "video/imageFileUtil.h"

namespace rookfuzz
{

namespace
{

// One environment for the run: making one decodes the built-in font, far
// more work than most inputs take. What a font asks of its environment is
// fresh for each input all the same: the driver it draws with and makes
// its textures in, and its sprite bank, neither shared with the built-in
// font nor kept in the environment's list, so no input sees another's.
class FuzzFontEnvironment : public duz::gui::CGUIEnvironment
{
public:
    FuzzFontEnvironment(duz::io::IFileSystem* files, duz::video::IVideoDriver* driver)
        : CGUIEnvironment(files, driver, nullptr)
    {
    }
    ~FuzzFontEnvironment() override { endInput(); }

    //! The driver the next font gets; the bank is made when the font asks.
    void beginInput(duz::video::IVideoDriver* driver)
    {
        endInput();
        InputDriver = driver;
        InputDriver->grab();
    }
    void endInput()
    {
        if (InputBank)
            InputBank->drop();
        InputBank = nullptr;
        if (InputDriver)
            InputDriver->drop();
        InputDriver = nullptr;
    }

    duz::video::IVideoDriver* getVideoDriver() const override
    {
        return InputDriver ? InputDriver : CGUIEnvironment::getVideoDriver();
    }
    duz::gui::IGUISpriteBank* addEmptySpriteBank(const duz::c8* name) override
    {
        if (!InputDriver)
            return CGUIEnvironment::addEmptySpriteBank(name);
        if (InputBank)
            return nullptr; // a second bank of the same name, as the environment refuses
        InputBank = DUZ_NEW duz::gui::CGUISpriteBank(this);
        return InputBank;
    }

private:
    duz::video::IVideoDriver* InputDriver = nullptr;
    duz::gui::IGUISpriteBank* InputBank = nullptr;
};

FuzzFontEnvironment& fuzzFontEnvironment()
{
    static FuzzSideFileSystem* files = DUZ_NEW FuzzSideFileSystem();
    static FuzzAnyTextureDriver* driver = DUZ_NEW FuzzAnyTextureDriver();
    static FuzzFontEnvironment* env = DUZ_NEW FuzzFontEnvironment(files, driver);
    return *env;
}

void useFuzzedFont(duz::gui::CGUIFont* font)
{
    const wchar_t* texts[] = {L" !\"#abcAZ~", L"\x00e9\x20ac\xffff", L""};
    unsigned sum = 0;
    for (const wchar_t* text : texts)
    {
        const duz::core::dimension2d<duz::s32> size = font->getDimension(text);
        sum += static_cast<unsigned>(size.Width) + static_cast<unsigned>(size.Height);
        sum += static_cast<unsigned>(font->getCharacterFromPos(text, 5));
        font->draw(text, duz::core::rect<duz::s32>(0, 0, 200, 40), duz::video::SColor(255, 255, 255, 255), true, true);
    }
    for (duz::u32 c = 0; c < 0x80; ++c)
    {
        const wchar_t letter = static_cast<wchar_t>(c);
        sum += font->getSpriteNoFromChar(&letter);
    }
    (void)sum;
}

} // namespace

int fuzzFontImage(const std::uint8_t* data, std::size_t size)
{
    // Images held to 1 MiB of pixels, as in the image targets: a 114-byte
    // BMP header can describe 20,000 rows, whose decoding and glyph scan
    // alone take over a second under the sanitizers.
    static const bool capped = [] {
        duz::video::imagefile::setMaxImageBytes(duz::u64(1) << 20);
        return true;
    }();
    (void)capped;
    FuzzFontEnvironment& env = fuzzFontEnvironment();
    FuzzAnyTextureDriver* driver = DUZ_NEW FuzzAnyTextureDriver();
    driver->makeTexturesFromImages(true);
    env.beginInput(driver);
    driver->drop();
    {
        FuzzMemoryFile file(data, size, "fuzz/font.tga");
        duz::gui::CGUIFont* font = DUZ_NEW duz::gui::CGUIFont(&env, "fuzz/font.tga");
        if (font->load(file.get()))
            useFuzzedFont(font);
        font->drop();
    }
    env.endInput();
    return 0;
}

int fuzzFontXml(const std::uint8_t* data, std::size_t size)
{
    FuzzFontEnvironment& env = fuzzFontEnvironment();
    FuzzAnyTextureDriver* driver = DUZ_NEW FuzzAnyTextureDriver();
    env.beginInput(driver);
    driver->drop();
    {
        FuzzMemoryFile file(data, size, "fuzz/font.xml");
        duz::io::IXMLReader* xml = env.getFileSystem()->createXMLReader(file.get());
        duz::gui::CGUIFont* font = DUZ_NEW duz::gui::CGUIFont(&env, "fuzz/font.xml");
        if (xml && font->load(xml))
            useFuzzedFont(font);
        if (xml)
            xml->drop();
        font->drop();
    }
    env.endInput();
    return 0;
}

} // namespace rookfuzz
