/*
 * Collects frames, animations and a painted square picture, then writes them out as a sprite bank
 * or as a PNG. The setters only store values and return the builder for chaining. bank() and both
 * png() forms read that state without changing it, so they can be called in any order and again
 * after more painting.
 */
#include "support/HudBankBuilder.h"

#include "support/ImageFileBuilders.h"
#include "support/SpriteBankWriter.h"

#include <algorithm>

namespace testsupport
{

// Every frame and animation exists from the start: a frame is one texel at the picture's origin,
// an animation shows frame 0 for a time of 1, and the picture is black. A test therefore sets only
// what it looks at.
HudBankBuilder::HudBankBuilder()
    : m_frames(FRAME_COUNT, Placed{0, 0, 1, 1, 0, 0}), m_animFrames(ANIM_COUNT, std::vector<int>{0}),
      m_animTimes(ANIM_COUNT, 1), m_picture(PICTURE_SIZE * PICTURE_SIZE, 0)
{
}

HudBankBuilder& HudBankBuilder::frame(int frame, int x, int y, int width, int height, int u, int v)
{
    // at() throws for a number out of range, and for a negative one too, since the cast turns it
    // into a huge index.
    m_frames.at(static_cast<std::size_t>(frame)) = Placed{x, y, width, height, u, v};
    return *this;
}

HudBankBuilder& HudBankBuilder::anim(int anim, const std::vector<int>& frames, int time)
{
    m_animFrames.at(static_cast<std::size_t>(anim)) = frames;
    m_animTimes.at(static_cast<std::size_t>(anim)) = time;
    return *this;
}

HudBankBuilder& HudBankBuilder::paint(int u, int v, int width, int height, std::uint32_t rgb)
{
    // The rectangle is clipped to the picture: u = -2 with width 5 paints columns 0 to 2.
    for (int y = std::max(v, 0); y < std::min(v + height, static_cast<int>(PICTURE_SIZE)); ++y)
        for (int x = std::max(u, 0); x < std::min(u + width, static_cast<int>(PICTURE_SIZE)); ++x)
            m_picture[static_cast<std::size_t>(y * PICTURE_SIZE + x)] = rgb & 0xFFFFFFu;
    return *this;
}

std::string HudBankBuilder::bank() const
{
    // The picture's colours become the palette, in order of first use.
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> indices(m_picture.size());
    for (std::size_t i = 0; i < m_picture.size(); ++i)
    {
        auto at = std::find(palette.begin(), palette.end(), m_picture[i]);
        // insert() returns the new entry's position, so the subtraction below holds even after the
        // palette has moved in memory.
        if (at == palette.end())
            at = palette.insert(palette.end(), m_picture[i]);
        // Indices are single bytes, so the picture may hold at most 256 different colours.
        indices[i] = static_cast<std::uint8_t>(at - palette.begin());
    }
    SpriteBankWriter w;
    w.addImage(PICTURE_SIZE, PICTURE_SIZE, indices, {palette});
    for (std::size_t f = 0; f < m_frames.size(); ++f)
    {
        const Placed& p = m_frames[f];
        // One module and one frame are added for each stored frame, in order, so that the numbers
        // given to anim() are also the bank's frame numbers.
        const int module = w.addModule(0, 0, p.u, p.v, p.width, p.height);
        w.addFrame("frame" + std::to_string(f), {{module, p.x, p.y}});
    }
    for (std::size_t a = 0; a < m_animFrames.size(); ++a)
    {
        std::vector<SpriteBankWriter::AnimFrame> aframes;
        for (int f : m_animFrames[a])
            aframes.push_back({f, m_animTimes[a]});
        w.addAnim("anim" + std::to_string(a), aframes);
    }
    return w.build();
}

std::string HudBankBuilder::png() const
{
    imgfix::PngDesc desc;
    desc.width = PICTURE_SIZE;
    desc.height = PICTURE_SIZE;
    for (int y = 0; y < PICTURE_SIZE; ++y)
    {
        imgfix::Bytes row;
        for (int x = 0; x < PICTURE_SIZE; ++x)
        {
            const std::uint32_t c = m_picture[static_cast<std::size_t>(y * PICTURE_SIZE + x)];
            // Red comes first: 0x102030 is written as 0x10, 0x20, 0x30.
            row.push_back(static_cast<std::uint8_t>(c >> 16));
            row.push_back(static_cast<std::uint8_t>(c >> 8));
            row.push_back(static_cast<std::uint8_t>(c));
        }
        desc.rows.push_back(row);
    }
    const imgfix::Bytes bytes = imgfix::buildPNG(desc);
    return std::string(bytes.begin(), bytes.end());
}

std::string HudBankBuilder::png(std::uint32_t transparent) const
{
    imgfix::PngDesc desc;
    desc.width = PICTURE_SIZE;
    desc.height = PICTURE_SIZE;
    // Colour type 6 is RGB with alpha, hence four bytes a pixel below.
    desc.colorType = 6;
    for (int y = 0; y < PICTURE_SIZE; ++y)
    {
        imgfix::Bytes row;
        for (int x = 0; x < PICTURE_SIZE; ++x)
        {
            const std::uint32_t c = m_picture[static_cast<std::size_t>(y * PICTURE_SIZE + x)];
            row.push_back(static_cast<std::uint8_t>(c >> 16));
            row.push_back(static_cast<std::uint8_t>(c >> 8));
            row.push_back(static_cast<std::uint8_t>(c));
            // paint() keeps only the low 24 bits, so a colour passed with higher bits set matches
            // no pixel.
            row.push_back(c == transparent ? 0 : 255);
        }
        desc.rows.push_back(row);
    }
    const imgfix::Bytes bytes = imgfix::buildPNG(desc);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace testsupport
