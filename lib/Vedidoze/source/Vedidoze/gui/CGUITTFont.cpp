/*
 * Opens font faces with FreeType, renders glyphs into textures on first use, and measures and
 * draws text with them. Strings of both character types are decoded into lists of character codes,
 * after which they share one path. Measuring sums the advances of the codes and drawing moves a
 * pen by the same advances, so the two agree. Both go through getGlyphByValue, which fills the
 * glyph cache, so even const measuring calls may create textures. A face must be loaded and then
 * attached to a font before any glyph is found; faces are reference counted and share one FreeType
 * library.
 */
#include "gui/CGUITTFont.h"

#include "core/DuzAlloc.h"
#include "core/Encoding.h"
#include "io/IReadFile.h"
#include "video/EVideoDriverOptions.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include <cstdio>
#include <cstring>

namespace duz
{
namespace gui
{

namespace
{

// Faces currently open in the shared library: raised by each successful load, lowered by the
// destructor, and checked by resetLibrary.
u32 TTOpenFaces = 0;

// A font file larger than this is no font a phone game carries; refusing it
// keeps a lying size from costing the memory it names.
const s32 kMaxTTFaceFileBytes = 64 * 1024 * 1024;

// A glyph bitmap many times the pixel size comes from a broken or hostile
// file (a tiny design grid, lying bounds), and its texture could cost
// gigabytes: such a glyph is left without one, as if FreeType had failed.
u32 ttMaxGlyphEdge(u32 pixelSize)
{
    // Size 32 allows 64 + 256 = 320 pixels; the cap of 2048 is reached at size 248. The 64-bit sum
    // cannot overflow for a huge size.
    const u64 edge = 64 + 8 * static_cast<u64>(pixelSize);
    return edge > 2048 ? 2048 : static_cast<u32>(edge);
}

// The smallest power of two strictly above v (1 for 0).
u32 ttPowerAbove(u32 v)
{
    // Gives 2 for 1 and 16 for both 8 and 9. The second condition stops at the top bit; one more
    // shift would make p zero and the loop endless.
    u32 p = 1;
    while (p <= v && p < 0x80000000u)
        p <<= 1;
    return p;
}

// Row r, counted from the top, of a FreeType bitmap: a negative pitch stores
// the rows bottom-up.
const u8* ttBitmapRow(const FT_Bitmap& bitmap, u32 r)
{
    const s64 pitch = bitmap.pitch;
    if (pitch >= 0)
        return bitmap.buffer + static_cast<s64>(r) * pitch;
    // With 3 rows and a pitch of -4, row 0 lies at offset 8 and row 2 at offset 0.
    return bitmap.buffer + static_cast<s64>(bitmap.rows - 1 - r) * -pitch;
}

} // namespace

// ---- face ----

FT_LibraryRec_* CGUITTFace::library = nullptr;

CGUITTFace::~CGUITTFace()
{
    if (FreeTypeFace)
    {
        // The face is closed before its bytes are freed, because FreeType reads from them while
        // the face is open.
        FT_Done_Face(FreeTypeFace);
        --TTOpenFaces;
    }
    delete[] Bytes;
}

// Shutting the library down also destroys its faces, so it is refused while one is open; otherwise
// FreeTypeFace pointers would dangle. After a reset, the next load starts the library again.
bool CGUITTFace::resetLibrary()
{
    if (TTOpenFaces)
        return false;
    if (library)
        FT_Done_FreeType(library);
    library = nullptr;
    return true;
}

u32 CGUITTFace::openFaceCount()
{
    return TTOpenFaces;
}

bool CGUITTFace::load(const c8* filename)
{
    // An object loads at most one face; a second load would lose the pointer to the first.
    if (!filename || FreeTypeFace)
        return false;
    // The library starts with the first load. FreeType functions return zero on success, so a true
    // result here is a failure.
    if (!library && FT_Init_FreeType(&library))
    {
        library = nullptr;
        return false;
    }
    if (FT_New_Face(library, filename, 0, &FreeTypeFace))
    {
        FreeTypeFace = nullptr;
        return false;
    }
    ++TTOpenFaces;
    return true;
}

bool CGUITTFace::load(io::IReadFile* file)
{
    if (!file || FreeTypeFace)
        return false;
    const s32 size = file->getSize();
    if (size <= 0 || size > kMaxTTFaceFileBytes)
        return false;
    if (!library && FT_Init_FreeType(&library))
    {
        library = nullptr;
        return false;
    }
    // The face reads these bytes for as long as it lives, so it keeps its
    // own copy rather than the caller's buffer, which goes with the file.
    u8* bytes = DUZ_NEW u8[static_cast<u32>(size)];
    // A short read counts as a failure, so FreeType is not given a partly filled buffer.
    if (!file->seek(0) || file->read(bytes, static_cast<u32>(size)) != size)
    {
        delete[] bytes;
        return false;
    }
    if (FT_New_Memory_Face(library, bytes, size, 0, &FreeTypeFace))
    {
        FreeTypeFace = nullptr;
        delete[] bytes;
        return false;
    }
    // Ownership passes to the object only once the face is open; the failure paths above free the
    // buffer themselves.
    Bytes = bytes;
    ++TTOpenFaces;
    return true;
}

// ---- glyph ----

CGUITTGlyph::~CGUITTGlyph()
{
    Free();
}

// Gives up the textures and marks the glyph for rendering again. Size, border settings and metrics
// stay, so readers must check Cached before using the metrics.
void CGUITTGlyph::Free()
{
    if (GlyphTexture)
        GlyphTexture->drop();
    if (GlyphTexture16)
        GlyphTexture16->drop();
    GlyphTexture = nullptr;
    GlyphTexture16 = nullptr;
    Cached = false;
}

// Renders glyph n, which is a FreeType glyph index and not a character code. A failure leaves
// Cached as it was, so a glyph not yet cached is tried again at its next lookup.
void CGUITTGlyph::cache(u32 n, FT_FaceRec_* face, video::IVideoDriver* driver)
{
    if (!face || !driver)
        return;
    // The size belongs to the face, which several fonts may share, so it is set before each
    // rendering. A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, Size);
    // Outlines only: an embedded bitmap strike may be mono or colour, which
    // the grey texel rule below cannot read.
    if (FT_Load_Glyph(face, n, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING))
        return;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return;
    // An outline far beyond the pixel size is refused before FreeType
    // fills a bitmap of its size.
    const u32 maxEdge = ttMaxGlyphEdge(Size) + 2 * (BorderStrength / 64);
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Outline coordinates are in 64ths of a pixel too, hence the division.
    if ((box.xMax - box.xMin) / 64 > static_cast<FT_Pos>(maxEdge) ||
        (box.yMax - box.yMin) / 64 > static_cast<FT_Pos>(maxEdge))
        return;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL))
        return;
    if (BorderStrength)
    {
        // The slot must own its bitmap before emboldening changes it in place.
        FT_GlyphSlot_Own_Bitmap(slot);
        FT_Bitmap_Embolden(CGUITTFace::library, &slot->bitmap, static_cast<FT_Pos>(BorderStrength),
                           static_cast<FT_Pos>(BorderStrength));
    }
    const FT_Bitmap& bitmap = slot->bitmap;
    // The size is checked again because this is the finished bitmap, after any emboldening.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width > maxEdge || bitmap.rows > maxEdge)
        return;

