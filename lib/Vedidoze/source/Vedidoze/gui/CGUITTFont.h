// The TrueType font: each glyph of a face rendered once by FreeType, on first
// use, into a texture of its own, and drawn as one 2D image per glyph. A face
// (one opened font file) is shared by every font made from it; a font is one
// pixel size of one face.
#pragma once

#include "core/array.h"
#include "core/position2d.h"
#include "gui/IGUITTFont.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace duz
{
namespace io
{
class IReadFile;
}
namespace video
{
class IVideoDriver;
}

namespace gui
{

class CGUITTFace : public IReferenceCounted
{
public:
    CGUITTFace() = default;
    ~CGUITTFace() override;

    // Opens the file by name; false when FreeType cannot.
    bool load(const c8* filename);
    // Reads the whole file into bytes of the face's own (FreeType reads them
    // for as long as the face lives, so the caller's file may go at once).
    bool load(io::IReadFile* file);

    FT_FaceRec_* FreeTypeFace = nullptr;

    // The one FreeType library of every TrueType face, made by the first
    // load.
    static FT_LibraryRec_* library;
    // Releases the library for a fresh start in tests; refused (false) while
    // any face is open, since its face would go with it.
    static bool resetLibrary();
    // Faces with an open FreeType face.
    static u32 openFaceCount();

private:
    u8* Bytes = nullptr;
};

// One glyph index in one form (plain or emboldened): its metrics and its
// texture.
class CGUITTGlyph : public IReferenceCounted
{
public:
    CGUITTGlyph() = default;
    ~CGUITTGlyph() override;

    // Renders the glyph of index n of the face at Size and makes its texture;
    // leaves the glyph not cached when FreeType cannot render it.
    void cache(u32 n, FT_FaceRec_* face, video::IVideoDriver* driver);
    // Drops both textures; the glyph is built again at its next use.
    void Free();

    bool Cached = false;
    u32 Size = 0;
    s32 Top = 0;
    s32 Left = 0;
    s32 BitmapWidth = 0;
    s32 BitmapRows = 0;
    u32 TextureWidth = 0;
    u32 TextureHeight = 0;
    s32 Top16 = 0;
    s32 Left16 = 0;
    s32 BitmapWidth16 = 0;
    s32 BitmapRows16 = 0;
    u32 TextureWidth16 = 0;
    u32 TextureHeight16 = 0;
    video::ITexture* GlyphTexture = nullptr;
    video::ITexture* GlyphTexture16 = nullptr;
    u32 BorderStrength = 0;
    video::SColor BorderColor = video::SColor(0);
};

class CGUITTFont : public IGUITTFont
{
public:
    explicit CGUITTFont(video::IVideoDriver* driver);
    ~CGUITTFont() override;

    void draw(const wchar_t* text, const core::rect<s32>& position, video::SColor color, bool hcenter = false,
              bool vcenter = false, const core::rect<s32>* clip = nullptr) override;
    void draw(const c8* text, const core::rect<s32>& position, video::SColor color, bool hcenter = false,
              bool vcenter = false, const core::rect<s32>* clip = nullptr) override;
    void drawInTexture(const wchar_t* text, video::ITexture* texture, core::rect<s32> position, video::SColor color,
                       bool hcenter = false, bool vcenter = false) override;
    void drawInTexture(const c8* text, video::ITexture* texture, core::rect<s32> position, video::SColor color,
                       bool hcenter = false, bool vcenter = false) override;
    core::dimension2d<s32> getDimension(const wchar_t* text) const override;
    core::dimension2d<s32> getDimension(const c8* text) const override;
    s32 getCharacterFromPos(const wchar_t* text, s32 pixelX) const override;
    void setKerningWidth(s32) override {}
    void setKerningHeight(s32) override {}
    // Every later glyph gets an emboldened copy behind it: border × the
    // pixel size in 1/64 pixel, in the colour.
    void setBorder(u32 border, video::SColor color) override;
    s32 getKerningWidth(const wchar_t* = nullptr, const wchar_t* = nullptr) const override { return 0; }
    s32 getKerningHeight() const override { return 0; }
    // Negative tracking is stored as 0.
    void setTracking(s32 tracking) override { Tracking = tracking < 0 ? 0 : tracking; }
    s32 getTracking() const override { return Tracking; }

    s32 getHeight(const c8* text) const override;
    s32 getHeight(const wchar_t* text) const override;
    void setTransparency(bool flag) override { Transparency = flag; }
    bool getTransparency() const override { return Transparency; }
    void setAntiAlias(bool flag) override { AntiAlias = flag; }
    bool getAntiAlias() const override { return AntiAlias; }
    void clearGlyphs() override;
    void setSpaceWidth(s32 width) override { SpaceWidth = width; }
    s32 getSpaceWidth() const override { return SpaceWidth; }

    // Takes the face (grabbed) at the pixel size; false without a face,
    // without a driver or when the face has no glyphs.
    virtual bool attach(CGUITTFace* face, u32 size, u32 border, video::SColor borderColor);
    virtual s32 getCharacterFromPos(const c8* text, s32 pixelX) const;

    // The face's glyph index of the character (0 for none), with both of its
    // forms cached.
    u32 getGlyphByChar(wchar_t c) const { return getGlyphByValue(static_cast<u32>(c)); }
    u32 getGlyphByValue(u32 c) const;
    void drawGlyph(const CGUITTGlyph* glyph, core::position2d<s32> pos, const core::rect<s32>* clip,
                   video::SColor color);
    // One glyph into the texture, in a render-target session of its own.
    void drawGlyphInTexture(const CGUITTGlyph* glyph, video::ITexture* texture, core::position2d<s32> pos,
                            const core::rect<s32>* clip, video::SColor color);
    f32 getVertBearingFactor() const;

    // The cache entries of glyph index n (1 or more), or null.
    const CGUITTGlyph* getGlyph(u32 n) const { return n >= 1 && n <= Glyphs.size() ? Glyphs[n - 1] : nullptr; }
    const CGUITTGlyph* getBorderGlyph(u32 n) const
    {
        return n >= 1 && n <= BorderGlyphs.size() ? BorderGlyphs[n - 1] : nullptr;
    }
    u32 getGlyphCount() const { return Glyphs.size(); }
    CGUITTFace* getFace() const { return Face; }

private:
    // Walks decoded characters; the wide and UTF-8 forms share these.
    core::dimension2d<s32> dimensionOf(const core::array<u32>& text) const;
    s32 heightOf(const core::array<u32>& text) const;
    s32 characterFromPos(const core::array<u32>& text, s32 pixelX) const;
    void drawText(const core::array<u32>& text, const core::rect<s32>& position, video::SColor color, bool hcenter,
                  bool vcenter, const core::rect<s32>* clip);
    void drawTextInTexture(const core::array<u32>& text, video::ITexture* texture, const core::rect<s32>& position,
                           video::SColor color, bool hcenter, bool vcenter);
    // The pen start for the text in the rectangle.
    core::position2d<s32> penStart(const core::array<u32>& text, const core::rect<s32>& position, bool hcenter,
                                   bool vcenter) const;
    // Both passes from the pen; each glyph drawn with the clip.
    void drawPasses(const core::array<u32>& text, core::position2d<s32> pen, video::SColor color,
                    const core::rect<s32>* clip);
    s32 advanceOf(u32 c) const;
    u32 pixelSize() const { return Glyphs.empty() ? 0 : Glyphs[0]->Size; }
    void releaseGlyphs();

    video::IVideoDriver* Driver;
    core::array<CGUITTGlyph*> Glyphs;
    core::array<CGUITTGlyph*> BorderGlyphs;
    CGUITTFace* Face;
    bool AntiAlias;
    bool Transparency;
    s32 Tracking;
    s32 SpaceWidth;
};

// Decodes wide or UTF-8 text into code points (null gives none).
void decodeTTFontText(const wchar_t* text, core::array<u32>& out);
void decodeTTFontText(const c8* text, core::array<u32>& out);

} // namespace gui
} // namespace duz
