#include "PlayThrough.h"

#include "Console.h"
#include "FixedClock.h"

#include "Core/Application.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"
#include "Core/StringManager.h"
#include "Gameplay/AchievementManager.h"
#include "Interface/CHudManager.h"
#include "Interface/MiniMap.h"
#include "Interface/TargetMarker.h"
#include "Gameplay/Mission.h"
#include "Gameplay/Rocket.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/Weapon.h"
#include "Gameplay/WeaponManager.h"
#include "States/MenuManager.h"
#include "States/MenuWidget_Infos.h"
#include "States/StateBase.h"
#include "States/StateMachine.h"
#include "World/Character.h"
#include "World/GameObjectManager.h"
#include "World/PhysicAttributes.h"
#include "World/PhysicInfo.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "Play/PlayRunner.h"
#include "scene/ISceneNode.h"
#include "Play/PlayScript.h"

#include "base/ev_timer.h"
#include "device/CDuzDeviceSDL.h"
#include "device/IEventReceiver.h"
#include "os/os.h"
#include "video/IImage.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <string>
#include <typeinfo>

using namespace duz;

namespace
{

// The fixed frame (FixedClock.h keeps the clock).
const u32 kPlayFrameMs = 33;

float s_playTilt[3] = {0, 0, 0};

// A tilt in g as a joystick axis reads it (full scale 1.2 g): the
// accelerometer takes x from axis 1, y from axis 0, z from axis 2.
int playAxis(int axis)
{
    const float g = axis == 1 ? s_playTilt[0] : axis == 0 ? s_playTilt[1] : axis == 2 ? s_playTilt[2] : 0.0f;
    const long raw = std::lround(static_cast<double>(g) / 1.2 * 32768.0);
    return static_cast<int>(raw < -32768 ? -32768 : raw > 32767 ? 32767 : raw);
}

// The class name of a state, as the scripts name it.
std::string playStateName(const StateBase* state)
{
    if (!state)
        return "none";
    const char* raw = typeid(*state).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : raw;
    std::free(readable);
    return name;
}

// The height of the ground under (x, y), on the triangle the height map's
// full search finds there (as a probe placed there would stand); NoHeight
// off the map.
float playGroundHeight(const core::vector3df& at)
{
    if (!PhysicAttributes::s_heightmap)
        return PhysicAttributes::NoHeight;
    PhysicInfo probe;
    PhysicAttributes::SetHeightAttributes(PhysicAttributes::s_heightmap, at, probe);
    if (!probe.m_node)
        return PhysicAttributes::NoHeight;
    const core::vector3df* c = probe.m_corner;
    const core::vector3df n = (c[1] - c[0]).crossProduct(c[2] - c[0]);
    if (n.Z == 0)
        return PhysicAttributes::NoHeight;
    return c[0].Z - (n.X * (at.X - c[0].X) + n.Y * (at.Y - c[0].Y)) / n.Z;
}

// How many objects of the kind (5 characters, 3 cars) are enabled in the
// object lists, the player aside.
int playLiveCount(int kind)
{
    GameObjectManager* gom = GameObjectManager::s_gom;
    if (!gom)
        return 0;
    int count = 0;
    for (int list = 0; list < 3; ++list)
        for (LevelObject* o = gom->GetFirst(list); o; o = o->getNext())
            if (o != ZA3DAdavi::playerTest && o->isEnabled() && o->getKind() == kind &&
                !(kind == 5 && static_cast<Character*>(o)->isDead()))
                ++count;
    return count;
}

class GamePlayHost;
GamePlayHost* s_playHost = nullptr;

class GamePlayHost : public playthrough::PlayHost
{
public:
    GamePlayHost(VedidozeDevice* device, const std::string& shots) : m_device(device), m_shots(shots) {}

    void touch(TouchPhase phase, int id, int x, int y) override
    {
        const u8 touchId = static_cast<u8>(id);
        const u16 px = static_cast<u16>(x), py = static_cast<u16>(y);
        if (phase == Down)
            ButtonPress(touchId, px, py);
        else if (phase == Moved)
            ButtonMoved(touchId, px, py);
        else
            ButtonRelease(touchId, px, py);
    }

