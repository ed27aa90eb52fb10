// Sorted, duplicate-free list of screen modes, filled by the device.
#pragma once

#include "core/array.h"
#include "video/IVideoModeList.h"

namespace duz
{
namespace video
{

class CVideoModeList : public IVideoModeList
{
public:
    CVideoModeList();

    s32 getVideoModeCount() const override;
    // Valid numbers run from 0 to getVideoModeCount() - 1; others give a 0x0 size. A number stays
    // good only until the next addMode.
    core::dimension2d<s32> getVideoModeResolution(s32 modeNumber) const override;
    s32 getVideoModeDepth(s32 modeNumber) const override;
    // Refers to the stored desktop size itself, so a later setDesktop shows through a reference
    // the caller kept.
    const core::dimension2d<s32>& getDesktopResolution() const override;
    s32 getDesktopDepth() const override;

    void setDesktop(s32 desktopDepth, const core::dimension2d<s32>& desktopSize);
    void addMode(const core::dimension2d<s32>& size, s32 depth);

    struct SVideoMode
    {
        core::dimension2d<s32> size;
        s32 depth = 0;

        // Depth counts too: 320x480 at 16 bits and at 32 bits are two separate modes.
        bool operator==(const SVideoMode& other) const
        {
            return size.Width == other.size.Width && size.Height == other.size.Height && depth == other.depth;
        }

        // Ascending by width, then height, then depth.
        bool operator<(const SVideoMode& other) const
        {
            // Width decides first, so 320x480 at 32 bits comes before 480x320 at 16.
            if (size.Width != other.size.Width)
                return size.Width < other.size.Width;
            if (size.Height != other.size.Height)
                return size.Height < other.size.Height;
            return depth < other.depth;
        }
    };

private:
    core::array<SVideoMode> VideoModes;
    SVideoMode Desktop;
};

} // namespace video
} // namespace duz
