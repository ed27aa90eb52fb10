// A SWF movie over the test frame, played through the menu layer
// (ZevezeRO): loaded from the file ROOKMERE_SWF names, advanced by the
// frame's time, drawn over the whole window each frame, and taking the
// touches: a tap on a "btn" clip plays its "pressed" and "released" labels,
// and the clip events it raises are printed. Its texts' glyphs are rendered
// into the glyph atlas at start; with ROOKMERE_FILTER_CACHE set, its
// filtered clips are drawn from the filter engine's atlas.
#pragma once

#include "core/duzTypes.h"

#include <memory>

namespace duz
{
namespace video
{
class IVideoDriver;
}
} // namespace duz

class SwfOverlay
{
public:
    //! Starts the menu layer and loads the movie; ready() tells whether it
    //! loaded.
    SwfOverlay(duz::video::IVideoDriver* driver, const char* path, int width, int height);
    //! Stops the menu layer.
    ~SwfOverlay();
    SwfOverlay(const SwfOverlay&) = delete;
    SwfOverlay& operator=(const SwfOverlay&) = delete;

    bool ready() const;
    //! Plays the movie on by the milliseconds given.
    void advance(duz::u32 milliseconds);
    //! The filter engine's pass, when there is an engine: before the frame
    //! is cleared, as it draws into the frame buffer.
    void preRender();
    //! Draws its frame over whatever the frame holds (outside a 2D pass).
    void draw();
    //! One touch sample in window pixels: down while the touch lasts.
    void touch(int x, int y, bool down);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
