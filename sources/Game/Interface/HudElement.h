// The base of every element of the in-game display and of every touch widget:
// the sprite bank and frame it paints, its visibility and touch state as bit
// flags, the screen rectangle a touch must begin in to reach it, its screen
// position, and the blink that tints it while a script or a tutorial points
// the player at it. The HUD manager owns the elements, feeds them touches,
// advances their blink timers and draws them in registration order.
//
// Coordinates are pixels of the landscape screen (480 x 320, y down), as the
// touch screen reports them. HUD frames carry their screen placement in their
// frame-modules and are painted at (0, 0).
#pragma once

#include "Core/IDrawable.h"
#include "Core/ITouchable.h"
#include "Core/IUpdatable.h"

#include "core/CMatrix4.h"
#include "core/rect.h"
#include "video/SColor.h"

class ASprite;
class IEvent;
class TouchScreenWin32;

class HudElement : public IUpdatable, public IDrawable, public ITouchable
{
public:
    //! Bits of the flags word; higher bits belong to subclasses.
    enum
    {
        HUD_VISIBLE = 0x01,
        //! A touch is being handled.
        HUD_USED = 0x02,
        //! Drawn half transparent while not used.
        HUD_TRANSLUCENT_IDLE = 0x04,
        //! Kept for the HUD's hand setting; nothing reads it.
        HUD_HAND = 0x08,
        HUD_BLINKING = 0x10
    };
    //! The blink tint shows while the blink timer has this bit set: 256 ms
    //! plain, 256 ms tinted.
    enum
    {
        BLINK_PHASE_BIT = 256
    };

    //! Built hidden, not used, not blinking, with region, position and blink
    //! timer at 0; flags HUD_TRANSLUCENT_IDLE alone when translucentWhenIdle,
    //! else HUD_HAND alone. The bank is not owned.
    HudElement(ASprite* sprite, int frame, bool translucentWhenIdle);
    ~HudElement() override;
    HudElement(const HudElement&) = delete;
    HudElement& operator=(const HudElement&) = delete;

    void update(double ms) override;
    virtual void hide();
    virtual void show();
    virtual bool isVisible() const;
    virtual bool isBlinking() const;
    virtual duz::core::rect<float> getTouchRegion() const;
    //! Not used, blink phase restarted; blinking itself stays.
    virtual void reset();
    virtual void setHand(bool on);
    void processTouch(long touchId) override;
    void processTouchRelease() override;
    bool isUsed() const override;
    virtual void setUsed(bool used);
    void draw() const override;
    //! The frame at (0, 0), tinted by the blink or the idle translucency.
    void draw2d() const override;
    int getDrawingLayer() const override;

    void SetElemRegion(float x1, float y1, float x2, float y2);
    //! Blinks when on and visible (or evenIfHidden); restarts the phase.
    void blink(bool on, bool evenIfHidden);
    void updateBlinkTimer(int ms);
    void setWasInRegionLastFrame(bool inRegion) { m_wasInRegionLastFrame = inRegion; }
    bool wasInRegionLastFrame() const { return m_wasInRegionLastFrame; }

    unsigned getFlags() const { return m_flags; }
    int getBlinkTimer() const { return m_blinkTimer; }
    float getX() const { return m_x; }
    float getY() const { return m_y; }
    ASprite* getSprite() const { return m_sprite; }
    int getFrame() const { return m_frame; }

    //! The idle tint (white at alpha 128) and the blink tint (alpha 191,
    //! red 51, green 255, blue 255).
    static const duz::video::SColor IDLE_TINT;
    static const duz::video::SColor BLINK_TINT;

    //! The box of a frame's first module on screen: its frame-module's
    //! placement (moved by the bank's screen offset) and the module's size. False, and all zero, when the frame has no module
    //! first (no frame, no frame-module, or one that places a frame).
    static bool firstModuleBox(const ASprite* sprite, int frame, int& x, int& y, int& width, int& height);
    //! The rotation by radians about (px, py) on the screen, clockwise for
    //! positive angles (y grows downwards).
    static duz::core::CMatrix4<float> screenRotation(float radians, float px, float py);

protected:
    //! Whether the blink tint shows now.
    bool blinkTintShows() const { return (m_flags & HUD_BLINKING) && (m_blinkTimer & BLINK_PHASE_BIT); }
    //! Visible: processes the touch begun in the region, or releases when
    //! there is none (the drag widgets' own polling).
    void pollTouch();
    //! The frame at (0, 0) and the knob frame at (knobX, knobY), with the
    //! blink tint, else the idle tint while not used (whatever the idle
    //! flag says): the drawing of the stick and the sliders.
    void drawBaseAndKnob(int knobFrame, int knobX, int knobY) const;
    //! Position and touch region from the box of the frame's first module.
    void placeOnFirstModule(int frame);
    //! The application's touch screen, or null.
    static TouchScreenWin32* touchScreen();
    //! Raises a widget event through the application's event manager.
    static void raise(const IEvent& event);

    unsigned m_flags;
    duz::core::rect<float> m_touchRegion;
    float m_x = 0;
    float m_y = 0;
    bool m_wasInRegionLastFrame = false;
    ASprite* m_sprite;
    int m_frame;
    int m_blinkTimer = 0;
};
