// The script manager's three banks for the test city, each beside its PNG
// texture: the cut-scene's bars, dialogue frame and skip button
// ("cinematics_hud.bsprite"), the speakers' portraits
// ("cinematics_char.bsprite") and the intro's title card ("intro.bsprite").
#include "citygen/CityGenerator.h"

#include "Core/ASprite.h"
#include "content/HudBankBuilder.h"

#include <cmath>
#include <fstream>

namespace citygen
{

namespace
{

const std::uint32_t kClear = 0xFF00FF;

// The script manager's banks keep the sprite painter's screen offset, which
// paints every module 120 pixels right of its placement: each frame below
// is placed at its screen x less the offset.
int onScreen(int x)
{
    return x - ASprite::SCREEN_OFFSET_X;
}

bool putFile(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A filled disc of radius r about (cx, cy), row by row.
void disc(content::HudBankBuilder& b, int cx, int cy, int r, std::uint32_t rgb)
{
    for (int dy = -r; dy <= r; ++dy)
    {
        const int half = static_cast<int>(std::sqrt(static_cast<double>(r * r - dy * dy)));
        b.paint(cx - half, cy + dy, 2 * half + 1, 1, rgb);
    }
}

// A framed box: a rim of two pixels round a filled inside.
void framedBox(content::HudBankBuilder& b, int u, int v, int w, int h, std::uint32_t rim, std::uint32_t inside)
{
    b.paint(u, v, w, h, rim).paint(u + 2, v + 2, w - 4, h - 4, inside);
}

// The bars: a black strip of the screen's width, 8 pixels high, stacked
// from each edge into bars of 8 to 64 pixels, with a grey line where a bar
// meets the picture. Frame 10 + k holds bars 8 (k + 1) high. Animations 0
// and 1 slide the usual 40-pixel bars in and out; 7 and 8 the tall 64-pixel
// ones. The dialogue frame (frame 2, animation 3) is a gold-rimmed dark box
// over the lower part of the screen, where the line's text is written; the
// skip button (frame 1) a rimmed box under the top bar, at the right.
std::string hudBank(content::HudBankBuilder& b)
{
    const int kStrip = 8, kWidth = 480;
    b.paint(0, 0, 512, 512, kClear);
    b.paint(0, 0, kWidth, kStrip, 0x000000);
    b.paint(0, kStrip, kWidth, 1, 0x505050);
    for (int k = 0; k < 8; ++k)
    {
        const int h = kStrip * (k + 1);
        std::vector<content::HudBankBuilder::Piece> pieces;
        for (int y = 0; y < h; y += kStrip)
        {
            pieces.push_back({onScreen(0), y, kWidth, kStrip, 0, 0});
            pieces.push_back({onScreen(0), 320 - kStrip - y, kWidth, kStrip, 0, 0});
        }
        pieces.push_back({onScreen(0), h, kWidth, 1, 0, kStrip});
        pieces.push_back({onScreen(0), 319 - h, kWidth, 1, 0, kStrip});
        b.frame(10 + k, pieces);
    }
    b.anim(0, {10, 11, 12, 13, 14}).anim(1, {14, 13, 12, 11, 10});
    b.anim(7, {10, 11, 12, 13, 14, 15, 16, 17}).anim(8, {17, 16, 15, 14, 13, 12, 11, 10});

    // The dialogue frame, cut below the strips.
    framedBox(b, 0, 16, 456, 72, 0xC8B070, 0x18202C);
    b.paint(4, 20, 448, 1, 0x3A4658);
    b.frame(2, onScreen(12), 184, 456, 72, 0, 16);
    b.anim(3, {2});

    // The skip button: a dark box with a light rim and a "play to the
    // end" sign of two arrow heads and a bar.
    framedBox(b, 0, 96, 68, 26, 0xE0E0E0, 0x303848);
    for (int i = 0; i < 8; ++i)
    {
        b.paint(22 + i, 101 + i, 1, 16 - 2 * i, 0xF0F0F0);
        b.paint(32 + i, 101 + i, 1, 16 - 2 * i, 0xF0F0F0);
    }
    b.paint(42, 101, 3, 16, 0xF0F0F0);
    b.frame(1, onScreen(404), 46, 68, 26, 0, 96);

    // The failure screen's banners across the middle of the screen, a thin
    // band widening to a full one: animation 4 a death (dark red), 6 an
    // arrest (dark blue), 5 a failed mission (grey); frames 3 to 8.
    const struct
    {
        int anim, frame;
        std::uint32_t rgb;
    } banners[] = {{4, 3, 0x600808}, {6, 5, 0x102060}, {5, 7, 0x404040}};
    for (int i = 0; i < 3; ++i)
    {
        const int v = 130 + 44 * i;
        b.paint(0, v, kWidth, 40, banners[i].rgb);
        b.frame(banners[i].frame, onScreen(0), 155, kWidth, 10, 0, v);
        b.frame(banners[i].frame + 1, onScreen(0), 140, kWidth, 40, 0, v);
        b.anim(banners[i].anim, {banners[i].frame, banners[i].frame + 1}, 4);
    }
    return b.bank();
}

// Two speakers, each a head and shoulders in a rimmed 72 x 80 card: a
// dark-haired one in a blue shirt (animation 0) and a fair-haired one in
// a red jacket (animation 1). Shown above the dialogue frame at the left.
std::string portraitBank(content::HudBankBuilder& b)
{
    struct Speaker
    {
        std::uint32_t hair, skin, shirt, backdrop;
    };
    const Speaker speakers[] = {{0x2A1A10, 0xD8A880, 0x2050A0, 0x506070},
                                {0xE0C060, 0xF0C8A0, 0xA02020, 0x605048}};
    b.paint(0, 0, 256, 256, kClear);
    for (int s = 0; s < 2; ++s)
    {
        const Speaker& p = speakers[s];
        const int u = s * 80;
        framedBox(b, u, 0, 72, 80, 0xC8B070, p.backdrop);
        // Shoulders, neck, head, hair, eyes and mouth.
        b.paint(u + 10, 60, 52, 18, p.shirt);
        b.paint(u + 31, 50, 10, 10, p.skin);
        disc(b, u + 36, 34, 16, p.skin);
        b.paint(u + 20, 16, 32, 8, p.hair).paint(u + 20, 16, 4, 18, p.hair).paint(u + 48, 16, 4, 18, p.hair);
        b.paint(u + 29, 32, 4, 3, 0x101010).paint(u + 39, 32, 4, 3, 0x101010);
        b.paint(u + 31, 42, 10, 2, 0x803030);
        b.frame(s, onScreen(16), 100, 72, 80, u, 0);
        b.anim(s, {s});
    }
    return b.bank();
}

// The intro's title card: an evening skyline rising from the bottom of the
// screen in front of a setting sun, in four frames (animation 0), the last
// held.
std::string introBank(content::HudBankBuilder& b)
{
    const int kHeight = 180;
    b.paint(0, 0, 512, 512, kClear);
    // The sky in bands from orange to deep red, the sun low over it.
    const std::uint32_t bands[] = {0xF0A040, 0xE88838, 0xE07030, 0xD05828, 0xB84020, 0x983018};
    for (int i = 0; i < 6; ++i)
        b.paint(0, i * 20, 480, 20, bands[i]);
    disc(b, 300, 100, 36, 0xFFE080);
    // The buildings: dark blocks of their own heights, lit windows in rows.
    int x = 0;
    for (int i = 0; x < 480; ++i)
    {
        const int w = 34 + (i * 13) % 28;
        const int h = 60 + (i * 37) % 90;
        b.paint(x, kHeight - h, w - 2, h, 0x182030);
        for (int wy = kHeight - h + 8; wy < kHeight - 10; wy += 14)
            for (int wx = x + 5; wx < x + w - 9; wx += 10)
                if ((wx + wy + i) % 3 != 0)
                    b.paint(wx, wy, 4, 6, 0xF0D070);
        x += w;
    }
    for (int f = 0; f < 4; ++f)
        b.frame(f, onScreen(0), 320 - (f + 1) * kHeight / 4, 480, kHeight, 0, 0);
    b.anim(0, {0, 1, 2, 3}, 3);
    return b.bank();
}

} // namespace

bool writeCinematicBanks(const std::string& folder)
{
    content::HudBankBuilder hud(512, 18, 9), portraits(256, 2, 2), intro(512, 4, 1);
    const std::string hudBytes = hudBank(hud), portraitBytes = portraitBank(portraits), introBytes = introBank(intro);
    return putFile(folder, "cinematics_hud.bsprite", hudBytes) &&
           putFile(folder, "cinematics_hud.png", hud.png(kClear)) &&
           putFile(folder, "cinematics_char.bsprite", portraitBytes) &&
           putFile(folder, "cinematics_char.png", portraits.png(kClear)) &&
           putFile(folder, "intro.bsprite", introBytes) && putFile(folder, "intro.png", intro.png(kClear));
}

} // namespace citygen
