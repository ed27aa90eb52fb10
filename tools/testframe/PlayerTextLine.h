// A line of text drawn from the SWF player's glyph atlas in the test frame:
// the player's FreeType provider rasterises the glyphs into its 512 x 512
// atlas on engine textures, and each glyph's region is drawn 1:1 through
// the driver's 2D drawing at the pen position its advances give.
#pragma once

#include "core/duzTypes.h"
#include "video/SColor.h"

#include <memory>

namespace duz
{
namespace video
{
class IVideoDriver;
}
} // namespace duz

class PlayerTextLine
{
public:
    //! Lays the text out in the font (through the game's font lookup) at
    //! the pixel size, its baseline starting at (x, y). Nothing is drawn
    //! when the font's file does not open.
    PlayerTextLine(duz::video::IVideoDriver* driver, const char* fontName, int pixelSize, const char* text, int x,
                   int y);
    ~PlayerTextLine();
    PlayerTextLine(const PlayerTextLine&) = delete;
    PlayerTextLine& operator=(const PlayerTextLine&) = delete;

    //! Whether the font opened and the glyphs are in the atlas.
    bool ready() const;
    //! The glyphs, each region's texels' alpha over the colour (a 2D pass).
    void draw(duz::video::SColor color) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
