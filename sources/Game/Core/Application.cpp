#include "Core/Application.h"

#include "Core/ASprite.h"
#include "Core/AccelerometerWin32.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/FileManager.h"
#include "Core/FileSystemWin32.h"
#include "Core/IMoviePlayer.h"
#include "Core/IDrawable.h"
#include "Core/IUpdatable.h"
#include "Core/Platform.h"
#include "Core/Preferences.h"
#include "Core/SaveGame.h"
#include "Core/SoundManager.h"
#include "Core/StringManager.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CControlManager.h"
#include "Interface/CHudManager.h"
#include "States/GSFrontEnd.h"
#include "States/GSInGameMenu.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/CCustomMaterialRenderer.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "device/VedidozeDevice.h"
#include "io/IFileSystem.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "video/CCommonGLDriver.h"
#include "video/IMaterialRenderer.h"
#include "video/IVideoDriver.h"

#include <cin.h>

#include <SDL/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
Application* s_applicationInstance = nullptr;
Application::JoystickAxisFunction s_joystickAxisFunction = nullptr;
Application::FrameDrawnFunction s_frameDrawnFunction = nullptr;

// The driver option the b key toggles: batching.
const duz::u32 kToggledDriverOption = 128;
// The character of that key.
const wchar_t kToggleKey = 98;

// The control handlers know the phone's own codes of the arrow keys (up,
// down, left, right: 135 to 138); a desktop keyboard reports 37 to 40.
int phoneKeyCode(int key)
{
    switch (key)
    {
    case 38:
        return 135;
    case 40:
        return 136;
    case 37:
        return 137;
    case 39:
        return 138;
    default:
        return key;
    }
}

template <class T>
void removeEveryEntry(std::vector<T*>& list, T* o)
{
    if (o)
        list.erase(std::remove(list.begin(), list.end(), o), list.end());
}
} // namespace

duz::video::IMaterialRenderer* Application::s_materialRenderer = nullptr;

Application* Application::GetInstance()
{
    if (!s_applicationInstance)
        s_applicationInstance = new Application();
    return s_applicationInstance;
}

void Application::ResetInstance()
{
    delete s_applicationInstance;
    s_applicationInstance = nullptr;
}

void Application::setJoystickAxisFunction(JoystickAxisFunction fn)
{
    s_joystickAxisFunction = fn;
}

void Application::setFrameDrawnFunction(FrameDrawnFunction fn)
{
    s_frameDrawnFunction = fn;
}

Application::~Application()
{
    // Quit releases everything; what a test left behind goes here. The
    // menus, the HUD and the story's banks go before the device their
    // renderers draw on.
    MenuManager::getInstance()->tearDown();
    deleteHud();
    ScriptManager::tearDown();
    delete m_moviePlayer;
    delete m_accelerometer;
    delete m_touchScreen;
    delete m_fileSystem;
    delete WeaponManager::getInstance();
    AchievementManager::clear();
    delete m_stringManager;
    // The handlers detach from the event manager as they go.
    delete CControlManager::getInstance();
    delete m_eventManager;
    if (m_device)
        m_device->drop();
}

void Application::setDevice(duz::VedidozeDevice* device)
{
    if (device == m_device)
        return;
    if (m_device)
        m_device->drop();
    m_device = device;
}

void Application::setFileSystem(FileSystemWin32* files)
{
    if (files == m_fileSystem)
        return;
    delete m_fileSystem;
    m_fileSystem = files;
}

void Application::setMoviePlayer(IMoviePlayer* player)
{
    if (player == m_moviePlayer)
        return;
    delete m_moviePlayer;
    m_moviePlayer = player;
}

void Application::setEventManager(EventManager* events)
{
    if (events == m_eventManager)
        return;
    removeEveryEntry<IUpdatable>(m_updateList, m_eventManager);
    delete m_eventManager;
    m_eventManager = events;
}

void Application::setTouchScreen(TouchScreenWin32* touches)
{
    if (touches == m_touchScreen)
        return;
    // The lists must not keep the old one.
    UnRegisterForUpdate(m_touchScreen);
    UnRegisterForVedidozeEvents(m_touchScreen);
    delete m_touchScreen;
    m_touchScreen = touches;
}

void Application::setStringManager(StringManager* strings)
{
    if (strings == m_stringManager)
        return;
    delete m_stringManager;
    m_stringManager = strings;
}

