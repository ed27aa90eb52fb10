// The bitmap font: the corner-marker scan of each colour format, XML
// descriptions, measuring and drawing, and the built-in font.
#include "FontTestSupport.h"

#include "gui/BuiltInFont.h"
#include "gui/CGUISpriteBank.h"
#include "gui/IGUISkin.h"

#include <cstdio>

namespace guitest
{
namespace
{

using core::rect;
using testsupport::FontImage;
using Lines = std::vector<std::string>;

// BrokenMarkerLayouts pins both texts. The first comes with a null font, the second with a font
// that still loads.
const char* const kFontMissingCornersMessage = "Either no upper or lower corner pixels in the font file";
const char* const kFontUnequalCornersMessage = "The amount of upper corner pixels and the lower corner pixels is not equal";

// Sends one sheet with boxes 3, 5 and 4 wide through each pixel layout and expects the same boxes
// and the same cleaned ink every time. What differs between the rows is the format the texture
// ends up in.
TEST_F(FontTest, CornerMarkerScanOfEachColourFormat)
{
    const struct
    {
        const char* what;
        int depth;
        // Assigned to Driver->ConvertTo. The R5G6B5 row alone names a format here, because a
        // 16-bit TGA otherwise arrives as A1R5G5B5, as the first row shows.
        int convertTo;
        video::ECOLOR_FORMAT textureFormat;
    } cases[] = {
        {"A1R5G5B5 scanned in place", 16, -1, video::ECF_A1R5G5B5},
        {"R5G6B5 scanned as an A1R5G5B5 copy", 16, video::ECF_R5G6B5, video::ECF_A1R5G5B5},
        {"R8G8B8 scanned as an A8R8G8B8 copy", 24, -1, video::ECF_A8R8G8B8},
        {"A8R8G8B8 scanned in place", 32, -1, video::ECF_A8R8G8B8},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const FontImage image({3, 5, 4}, 8);
        // The counter gives each case its own path. The path is also the key under which the
        // driver files the pixels, so a reused name would mix one case's results with another's.
        const std::string path = Dir.write("scan" + std::to_string(n++) + ".tga", image.toTGA(c.depth));
        Driver->ConvertTo = c.convertTo;
        CGUIFont* font = loadImageFont(path);
        ASSERT_NE(nullptr, font);
        // A sheet whose upper-left and lower-right markers pair up must load without a single
        // message.
        EXPECT_TRUE(Logger.lines().empty());
        EXPECT_EQ(3u, font->getAreaCount());
        EXPECT_EQ(8, font->getMaxHeight());
        IGUISpriteBank* bank = font->getSpriteBank();
        ASSERT_EQ(3u, bank->getPositions().size());
        // Box 1 starts where box 0 ends, at 3, and ends at 3 + 5 = 8. The lower-right corner is
        // exclusive, so the rectangle's width is the glyph's width.
        EXPECT_EQ(rect<s32>(3, 0, 8, 8), bank->getPositions()[1]);
        EXPECT_EQ(1u, bank->getTextureCount());
        // Characters from the space upward, in the order of their boxes.
        EXPECT_EQ(0, font->getAreaFromCharacter(L' '));
        // The quotation mark is two code points after the space (0x20 to 0x22), so it gets the
        // third box, index 2.
        EXPECT_EQ(2, font->getAreaFromCharacter(L'"'));
        // 3 + 5 + 4 = 12 wide, one line of 8 high.
        EXPECT_EQ(core::dimension2d<s32>(12, 8), font->getDimension(L" !\""));

        // Checked before the lookups below, since operator[] on a missing key would insert an
        // empty entry and the loop would then index past its end.
        ASSERT_EQ(1u, Driver->TexturePixels.count(path));
        EXPECT_EQ(c.textureFormat, Driver->TextureFormats[path]);
        const std::vector<u32>& texels = Driver->TexturePixels[path];
        // Markers and background are gone; the ink stays.
        const s32 w = image.width();
        for (s32 y = 0; y < image.height(); ++y)
            for (s32 x = 0; x < w; ++x)
            {
                const bool ink = image.at(x, y) == FontImage::Ink;
                // The texels are stored row by row with no padding, so the image's width serves as
                // the stride. This holds while the texture has the size of the image.
                const u32 texel = texels[static_cast<size_t>(y * w + x)];
                // Ink has to be opaque white. For the other pixels the mask drops the alpha byte
                // and asks just for black in the colour bits.
                if (ink)
                    EXPECT_EQ(0xFFFFFFFFu, texel) << x << "," << y;
                else
                    EXPECT_EQ(0u, texel & 0x00FFFFFFu) << x << "," << y;
            }
        font->drop();
    }
}

TEST_F(FontTest, BrokenMarkerLayouts)
{
    // One upper-left marker more than lower-right ones: loads, but says so.
    FontImage extra({3, 5}, 8);
    // Column 9 lies to the right of both boxes, which end at 3 + 5 = 8, so the stray marker opens
    // a third box that nothing closes. The area count below stays at 2.
    extra.at(9, 3) = FontImage::UpperLeft;
    CGUIFont* font = loadImageFont(Dir.write("extra.tga", extra.toTGA(32)));
    ASSERT_NE(nullptr, font);
    EXPECT_TRUE(Logger.contains(kFontUnequalCornersMessage));
    EXPECT_EQ(2u, font->getAreaCount());
    font->drop();
    // The log keeps growing until it is cleared, so a message left from one layout could satisfy
    // the check for the next.
    Logger.clear();

    // A lower-right marker before any upper-left one ends the scan.
    FontImage first({3, 5}, 8);
    // (6, 0) lies inside the second box, which spans (3, 0) to (8, 8). The next line wipes that
    // box's own upper-left marker at (3, 0), so the lower-right markers outnumber the upper-left
    // ones.
    first.at(6, 0) = FontImage::LowerRight;
    first.at(3, 0) = FontImage::Background;
    EXPECT_EQ(nullptr, loadImageFont(Dir.write("first.tga", first.toTGA(32))));
    EXPECT_TRUE(Logger.contains(kFontMissingCornersMessage));
    Logger.clear();

    // Too narrow to hold its three marker colours: refused, nothing read.
    imgfix::TgaDesc narrow;
    // The three marker colours are read from the first three pixels of the top row. With 2 x 4 = 8
    // pixels there would be enough in total, so it is the width that has to be refused.
    narrow.width = 2;
    narrow.height = 4;
    narrow.depth = 32;
    narrow.pixels.assign(8, FontImage::UpperLeft);
    EXPECT_EQ(nullptr, loadImageFont(Dir.write("narrow.tga", imgfix::buildTGA(narrow))));
    EXPECT_FALSE(Logger.lines().empty());

    // Not an image at all.
    EXPECT_EQ(nullptr, loadImageFont(Dir.write("text.tga", std::string("not a picture"))));
}

// Uses one font for measuring, drawing, centring, kerning and hit testing. The kerning set near
// the end stays in force for the checks after it, so checks that expect plain widths belong before
// it.
TEST_F(FontTest, MeasuringAndDrawing)
{
    // Boxes of widths 3, 5, 4 stand for " ", "!" and '"'.
    CGUIFont* font = loadImageFont(Dir.write("m.tga", FontImage({3, 5, 4}, 8).toTGA(32)));
    ASSERT_NE(nullptr, font);
    const video::SColor white = video::SColor::fromA8R8G8B8(0xFFFFFFFF);

    // An empty text still has the height of one line, 8. In the fourth row the lines are 5 + 5 =
    // 10, 4 + 4 = 8 and 0 wide: the widest gives 10, and three lines give 24. The fifth row shows
    // that a lone CR breaks a line too.
    const struct
    {
        const wchar_t* text;
        core::dimension2d<s32> want;
    } sizes[] = {
        {L"", {0, 8}},
        {L"!", {5, 8}},
        {L"!\"", {9, 8}},
        {L"!!\r\n\"\"\n", {10, 24}}, // CR LF is one break; the last break counts too
        {L"!\r!\r!", {5, 24}},
        {L"x", {3, 8}}, // unmapped: the space's glyph
    };
    for (const auto& s : sizes)
        EXPECT_EQ(s.want, font->getDimension(s.text)) << testing::PrintToString(std::wstring(s.text));

    // draw keeps one line: the break is drawn as a glyph (the space's).
    const auto calls = [this] {
        Lines shortened;
        for (std::string call : Driver->Calls)
        {
            // The texture's name is the file's path (lower-cased): keep its
            // last part.
            const size_t slash = call.find("/m.tga");
            // "image " is 6 characters long, so the path starts at index 6 and is erased up to and
            // including the slash. The loop works on copies, so the driver's own record is
            // untouched, and calls without this texture pass through whole.
            if (slash != std::string::npos)
                call.erase(6, slash + 1 - 6);
            shortened.push_back(call);
        }
        return shortened;
    };
    Driver->Calls.clear();
    // The pen starts at x = 10 and moves on by each glyph's width: 10 + 5 = 15 for the break, then
    // 15 + 3 = 18. The y stays at 20 throughout, since the break does not start a new line here.
    font->draw(L"!\n!", rect<s32>(10, 20, 100, 40), white);
    EXPECT_EQ((Lines{"image m.tga (10,20) src (3,0)-(8,8) clip none 0xFFFFFFFF alpha",
                     "image m.tga (15,20) src (0,0)-(3,8) clip none 0xFFFFFFFF alpha",
                     "image m.tga (18,20) src (3,0)-(8,8) clip none 0xFFFFFFFF alpha"}),
              calls());

    // Centring rounds an odd difference down: (20 - 5) / 2 = 7, (11 - 8) / 2 = 1.
    Driver->Calls.clear();
    font->draw(L"!", rect<s32>(0, 0, 20, 11), white, true, true);
    EXPECT_EQ(Lines{"image m.tga (7,1) src (3,0)-(8,8) clip none 0xFFFFFFFF alpha"}, calls());

    // Kerning widens drawing and measuring, not hit testing.
    font->setKerningWidth(2);
    // Kerning is added after each glyph, the last one included: 5 + 2 + 4 + 2 = 13.
    EXPECT_EQ(core::dimension2d<s32>(13, 8), font->getDimension(L"!\""));
    Driver->Calls.clear();
    font->draw(L"!\"", rect<s32>(0, 0, 50, 10), white);
    ASSERT_EQ(2u, calls().size());
    // A find result of 0 means the call starts with this text. The second glyph lands at 5 + 2 =
    // 7.
    EXPECT_EQ(0u, calls()[1].find("image m.tga (7,0)"));
    // Hit testing uses the bare widths 5 and 4. A position equal to a glyph's right edge still
    // belongs to that glyph, so 5 gives index 0 and 9 gives index 1, while 10 is past the text and
    // gives -1.
    const struct
    {
        s32 x;
        s32 want;
    } hits[] = {{0, 0}, {5, 0}, {6, 1}, {9, 1}, {10, -1}};
    for (const auto& h : hits)
        EXPECT_EQ(h.want, font->getCharacterFromPos(L"!\"", h.x)) << h.x;
    EXPECT_EQ(-1, font->getCharacterFromPos(L"", 0));
    EXPECT_EQ(2, font->getKerningWidth());
    font->drop();
}

// Loads a description with untidy rectangles, a repeated character and a texture number that skips
// two slots, and checks how each is read.
TEST_F(FontTest, XmlDescriptions)
{
    Dir.write("fonts/sheet.png", FontImage({4, 4}, 8).toPNG());
    const std::string xmlPath = Dir.write(
        "fonts/f.xml", testsupport::buildFontXml({{"sheet.png", "2", "false"}},
                                                 {{"a", "3,4,10,20", 1, 2, 2},
                                                  {"b", "3, 4", 0, 0, 2},
                                                  {"c", "1 ,,  2,3,4", 0, 0, 2},
                                                  {"d", "x9,8,7,6", 0, 0, 2},
                                                  {"a", "0,0,5,5", 0, 0, 2},
                                                  {" ", "0,0,2,2", 0, 0, 2}}));
    CGUIFont* font = DUZ_NEW CGUIFont(Env, xmlPath.c_str());
    io::IXMLReader* xml = Files->createXMLReader(xmlPath.c_str());
    ASSERT_NE(nullptr, xml);
    EXPECT_TRUE(font->load(xml));
    // The test holds its own reference to the reader and drops it once load has returned; the font
    // is used without it from here on.
    xml->drop();

    IGUISpriteBank* bank = font->getSpriteBank();
    // Index 2 padded the bank with two empty entries.
    EXPECT_EQ(3u, bank->getTextureCount());
    EXPECT_EQ(nullptr, bank->getTexture(0));
    EXPECT_NE(nullptr, bank->getTexture(2));
    const core::array<rect<s32>>& r = bank->getPositions();
    // Six glyph entries give six rectangles, although "a" appears twice. The assertion also keeps
    // the loop below within the array.
    ASSERT_EQ(6u, r.size());
    // Numbers missing at the end become 0 ("3, 4"), runs of commas and blanks count as one
    // separator ("1 ,,  2,3,4"), and a text that starts with a letter gives four zeros
    // ("x9,8,7,6").
    const rect<s32> want[] = {{3, 4, 10, 20}, {3, 4, 0, 0}, {1, 2, 3, 4}, {0, 0, 0, 0}, {0, 0, 5, 5}, {0, 0, 2, 2}};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(want[i], r[i]) << i;
    // A repeated character keeps its first glyph; both glyphs exist.
    EXPECT_EQ(0, font->getAreaFromCharacter(L'a'));
    EXPECT_EQ(6u, font->getAreaCount());
    // The tallest box is the first, 20 - 4 = 16. The second has a height of 0 - 4 = -4, which must
    // not disturb the maximum.
    EXPECT_EQ(16, font->getMaxHeight());
    // Unmapped characters fall back to the space.
    EXPECT_EQ(5, font->getAreaFromCharacter(L'z'));
    // Width 7, underhang 1, overhang 2.
    EXPECT_EQ(core::dimension2d<s32>(10, 16), font->getDimension(L"a"));
    font->drop();
}

// A texture number pads the bank up to its index, as the previous test shows, so a negative or
// huge one has to be turned down before any padding is done.
TEST_F(FontTest, XmlDescriptionsThatAreRefused)
{
    Dir.write("sheet.png", FontImage({4, 4}, 8).toPNG());
    const struct
    {
        const char* what;
        std::vector<testsupport::FontXmlTexture> textures;
        std::vector<testsupport::FontXmlGlyph> glyphs;
        // Matched as a part of a logged line, so the wording around it may change.
        const char* message;
    } cases[] = {
        {"no glyphs", {{"sheet.png", "0", ""}}, {}, "no glyphs"},
        {"a negative texture number", {{"sheet.png", "-1", ""}}, {{"a", "0,0,2,2", 0, 0, 0}}, "out of range"},
        {"a huge texture number", {{"sheet.png", "2000000000", ""}}, {{"a", "0,0,2,2", 0, 0, 0}}, "out of range"},
        {"a missing texture", {{"missing.png", "0", ""}}, {{"a", "0,0,2,2", 0, 0, 0}},
         "Unable to load all textures in the font, aborting"},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Two cases expect the same "out of range" text. Without clearing, the second could pass
        // on the first one's message.
        Logger.clear();
        const std::string path = Dir.write("bad" + std::to_string(n++) + ".xml",
                                           testsupport::buildFontXml(c.textures, c.glyphs));
        CGUIFont* font = DUZ_NEW CGUIFont(Env, path.c_str());
        io::IXMLReader* xml = Files->createXMLReader(path.c_str());
        ASSERT_NE(nullptr, xml);
        EXPECT_FALSE(font->load(xml));
        EXPECT_TRUE(Logger.contains(c.message));
        xml->drop();
        // A failed load does not release the font, so the test drops it just as it would after a
        // success.
        font->drop();
    }
}

// The comparison is case-sensitive: "False" behaves like "true" and leaves the texture opaque.
TEST_F(FontTest, OnlyAnExactFalseColourKeysTheTexture)
{
    Dir.write("sheet.png", FontImage({4, 4}, 8).toPNG());
    for (const char* alpha : {"false", "False", "true"})
    {
        SCOPED_TRACE(alpha);
        const std::string path =
            Dir.write(std::string("k-") + alpha + ".xml",
                      testsupport::buildFontXml({{"sheet.png", "0", alpha}}, {{"a", "0,0,2,2", 0, 0, 0}}));
        CGUIFont* font = DUZ_NEW CGUIFont(Env, path.c_str());
        io::IXMLReader* xml = Files->createXMLReader(path.c_str());
        ASSERT_TRUE(font->load(xml));
        xml->drop();
        // The texture's corner pixel is the background colour: keyed, it
        // turns transparent.
        video::ITexture* t = font->getSpriteBank()->getTexture(0);
        ASSERT_NE(nullptr, t);
        const u32* texels = static_cast<const u32*>(t->lock(true));
        ASSERT_NE(nullptr, texels);
        // Copied out before unlock, because the pointer is good only while the texture is locked.
        const u32 corner = texels[0];
        t->unlock();
        if (std::string(alpha) == "false")
            EXPECT_EQ(0u, corner >> 24);
        else
            EXPECT_EQ(0xFFu, corner >> 24);
        font->drop();
        // The three descriptions name the same sheet.png. Unless the driver forgets the texture,
        // the round after "false" would find pixels that are already keyed and fail its alpha
        // check.
        Driver->removeTexture(t);
    }
}

// Checks the font that the environment sets up by itself, then the skin built on it: shared sprite
// bank, tooltip font and icons that are glyph cells of the same image.
TEST_F(FontTest, BuiltInFontThroughTheBmpLoader)
{
    EXPECT_FALSE(Logger.contains("Could not load built-in Font"));
    IGUIFont* builtIn = Env->getBuiltInFont();
    ASSERT_NE(nullptr, builtIn);
    ASSERT_EQ(EGFT_BITMAP, builtIn->getType());
    // The type assertion just above is what makes this cast valid.
    CGUIFont* font = static_cast<CGUIFont*>(builtIn);
    EXPECT_EQ(247u, font->getAreaCount());
    EXPECT_EQ(core::dimension2d<s32>(0, 10), font->getDimension(L""));
    EXPECT_EQ(10, font->getDimension(L"Rookmere").Height);
    // More than two pixels a letter on average over the eight letters, which rules out cells that
    // came out empty or nearly so.
    EXPECT_GT(font->getDimension(L"Rookmere").Width, 8 * 2);

    // Its bank is named after it and is the skin's icon bank.
    EXPECT_EQ(nullptr, Env->addEmptySpriteBank("#DefaultFont"));
    IGUISkin* skin = Env->getSkin();
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(EGST_WINDOWS_METALLIC, skin->getType());
    EXPECT_EQ(font->getSpriteBank(), skin->getSpriteBank());
    EXPECT_EQ(builtIn, skin->getFont(EGDF_TOOLTIP));
    IGUISpriteBank* bank = skin->getSpriteBank();
    for (u32 icon = 0; icon < EGDI_COUNT; ++icon)
    {
        // An icon is a sprite number, not a rectangle number. The way to its box goes from the
        // sprite to its first frame and from there to that frame's rectNumber, so the number is
        // checked against the sprite list before it is used.
        const u32 sprite = skin->getIcon(static_cast<EGUI_DEFAULT_ICON>(icon));
        ASSERT_LT(sprite, bank->getSprites().size()) << GUISkinIconNames[icon];
        const rect<s32>& box = bank->getPositions()[bank->getSprites()[sprite].Frames[0].rectNumber];
        EXPECT_EQ(8, box.getWidth()) << GUISkinIconNames[icon];
        EXPECT_EQ(10, box.getHeight()) << GUISkinIconNames[icon];
    }

    // Drawn, an icon lands centred on its point in black.
    Driver->Calls.clear();
    // The icon's cell is 8 x 10, so centred on (100, 50) its corner is at (100 - 4, 50 - 5) = (96,
    // 45). The recorded call carries the texture's name in lower case.
    skin->drawIcon(nullptr, EGDI_WINDOW_CLOSE, core::position2d<s32>(100, 50));
    ASSERT_EQ(1u, Driver->Calls.size());
    EXPECT_EQ(0u, Driver->Calls[0].find("image #defaultfont (96,45)"));
    EXPECT_NE(std::string::npos, Driver->Calls[0].find("0xFF000000 alpha"));
}

// The small letters with tails reach below the baseline the others sit on.
TEST_F(FontTest, BuiltInFontDescendersReachBelowTheBaseline)
{
    CGUIFont* font = static_cast<CGUIFont*>(Env->getBuiltInFont());
    ASSERT_NE(nullptr, font);
    // The pixels are filed under the name as it was given, capitals included, unlike the
    // lower-case name in the recorded calls.
    ASSERT_EQ(1u, Driver->TexturePixels.count("#DefaultFont"));
    const std::vector<u32>& texels = Driver->TexturePixels["#DefaultFont"];
    // The scan below uses 128 as its row stride, which is right only for an image of exactly this
    // size.
    ASSERT_EQ(128u * 128u, texels.size());
    IGUISpriteBank* bank = font->getSpriteBank();
    // The lowest row of the glyph's cell that holds ink, counted from the
    // cell's top.
    const auto lowestInk = [&](wchar_t c) {
        // getSpriteNoFromChar takes a pointer to the character, so the lambda passes the address
        // of its own parameter.
        const u32 sprite = font->getSpriteNoFromChar(&c);
        const rect<s32>& box = bank->getPositions()[bank->getSprites()[sprite].Frames[0].rectNumber];
        // Stays at -1 for a cell without ink. Rows are walked downwards and each hit overwrites
        // the last, so the final value is the lowest inked row.
        s32 lowest = -1;
        for (s32 y = box.UpperLeftCorner.Y; y < box.LowerRightCorner.Y; ++y)
            for (s32 x = box.UpperLeftCorner.X; x < box.LowerRightCorner.X; ++x)
                if (texels[static_cast<size_t>(y * 128 + x)] == 0xFFFFFFFFu)
                    lowest = y - box.UpperLeftCorner.Y;
        return lowest;
    };
    // The other letters are compared with the small o. Counting from the top of each cell lets
    // glyphs from different rows of the image be compared.
    const s32 baseline = lowestInk(L'o');
    for (wchar_t c : {L'a', L'x', L'n', L'A'})
        EXPECT_EQ(baseline, lowestInk(c)) << static_cast<char>(c);
    for (wchar_t c : {L'p', L'q', L'g', L'j', L'y'})
        EXPECT_GT(lowestInk(c), baseline) << static_cast<char>(c);
}

TEST_F(FontTest, BuiltInFontImageIsAPlainBmp)
{
    ASSERT_EQ(8266u, BuiltInFontDataSize);
    // A BMP file starts with the two characters "BM".
    EXPECT_EQ('B', BuiltInFontData[0]);
    EXPECT_EQ('M', BuiltInFontData[1]);
    // Writes the embedded bytes unchanged, which is why the byte count reported further down can
    // be compared with the array's size.
    const std::string path = Dir.write("builtin.bmp", std::vector<std::uint8_t>(BuiltInFontData,
                                                                                 BuiltInFontData + BuiltInFontDataSize));
    // An independent reader, where one is installed.
    std::FILE* p = popen(("identify '" + path + "' 2>&1").c_str(), "r");
    // Skipping ends the test here, but the size and signature checks above have already run.
    if (!p)
        GTEST_SKIP() << "no shell";
    // Zeroed, so that it reads as an empty string if nothing comes through the pipe; it is
    // searched below before the read is asserted.
    char line[512] = {0};
    const bool read = std::fgets(line, sizeof(line), p) != nullptr;
    // The line has to be fetched first, since pclose closes the pipe. It returns the status of the
    // command, 0 on success.
    const int status = pclose(p);
    // A missing program and a rejected image both give a non-zero status. The shell's "not found",
    // brought into the pipe by 2>&1, tells them apart: the first skips the test, the second fails
    // it below.
    if (status != 0 && std::string(line).find("not found") != std::string::npos)
        GTEST_SKIP() << "identify is not installed";
    ASSERT_TRUE(read);
    EXPECT_EQ(0, status) << line;
    EXPECT_NE(std::string::npos, std::string(line).find("BMP")) << line;
    EXPECT_NE(std::string::npos, std::string(line).find("128x128")) << line;
    EXPECT_NE(std::string::npos, std::string(line).find("8266B")) << line;
}

} // namespace
} // namespace guitest

