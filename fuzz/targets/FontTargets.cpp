// Bitmap fonts: an image font (a TGA whose corner pixels mark the glyph
// boxes) and an XML font description, each loaded from a memory file, then
// measured and drawn so every glyph's sprite, rectangle and texture number
// is followed.
#include "FuzzInput.h"
#include "FuzzServices.h"
#include "FuzzTargets.h"

#include "gui/CGUIEnvironment.h"
#include "gui/CGUIFont.h"
#include "gui/IGUISpriteBank.h"

namespace rookfuzz
{

namespace
{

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
    FuzzSideFileSystem* files = DUZ_NEW FuzzSideFileSystem();
    FuzzAnyTextureDriver* driver = DUZ_NEW FuzzAnyTextureDriver();
    driver->makeTexturesFromImages(true);
    duz::gui::CGUIEnvironment* env = DUZ_NEW duz::gui::CGUIEnvironment(files, driver, nullptr);
    {
        FuzzMemoryFile file(data, size, "fuzz/font.tga");
        duz::gui::CGUIFont* font = DUZ_NEW duz::gui::CGUIFont(env, "fuzz/font.tga");
        if (font->load(file.get()))
            useFuzzedFont(font);
        font->drop();
    }
    env->drop();
    driver->drop();
    files->drop();
    return 0;
}

int fuzzFontXml(const std::uint8_t* data, std::size_t size)
{
    FuzzSideFileSystem* files = DUZ_NEW FuzzSideFileSystem();
    FuzzAnyTextureDriver* driver = DUZ_NEW FuzzAnyTextureDriver();
    duz::gui::CGUIEnvironment* env = DUZ_NEW duz::gui::CGUIEnvironment(files, driver, nullptr);
    {
        FuzzMemoryFile file(data, size, "fuzz/font.xml");
        duz::io::IXMLReader* xml = files->createXMLReader(file.get());
        duz::gui::CGUIFont* font = DUZ_NEW duz::gui::CGUIFont(env, "fuzz/font.xml");
        if (xml && font->load(xml))
            useFuzzedFont(font);
        if (xml)
            xml->drop();
        font->drop();
    }
    env->drop();
    driver->drop();
    files->drop();
    return 0;
}

} // namespace rookfuzz
