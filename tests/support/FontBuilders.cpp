/*
 * Builds font fixtures in memory: an image with marker pixels around each glyph box, saved as TGA
 * or PNG, and an XML description of textures and glyphs. The constructor paints the whole image,
 * and the two save methods only read it.
 */
#include "support/FontBuilders.h"

namespace testsupport
{

const imgfix::Pixel FontImage::UpperLeft{255, 255, 0, 255};
const imgfix::Pixel FontImage::LowerRight{255, 0, 0, 255};
const imgfix::Pixel FontImage::Background{0, 255, 0, 255};
const imgfix::Pixel FontImage::Ink{255, 255, 255, 255};

// One row more than the box height, because the lower-right markers sit on row height.
FontImage::FontImage(const std::vector<int>& widths, int height) : Height(height + 1)
{
    Width = 3;
    int x = 0;
    for (int w : widths)
        x += w;
    // Widths 3 and 4 put the last lower-right marker at x = 7, so the image is 8 wide; the minimum
    // of 3 leaves room for the colour pixels.
    if (x + 1 > Width)
        Width = x + 1;
    Pixels.assign(static_cast<size_t>(Width * Height), Background);
    x = 0;
    for (int w : widths)
    {
        at(x, 0) = UpperLeft;
        // A box of width 1 gets no ink, as x + 1 is already the next box's column.
        if (w > 1)
            at(x + 1, 1) = Ink;
        at(x + w, height) = LowerRight;
        x += w;
    }
    // Written last so that these three pixels hold whatever the boxes painted there.
    at(0, 0) = UpperLeft;
    at(1, 0) = LowerRight;
    at(2, 0) = Background;
}

imgfix::Bytes FontImage::toTGA(int depth) const
{
    imgfix::TgaDesc desc;
    desc.width = Width;
    desc.height = Height;
    desc.depth = depth;
    desc.pixels = Pixels;
    return imgfix::buildTGA(desc);
}

imgfix::Bytes FontImage::toPNG() const
{
    imgfix::PngDesc desc;
    desc.width = Width;
    desc.height = Height;
    // PNG colour type 6 is RGBA, matching the four bytes pushed per pixel.
    desc.colorType = 6;
    for (int y = 0; y < Height; ++y)
    {
        imgfix::Bytes row;
        for (int x = 0; x < Width; ++x)
        {
            const imgfix::Pixel& p = at(x, y);
            row.insert(row.end(), {p.r, p.g, p.b, p.a});
        }
        desc.rows.push_back(row);
    }
    return imgfix::buildPNG(desc);
}

std::string buildFontXml(const std::vector<FontXmlTexture>& textures, const std::vector<FontXmlGlyph>& glyphs,
                         const std::string& type)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<font type=\"" + type + "\">\n";
    for (const FontXmlTexture& t : textures)
    {
        xml += "  <Texture filename=\"" + t.filename + "\"";
        if (!t.index.empty())
            xml += " index=\"" + t.index + "\"";
        if (!t.hasAlpha.empty())
            xml += " hasAlpha=\"" + t.hasAlpha + "\"";
        xml += " />\n";
    }
    // Values are inserted without escaping, so callers supply any XML entities themselves.
    for (const FontXmlGlyph& g : glyphs)
    {
        xml += "  <c";
        if (!g.c.empty())
            xml += " c=\"" + g.c + "\"";
        xml += " r=\"" + g.r + "\" u=\"" + std::to_string(g.u) + "\" o=\"" + std::to_string(g.o) + "\" i=\"" +
               std::to_string(g.i) + "\" />\n";
    }
    xml += "</font>\n";
    return xml;
}

} // namespace testsupport
