#include "content/HudBankBuilder.h"

#include "content/ImageFileBuilders.h"
#include "content/SpriteBankWriter.h"

#include <algorithm>

namespace content
{

HudBankBuilder::HudBankBuilder(int pictureSize) : HudBankBuilder(pictureSize, FRAME_COUNT, ANIM_COUNT) {}

HudBankBuilder::HudBankBuilder(int pictureSize, int frameCount, int animCount)
    : m_frames(static_cast<std::size_t>(frameCount), std::vector<Piece>{Piece{0, 0, 1, 1, 0, 0}}),
      m_animFrames(static_cast<std::size_t>(animCount), std::vector<int>{0}),
      m_animTimes(static_cast<std::size_t>(animCount), 1), m_size(pictureSize),
      m_picture(static_cast<std::size_t>(pictureSize) * static_cast<std::size_t>(pictureSize), 0)
{
}

// The walking controls left and right at the bottom, the minimap top
// right, the bars top left; the driving layouts share the bottom corners
// (each layout is shown alone); the sight buttons right.
const HudPlacement kLandscape[] = {
    {0, 20, 200, 100, 100},   // stick base
    {1, 55, 235, 30, 30},     // knob
    {2, 400, 180, 70, 40},    // enter car
    {3, 400, 240, 70, 70},    // attack
    {5, 390, 10, 80, 80},     // minimap
    {23, 10, 10, 100, 10},    // health
    {26, 10, 24, 100, 10},    // armour
    {38, 200, 10, 12, 16},    // ammunition digits
    {98, 400, 120, 60, 40},   // leave, slider layout
    {99, 400, 180, 60, 40},   // shoot, slider layout
    {100, 420, 230, 40, 80},  // throttle slider
    {101, 425, 290, 30, 20},  // its knob
    {102, 10, 270, 140, 40},  // steering slider
    {103, 65, 275, 30, 30},   // its knob
    {104, 330, 260, 60, 50},  // shoot
    {105, 330, 200, 60, 50},  // leave
    {106, 410, 220, 60, 90},  // accelerate
    {107, 10, 220, 60, 90},   // brake
    {111, 400, 130, 70, 40},  // enter shop
    {112, 10, 38, 100, 10},   // vehicle damage
    {115, 20, 190, 120, 120}, // wheel
    {116, 112, 0, 256, 20},   // hit warning ahead
    {130, 112, 32, 256, 256}, // sniper sight (as large as the picture)
    {131, 112, 32, 256, 256}, // camera view
    {132, 400, 240, 70, 70},  // fire through the sight
    {133, 10, 10, 60, 40},    // leave the sight
    {144, 180, 270, 120, 40}, // radio
    {145, 130, 275, 40, 30},  // radio on
    {146, 180, 270, 120, 40}, // radio off picture
    {147, 130, 275, 40, 30},  // radio off
    {173, 410, 130, 60, 40},  // shoot, tilt layout
    {174, 10, 130, 60, 40},   // leave, tilt layout
    {175, 410, 200, 60, 110}, // accelerate, tilt layout
    {176, 10, 200, 60, 110},  // brake, tilt layout
};
const int kLandscapeCount = static_cast<int>(sizeof kLandscape / sizeof kLandscape[0]);

HudBankBuilder& HudBankBuilder::landscape()
{
    for (const HudPlacement& p : kLandscape)
        frame(p.frame, p.x, p.y, p.width, p.height);
    // The weapon buttons' animations start on a placed frame.
    frame(8, 330, 10, 50, 40);
    anim(0, {8});
    frame(9, 270, 10, 50, 40);
    for (int a = 15; a <= 25; ++a)
        anim(a, {9});
    return *this;
}

HudBankBuilder& HudBankBuilder::frame(int frame, int x, int y, int width, int height, int u, int v)
{
    m_frames.at(static_cast<std::size_t>(frame)) = {Piece{x, y, width, height, u, v}};
    return *this;
}

HudBankBuilder& HudBankBuilder::frame(int frame, const std::vector<Piece>& pieces)
{
    m_frames.at(static_cast<std::size_t>(frame)) = pieces;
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
    for (int y = std::max(v, 0); y < std::min(v + height, m_size); ++y)
        for (int x = std::max(u, 0); x < std::min(u + width, m_size); ++x)
            m_picture[static_cast<std::size_t>(y * m_size + x)] = rgb & 0xFFFFFFu;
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
        if (at == palette.end())
            at = palette.insert(palette.end(), m_picture[i]);
        indices[i] = static_cast<std::uint8_t>(at - palette.begin());
    }
    SpriteBankWriter w;
    w.addImage(m_size, m_size, indices, {palette});
    for (std::size_t f = 0; f < m_frames.size(); ++f)
    {
        std::vector<SpriteBankWriter::FrameModule> fmodules;
        for (const Piece& p : m_frames[f])
            fmodules.push_back({w.addModule(0, 0, p.u, p.v, p.width, p.height), p.x, p.y});
        w.addFrame("frame" + std::to_string(f), fmodules);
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
    content::PngDesc desc;
    desc.width = m_size;
    desc.height = m_size;
    for (int y = 0; y < m_size; ++y)
    {
        content::Bytes row;
        for (int x = 0; x < m_size; ++x)
        {
            const std::uint32_t c = m_picture[static_cast<std::size_t>(y * m_size + x)];
            row.push_back(static_cast<std::uint8_t>(c >> 16));
            row.push_back(static_cast<std::uint8_t>(c >> 8));
            row.push_back(static_cast<std::uint8_t>(c));
        }
        desc.rows.push_back(row);
    }
    const content::Bytes bytes = content::buildPNG(desc);
    return std::string(bytes.begin(), bytes.end());
}

std::string HudBankBuilder::png(std::uint32_t transparent) const
{
    content::PngDesc desc;
    desc.width = m_size;
    desc.height = m_size;
    desc.colorType = 6;
    for (int y = 0; y < m_size; ++y)
    {
        content::Bytes row;
        for (int x = 0; x < m_size; ++x)
        {
            const std::uint32_t c = m_picture[static_cast<std::size_t>(y * m_size + x)];
            row.push_back(static_cast<std::uint8_t>(c >> 16));
            row.push_back(static_cast<std::uint8_t>(c >> 8));
            row.push_back(static_cast<std::uint8_t>(c));
            row.push_back(c == transparent ? 0 : 255);
        }
        desc.rows.push_back(row);
    }
    const content::Bytes bytes = content::buildPNG(desc);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace content