    Top = slot->bitmap_top;
    Left = slot->bitmap_left;
    BitmapWidth = static_cast<s32>(bitmap.width);
    BitmapRows = static_cast<s32>(bitmap.rows);
    // The texture is a square with a power of two as its edge: a bitmap of 20 by 9 gives 32 and
    // 16, so 32 by 32. Being strictly larger, it keeps at least one clear column and row at the
    // right and bottom.
    TextureWidth = ttPowerAbove(bitmap.width);
    TextureHeight = ttPowerAbove(bitmap.rows);
    if (TextureWidth < TextureHeight)
        TextureWidth = TextureHeight;
    else
        TextureHeight = TextureWidth;

    // The texels go straight into the image the texture is made from (it
    // starts cleared): a glyph of a large size fills a texture of a quarter
    // megabyte, and a buffer of its own would be cleared and copied again.
    const core::dimension2d<s32> size(static_cast<s32>(TextureWidth), static_cast<s32>(TextureHeight));
    video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, size);
    if (!image)
        return;
    u8* pixels = static_cast<u8*>(image->lock());
    // The loop below writes four bytes per texel for the size asked for, so an image of another
    // format or size has to be turned away.
    if (!pixels || image->getColorFormat() != video::ECF_A8R8G8B8 || !(image->getDimension() == size))
    {
        image->unlock();
        image->drop();
        return;
    }
    const bool greyTexels = driver->getDriverType() == 16;
    const u32 pitch = image->getPitch();
    for (u32 r = 0; r < bitmap.rows; ++r)
    {
        const u8* row = ttBitmapRow(bitmap, r);
        u8* texelRow = pixels + static_cast<size_t>(r) * pitch;
        for (u32 c = 0; c < bitmap.width; ++c)
        {
            const u32 g = row[c];
            if (!g)
                continue;
            // A coverage of 0x80 becomes 0x80808080 with grey texels, and otherwise 0x80FFFFFF:
            // white with the coverage as alpha, so the colour can come from the draw call.
            const u32 texel = greyTexels ? g * 0x01010101u : (g << 24) | 0x00FFFFFFu;
            std::memcpy(texelRow + 4 * c, &texel, 4);
        }
    }
    image->unlock();

    c8 name[32];
    std::snprintf(name, sizeof(name), "TTFontGlyph%u", n);
    // The texture has to keep 32 bits for its alpha, so the driver's options are switched for this
    // one texture and put back afterwards.
    const bool always16 = driver->getOption(video::EVDO_ALWAYS_16_BIT);
    const bool always32 = driver->getOption(video::EVDO_ALWAYS_32_BIT);
    driver->setOption(video::EVDO_ALWAYS_16_BIT, false);
    driver->setOption(video::EVDO_ALWAYS_32_BIT, true);
    video::ITexture* texture = driver->addTexture(name, image);
    if (texture)
    {
        if (GlyphTexture)
            GlyphTexture->drop();
        GlyphTexture = texture;
        // The grab comes before removeTexture, which gives up the driver's own reference.
        GlyphTexture->grab();
        // The glyph holds the only reference; the name may repeat.
        driver->removeTexture(texture);
    }
    image->drop();
    driver->setOption(video::EVDO_ALWAYS_32_BIT, always32);
    driver->setOption(video::EVDO_ALWAYS_16_BIT, always16);
    Cached = texture != nullptr;
}

