// The TrueType font against FreeType's own unhinted rendering of the test sans
// (never stored bitmaps, which change with FreeType's version): glyph
// textures, metrics, advances and where draw puts each glyph; the
// environment's caches of fonts and faces; and the mended faults (faces that
// outlive their file, faces without glyphs).
#include "FontTestSupport.h"

#include "gui/CGUITTFont.h"
#include "io/IReadFile.h"
#include "support/TestFontFiles.h"
#include "support/TrueTypeBuilder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <iterator>
#include <sstream>

namespace guitest
{
namespace
{

const char* const kTestSans = testsupport::kSansFontFile;

// FreeType's plain rendering of one character, as the font is to make it.
struct ReferenceGlyph
{
    u32 index = 0;
    s32 left = 0;
    s32 top = 0;
    u32 width = 0;
    u32 rows = 0;
    std::vector<u8> grey; // rows × width, top row first
};

class TTFontTest : public FontTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(0, FT_Init_FreeType(&Library));
        ASSERT_EQ(0, FT_New_Face(Library, kTestSans, 0, &Face)) << "the test font (scripts/install-deps.sh) is needed";
    }
    void TearDown() override
    {
        if (Face)
            FT_Done_Face(Face);
        if (Library)
            FT_Done_FreeType(Library);
    }

    ReferenceGlyph reference(u32 c, u32 size)
    {
        ReferenceGlyph g;
        g.index = FT_Get_Char_Index(Face, c);
        FT_Set_Pixel_Sizes(Face, 0, size);
        EXPECT_EQ(0, FT_Load_Glyph(Face, g.index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING));
        EXPECT_EQ(0, FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL));
        const FT_Bitmap& b = Face->glyph->bitmap;
        g.left = Face->glyph->bitmap_left;
        g.top = Face->glyph->bitmap_top;
        g.width = b.width;
        g.rows = b.rows;
        for (u32 r = 0; r < b.rows; ++r)
            for (u32 x = 0; x < b.width; ++x)
                g.grey.push_back(b.buffer[static_cast<s64>(r) * b.pitch + x]);
        return g;
    }

    IGUITTFont* font(u32 size) { return Env->getTTFont(kTestSans, size); }

    std::vector<std::string> imageCalls() const
    {
        std::vector<std::string> out;
        for (const std::string& c : Driver->Calls)
            if (c.rfind("image ", 0) == 0)
                out.push_back(c);
        return out;
    }

    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
};

u32 powerAbove(u32 v)
{
    u32 p = 1;
    while (p <= v)
        p <<= 1;
    return p;
}

TEST_F(TTFontTest, GlyphTextureIsFreeTypesGreyBitmapInWhite)
{
    CGUITTFont* f = static_cast<CGUITTFont*>(font(16));
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(3, f->getType());
    for (u32 c : {u32('A'), u32('g'), u32('W'), u32(0xE9)})
    {
        const ReferenceGlyph ref = reference(c, 16);
        ASSERT_NE(0u, ref.index);
        ASSERT_EQ(ref.index, f->getGlyphByValue(c));
        const CGUITTGlyph* g = f->getGlyph(ref.index);
        ASSERT_NE(nullptr, g);
        EXPECT_TRUE(g->Cached);
        EXPECT_EQ(16u, g->Size);
        EXPECT_EQ(ref.left, g->Left);
        EXPECT_EQ(ref.top, g->Top);
        EXPECT_EQ(static_cast<s32>(ref.width), g->BitmapWidth);
        EXPECT_EQ(static_cast<s32>(ref.rows), g->BitmapRows);
        // Strictly above, then squared to the larger edge.
        const u32 edge = std::max(powerAbove(ref.width), powerAbove(ref.rows));
        EXPECT_EQ(edge, g->TextureWidth);
        EXPECT_EQ(edge, g->TextureHeight);

        const std::string name = "TTFontGlyph" + std::to_string(ref.index);
        ASSERT_EQ(1u, Driver->TexturePixels.count(name));
        EXPECT_EQ(video::ECF_A8R8G8B8, Driver->TextureFormats[name]);
        const std::vector<u32>& texels = Driver->TexturePixels[name];
        ASSERT_EQ(edge * edge, texels.size());
        u32 mismatches = 0;
        for (u32 y = 0; y < edge; ++y)
            for (u32 x = 0; x < edge; ++x)
            {
                const u32 grey = x < ref.width && y < ref.rows ? ref.grey[y * ref.width + x] : 0;
                const u32 want = grey ? (grey << 24) | 0x00FFFFFFu : 0u;
                mismatches += texels[y * edge + x] != want;
            }
        EXPECT_EQ(0u, mismatches) << "character " << c;

        // Advance: left + width, plus tracking.
        const wchar_t text[2] = {static_cast<wchar_t>(c), 0};
        EXPECT_EQ(ref.left + static_cast<s32>(ref.width), f->getDimension(text).Width);
        f->setTracking(3);
        EXPECT_EQ(ref.left + static_cast<s32>(ref.width) + 3, f->getDimension(text).Width);
        f->setTracking(0);
    }
}