// ---- start-up ----

void Application::InitWin32(duz::VedidozeDevice* device)
{
    setFileSystem(new FileSystemWin32());
    delete m_touchScreen;
    m_touchScreen = new TouchScreenWin32();
    delete m_accelerometer;
    m_accelerometer = new AccelerometerWin32();

    RegisterForUpdate(m_touchScreen);
    RegisterForUpdate(m_accelerometer);
    RegisterForVedidozeEvents(m_touchScreen);
    RegisterForVedidozeEvents(m_accelerometer);

    Init(device);

    // The options' start-up orientation (3) is the world's own start value.
    m_joystick = SDL_JoystickOpen(0);
}

void Application::Init(duz::VedidozeDevice* device)
{
    m_language = getDeviceLanguage();
    if (m_language < 0 || m_language > 4)
        m_language = 0;

    setDevice(device);
    if (m_device)
    {
        // Every data file opens by a name beginning "./".
        if (_DUZ_REAL_RES_PATH_ && m_device->getFileSystem())
            m_device->getFileSystem()->changeWorkingDirectoryTo(_DUZ_REAL_RES_PATH_);
        m_device->setEventReceiver(this);
    }

    ASprite::s_global_transform.makeIdentity();
    ASprite::s_global_transform.setTranslation(duz::core::vector3df(-0.375f, -0.375f, 0.0f));

    delete CControlManager::getInstance();
    setEventManager(new EventManager());
    // The player's controls, attached to the new event manager.
    CControlManager::setInstance(new CControlManager());
    m_stateMachine = StateMachine::getInstance();
    // The player's arsenal: the one weapon manager, handed out through
    // WeaponManager::getInstance; the city load fills it.
    delete WeaponManager::getInstance();
    WeaponManager::setInstance(new WeaponManager());
    // The in-game display: its elements register themselves for drawing and
    // updating, the manager after them.
    deleteHud();
    CHudManager::setInstance(new CHudManager());
    RegisterForUpdate(CHudManager::getInstance());
    // The story's banks and overlays; the vehicle caption is the HUD's.
    ScriptManager::getInstance()->setup();
    delete m_stringManager;
    m_stringManager = new StringManager();
    m_stringManager->loadPack(m_language);
    m_stringManager->switchPack(m_language);
    m_stringManager->loadStyles("./TextStyles.gmap");

    RegisterForUpdate(m_eventManager);
    RegisterForDrawingInScene(m_stateMachine);

    m_lastFrameTime = realTime();
    std::srand(m_lastFrameTime);

    // The statistics and achievements live for the whole program; a game
    // without the table counts nothing.
    AchievementManager::load("./Achievements.gmap");
    AchievementManager::init();

    MenuManager::getInstance()->setup(m_language == 5);
    FileManager::Init();
    // The saved settings; without them the language's font and its glyphs
    // are made ready here.
    if (!Preferences().LoadAndApply(Preferences::GetDefaultFilename().c_str()))
    {
        MenuManager::getInstance()->enableAsianFont(m_language == 5);
        MenuManager::getInstance()->preloadGlyphs(true);
    }

    // The game opens on the splash screen.
    if (m_stateMachine)
        m_stateMachine->switchState<GSSplash>();

    // The city's vertex-colour-alpha renderer, over the device's GL driver;
    // the in-game load hands it to the driver.
    if (s_materialRenderer)
    {
        s_materialRenderer->drop();
        s_materialRenderer = nullptr;
    }
    if (m_device)
        if (auto* gl = dynamic_cast<duz::video::CCommonGLDriver*>(m_device->getVideoDriver()))
            s_materialRenderer = new CCustomMaterialRenderer_VERTEX_COLOR_ALPHA(gl);
}

// ---- the frame ----

unsigned Application::realTime() const
{
    return duz::os::Timer::getRealTime();
}

int Application::readAxis(int axis) const
{
    if (s_joystickAxisFunction)
        return s_joystickAxisFunction(axis);
    return m_joystick ? SDL_JoystickGetAxis(m_joystick, axis) : 0;
}

