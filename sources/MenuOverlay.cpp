/*
 * Runs the menu manager from set-up to tear-down for a caller that steps and draws it frame by
 * frame. The constructor puts the services the menus need into the application, sets the manager
 * up and decides m_started; update, draw and close depend on that flag. The state machine is
 * stepped before the menus, which then receive the same machine for their update and draw.
 */
#include "MenuOverlay.h"

#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "Core/StringManager.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"

#include "device/VedidozeDevice.h"
#include "display/character.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#include <cstdlib>

namespace
{

const int kMissionComplete = 12320;

} // namespace

MenuOverlay::MenuOverlay()
{
    // The file is opened just to learn whether it is there; without it m_started stays false and
    // the other methods do nothing.
    std::FILE* movie = std::fopen("./newmenu.swf", "rb");
    if (!movie)
        return;
    std::fclose(movie);
    Application* app = Application::GetInstance();
    // The frames run without the application's start-up: its file layer
    // and the English pack stand in.
    if (!app->getFileSystem())
        app->setFileSystem(new FileSystemWin32());
    if (!app->getStringManager())
    {
        auto* strings = new StringManager();
        strings->loadPack(0);
        strings->switchPack(0);
        app->setStringManager(strings);
    }
    MenuManager* menus = MenuManager::getInstance();
    menus->setup();
    m_started = menus->getMenuFX() && menus->getMenuFX()->GetRoot();
    if (!m_started)
        return;
    // Every widget hides its clip when it is made at set-up; the clips of
    // the widgets still to be built are hidden here in their place.
    ZevezeRO::CharacterIterator& clips =
        menus->getMenuFX()->FindCharacters(menus->getMenuFX()->GetFlashRoot(), "widget", 0);
    for (int i = 0; i < clips.size(); ++i)
    {
        // The search can also find clips deeper in the movie; those whose parent is not the root
        // keep their visibility.
        if (clips[i]->get_parent() == menus->getMenuFX()->GetFlashRoot())
            clips[i]->set_visible(false);
    }
    int id = kMissionComplete;
    if (const char* chosen = std::getenv("ROOKMERE_MENU_TEXT"))
        id = std::atoi(chosen);
    // An id of -1 skips setText altogether, while a value atoi cannot read becomes 0 and is asked
    // for as text 0.
    if (id != -1 && menus->setText(MenuManager::TEXT_MISSION_COMPLETED, id))
        std::fprintf(stderr, "rookmere: the menus show \"%s\"\n", menus->getText(MenuManager::TEXT_MISSION_COMPLETED));
}

void MenuOverlay::close()
{
    if (m_started)
        MenuManager::getInstance()->tearDown();
    // Cleared so that the destructor's close() after an explicit one does not tear the manager
    // down twice.
    m_started = false;
}

void MenuOverlay::update(duz::u32 milliseconds)
{
    if (!m_started)
        return;
    StateMachine* machine = StateMachine::getInstance();
    machine->update(milliseconds);
    MenuManager::getInstance()->update(machine);
}

void MenuOverlay::draw()
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    duz::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!m_started || !driver)
        return;
    driver->beginScene2D();
    MenuManager::getInstance()->draw(StateMachine::getInstance());
    driver->endScene2D();
}
