// The game's one top-level object: it owns the managers that live for the
// whole run, keeps the per-frame update list and the two draw lists, starts
// the game, runs one frame per Update, reacts to focus loss and gain,
// forwards engine events and tears everything down on Quit. Every other part
// finds the shared managers through GetInstance().
#pragma once

#include "device/IEventReceiver.h"

#include <map>
#include <vector>

namespace duz
{
class VedidozeDevice;
namespace video
{
class IMaterialRenderer;
}
} // namespace duz

struct _SDL_Joystick;

class AccelerometerWin32;
class EventManager;
class IMoviePlayer;
class FileSystemWin32;
class IDrawable;
class IUpdatable;
class StateMachine;
class StringManager;
class TouchScreenWin32;

class Application : public duz::IEventReceiver
{
public:
    static Application* GetInstance();
    //! Deletes the one application and everything it still owns, so that
    //! the next GetInstance() starts afresh (test fixtures).
    static void ResetInstance();

    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    //! Platform start-up: the file layer, the touch screen and the
    //! accelerometer, registered for updates and engine events; then Init;
    //! then joystick 0, whose axes carry the tilt.
    void InitWin32(duz::VedidozeDevice* device);
    //! Game start-up: language, working folder, managers, clock, resource
    //! index. Takes over the caller's reference to the device.
    void Init(duz::VedidozeDevice* device);
    //! One frame: tilt, the update lists, and the drawing unless the top
    //! state changed during the update.
    void Update();
    void _Update(int ms);
    void _Draw();

    //! Offers the event to every engine receiver in list order (true when
    //! any absorbed it); key and middle-button or wheel events also go to
    //! the game as events and count as absorbed.
    bool OnEvent(const duz::SEvent& event) override;

    // Registration ignores null and does not look for duplicates; removal
    // takes every entry of the object.
    void RegisterForUpdate(IUpdatable* o);
    void UnRegisterForUpdate(IUpdatable* o);
    void RegisterForDrawingInScene(IDrawable* o);
    void UnRegisterForDrawingInScene(IDrawable* o);
    //! Keeps the HUD list in ascending drawing layer, equal layers in
    //! registration order.
    void RegisterForDrawingOnHUD(IDrawable* o);
    void UnRegisterForDrawingOnHUD(IDrawable* o);
    void RegisterForVedidozeEvents(duz::IEventReceiver* receiver);
    void UnRegisterForVedidozeEvents(duz::IEventReceiver* receiver);
    const std::vector<IUpdatable*>& getUpdateList() const { return m_updateList; }
    const std::vector<IDrawable*>& getSceneDrawList() const { return m_sceneDrawList; }
    const std::vector<IDrawable*>& getHUDDrawList() const { return m_hudDrawList; }
    const std::vector<duz::IEventReceiver*>& getEngineReceivers() const { return m_engineReceivers; }

    //! Focus lost: sounds pause, states sleep top first. A repeated call
    //! does nothing.
    void Pause();
    //! Focus regained: the clock restarts, touches are forgotten, states
    //! wake bottom first; the game comes back in the pause menu, the menus
    //! over the game in the map screen, and anywhere else every sound the
    //! pause stopped goes on. Nothing unless paused.
    void Resume();
    bool IsPaused() const { return m_paused; }

    //! Starts the sound system once and the menu music unless it is on.
    void startSound();
    //! Stops the menu music when it is on.
    void stopSound();
    bool isSoundPending() const { return m_soundPending; }
    bool isMenuMusicOn() const { return m_menuMusicOn; }

    //! Tears the game down: states left, managers deleted, the sound and
    //! the material renderer released, then the device dropped.
    void Quit();

    //! The landscape screen size: the longer side of the driver's screen as
    //! the width, the shorter as the height (480, 320).
    void GetScreenDimensions(int& w, int& h) const;
    void SetDrawAll(bool on) { m_drawAll = on; }
    bool GetDrawAll() const { return m_drawAll; }
    //! The vertex-colour alpha material renderer of the city.
    static duz::video::IMaterialRenderer* s_materialRenderer;
    duz::video::IMaterialRenderer* GetMaterialRenderer() const { return s_materialRenderer; }
    //! Sets the language when it is 0-5; anything else is ignored.
    void SetDefaultLanguage(int language);
    int GetLanguage() const { return m_language; }