void Application::Update()
{
    if (m_accelerometer)
    {
        // Read in the order y, x, z.
        const int axis1 = readAxis(1);
        const int axis0 = readAxis(0);
        const int axis2 = readAxis(2);
        m_accelerometer->movedFromAxes(axis0, axis1, axis2);
    }

    const unsigned now = realTime();
    const void* top = m_stateMachine ? m_stateMachine->getTopState() : nullptr;
    _Update(static_cast<int>(now - m_lastFrameTime));
    // The old top may already be deleted: a frame whose top state changed is
    // not drawn.
    if (!m_stateMachine || m_stateMachine->getTopState() == top)
        _Draw();
    m_lastFrameTime = now;
}

void Application::_Update(int ms)
{
    // By index: an update may register or remove updatables.
    for (size_t i = 0; i < m_updateList.size(); ++i)
        m_updateList[i]->update(static_cast<double>(ms));
    if (m_stateMachine)
        m_stateMachine->update(static_cast<double>(ms));
    MenuManager::getInstance()->update(m_stateMachine);
}

void Application::_Draw()
{
    if (!m_stateMachine || !m_stateMachine->isDrawable() || !m_device)
        return;
    duz::video::IVideoDriver* driver = m_device->getVideoDriver();
    duz::scene::ISceneManager* scene = m_device->getSceneManager();
    if (!driver)
        return;

    driver->setClearColor(duz::video::SColor(255, 0, 0, 0));
    driver->beginScene();
    driver->clearBuffers(3);
    if (scene)
    {
        // The scene animates by the engine timer.
        scene->update(-123456.0f, false);
        if (m_drawAll)
            scene->drawAll(nullptr);
    }
    for (size_t i = 0; i < m_sceneDrawList.size(); ++i)
        m_sceneDrawList[i]->draw();

    driver->beginScene2D();
    for (size_t i = 0; i < m_hudDrawList.size(); ++i)
        m_hudDrawList[i]->draw2d();
    // The cut-scene bars, intro, portrait, fade and caption over the HUD.
    ScriptManager::getInstance()->draw();
    m_stateMachine->draw2d();
    // The menus over everything, inside the one 2D pass: the driver's 2D
    // bracket does not nest.
    MenuManager::getInstance()->draw(m_stateMachine);
    driver->endScene2D();

    driver->endScene();
    if (s_frameDrawnFunction)
        s_frameDrawnFunction();
    driver->swapBuffers(0);
}

// ---- engine events ----

bool Application::OnEvent(const duz::SEvent& event)
{
    bool absorbed = false;
    // Every receiver sees the event, even after one absorbed it.
    for (size_t i = 0; i < m_engineReceivers.size(); ++i)
        absorbed = m_engineReceivers[i]->OnEvent(event) || absorbed;

    if (event.EventType == duz::EET_KEY_INPUT_EVENT)
    {
        const duz::SEvent::SKeyInput& key = event.KeyInput;
        if (key.Char == kToggleKey && key.PressedDown && m_device && m_device->getVideoDriver())
        {
            duz::video::IVideoDriver* driver = m_device->getVideoDriver();
            driver->setOption(kToggledDriverOption, !driver->getOption(kToggledDriverOption));
        }
        if (m_eventManager)
            m_eventManager->raise(EvKeyboard(static_cast<int>(key.Char), phoneKeyCode(key.Key), key.PressedDown,
                                             key.Shift, key.Control));
        return true;
    }
    if (event.EventType == duz::EET_MOUSE_INPUT_EVENT)
    {
        const duz::SEvent::SMouseInput& mouse = event.MouseInput;
        if (m_eventManager)
        {
            if (mouse.Event == duz::EMIE_MMOUSE_PRESSED_DOWN || mouse.Event == duz::EMIE_MMOUSE_LEFT_UP)
                m_eventManager->raise(EvMouseButton(1, mouse.Event == duz::EMIE_MMOUSE_PRESSED_DOWN,
                                                    static_cast<short>(mouse.X), static_cast<short>(mouse.Y)));
            else if (mouse.Event == duz::EMIE_MOUSE_WHEEL)
                m_eventManager->raise(EvMouseWheel(static_cast<int>(mouse.Wheel)));
        }
        return true;
    }
    return absorbed;
}

// ---- the lists ----

void Application::RegisterForUpdate(IUpdatable* o)
{
    if (o)
        m_updateList.push_back(o);
}

void Application::UnRegisterForUpdate(IUpdatable* o)
{
    removeEveryEntry(m_updateList, o);
}

