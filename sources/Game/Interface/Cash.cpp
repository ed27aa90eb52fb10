/*
 * Shows the player's money on the HUD as a row of sprite frames. update copies the amount from the
 * player, and draw2d has it turned into text and painted character by character, with an optional
 * icon drawn twice beside it. The pen position x is shared between draw2d and drawAmount, which
 * moves it along as it paints.
 */
#include "Interface/Cash.h"
#include "Interface/HudPlayer.h"

#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/StringManager.h"
#include "World/PlayerTest.h"

#include "device/VedidozeDevice.h"
#include "video/IVideoDriver.h"

Cash::Cash(ASprite* bank, int firstDigit, int dollarFrame, int commaFrame, int pointFrame, int iconFrame)
    : HudElement(bank, -1, false), m_dollarFrame(dollarFrame), m_commaFrame(commaFrame), m_pointFrame(pointFrame),
      m_iconFrame(iconFrame)
{
    // The frames run from 1 to 9 with 0 last: a firstDigit of 20 puts '1' at 20, '9' at 28 and '0'
    // at 29.
    for (int d = 1; d <= 9; ++d)
        m_digitFrames[d] = firstDigit + d - 1;
    m_digitFrames[0] = firstDigit + 9;
}

void Cash::update(double)
{
    if (PlayerTest* player = hudPlayer())
        m_cash = player->getCash();
}

void Cash::AlignLeft()
{
    int w, h;
    Application::GetInstance()->GetScreenDimensions(w, h);
    m_alignLeft = true;
    // Mirrors the position across the screen: on a width of 480, 30 becomes 450. AlignRight does
    // the same, so a second call of either puts 30 back.
    m_drawX = w - m_drawX;
}

void Cash::AlignRight()
{
    int w, h;
    Application::GetInstance()->GetScreenDimensions(w, h);
    m_alignLeft = false;
    m_drawX = w - m_drawX;
}

int Cash::frameOf(char c) const
{
    if (c >= '0' && c <= '9')
        return m_digitFrames[c - '0'];
    switch (c)
    {
    case '$':
        return m_dollarFrame;
    case '.':
        return m_pointFrame;
    case ',':
        return m_commaFrame;
    default:
        return -1;
    }
}

void Cash::drawAmount(int& x) const
{
    StringManager* strings = Application::GetInstance()->getStringManager();
    // Before start-up made the text packs' manager the amount reads as in
    // English, as formatAmount does without a language.
    static StringManager s_plain;
    if (!strings)
        strings = &s_plain;
    const char* text = strings->formatAmount(m_cash, false, true);
    if (!m_alignLeft)
    {
        for (const char* c = text; *c; ++c)
        {
            // Digits do not move the start, so a text like "$1,234" begins one DOLLAR_BACK and one
            // SEPARATOR_BACK earlier, however many digits it has.
            if (*c == '$')
                x -= DOLLAR_BACK;
            else if (*c < '0' || *c > '9')
                x -= SEPARATOR_BACK;
        }
    }
    for (const char* c = text; *c; ++c)
    {
        const int frame = frameOf(*c);
        if (frame == -1)
        {
            x += BLANK_ADVANCE;
            continue;
        }
        if (m_sprite)
            m_sprite->PaintFrame(frame, x, m_drawY, 0);
        x += CHAR_ADVANCE;
    }
}

void Cash::draw2d() const
{
    if (!hudPlayer() || !isVisible())
        return;
    if (duz::VedidozeDevice* device = Application::GetInstance()->getDevice())
        device->getVideoDriver()->setTransform(duz::video::ETS_WORLD, duz::core::CMatrix4<float>());
    int x = m_drawX;
    if (m_alignLeft)
    {
        if (m_iconFrame != -1 && m_sprite)
        {
            m_sprite->PaintFrame(m_iconFrame, x, m_drawY, 0);
            m_sprite->PaintFrame(m_iconFrame, x + ICON_STEP, m_drawY, 0);
        }
        if (m_iconFrame != -1)
            x += ICON_ADVANCE;
        drawAmount(x);
        return;
    }
    // Has to run before the icons, which are placed back from where the text ended.
    drawAmount(x);
    if (m_iconFrame != -1 && m_sprite)
    {
        x -= ICON_BACK;
        m_sprite->PaintFrame(m_iconFrame, x, m_drawY, 0);
        x -= ICON_BACK;
        m_sprite->PaintFrame(m_iconFrame, x, m_drawY, 0);
    }
}
