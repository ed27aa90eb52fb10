/*
 * Shows the wanted level as a row of stars. The constructor gives each star its own animation
 * object and sizes the touch region; after that, update picks the animation set and steps it,
 * while draw2d decides how many stars appear. Hidden stars are stepped too, so one that appears
 * later is in step.
 */
#include "Interface/WantedMeter.h"

#include "Core/ASprite.h"
#include "Core/AnimObject.h"
#include "Gameplay/WantedLevelManager.h"

WantedMeter::WantedMeter(ASprite* bank, int firstAnim) : HudElement(bank, firstAnim, true)
{
    for (int i = 0; i < STARS; ++i)
    {
        m_stars[i] = new AnimObject();
        m_stars[i]->SetSprite(bank);
        m_stars[i]->SetAnim(firstAnim + i);
    }
    const int firstFrame = bank ? bank->GetFrameFromAFrame(firstAnim, 0) : -1;
    const int lastFrame = bank ? bank->GetFrameFromAFrame(firstAnim + STARS - 1, 0) : -1;
    int x0, y0, w0, h0, x4, y4, w4, h4;
    firstModuleBox(bank, firstFrame, x0, y0, w0, h0);
    firstModuleBox(bank, lastFrame, x4, y4, w4, h4);
    m_x = static_cast<float>(x0);
    m_y = static_cast<float>(y0);
    SetElemRegion(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x4 + w4),
                  static_cast<float>(y0 + h4));
}

WantedMeter::~WantedMeter()
{
    for (AnimObject*& star : m_stars)
    {
        delete star;
        star = nullptr;
    }
}

void WantedMeter::update(double)
{
    if (!isVisible())
        return;
    // With m_frame 20, star 2 plays animation 22 while at least one unit is active and 27
    // otherwise.
    const int base = WantedLevelManager::getInstance()->activeUnits >= 1 ? m_frame : m_frame + NO_CHASE_OFFSET;
    for (int i = 0; i < STARS; ++i)
    {
        m_stars[i]->SetAnim(base + i);
        m_stars[i]->UpdateFrame();
    }
}

void WantedMeter::draw2d() const
{
    if (!isVisible())
        return;
    int level = WantedLevelManager::getInstance()->level;
    // The clamp keeps the loop inside m_stars: -1 draws none, 7 draws five.
    level = level < 0 ? 0 : (level > STARS ? STARS : level);
    for (int i = 0; i < level; ++i)
        m_stars[i]->Draw();
}
