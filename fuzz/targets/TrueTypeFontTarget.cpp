// TrueType font files from memory: the GUI's face and font (every glyph the
// text below names rendered into textures, plain and emboldened, measured
// and drawn) and the vector font's face at two sizes. The driver makes a
// texture of each glyph image, as a real one does: with a driver that
// refuses them no glyph stays cached, and every measure and draw would
// render each glyph again.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "core/DuzAlloc.h"
#include "gui/CGUIFontVector.h"
#include "gui/CGUITTFont.h"
#include "support/FakeVideoDriver.h"

namespace rookfuzz
{

int fuzzTrueTypeFont(const std::uint8_t* data, std::size_t size)
{
    static const wchar_t* const kText = L"Ag \x00E9\x2003\x4E2D\x0001W";
    FuzzMemoryFile file(data, size, "fuzz.ttf");
    testsupport::FakeVideoDriver* driver = DUZ_NEW testsupport::FakeVideoDriver();
    driver->makeTexturesFromImages(true);

    duz::gui::CGUITTFace* face = DUZ_NEW duz::gui::CGUITTFace();
    if (face->load(file.get()))
    {
        duz::gui::CGUITTFont* font = DUZ_NEW duz::gui::CGUITTFont(driver);
        if (font->attach(face, 12, 0, duz::video::SColor(0)))
        {
            unsigned sum = static_cast<unsigned>(font->getDimension(kText).Width);
            sum += static_cast<unsigned>(font->getHeight(kText));
            font->draw(kText, duz::core::rect<duz::s32>(0, 0, 64, 64), duz::video::SColor(0xFFFFFFFFu), true, true);
            font->setBorder(1, duz::video::SColor(0xFF0000FFu));
            font->clearGlyphs();
            font->draw("x\xC3\xA9y", duz::core::rect<duz::s32>(0, 0, 64, 64), duz::video::SColor(0xFFFFFFFFu));
            sum += static_cast<unsigned>(font->getCharacterFromPos(kText, 20));
            (void)sum;
        }
        font->drop();
    }
    face->drop();

    duz::gui::CGUIFontVector::CFontFile* fontFile =
        duz::gui::CGUIFontVector::CFontFile::getFontFile(file.get(), 12, 12, nullptr);
    if (fontFile)
    {
        for (const wchar_t* p = kText; *p; ++p)
            if (fontFile->loadChar(*p, (*p & 1) != 0, driver))
                (void)fuzzTouchBytes(&fontFile->CurrentWidth, sizeof(fontFile->CurrentWidth));
        fontFile->drop();
    }
    driver->drop();
    return 0;
}

} // namespace rookfuzz