// The glyphs land at the pen plus (left, size - top): the baseline lies the
// pixel size below the pen; each one's source is its whole texture but the
// last row and column.
TEST_F(TTFontTest, DrawPlacesEachGlyphOnTheBaselineBelowThePen)
{
    IGUITTFont* f = font(16);
    ASSERT_NE(nullptr, f);
    const ReferenceGlyph a = reference('A', 16);
    const ReferenceGlyph v = reference('V', 16);
    Driver->Calls.clear();
    f->draw(L"AV", core::rect<s32>(10, 20, 200, 60), video::SColor(0x40, 255, 0, 0));
    const std::vector<std::string> calls = imageCalls();
    ASSERT_EQ(2u, calls.size());
    const CGUITTGlyph* ga = static_cast<CGUITTFont*>(f)->getGlyph(a.index);
    const s32 advanceA = a.left + static_cast<s32>(a.width);
    std::ostringstream wantA;
    // (The driver keeps texture names in lower case.)
    wantA << "image ttfontglyph" << a.index << " (" << 10 + a.left << "," << 20 + 16 - a.top << ") src (0,0)-("
          << ga->TextureWidth - 1 << "," << ga->TextureHeight - 1 << ") clip none 0xFFFF0000 alpha";
    EXPECT_EQ(wantA.str(), calls[0]);
    std::ostringstream posV;
    posV << "(" << 10 + advanceA + v.left << "," << 20 + 16 - v.top << ")";
    EXPECT_NE(std::string::npos, calls[1].find(posV.str())) << calls[1];

    // Transparency keeps the colour's alpha; centring uses the dimension.
    f->setTransparency(true);
    Driver->Calls.clear();
    const core::dimension2d<s32> dim = f->getDimension(L"AV");
    const core::rect<s32> box(0, 0, 101, 51);
    f->draw(L"AV", box, video::SColor(0x40, 255, 0, 0), true, true, &box);
    const std::vector<std::string> centred = imageCalls();
    ASSERT_EQ(2u, centred.size());
    std::ostringstream posA;
    posA << "(" << (101 - dim.Width) / 2 + a.left << "," << (51 - 16) / 2 + 16 - a.top << ")";
    EXPECT_NE(std::string::npos, centred[0].find(posA.str())) << centred[0];
    EXPECT_NE(std::string::npos, centred[0].find("clip (0,0)-(101,51) 0x40FF0000")) << centred[0];
}

