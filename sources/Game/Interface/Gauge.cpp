/*
 * Paints bars as a background, a fill cut by a horizontal clip window and an overlay. For health,
 * armour and vehicle, update asks hudPlayer for the player and passes the value to fillFor, which
 * stores the window's left edge; draw2d later paints from that stored edge. The spy gauge paints
 * its fill uncut and reads the right edge as its cursor's x, which setPercentage supplies.
 */
#include "Interface/Gauge.h"
#include "Interface/HudPlayer.h"

#include "Core/ASprite.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

PlayerTest* hudPlayer()
{
    return static_cast<PlayerTest*>(PlayerTest::GetPlayer());
}

// Both tests matter: CarBar uses the vehicle without a null check of its own once this returns
// true.
bool hudPlayerDrives()
{
    PlayerTest* player = hudPlayer();
    return player && (player->getCharacterFlags() & Character::IN_VEHICLE) && player->getVehicle();
}

Gauge::Gauge(ASprite* bank, int backgroundFrame, int fillFrame, int overlayFrame)
    : HudElement(bank, backgroundFrame, false), m_fillFrame(fillFrame), m_overlayFrame(overlayFrame)
{
    int x, y, h;
    firstModuleBox(bank, backgroundFrame, x, y, m_width, h);
}

void Gauge::update(double) {}

void Gauge::draw2d() const
{
    // The base call leaves the global tint cleared, so a blink or idle tint colours the background
    // alone. Its visibility test covers only itself; the fill and overlay below paint regardless,
    // which is why the bars test isVisible first.
    HudElement::draw2d();
    if (!m_sprite)
        return;
    if (!m_fillHidden)
    {
        m_sprite->SetClip(m_fillLeft, 0, m_fillRight, -1);
        m_sprite->PaintFrame(m_fillFrame, 0, 0, 0);
        // Opens the window again, or the overlay would be cut like the fill.
        m_sprite->SetClip(0, 0, -1, -1);
    }
    m_sprite->PaintFrame(m_overlayFrame, 0, 0, 0);
}

void Gauge::setPercentage(float p)
{
    // p is a fraction: with a width of 200, 0.25 gives 150 and 1 gives 0.
    m_fillRight = static_cast<int>(static_cast<float>(m_width) - static_cast<float>(m_width) * p);
}

// The bar empties from the left: a width of 100 with 50 of 200 gives a left edge of 100 - 25 = 75.
void Gauge::fillFor(int value, int maximum)
{
    if (maximum <= 0)
    {
        m_fillLeft = m_width;
        return;
    }
    // 64 bits: a width times a large health must not wrap.
    m_fillLeft = m_width - static_cast<int>((static_cast<long long>(m_width) * value) / maximum);
}

// ---- health ----

HealthBar::HealthBar(ASprite* bank, int backgroundFrame, int fillFrame, int overlayFrame)
    : Gauge(bank, backgroundFrame, fillFrame, overlayFrame)
{
}

void HealthBar::update(double ms)
{
    PlayerTest* player = hudPlayer();
    if (!player)
        return;
    const int health = player->getHealth();
    if (health > LOW_HEALTH)
        m_fillHidden = false;
    else
    {
        m_blinkClock += ms;
        // Tested before the hide limit, since a clock at 1000 passes both. The clock is not
        // cleared when health recovers, so a later blink resumes where this one stopped.
        if (m_blinkClock >= BLINK_PERIOD_MS)
        {
            m_fillHidden = false;
            m_blinkClock = 0;
        }
        else if (m_blinkClock >= BLINK_HIDE_MS)
            m_fillHidden = true;
    }
    fillFor(health, player->getMaxHealth());
}

void HealthBar::draw2d() const
{
    if (isVisible())
        Gauge::draw2d();
}

// ---- armour ----

ArmorBar::ArmorBar(ASprite* bank, int backgroundFrame, int fillFrame, int overlayFrame)
    : Gauge(bank, backgroundFrame, fillFrame, overlayFrame)
{
}

void ArmorBar::update(double)
{
    PlayerTest* player = hudPlayer();
    if (!player)
    {
        m_flags &= ~HUD_VISIBLE;
        return;
    }
    // Before its first context the player counts as in the city.
    const int armour = player->getArmour(player->getContext() == PlayerTest::CONTEXT_JAIL ? 1 : 0);
    fillFor(armour, MAX_ARMOR);
    if (armour > 0 && !m_drivingHudCurrent)
        m_flags |= HUD_VISIBLE;
    else
        m_flags &= ~HUD_VISIBLE;
}

void ArmorBar::draw2d() const
{
    if (isVisible())
        Gauge::draw2d();
}

void ArmorBar::show() {}

// ---- vehicle ----

CarBar::CarBar(ASprite* bank, int backgroundFrame, int fillFrame, int overlayFrame)
    : Gauge(bank, backgroundFrame, fillFrame, overlayFrame)
{
}

void CarBar::update(double)
{
    if (!hudPlayerDrives())
        return;
    const Vehicle* vehicle = hudPlayer()->getVehicle();
    fillFor(vehicle->getHealth(), vehicle->getMaxHealth());
}

void CarBar::draw2d() const
{
    if (isVisible() && hudPlayerDrives())
        Gauge::draw2d();
}

// ---- spy gauge ----

SpyGauge::SpyGauge(ASprite* bank, int backgroundFrame, int spyFrame, int overlayFrame, int driveWellFrame,
                   int driveBadFrame)
    : Gauge(bank, backgroundFrame, spyFrame, overlayFrame), m_driveWellFrame(driveWellFrame),
      m_driveBadFrame(driveBadFrame), m_spyFrame(spyFrame)
{
}

void SpyGauge::draw2d() const
{
    if (!hudPlayer() || !isVisible())
        return;
    HudElement::draw2d();
    if (!m_sprite)
        return;
    m_sprite->PaintFrame(m_fillFrame, 0, 0, 0);
    m_sprite->PaintFrame(m_overlayFrame, 0, 0, 0);
    m_sprite->PaintFrame(CURSOR_FRAME, m_fillRight, 0, 0);
}