    // The in-application movie controller.
    bool IsMoviePlaying() const { return m_moviePlaying; }
    bool IsMoviePaused() const { return m_moviePaused; }
    bool IsMovieLoaded() const { return m_movieLoaded; }
    //! The platform's movie player of the movie state; null on this
    //! platform.
    IMoviePlayer* getMoviePlayer() const { return m_moviePlayer; }
    //! Hands the application a movie player (a test's own), deleting the
    //! one it had; Quit deletes it.
    void setMoviePlayer(IMoviePlayer* player);
    void LoadMovie();
    void PlayMovie();
    void PauseMovie();
    void ResumeMovie();
    void StopMovie();
    //! Clears the screen, then reads the waiting events: true when a touch
    //! skipped the movie, false once no event is left. A quit request ends
    //! the process.
    bool video_frame_done();

    // A debugging register of live objects.
    void startMonitoring(void* p, const char* name);
    void stopMonitoring(void* p);
    void dumpMonitoredPointers() {}
    const std::map<void*, const char*>& getMonitoredPointers() const { return m_monitored; }

    // The start-up of another platform; nothing to do on this one.
    void InitPhoneFileSystem() {}
    void InitPhone(duz::VedidozeDevice*, float, float, float, float) {}

    //! The game's file layer; null before start-up.
    FileSystemWin32* getFileSystem() const { return m_fileSystem; }
    //! Hands the application a file layer (a test's own), deleting the one
    //! it had.
    void setFileSystem(FileSystemWin32* files);
    //! The device the entry point made; null before start-up.
    duz::VedidozeDevice* getDevice() const { return m_device; }
    //! Takes over the caller's reference to the device, dropping the one it
    //! had.
    void setDevice(duz::VedidozeDevice* device);
    //! The event manager; null before start-up.
    EventManager* getEventManager() const { return m_eventManager; }
    //! Hands the application an event manager, deleting the one it had.
    void setEventManager(EventManager* events);
    TouchScreenWin32* getTouchScreen() const { return m_touchScreen; }
    //! Hands the application a touch screen (a test's own, registered
    //! nowhere), deleting the one it had and taking it off the lists.
    void setTouchScreen(TouchScreenWin32* touches);
    AccelerometerWin32* getAccelerometer() const { return m_accelerometer; }
    StateMachine* getStateMachine() const { return m_stateMachine; }
    StringManager* getStringManager() const { return m_stringManager; }
    //! Hands the application a string manager (a test's own), deleting the
    //! one it had.
    void setStringManager(StringManager* strings);

    // Written and read by the in-game state's fixed-step physics.
    float getPhysicsTime() const { return m_physicsTime; }
    void setPhysicsTime(float seconds) { m_physicsTime = seconds; }
    int getPhysicsSteps() const { return m_physicsSteps; }
    void setPhysicsSteps(int steps) { m_physicsSteps = steps; }
    unsigned getLastFrameTime() const { return m_lastFrameTime; }

    //! Where Update reads a joystick axis (signed 16-bit); null puts back
    //! joystick 0 (a test drives the tilt through it).
    typedef int (*JoystickAxisFunction)(int axis);
    static void setJoystickAxisFunction(JoystickAxisFunction fn);
    //! Called when a frame is drawn, just before it is shown (the
    //! play-through saves its screenshots there); null: nothing.
    typedef void (*FrameDrawnFunction)();
    static void setFrameDrawnFunction(FrameDrawnFunction fn);

private:
    Application() = default;
    //! The HUD manager, taken off the update list and deleted (none: nothing).
    void deleteHud();
    int readAxis(int axis) const;
    unsigned realTime() const;

    _SDL_Joystick* m_joystick = nullptr;
    std::vector<IUpdatable*> m_updateList;
    std::vector<IDrawable*> m_sceneDrawList;
    std::vector<IDrawable*> m_hudDrawList;
    std::vector<duz::IEventReceiver*> m_engineReceivers;
    duz::VedidozeDevice* m_device = nullptr;
    FileSystemWin32* m_fileSystem = nullptr;
    TouchScreenWin32* m_touchScreen = nullptr;
    AccelerometerWin32* m_accelerometer = nullptr;
    IMoviePlayer* m_moviePlayer = nullptr;
    EventManager* m_eventManager = nullptr;
    StateMachine* m_stateMachine = nullptr;
    StringManager* m_stringManager = nullptr;
    int m_language = 0;
    unsigned m_lastFrameTime = 0;
    float m_physicsTime = 0;
    int m_physicsSteps = 0;
    bool m_drawAll = false;
    bool m_soundPending = true;
    bool m_paused = false;
    bool m_menuMusicOn = false;
    std::map<void*, const char*> m_monitored;
    bool m_moviePlaying = false;
    bool m_moviePaused = false;
    bool m_movieLoaded = false;
};
