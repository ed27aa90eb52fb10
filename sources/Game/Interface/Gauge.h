// The bar gauges of the HUD: a background frame, a fill frame shown through
// a clip window and an overlay frame, all painted at (0, 0) since HUD frames
// carry their own placement. The health, armour and vehicle bars read their
// value each frame; the spy gauge's cursor is placed by the game.
#pragma once

#include "Interface/HudElement.h"

class Gauge : public HudElement
{
public:
    //! The width is that of the background frame's first module.
    Gauge(ASprite* bank, int backgroundFrame, int fillFrame, int overlayFrame);

    //! Nothing: the kinds read their own values.
    void update(double ms) override;
    //! Background (blink tint when blinking), the fill clipped to
    //! [fillLeft, fillRight] unless hidden, then the overlay.
    void draw2d() const override;

    //! fillRight = width - width * p, truncated: the spy gauge's cursor.
    void setPercentage(float p);

    int getWidth() const { return m_width; }
    int getFillLeft() const { return m_fillLeft; }
    int getFillRight() const { return m_fillRight; }
    bool isFillHidden() const { return m_fillHidden; }
    double getBlinkClock() const { return m_blinkClock; }
    int getFillFrame() const { return m_fillFrame; }
    int getOverlayFrame() const { return m_overlayFrame; }

protected:
    //! The fill's left clip for value of maximum, in integers; a maximum of
    //! 0 or less (a record without one) gives an empty bar rather than a
    //! division by zero.
    void fillFor(int value, int maximum);

    int m_width = 0;
    int m_fillLeft = 0;
    //! -1: the module's full width.
    int m_fillRight = -1;
    double m_blinkClock = 0;
    bool m_fillHidden = false;
    int m_fillFrame;
    int m_overlayFrame;
};

class HealthBar : public Gauge
{
public:
    HealthBar(ASprite* bank, int backgroundFrame, int fillFrame, int overlayFrame);
    //! The player's health; at 149 or less the fill blinks, 500 ms shown and
    //! 500 ms hidden.
    void update(double ms) override;
    void draw2d() const override;

    enum
    {
        LOW_HEALTH = 149,
        BLINK_HIDE_MS = 500,
        BLINK_PERIOD_MS = 1000
    };
};

class ArmorBar : public Gauge
{
public:
    ArmorBar(ASprite* bank, int backgroundFrame, int fillFrame, int overlayFrame);
    //! The armour of the player's context out of 200; visible while there is
    //! some and the driving HUD is not the current one.
    void update(double ms) override;
    void draw2d() const override;
    //! Nothing: the bar decides its visibility in update.
    void show() override;

    enum
    {
        MAX_ARMOR = 200
    };

    //! Whether the HUD manager's current HUD is the driving HUD. The HUD
    //! manager keeps it up to date when it switches situations.
    void setDrivingHudCurrent(bool driving) { m_drivingHudCurrent = driving; }
    bool isDrivingHudCurrent() const { return m_drivingHudCurrent; }

private:
    bool m_drivingHudCurrent = false;
};

class CarBar : public Gauge
{
public:
    CarBar(ASprite* bank, int backgroundFrame, int fillFrame, int overlayFrame);
    //! The health of the vehicle the player drives.
    void update(double ms) override;
    //! Only while the player drives a vehicle.
    void draw2d() const override;
};

class SpyGauge : public Gauge
{
public:
    SpyGauge(ASprite* bank, int backgroundFrame, int spyFrame, int overlayFrame, int driveWellFrame,
             int driveBadFrame);
    //! With a player and visible: the background, the chosen fill unclipped,
    //! the overlay and the cursor (frame 142) at x = fillRight.
    void draw2d() const override;

    void useSpyBG() { m_fillFrame = m_spyFrame; }
    void useDriveWellBG() { m_fillFrame = m_driveWellFrame; }
    void useDriveBadBG() { m_fillFrame = m_driveBadFrame; }

    enum
    {
        CURSOR_FRAME = 142
    };

private:
    int m_driveWellFrame;
    int m_driveBadFrame;
    int m_spyFrame;
};
