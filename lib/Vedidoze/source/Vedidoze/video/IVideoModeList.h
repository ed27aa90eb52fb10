// The screen modes a device offers, and the desktop's own mode.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/dimension2d.h"

namespace duz
{
namespace video
{

class IVideoModeList : public virtual IReferenceCounted
{
public:
    virtual s32 getVideoModeCount() const = 0;
    virtual core::dimension2d<s32> getVideoModeResolution(s32 modeNumber) const = 0;
    virtual s32 getVideoModeDepth(s32 modeNumber) const = 0;
    virtual const core::dimension2d<s32>& getDesktopResolution() const = 0;
    virtual s32 getDesktopDepth() const = 0;
    virtual ~IVideoModeList() = default;
};

} // namespace video
} // namespace duz