namespace guitest
{
namespace
{

// Font files from nowhere: odd image shapes and marker layouts, and XML
// descriptions with lying or absurd values, load or fail cleanly.
TEST_F(FontTest, HostileFontFilesFailCleanly)
{
    // Shared by the image lambda, which takes it by reference, and the XML loop at the end, so no
    // two files of this test have the same name.
    int made = 0;
    // Each under a name of its own: a name's bank is taken once.
    const auto image = [this, &made](int width, int height, const std::vector<imgfix::Pixel>& pixels, int depth) {
        imgfix::TgaDesc desc;
        desc.width = width;
        desc.height = height;
        desc.depth = depth;
        desc.pixels = pixels;
        return Dir.write("h" + std::to_string(made++) + ".tga", imgfix::buildTGA(desc));
    };
    const imgfix::Pixel ul = FontImage::UpperLeft, lr = FontImage::LowerRight, bg = FontImage::Background;
    // 65,998 upper-left markers over as many lower-right ones.
    std::vector<imgfix::Pixel> manyBoxes(300 * 220, ul);
    // Growing keeps the 66,000 upper-left pixels and fills the rest with lower-right ones. The
    // assignments below set the colour key in the first three pixels and blank two lower-right
    // markers, so both kinds come to 65,998 and the layout cannot be refused for unequal corners.
    manyBoxes.resize(300 * 440, lr);
    manyBoxes[1] = lr;
    manyBoxes[2] = bg;
    manyBoxes[manyBoxes.size() - 1] = bg;
    manyBoxes[manyBoxes.size() - 2] = bg;
    // Pixels are listed row by row. In the box of width 0 the lower-right marker sits straight
    // below the upper-left one, in column 0. In the upside-down case the very last pixel opens a
    // second box that no lower-right marker follows.
    const struct
    {
        const char* what;
        int width, height;
        std::vector<imgfix::Pixel> pixels;
        bool loads;
    } images[] = {
        {"one row of markers", 3, 1, {ul, lr, bg}, false},
        {"every pixel an upper-left marker", 4, 4, std::vector<imgfix::Pixel>(16, ul), false},
        {"more boxes than a font has", 300, 440, manyBoxes, false},
        {"a box of width 0", 3, 2, {ul, lr, bg, lr, bg, bg}, true},
        {"more lower-right markers than boxes", 3, 2, {ul, lr, bg, lr, lr, lr}, false},
        {"a box upside down", 4, 2, {ul, lr, bg, bg, lr, bg, bg, ul}, true},
    };
    // Each shape is tried at 16, 24 and 32 bits, because the depth decides in which format the
    // scan runs. The verdict must be the same for the three.
    for (const auto& c : images)
        for (int depth : {16, 24, 32})
        {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(depth) + " bits");
            CGUIFont* font = loadImageFont(image(c.width, c.height, c.pixels, depth));
            EXPECT_EQ(c.loads, font != nullptr);
            if (font)
            {
                // Whatever came out is drawn and measured within its bank.
                font->draw(L"abc \u1234", core::rect<s32>(0, 0, 50, 50), video::SColor::fromA8R8G8B8(0xFFFFFFFF));
                // Mixes a CR LF pair, a lone CR and a character that the font may have no box for.
                font->getDimension(L"\r\n\rx");
                font->getCharacterFromPos(L"xyz", 7);
                font->drop();
            }
        }