// Characters without a visible glyph: one row per case.
TEST_F(TTFontTest, AdvanceTableForCharactersWithoutVisibleGlyphs)
{
    IGUITTFont* f = font(16);
    ASSERT_NE(nullptr, f);
    struct Case
    {
        const wchar_t* text;
        s32 tracking;
        s32 spaceWidth;
        s32 width;
    };
    const Case cases[] = {
        {L" ", 0, 0, 8},        // half the pixel size
        {L" ", 2, 0, 10},       // plus tracking
        {L" ", 2, 5, 5},        // space width instead
        {L"\t", 2, 5, 0},       // control characters take no room
        {L"\x2003", 2, 5, 18},  // from 0x2000 up: tracking and the full size
        {L"\x2003", -3, 0, 16}, // negative tracking is stored as 0
        {L"", 4, 4, 0},
    };
    for (const Case& c : cases)
    {
        f->setTracking(c.tracking);
        f->setSpaceWidth(c.spaceWidth);
        EXPECT_EQ(core::dimension2d<s32>(c.width, 16), f->getDimension(c.text)) << c.tracking << " " << c.spaceWidth;
    }
    f->setTracking(-3);
    EXPECT_EQ(0, f->getTracking());
    f->setSpaceWidth(0);

    // Heights: the tallest bitmap; the pixel size for blanks, 0 for none.
    const ReferenceGlyph l = reference('l', 16);
    const ReferenceGlyph g = reference('g', 16);
    EXPECT_EQ(static_cast<s32>(std::max(l.rows, g.rows)), f->getHeight(L"lg"));
    // A space has a glyph of no rows; U+0378 has none at all.
    ASSERT_EQ(0u, FT_Get_Char_Index(Face, 0x0378));
    EXPECT_EQ(static_cast<s32>(reference('a', 16).rows), f->getHeight(L" a "));
    EXPECT_EQ(16, f->getHeight(L"a\x0378"));
    EXPECT_EQ(8, f->getDimension(L"\x0378").Width);
    EXPECT_EQ(0, f->getHeight(L""));
    EXPECT_EQ(0, f->getHeight(L"\t"));
    EXPECT_EQ(static_cast<s32>(l.rows), f->getHeight("l"));
    Driver->Calls.clear();
    f->draw(L"", core::rect<s32>(0, 0, 10, 10), video::SColor(0xFFFFFFFFu));
    f->draw(static_cast<const wchar_t*>(nullptr), core::rect<s32>(0, 0, 10, 10), video::SColor(0xFFFFFFFFu));
    EXPECT_TRUE(imageCalls().empty());
}

TEST_F(TTFontTest, CharacterFromPosCountsCharactersInUtf8)
{
    CGUITTFont* f = static_cast<CGUITTFont*>(font(16));
    ASSERT_NE(nullptr, f);
    const s32 a = f->getDimension(L"a").Width;
    const s32 e = f->getDimension(L"\xE9").Width;
    // "a", U+00E9 (two bytes), "b".
    const char* utf8 = "a\xC3\xA9" "b";
    EXPECT_EQ(0, f->getCharacterFromPos(utf8, 1));
    EXPECT_EQ(0, f->getCharacterFromPos(utf8, a));
    EXPECT_EQ(1, f->getCharacterFromPos(utf8, a + 1));
    EXPECT_EQ(2, f->getCharacterFromPos(utf8, a + e + 1));
    EXPECT_EQ(-1, f->getCharacterFromPos(utf8, 1000));
    EXPECT_EQ(-1, f->getCharacterFromPos("", 0));
    EXPECT_EQ(1, f->getCharacterFromPos(L"a\xE9" L"b", a + 1));
    // The UTF-8 forms measure like the wide ones.
    EXPECT_EQ(f->getDimension(L"a\xE9" L"b"), f->getDimension(utf8));
    // A lone lead byte at the end is no character: it takes no room.
    EXPECT_EQ(f->getDimension(L"a"), f->getDimension("a\xC3"));
}

