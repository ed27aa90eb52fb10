#include "States/GSLoading.h"

#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/TouchScreenWin32.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/ZA3DAdavi.h"

#include "device/VedidozeDevice.h"
#include "video/IVideoDriver.h"

#include <cstdio>

bool GSLoading::s_bGameLoaded = false;

namespace
{

int inGameLoadStep(int step, int& percent)
{
    return ZA3DAdavi::load(step, percent);
}

GSLoading::LoadStepFunction s_loadStep = &inGameLoadStep;

TouchScreenWin32* loadingTouches()
{
    return Application::GetInstance()->getTouchScreen();
}

} // namespace

void GSLoading::setLoadStepFunction(LoadStepFunction load)
{
    s_loadStep = load ? load : &inGameLoadStep;
}

int GSLoading::progressFrame(int percent)
{
    // A city of many parts runs step 3 often enough to pass 100 %: the bar
    // stays full rather than vanish.
    const int frame = static_cast<int>(percent / 5.0 + 2.0);
    return frame < FRAME_PROGRESS ? FRAME_PROGRESS : frame > FRAME_PROGRESS_FULL ? FRAME_PROGRESS_FULL : frame;
}

GSLoading::~GSLoading()
{
    delete m_splash;
}

void GSLoading::ctor(const StateMachine*)
{
    // The loading frames take no touches; they are dropped each frame.
    if (TouchScreenWin32* touches = loadingTouches())
        touches->disable();
    delete m_splash;
    m_splash = new ASprite("./splash.bsprite");
    // The picture is the whole screen: no offset.
    m_splash->SetScreenOffset(false);
    m_step = 0;
    m_percent = 0;
    // The main menu's splash picture is not shown again.
    MenuManager::freeTexture("splash_final");
}

void GSLoading::update(StateMachine* machine)
{
    if (m_step < LAST_STEP)
    {
        // The screen's title goes up with its first picture: set as the
        // state was made, it showed over the main menu's last frame.
        if (m_step == 0)
            MenuManager::getInstance()->setText(MenuManager::TEXT_LOADING_TITLE, TEXT_LOADING);
        m_step = s_loadStep(m_step, m_percent);
        // The percentage this step reached, as the bar drawn after it shows
        // it (written before the step, the figure stood a step behind the
        // bar and never reached its last value).
        char text[16];
        std::snprintf(text, sizeof(text), "%i%%", m_percent);
        MenuManager::getInstance()->setText(MenuManager::TEXT_LOADING_PERC, text);
        if (TouchScreenWin32* touches = loadingTouches())
            touches->clear();
    }
    else
        ++m_step;

    // The device is asked for before a switch deletes this state.
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    if (m_step == SWITCH_STEP)
        machine->switchState<ZA3DAdavi>();
    if (device)
        device->sleep(FRAME_SLEEP_MS, false);
}

void GSLoading::draw(const StateMachine*)
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    duz::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver || !m_splash)
        return;
    driver->beginScene2D();
    m_splash->PaintFrame(FRAME_BACKGROUND, 0, 0, 0);
    m_splash->PaintFrame(FRAME_TITLE, 0, 0, 0);
    m_splash->PaintFrame(progressFrame(m_percent), 0, 0, 0);
    driver->endScene2D();
}

void GSLoading::dtor(const StateMachine*)
{
    delete m_splash;
    m_splash = nullptr;
    MenuManager* menus = MenuManager::getInstance();
    menus->setText(MenuManager::TEXT_LOADING_TITLE, -1);
    menus->setText(MenuManager::TEXT_LOADING_PERC, static_cast<const char*>(nullptr));
    s_bGameLoaded = true;
    if (TouchScreenWin32* touches = loadingTouches())
    {
        touches->clear();
        touches->enable();
    }
}
