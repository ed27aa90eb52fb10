/*
 * Draws and measures text with glyphs cut out of textures. A font is filled either by scanning an
 * image for coloured corner pixels or by reading an XML description, and both ways append to the
 * same tables: rectangles and sprites in the sprite bank, metrics in Areas, and CharacterMap,
 * which leads from a character to an index into Areas. Measuring, hit testing and drawing then
 * look up each character through areaOf, which falls back to WrongCharacter for an unmapped one.
 * Loading therefore has to come first, and the tables have to stay in step with each other.
 */
#include "gui/CGUIFont.h"

#include "gui/IGUIEnvironment.h"
#include "gui/IGUISpriteBank.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "video/CImage.h"
#include "video/EVideoDriverOptions.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

namespace
{

// Texture numbers an XML font may use; anything beyond is a broken or
// hostile file, not a font.
const s32 kMaxBitmapFontTextures = 256;

// The driver options a font switches off while it makes its textures: no
// forced depth, no mip maps (they would blur the glyphs).
// Glyph boxes an image font may mark; an image with more is no font, and
// every box costs a rectangle, a sprite and an area.
const u32 kMaxBitmapFontGlyphs = 65536;

// Glyph metrics come from files: sums of them are taken in 64 bits and
// brought back into the range of s32, so no font can overflow them.
s32 clampFontSum(s64 value)
{
    if (value > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    // The lowest s32 is written as a difference because the literal 0x80000000 has an unsigned
    // type, and negating it would not give a negative number.
    if (value < -0x7FFFFFFF - 1)
        return -0x7FFFFFFF - 1;
    return static_cast<s32>(value);
}

// One mask, so that loadTexture can clear all three options in a single call; it saves and
// restores them bit by bit.
const u32 kFontTextureOptions = video::EVDO_ALWAYS_16_BIT | video::EVDO_ALWAYS_32_BIT | video::EVDO_CREATE_MIP_MAPS;

} // namespace

// Driver and SpriteBank are grabbed and held until the destructor, while Environment is kept as a
// plain pointer. WrongCharacter starts at 0, so until a load finds a space, unmapped characters
// resolve to the first area.
CGUIFont::CGUIFont(IGUIEnvironment* env, const c8* filename)
    : Driver(nullptr), SpriteBank(nullptr), Environment(env), WrongCharacter(0), MaxHeight(0), GlobalKerningWidth(0),
      GlobalKerningHeight(0)
{
    if (Environment)
    {
        Driver = Environment->getVideoDriver();
        SpriteBank = Environment->addEmptySpriteBank(filename);
        if (Environment->getFileSystem() && filename)
            Folder = Environment->getFileSystem()->getFileDir(core::stringc(filename));
    }
    if (Driver)
        Driver->grab();
    if (SpriteBank)
        SpriteBank->grab();
}

CGUIFont::~CGUIFont()
{
    if (Driver)
        Driver->drop();
    if (SpriteBank)
        SpriteBank->drop();
}

// The image made here is handed over to loadTexture, which drops it on each of its ways out, so
// nothing is left to release here. A null image from the driver ends in false there.
bool CGUIFont::load(const c8* filename)
{
    if (!Driver)
        return false;
    return loadTexture(Driver->createImageFromFile(filename), filename);
}

bool CGUIFont::load(io::IReadFile* file)
{
    if (!Driver || !file)
        return false;
    return loadTexture(Driver->createImageFromFile(file), file->getFileName());
}

// Makes one pass over the elements. Texture and c elements may come in either order, because a
// glyph stores only the number of its texture and not the texture itself.
bool CGUIFont::load(io::IXMLReader* xml)
{
    if (!SpriteBank || !xml)
        return false;

    while (xml->read())
    {
        if (xml->getNodeType() != io::EXNK_ELEMENT)
            continue;
        const core::stringw nodeName = xml->getNodeName();
        if (nodeName == L"Texture")
        {
            core::stringc name;
            name = core::stringw(xml->getAttributeValue(L"filename"));
            const s32 index = xml->getAttributeValueAsInt(L"index");
            const core::stringw alpha = xml->getAttributeValue(L"hasAlpha");
            if (index < 0 || index >= kMaxBitmapFontTextures)
            {
                os::Printer::log("The font names a texture number out of range, aborting", ELL_ERROR);
                return false;
            }
            // Texture names are relative to the font file, wherever the
            // program's working folder is.
            if (name.size() && name[0] != '/' && Folder.size() && !(Folder == "."))
            {
                // With Folder "media/fonts" the name "a.png" becomes "media/fonts/a.png". A name
                // starting with a slash, or a folder of ".", leaves the name as it was read.
                core::stringc path = Folder;
                path += "/";
                path += name;
                name = path;
            }
            // setTexture needs an existing slot, so the gap up to the index is filled with nulls:
            // index 2 in an empty bank adds slots 0, 1 and 2. The range check above bounds this
            // loop.
            while (SpriteBank->getTextureCount() <= static_cast<u32>(index))
                SpriteBank->addTexture(nullptr);

            if (Driver)
            {
                // Mip maps would blur the glyphs.
                const bool mipMaps = Driver->getOption(video::EVDO_CREATE_MIP_MAPS);
                Driver->setOption(video::EVDO_CREATE_MIP_MAPS, false);
                SpriteBank->setTexture(static_cast<u32>(index), Driver->getTexture(name.c_str()));
                Driver->setOption(video::EVDO_CREATE_MIP_MAPS, mipMaps);
            }
            // Read back from the bank: with no driver the slot keeps what it held, which is null
            // for a slot just added, and the load stops as it does for a texture that failed.
            video::ITexture* texture = SpriteBank->getTexture(static_cast<u32>(index));
            if (!texture)
            {
                os::Printer::log("Unable to load all textures in the font, aborting", ELL_ERROR);
                return false;
            }
            // Only the exact text "false" asks for a colour key, with the top left pixel given as
            // its place. Any other value leaves the texture as loaded.
            if (alpha == L"false")
                Driver->makeColorKeyTexture(texture, core::position2d<s32>(0, 0));
        }
        else if (nodeName == L"c")
        {
            const wchar_t* character = xml->getAttributeValue(L"c");
            // A glyph without a character stands for nothing: skipped.
            if (!character || !*character)
                continue;
            SFontArea area;
            area.underhang = xml->getAttributeValueAsInt(L"u");
            area.overhang = xml->getAttributeValueAsInt(L"o");
            const s32 textureNumber = xml->getAttributeValueAsInt(L"i");

            core::stringc rectText;
            rectText = core::stringw(xml->getAttributeValue(L"r"));
            // Takes up to four unsigned numbers: "10, 4,18,20" gives 10, 4, 18, 20, and "10,4"
            // gives 10, 4, 0, 0. A character that is neither digit, comma nor blank, such as a
            // minus sign, ends the parsing.
            s32 corners[4] = {0, 0, 0, 0};
            const c8* p = rectText.c_str();
            for (s32 i = 0; i < 4; ++i)
            {
                if (*p >= '0' && *p <= '9')
                {
                    u32 v = 0;
                    while (*p >= '0' && *p <= '9')
                    {
                        v = v * 10 + static_cast<u32>(*p - '0');
                        if (v > 0x7FFFFFFFu)
                            v = 0x7FFFFFFFu;
                        ++p;
                    }
                    corners[i] = static_cast<s32>(v);
                }
                // The separator: a run of commas and blanks; without one the
                // remaining numbers stay 0.
                if (*p != ',' && *p != ' ')
                    break;
                while (*p == ',' || *p == ' ')
                    ++p;
            }

            // The index is taken before the area is appended, so it is the one the new area will
            // get. For a repeated character the first glyph stays mapped, yet the later one is
            // still appended to all tables so that their numbering goes on evenly.
            if (!CharacterMap.find(*character))
                CharacterMap.insert(*character, static_cast<s32>(Areas.size()));

            core::array<core::rect<s32>>& rects = SpriteBank->getPositions();
            rects.push_back(core::rect<s32>(corners[0], corners[1], corners[2], corners[3]));
            core::array<SGUISprite>& sprites = SpriteBank->getSprites();
            SGUISprite sprite;
            SGUIFrameRef frame;
            frame.textureNumber = static_cast<u32>(textureNumber);
            // Taken after the push, hence the minus one; spriteno below is taken before its push
            // and needs none.
            frame.rectNumber = rects.size() - 1;
            sprite.Frames.push_back(frame);
            sprite.frameTime = 0;
            area.spriteno = sprites.size();
            // Corners 10 and 18 give a width of 8. Both are in the range 0 to 0x7FFFFFFF, so the
            // difference fits an s32.
            area.width = corners[2] - corners[0];
            sprites.push_back(sprite);
            Areas.push_back(area);
        }
    }

    // Drawing resolves every character to some glyph: a font without any is
    // no font.
    if (Areas.size() == 0)
    {
        os::Printer::log("The font holds no glyphs", ELL_ERROR);
        return false;
    }
    // A character the font lacks is shown as a space if there is one; otherwise WrongCharacter
    // keeps its earlier value.
    core::map<wchar_t, s32>::Node* space = CharacterMap.find(L' ');
    if (space)
        WrongCharacter = space->getValue();
    setMaxHeight();
    return true;
}

// Owns the image from the call on and drops it on every path. The glyph scan changes pixels in
// place, so the texture has to be made after the scan and from the same image that was scanned.
bool CGUIFont::loadTexture(video::IImage* image, const c8* name)
{
    if (!image)
        return false;
    if (!SpriteBank)
    {
        image->drop();
        return false;
    }
    // The three marker colours sit in the first three pixels of the top row.
    if (image->getDimension().Width < 3 || image->getDimension().Height < 1)
    {
        os::Printer::log("The font image is too small to hold its marker pixels", name, ELL_ERROR);
        image->drop();
        return false;
    }

    s32 glyphCount = 0;
    // Points at whichever image the scan altered: the one passed in, or a converted copy.
    video::IImage* scanned = image;
    video::IImage* copy = nullptr;
    switch (image->getColorFormat())
    {
    case video::ECF_A1R5G5B5:
        readPositions16bit(image, glyphCount);
        break;
    case video::ECF_R5G6B5:
        // This format has no alpha bit, but the scan needs one to make marker and background
        // pixels transparent, so it works on a copy that has it. The 24 bit case below does the
        // same.
        copy = new video::CImage(video::ECF_A1R5G5B5, image);
        scanned = copy;
        readPositions16bit(copy, glyphCount);
        break;
    case video::ECF_R8G8B8:
        copy = new video::CImage(video::ECF_A8R8G8B8, image);
        scanned = copy;
        readPositions32bit(copy, glyphCount);
        break;
    case video::ECF_A8R8G8B8:
        readPositions32bit(image, glyphCount);
        break;
    // An unhandled format leaves glyphCount at 0, which is reported below as a font without
    // glyphs.
    default:
        break;
    }

    core::map<wchar_t, s32>::Node* space = CharacterMap.find(L' ');
    if (space)
        WrongCharacter = space->getValue();

    // One closed box is enough to go on. Unequal numbers of upper and lower corners are only
    // logged and do not fail the load.
    const bool haveGlyphs = glyphCount != 0 && SpriteBank->getSprites().size() != 0;
    if (!haveGlyphs)
        os::Printer::log("Either no upper or lower corner pixels in the font file. If this font was made using the "
                         "new font tool, please load the XML file instead. If not, the font may be corrupted.",
                         ELL_ERROR);
    else if (SpriteBank->getPositions().size() != static_cast<u32>(glyphCount))
        os::Printer::log("The amount of upper corner pixels and the lower corner pixels is not equal, font file may "
                         "be corrupted.",
                         ELL_ERROR);

    bool ok = false;
    if (haveGlyphs && Driver)
    {
        // The states are kept separately because the mask switches all three off together.
        // Afterwards only those that had been on need another call.
        bool options[3];
        const u32 bits[3] = {video::EVDO_ALWAYS_16_BIT, video::EVDO_ALWAYS_32_BIT, video::EVDO_CREATE_MIP_MAPS};
        for (u32 i = 0; i < 3; ++i)
            options[i] = Driver->getOption(bits[i]);
        Driver->setOption(kFontTextureOptions, false);
        video::ITexture* texture = Driver->addTexture(name, scanned);
        for (u32 i = 0; i < 3; ++i)
            if (options[i])
                Driver->setOption(bits[i], true);
        // A driver that makes no textures (the null device) still gets a
        // font: widgets measure their rows and captions with it, and its
        // glyphs simply draw nothing there.
        SpriteBank->addTexture(texture);
        ok = true;
    }

    if (copy)
        copy->drop();
    image->drop();
    setMaxHeight();
    return ok;
}

// Closes the box numbered glyph at its lower right corner and gives it a sprite, an area and a
// character. Characters count up from the space: glyph 0 is code 32 and glyph 33 is code 65, the
// letter A. Using glyph as rectangle, sprite and area index alike relies on these tables having
// been empty when the scan began. The caller makes sure that the rectangle exists.
void CGUIFont::addScannedGlyph(s32 glyph, s32 x, s32 y)
{
    core::array<core::rect<s32>>& rects = SpriteBank->getPositions();
    core::rect<s32>& r = rects[static_cast<u32>(glyph)];
    r.LowerRightCorner = core::position2d<s32>(x, y);

    SGUISprite sprite;
    SGUIFrameRef frame;
    frame.textureNumber = 0;
    frame.rectNumber = static_cast<u32>(glyph);
    sprite.Frames.push_back(frame);
    sprite.frameTime = 0;
    SpriteBank->getSprites().push_back(sprite);

    SFontArea area;
    area.width = r.getWidth();
    area.spriteno = static_cast<u32>(glyph);
    Areas.push_back(area);
    CharacterMap[static_cast<wchar_t>(32 + glyph)] = glyph;
}

// Walks the image row by row and pairs corners by order: the nth lower right marker closes the box
// opened by the nth upper left marker. Marker and background pixels become 0, fully transparent,
// so they do not show when glyphs are drawn. A scan that gives up sets glyphCount to 0, which
// loadTexture treats as failure.
template <class TPixel, u32 OpaqueBit>
void CGUIFont::readPositionsOfPixels(video::IImage* image, s32& glyphCount)
{
    u8* pixels = static_cast<u8*>(image->lock());
    if (!pixels)
    {
        os::Printer::log("Could not lock texture while preparing texture for a font.", ELL_ERROR);
        return;
    }
    const s32 width = image->getDimension().Width;
    const s32 height = image->getDimension().Height;
    const u32 pitch = image->getPitch();
    // The pitch counts bytes, so the offset is added to the byte pointer before the cast to the
    // pixel type.
    const auto row = [pixels, pitch](s32 y) { return reinterpret_cast<TPixel*>(pixels + static_cast<u64>(pitch) * y); };

    TPixel* top = row(0);
    const TPixel upperLeft = static_cast<TPixel>(top[0] | OpaqueBit);
    const TPixel lowerRight = top[1];
    const TPixel background = top[2];
    // The first pixel both names the upper left colour and opens the first box at 0,0, so it is
    // written back in the opaque form the loop compares with. The second pixel only names a
    // colour; it becomes background so that it closes no box.
    top[0] = upperLeft;
    top[1] = background;

    core::array<core::rect<s32>>& rects = SpriteBank->getPositions();
    for (s32 y = 0; y < height; ++y)
    {
        TPixel* p = row(y);
        for (s32 x = 0; x < width; ++x)
        {
            if (p[x] == upperLeft)
            {
                // An image filled with the marker colour would otherwise add a rectangle for every
                // pixel.
                if (rects.size() >= kMaxBitmapFontGlyphs)
                {
                    image->unlock();
                    glyphCount = 0;
                    return;
                }
                p[x] = 0;
                rects.push_back(core::rect<s32>(x, y, x, y));
            }
            else if (p[x] == lowerRight)
            {
                // A lower right corner with no open box left: going on would index past the end of
                // the rectangles.
                if (static_cast<u32>(glyphCount) >= rects.size())
                {
                    image->unlock();
                    glyphCount = 0;
                    return;
                }
                p[x] = 0;
                addScannedGlyph(glyphCount, x, y);
                ++glyphCount;
            }
            else if (p[x] == background)
                p[x] = 0;
        }
    }
    image->unlock();
}

void CGUIFont::readPositions32bit(video::IImage* image, s32& glyphCount)
{
    // The mask is the alpha byte of A8R8G8B8; the 16 bit variant below passes the single alpha bit
    // of A1R5G5B5.
    readPositionsOfPixels<u32, 0xFF000000u>(image, glyphCount);
}

void CGUIFont::readPositions16bit(video::IImage* image, s32& glyphCount)
{
    readPositionsOfPixels<u16, 0x8000u>(image, glyphCount);
}

// Recomputed from all rectangles of the bank after a load. It starts from 0, so rectangles of
// negative height do not count.
void CGUIFont::setMaxHeight()
{
    MaxHeight = 0;
    if (!SpriteBank)
        return;
    const core::array<core::rect<s32>>& rects = SpriteBank->getPositions();
    for (u32 i = 0; i < rects.size(); ++i)
        if (rects[i].getHeight() > MaxHeight)
            MaxHeight = rects[i].getHeight();
}

// WrongCharacter is an index into Areas like the mapped values, not a character code.
s32 CGUIFont::getAreaFromCharacter(wchar_t c) const
{
    core::map<wchar_t, s32>::Node* n = CharacterMap.find(c);
    return n ? n->getValue() : WrongCharacter;
}

u32 CGUIFont::getSpriteNoFromChar(const wchar_t* c) const
{
    return areaOf(*c).spriteno;
}

// The overhang of this letter plus the underhang of the one before it, on top of the global
// kerning: 1 + 2 - 1 gives 2. Without thisLetter the previous letter is ignored and the global
// value comes back alone.
s32 CGUIFont::getKerningWidth(const wchar_t* thisLetter, const wchar_t* previousLetter) const
{
    s64 ret = GlobalKerningWidth;
    if (thisLetter)
    {
        ret += areaOf(*thisLetter).overhang;
        if (previousLetter)
            ret += areaOf(*previousLetter).underhang;
    }
    return clampFontSum(ret);
}

// Width is that of the widest line, height is MaxHeight times the number of lines. A carriage
// return with line feed is one break, two line feeds are two, and a break at the end opens one
// more line: "ab\ncd\n" at MaxHeight 16 is 48 high. Empty or null text still has the height of one
// line, so empty fields keep their size.
core::dimension2d<s32> CGUIFont::getDimension(const wchar_t* text) const
{
    core::dimension2d<s32> dim(0, 0);
    if (!text || !*text)
        return core::dimension2d<s32>(0, MaxHeight);
    s32 lines = 1;
    s64 lineWidth = 0;
    s64 widest = 0;
    for (const wchar_t* p = text; *p; ++p)
    {
        bool lineBreak = false;
        if (*p == L'\r')
        {
            lineBreak = true;
            if (p[1] == L'\n')
                ++p;
        }
        else if (*p == L'\n')
            lineBreak = true;
        if (lineBreak)
        {
            ++lines;
            if (lineWidth > widest)
                widest = lineWidth;
            lineWidth = 0;
            continue;
        }
        const SFontArea& area = areaOf(*p);
        lineWidth += static_cast<s64>(area.underhang) + area.width + area.overhang + GlobalKerningWidth;
    }
    // The last line has no break after it to trigger the comparison in the loop.
    if (lineWidth > widest)
        widest = lineWidth;
    dim.Width = clampFontSum(widest);
    dim.Height = clampFontSum(static_cast<s64>(MaxHeight) * lines);
    return dim;
}

void CGUIFont::draw(const wchar_t* text, const core::rect<s32>& position, video::SColor color, bool hcenter,
                    bool vcenter, const core::rect<s32>* clip)
{
    if (!Driver || !SpriteBank || !text || Areas.size() == 0)
        return;
    core::position2d<s32> offset = position.UpperLeftCorner;
    if (hcenter || vcenter)
    {
        // In a width of 100 a text of 61 starts 19 to the right; in a width of 50 it starts 6 to
        // the left, since -11 rounds down to -6.
        const core::dimension2d<s32> dim = getDimension(text);
        // An arithmetic shift: an odd or negative difference rounds down.
        if (hcenter)
            offset.X = clampFontSum(offset.X + ((static_cast<s64>(position.getWidth()) - dim.Width) >> 1));
        if (vcenter)
            offset.Y = clampFontSum(offset.Y + ((static_cast<s64>(position.getHeight()) - dim.Height) >> 1));
    }
    for (const wchar_t* p = text; *p; ++p)
    {
        const SFontArea& area = areaOf(*p);
        // The underhang moves the glyph itself, while width, overhang and kerning only move what
        // follows. Together they are the same sum that getDimension adds per character, which
        // keeps centred text in line with its measure.
        offset.X = clampFontSum(static_cast<s64>(offset.X) + area.underhang);
        SpriteBank->draw2DSprite(area.spriteno, offset, clip, color, 0, 0, true, false);
        offset.X = clampFontSum(static_cast<s64>(offset.X) + area.width + area.overhang + GlobalKerningWidth);
    }
}

// Returns the first character whose right edge reaches pixelX, or -1 past the end. With two glyphs
// of 8, position 8 gives index 0, 9 gives 1 and 17 gives -1. The global kerning is not part of
// this sum.
s32 CGUIFont::getCharacterFromPos(const wchar_t* text, s32 pixelX) const
{
    if (!text || Areas.size() == 0)
        return -1;
    s64 x = 0;
    for (s32 idx = 0; text[idx]; ++idx)
    {
        const SFontArea& area = areaOf(text[idx]);
        x += static_cast<s64>(area.width) + area.overhang + area.underhang;
        if (x >= pixelX)
            return idx;
    }
    return -1;
}

} // namespace gui
} // namespace duz