// ---- text decoding ----

void decodeTTFontText(const wchar_t* text, core::array<u32>& out)
{
    // The list is emptied first, so a null text gives no codes rather than those of an earlier
    // call.
    out.set_used(0);
    if (!text)
        return;
    for (const wchar_t* p = text; *p; ++p)
        out.push_back(static_cast<u32>(*p));
}

void decodeTTFontText(const c8* text, core::array<u32>& out)
{
    out.set_used(0);
    if (!text)
        return;
    const c8* cursor = text;
    // iterateUTF8String moves the cursor itself, past one whole character at a time.
    while (*cursor)
        out.push_back(core::iterateUTF8String(cursor));
}

// ---- font ----

CGUITTFont::CGUITTFont(video::IVideoDriver* driver)
    : Driver(driver), Face(nullptr), AntiAlias(false), Transparency(false), Tracking(0), SpaceWidth(0)
{
    if (Driver)
        Driver->grab();
}

CGUITTFont::~CGUITTFont()
{
    releaseGlyphs();
    if (Face)
        Face->drop();
    if (Driver)
        Driver->drop();
}

void CGUITTFont::releaseGlyphs()
{
    for (u32 i = 0; i < Glyphs.size(); ++i)
        Glyphs[i]->drop();
    for (u32 i = 0; i < BorderGlyphs.size(); ++i)
        BorderGlyphs[i]->drop();
    Glyphs.clear();
    BorderGlyphs.clear();
}

