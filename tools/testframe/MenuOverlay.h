// The game's menu manager over the test frames: when the working folder
// (the city's, in the city frame) holds the menu movie and what the menus
// read beside it (tools/menumovie writes them), the manager is set up
// as the application's start-up sets it up, updated every frame and drawn
// last in the frame's 2D pass, and one fixed text from the text pack shows
// over the scene: "Mission complete" as the mission's completion banner.
//
// Until the game states and the script manager open them, three keys do:
// C asks the yes/no question "Confirm" with a message from the text pack
// (the answer is printed when it closes), B pushes the blocking tutorial's
// state (the game held until its OK) and A shows the achievement pop-up
// for its five seconds. The device's touches
// (mouse clicks) are the menus' too.
#pragma once

#include "core/duzTypes.h"

namespace duz
{
struct SEvent;
class VedidozeDevice;
} // namespace duz

class MenuOverlay
{
public:
    //! Sets the menu manager up when "./newmenu.swf" exists.
    MenuOverlay();
    ~MenuOverlay() { close(); }
    MenuOverlay(const MenuOverlay&) = delete;
    MenuOverlay& operator=(const MenuOverlay&) = delete;

    //! The manager's frame, the milliseconds since the last; the state
    //! machine's too unless the frame drives it itself.
    void update(duz::u32 milliseconds);
    void driveStates(bool on) { m_driveStates = on; }
    //! The manager's draw in a 2D pass of its own, after the scene.
    void draw();
    //! Tears the menu manager down; before the device goes.
    void close();
    //! The keys C, B and A; true when the event was the menus'.
    bool OnEvent(const duz::SEvent& event);

    enum
    {
        TOUCH_BEGAN,
        TOUCH_MOVED,
        TOUCH_ENDED
    };
    //! A touch of the device, handed to the application's touch screen
    //! while an overlay's menus run.
    static void touch(int phase, duz::u8 id, duz::u16 x, duz::u16 y);

    //! The title menu, as the main-menu state shows it until the front-end
    //! states come: "MainMenu" over a black screen, driven by the mouse,
    //! until it asks for the loading state (true) or the window closes
    //! (false). Without the menu movie: true at once. (The front end played
    //! by a script is the real game's: `rookmere --play`.)
    static bool runTitleMenu(duz::VedidozeDevice* device);

private:
    void askConfirm();
    void showBlockingTutorial();
    void showAchievement();

    bool m_started = false;
    bool m_driveStates = true;
    // The question is open; its answer is printed once it closed.
    bool m_confirmOpen = false;
    // Time left of the pop-up, 0 while none shows.
    int m_popupLeft = 0;
};