    void tilt(float x, float y, float z) override
    {
        s_playTilt[0] = x;
        s_playTilt[1] = y;
        s_playTilt[2] = z;
    }

    void key(bool down, int code) override
    {
        SEvent e;
        e.EventType = EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = code;
        // Letters type as small letters, digits as themselves.
        e.KeyInput.Char = code >= 'A' && code <= 'Z'   ? static_cast<wchar_t>(code - 'A' + 'a')
                          : code >= '0' && code <= '9' ? static_cast<wchar_t>(code)
                                                       : 0;
        e.KeyInput.PressedDown = down;
        e.KeyInput.Shift = false;
        e.KeyInput.Control = false;
        m_device->postEventFromUser(e);
    }

    FrameEnd frame(const std::string& shot) override
    {
        AdvanceFixedClock(kPlayFrameMs);
        if (!m_device->run())
            return Closed;
        Application* app = Application::GetInstance();
        if (app->IsPaused())
            return NotDrawn;
        m_shot = shot;
        m_drawn = false;
        m_shotWritten = false;
        app->Update();
        m_shot.clear();
        if (!m_drawn)
            return NotDrawn;
        return shot.empty() || m_shotWritten ? Drawn : ShotFailed;
    }

    bool holds(const playthrough::Condition& c, std::string& seen) override
    {
        using playthrough::Condition;
        switch (c.kind)
        {
        case Condition::State:
        {
            const StateMachine* machine = Application::GetInstance()->getStateMachine();
            const std::string name = playStateName(machine ? machine->getTopState() : nullptr);
            seen = "state " + name;
            return name == c.name;
        }
        case Condition::Mission:
        case Condition::Objective:
        {
            const Mission* mission = ScriptManager::getInstance()->getMission();
            if (!mission)
            {
                seen = "no missions";
                return false;
            }
            const int state = mission->getState();
            if (c.kind == Condition::Mission)
            {
                seen = std::string("mission ") +
                       (state >= 0 && state < 7 ? playthrough::kMissionPhaseNames[state] : "?");
                return state == c.id;
            }
            seen = "objective " + std::to_string(mission->getLastObjectiveText());
            return mission->getLastObjectiveText() == c.id;
        }
        case Condition::Cutscene:
        {
            const bool in = ScriptManager::getInstance()->isInCinematic();
            seen = in ? "a cut-scene" : "no cut-scene";
            return in;
        }
        case Condition::Characters:
        case Condition::Cars:
        {
            const bool cars = c.kind == Condition::Cars;
            const int n = playLiveCount(cars ? 3 : 5);
            seen = std::to_string(n) + (cars ? " cars" : " characters");
            return playthrough::compare(n, c.op, c.value);
        }
        case Condition::Mapped:
            return mappedHolds(c, seen);
        case Condition::Grounded:
        case Condition::Tracked:
        {
            LevelObject* o =
                GameObjectManager::s_gom ? GameObjectManager::s_gom->GetGameObjectByName(c.name.c_str(), false) : nullptr;
            if (!o)
            {
                seen = "no object " + c.name;
                return false;
            }
            if (c.kind == Condition::Tracked)
            {
                const CHudManager* hud = CHudManager::getInstance();
                const MiniMap* map = hud ? hud->miniMap : nullptr;
                if (!map)
                {
                    seen = "no minimap";
                    return false;
                }
                for (const MiniMap::TrackableObject& t : map->getTrackedObjects())
                    if (t.object == o)
                    {
                        seen = c.name + " tracked";
                        return true;
                    }
                seen = c.name + " not tracked (" + std::to_string(map->getTrackedObjects().size()) + " tracked)";
                return false;
            }
            const core::vector3df at = o->GetPosition();
            const float ground = playGroundHeight(at);
            char text[128];
            if (ground == PhysicAttributes::NoHeight)
            {
                std::snprintf(text, sizeof text, " at %.0f, %.0f, %.0f over no ground", static_cast<double>(at.X),
                              static_cast<double>(at.Y), static_cast<double>(at.Z));
                seen = c.name + text;
                return false;
            }
            std::snprintf(text, sizeof text, " at %.0f, %.0f, %.1f over ground at %.1f", static_cast<double>(at.X),
                          static_cast<double>(at.Y), static_cast<double>(at.Z), static_cast<double>(ground));
            seen = c.name + text;
            return std::fabs(at.Z - ground) <= c.distance;
        }
        case Condition::Stat:
        {
            const AchievementManager::Stat* stat = AchievementManager::getStatFromID(c.id);
            if (!stat)
            {
                seen = "no statistic " + std::to_string(c.id);
                return false;
            }
            seen = "stat " + std::to_string(c.id) + " = " + std::to_string(stat->getValue());
            return playthrough::compare(stat->getValue(), c.op, c.value);
        }
        case Condition::Owns:
        {
            const WeaponManager* arsenal = WeaponManager::getInstance();
            const Weapon* weapon = arsenal ? arsenal->getWeaponInList(c.id, -1) : nullptr;
            const bool owned = weapon && !weapon->isLocked();
            seen = std::string(owned ? "owns " : "does not own ") + std::to_string(c.id);
            return owned;
        }
        case Condition::Menu:
        {
            MenuManager* menus = MenuManager::getInstance();
            const MenuFX::State* shown =
                menus && menus->getMenuFX() ? menus->getMenuFX()->GetCurrentState() : nullptr;
            const std::string name = shown && shown->GetName() ? shown->GetName() : "none";
            seen = "menu " + name;
            return name == c.name;
        }
        case Condition::Weapon:
        {
            const WeaponManager* arsenal = WeaponManager::getInstance();
            const Weapon* held = arsenal ? arsenal->getCurrentWeapon() : nullptr;
            seen = held ? "weapon " + std::to_string(held->getWeaponType()) + " in hand" : "no weapon in hand";
            return held && held->getWeaponType() == c.id;
        }
        case Condition::Explosion:
        {
            const duz::scene::ISceneNode* blast = Explosion::getExplosionNode();
            const bool shows = blast && blast->isVisible();
            seen = shows ? "a blast" : "no blast";
            return shows;
        }
        case Condition::Option:
            return optionHolds(c, seen);
        case Condition::List:
            return listHolds(c, seen);
        default:
            break;
        }
        PlayerTest* player = ZA3DAdavi::playerTest;
        if (!player)
        {
            seen = "no player";
            return false;
        }
        Vehicle* car = player->isDriving() ? player->getVehicle() : nullptr;
        switch (c.kind)
        {
        case Condition::InCar:
        {
            const char* name = car && car->getName() ? car->getName() : "";
            seen = car ? std::string("in car ") + name : "on foot";
            return car && (c.name.empty() || c.name == name);
        }
        case Condition::Near:
        {
            LevelObject* o =
                GameObjectManager::s_gom ? GameObjectManager::s_gom->GetGameObjectByName(c.name.c_str(), false) : nullptr;
            if (!o)
            {
                seen = "no object " + c.name;
                return false;
            }
            // As the game's objectives measure it, heights included.
            const core::vector3df from = car ? car->GetPosition() : player->GetPosition();
            const float d = from.getDistanceFrom(o->GetPosition());
            char text[96];
            std::snprintf(text, sizeof text, " at %.0f (the player at %.0f, %.0f)", static_cast<double>(d),
                          static_cast<double>(from.X), static_cast<double>(from.Y));
            seen = c.name + text;
            return d <= c.distance;
        }
        case Condition::Within:
        {
            const core::vector3df at = car ? car->GetPosition() : player->GetPosition();
            char text[96];
            std::snprintf(text, sizeof text, "%s at %.0f, %.0f", car ? "his car" : "the player",
                          static_cast<double>(at.X), static_cast<double>(at.Y));
            seen = text;
            return at.X >= c.area[0] && at.X <= c.area[2] && at.Y >= c.area[1] && at.Y <= c.area[3];
        }
        case Condition::Cash:
            seen = "cash " + std::to_string(player->getCash());
            return playthrough::compare(player->getCash(), c.op, c.value);
        case Condition::Target:
        {
            const LevelObject* target = player->_GetTarget();
            const char* name = target && target->getName() ? target->getName() : "";
            seen = target ? std::string("target ") + name : "no target";
            return target && (c.name.empty() || c.name == name);
        }
        default:
            break;
        }
        seen = "?";
        return false;
    }