TEST_F(TTFontTest, TwoSizesShareOneFaceAndRemovalFollowsTheNames)
{
    Dir.write("sans.ttf", [] {
        std::ifstream in(kTestSans, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }());
    // A lower-case name relative to the scratch folder (whose own name may
    // have capitals).
    char before[1024];
    ASSERT_NE(nullptr, getcwd(before, sizeof(before)));
    ASSERT_EQ(0, chdir(Dir.path().c_str()));
    const char* name = "sans.ttf";

    IGUITTFont* f12 = Env->getTTFont(name, 12);
    IGUITTFont* f14 = Env->getTTFont(name, 14);
    EXPECT_EQ(nullptr, Env->getTTFont("missing.ttf", 12));
    ASSERT_EQ(0, chdir(before));
    ASSERT_NE(nullptr, f12);
    ASSERT_NE(nullptr, f14);
    EXPECT_NE(f12, f14);
    EXPECT_EQ(f12, Env->getTTFont(name, 12));
    EXPECT_EQ(static_cast<CGUITTFont*>(f12)->getFace(), static_cast<CGUITTFont*>(f14)->getFace());
    EXPECT_EQ(1u, Env->getTTFaceCount());
    EXPECT_EQ(2u, Env->getTTFontCount());

    EXPECT_FALSE(Env->removeTTFont(name, 13));
    EXPECT_EQ(2u, Env->getTTFontCount());
    EXPECT_TRUE(Env->removeTTFont(name, 12));
    EXPECT_EQ(1u, Env->getTTFontCount());
    EXPECT_EQ(1u, Env->getTTFaceCount()) << "the 14-pixel font still uses the face";
    EXPECT_FALSE(Env->removeTTFontFace(name));
    EXPECT_TRUE(Env->removeTTFont(name, 14));
    EXPECT_EQ(0u, Env->getTTFontCount());
    EXPECT_EQ(0u, Env->getTTFaceCount());
    EXPECT_FALSE(Env->removeTTFontFace(name));
    EXPECT_FALSE(Env->removeTTFont(name, 14));
}

// With capitals in the name, the face removal does not see the fonts (their
// keys are lower-cased): the face leaves the cache, the fonts go on working
// with their own hold on it.
TEST_F(TTFontTest, FaceRemovalByNameWithCapitalsLeavesFontsWorking)
{
    IGUITTFont* f = Env->getTTFont(kTestSans, 16);
    ASSERT_NE(nullptr, f);
    io::IReadFile* file = io::createReadFile(kTestSans);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(f, Env->getTTFont(file, 16)) << "the file's name is the same key";
    file->drop();
    EXPECT_EQ(1u, Env->getTTFaceCount());
    EXPECT_TRUE(Env->removeTTFontFace(kTestSans));
    EXPECT_EQ(0u, Env->getTTFaceCount());
    EXPECT_EQ(1u, Env->getTTFontCount());
    const ReferenceGlyph ref = reference('k', 16);
    EXPECT_EQ(ref.left + static_cast<s32>(ref.width), f->getDimension(L"k").Width);
}

// Recording the options: 1 off and 2 on while the texture is made, both
// restored after; the glyph's texture is not in the driver's list.
class TTOptionDriver : public FontTestDriver
{
public:
    using FontTestDriver::FontTestDriver;
    video::ITexture* addTexture(const c8* name, video::IImage* image) override
    {
        OptionsAtCreation.push_back((getOption(1) ? 1 : 0) | (getOption(2) ? 2 : 0));
        return FontTestDriver::addTexture(name, image);
    }
    using FontTestDriver::addTexture;
    std::vector<int> OptionsAtCreation;
};

TEST_F(TTFontTest, TexturesAreMadeWithOptionTwoAndLeaveTheDriversList)
{
    TTOptionDriver* driver = DUZ_NEW TTOptionDriver(Files);
    CGUITTFace* face = DUZ_NEW CGUITTFace();
    ASSERT_TRUE(face->load(kTestSans));
    for (u32 before : {1u, 2u, 0u})
    {
        driver->setOption(1, before == 1);
        driver->setOption(2, before == 2);
        CGUITTFont* f = DUZ_NEW CGUITTFont(driver);
        ASSERT_TRUE(f->attach(face, 16, 0, video::SColor(0)));
        driver->OptionsAtCreation.clear();
        f->getDimension(L"x");
        EXPECT_EQ(std::vector<int>{2}, driver->OptionsAtCreation);
        EXPECT_EQ(before == 1, driver->getOption(1));
        EXPECT_EQ(before == 2, driver->getOption(2));
        EXPECT_EQ(0u, driver->getTextureCount());
        EXPECT_EQ(nullptr, driver->findTexture(("TTFontGlyph" + std::to_string(f->getGlyphByChar(L'x'))).c_str()));
        // Two fonts of one face have textures of their own.
        CGUITTFont* g = DUZ_NEW CGUITTFont(driver);
        ASSERT_TRUE(g->attach(face, 16, 0, video::SColor(0)));
        const u32 n = g->getGlyphByChar(L'x');
        EXPECT_NE(f->getGlyph(n)->GlyphTexture, g->getGlyph(n)->GlyphTexture);
        g->drop();
        f->drop();
    }
    face->drop();
    driver->drop();
}

// The face keeps its own copy of the file's bytes: the caller may drop the
// file (and its buffer) at once, and files that are not in memory load too.
TEST_F(TTFontTest, FaceFromAFileOutlivesTheFile)
{
    std::ifstream in(kTestSans, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    u8* block = DUZ_NEW u8[bytes.size()];
    std::memcpy(block, bytes.data(), bytes.size());
    io::IReadFile* memory = io::createMemoryReadFile(block, static_cast<s32>(bytes.size()), "mem.ttf", true);
    IGUITTFont* f = Env->getTTFont(memory, 16);
    memory->drop();
    ASSERT_NE(nullptr, f);
    const ReferenceGlyph ref = reference('Q', 16);
    EXPECT_EQ(ref.left + static_cast<s32>(ref.width), f->getDimension(L"Q").Width);

    io::IReadFile* disk = io::createReadFile(kTestSans);
    ASSERT_NE(nullptr, disk);
    ASSERT_EQ(nullptr, disk->getBuffer());
    IGUITTFont* g = Env->getTTFont(disk, 12);
    disk->drop();
    ASSERT_NE(nullptr, g);
    EXPECT_GT(g->getDimension(L"Q").Width, 0);

    // Bytes that are no font give no face and leave nothing cached.
    const std::string junk = "not a font at all";
    io::IReadFile* bad = io::createMemoryReadFile(const_cast<char*>(junk.data()), static_cast<s32>(junk.size()),
                                                  "junk.ttf", false);
    EXPECT_EQ(nullptr, Env->getTTFont(bad, 12));
    bad->drop();
    EXPECT_EQ(2u, Env->getTTFaceCount());
}

TEST_F(TTFontTest, AttachRefusesMissingFaceDriverOrGlyphs)
{
    CGUITTFace* face = DUZ_NEW CGUITTFace();
    CGUITTFont* noDriver = DUZ_NEW CGUITTFont(nullptr);
    CGUITTFont* f = DUZ_NEW CGUITTFont(Driver);
    EXPECT_FALSE(f->attach(nullptr, 16, 0, video::SColor(0)));
    EXPECT_FALSE(f->attach(face, 16, 0, video::SColor(0))) << "a face that never loaded";
    ASSERT_TRUE(face->load(kTestSans));
    EXPECT_FALSE(noDriver->attach(face, 16, 0, video::SColor(0)));

    // A face without glyphs: every operation would read the first of none.
    const FT_Long glyphs = face->FreeTypeFace->num_glyphs;
    face->FreeTypeFace->num_glyphs = 0;
    EXPECT_FALSE(f->attach(face, 16, 0, video::SColor(0)));
    face->FreeTypeFace->num_glyphs = glyphs;
    f->setBorder(2, video::SColor(255, 0, 0, 255));
    EXPECT_EQ(core::dimension2d<s32>(0, 0), f->getDimension(L"abc"));
    f->draw(L"abc", core::rect<s32>(0, 0, 10, 10), video::SColor(0xFFFFFFFFu));

    ASSERT_TRUE(f->attach(face, 16, 0, video::SColor(0)));
    EXPECT_EQ(static_cast<u32>(glyphs), f->getGlyphCount());
    noDriver->drop();
    f->drop();
    face->drop();
}

// A border other than 0 draws an emboldened copy of every glyph first, in
// the border colour, moved back by half of what emboldening added.
TEST_F(TTFontTest, BorderPassDrawsEmboldenedGlyphsFirst)
{
    CGUITTFont* f = static_cast<CGUITTFont*>(font(16));
    ASSERT_NE(nullptr, f);
    Driver->Calls.clear();
    f->draw(L"H", core::rect<s32>(0, 0, 100, 40), video::SColor(0xFFFFFFFFu));
    EXPECT_EQ(1u, imageCalls().size()) << "border 0: no border pass";

    f->setBorder(4, video::SColor(255, 0, 0, 255));
    f->clearGlyphs();
    const u32 n = f->getGlyphByChar(L'H');
    const CGUITTGlyph* plain = f->getGlyph(n);
    const CGUITTGlyph* bold = f->getBorderGlyph(n);
    ASSERT_TRUE(bold->Cached);
    EXPECT_EQ(64u, bold->BorderStrength);
    EXPECT_GT(bold->BitmapWidth, plain->BitmapWidth);
    Driver->Calls.clear();
    f->draw(L"H", core::rect<s32>(0, 0, 100, 40), video::SColor(0xFFFFFFFFu));
    const std::vector<std::string> calls = imageCalls();
    ASSERT_EQ(2u, calls.size());
    std::ostringstream boldAt;
    boldAt << "(" << -(bold->BitmapWidth - plain->BitmapWidth) / 2 + bold->Left << ","
           << -(bold->BitmapRows - plain->BitmapRows) / 2 + 16 - bold->Top << ")";
    EXPECT_NE(std::string::npos, calls[0].find(boldAt.str())) << calls[0];
    EXPECT_NE(std::string::npos, calls[0].find("0xFF0000FF")) << calls[0];
    EXPECT_NE(std::string::npos, calls[1].find("0xFFFFFFFF")) << calls[1];
}

// A built font whose glyph is a box on whole pixels: full coverage, exact
// metrics, and the texture strictly larger than the bitmap.
TEST_F(TTFontTest, BoxGlyphOfABuiltFontCoversWholePixels)
{
    testsupport::TrueTypeBuilder builder(1000);
    builder.addBox('B', 100, 0, 600, 700, 700);
    builder.addBox('C', 0, 0, 800, 800, 800);
    const std::vector<u8> bytes = builder.build();
    io::IReadFile* file = io::createMemoryReadFile(const_cast<u8*>(bytes.data()), static_cast<s32>(bytes.size()),
                                                   "boxes.ttf", false);
    CGUITTFont* f = static_cast<CGUITTFont*>(Env->getTTFont(file, 10));
    file->drop();
    ASSERT_NE(nullptr, f);
    const u32 n = f->getGlyphByChar(L'B');
    ASSERT_EQ(1u, n);
    const CGUITTGlyph* g = f->getGlyph(n);
    EXPECT_EQ(1, g->Left);
    EXPECT_EQ(7, g->Top);
    EXPECT_EQ(5, g->BitmapWidth);
    EXPECT_EQ(7, g->BitmapRows);
    EXPECT_EQ(8u, g->TextureWidth);
    const std::vector<u32>& texels = Driver->TexturePixels["TTFontGlyph1"];
    ASSERT_EQ(64u, texels.size());
    for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x)
            EXPECT_EQ(x < 5 && y < 7 ? 0xFFFFFFFFu : 0u, texels[y * 8 + x]) << x << "," << y;
    EXPECT_EQ(6, f->getDimension(L"B").Width);
    // 8 × 8 pixels: the texture is 16 × 16, not 8 × 8.
    EXPECT_EQ(16u, f->getGlyph(f->getGlyphByChar(L'C'))->TextureWidth);
    // No glyph for 'x': half the pixel size.
    EXPECT_EQ(6 + 5, f->getDimension(L"Bx").Width);
}

} // namespace
} // namespace guitest
