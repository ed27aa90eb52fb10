// The vector font over the test sans: its XML description, the shared font
// files and faces, measuring and drawing on one line, fonts of other sizes,
// and the registries emptying with the last font.
#include "FontTestSupport.h"

#include "gui/CGUIFontVector.h"
#include "support/TestFontFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <sstream>

namespace guitest
{
namespace
{

const char* const kVectorSans = testsupport::kSansFontFile;

typedef CGUIFontVector::CFontFile VectorFontFile;

class VectorFontTest : public FontTest
{
protected:
    void TearDown() override
    {
        for (CGUIFontVector* f : Made)
            f->drop();
        Made.clear();
        EXPECT_TRUE(CGUIFontVector::Fonts.empty());
        EXPECT_TRUE(VectorFontFile::FontFiles.empty());
        EXPECT_TRUE(VectorFontFile::CFreeTypeFace::Faces.empty());
        EXPECT_TRUE(CGUIFontVector::resetRegistries());
    }

    // A font loaded from a description with the given Attribute element
    // (empty: none); null when it did not load.
    CGUIFontVector* fromXml(const std::string& attributes, const char* file = kVectorSans)
    {
        const std::string xml = std::string("<?xml version=\"1.0\"?>\n<font>\n<Source filename=\"") + file +
                                "\"/>\n" + attributes + "\n</font>\n";
        const std::string path = Dir.write("font" + std::to_string(Made.size()) + ".xml", xml);
        io::IXMLReader* reader = Files->createXMLReader(path.c_str());
        EXPECT_NE(nullptr, reader);
        CGUIFontVector* font = DUZ_NEW CGUIFontVector(Env);
        const bool loaded = reader && font->load(reader);
        if (reader)
            reader->drop();
        Made.push_back(font);
        return loaded ? font : nullptr;
    }

    std::vector<std::string> imageCalls() const
    {
        std::vector<std::string> out;
        for (const std::string& c : Driver->Calls)
            if (c.rfind("image ", 0) == 0)
                out.push_back(c);
        return out;
    }

