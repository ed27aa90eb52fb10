/*
 * Collects screen modes one at a time into an array that addMode keeps sorted and free of
 * duplicates, so a mode number is just an index into it. The desktop mode is stored apart and does
 * not join the list by itself.
 */
#include "video/CVideoModeList.h"

namespace duz
{
namespace video
{

CVideoModeList::CVideoModeList()
{
    Desktop.depth = 0;
    Desktop.size = core::dimension2d<s32>(0, 0);
}

void CVideoModeList::setDesktop(s32 desktopDepth, const core::dimension2d<s32>& desktopSize)
{
    Desktop.depth = desktopDepth;
    Desktop.size = desktopSize;
}

void CVideoModeList::addMode(const core::dimension2d<s32>& size, s32 depth)
{
    SVideoMode m;
    m.depth = depth;
    m.size = size;

    for (u32 i = 0; i < VideoModes.size(); ++i)
    {
        if (VideoModes[i] == m)
            return;
    }

    VideoModes.push_back(m);
    // Sorting may renumber modes: adding 320x480 to a list holding only 480x320 takes number 0 and
    // moves the older mode to 1.
    VideoModes.sort();
}

s32 CVideoModeList::getVideoModeCount() const
{
    return (s32)VideoModes.size();
}

core::dimension2d<s32> CVideoModeList::getVideoModeResolution(s32 modeNumber) const
{
    // The negative test must come before the cast to u32, which would turn -1 into a huge index.
    if (modeNumber < 0 || modeNumber >= (s32)VideoModes.size())
        return core::dimension2d<s32>(0, 0);
    return VideoModes[(u32)modeNumber].size;
}

s32 CVideoModeList::getVideoModeDepth(s32 modeNumber) const
{
    if (modeNumber < 0 || modeNumber >= (s32)VideoModes.size())
        return 0;
    return VideoModes[(u32)modeNumber].depth;
}

const core::dimension2d<s32>& CVideoModeList::getDesktopResolution() const
{
    return Desktop.size;
}

s32 CVideoModeList::getDesktopDepth() const
{
    return Desktop.depth;
}

} // namespace video
} // namespace duz
