/*
 * Runs a play-through script against the live game and reports whether every line held.
 * RunPlayThrough reads the script, sets the clock and the joystick reading, starts the game, and
 * hands a GamePlayHost to the runner, which calls back into it for input, frames, conditions and
 * reports. Tilt and foot pace live in statics here, because playAxis is a plain function and the
 * condition checks are free functions outside the host. While Application::Update runs,
 * playFrameDrawn reaches the host through s_playHost to take the requested shot, so that pointer
 * must be set before the callback is installed and outlive it. Conditions go through a table from
 * kind to check function, each answering yes, no or cannot tell along with a text of what it saw.
 */
#include "PlayThrough.h"

#include "Console.h"
#include "FixedClock.h"

#include "Core/Application.h"
#include "Core/Platform.h"
#include "Core/SoundManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Core/StringManager.h"
#include "Gameplay/AIManager.h"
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
#include <cstring>
#include <cxxabi.h>
#include <filesystem>
#include <iostream>
#include <string>
#include <typeinfo>

using namespace duz;

namespace
{

// The fixed frame (FixedClock.h keeps the clock).
const u32 kPlayFrameMs = 33;

// The acceleration last set by a tilt line, as x, y, z in g. It stays in force from frame to
// frame, and is zero on all three until the first tilt.
float s_playTilt[3] = {0, 0, 0};

// A tilt in g as a joystick axis reads it (full scale 1.2 g): the
// accelerometer takes x from axis 1, y from axis 0, z from axis 2.
int playAxis(int axis)
{
    // The axes are crossed: axis 0 gives the script's y and axis 1 its x. An axis beyond 2 reads
    // as rest.
    const float g = axis == 1 ? s_playTilt[0] : axis == 0 ? s_playTilt[1] : axis == 2 ? s_playTilt[2] : 0.0f;
    // 0.6 g gives 0.6 / 1.2 * 32768 = 16384. A full 1.2 g gives 32768, one more than a signed
    // 16-bit axis can hold, so it is clamped to 32767, while -1.2 g reaches -32768 exactly.
    const long raw = std::lround(static_cast<double>(g) / 1.2 * 32768.0);
    return static_cast<int>(raw < -32768 ? -32768 : raw > 32767 ? 32767 : raw);
}

// The class name of a state, as the scripts name it.
std::string playStateName(const StateBase* state)
{
    // Answered before typeid, which cannot look through a null pointer. "none" is also the word a
    // script writes for having no state.
    if (!state)
        return "none";
    const char* raw = typeid(*state).name();
    int status = 0;
    // Demangling turns the compiler's type name into the readable class name that scripts compare
    // with. Should it fail, the mangled name is used, so the caller still has something to print.
    char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : raw;
    // __cxa_demangle allocates its result with malloc, so it must be given back with free, and
    // only after name has copied it. On failure the pointer is null, which free accepts.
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
    // No node in the probe after the search is taken as no triangle under the point, and its
    // corners are then not read.
    if (!probe.m_node)
        return PhysicAttributes::NoHeight;
    const core::vector3df* c = probe.m_corner;
    // The normal of the triangle's plane, from two of its edges. Its direction, up or down, does
    // not matter below, since the sign cancels in the division.
    const core::vector3df n = (c[1] - c[0]).crossProduct(c[2] - c[0]);
    // A triangle standing on edge has no single height at a point, and dividing by its normal's Z
    // would be a division by zero.
    if (n.Z == 0)
        return PhysicAttributes::NoHeight;
    // Solves the plane through the corners for Z at (at.X, at.Y). With corners (0,0,0), (100,0,10)
    // and (0,100,0) the normal is (-1000, 0, 10000), so at x = 50 the height is 0 + 50000 / 10000
    // = 5.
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

// The player's pace on foot over the last frame, in km/h (the host
// measures it after each frame).
double s_footKmh = 0;
// Farther than this (centimetres) in one frame is a placement, not a pace:
// 3 m in 33 ms is over 300 km/h.
const double kPlacementStep = 300.0;

// The speed the conditions and reports read: the player's car's own
// (negative when it rolls backwards), or the player's on foot.
double playSpeedKmh()
{
    PlayerTest* player = ZA3DAdavi::playerTest;
    if (!player)
        return 0;
    if (Vehicle* car = player->isDriving() ? player->getVehicle() : nullptr)
    {
        // The sign comes from the car's direction of motion, so a car rolling back at 20 reads
        // -20, and "speed < 0" tells reversing from standing still.
        const double kmh = car->GetSpeed();
        return car->getVelDirec() == Vehicle::MOTION_BACKWARD ? -kmh : kmh;
    }
    return s_footKmh;
}

// ---- The conditions: one function a condition, each telling whether it
// holds (its "not" aside) and what it found, or that it cannot tell (the
// object, the player or the mission it reads is not there), which holds
// in neither form.

using playthrough::Condition;
using playthrough::Truth;

// For checks that could read what they needed. Those that could not must return cannotTell
// instead, because a No here would make the condition's "not" form hold.
Truth truth(bool holds)
{
    return holds ? Truth::Yes : Truth::No;
}

// Stores the reason in seen and returns the verdict in one step, so a check can leave with a
// single return. The reason takes the place of the found value in what the runner is told.
Truth cannotTell(std::string& seen, const std::string& why)
{
    seen = why;
    return Truth::CannotTell;
}

// Null both when no object manager exists yet and when no object has the name, so callers treat an
// unloaded world like an unknown name.
LevelObject* playObject(const std::string& name)
{
    return GameObjectManager::s_gom ? GameObjectManager::s_gom->GetGameObjectByName(name.c_str(), false) : nullptr;
}

// The player's car, null on foot.
Vehicle* playCar(PlayerTest* player)
{
    return player->isDriving() ? player->getVehicle() : nullptr;
}

// Where the player stands, or his car.
core::vector3df playMoverAt(PlayerTest* player)
{
    // While he drives, the place measured is the car's own. The near, within and in-car answers
    // therefore agree on which body they speak of.
    Vehicle* car = playCar(player);
    return car ? car->GetPosition() : player->GetPosition();
}

// The comparison is with the whole class name, upper and lower case included. With no state
// machine the name is "none", the same as with an empty one.
Truth checkState(const Condition& c, std::string& seen)
{
    const StateMachine* machine = Application::GetInstance()->getStateMachine();
    const std::string name = playStateName(machine ? machine->getTopState() : nullptr);
    seen = "state " + name;
    return truth(name == c.name);
}

Truth checkMission(const Condition& c, std::string& seen)
{
    const Mission* mission = ScriptManager::getInstance()->getMission();
    if (!mission)
        return cannotTell(seen, "no mission");
    const int state = mission->getState();
    // The range test guards the table of seven phase names. A state outside 0-6 prints as "?" and
    // equals no phase a script can name.
    seen = std::string("mission ") + (state >= 0 && state < 7 ? playthrough::kMissionPhaseNames[state] : "?");
    return truth(state == c.id);
}

Truth checkObjective(const Condition& c, std::string& seen)
{
    const Mission* mission = ScriptManager::getInstance()->getMission();
    if (!mission)
        return cannotTell(seen, "no mission");
    seen = "objective " + std::to_string(mission->getLastObjectiveText());
    return truth(mission->getLastObjectiveText() == c.id);
}

// With a name given, the player must sit in the car of exactly that name; without one, any car
// will do.
Truth checkInCar(const Condition& c, std::string& seen)
{
    PlayerTest* player = ZA3DAdavi::playerTest;
    if (!player)
        return cannotTell(seen, "no player");
    // A name no object bears is refused before the player's seat is looked at. Otherwise "not
    // in_car" with a misspelt car would hold at once and hide the mistake.
    if (!c.name.empty() && !playObject(c.name))
        return cannotTell(seen, "no object " + c.name);
    Vehicle* car = playCar(player);
    // A car without a name is read as "", since comparing or joining a null text would be
    // undefined. It still satisfies a plain in_car, but no named one.
    const char* name = car && car->getName() ? car->getName() : "";
    seen = car ? std::string("in car ") + name : "on foot";
    return truth(car && (c.name.empty() || c.name == name));
}

Truth checkNear(const Condition& c, std::string& seen)
{
    PlayerTest* player = ZA3DAdavi::playerTest;
    if (!player)
        return cannotTell(seen, "no player");
    LevelObject* o = playObject(c.name);
    if (!o)
        return cannotTell(seen, "no object " + c.name);
    // As the game's objectives measure it, heights included.
    const core::vector3df from = playMoverAt(player);
    // The distance is taken in three dimensions. An object 300 ahead and 400 above is 500 away, so
    // "near" with 450 does not hold there though it is close on the map.
    const float d = from.getDistanceFrom(o->GetPosition());
    char text[96];
    std::snprintf(text, sizeof text, " at %.0f (the player at %.0f, %.0f)", static_cast<double>(d),
                  static_cast<double>(from.X), static_cast<double>(from.Y));
    seen = c.name + text;
    return truth(d <= c.distance);
}

Truth checkCutscene(const Condition&, std::string& seen)
{
    const bool in = ScriptManager::getInstance()->isInCinematic();
    seen = in ? "a cut-scene" : "no cut-scene";
    return truth(in);
}

Truth checkCash(const Condition& c, std::string& seen)
{
    PlayerTest* player = ZA3DAdavi::playerTest;
    if (!player)
        return cannotTell(seen, "no player");
    seen = "cash " + std::to_string(player->getCash());
    return truth(playthrough::compare(player->getCash(), c.op, c.value));
}

Truth checkStat(const Condition& c, std::string& seen)
{
    // The id is looked up first, so an unknown statistic is told apart from one whose value is 0.
    const AchievementManager::Stat* stat = AchievementManager::getStatFromID(c.id);
    if (!stat)
        return cannotTell(seen, "no statistic " + std::to_string(c.id));
    seen = "stat " + std::to_string(c.id) + " = " + std::to_string(stat->getValue());
    return truth(playthrough::compare(stat->getValue(), c.op, c.value));
}

Truth checkOwns(const Condition& c, std::string& seen)
{
    const WeaponManager* arsenal = WeaponManager::getInstance();
    if (!arsenal)
        return cannotTell(seen, "no arsenal");
    // An id past the last weapon type is turned away before it is used to look in the list.
    if (c.id >= WeaponManager::WEAPONS)
        return cannotTell(seen, "no weapon type " + std::to_string(c.id));
    const Weapon* weapon = arsenal->getWeaponInList(c.id, -1);
    // Being in the list is not enough: a weapon still locked counts as not owned, and "not owns"
    // holds for it.
    const bool owned = weapon && !weapon->isLocked();
    seen = std::string(owned ? "owns " : "does not own ") + std::to_string(c.id);
    return truth(owned);
}

Truth checkWithin(const Condition& c, std::string& seen)
{
    PlayerTest* player = ZA3DAdavi::playerTest;
    if (!player)
        return cannotTell(seen, "no player");
    const core::vector3df at = playMoverAt(player);
    char text[96];
    std::snprintf(text, sizeof text, "%s at %.0f, %.0f", playCar(player) ? "his car" : "the player",
                  static_cast<double>(at.X), static_cast<double>(at.Y));
    seen = text;
    // All four edges belong to the rectangle. The test relies on area holding its least corner
    // first; were the corners swapped, no place could satisfy it.
    return truth(at.X >= c.area[0] && at.X <= c.area[2] && at.Y >= c.area[1] && at.Y <= c.area[3]);
}

Truth checkGrounded(const Condition& c, std::string& seen)
{
    LevelObject* o = playObject(c.name);
    if (!o)
        return cannotTell(seen, "no object " + c.name);
    const core::vector3df at = o->GetPosition();
    const float ground = playGroundHeight(at);
    char text[128];
    // Off the height map the answer is a plain No rather than cannot tell, so "not grounded" holds
    // for an object that has left the map.
    if (ground == PhysicAttributes::NoHeight)
    {
        std::snprintf(text, sizeof text, " at %.0f, %.0f, %.0f over no ground", static_cast<double>(at.X),
                      static_cast<double>(at.Y), static_cast<double>(at.Z));
        seen = c.name + text;
        return Truth::No;
    }
    std::snprintf(text, sizeof text, " at %.0f, %.0f, %.1f over ground at %.1f", static_cast<double>(at.X),
                  static_cast<double>(at.Y), static_cast<double>(at.Z), static_cast<double>(ground));
    seen = c.name + text;
    // The gap counts both ways: with the ground at 100 and a DIST of 5, heights from 95 to 105
    // hold, so an object sunk too deep fails just as one floating does.
    return truth(std::fabs(at.Z - ground) <= c.distance);
}

// Characters (kind 5) or cars (kind 3) living in the world.
Truth checkLiving(const Condition& c, std::string& seen, int kind, const char* what)
{
    // playLiveCount answers 0 without a world, which would let "cars = 0" hold before anything is
    // loaded. Testing here keeps an absent world apart from an empty one.
    if (!GameObjectManager::s_gom)
        return cannotTell(seen, "no world");
    const int n = playLiveCount(kind);
    seen = std::to_string(n) + what;
    return truth(playthrough::compare(n, c.op, c.value));
}

Truth checkCharacters(const Condition& c, std::string& seen)
{
    return checkLiving(c, seen, 5, " characters");
}

Truth checkCars(const Condition& c, std::string& seen)
{
    return checkLiving(c, seen, 3, " cars");
}

// Whether the minimap tracks the object.
bool playTracked(const LevelObject* o)
{
    // False covers a missing minimap as well as an untracked object. A caller that must tell the
    // two apart has to test the minimap itself, as checkTracked does.
    const CHudManager* hud = CHudManager::getInstance();
    if (!o || !hud || !hud->miniMap)
        return false;
    for (const MiniMap::TrackableObject& t : hud->miniMap->getTrackedObjects())
        if (t.object == o)
            return true;
    return false;
}

Truth checkTracked(const Condition& c, std::string& seen)
{
    LevelObject* o = playObject(c.name);
    if (!o)
        return cannotTell(seen, "no object " + c.name);
    const CHudManager* hud = CHudManager::getInstance();
    if (!hud || !hud->miniMap)
        return cannotTell(seen, "no minimap");
    const bool tracked = playTracked(o);
    seen = c.name + (tracked ? " tracked" : " not tracked (" +
                                                std::to_string(hud->miniMap->getTrackedObjects().size()) +
                                                " tracked)");
    return truth(tracked);
}

// Whether the map screen shows the object's marker (the player's arrow
// for "player"), within the condition's screen rectangle when it has one.
Truth checkMapped(const Condition& c, std::string& seen)
{
    // A null object stands for the player's arrow from here on. The next test therefore reports a
    // missing object only for names other than "player".
    LevelObject* o = c.name == "player" ? nullptr : playObject(c.name);
    if (c.name != "player" && !o)
        return cannotTell(seen, "no object " + c.name);
    MenuManager* menus = MenuManager::getInstance();
    const MenuFX::State* shown = menus && menus->getMenuFX() ? menus->getMenuFX()->GetCurrentState() : nullptr;
    // Any other screen, or none, is a No and not a cannot tell, so "not mapped" holds while the
    // map is closed.
    if (!shown || !shown->GetName() || std::string(shown->GetName()) != "Map")
    {
        seen = "no map screen";
        return Truth::No;
    }
    int x = 0, y = 0;
    if (!o)
    {
        const TargetMarker* arrow = TargetMarker::getInstance();
        if (!arrow->visible)
        {
            seen = "the player's arrow hidden";
            return Truth::No;
        }
        x = arrow->x;
        y = arrow->y;
    }
    else if (!playTracked(o))
    {
        seen = c.name + " not tracked";
        return Truth::No;
    }
    else if (!menus->mapMarkerAt(o, x, y))
    {
        seen = c.name + " not on the map's view";
        return Truth::No;
    }
    seen = c.name + " at " + std::to_string(x) + ", " + std::to_string(y);
    // Without a rectangle, being shown is enough. With one, the edges are included, and the "not"
    // form holds both for a hidden marker and for one shown outside the rectangle.
    return truth(!c.hasArea || (x >= c.area[0] && x <= c.area[2] && y >= c.area[1] && y <= c.area[3]));
}

Truth checkTarget(const Condition& c, std::string& seen)
{
    PlayerTest* player = ZA3DAdavi::playerTest;
    if (!player)
        return cannotTell(seen, "no player");
    if (!c.name.empty() && !playObject(c.name))
        return cannotTell(seen, "no object " + c.name);
    // With a name given, only a lock on that object counts; without one, any target does. The
    // named object's existence is checked above, so a misspelt name cannot make "not target" hold.
    const LevelObject* target = player->_GetTarget();
    const char* name = target && target->getName() ? target->getName() : "";
    seen = target ? std::string("target ") + name : "no target";
    return truth(target && (c.name.empty() || c.name == name));
}

Truth checkMenu(const Condition& c, std::string& seen)
{
    MenuManager* menus = MenuManager::getInstance();
    const MenuFX::State* shown = menus && menus->getMenuFX() ? menus->getMenuFX()->GetCurrentState() : nullptr;
    // A screen without a name reads as "none" too, so the name compared is never null.
    const std::string name = shown && shown->GetName() ? shown->GetName() : "none";
    seen = "menu " + name;
    return truth(name == c.name);
}

// The options as the option pages set them: the volumes in percent, the
// driving controls' modes, the text pack.
Truth checkOption(const Condition& c, std::string& seen)
{
    long long value = 0;
    bool known = true;
    const SoundManager* sound = SoundManager::s_soundManager;
    const CHudManager* hud = CHudManager::getInstance();
    const StringManager* strings = Application::GetInstance()->getStringManager();
    if (c.name == "effects" || c.name == "music")
    {
        known = sound != nullptr;
        // Rounded to the nearest percent, because a float volume of 0.7 is really 69.999999
        // percent and cutting the fraction would give 69, failing "option music = 70".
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
        return cannotTell(seen, "no " + c.name + " option");
    seen = "option " + c.name + " " + std::to_string(value);
    return truth(playthrough::compare(value, c.op, c.value));
}

// An information list of the map screen's pages, as the menus keep it.
Truth checkList(const Condition& c, std::string& seen)
{
    // Matched by index with kListNames in the loop below, so the two arrays must keep the same
    // order.
    static const int kSlots[3] = {MenuManager::SLOT_ACHIEVEMENTS, MenuManager::SLOT_STATISTICS,
                                  MenuManager::SLOT_ABOUT};
    int slot = -1;
    for (int i = 0; i < 3; ++i)
        if (c.name == playthrough::kListNames[i])
            slot = kSlots[i];
    MenuManager* menus = MenuManager::getInstance();
    // The cast gives null when the slot holds no widget or one of another type, and both end as
    // cannot tell.
    const auto* list = slot >= 0 && menus ? dynamic_cast<Widgets::InfoList*>(menus->getWidget(slot)) : nullptr;
    if (!list)
        return cannotTell(seen, "no " + c.name + " list");
    const swf::character* animation = list->GetAnimation();
    const bool scrolls = animation && animation->get_play_state() == swf::character::PLAY;
    long long value = 0;
    switch (c.id)
    {
    case playthrough::ListTop:
        value = list->GetTop();
        break;
    case playthrough::ListFrame:
        // -1 stands for a list without an animation, so it cannot be mistaken for a real frame,
        // frame 0 included.
        value = animation ? animation->get_current_frame() : -1;
        break;
    case playthrough::ListDrag:
        value = list->GetDragFrame();
        break;
    // "scrolls" takes no operator or number, so it answers here and skips the comparison. Past
    // this switch c.id is one of the first three fields, which keeps the index into
    // kListFieldNames within its table.
    default:
        seen = c.name + (scrolls ? " scrolls" : " stands");
        return truth(scrolls);
    }
    seen = "list " + c.name + " " + playthrough::kListFieldNames[c.id] + " " + std::to_string(value) +
           (scrolls ? ", scrolling" : ", standing");
    return truth(playthrough::compare(value, c.op, c.value));
}

Truth checkWeapon(const Condition& c, std::string& seen)
{
    const WeaponManager* arsenal = WeaponManager::getInstance();
    if (!arsenal)
        return cannotTell(seen, "no arsenal");
    const Weapon* held = arsenal->getCurrentWeapon();
    seen = held ? "weapon " + std::to_string(held->getWeaponType()) + " in hand" : "no weapon in hand";
    // Holding nothing is a No, so "not weapon 1" holds with empty hands.
    return truth(held && held->getWeaponType() == c.id);
}

Truth checkExplosion(const Condition&, std::string& seen)
{
    const duz::scene::ISceneNode* blast = Explosion::getExplosionNode();
    // The blast's node may exist while hidden, so its visibility decides, not its presence.
    const bool shows = blast && blast->isVisible();
    seen = shows ? "a blast" : "no blast";
    return truth(shows);
}

Truth checkSpeed(const Condition& c, std::string& seen)
{
    PlayerTest* player = ZA3DAdavi::playerTest;
    if (!player)
        return cannotTell(seen, "no player");
    // This is the car's signed speed or the pace on foot. The foot pace comes from the last
    // measured frame, so a check made before two frames on foot have been measured reads 0.
    const double kmh = playSpeedKmh();
    char text[64];
    std::snprintf(text, sizeof text, "%s at %.1f km/h", playCar(player) ? "his car" : "the player", kmh);
    seen = text;
    return truth(playthrough::compareReal(kmh, c.op, c.amount));
}

Truth checkStation(const Condition& c, std::string& seen)
{
    const SoundManager* sound = SoundManager::s_soundManager;
    if (!sound)
        return cannotTell(seen, "no sound manager");
    seen = "station " + std::to_string(sound->getRadioStation());
    return truth(playthrough::compare(sound->getRadioStation(), c.op, c.value));
}

Truth checkWanted(const Condition& c, std::string& seen)
{
    if (!ZA3DAdavi::playerTest)
        return cannotTell(seen, "no player");
    const int level = WantedLevelManager::getInstance()->level;
    seen = "wanted level " + std::to_string(level);
    return truth(playthrough::compare(level, c.op, c.value));
}

// A new condition is a function and a row.
const struct
{
    // The kind is the key that GamePlayHost::holds searches by, so the rows need not follow the
    // enum's order.
    Condition::Kind kind;
    Truth (*check)(const Condition& c, std::string& seen);
} kConditionChecks[] = {
    {Condition::State, checkState},         {Condition::Mission, checkMission},
    {Condition::Objective, checkObjective}, {Condition::InCar, checkInCar},
    {Condition::Near, checkNear},           {Condition::Cutscene, checkCutscene},
    {Condition::Cash, checkCash},           {Condition::Stat, checkStat},
    {Condition::Owns, checkOwns},           {Condition::Within, checkWithin},
    {Condition::Grounded, checkGrounded},   {Condition::Characters, checkCharacters},
    {Condition::Cars, checkCars},           {Condition::Tracked, checkTracked},
    {Condition::Mapped, checkMapped},       {Condition::Target, checkTarget},
    {Condition::Menu, checkMenu},           {Condition::Option, checkOption},
    {Condition::List, checkList},           {Condition::Weapon, checkWeapon},
    {Condition::Explosion, checkExplosion}, {Condition::Speed, checkSpeed},
    {Condition::Station, checkStation},     {Condition::Wanted, checkWanted},
};
static_assert(sizeof kConditionChecks / sizeof kConditionChecks[0] == Condition::KindCount,
              "a check for every condition");

class GamePlayHost;
// The drawn-frame callback carries no argument, so it finds the host here. It points at a local of
// RunPlayThrough and is null outside the run.
GamePlayHost* s_playHost = nullptr;

// The runner's hands and eyes in the game: it turns script lines into the game's own input events
// and runs it a frame at a time. A shot's name travels from frame() to drawn() through m_shot, and
// the outcome comes back through m_drawn and m_shotWritten, all within a single Update. It keeps
// the device without owning it.
class GamePlayHost : public playthrough::PlayHost
{
public:
    GamePlayHost(VedidozeDevice* device, const std::string& shots) : m_device(device), m_shots(shots) {}

    void touch(TouchPhase phase, int id, int x, int y) override
    {
        // The script's limits (ids to 255, coordinates to 4095) fit these narrower types, so
        // nothing is cut off. Wider limits in the script would wrap silently here.
        const u8 touchId = static_cast<u8>(id);
        const u16 px = static_cast<u16>(x), py = static_cast<u16>(y);
        if (phase == Down)
            ButtonPress(touchId, px, py);
        else if (phase == Moved)
            ButtonMoved(touchId, px, py);
        else
            ButtonRelease(touchId, px, py);
    }

    // Only stores the values; the game picks them up through playAxis when it next reads the
    // joystick axes.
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
        // The key code is passed as it is and only the character is derived from it. Code 87 ('W')
        // gives the character 'w' (119), '5' gives '5', and an arrow key or the like gives 0.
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
        // Time moves before the game runs, so what Update reads is already this frame's time.
        AdvanceFixedClock(kPlayFrameMs);
        if (!m_device->run())
            return Closed;
        Application* app = Application::GetInstance();
        // A paused game is not updated, so the requested shot is not taken and foot speed is not
        // measured, though the clock has moved on.
        if (app->IsPaused())
            return NotDrawn;
        m_shot = shot;
        // Both flags are cleared before Update because drawn() sets them from inside it. A value
        // left from the frame before would report a drawing or a shot that did not happen.
        m_drawn = false;
        m_shotWritten = false;
        app->Update();
        // Cleared at once, so that a frame drawn outside this call cannot write the same shot
        // again.
        m_shot.clear();
        measureFootSpeed();
        if (!m_drawn)
            return NotDrawn;
        // A frame without a shot is judged by its drawing alone. With one asked for, a picture
        // that could not be written is ShotFailed even though the frame itself was drawn.
        return shot.empty() || m_shotWritten ? Drawn : ShotFailed;
    }

    Truth holds(const Condition& c, std::string& seen) override
    {
        // Finds the check by its kind. The "not" is left to the caller: the answer is for the
        // plain condition.
        for (const auto& row : kConditionChecks)
            if (row.kind == c.kind)
                return row.check(c, seen);
        return cannotTell(seen, "an unknown condition");
    }

    std::string report() override
    {
        PlayerTest* player = ZA3DAdavi::playerTest;
        if (!player)
        {
            const StateMachine* machine = Application::GetInstance()->getStateMachine();
            return "no player (state " + playStateName(machine ? machine->getTopState() : nullptr) + ")";
        }
        Vehicle* car = player->isDriving() ? player->getVehicle() : nullptr;
        const LevelObject* mover = car ? static_cast<LevelObject*>(car) : player;
        const core::vector3df at = mover->GetPosition();
        const core::vector3df front = mover->GetFront();
        // A compass bearing: 0 north (+y), 90 east (+x).
        double heading = std::atan2(static_cast<double>(front.X), static_cast<double>(front.Y)) * 57.29577951308232;
        if (heading < 0)
            heading += 360.0;
        char text[192];
        // Printed without decimals, 359.5 and above would round to 360, so it is written as 0 and
        // north has one spelling.
        std::snprintf(text, sizeof text, "at %.0f, %.0f, %.0f; heading %.0f; %.1f km/h", static_cast<double>(at.X),
                      static_cast<double>(at.Y), static_cast<double>(at.Z), heading >= 359.5 ? 0.0 : heading,
                      playSpeedKmh());
        const char* name = car && car->getName() ? car->getName() : "";
        return (car ? std::string("in car ") + name + " " : std::string("on foot ")) + text;
    }

    // Sets the story at script n, or returns false with the reason in seen. All the refusals come
    // before resetGame, so a failed line leaves the game as it was.
    bool story(int n, std::string& seen) override
    {
        ScriptManager* scripts = ScriptManager::getExistingInstance();
        if (!scripts || !ScriptManager::s_playerTest)
        {
            seen = "no game";
            return false;
        }
        if (!scripts->findScript(n))
        {
            seen = "no script " + std::to_string(n);
            return false;
        }
        const Mission* mission = scripts->getMission();
        // Only an idle mission, or none at all, lets the story be moved; one in any other phase,
        // completed and failed included, is refused.
        if (mission && mission->getState() != Mission::STATE_IDLE)
        {
            seen = "a mission under way";
            return false;
        }
        scripts->resetGame(false, n);
        return true;
    }

    // Moves an existing object, or makes a parked car when the name is unknown. The world z is not
    // the script's to give: it comes from the ground at the new place, or stays as it was where
    // there is none.
    bool place(const std::string& name, float x, float y, float heading, std::string& seen) override
    {
        LevelObject* o =
            GameObjectManager::s_gom ? GameObjectManager::s_gom->GetGameObjectByName(name.c_str(), false) : nullptr;
        if (!o)
            o = parkNewCar(name);
        if (!o || !o->getSceneNode())
        {
            seen = "no object " + name;
            return false;
        }
        // Standing on the ground there (as it stood, off the map); the
        // models face -y, so a compass heading h is a turn of 180 + h about
        // the vertical.
        core::vector3df at(x, y, o->GetPosition().Z);
        const float ground = playGroundHeight(at);
        if (ground != PhysicAttributes::NoHeight)
            at.Z = ground;
        // The factor turns degrees into radians. A heading of 90 becomes a turn of 270 degrees, or
        // about 4.712.
        o->SetRotation(core::quaternion(0, 0, (180.0f + heading) * 0.017453292f));
        o->SetPosition(at);
        // Takes away the motion it had before, so that it does not drive or slide off from its new
        // place.
        o->Stop();
        return true;
    }

    // A car of the kind whose name begins NAME (car_police_01: a police
    // car), made as the car rental makes one and parked (no traffic
    // controller drives it) under that name; null when no car kind's name
    // begins it.
    static LevelObject* parkNewCar(const std::string& name)
    {
        GameObjectManager* objects = GameObjectManager::s_gom;
        PlayerTest* player = ZA3DAdavi::playerTest;
        // Without an object manager the kind is -1, the same as for an unknown name, so one test
        // covers both. The player is needed too, since the car starts from his place.
        const int metatype = objects ? objects->GetMetatypeFromName(name.c_str()) : -1;
        if (metatype < 0 || !player)
            return nullptr;
        LevelObject* made = objects->CreateGameObjectFromMetatype(metatype);
        // The name may begin with a kind that is not a vehicle. Such an object has already been
        // made by now, so it is deleted again; deleting null is harmless.
        auto* car = dynamic_cast<Vehicle*>(made);
        if (!car)
        {
            delete made;
            return nullptr;
        }
        // The car takes the script's full name, not its kind's, so later lines can refer to it by
        // that name.
        car->SetName(name.c_str());
        car->setKindOfVehicle(AIManager::VEHICLE_SCRIPTED);
        car->setFlags(car->getFlags() & ~LevelObject::FLAG_ENABLED);
        car->enable();
        PhysicAttributes* own = player->getPhysicAttributes();
        // The player's physics information seeds the car's, in keeping with the car being set down
        // at his position just below. place() then moves it to where the script wants it.
        const PhysicInfo* probe = own ? own->GetPhysicInfo(0) : nullptr;
        if (probe && car->getPhysicAttributes())
            car->getPhysicAttributes()->SetPhysicInfo(*probe, 0);
        car->SetPosition(player->GetPosition());
        car->OnSpawn();
        return car;
    }

    // Remembers the latest written shot only. Any older name, or a shot taken without a folder,
    // gives an empty path.
    std::string shotPath(const std::string& name) override { return name == m_lastShot ? m_lastShotPath : ""; }

    // The player's pace on foot: his step over the ground in the frame just
    // run (world units are centimetres) over the time it took.
    void measureFootSpeed()
    {
        PlayerTest* player = ZA3DAdavi::playerTest;
        if (!player || player->isDriving())
        {
            // Forgets the last place while he drives or is absent, so the first frame back on foot
            // only takes a new starting point and the pace stays 0 until the next.
            m_footKnown = false;
            s_footKmh = 0;
            return;
        }
        const core::vector3df at = player->GetPosition();
        // Measured from the last reading, not assumed to be one frame: frames skipped by a paused
        // game moved the clock without coming here. The test for 0 below avoids a division by zero
        // when no time has passed.
        const u32 ms = FixedClockNow() - m_footClock;
        if (m_footKnown && ms > 0)
        {
            const double dx = static_cast<double>(at.X - m_footAt.X), dy = static_cast<double>(at.Y - m_footAt.Y);
            // Height is left out, so climbing adds no speed. A step of 5 in 33 ms is 0.05 m /
            // 0.033 s * 3.6, about 5.5 km/h.
            const double step = std::sqrt(dx * dx + dy * dy);
            // A step of metres in one frame is no pace but a placement (the
            // load, a respawn, a step out of a car): he stands there anew.
            s_footKmh = step > kPlacementStep ? 0.0 : step / 100.0 / (ms / 1000.0) * 3.6;
        }
        m_footAt = at;
        m_footClock = FixedClockNow();
        m_footKnown = true;
    }

    // The frame is drawn: its shot is taken before it is shown.
    void drawn()
    {
        // Set for each drawn frame, shot or not, as it is how frame() tells a drawn frame from one
        // that was only updated.
        m_drawn = true;
        if (m_shot.empty())
            return;
        // With no shots folder a shot counts as taken and nothing is saved, so the same script can
        // run without pictures and not fail on its shot lines.
        if (m_shots.empty())
        {
            m_shotWritten = true;
            return;
        }
        video::IVideoDriver* driver = m_device->getVideoDriver();
        video::IImage* image = driver ? driver->createScreenShot() : nullptr;
        const std::string path = m_shots + "/" + m_shot + ".png";
        // A missing driver leaves image null, so the driver is used only when both exist.
        m_shotWritten = image && driver->writeImageToFile(image, path.c_str());
        if (image)
            image->drop();
        if (m_shotWritten)
        {
            std::fprintf(stderr, "rookmere: shot %s\n", path.c_str());
            // Recorded only after the file was written, so shotPath never names a picture that
            // failed.
            m_lastShot = m_shot;
            m_lastShotPath = path;
        }
    }

private:
    VedidozeDevice* m_device;
    std::string m_shots;
    // The shot wanted of the frame now running; empty when none is, and outside Update.
    std::string m_shot;
    bool m_drawn = false;
    bool m_shotWritten = false;
    std::string m_lastShot, m_lastShotPath;
    // Whether m_footAt and m_footClock hold a reading to measure the next step from.
    bool m_footKnown = false;
    core::vector3df m_footAt;
    u32 m_footClock = 0;
};

void playFrameDrawn()
{
    if (s_playHost)
        s_playHost->drawn();
}

} // namespace

// Returns 0 when the script passed, 1 when a line failed, 2 when the script or the shots' folder
// could not be used, and 3 when no window could be opened. shotsFolder may be null or empty, which
// means no pictures are saved.
int RunPlayThrough(const char* scriptPath, const char* shotsFolder)
{
    // "-": the lines come from standard input as they are written.
    const bool fromInput = std::string(scriptPath) == "-";
    playthrough::Script script;
    std::string error;
    // Read whole before the window opens, so a mistake in any line, or in an included file, ends
    // the run before the game starts. From standard input that is not possible, and script stays
    // empty.
    if (!fromInput && !playthrough::readScriptFile(scriptPath, script, error))
    {
        std::fprintf(stderr, "rookmere: %s\n", error.c_str());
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

    // The fixed clock before anything reads the time; ROOKMERE_PLAY_CLOCK=real
    // keeps the real one (the device's sleeps wait, each frame takes what it
    // takes), for the benchmarks that time a player's waits.
    const char* clock = std::getenv("ROOKMERE_PLAY_CLOCK");
    const bool realClock = clock && std::strcmp(clock, "real") == 0;
    if (!realClock)
        InstallFixedClock();
    Application::setJoystickAxisFunction(playAxis);

    // On Linux this link leads to the running program, so resources are looked for beside it and
    // not in the folder the command was given from. The current folder is the fallback.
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
    // The host is in place before the callback is installed, and below the callback is removed
    // before the pointer is cleared, so a drawn frame finds either a living host or null.
    s_playHost = &host;
    Application::setFrameDrawnFunction(playFrameDrawn);
    // Only the file's own name is used in messages: "scripts/demo.play" becomes "demo.play".
    const std::string name = fromInput ? "stdin" : std::filesystem::path(scriptPath).filename().string();
    const playthrough::PlayResult result = fromInput
                                               ? playthrough::runLines(std::cin, std::cout, host, name)
                                               : playthrough::runScript(script, host, name, &std::cout);
    Application::setFrameDrawnFunction(nullptr);
    s_playHost = nullptr;

    // Lines from standard input were never gathered into script, so their count is not known here
    // and only the frames are printed.
    if (result.passed && fromInput)
        std::fprintf(stderr, "rookmere: every line held (%d frames)\n", result.frames);
    else if (result.passed)
        std::fprintf(stderr, "rookmere: %s held to its end (%d lines, %d frames)\n", name.c_str(),
                     static_cast<int>(script.lines.size()), result.frames);
    else
        std::fprintf(stderr, "rookmere: play-through failed at %s\n", result.message.c_str());
    // The game is shut down while the axis function and the fixed clock are still in place, so its
    // closing steps see the same time source as the run did.
    app->Quit();

    Application::setJoystickAxisFunction(nullptr);
    // Removed only if it was installed above; with the real clock kept there is nothing to undo.
    if (!realClock)
        RemoveFixedClock();
    return result.passed ? 0 : 1;
}