    std::vector<CGUIFontVector*> Made;
};

TEST_F(VectorFontTest, DescriptionSizesAndFlags)
{
    struct Case
    {
        const char* attributes;
        u32 width;
        u32 height;
        bool antiAlias;
        bool transparency;
    };
    const Case cases[] = {
        {"", 16, 16, false, false},
        {"<Attribute width=\"0\" height=\"0\"/>", 16, 16, false, false},
        {"<Attribute height=\"20\"/>", 0, 20, false, false},
        {"<Attribute width=\"12\" height=\"14\" antialias=\"TRUE\" transparency=\"True\"/>", 12, 14, true, true},
        {"<Attribute width=\"12\" height=\"12\" antialias=\"yes\"/>", 12, 12, false, false},
        // A later element replaces the earlier one.
        {"<Attribute width=\"12\" height=\"12\" antialias=\"true\"/><Attribute width=\"9\" height=\"9\"/>", 9, 9,
         false, false},
    };
    for (const Case& c : cases)
    {
        CGUIFontVector* f = fromXml(c.attributes);
        ASSERT_NE(nullptr, f) << c.attributes;
        EXPECT_EQ(1, f->getType());
        EXPECT_EQ(c.width, f->getFontFile()->Width) << c.attributes;
        EXPECT_EQ(c.height, f->getFontFile()->Height) << c.attributes;
        EXPECT_EQ(c.antiAlias, f->getAntiAlias()) << c.attributes;
        EXPECT_EQ(c.transparency, f->getTransparency()) << c.attributes;
    }
    EXPECT_EQ(nullptr, fromXml("", "/nonexistent/font.ttf"));
}

TEST_F(VectorFontTest, FontFilesAndFacesAreShared)
{
    CGUIFontVector* a = fromXml("<Attribute width=\"16\" height=\"16\"/>");
    CGUIFontVector* b = fromXml("");
    CGUIFontVector* c = fromXml("<Attribute width=\"20\" height=\"20\"/>");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->getFontFile(), b->getFontFile());
    EXPECT_NE(a->getFontFile(), c->getFontFile());
    EXPECT_EQ(a->getFontFile()->Face, c->getFontFile()->Face);
    EXPECT_EQ(2u, VectorFontFile::FontFiles.size());
    EXPECT_EQ(1u, VectorFontFile::CFreeTypeFace::Faces.size());
}

// Characters come from FreeType at the font file's size: the texture is
// the grey bitmap in white, placed Height - OffsetY below the origin.
TEST_F(VectorFontTest, CharactersAreFreeTypesBitmapsOnOneLine)
{
    CGUIFontVector* f = fromXml("");
    ASSERT_NE(nullptr, f);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(0, FT_Init_FreeType(&library));
    ASSERT_EQ(0, FT_New_Face(library, kVectorSans, 0, &face));
    FT_Set_Pixel_Sizes(face, 16, 16);
    ASSERT_EQ(0, FT_Load_Char(face, 'R', FT_LOAD_RENDER | FT_LOAD_NO_HINTING));
    const FT_Bitmap& bm = face->glyph->bitmap;
    const FT_Glyph_Metrics m = face->glyph->metrics;
    std::vector<u32> want;
    for (u32 r = 0; r < bm.rows; ++r)
        for (u32 x = 0; x < bm.width; ++x)
        {
            const u32 g = bm.buffer[static_cast<s64>(r) * bm.pitch + x];
            want.push_back(g ? (g << 24) | 0x00FFFFFFu : 0u);
        }
    const s32 offsetX = static_cast<s32>(m.width / 64 + (m.vertAdvance - m.width) / 256);
    const s32 offsetY = static_cast<s32>(m.height / 64);
    const u32 width = bm.width;
    const u32 rows = bm.rows;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const u32 texturesBefore = Driver->getTextureCount();
    Driver->Calls.clear();
    f->draw(L"R\nR", core::rect<s32>(5, 7, 300, 300), video::SColor(0x80, 255, 255, 255));
    EXPECT_EQ(want, Driver->TexturePixels["CGUIFontVectorChar"]);
    const std::vector<std::string> calls = imageCalls();
    ASSERT_EQ(2u, calls.size());
    std::ostringstream first;
    first << "image cguifontvectorchar (5," << 7 + 16 - offsetY << ") src (0,0)-(" << width << "," << rows
          << ") clip none 0xFFFFFFFF alpha";
    EXPECT_EQ(first.str(), calls[0]);
    std::ostringstream second;
    second << "(" << 5 + offsetX << "," << 7 + 16 - offsetY << ")";
    EXPECT_NE(std::string::npos, calls[1].find(second.str())) << "the line break draws on the same line";
    EXPECT_EQ(texturesBefore, Driver->getTextureCount()) << "character textures leave the driver's list";

    // The break is measured as a second line: Height + Height + kerning.
    f->setKerningHeight(3);
    f->setKerningWidth(2);
    EXPECT_EQ(core::dimension2d<s32>(2 * (offsetX + 2), 35), f->getDimension(L"R\r\nR"));
    EXPECT_EQ(core::dimension2d<s32>(offsetX + 2, 16), f->getDimension(L"R"));
    EXPECT_EQ(2, f->getKerningWidth(L"a", L"b"));
    // A space is the blank of A's size, advancing by A's offset.
    const core::dimension2d<s32> a = f->getDimension(L"A");
    EXPECT_EQ(a, f->getDimension(L" "));
    EXPECT_EQ(core::dimension2d<s32>(0, 16), f->getDimension(L""));
    EXPECT_EQ(core::dimension2d<s32>(0, 16), f->getDimension(static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(0, f->getCharacterFromPos(L"RR", 0));
    // Indices count the text's characters, the line break among them.
    EXPECT_EQ(2, f->getCharacterFromPos(L"R\nR", offsetX + 2));
    EXPECT_EQ(-1, f->getCharacterFromPos(L"RR", 1000));

    // Centred vertically as tall as both lines.
    Driver->Calls.clear();
    f->draw(L"R\nR", core::rect<s32>(0, 0, 100, 100), video::SColor(0x80, 255, 255, 255), false, true);
    std::ostringstream centred;
    centred << "(0," << (100 - 19 - 16) / 2 + 16 - offsetY << ")";
    ASSERT_FALSE(imageCalls().empty());
    EXPECT_NE(std::string::npos, imageCalls()[0].find(centred.str())) << imageCalls()[0];

    // The UTF-8 forms do nothing.
    Driver->Calls.clear();
    f->draw("R", core::rect<s32>(0, 0, 100, 100), video::SColor(0xFFFFFFFFu));
    EXPECT_TRUE(imageCalls().empty());
    EXPECT_EQ(core::dimension2d<s32>(0, 0), f->getDimension("R"));
}

// Another size is always a new font for the caller: the font itself never
// changes size under its other holders.
TEST_F(VectorFontTest, NewSizeFontsAreNewFonts)
{
    CGUIFontVector* f = fromXml("");
    ASSERT_NE(nullptr, f);
    VectorFontFile* file = f->getFontFile();
    EXPECT_EQ(nullptr, f->getNewSizeFont(16, 16));
    EXPECT_EQ(nullptr, f->getNewSizeFont(0, 0));
    IGUIFontVector* bigger = f->getNewSizeFont(24, 24);
    ASSERT_NE(nullptr, bigger);
    EXPECT_NE(static_cast<IGUIFontVector*>(f), bigger);
    EXPECT_EQ(file, f->getFontFile());
    EXPECT_EQ(24u, static_cast<CGUIFontVector*>(bigger)->getFontFile()->Height);
    EXPECT_EQ(1u, CGUIFontVector::Fonts.size());
    EXPECT_EQ(24, bigger->getDimension(L"x\ny").Height - 24);
    bigger->drop();
    EXPECT_TRUE(CGUIFontVector::Fonts.empty());
}

} // namespace
} // namespace guitest
