/*
 * Gives the states over the city short calls to freeze and restore the game, and the arithmetic of
 * their timed fades. A state passes its timer through countDown on each update, through
 * fadeOutAlpha or fadeInAlpha on each draw, and hands the result to fillScreen. Nothing is
 * remembered here, so the caller must match each pause, hide, lock or freeze with its opposite.
 */
#include "States/GSOverlay.h"

#include "Core/Application.h"
#include "Core/SoundManager.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "States/MenuManager.h"
#include "States/MenuState_Dialogs.h"
#include "States/StateMachine.h"
#include "World/PlayerTest.h"
#include "device/VedidozeDevice.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"
#include "video/IVideoDriver.h"

#include <algorithm>

namespace overlay
{

void clearTouches()
{
    Application* app = Application::GetInstance();
    if (TouchScreenWin32* touches = app ? app->getTouchScreen() : nullptr)
        touches->clear();
}

void pauseScripts() { ScriptManager::getInstance()->pause(); }

void resumeScripts() { ScriptManager::getInstance()->resume(); }

void hideHud()
{
    if (CHudManager* hud = CHudManager::getInstance())
        hud->hide();
}

void showHud()
{
    if (CHudManager* hud = CHudManager::getInstance())
        hud->show();
}

void lockHud()
{
    if (CHudManager* hud = CHudManager::getInstance())
        hud->lock();
}

void unlockHud()
{
    if (CHudManager* hud = CHudManager::getInstance())
        hud->unlock();
}

void hideTexts() { MenuManager::getInstance()->hideTexts(); }

void showTexts() { MenuManager::getInstance()->showTexts(); }

void touchLook(bool on) { CameraManager::getInstance()->setTouchScreenInputs(on); }

void freezeCity(bool frozen)
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    // The scene manager is the root of its tree: frozen, the frame's
    // animation stops at it.
    duz::scene::ISceneManager* scene = device ? device->getSceneManager() : nullptr;
    if (duz::scene::ISceneNode* root = scene ? scene->getRootSceneNode() : nullptr)
        root->SetOption(duz::scene::EOF_FROZEN, frozen);
}

// The cast is unchecked: it relies on GetPlayer giving a PlayerTest or null.
PlayerTest* player() { return static_cast<PlayerTest*>(PlayerTest::GetPlayer()); }

Vehicle* playerVehicle()
{
    PlayerTest* p = player();
    return p ? p->getVehicle() : nullptr;
}

// Without a machine no time passes. The result may fall below zero, and its fraction is cut toward
// zero: 10 less 16.7 gives -6, but 5 less 5.5 gives 0, so a caller testing for less than 0 waits
// one more frame.
int countDown(int timer, const StateMachine* machine)
{
    const double ms = machine ? machine->getTimeStamp() : 0.0;
    const double left = static_cast<double>(timer) - ms;
    // A frame time no int holds (a clock jump) ends the countdown rather
    // than wrapping it.
    if (left <= -2147483648.0)
        return -2147483647 - 1;
    if (left >= 2147483647.0)
        return 2147483647;
    return static_cast<int>(left);
}

int fadeOutAlpha(int timer, int duration)
{
    // A fade without length counts as finished, fully black here and fully clear in fadeInAlpha;
    // the test also keeps the division from a zero divisor.
    if (duration <= 0)
        return 255;
    // The product is made in long long, as a large timer times 255 would overflow an int. With a
    // duration of 150, a timer of 150 gives 0 and 75 gives 128; an overshot -15 gives 280, held to
    // 255.
    const long long a = 255 - static_cast<long long>(timer) * 255 / duration;
    return static_cast<int>(std::min(255LL, std::max(0LL, a)));
}

int fadeInAlpha(int timer, int duration)
{
    if (duration <= 0)
        return 0;
    // With a duration of 350, a timer of 350 gives 255, 175 gives 127, and 0 or less gives 0.
    const long long a = static_cast<long long>(timer) * 255 / duration;
    return static_cast<int>(std::min(255LL, std::max(0LL, a)));
}

void fillScreen(int alpha, int red, int green, int blue)
{
    if (alpha < 1)
        return;
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    duz::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver)
        return;
    int w = 0, h = 0;
    app->GetScreenDimensions(w, h);
    // Alpha is at least 1 by now, so the cast to unsigned cannot wrap and only the upper end needs
    // holding.
    driver->draw2DRectangle(duz::video::SColor(static_cast<duz::u32>(std::min(alpha, 255)), red, green, blue),
                            duz::core::rect<duz::s32>(0, 0, w, h));
}

void playSound(int id) { SoundManager::getInstance()->play(id, false, 0, true); }

int menuDepth() { return MenuManager::getInstance()->getDepth(); }

Menus::Confirm* dialog(const char* name)
{
    // The checked cast gives null for a state of another type as well, so callers test one pointer
    // for both cases.
    return dynamic_cast<Menus::Confirm*>(MenuManager::getInstance()->getState(name));
}

} // namespace overlay
