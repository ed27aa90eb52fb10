// Writes HUD sprite banks (the game's, and the widget tests'): every frame and animation
// number the HUD uses exists (frames 0-177, animations 0-43), each frame one
// module that the caller may place and size (placement = where it lands on the
// screen, since HUD frames are painted at (0, 0)), each animation a run of
// frames of chosen lengths. The modules are cut from one picture, written
// into the bank as palette indices and beside it as a PNG texture, so a pixel
// check can tell a base from a knob by colour.
//
//     HudBankBuilder hud;
//     hud.frame(0, 100, 200, 80, 80);          // stick base at (100, 200)
//     hud.frame(1, 130, 230, 20, 20, 80, 0);   // knob, cut at (80, 0)
//     hud.paint(80, 0, 20, 20, 0x0000FF);      // the knob blue
//     hud.anim(23, {40, 41}, 3);               // two frames, 3 units each
//     put("./huds.bsprite", hud.bank());
//     put("./huds.png", hud.png());
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

//! Where landscape() places the HUD's controls: frame, x, y, width, height.
struct HudPlacement
{
    int frame, x, y, width, height;
};
extern const HudPlacement kLandscape[];
extern const int kLandscapeCount;

class HudBankBuilder
{
public:
    enum
    {
        FRAME_COUNT = 178,
        ANIM_COUNT = 46,
        //! The picture is this many pixels square unless the constructor
        //! says otherwise.
        PICTURE_SIZE = 256
    };

    //! Every frame a 1 x 1 module at (0, 0) cut at (0, 0); every animation
    //! frame 0 for one unit; the picture black.
    explicit HudBankBuilder(int pictureSize = PICTURE_SIZE);
    //! The same with the bank's own numbers of frames and animations (the
    //! banks beside the HUD's).
    HudBankBuilder(int pictureSize, int frameCount, int animCount);
    int pictureSize() const { return m_size; }

    //! Places the first modules of the HUD's controls as a landscape HUD
    //! lays them out (kLandscape below), each cut at (0, 0).
    HudBankBuilder& landscape();

    //! The frame's one module: placed at (x, y), width x height, cut from
    //! the picture at (u, v).
    HudBankBuilder& frame(int frame, int x, int y, int width, int height, int u = 0, int v = 0);
    //! One module of a frame of several: placed at (x, y), cut at (u, v).
    struct Piece
    {
        int x, y, width, height, u, v;
    };
    //! The frame's modules, painted in order (the first gives a widget its
    //! touch region).
    HudBankBuilder& frame(int frame, const std::vector<Piece>& pieces);
    //! The animation shows the frames in turn, each for time units.
    HudBankBuilder& anim(int anim, const std::vector<int>& frames, int time = 1);
    //! Fills a rectangle of the picture with 0xRRGGBB (at most 256 colours
    //! in all: they become the bank's palette).
    HudBankBuilder& paint(int u, int v, int width, int height, std::uint32_t rgb);

    //! The ".bsprite" bytes.
    std::string bank() const;
    //! The picture as an RGB PNG.
    std::string png() const;
    //! The picture as an RGBA PNG, clear where it is 0xRRGGBB transparent
    //! and opaque elsewhere.
    std::string png(std::uint32_t transparent) const;

private:
    std::vector<std::vector<Piece>> m_frames;
    std::vector<std::vector<int>> m_animFrames;
    std::vector<int> m_animTimes;
    int m_size;
    std::vector<std::uint32_t> m_picture;
};

} // namespace content