void Application::RegisterForDrawingInScene(IDrawable* o)
{
    if (o)
        m_sceneDrawList.push_back(o);
}

void Application::UnRegisterForDrawingInScene(IDrawable* o)
{
    removeEveryEntry(m_sceneDrawList, o);
}

void Application::RegisterForDrawingOnHUD(IDrawable* o)
{
    if (!o)
        return;
    m_hudDrawList.push_back(o);
    std::stable_sort(m_hudDrawList.begin(), m_hudDrawList.end(), IDrawable::comp);
}

void Application::UnRegisterForDrawingOnHUD(IDrawable* o)
{
    removeEveryEntry(m_hudDrawList, o);
}

void Application::RegisterForVedidozeEvents(duz::IEventReceiver* receiver)
{
    if (receiver)
        m_engineReceivers.push_back(receiver);
}

void Application::UnRegisterForVedidozeEvents(duz::IEventReceiver* receiver)
{
    removeEveryEntry(m_engineReceivers, receiver);
}

// ---- focus ----

void Application::Pause()
{
    if (m_paused)
        return;
    SoundManager* sound = SoundManager::getInstance();
    sound->pauseAllSounds();
    sound->pauseLowFpsMusic();
    if (m_stateMachine)
        m_stateMachine->sleep();
    // Every focus loss keeps the game: the process may not come back.
    if (GSLoading::isGameLoaded())
        SaveGame().SampleAndSave(SaveGame::GetDefaultFilename().c_str());
    m_paused = true;
}

void Application::Resume()
{
    if (!m_paused)
        return;
    CHudManager* hud = CHudManager::getInstance();
    const bool hudLocked = hud && hud->isLocked();
    // The player does not walk on from where the focus was lost.
    if (auto* player = static_cast<PlayerTest*>(PlayerTest::GetPlayer()))
        if (!(player->getCharacterFlags() & Character::LOCO_STOPPED) && !hudLocked)
            player->Stop();
    // The pause does not count as frame time.
    m_lastFrameTime = realTime();
    if (m_touchScreen)
        m_touchScreen->clear();
    if (m_stateMachine)
        m_stateMachine->wakeup();
    // Back in the pause menu when the game was playing; back in the
    // in-game map screen when the menus were over the game: their closing
    // lets the sounds go on. Anywhere else (the front end, a cut-scene)
    // nothing would: every sound the pause stopped goes on now, and the
    // radio may start again.
    if (hud && hud->isMinimapVisible() && !hudLocked)
        StateMachine::getInstance()->pushState<GSInGameMenu>();
    else if (MenuManager::getInstance()->isInGameMenu())
        MenuManager::getInstance()->popTo("Map", false, true);
    else
        SoundManager::getInstance()->resumeAllSounds();
    m_paused = false;
}

// ---- sound ----

void Application::startSound()
{
    if (m_soundPending)
    {
        SoundManager* sound = SoundManager::getInstance();
        sound->init();
        RegisterForUpdate(sound);
        // The cars' engines play through the manager from now on.
        Vehicle::RegisterCarSoundsCallbacks();
        m_soundPending = false;
    }
    if (m_menuMusicOn)
        return;
    SoundManager::getInstance()->playLowFpsMusic(SoundManager::ID_MENU_MUSIC, true);
    m_menuMusicOn = true;
}

void Application::stopSound()
{
    if (!m_menuMusicOn)
        return;
    // Asked, not made: a manager that never existed has no music to stop.
    if (SoundManager::s_soundManager)
        SoundManager::s_soundManager->stopLowFpsMusic();
    m_menuMusicOn = false;
}

// ---- tear-down ----

void Application::deleteHud()
{
    CHudManager* hud = CHudManager::getInstance();
    if (!hud)
        return;
    UnRegisterForUpdate(hud);
    // It takes its elements off the lists and clears the instance.
    delete hud;
}

