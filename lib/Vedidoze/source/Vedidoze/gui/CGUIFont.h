// The bitmap font: glyphs cut out of textures, one sprite of the font's
// sprite bank per glyph, loaded from an image whose glyph boxes are marked by
// coloured corner pixels or from an XML description of textures and glyph
// rectangles.
#pragma once

#include "core/array.h"
#include "core/map.h"
#include "core/string.h"
#include "gui/IGUIFontBitmap.h"
#include "io/IDuzXMLReader.h"

namespace duz
{
namespace io
{
class IReadFile;
}
namespace video
{
class IImage;
class IVideoDriver;
}

namespace gui
{

class IGUIEnvironment;

class CGUIFont : public IGUIFontBitmap
{
public:
    // With an environment, takes its driver and asks it for an empty sprite
    // bank named after the file.
    CGUIFont(IGUIEnvironment* env, const c8* filename);
    ~CGUIFont() override;

    bool load(const c8* filename);
    bool load(io::IReadFile* file);
    // Reads glyphs and textures from an XML description; texture names are
    // taken relative to the font file's folder.
    bool load(io::IXMLReader* xml);

    void draw(const wchar_t* text, const core::rect<s32>& position, video::SColor color, bool hcenter = false,
              bool vcenter = false, const core::rect<s32>* clip = nullptr) override;
    void draw(const c8*, const core::rect<s32>&, video::SColor, bool = false, bool = false,
              const core::rect<s32>* = nullptr) override
    {
    }
    void drawInTexture(const wchar_t*, video::ITexture*, core::rect<s32>, video::SColor, bool = false,
                       bool = false) override
    {
    }
    void drawInTexture(const c8*, video::ITexture*, core::rect<s32>, video::SColor, bool = false,
                       bool = false) override
    {
    }
    core::dimension2d<s32> getDimension(const wchar_t* text) const override;
    core::dimension2d<s32> getDimension(const c8*) const override { return core::dimension2d<s32>(0, 0); }
    s32 getCharacterFromPos(const wchar_t* text, s32 pixelX) const override;
    void setKerningWidth(s32 kerning) override { GlobalKerningWidth = kerning; }
    void setKerningHeight(s32 kerning) override { GlobalKerningHeight = kerning; }
    void setBorder(u32, video::SColor) override {}
    s32 getKerningWidth(const wchar_t* thisLetter = nullptr, const wchar_t* previousLetter = nullptr) const override;
    s32 getKerningHeight() const override { return GlobalKerningHeight; }
    void setTracking(s32) override {}
    s32 getTracking() const override { return 0; }

    IGUISpriteBank* getSpriteBank() const override { return SpriteBank; }
    u32 getSpriteNoFromChar(const wchar_t* c) const override;

    // The area of the character, or the fallback area.
    s32 getAreaFromCharacter(wchar_t c) const;
    u32 getAreaCount() const { return Areas.size(); }
    s32 getMaxHeight() const { return MaxHeight; }

private:
    struct SFontArea
    {
        s32 underhang = 0;
        s32 overhang = 0;
        s32 width = 0;
        u32 spriteno = 0;
    };

    // Scans the image for glyph boxes; the font takes the image over.
    bool loadTexture(video::IImage* image, const c8* name);
    void readPositions16bit(video::IImage* image, s32& glyphCount);
    void readPositions32bit(video::IImage* image, s32& glyphCount);
    //! Both pixel widths: OpaqueBit marks the upper-left corner colour as opaque.
    template <class TPixel, u32 OpaqueBit>
    void readPositionsOfPixels(video::IImage* image, s32& glyphCount);
    // Hands one glyph box found by a scan to the bank and the areas.
    void addScannedGlyph(s32 glyph, s32 x, s32 y);
    void setMaxHeight();
    const SFontArea& areaOf(wchar_t c) const { return Areas[static_cast<u32>(getAreaFromCharacter(c))]; }

    core::array<SFontArea> Areas;
    core::map<wchar_t, s32> CharacterMap;
    video::IVideoDriver* Driver;
    IGUISpriteBank* SpriteBank;
    IGUIEnvironment* Environment;
    s32 WrongCharacter;
    s32 MaxHeight;
    s32 GlobalKerningWidth;
    s32 GlobalKerningHeight;
    // The folder of the font file, against which XML texture names resolve.
    core::stringc Folder;
};

} // namespace gui
} // namespace duz