    Dir.write("s.png", FontImage({4, 4}, 8).toPNG());
    // Covers numbers too large for an integer, negative and far too high texture numbers, empty
    // attributes, a document cut off inside a tag, and bytes that are not valid UTF-8. The last
    // string is given its length, 40, because a plain literal would end at the embedded zero byte.
    const std::string xmls[] = {
        testsupport::buildFontXml({{"s.png", "0", ""}}, {{"a", "99999999999999999999,2,-3,4", 9, -9, 0}}),
        testsupport::buildFontXml({{"s.png", "0", ""}}, {{"a", "1,2,3,4", 0, 0, -5}, {"b", ",,,,", 0, 0, 70000}}),
        testsupport::buildFontXml({{"s.png", "", ""}}, {{"", "1,2,3,4", 0, 0, 0}, {"a", "", 0, 0, 0}}),
        "<font type=\"bitmap\"><Texture filename=\"s.png\" index=\"1e30\"/><c c=\"a\" r=\"1,1,2,2\"/></font>",
        "<font type=\"bitmap\"><c c=\"a\" r=\"1,1,2,2\" i=\"0\"/><Texture",
        std::string("<font type=\"bitmap\">\xff\xfe\x00<c c=\"\xc3\" r=\"1\"/>", 40),
    };
    for (const std::string& xmlText : xmls)
    {
        SCOPED_TRACE(xmlText);
        const std::string path = Dir.write("h" + std::to_string(made++) + ".xml", xmlText);
        CGUIFont* font = DUZ_NEW CGUIFont(Env, path.c_str());
        io::IXMLReader* xml = Files->createXMLReader(path.c_str());
        // Even the damaged texts must yield a reader; what is wrong with them is left for load to
        // meet.
        ASSERT_NE(nullptr, xml);
        // Either result is accepted. If the font loads, drawing and measuring must cope with
        // whatever rectangles it took from the text.
        if (font->load(xml))
        {
            font->draw(L"abc", core::rect<s32>(0, 0, 50, 50), video::SColor::fromA8R8G8B8(0xFFFFFFFF));
            font->getDimension(L"abc");
        }
        xml->drop();
        font->drop();
    }
}

} // namespace
} // namespace guitest