void Application::Quit()
{
    if (m_eventManager)
        m_eventManager->deactivate();

    // The sound manager is asked for only when it exists: quitting makes
    // nothing.
    SoundManager* sound = SoundManager::s_soundManager;
    if (m_menuMusicOn)
    {
        if (sound)
            sound->stopLowFpsMusic();
        m_menuMusicOn = false;
    }
    if (sound)
        UnRegisterForUpdate(sound);
    Vehicle::UnRegisterCarSoundsCallbacks();

    if (m_stateMachine)
        while (!m_stateMachine->isEmpty())
            m_stateMachine->popState();
    // The world goes once no state uses it.
    ZA3DAdavi::tearDown();
    MenuManager::getInstance()->tearDown();
    deleteHud();

    setMoviePlayer(nullptr);
    UnRegisterForUpdate(m_accelerometer);
    UnRegisterForVedidozeEvents(m_accelerometer);
    delete m_accelerometer;
    m_accelerometer = nullptr;
    UnRegisterForUpdate(m_touchScreen);
    UnRegisterForVedidozeEvents(m_touchScreen);
    delete m_touchScreen;
    m_touchScreen = nullptr;
    delete m_fileSystem;
    m_fileSystem = nullptr;
    // The manager clears the instance it was.
    delete WeaponManager::getInstance();
    AchievementManager::clear();
    delete m_stringManager;
    m_stringManager = nullptr;
    delete CControlManager::getInstance();
    setEventManager(nullptr);

    // The mixer and the renderer made over the driver go while the device
    // that carries them is still there.
    SoundManager::clear();
    m_soundPending = true;
    if (s_materialRenderer)
    {
        s_materialRenderer->drop();
        s_materialRenderer = nullptr;
    }
    if (m_device)
    {
        m_device->drop();
        m_device = nullptr;
    }

    FileManager::Destroy();
}

// ---- queries and settings ----

void Application::GetScreenDimensions(int& w, int& h) const
{
    w = 480;
    h = 320;
    duz::video::IVideoDriver* driver = m_device ? m_device->getVideoDriver() : nullptr;
    if (!driver)
        return;
    // Held in landscape whatever the window's shape.
    const duz::core::dimension2d<duz::s32>& size = driver->getScreenSize();
    w = std::max(size.Width, size.Height);
    h = std::min(size.Width, size.Height);
}

void Application::SetDefaultLanguage(int language)
{
    if (static_cast<unsigned>(language) < 6)
        m_language = language;
}

// ---- the in-application movie controller ----

void Application::LoadMovie()
{
    m_moviePlaying = false;
    m_moviePaused = false;
    m_movieLoaded = false;
    if (CIN_Init() != CIN_NOERROR)
    {
        std::fputs("Cinema initialization failed!\n", stderr);
        return;
    }
    const std::string url = std::string("file://") + (_DUZ_REAL_RES_PATH_ ? _DUZ_REAL_RES_PATH_ : "") + "trailer.m4v";
    std::fprintf(stderr, "Loading Movie...%s\n", url.c_str());
    if (CIN_LoadCIN(url.c_str()) != CIN_NOERROR)
    {
        std::fputs("Loading Movie failed\n", stderr);
        return;
    }
    m_movieLoaded = true;
}

void Application::PlayMovie()
{
    std::fputs("Play Movie\n", stderr);
    if (!m_movieLoaded)
        return;
    CIN_Play();
    m_moviePlaying = true;
    m_moviePaused = false;
}

void Application::PauseMovie()
{
    std::fputs("Pause Movie\n", stderr);
    if (!m_movieLoaded)
        return;
    CIN_Pause();
    m_moviePaused = true;
}

void Application::ResumeMovie()
{
    std::fputs("Resume Movie\n", stderr);
    if (!m_movieLoaded)
        return;
    CIN_Play();
    m_moviePaused = false;
}

void Application::StopMovie()
{
    std::fputs("Stop Movie\n", stderr);
    if (!m_moviePlaying)
        return;
    CIN_Stop();
    CIN_DeInit();
    m_moviePaused = false;
    m_moviePlaying = false;
}

bool Application::video_frame_done()
{
    ClearMovieFrame();
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        switch (event.type)
        {
        case SDL_QUIT:
            std::exit(0);
        case SDL_USEREVENT:
            if (event.user.code == CIN_EVENT_MOVIE_END && m_moviePlaying)
                std::fputs("Movie End\n", stderr);
            break;
        case SDL_MOUSEBUTTONDOWN:
            std::fputs("Skip Movie\n", stderr);
            StopMovie();
            return true;
        default:
            break;
        }
    }
    return false;
}

// ---- the debugging register ----

void Application::startMonitoring(void* p, const char* name)
{
    m_monitored[p] = name;
}

void Application::stopMonitoring(void* p)
{
    m_monitored.erase(p);
}