// Binds the font to a face and a pixel size. Afterwards both glyph arrays have one entry per glyph
// of the face, with glyph n in slot n - 1. border is stored directly as the strength, in 64ths of
// a pixel, whereas setBorder scales its value by the size.
bool CGUITTFont::attach(CGUITTFace* face, u32 size, u32 border, video::SColor borderColor)
{
    if (!face || !Driver)
        return false;
    // A face without glyphs would leave the arrays empty, and every later
    // operation reads the first entry for the pixel size.
    if (!face->FreeTypeFace || face->FreeTypeFace->num_glyphs <= 0)
        return false;
    // Grabbing first makes it fine to attach the face the font already holds.
    face->grab();
    if (Face)
        Face->drop();
    Face = face;
    // The textures show glyphs of the old face or size, so they go before the entries are reused.
    clearGlyphs();

    const u32 count = static_cast<u32>(face->FreeTypeFace->num_glyphs);
    // Entries are reused and only the difference is dropped or created; the two arrays always
    // change together, since one index serves both.
    while (Glyphs.size() > count)
    {
        Glyphs.getLast()->drop();
        Glyphs.erase(Glyphs.size() - 1);
        BorderGlyphs.getLast()->drop();
        BorderGlyphs.erase(BorderGlyphs.size() - 1);
    }
    Glyphs.reallocate(count);
    BorderGlyphs.reallocate(count);
    while (Glyphs.size() < count)
    {
        Glyphs.push_back(DUZ_NEW CGUITTGlyph());
        BorderGlyphs.push_back(DUZ_NEW CGUITTGlyph());
    }
    for (u32 i = 0; i < count; ++i)
    {
        Glyphs[i]->Cached = false;
        Glyphs[i]->Size = size;
        BorderGlyphs[i]->Cached = false;
        BorderGlyphs[i]->Size = size;
        BorderGlyphs[i]->BorderStrength = border;
        BorderGlyphs[i]->BorderColor = borderColor;
    }
    return true;
}

void CGUITTFont::setBorder(u32 border, video::SColor color)
{
    if (!Face || BorderGlyphs.empty())
        return;
    // The strength grows with the font: border 2 at size 32 gives 64, which is one pixel. A border
    // of 0 turns the border pass off.
    const u32 strength = border * BorderGlyphs[0]->Size;
    for (u32 i = 0; i < BorderGlyphs.size(); ++i)
    {
        BorderGlyphs[i]->BorderStrength = strength;
        BorderGlyphs[i]->BorderColor = color;
    }
}

// Releases the textures but keeps the entries, so each glyph is rendered again when it is next
// looked up.
void CGUITTFont::clearGlyphs()
{
    for (u32 i = 0; i < Glyphs.size(); ++i)
        Glyphs[i]->Free();
    for (u32 i = 0; i < BorderGlyphs.size(); ++i)
        BorderGlyphs[i]->Free();
}