    // Whether the map screen shows the object's marker (the player's arrow
    // for "player"), within the condition's screen rectangle when it has
    // one.
    static bool mappedHolds(const playthrough::Condition& c, std::string& seen)
    {
        MenuManager* menus = MenuManager::getInstance();
        const MenuFX::State* shown = menus && menus->getMenuFX() ? menus->getMenuFX()->GetCurrentState() : nullptr;
        if (!shown || !shown->GetName() || std::string(shown->GetName()) != "Map")
        {
            seen = "no map screen";
            return false;
        }
        int x = 0, y = 0;
        if (c.name == "player")
        {
            const TargetMarker* arrow = TargetMarker::getInstance();
            if (!arrow->visible)
            {
                seen = "the player's arrow hidden";
                return false;
            }
            x = arrow->x;
            y = arrow->y;
        }
        else
        {
            LevelObject* o =
                GameObjectManager::s_gom ? GameObjectManager::s_gom->GetGameObjectByName(c.name.c_str(), false) : nullptr;
            const CHudManager* hud = CHudManager::getInstance();
            bool tracked = false;
            if (o && hud && hud->miniMap)
                for (const MiniMap::TrackableObject& t : hud->miniMap->getTrackedObjects())
                    tracked = tracked || t.object == o;
            if (!tracked)
            {
                seen = o ? c.name + " not tracked" : "no object " + c.name;
                return false;
            }
            if (!menus->mapMarkerAt(o, x, y))
            {
                seen = c.name + " not on the map's view";
                return false;
            }
        }
        seen = c.name + " at " + std::to_string(x) + ", " + std::to_string(y);
        return !c.hasArea || (x >= c.area[0] && x <= c.area[2] && y >= c.area[1] && y <= c.area[3]);
    }

