/*
 * Draws and measures text with outline fonts that FreeType renders one character at a time. The
 * work is split over shared, reference counted layers: a face per font file name, a font file per
 * name and pixel size that caches glyph textures, and the font itself with its kerning and style.
 * A character is rendered into the face's buffer, turned into a texture by the font file and then
 * published in its Current fields, which the next loadChar overwrites, so they must be read at
 * once. Objects are found again through static registries, from which their destructors remove
 * them.
 */
#include "gui/CGUIFontVector.h"

#include "core/DuzAlloc.h"
#include "gui/IGUIEnvironment.h"
#include "io/IReadFile.h"
#include "video/EVideoDriverOptions.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstring>

namespace duz
{
namespace gui
{

namespace
{

// A file beyond this size is no font this program draws.
const s32 kMaxVectorFontFileBytes = 64 * 1024 * 1024;

// A character bitmap many times the pixel size comes from a broken or
// hostile file (or a pixel size no screen shows); its texture could cost
// gigabytes, so the character is refused.
u32 vectorMaxGlyphEdge(u32 width, u32 height)
{
    const u64 size = width > height ? width : height;
    // A size of 16 allows 192 pixels, and from 248 on the limit of 2048 holds. The sum is 64 bits
    // wide so that a huge size cannot wrap round to a small limit.
    const u64 edge = 64 + 8 * size;
    return edge > 2048 ? 2048 : static_cast<u32>(edge);
}

// The prototype through which font files get their faces; it opens nothing
// itself. Released at program end by its holder.
struct SVectorFacePrototype
{
    CGUIFontVector::CFontFile::CFreeTypeFace* Face = nullptr;
    ~SVectorFacePrototype()
    {
        if (Face)
            Face->drop();
    }
};
SVectorFacePrototype VectorFacePrototype;

// Halved rounding down, also for negative values.
s32 vectorHalfDown(s32 v)
{
    // Integer division rounds towards zero, so negative values need their own form: -5 gives -3,
    // -4 gives -2, and 5 gives 2.
    return v >= 0 ? v / 2 : -((-v + 1) / 2);
}

bool vectorLineBreak(wchar_t c)
{
    return c == 13 || c == 10;
}

} // namespace

// The registries hold plain pointers without a reference of their own. An entry lives as long as
// its users hold it, and the destructor has to take it out or a later lookup would return a dead
// object.
core::array<CGUIFontVector*> CGUIFontVector::Fonts;
core::array<CGUIFontVector::CFontFile*> CGUIFontVector::CFontFile::FontFiles;
core::array<CGUIFontVector::CFontFile::CFreeTypeFace*> CGUIFontVector::CFontFile::CFreeTypeFace::Faces;
// Created by the first request that has to open a face and then shared by all of them.
FT_LibraryRec_* CGUIFontVector::CFontFile::CFreeTypeFace::CFreeType::FreeTypeLibrary = nullptr;
CGUIFontVector::CFontFile::CFreeTypeFace::CFreeType CGUIFontVector::CFontFile::CFreeTypeFace::FreeType;

// ---- face ----

CGUIFontVector::CFontFile::CFreeTypeFace::CFreeType::~CFreeType()
{
    if (FreeTypeLibrary)
        FT_Done_FreeType(FreeTypeLibrary);
    FreeTypeLibrary = nullptr;
}

// Only records the name and size. The getFace functions open the FreeType face and add the object
// to Faces once that has worked.
CGUIFontVector::CFontFile::CFreeTypeFace::CFreeTypeFace(const c8* filename, u32 width, u32 height)
    : FileName(filename ? filename : ""), Width(width), Height(height)
{
}

CGUIFontVector::CFontFile::CFreeTypeFace::~CFreeTypeFace()
{
    delete[] Buffer;
    // The face goes before FileBytes: FreeType does not copy the memory a face was opened from and
    // may still read it while closing.
    if (FreeTypeFace)
        FT_Done_Face(FreeTypeFace);
    delete[] FileBytes;
    for (u32 i = 0; i < Faces.size(); ++i)
        if (Faces[i] == this)
        {
            Faces.erase(i);
            break;
        }
}

// Faces are matched by name alone, because loadChar sets the pixel size anew on each call and one
// face can serve all sizes. The caller gets a reference of its own in both cases, for a face found
// and for a new one.
CGUIFontVector::CFontFile::IFace* CGUIFontVector::CFontFile::CFreeTypeFace::getFace(const c8* filename, u32 width,
                                                                                    u32 height, IGUIEnvironment*)
{
    const core::stringc name = filename ? filename : "";
    for (u32 i = 0; i < Faces.size(); ++i)
        if (Faces[i]->FileName == name)
        {
            Faces[i]->grab();
            return Faces[i];
        }
    // FreeType functions return 0 for success, so a nonzero result is the failure. The pointer is
    // reset to let a later call try again.
    if (!CFreeType::FreeTypeLibrary && FT_Init_FreeType(&CFreeType::FreeTypeLibrary))
    {
        CFreeType::FreeTypeLibrary = nullptr;
        return nullptr;
    }
    CFreeTypeFace* face = DUZ_NEW CFreeTypeFace(name.c_str(), width, height);
    if (FT_New_Face(CFreeType::FreeTypeLibrary, name.c_str(), 0, &face->FreeTypeFace))
    {
        // Cleared before the drop so that the destructor does not close a face that was never
        // opened.
        face->FreeTypeFace = nullptr;
        face->drop();
        return nullptr;
    }
    Faces.push_back(face);
    return face;
}

// Like the variant above, but reads the whole file into memory and opens the face there. Since the
// name alone decides, a face already opened under this name is returned without reading the file.
CGUIFontVector::CFontFile::IFace* CGUIFontVector::CFontFile::CFreeTypeFace::getFace(io::IReadFile* file, u32 width,
                                                                                    u32 height, IGUIEnvironment*)
{
    if (!file)
        return nullptr;
    const core::stringc name = file->getFileName();
    for (u32 i = 0; i < Faces.size(); ++i)
        if (Faces[i]->FileName == name)
        {
            Faces[i]->grab();
            return Faces[i];
        }
    const s32 size = file->getSize();
    if (size <= 0 || size > kMaxVectorFontFileBytes)
        return nullptr;
    if (!CFreeType::FreeTypeLibrary && FT_Init_FreeType(&CFreeType::FreeTypeLibrary))
    {
        CFreeType::FreeTypeLibrary = nullptr;
        return nullptr;
    }
    u8* bytes = DUZ_NEW u8[static_cast<u32>(size)];
    // The file may have been read before, so it is rewound first. A short read counts as failure.
    if (!file->seek(0) || file->read(bytes, static_cast<u32>(size)) != size)
    {
        delete[] bytes;
        return nullptr;
    }
    CFreeTypeFace* face = DUZ_NEW CFreeTypeFace(name.c_str(), width, height);
    // Until this succeeds the bytes belong to this function, which frees them itself on failure;
    // afterwards FileBytes owns them and they live as long as the face.
    if (FT_New_Memory_Face(CFreeType::FreeTypeLibrary, bytes, size, 0, &face->FreeTypeFace))
    {
        face->FreeTypeFace = nullptr;
        delete[] bytes;
        face->drop();
        return nullptr;
    }
    face->FileBytes = bytes;
    Faces.push_back(face);
    return face;
}

// Renders one character into Buffer and sets the metrics that go with it. The fields are written
// only after every check has passed, so a refused character leaves the previous result in place.
bool CGUIFontVector::CFontFile::CFreeTypeFace::loadChar(wchar_t c, bool antiAlias, u32 width, u32 height)
{
    if (!FreeTypeFace)
        return false;
    // The face is shared between font files of different sizes, so the size left by the last call
    // cannot be relied on.
    if (FT_Set_Pixel_Sizes(FreeTypeFace, width, height))
        return false;
    // Outlines only: an embedded strike may be mono or colour, which the
    // grey texel rule cannot read.
    // Loaded first and rendered after a look at its size (what
    // FT_LOAD_RENDER would do at once): an outline far beyond the pixel
    // size is refused before FreeType fills a bitmap of its size.
    const FT_Int32 flags = antiAlias ? FT_LOAD_NO_BITMAP : FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    // A character the font does not map is no error here: FreeType then loads the font's glyph for
    // missing characters.
    if (FT_Load_Char(FreeTypeFace, static_cast<FT_ULong>(c), flags))
        return false;
    const FT_GlyphSlot slot = FreeTypeFace->glyph;
    const u32 maxEdge = vectorMaxGlyphEdge(width, height);
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    // Outline coordinates are in 64ths of a pixel. For a 16 pixel font, whose limit is 192, a box
    // of 20000 units is 312 pixels and is refused.
    if ((box.xMax - box.xMin) / 64 > static_cast<FT_Pos>(maxEdge) ||
        (box.yMax - box.yMin) / 64 > static_cast<FT_Pos>(maxEdge))
        return false;
    // Rendering gives grey levels in both modes; antiAlias only decides above whether the outline
    // is hinted.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL))
        return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    // A space has an outline without area and so an empty bitmap. That is a valid result, and its
    // pixel mode does not matter.
    const bool empty = bitmap.width == 0 || bitmap.rows == 0;
    if (!empty && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width > maxEdge || bitmap.rows > maxEdge))
        return false;