// Turns a character code into a glyph number counted from 1, or 0 if there is none, and renders
// what is not cached yet. A nonzero result does not promise a texture, since rendering can fail.
u32 CGUITTFont::getGlyphByValue(u32 c) const
{
    if (!Face || !Face->FreeTypeFace)
        return 0;
    const u32 n = FT_Get_Char_Index(Face->FreeTypeFace, c);
    // FreeType's index 0 stands for a missing character, which is why slot 0 can hold glyph 1.
    if (n == 0 || n > Glyphs.size())
        return 0;
    CGUITTGlyph* plain = Glyphs[n - 1];
    if (!plain->Cached)
        plain->cache(n, Face->FreeTypeFace, Driver);
    CGUITTGlyph* border = BorderGlyphs[n - 1];
    // The border version is rendered only while a border is set, which saves a second texture per
    // glyph.
    if (border->BorderStrength && !border->Cached)
        border->cache(n, Face->FreeTypeFace, Driver);
    return n;
}

// The advance is the right edge of the rendered bitmap plus tracking, not the advance stored in
// the font: Left 2, width 10 and Tracking 1 give 13.
s32 CGUITTFont::advanceOf(u32 c) const
{
    const u32 n = getGlyphByValue(c);
    if (n)
    {
        const CGUITTGlyph* glyph = Glyphs[n - 1];
        const s32 w = glyph->Left + glyph->BitmapWidth;
        if (glyph->Cached && w >= 1)
            return w + Tracking;
    }
    // Codes without a visible glyph end up here. Those from 0x2000 up, CJK among them, take a full
    // square, control codes take nothing, and others such as the space take SpaceWidth or half the
    // size: 24 with Tracking 1 gives 13.
    const s32 size = static_cast<s32>(pixelSize());
    if (c >= 0x2000)
        return Tracking + size;
    if (c < 0x20)
        return 0;
    return SpaceWidth >= 1 ? SpaceWidth : Tracking + size / 2;
}

// The height is the pixel size whatever the text holds, even for an empty text; heightOf measures
// the actual bitmaps.
core::dimension2d<s32> CGUITTFont::dimensionOf(const core::array<u32>& text) const
{
    s32 width = 0;
    for (u32 i = 0; i < text.size(); ++i)
        width += advanceOf(text[i]);
    return core::dimension2d<s32>(width, static_cast<s32>(pixelSize()));
}

s32 CGUITTFont::heightOf(const core::array<u32>& text) const
{
    s32 height = 0;
    for (u32 i = 0; i < text.size(); ++i)
    {
        const u32 n = getGlyphByValue(text[i]);
        s32 h = 0;
        // A code without a rendered glyph counts as the full pixel size, a control code as
        // nothing.
        if (n && Glyphs[n - 1]->Cached)
            h = Glyphs[n - 1]->BitmapRows;
        else if (text[i] >= 0x20)
            h = static_cast<s32>(pixelSize());
        if (h > height)
            height = h;
    }
    return height;
}

// Finds the first character whose right edge reaches pixelX. With two characters 10 wide, 10 gives
// index 0, 11 gives 1, and 21 lies past the end and gives -1.
s32 CGUITTFont::characterFromPos(const core::array<u32>& text, s32 pixelX) const
{
    s32 x = 0;
    for (u32 i = 0; i < text.size(); ++i)
    {
        x += advanceOf(text[i]);
        if (x >= pixelX)
            return static_cast<s32>(i);
    }
    return -1;
}

// Each public overload only decodes its string and hands the codes to the shared method, so a
// change there serves both string types.
core::dimension2d<s32> CGUITTFont::getDimension(const wchar_t* text) const
{
    core::array<u32> codes;
    decodeTTFontText(text, codes);
    return dimensionOf(codes);
}

core::dimension2d<s32> CGUITTFont::getDimension(const c8* text) const
{
    core::array<u32> codes;
    decodeTTFontText(text, codes);
    return dimensionOf(codes);
}

s32 CGUITTFont::getHeight(const c8* text) const
{
    core::array<u32> codes;
    decodeTTFontText(text, codes);
    return heightOf(codes);
}

s32 CGUITTFont::getHeight(const wchar_t* text) const
{
    core::array<u32> codes;
    decodeTTFontText(text, codes);
    return heightOf(codes);
}

