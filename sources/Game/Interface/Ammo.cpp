/*
 * Paints the held weapon's ammunition as one row of sprite digits: the reserve at the right, then
 * a separator, then the clip. The constructor derives the digit tables from the first frame, and
 * draw2d lays the row out leftwards from a fixed right edge, using the reserve's length to place
 * the rest.
 */
#include "Interface/Ammo.h"

#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"

#include "device/VedidozeDevice.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#include <cstring>

Ammo::Ammo(ASprite* bank, int firstFrame) : HudElement(bank, firstFrame, false), m_separatorFrame(firstFrame + 10)
{
    for (int d = 1; d <= 9; ++d)
    {
        // The bank holds 1 to 9 before 0. With a first frame of 100, small digits take 100 to 108
        // and 0 takes 109, the separator is 110, and big digits take 111 to 119 with 0 at 120.
        m_smallDigitFrames[d] = firstFrame + d - 1;
        m_bigDigitFrames[d] = firstFrame + 11 + d - 1;
    }
    m_smallDigitFrames[0] = firstFrame + 9;
    m_bigDigitFrames[0] = firstFrame + 20;
}

int Ammo::paintRightToLeft(int value, const int* digits, int right, int step) const
{
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    int n = static_cast<int>(std::strlen(text));
    if (n > MAX_CHARS)
        n = MAX_CHARS;
    for (int k = 1; k <= n; ++k)
    {
        // Counts from the end of the text: for 42, the 2 lands one step left of right and the 4
        // two steps.
        const char c = text[n - k];
        // A minus sign has no frame of its own; its place stays empty.
        if (c >= '0' && c <= '9' && m_sprite)
            m_sprite->PaintFrame(digits[c - '0'], right - step * k, ROW, 0);
    }
    // The count includes an empty place left by a minus sign, so what follows still clears it.
    return n;
}

void Ammo::draw2d() const
{
    if (!m_weapon || !isVisible())
        return;
    if (duz::VedidozeDevice* device = Application::GetInstance()->getDevice())
        device->getVideoDriver()->setTransform(duz::video::ETS_WORLD, duz::core::CMatrix4<float>());
    const int type = m_weapon->getAmmoType();
    if (type < 0 || type == UNCOUNTED_TYPE)
        return;
    const WeaponManager* weapons = WeaponManager::getInstance();
    const int reserve = weapons ? weapons->getAmmo(type, -1) : 0;
    const int n = paintRightToLeft(reserve, m_bigDigitFrames, RIGHT, DIGIT_STEP);
    if (m_sprite)
        m_sprite->PaintFrame(m_separatorFrame, RIGHT - SEPARATOR_GAP - DIGIT_STEP * n, ROW, 0);
    paintRightToLeft(m_weapon->getClip(), m_smallDigitFrames, RIGHT - CLIP_GAP - DIGIT_STEP * n, DIGIT_STEP);
}

void Ammo::paintNumbers(int value, const int* digits, int& x, int y, int back) const
{
    char text[16];
    std::snprintf(text, sizeof text, "%i", value);
    int n = static_cast<int>(std::strlen(text));
    if (n > MAX_CHARS)
        n = MAX_CHARS;
    for (int k = n - 1; k >= 0; --k)
    {
        // x moves before each digit and keeps its last value, so the caller can continue to the
        // left of this number.
        x -= back;
        if (text[k] >= '0' && text[k] <= '9' && m_sprite)
            m_sprite->PaintFrame(digits[text[k] - '0'], x, y, 0);
    }
}

void Ammo::drawBigNumbers(int value, const int* digits, int& x, int y, int spacing) const
{
    paintNumbers(value, digits, x, y, spacing + BIG_STEP);
}

void Ammo::drawLittleNumbers(int value, const int* digits, int& x, int y, int spacing) const
{
    paintNumbers(value, digits, x, y, spacing + LITTLE_STEP);
}
