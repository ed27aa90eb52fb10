// The loading screen's bank "splash.bsprite" with its texture "splash.png":
// frame 0 the whole-screen picture (an evening sky over the city's roofs),
// frame 1 the title plate above the bar, frames 2 to 22 the progress bar
// from empty (0 %) to full (100 %), a twentieth more each frame.
#include "citygen/CityGenerator.h"

#include "content/HudBankBuilder.h"

#include <fstream>

namespace citygen
{

namespace
{

const std::uint32_t kSplashClear = 0xFF00FF;

bool putSplashFile(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

bool writeSplashBank(const std::string& folder)
{
    const int kWidth = 480, kHeight = 320;
    const int kBarX = 40, kBarY = 272, kBarWidth = 400, kBarHeight = 10;
    content::HudBankBuilder b(512, 23, 1);
    b.paint(0, 0, 512, 512, kSplashClear);

    // The sky in bands, dark blue at the top to dusk orange at the roofs.
    const std::uint32_t sky[] = {0x101830, 0x182040, 0x202850, 0x303058, 0x483860, 0x684060, 0x904858, 0xB85848};
    for (int i = 0; i < 8; ++i)
        b.paint(0, i * 30, kWidth, 30, sky[i]);
    // The roofs: dark blocks of their own heights, a few lit windows.
    b.paint(0, 240, kWidth, kHeight - 240, 0x0C1018);
    int x = 0;
    for (int i = 0; x < kWidth; ++i)
    {
        const int w = 30 + (i * 17) % 26;
        const int h = 20 + (i * 29) % 60;
        b.paint(x, 240 - h, w - 2, h, 0x141A26);
        for (int wy = 240 - h + 6; wy < 236; wy += 12)
            for (int wx = x + 4; wx < x + w - 8; wx += 9)
                if ((wx + wy + i) % 4 == 0)
                    b.paint(wx, wy, 3, 5, 0xE8C860);
        x += w;
    }
    b.frame(0, 0, 0, kWidth, kHeight, 0, 0);

    // The title plate: a gold-rimmed dark band across the middle, with a
    // small gold mark at each end of the title's line. (A gold stripe
    // across it read as a full progress bar at 0 %.)
    b.paint(0, 320, 320, 56, 0xC8A050).paint(3, 323, 314, 50, 0x1A2030);
    b.paint(14, 345, 6, 6, 0xC8A050).paint(300, 345, 6, 6, 0xC8A050);
    b.frame(1, 80, 60, 320, 56, 0, 320);

    // The bar: its trough (a light rim round a black inside) and its fill.
    b.paint(0, 400, kBarWidth + 4, kBarHeight + 4, 0xD0D0D0).paint(2, 402, kBarWidth, kBarHeight, 0x000000);
    b.paint(0, 420, kBarWidth, kBarHeight, 0x40C040);
    for (int k = 0; k <= 20; ++k)
    {
        std::vector<content::HudBankBuilder::Piece> pieces = {
            {kBarX - 2, kBarY - 2, kBarWidth + 4, kBarHeight + 4, 0, 400}};
        const int filled = kBarWidth * k / 20;
        if (filled > 0)
            pieces.push_back({kBarX, kBarY, filled, kBarHeight, 0, 420});
        b.frame(2 + k, pieces);
    }
    b.anim(0, {0});
    return putSplashFile(folder, "splash.bsprite", b.bank()) &&
           putSplashFile(folder, "splash.png", b.png(kSplashClear));
}

} // namespace citygen