s32 CGUITTFont::getCharacterFromPos(const wchar_t* text, s32 pixelX) const
{
    core::array<u32> codes;
    decodeTTFontText(text, codes);
    return characterFromPos(codes, pixelX);
}

s32 CGUITTFont::getCharacterFromPos(const c8* text, s32 pixelX) const
{
    core::array<u32> codes;
    decodeTTFontText(text, codes);
    return characterFromPos(codes, pixelX);
}

// Text wider than the rectangle gets a negative offset: 140 pixels centred in 100 start 20 to the
// left of it.
core::position2d<s32> CGUITTFont::penStart(const core::array<u32>& text, const core::rect<s32>& position,
                                           bool hcenter, bool vcenter) const
{
    const core::dimension2d<s32> dim = dimensionOf(text);
    core::position2d<s32> pen = position.UpperLeftCorner;
    if (hcenter)
        pen.X += (position.getWidth() - dim.Width) / 2;
    if (vcenter)
        pen.Y += (position.getHeight() - dim.Height) / 2;
    return pen;
}

void CGUITTFont::drawGlyph(const CGUITTGlyph* glyph, core::position2d<s32> pos, const core::rect<s32>* clip,
                           video::SColor color)
{
    if (!glyph || !Driver)
        return;
    // If the second texture exists it is preferred, and then all offsets and sizes must come from
    // its own set of fields.
    const bool use16 = glyph->GlyphTexture16 != nullptr;
    const video::ITexture* texture = use16 ? glyph->GlyphTexture16 : glyph->GlyphTexture;
    if (!texture)
        return;
    const s32 left = use16 ? glyph->Left16 : glyph->Left;
    const s32 top = use16 ? glyph->Top16 : glyph->Top;
    const s32 tw = static_cast<s32>(use16 ? glyph->TextureWidth16 : glyph->TextureWidth);
    const s32 th = static_cast<s32>(use16 ? glyph->TextureHeight16 : glyph->TextureHeight);
    // The baseline lies Size pixels below the pen.
    const core::position2d<s32> dest(pos.X + left, pos.Y + static_cast<s32>(glyph->Size) - top);
    Driver->draw2DImage(texture, dest, core::rect<s32>(0, 0, tw - 1, th - 1), clip, color, true);
}

void CGUITTFont::drawPasses(const core::array<u32>& text, core::position2d<s32> pen, video::SColor color,
                            const core::rect<s32>* clip)
{
    // Without Transparency the text is drawn opaque; the border colour keeps its own alpha.
    if (!Transparency)
        color.setAlpha(255);
    // The first entry can speak for all, because attach and setBorder give each entry the same
    // strength.
    if (!BorderGlyphs.empty() && BorderGlyphs[0]->BorderStrength)
    {
        // The whole border pass runs before the first plain glyph, so no border covers a
        // neighbouring letter.
        core::position2d<s32> p = pen;
        for (u32 i = 0; i < text.size(); ++i)
        {
            const u32 n = getGlyphByValue(text[i]);
            if (n)
            {
                const CGUITTGlyph* plain = Glyphs[n - 1];
                const CGUITTGlyph* bold = BorderGlyphs[n - 1];
                // Shifts the wider glyph back by half its growth: 24 against 20 pixels moves it 2
                // to the left, which centres it behind the plain one.
                const core::position2d<s32> at(p.X - (bold->BitmapWidth - plain->BitmapWidth) / 2,
                                               p.Y - (bold->BitmapRows - plain->BitmapRows) / 2);
                drawGlyph(bold, at, clip, bold->BorderColor);
            }
            // Both passes step by the plain glyph's advance, which keeps border and letter
            // together.
            p.X += advanceOf(text[i]);
        }
    }
    core::position2d<s32> p = pen;
    for (u32 i = 0; i < text.size(); ++i)
    {
        const u32 n = getGlyphByValue(text[i]);
        if (n)
            drawGlyph(Glyphs[n - 1], p, clip, color);
        p.X += advanceOf(text[i]);
    }
}