    // The options as the option pages set them: the volumes in percent,
    // the driving controls' modes, the text pack.
    static bool optionHolds(const playthrough::Condition& c, std::string& seen)
    {
        long long value = 0;
        bool known = true;
        const SoundManager* sound = SoundManager::s_soundManager;
        const CHudManager* hud = CHudManager::getInstance();
        const StringManager* strings = Application::GetInstance()->getStringManager();
        if (c.name == "effects" || c.name == "music")
        {
            known = sound != nullptr;
            if (sound)
                value = std::lround(100.0 * (c.name == "effects" ? sound->getSfxVolume() : sound->getMusicVolume()));
        }
        else if (c.name == "steering" || c.name == "throttle")
        {
            known = hud != nullptr;
            if (hud)
                value = c.name == "steering" ? hud->getSteeringMode() : static_cast<long long>(hud->getThrottleMode());
        }
        else
        {
            known = strings != nullptr;
            if (strings)
                value = strings->getCurrentLanguage();
        }
        if (!known)
        {
            seen = "no " + c.name + " option";
            return false;
        }
        seen = "option " + c.name + " " + std::to_string(value);
        return playthrough::compare(value, c.op, c.value);
    }

    // An information list of the map screen's pages, as the menus keep it.
    static bool listHolds(const playthrough::Condition& c, std::string& seen)
    {
        static const int kSlots[3] = {MenuManager::SLOT_ACHIEVEMENTS, MenuManager::SLOT_STATISTICS,
                                      MenuManager::SLOT_ABOUT};
        int slot = -1;
        for (int i = 0; i < 3; ++i)
            if (c.name == playthrough::kListNames[i])
                slot = kSlots[i];
        MenuManager* menus = MenuManager::getInstance();
        const auto* list = slot >= 0 && menus ? dynamic_cast<Widgets::InfoList*>(menus->getWidget(slot)) : nullptr;
        if (!list)
        {
            seen = "no " + c.name + " list";
            return false;
        }
        const swf::character* animation = list->GetAnimation();
        const bool scrolls = animation && animation->get_play_state() == swf::character::PLAY;
        long long value = 0;
        switch (c.id)
        {
        case playthrough::ListTop:
            value = list->GetTop();
            break;
        case playthrough::ListFrame:
            value = animation ? animation->get_current_frame() : -1;
            break;
        case playthrough::ListDrag:
            value = list->GetDragFrame();
            break;
        default:
            seen = c.name + (scrolls ? " scrolls" : " stands");
            return scrolls;
        }
        seen = "list " + c.name + " " + playthrough::kListFieldNames[c.id] + " " + std::to_string(value) +
               (scrolls ? ", scrolling" : ", standing");
        return playthrough::compare(value, c.op, c.value);
    }