    const FT_Glyph_Metrics& m = slot->metrics;
    // CharWidth stays in 64ths of a pixel and serves the font file as a test for zero; the other
    // values are whole pixels.
    CharWidth = static_cast<s32>(m.width);
    // The advance to the next character: the glyph's width plus a quarter of what the vertical
    // advance exceeds it by. A width of 512 and a vertical advance of 1024 give 8 + 2 = 10 pixels.
    OffsetX = static_cast<s32>(m.width / 64 + (m.vertAdvance - m.width) / 256);
    OffsetY = static_cast<s32>(m.height / 64);
    BufferWidth = static_cast<s32>(bitmap.width);
    BufferHeight = static_cast<s32>(bitmap.rows);

    delete[] Buffer;
    Buffer = nullptr;
    // Both edges are at most 2048 here, so the product fits easily. An empty glyph leaves Buffer
    // null.
    const u32 count = bitmap.width * bitmap.rows;
    if (!count)
        return true;
    Buffer = DUZ_NEW u32[count];
    for (u32 r = 0; r < bitmap.rows; ++r)
    {
        // Rows lie pitch bytes apart, bottom-up for a negative pitch.
        const s64 pitch = bitmap.pitch;
        const u8* row = pitch >= 0 ? bitmap.buffer + static_cast<s64>(r) * pitch
                                   : bitmap.buffer + static_cast<s64>(bitmap.rows - 1 - r) * -pitch;
        for (u32 x = 0; x < bitmap.width; ++x)
        {
            const u32 g = row[x];
            // Coverage becomes alpha over white, so that the text colour given when drawing can
            // tint the glyph: 128 gives 0x80FFFFFF. Uncovered texels are 0 throughout.
            Buffer[r * bitmap.width + x] = g ? (g << 24) | 0x00FFFFFFu : 0u;
        }
    }
    return true;
}

// ---- font file ----

CGUIFontVector::CFontFile::CFontFile(const c8* filename, u32 width, u32 height, io::IReadFile* file)
    : File(file), Width(width), Height(height), FileName(filename ? filename : ""), Face(nullptr), BlankChar(nullptr),
      CurrentWidth(0), CurrentHeight(0), CurrentOffsetX(0), CurrentOffsetY(0), CurrentTexture(nullptr)
{
    // Held for the lifetime of the font file, because getNewSizeFont opens further sizes from it.
    if (File)
        File->grab();
}

CGUIFontVector::CFontFile::~CFontFile()
{
    // Many characters can map to the one BlankChar. It is passed over in this loop and freed once
    // afterwards; deleting it per entry would free it repeatedly.
    for (core::map<wchar_t, CChar*>::ParentFirstIterator it = Chars.getParentFirstIterator(); !it.atEnd(); ++it)
    {
        CChar* ch = it->getValue();
        if (ch != BlankChar)
        {
            if (ch->CharTexture)
                ch->CharTexture->drop();
            delete ch;
        }
    }
    Chars.clear();
    if (BlankChar)
    {
        if (BlankChar->CharTexture)
            BlankChar->CharTexture->drop();
        delete BlankChar;
    }
    if (File)
        File->drop();
    if (Face)
        Face->drop();
    for (u32 i = 0; i < FontFiles.size(); ++i)
        if (FontFiles[i] == this)
        {
            FontFiles.erase(i);
            break;
        }
}

// The prototype is made on first use. It is never put into Faces, so it neither matches a lookup
// nor keeps resetRegistries from succeeding.
CGUIFontVector::CFontFile::IFace* CGUIFontVector::CFontFile::getFaceFactory(const c8* filename, u32 width,
                                                                            u32 height, IGUIEnvironment* env)
{
    if (!VectorFacePrototype.Face)
        VectorFacePrototype.Face = DUZ_NEW CFreeTypeFace("", 0, 0);
    return VectorFacePrototype.Face->getFace(filename, width, height, env);
}

CGUIFontVector::CFontFile::IFace* CGUIFontVector::CFontFile::getFaceFactory(io::IReadFile* file, u32 width,
                                                                            u32 height, IGUIEnvironment* env)
{
    if (!VectorFacePrototype.Face)
        VectorFacePrototype.Face = DUZ_NEW CFreeTypeFace("", 0, 0);
    return VectorFacePrototype.Face->getFace(file, width, height, env);
}

// Here the size is part of the key, because the cached glyph textures depend on it; two sizes of
// one font still share a face. The reference returned belongs to the caller.
CGUIFontVector::CFontFile* CGUIFontVector::CFontFile::getFontFile(const c8* filename, u32 width, u32 height,
                                                                  IGUIEnvironment* env)
{
    const core::stringc name = filename ? filename : "";
    for (u32 i = 0; i < FontFiles.size(); ++i)
        if (FontFiles[i]->FileName == name && FontFiles[i]->Width == width && FontFiles[i]->Height == height)
        {
            FontFiles[i]->grab();
            return FontFiles[i];
        }
    CFontFile* file = DUZ_NEW CFontFile(name.c_str(), width, height, nullptr);
    file->Face = getFaceFactory(name.c_str(), width, height, env);
    // The file is not listed yet at this point, so dropping it leaves no trace in FontFiles.
    if (!file->Face)
    {
        file->drop();
        return nullptr;
    }
    FontFiles.push_back(file);
    return file;
}

// Same lookup as by name, but the new font file keeps readFile, which lets other sizes be opened
// from it later.
CGUIFontVector::CFontFile* CGUIFontVector::CFontFile::getFontFile(io::IReadFile* readFile, u32 width, u32 height,
                                                                  IGUIEnvironment* env)
{
    if (!readFile)
        return nullptr;
    const core::stringc name = readFile->getFileName();
    for (u32 i = 0; i < FontFiles.size(); ++i)
        if (FontFiles[i]->FileName == name && FontFiles[i]->Width == width && FontFiles[i]->Height == height)
        {
            FontFiles[i]->grab();
            return FontFiles[i];
        }
    CFontFile* file = DUZ_NEW CFontFile(name.c_str(), width, height, readFile);
    file->Face = getFaceFactory(readFile, width, height, env);
    if (!file->Face)
    {
        file->drop();
        return nullptr;
    }
    FontFiles.push_back(file);
    return file;
}

// Turns texels into a texture that the caller owns and has to drop. Without a driver, or for an
// empty glyph, the result is null, which users of the texture have to expect.
video::ITexture* CGUIFontVector::CFontFile::getTexture(const u32* texels, u32 width, u32 height,
                                                       video::IVideoDriver* driver)
{
    if (!driver || !texels || !width || !height)
        return nullptr;
    const core::dimension2d<s32> size(static_cast<s32>(width), static_cast<s32>(height));
    video::IImage* image = driver->createImageFromData(video::ECF_A8R8G8B8, size, const_cast<u32*>(texels));
    if (!image)
        return nullptr;
    video::ITexture* texture = driver->addTexture("CGUIFontVectorChar", image);
    if (texture)
    {
        // The reference is taken before the driver gives up its own; in the other order the
        // texture could be gone. Glyphs are kept by their font file, not by the driver's list,
        // where they would all carry the same name.
        texture->grab();
        driver->removeTexture(texture);
    }
    image->drop();
    return texture;
}

// Makes c the current character, from the cache or by rendering it. A return of false leaves the
// Current fields at the character before, so callers must skip c then.
bool CGUIFontVector::CFontFile::loadChar(wchar_t c, bool antiAlias, video::IVideoDriver* driver)
{
    if (!Face)
        return false;
    // The blank takes its size and advance from the letter A, code 65, and is filled with
    // transparent texels. It has to exist before other characters are looked at, and a font that
    // cannot supply that letter loads none.
    if (!BlankChar)
    {
        if (!Face->loadChar(65, antiAlias, Width, Height) || Face->getCharWidth() == 0)
            return false;
        BlankChar = DUZ_NEW CChar();
        BlankChar->Width = Face->getBufferWidth();
        BlankChar->Height = Face->getBufferHeight();
        BlankChar->OffsetX = Face->getOffsetX();
        BlankChar->OffsetY = Face->getOffsetY();
        const u32 count = static_cast<u32>(BlankChar->Width) * static_cast<u32>(BlankChar->Height);
        // At least one texel is allocated even if an edge is 0; getTexture then returns null for
        // the empty size.
        u32* clear = DUZ_NEW u32[count ? count : 1];
        std::memset(clear, 0, (count ? count : 1) * sizeof(u32));
        BlankChar->CharTexture =
            getTexture(clear, static_cast<u32>(BlankChar->Width), static_cast<u32>(BlankChar->Height), driver);
        delete[] clear;
    }

    CChar* entry = nullptr;
    if (core::map<wchar_t, CChar*>::Node* node = Chars.find(c))
        entry = node->getValue();
    else
    {
        // A failure is not cached, so the character is tried again the next time it is met.
        if (!Face->loadChar(c, antiAlias, Width, Height))
            return false;
        // Characters without ink, such as the space, use the shared blank and so advance as far as
        // the letter A.
        if (Face->getCharWidth() == 0)
            entry = BlankChar;
        else
        {
            entry = DUZ_NEW CChar();
            entry->Width = Face->getBufferWidth();
            entry->Height = Face->getBufferHeight();
            entry->OffsetX = Face->getOffsetX();
            entry->OffsetY = Face->getOffsetY();
            // The texture may be null when there is no driver. The entry is cached all the same:
            // its sizes are enough for measuring, and draw passes over it.
            entry->CharTexture = getTexture(Face->getBuffer(), static_cast<u32>(entry->Width),
                                            static_cast<u32>(entry->Height), driver);
        }
        Chars.insert(c, entry);
    }
    CurrentWidth = entry->Width;
    CurrentHeight = entry->Height;
    CurrentOffsetX = entry->OffsetX;
    CurrentOffsetY = entry->OffsetY;
    CurrentTexture = entry->CharTexture;
    return true;
}

// ---- font ----

CGUIFontVector::CGUIFontVector(IGUIEnvironment* environment)
    : AntiAlias(false), Transparency(false), Environment(environment), KerningWidth(0), KerningHeight(0),
      FontFile(nullptr)
{
    if (Environment)
        Environment->grab();
}

CGUIFontVector::~CGUIFontVector()
{
    if (Environment)
        Environment->drop();
    if (FontFile)
        FontFile->drop();
    // A font that was never put into Fonts simply finds no entry here.
    for (u32 i = 0; i < Fonts.size(); ++i)
        if (Fonts[i] == this)
        {
            Fonts.erase(i);
            break;
        }
}

// Releases the prototype and the FreeType library, but only once no font, font file or face is
// left; otherwise it changes nothing and returns false. Closing the library destroys the faces
// opened from it, so one still in use would be left with a dead handle.
bool CGUIFontVector::resetRegistries()
{
    if (!Fonts.empty() || !CFontFile::FontFiles.empty() || !CFontFile::CFreeTypeFace::Faces.empty())
        return false;
    if (VectorFacePrototype.Face)
        VectorFacePrototype.Face->drop();
    VectorFacePrototype.Face = nullptr;
    FT_LibraryRec_*& library = CFontFile::CFreeTypeFace::CFreeType::FreeTypeLibrary;
    if (library)
        FT_Done_FreeType(library);
    library = nullptr;
    return true;
}

video::IVideoDriver* CGUIFontVector::getDriver() const
{
    return Environment ? Environment->getVideoDriver() : nullptr;
}

// Opens the file at 16 by 16 pixels. The new font file is fetched before the old one is dropped,
// so that loading the same font again finds it still listed and keeps its glyphs. If it cannot be
// opened, the font is left without a font file.
bool CGUIFontVector::load(const c8* filename)
{
    if (!Environment)
        return false;
    CFontFile* file = CFontFile::getFontFile(filename, 16, 16, Environment);
    if (FontFile)
        FontFile->drop();
    FontFile = file;
    return FontFile != nullptr;
}

bool CGUIFontVector::load(io::IReadFile* file)
{
    if (!Environment || !file)
        return false;
    // Only the name: the file's bytes are not read here.
    return load(file->getFileName());
}

// Collects the settings from the whole document before opening anything, so the order of the
// elements does not matter and a later element replaces the values of an earlier one.
bool CGUIFontVector::load(io::IXMLReader* xml)
{
    if (!Environment || !xml)
        return false;
    core::stringc filename;
    s32 width = 0;
    s32 height = 0;
    while (xml->read())
    {
        if (xml->getNodeType() != io::EXNK_ELEMENT)
            continue;
        const core::stringw node = xml->getNodeName();
        if (node == L"Source")
        {
            filename = "";
            // Each character is cut to its low byte: code 0x41 stays as it is, and 0x141 becomes
            // 0x41 as well.
            if (const wchar_t* value = xml->getAttributeValue(L"filename"))
                for (const wchar_t* p = value; *p; ++p)
                    filename.append(static_cast<c8>(static_cast<u32>(*p) & 0xFF));
        }
        else if (node == L"Attribute")
        {
            width = xml->getAttributeValueAsInt(L"width");
            height = xml->getAttributeValueAsInt(L"height");
            const wchar_t* aa = xml->getAttributeValue(L"antialias");
            // A missing attribute counts as false, as does any text other than "true" in whatever
            // case.
            AntiAlias = aa && core::stringw(aa).equals_ignore_case(core::stringw(L"true"));
            const wchar_t* tr = xml->getAttributeValue(L"transparency");
            Transparency = tr && core::stringw(tr).equals_ignore_case(core::stringw(L"true"));
        }
    }
    // The default applies only if both are 0. A single 0 is passed on, and FreeType takes it as
    // equal to the other value when it sets the pixel size.
    if (width == 0 && height == 0)
        width = height = 16;
    CFontFile* file =
        CFontFile::getFontFile(filename.c_str(), static_cast<u32>(width), static_cast<u32>(height), Environment);
    if (FontFile)
        FontFile->drop();
    FontFile = file;
    return FontFile != nullptr;
}

// The one walk behind both getDimension and draw, so that measured and drawn widths agree. It
// returns the end of the pen and, if out is given, the place of each glyph relative to the text's
// origin. Characters that cannot be loaded take up no room. The flag second tells whether there
// was a break, not how many.
s32 CGUIFontVector::walkText(const wchar_t* text, bool& second, core::array<SVectorGlyphPlace>* out) const
{
    second = false;
    s32 pen = 0;
    if (!text || !FontFile)
        return pen;
    video::IVideoDriver* driver = getDriver();
    for (const wchar_t* p = text; *p; ++p)
    {
        if (vectorLineBreak(*p))
        {
            // A carriage return and line feed, or two line feeds, are one
            // break.
            if (p[1] == 10)
                ++p;
            second = true;
            continue;
        }
        if (!FontFile->loadChar(*p, AntiAlias, driver))
            continue;
        if (out)
        {
            // The values are copied, since the next loadChar replaces them. Glyphs stand on the
            // bottom of the line: at a height of 16, one that is 10 high starts at 6.
            SVectorGlyphPlace place = {FontFile->CurrentTexture, pen,
                                       static_cast<s32>(FontFile->Height) - FontFile->CurrentOffsetY,
                                       FontFile->CurrentWidth, FontFile->CurrentHeight};
            out->push_back(place);
        }
        pen += FontFile->CurrentOffsetX + KerningWidth;
    }
    return pen;
}

// One line is as high as the font; a break adds a second line and the vertical kerning. At height
// 16 with a kerning of 2 that is 16 or 34. Null or empty text has width 0 and the height of one
// line.
core::dimension2d<s32> CGUIFontVector::getDimension(const wchar_t* text) const
{
    if (!FontFile)
        return core::dimension2d<s32>(0, 0);
    bool second = false;
    const s32 width = walkText(text, second, nullptr);
    const s32 lineHeight = static_cast<s32>(FontFile->Height);
    return core::dimension2d<s32>(width, lineHeight + (second ? lineHeight + KerningHeight : 0));
}

// Returns the first character whose advance ends beyond pixelX: with two advances of 10, position
// 9 gives 0, 10 gives 1 and 20 gives -1. Line breaks and characters that cannot be loaded add no
// width but still count in the index, which refers to the text as passed in.
s32 CGUIFontVector::getCharacterFromPos(const wchar_t* text, s32 pixelX) const
{
    if (!text || !FontFile)
        return -1;
    video::IVideoDriver* driver = getDriver();
    s32 x = 0;
    for (const wchar_t* p = text; *p; ++p)
    {
        if (vectorLineBreak(*p))
            continue;
        if (!FontFile->loadChar(*p, AntiAlias, driver))
            continue;
        x += FontFile->CurrentOffsetX + KerningWidth;
        if (x > pixelX)
            return static_cast<s32>(p - text);
    }
    return -1;
}

// Works in two passes, because centring needs the full width before the first glyph can be placed:
// walkText gathers the places, then the origin is worked out and the glyphs are drawn relative to
// it.
void CGUIFontVector::draw(const wchar_t* text, const core::rect<s32>& position, video::SColor color, bool hcenter,
                          bool vcenter, const core::rect<s32>* clip)
{
    video::IVideoDriver* driver = getDriver();
    if (!Environment || !driver || !text || !FontFile)
        return;
    core::array<SVectorGlyphPlace> places;
    bool second = false;
    const bool mipMaps = driver->getOption(video::EVDO_CREATE_MIP_MAPS);
    // Glyph textures are made during the walk, when a character is met for the first time. Mip
    // maps are off for just that time, and the driver's setting is put back before drawing.
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, false);
    const s32 penEnd = walkText(text, second, &places);
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, mipMaps);

    const s32 lineHeight = static_cast<s32>(FontFile->Height);
    const s32 extra = second ? lineHeight + KerningHeight : 0;
    core::position2d<s32> origin = position.UpperLeftCorner;
    // A width of 100 and a text of 61 shift the origin by 19; a text wider than the rectangle
    // moves it to the left.
    if (hcenter)
        origin.X += vectorHalfDown((position.LowerRightCorner.X - origin.X) - penEnd);
    if (vcenter)
        origin.Y += vectorHalfDown((position.LowerRightCorner.Y - origin.Y) - extra - lineHeight);
    // Unless the font was loaded with transparency, the caller's alpha is ignored. The glyph's own
    // alpha still shapes its edges.
    if (!Transparency)
        color.setAlpha(255);
    for (u32 i = 0; i < places.size(); ++i)
    {
        const SVectorGlyphPlace& p = places[i];
        if (!p.Texture)
            continue;
        driver->draw2DImage(p.Texture, core::position2d<s32>(origin.X + p.X, origin.Y + p.Y),
                            core::rect<s32>(0, 0, p.Width, p.Height), clip, color, true);
    }
}

// Returns null when there is nothing to make: both sizes 0, no font file, or the size this font
// already has. Callers have to tell that apart from a new font and keep this one.
IGUIFontVector* CGUIFontVector::getNewSizeFont(u32 width, u32 height)
{
    if ((width == 0 && height == 0) || !FontFile)
        return nullptr;
    if (FontFile->Width == width && FontFile->Height == height)
        return nullptr;
    // A font opened from a file object is opened from that object again; otherwise its name is
    // enough.
    CFontFile* file = FontFile->File
                          ? CFontFile::getFontFile(FontFile->File, width, height, Environment)
                          : CFontFile::getFontFile(FontFile->FileName.c_str(), width, height, Environment);
    if (!file)
        return nullptr;
    // Always a new font: resizing this one would change the size under
    // every other holder of it.
    CGUIFontVector* font = DUZ_NEW CGUIFontVector(Environment);
    // The reference obtained from getFontFile passes to the new font, whose destructor drops it.
    // The list takes none of its own, so the new font belongs to the caller.
    font->FontFile = file;
    Fonts.push_back(font);
    return font;
}

} // namespace gui
} // namespace duz
