// The mouse cursor of a device: visibility and position, in pixels or as
// fractions of the window.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/position2d.h"
#include "core/rect.h"

namespace duz
{
namespace gui
{

class ICursorControl : public virtual IReferenceCounted
{
public:
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    virtual void setPosition(const core::position2d<f32>& pos) = 0;
    virtual void setPosition(f32 x, f32 y) = 0;
    virtual void setPosition(const core::position2d<s32>& pos) = 0;
    virtual void setPosition(s32 x, s32 y) = 0;
    virtual core::position2d<s32> getPosition() = 0;
    virtual core::position2d<f32> getRelativePosition() = 0;
    virtual void setReferenceRect(core::rect<s32>* rect = nullptr) = 0;
    virtual ~ICursorControl() = default;
};

} // namespace gui
} // namespace duz