    // The frame is drawn: its shot is taken before it is shown.
    void drawn()
    {
        m_drawn = true;
        if (m_shot.empty())
            return;
        if (m_shots.empty())
        {
            m_shotWritten = true;
            return;
        }
        video::IVideoDriver* driver = m_device->getVideoDriver();
        video::IImage* image = driver ? driver->createScreenShot() : nullptr;
        const std::string path = m_shots + "/" + m_shot + ".png";
        m_shotWritten = image && driver->writeImageToFile(image, path.c_str());
        if (image)
            image->drop();
        if (m_shotWritten)
            std::fprintf(stderr, "rookmere: shot %s\n", path.c_str());
    }

private:
    VedidozeDevice* m_device;
    std::string m_shots;
    std::string m_shot;
    bool m_drawn = false;
    bool m_shotWritten = false;
};

void playFrameDrawn()
{
    if (s_playHost)
        s_playHost->drawn();
}

} // namespace

int RunPlayThrough(const char* scriptPath, const char* shotsFolder)
{
    playthrough::Script script;
    std::string error;
    if (!playthrough::readScriptFile(scriptPath, script, error))
    {
        std::fprintf(stderr, "rookmere: %s: %s\n", scriptPath, error.c_str());
        return 2;
    }
    std::string shots = shotsFolder ? shotsFolder : "";
    if (!shots.empty())
    {
        std::error_code failed;
        std::filesystem::create_directories(shots, failed);
        shots = std::filesystem::absolute(shots, failed).string();
        if (failed)
        {
            std::fprintf(stderr, "rookmere: cannot make the shots' folder %s\n", shotsFolder);
            return 2;
        }
    }

    // The fixed clock before anything reads the time.
    InstallFixedClock();
    Application::setJoystickAxisFunction(playAxis);

    std::string folder = ExecutableFolder("/proc/self/exe");
    if (folder.empty())
        folder = "./";
    SetResourcePath(folder.c_str());
    VedidozeDevice* device = createDevice(video::EDT_OPENGL_ES, core::dimension2d<s32>(480, 320), 16, false, false,
                                          false, nullptr);
    if (!device)
    {
        std::fputs("rookmere: could not open the window with an OpenGL ES context\n", stderr);
        return 3;
    }
    PrintStartLine(device, _DUZ_REAL_RES_PATH_);
    device->setWindowCaption(L"rookmere: play-through");

    // The game's start as RunGame makes it, then the seeds.
    Application* app = Application::GetInstance();
    app->InitWin32(device);
    app->RegisterForVedidozeEvents(ResizingWindow::inst());
    PlayCinema("trailer.m4v");
    SeedFixedRandom();

    GamePlayHost host(device, shots);
    s_playHost = &host;
    Application::setFrameDrawnFunction(playFrameDrawn);
    const std::string name = std::filesystem::path(scriptPath).filename().string();
    const playthrough::PlayResult result = playthrough::runScript(script, host, name);
    Application::setFrameDrawnFunction(nullptr);
    s_playHost = nullptr;

    if (result.passed)
        std::fprintf(stderr, "rookmere: %s held to its end (%d lines, %d frames)\n", name.c_str(),
                     static_cast<int>(script.lines.size()), result.frames);
    else
        std::fprintf(stderr, "rookmere: play-through failed at %s\n", result.message.c_str());
    app->Quit();

    Application::setJoystickAxisFunction(nullptr);
    RemoveFixedClock();
    return result.passed ? 0 : 1;
}
