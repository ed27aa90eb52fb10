#include "States/GSLoading.h"

#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/TouchScreenWin32.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/ZA3DAdavi.h"

#include "device/VedidozeDevice.h"
#include "os/os.h"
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

duz::u32 engineRealTime()
{
    return duz::os::Timer::getRealTime();
}

GSLoading::ClockFunction s_clock = &engineRealTime;

TouchScreenWin32* loadingTouches()
{
    return Application::GetInstance()->getTouchScreen();
}

} // namespace

void GSLoading::setLoadStepFunction(LoadStepFunction load)
{
    s_loadStep = load ? load : &inGameLoadStep;
}

void GSLoading::setClock(ClockFunction clock)
{
    s_clock = clock ? clock : &engineRealTime;
}

int GSLoading::progressFrame(int percent)
{
    // A load step given by a test may pass 100 %: the bar stays full rather
    // than vanish.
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
    m_start = s_clock();
    // The main menu's splash picture is not shown again.
    MenuManager::freeTexture("splash_final");
}

void GSLoading::update(StateMachine* machine)
{
    const duz::u32 frameStart = s_clock();
    if (m_step < LAST_STEP)
    {
        // The screen's title goes up with its first picture: set as the
        // state was made, it showed over the main menu's last frame.
        if (m_step == 0)
            MenuManager::getInstance()->setText(MenuManager::TEXT_LOADING_TITLE, TEXT_LOADING);
        // Steps until the slice is spent: a step a frame paced the load
        // by the frames (and a pause a frame by half a second a step).
        // The last step waits for the floor: the frames after it stay as
        // few as they were.
        while (m_step < LAST_STEP - 1 || s_clock() - m_start >= static_cast<duz::u32>(MIN_SHOWN_MS))
        {
            m_step = s_loadStep(m_step, m_percent);
            if (m_step >= LAST_STEP || s_clock() - frameStart >= static_cast<duz::u32>(STEP_SLICE_MS))
                break;
        }
        // The percentage the steps reached, as the bar drawn after them
        // shows it.
        char text[16];
        std::snprintf(text, sizeof(text), "%i%%", m_percent);
        MenuManager::getInstance()->setText(MenuManager::TEXT_LOADING_PERC, text);
        if (TouchScreenWin32* touches = loadingTouches())
            touches->clear();
    }
    else
        ++m_step;

    if (m_step == SWITCH_STEP)
        machine->switchState<ZA3DAdavi>();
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
