// A cursor control for camera tests: the test places the cursor (in the
// relative 0 to 1 coordinates) and sees where the camera put it back.
#pragma once

#include "gui/ICursorControl.h"

namespace testsupport
{

class FakeCursorControl : public duz::gui::ICursorControl
{
public:
    void setVisible(bool visible) override { Visible = visible; }
    bool isVisible() const override { return Visible; }
    void setPosition(const duz::core::position2d<duz::f32>& pos) override { setPosition(pos.X, pos.Y); }
    void setPosition(duz::f32 x, duz::f32 y) override
    {
        Relative = duz::core::position2d<duz::f32>(x, y);
        ++Recentred;
    }
    void setPosition(const duz::core::position2d<duz::s32>& pos) override { setPosition(pos.X, pos.Y); }
    void setPosition(duz::s32 x, duz::s32 y) override
    {
        setPosition(static_cast<duz::f32>(x) / Width, static_cast<duz::f32>(y) / Height);
    }
    duz::core::position2d<duz::s32> getPosition() override
    {
        return duz::core::position2d<duz::s32>(static_cast<duz::s32>(Relative.X * Width),
                                                static_cast<duz::s32>(Relative.Y * Height));
    }
    duz::core::position2d<duz::f32> getRelativePosition() override { return Relative; }
    void setReferenceRect(duz::core::rect<duz::s32>*) override {}

    //! Moves the cursor as the user would (not counted as a re-centring).
    void moveTo(duz::f32 x, duz::f32 y) { Relative = duz::core::position2d<duz::f32>(x, y); }

    duz::core::position2d<duz::f32> Relative{0.5f, 0.5f};
    bool Visible = true;
    int Recentred = 0;
    duz::f32 Width = 480.0f;
    duz::f32 Height = 320.0f;
};

} // namespace testsupport
