/*
 * Ties the radio panel to the sound manager: swipes change the station there, and the logo is then
 * read back from its source and station, so the panel stores no station of its own. A station
 * changed elsewhere appears at the next show or touch.
 */
#include "Interface/Radio.h"

#include "Core/ASprite.h"
#include "Core/AnimObject.h"
#include "Core/SoundManager.h"

Radio::Radio(ASprite* bank, int frame, int firstStationAnim, int anim2, int anim3, int offFrame, int playerAnim)
    : SwipeButton(bank, frame), animObject(new AnimObject()), firstStationAnim(firstStationAnim), anim2(anim2),
      anim3(anim3), offFrame(offFrame), playerAnim(playerAnim)
{
    animObject->SetSprite(bank);
    animObject->SetAnim(-1);
}

Radio::~Radio()
{
    delete animObject;
}

int Radio::getLogoAnim() const
{
    return animObject->GetAnim();
}

void Radio::showLogo(int anim)
{
    // Setting just a changed animation leaves a running logo undisturbed when touches repeat.
    if (animObject->GetAnim() != anim)
        animObject->SetAnim(anim);
}

void Radio::show()
{
    m_flags |= HUD_VISIBLE;
    SoundManager* sound = SoundManager::getInstance();
    if (!sound)
        return;
    // Station logos follow each other in the bank: with first animation 26, station 3 shows 29.
    showLogo(sound->getCurRadioSource() == 1 ? playerAnim : firstStationAnim + sound->getRadioStation());
}

void Radio::processTouch(long touchId)
{
    if (!isVisible() || isOff())
        return;
    // Runs first, so that the direction read below belongs to this touch.
    SwipeButton::processTouch(touchId);
    SoundManager* sound = SoundManager::getInstance();
    if (!sound)
        return;
    if (m_swipeDirection == 1)
        sound->lastRadioStation();
    else if (m_swipeDirection == 2)
        sound->nextRadioStation();
    if (sound->getCurRadioSource() == 0)
        showLogo(firstStationAnim + sound->getRadioStation());
}

void Radio::draw2d() const
{
    if (!isVisible())
        return;
    if (isOff())
    {
        ASprite::s_global_color = nullptr;
        if (m_sprite)
            m_sprite->PaintFrame(offFrame, 0, 0, 0);
        return;
    }
    SwipeButton::draw2d();
    animObject->Draw();
}
