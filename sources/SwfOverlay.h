// A SWF movie drawn over the test frame by the player's render handler
// over the engine: loaded from the file ROOKMERE_SWF names, advanced by the
// frame's time and drawn over the whole window each frame.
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
    //! Loads the movie; ready() tells whether it loaded.
    SwfOverlay(duz::video::IVideoDriver* driver, const char* path, int width, int height);
    ~SwfOverlay();
    SwfOverlay(const SwfOverlay&) = delete;
    SwfOverlay& operator=(const SwfOverlay&) = delete;

    bool ready() const;
    //! Plays the movie on by the milliseconds given.
    void advance(duz::u32 milliseconds);
    //! Draws its frame over whatever the frame holds (outside a 2D pass).
    void draw();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
