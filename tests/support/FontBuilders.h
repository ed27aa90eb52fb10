// Builders of bitmap-font fixtures: corner-marker font images (as TGA files of
// 16, 24 or 32 bits) and XML font descriptions naming their textures.
#pragma once

#include "support/ImageFileBuilders.h"

#include <string>
#include <vector>

namespace testsupport
{

// A font image: one row of glyph boxes from x = 0, each with its upper-left
// marker at (x, 0) and its lower-right marker at (x + width, height); one
// ink pixel at (x + 1, 1) of each box marks the glyph. The first three
// pixels of the top row are the marker and background colours.
class FontImage
{
public:
    FontImage(const std::vector<int>& widths, int height = 8);

    int width() const { return Width; }
    int height() const { return Height; }
    imgfix::Pixel& at(int x, int y) { return Pixels[static_cast<size_t>(y * Width + x)]; }
    const imgfix::Pixel& at(int x, int y) const { return Pixels[static_cast<size_t>(y * Width + x)]; }
    // The TGA file of the image at 16 (A1R5G5B5), 24 or 32 bits.
    imgfix::Bytes toTGA(int depth) const;
    // The PNG file of the image (RGBA), for XML fonts: the texture manager
    // reads ".tga" names as raw texture files.
    imgfix::Bytes toPNG() const;

    static const imgfix::Pixel UpperLeft;
    static const imgfix::Pixel LowerRight;
    static const imgfix::Pixel Background;
    static const imgfix::Pixel Ink;

private:
    int Width = 0;
    int Height = 0;
    std::vector<imgfix::Pixel> Pixels;
};

struct FontXmlTexture
{
    std::string filename;
    std::string index;    // as written; empty leaves the attribute out
    std::string hasAlpha; // as written; empty leaves the attribute out
};

struct FontXmlGlyph
{
    std::string c; // UTF-8; empty leaves the attribute out
    std::string r;
    int u = 0;
    int o = 0;
    int i = 0;
};

// <font type="bitmap"> with its textures, then its glyphs.
std::string buildFontXml(const std::vector<FontXmlTexture>& textures, const std::vector<FontXmlGlyph>& glyphs,
                         const std::string& type = "bitmap");

} // namespace testsupport