void CGUITTFont::drawText(const core::array<u32>& text, const core::rect<s32>& position, video::SColor color,
                          bool hcenter, bool vcenter, const core::rect<s32>* clip)
{
    if (!Driver)
        return;
    drawPasses(text, penStart(text, position, hcenter, vcenter), color, clip);
}

void CGUITTFont::drawTextInTexture(const core::array<u32>& text, video::ITexture* texture,
                                   const core::rect<s32>& position, video::SColor color, bool hcenter, bool vcenter)
{
    if (!Driver || !texture)
        return;
    // Measuring looks up each glyph, so missing textures are first rendered here, before the
    // render target is switched.
    const core::position2d<s32> pen = penStart(text, position, hcenter, vcenter);
    // One render-target session for the whole text, without clears: the
    // texture keeps what it held and the screen keeps its frame.
    if (!Driver->setRenderTarget(texture, 0))
        return;
    drawPasses(text, pen, color, nullptr);
    // A null target returns drawing to the screen.
    Driver->setRenderTarget(nullptr, 0);
}

// Opens a render-target session for a single glyph; for whole texts drawTextInTexture shares one
// session.
void CGUITTFont::drawGlyphInTexture(const CGUITTGlyph* glyph, video::ITexture* texture, core::position2d<s32> pos,
                                    const core::rect<s32>* clip, video::SColor color)
{
    if (!Driver || !texture || !Driver->setRenderTarget(texture, 0))
        return;
    drawGlyph(glyph, pos, clip, color);
    Driver->setRenderTarget(nullptr, 0);
}

void CGUITTFont::draw(const wchar_t* text, const core::rect<s32>& position, video::SColor color, bool hcenter,
                      bool vcenter, const core::rect<s32>* clip)
{
    core::array<u32> codes;
    decodeTTFontText(text, codes);
    drawText(codes, position, color, hcenter, vcenter, clip);
}

void CGUITTFont::draw(const c8* text, const core::rect<s32>& position, video::SColor color, bool hcenter,
                      bool vcenter, const core::rect<s32>* clip)
{
    core::array<u32> codes;
    decodeTTFontText(text, codes);
    drawText(codes, position, color, hcenter, vcenter, clip);
}

void CGUITTFont::drawInTexture(const wchar_t* text, video::ITexture* texture, core::rect<s32> position,
                               video::SColor color, bool hcenter, bool vcenter)
{
    core::array<u32> codes;
    decodeTTFontText(text, codes);
    drawTextInTexture(codes, texture, position, color, hcenter, vcenter);
}

void CGUITTFont::drawInTexture(const c8* text, video::ITexture* texture, core::rect<s32> position,
                               video::SColor color, bool hcenter, bool vcenter)
{
    core::array<u32> codes;
    decodeTTFontText(text, codes);
    drawTextInTexture(codes, texture, position, color, hcenter, vcenter);
}

// Derives a factor from the bearings of the letter "a" (code 97), or gives 0 when there is no face
// or the glyph cannot be loaded. The load replaces the contents of the face's glyph slot, which is
// harmless to cache because it loads its own glyph each time.
f32 CGUITTFont::getVertBearingFactor() const
{
    if (!Face || !Face->FreeTypeFace)
        return 0.0f;
    FT_Face face = Face->FreeTypeFace;
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, 97), FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING))
        return 0.0f;
    // Faces with vertical metrics of their own get a fixed factor instead of the computed one.
    if (face->face_flags & FT_FACE_FLAG_VERTICAL)
        return 0.7f;
    const f32 vy = static_cast<f32>(face->glyph->metrics.vertBearingY);
    const f32 vx = static_cast<f32>(face->glyph->metrics.vertBearingX);
    // With vy 256 and vx -512 this is -128 / 768 + 1, about 0.83.
    return vy * -0.5f / (vy - vx) + 1.0f;
}

} // namespace gui
} // namespace duz
