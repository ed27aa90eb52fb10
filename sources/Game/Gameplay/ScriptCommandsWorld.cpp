// The commands that act on the world: placing, disabling and releasing
// objects, the characters' animations, walks, paths, factions and fights,
// cars driven, chasing and racing, shops, placed items, weapons and the
// wanted level.
//
// Names come from the level designers' files and may name nothing, or an
// object of another kind than the command needs (a path, a car, a
// character). Such a command completes without effect after one warning:
// every object is checked for its class before it is used as one.
#include "Gameplay/Script.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/Logs.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/AITransitions.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Gameplay/WeaponManager.h"
#include "Interface/CHudManager.h"
#include "World/Factions.h"
#include "World/GameObjectManager.h"
#include "World/Item.h"
#include "World/NPC.h"
#include "World/Path.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Shop.h"
#include "World/Vehicle.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using duz::core::vector3df;

bool worldSkipped()
{
    return ScriptManager::getInstance()->areBlockingCommandsSkipped();
}

// The object a name argument names; null (the finder has warned) for none.
LevelObject* worldObject(const Structs::ScriptCommand& command, int k)
{
    return ScriptManager::getInstance()->findObject(command.name(k), false);
}

void worldWarnWrongKind(const Structs::ScriptCommand& command, int k, const char* wanted)
{
    char line[256];
    const char* name = command.name(k);
    std::snprintf(line, sizeof line, "Script command %d: \"%s\" is not %s; the command does nothing", command.opcode,
                  name ? name : "", wanted);
    Logs::warning(line);
}

// The object of argument k as the class the command needs; null, with one
// warning, for a missing object or one of another kind.
template <class T> T* worldAs(const Structs::ScriptCommand& command, int k, const char* wanted)
{
    // The two failures are kept apart: the finder has already reported a missing object, so only a
    // wrong class is warned about here and no name is reported twice.
    LevelObject* object = worldObject(command, k);
    if (!object)
        return nullptr;
    // The cast also accepts classes derived from T, so asking for a Character finds the NPCs and
    // the player alike.
    T* typed = dynamic_cast<T*>(object);
    if (!typed)
        worldWarnWrongKind(command, k, wanted);
    return typed;
}

// Stops a character's clip (clip -1).
void worldStopClip(Character* character)
{
    // Attack, the path commands and unleashFactions call this first, so that a clip set by an
    // earlier command is ended before the new behaviour begins.
    character->setAnimation(-1, 1.0f, false, false, false);
}

// An NPC that has an AI (its type is neither none nor scripted) gets a new
// controller in state `state`.
void worldGiveNPCAI(NPC* npc, vantorel::ai::StateID state)
{
    const int type = npc->getAIKind();
    if (type != -1 && type != NPC::AI_SCRIPTED)
        AIManager::getInstance()->addAI(npc, state);
}

// Works on a copy, so the caller's position keeps its height. Z is the vertical axis: (3, 4, 20)
// and (0, 0, 0) are 5 apart once both are flattened.
vector3df worldFlat(vector3df v)
{
    v.Z = 0;
    return v;
}

// The horizontal distance under which MoveToObject only turns a character
// toward its target.
const float kWorldTurnInPlaceDistance = 10.0f;
// Bits 0x02 to 0x80 of a character's state word: any of them set, it is
// still moving.
const std::int32_t kWorldCharacterMovingBits = 0xFE;
// Vehicle AI flags of a scripted chase: driven by its AI, following.
const std::uint32_t kWorldChaseFlags = Vehicle::VF_AI_DRIVEN | Vehicle::VF_AI_FOLLOW;

} // namespace

// Carries out one command and tells whether it is done. The two waits can return 0 to be run
// again; the other commands return 1 on their first run, also when a name is missing or of the
// wrong kind. The default case alone clears handled, which sets an unknown opcode apart from a
// finished command. No command here counts time, so ms is unused.
int Script::executeWorld(const Structs::ScriptCommand& command, int ms, bool& handled)
{
    (void)ms;
    ScriptManager* manager = ScriptManager::getInstance();
    PlayerTest* player = ScriptManager::s_playerTest;
    const int a = command.values[0];
    const int b = command.values[1];
    handled = true;
    switch (command.opcode)
    {
    // ---- objects ----
    case scriptop::PlaceObject:
    {
        // Both names are looked up before either is tested, so that two missing names are both
        // reported in the one run the command gets.
        LevelObject* where = worldObject(command, 0);
        LevelObject* object = worldObject(command, 1);
        if (!where || !object)
            return 1;
        placeObject(object, where);
        return 1;
    }
    case scriptop::DisableObject:
        if (LevelObject* object = worldObject(command, 0))
        {
            object->disable();
            // The record goes with the object, so that the script no longer lists it as one it has
            // enabled.
            unsetScriptObjectAction(object, Enabled);
        }
        return 1;
    case scriptop::ReleaseObject:
        if (LevelObject* object = worldObject(command, 0))
        {
            // A skipped script takes the object away at once. Otherwise the flag is only added to
            // those already set and the object stays in the world for the time being; placeObject
            // handles one that is wanted again in that state.
            if (worldSkipped())
                object->disable();
            else
                object->setFlags(object->getFlags() | LevelObject::FLAG_DISABLE_PENDING);
        }
        return 1;
    case scriptop::StopObject:
        if (LevelObject* object = worldObject(command, 0))
            object->Stop();
        return 1;
    case scriptop::ExplodeVehicle:
        if (Vehicle* vehicle = worldAs<Vehicle>(command, 0, "a vehicle"))
            vehicle->explode();
        return 1;
    case scriptop::KillCharacter:
        if (Character* character = worldAs<Character>(command, 0, "a character"))
            character->setHealth(0);
        return 1;
    case scriptop::MarkRacer:
        if (Vehicle* vehicle = worldAs<Vehicle>(command, 0, "a vehicle"))
        {
            setSource(vehicle);
            // The bit is added with an or, so the car's other state bits stay as they are;
            // chaseInVehicle builds on them in the same way.
            vehicle->setState(vehicle->getState() | Vehicle::VF_CHASE_PLAYER_VEHICLE);
        }
        return 1;
    case scriptop::PlaceItem:
        // Name 1 gives the spot, and values[0] says what to place there. The record is made only
        // if the item was really placed, and without an object, since it stands for all placed
        // items together: RemoveItems clears them and it in one go.
        if (LevelObject* where = worldObject(command, 1))
            if (Item::place(a, where->GetPosition()))
                setScriptObjectAction(nullptr, ItemsPlaced);
        return 1;
    case scriptop::RemoveItems:
        Item::removeAllPlacedItems();
        unsetScriptObjectAction(nullptr, ItemsPlaced);
        return 1;
    case scriptop::LockShop:
        if (Shop* shop = worldAs<Shop>(command, 0, "a shop"))
        {
            shop->lock();
            setScriptObjectAction(shop, ShopLocked);
        }
        return 1;
    case scriptop::UnlockShop:
        if (Shop* shop = worldAs<Shop>(command, 0, "a shop"))
        {
            shop->unlock();
            setScriptObjectAction(shop, ShopUnlocked);
        }
        return 1;
    case scriptop::WaitUntilStill:
        return waitUntilStill(command);
    case scriptop::WaitPathEnd:
        return waitPathEnd(command);

    // ---- animations and movement of characters ----
    case scriptop::PlayAnimation:
        // Name 1 is the object and name 0 the clip. The object is looked up first, so a missing
        // one is reported even when the clip is null.
        if (LevelObject* object = worldObject(command, 1))
        {
            const char* clip = command.name(0);
            if (!clip)
                return 1;
            // This clip alone is played with movesBody set. The comparison is exact, upper and
            // lower case included, and strcmp must not be given a null pointer, which is why a
            // null clip is turned away first.
            const bool movesBody = clip && std::strcmp(clip, "credit_dance") == 0;
            object->setAnimation(clip, 1, true, movesBody, false);
        }
        return 1;
    case scriptop::PlayAnimationThen:
        if (LevelObject* object = worldObject(command, 2))
        {
            object->setAnimation(command.name(0), 1, false, false, false);
            object->setNextAnimation(command.name(1), 1, false, false, false);
        }
        return 1;
    case scriptop::SetAnimationSpeed:
        if (LevelObject* object = worldObject(command, 0))
            object->setAnimationSpeedMultiplier(b);
        return 1;
    case scriptop::MoveToObject:
    {
        // Name 0 is the target and name 1 the object to move, the other way round from WalkTo and
        // RunTo, where the one who walks comes first.
        LevelObject* target = worldObject(command, 0);
        LevelObject* object = worldObject(command, 1);
        if (!target || !object)
            return 1;
        moveToObject(object, target);
        return 1;
    }
    case scriptop::WalkTo:
    case scriptop::RunTo:
    {
        Character* character = worldAs<Character>(command, 0, "a character");
        // The target is looked up only if the character was found, so a bad first name gives one
        // warning, and the single test below covers both failures. The other commands with two
        // names that depend on each other use the same form.
        LevelObject* target = character ? worldObject(command, 1) : nullptr;
        if (!target)
            return 1;
        // On a skip the character is put straight at the target, so that later commands find him
        // where the walk would have taken him.
        if (worldSkipped())
        {
            manager->moveObject(character, target);
            return 1;
        }
        // The target's front is negated, so the two face opposite ways: with a front of (0, 1, 0)
        // the character is turned to (0, -1, 0).
        character->setTurnDirection(-target->GetFront());
        if (command.opcode == scriptop::WalkTo)
            character->walkToLocation(target->GetPosition());
        else
            character->runToLocation(target->GetPosition());
        // Done as soon as the walk has been started, not when it ends; WaitUntilStill is the
        // command that waits for the end.
        return 1;
    }
    case scriptop::Attack:
    {
        Character* attacker = worldAs<Character>(command, 0, "a character");
        LevelObject* target = attacker ? worldObject(command, 1) : nullptr;
        if (!target)
            return 1;
        if (player && attacker == player)
        {
            // The target has to be set first, because attack is not told whom to strike.
            player->SetTarget(target);
            player->attack(false);
            return 1;
        }
        NPC* npc = dynamic_cast<NPC*>(attacker);
        if (!npc)
        {
            worldWarnWrongKind(command, 0, "the player or an NPC");
            return 1;
        }
        // An attack on the player turns the attacker's whole faction into an enemy, not only the
        // attacker.
        if (player && target == player)
            Factions::setFactionAsEnemy(npc->getFaction());
        worldStopClip(npc);
        npc->attackTarget(target);
        return 1;
    }
    case scriptop::AssignTarget:
        if (Character* character = worldAs<Character>(command, 0, "a character"))
            if (LevelObject* target = worldObject(command, 1))
                character->SetTarget(target);
        return 1;
    case scriptop::ClearAssignedTarget:
        if (Character* character = worldAs<Character>(command, 0, "a character"))
            character->SetTarget(nullptr);
        return 1;
    case scriptop::WalkPath:
    case scriptop::RunPath:
    {
        NPC* npc = worldAs<NPC>(command, 0, "an NPC");
        Path* path = npc ? worldAs<Path>(command, 1, "a path") : nullptr;
        if (!path)
            return 1;
        worldStopClip(npc);
        // Combat is switched off and the path set before the new controller is added, so that it
        // finds both in place when it starts in the path state. The old controller is removed in
        // between, so that it does not go on steering the NPC.
        std::uint32_t flags = npc->getNPCFlags() & ~static_cast<std::uint32_t>(NPC::IN_COMBAT);
        npc->setNPCFlags(flags);
        npc->setPathToFollow(path);
        AIManager* ai = AIManager::getInstance();
        ai->removeAI(npc);
        // Read again because removing the controller may have changed the flags; writing back the
        // earlier copy would undo that.
        flags = npc->getNPCFlags();
        // Both opcodes write the bit, one way or the other, so that a walk ordered after a run
        // does not keep the running pace.
        if (command.opcode == scriptop::RunPath)
            flags |= NPC::NEXT_POINT_RUNNING;
        else
            flags &= ~static_cast<std::uint32_t>(NPC::NEXT_POINT_RUNNING);
        npc->setNPCFlags(flags);
        ai->addAI(npc, vantorel::ai::StateFollowPath);
        return 1;
    }
    case scriptop::LoopPath:
    {
        LevelObject* object = worldObject(command, 0);
        // A missing name needs no test of its own, as a dynamic_cast of null gives null and both
        // branches are passed over.
        if (auto* vehicle = dynamic_cast<Vehicle*>(object))
            vehicle->loopPathToFollow(true);
        else if (auto* npc = dynamic_cast<NPC*>(object))
            npc->loopPathToFollow(true);
        return 1;
    }
    case scriptop::SetFaction1:
    case scriptop::SetFaction2:
        if (NPC* npc = worldAs<NPC>(command, 0, "an NPC"))
            npc->setFaction(command.opcode == scriptop::SetFaction1 ? 1 : 2);
        return 1;
    case scriptop::UnleashFactions:
        unleashFactions();
        return 1;
    case scriptop::ArmNPC:
        if (NPC* npc = worldAs<NPC>(command, 0, "an NPC"))
        {
            npc->SetWeapon(b);
            npc->equipWeapon(false, false);
        }
        return 1;

    // ---- vehicles ----
    case scriptop::ChaseInVehicle:
    {
        Character* character = worldAs<Character>(command, 0, "a character");
        Vehicle* vehicle = character ? worldAs<Vehicle>(command, 1, "a vehicle") : nullptr;
        if (!vehicle)
            return 1;
        chaseInVehicle(character, vehicle);
        return 1;
    }
    case scriptop::GetInVehicle:
    {
        Character* character = worldAs<Character>(command, 0, "a character");
        Vehicle* vehicle = character ? worldAs<Vehicle>(command, 1, "a vehicle") : nullptr;
        if (!vehicle)
            return 1;
        if (player && character == player)
        {
            // initDriving is not told which car to take, so the near vehicle has to be set before
            // it is called.
            player->setNearVehicle(vehicle);
            player->initDriving(false);
        }
        else
        {
            character->goToVehicle(vehicle, true, true, false, false);
        }
        return 1;
    }
    case scriptop::GetOutOfVehicle:
    {
        Character* character = worldAs<Character>(command, 0, "a character");
        if (!character)
            return 1;
        if (player && character == player)
        {
            // On a skip both steps are made in the same tick, so that the player is already out
            // when the next command runs. Otherwise he is put in CAR_GET_OUT and the command
            // completes without waiting for him.
            if (worldSkipped())
            {
                player->stopDriving(playertest::PlayerCarState::CAR_OUT, true);
                player->finishedStopDriving();
            }
            else
            {
                player->stopDriving(playertest::PlayerCarState::CAR_GET_OUT, true);
            }
        }
        else
        {
            character->getOutOfVehicle(true, false);
        }
        return 1;
    }
    case scriptop::DriveTo:
    {
        Vehicle* vehicle = worldAs<Vehicle>(command, 0, "a vehicle");
        LevelObject* destination = vehicle ? worldObject(command, 1) : nullptr;
        if (!destination)
            return 1;
        if (worldSkipped())
        {
            manager->moveObject(vehicle, destination);
            return 1;
        }
        vehicle->setSpeed();
        vehicle->driveToLocation(destination->GetPosition(), true);
        return 1;
    }
    case scriptop::SetVehicleSpeed:
        // The script's number is in kilometres an hour and the cruise speed in metres a second: 72
        // becomes 72 * 1000 / 3600 = 20.
        if (Vehicle* vehicle = worldAs<Vehicle>(command, 0, "a vehicle"))
            vehicle->setCruiseSpeed(static_cast<float>(b) * 1000.0f / 3600.0f);
        return 1;
    case scriptop::DrivePath:
    {
        Vehicle* vehicle = worldAs<Vehicle>(command, 0, "a vehicle");
        Path* path = vehicle ? worldAs<Path>(command, 1, "a path") : nullptr;
        if (!path)
            return 1;
        // The path is set before the controller that follows it is added, and the old controller
        // is removed in between, so that the car is not left with two.
        vehicle->setPathToFollow(path);
        AIManager* ai = AIManager::getInstance();
        ai->removeAI(vehicle);
        ai->addAI(vehicle, vantorel::ai::StateFollowPath);
        vehicle->setSpeed();
        return 1;
    }

    // ---- weapons ----
    case scriptop::UnlockWeapon:
        if (WeaponManager* weapons = WeaponManager::getInstance())
        {
            // The answer is a weapon type or a negative number. Zero is a type too, so the test
            // below has to be >= 0 and not > 0.
            const int type = weapons->unlockWeapon(a);
            CHudManager* hud = CHudManager::getInstance();
            if (hud && type >= 0)
                hud->switchWeapon(type);
        }
        return 1;
    case scriptop::LimitWeapon:
        if (CHudManager* hud = CHudManager::getInstance())
            hud->limitToWeapon(a);
        setScriptObjectAction(nullptr, WeaponLimited);
        return 1;
    case scriptop::UnlimitWeapon:
    {
        WeaponManager* weapons = WeaponManager::getInstance();
        CHudManager* hud = CHudManager::getInstance();
        // An answer of -1 means that no limit is in force, and the HUD is then left alone. The
        // script's record is cleared either way.
        if (weapons && hud && weapons->getWeaponLimitedTo(-1) != -1)
            hud->limitToWeapon(-1);
        unsetScriptObjectAction(nullptr, WeaponLimited);
        return 1;
    }
    case scriptop::TagForKill:
    {
        LevelObject* object = worldObject(command, 0);
        if (auto* vehicle = dynamic_cast<Vehicle*>(object))
            vehicle->tagForKill(true);
        else if (auto* npc = dynamic_cast<NPC*>(object))
            npc->tagForKill(true);
        else
        {
            if (object)
                worldWarnWrongKind(command, 0, "a vehicle or an NPC");
            return 1;
        }
        // Raised only after an object has really been tagged: WaitForTaggedKills waits for this
        // count to reach zero, and counting a name that was not found would leave it waiting for a
        // kill that cannot come.
        manager->setTaggedKillCount(manager->getTaggedKillCount() + 1);
        setScriptObjectAction(object, TaggedForKill);
        return 1;
    }

    // ---- the wanted level ----
    case scriptop::SetWantedLevel:
    case scriptop::RaiseWantedLevel:
    case scriptop::LowerWantedLevel:
    {
        WantedLevelManager* wanted = WantedLevelManager::getInstance();
        // Raise and Lower are a floor and a ceiling, not steps. At level 3, raising to 2 changes
        // nothing and lowering to 2 gives 2; at level 2 neither of them writes. SetWantedLevel
        // writes in any case, even when the level is the same.
        const bool write = command.opcode == scriptop::SetWantedLevel ||
                           (command.opcode == scriptop::RaiseWantedLevel && wanted->level < a) ||
                           (command.opcode == scriptop::LowerWantedLevel && wanted->level > a);
        // Through the manager's writer, so that the level before is the one
        // the change is measured against and the police hear of it.
        if (write)
            wanted->setWantedLevel(a);
        return 1;
    }
    default:
        handled = false;
        return 1;
    }
}

// Puts the object into the world at the position and rotation of `where`. The order matters: the
// player leaves the car while it is still at its old place, the object is enabled and moved next,
// and the controller comes last, so that it starts from the final position.
void Script::placeObject(LevelObject* object, LevelObject* where)
{
    auto* car = dynamic_cast<Vehicle*>(object);
    PlayerTest* player = ScriptManager::s_playerTest;
    // A car never takes the player along to its new place, nor jumps away
    // under him: he is set down where it stood first (back on the nearest
    // street when that lies off the streets).
    if (car && player && player->getVehicle() == car && (player->getCharacterFlags() & Character::IN_VEHICLE))
    {
        player->teleportTo(car);
        player->backOnStreet();
    }
    // A released object still out in the world comes back afresh.
    if (object->isEnabled() && (object->getFlags() & LevelObject::FLAG_DISABLE_PENDING))
        object->disable();
    object->enable();
    object->SetRotation(where->GetRotation());
    object->SetPosition(where->GetPosition());
    // The physics gets the MatID and TriID of `where`, as the object now stands on the same
    // ground, and would otherwise go on with those of its old place. The position passed is the
    // new one, so this has to follow SetPosition.
    if (PhysicAttributes* ground = object->getPhysicAttributes())
        ground->Init(where->GetMatID(), where->GetTriID(), object->GetPosition());
    if (car)
    {
        // Put in place as new: at rest and mended, whatever happened to it
        // where it was.
        car->Stop();
        // Only a damaged car is repaired; one at full health is just brought to rest.
        if (car->getHealth() < car->getMaxHealth())
            car->repair();
    }
    if (auto* npc = dynamic_cast<NPC*>(object))
    {
        // A guard's post is where it is put, facing as it is put; set before
        // its controller starts, which may send it there.
        if (npc->getAIKind() == NPC::AI_GUARD)
        {
            // Read back from the NPC after it has been moved and turned, so these are the values
            // of its new place.
            npc->setHomePosition(npc->GetPosition());
            npc->setHomeRotation(npc->GetRotation());
        }
        worldGiveNPCAI(npc, vantorel::ai::StateIdle);
    }
    else if (auto* vehicle = dynamic_cast<Vehicle*>(object))
    {
        // A car of kind -1 is placed without a controller; the others start idle.
        if (vehicle->getKindOfVehicle() != -1)
            AIManager::getInstance()->addAI(vehicle, vantorel::ai::StateIdle);
    }
    setScriptObjectAction(object, Enabled);
}

// Chooses between three ways: an NPC whose target is a car is seated in it at once, the player or
// an NPC already close to the target only turns, and everything else is handed to the manager to
// be moved. A driver is not turned, however close he is.
void Script::moveToObject(LevelObject* object, LevelObject* target)
{
    auto* npc = dynamic_cast<NPC*>(object);
    auto* vehicle = dynamic_cast<Vehicle*>(target);
    if (npc && vehicle)
    {
        // Its controller goes first: the NPC is a driver now.
        if (EventManager* events = Application::GetInstance()->getEventManager())
            events->raise(EvNPCDespawn(npc));
        npc->initInVehicle(vehicle);
        return;
    }
    PlayerTest* player = ScriptManager::s_playerTest;
    auto* character = dynamic_cast<Character*>(object);
    // A character that is neither an NPC nor the player is not turned but moved, even over a short
    // distance.
    const bool turns = character && (npc || character == player);
    // Height is left out and the limit itself still counts as near: 6 apart in X and 8 in Y makes
    // exactly 10, so the character turns, whatever the difference in Z.
    if (turns && !character->isDriving() &&
        worldFlat(object->GetPosition()).getDistanceFrom(worldFlat(target->GetPosition())) <= kWorldTurnInPlaceDistance)
    {
        character->setTurnDirection(-target->GetFront());
        character->startTurn(8);
        return;
    }
    ScriptManager::getInstance()->moveObject(object, target);
}

// Seats the character in the car and sets the car after the player. The chase is held by the car:
// its controller, its target and its state flags are what is set here, while the character only
// becomes its driver.
void Script::chaseInVehicle(Character* character, Vehicle* vehicle)
{
    auto* npc = dynamic_cast<NPC*>(character);
    if (!character->isEnabled())
    {
        // Only a character not yet in the world is enabled, given an idle controller if he is an
        // NPC that has an AI, and recorded as enabled by the script. One already there keeps the
        // controller he has. Either way he is enabled before he is seated.
        character->enable();
        if (npc)
            worldGiveNPCAI(npc, vantorel::ai::StateIdle);
        setScriptObjectAction(character, Enabled);
    }
    character->initInVehicle(vehicle);
    if (npc)
        npc->setOwnVehicle(vehicle);
    AIManager* ai = AIManager::getInstance();
    // The old controller is removed first, so that what the car was doing before does not go on
    // beside the attack.
    ai->removeAI(vehicle);
    ai->addAI(vehicle, vantorel::ai::StateAttack);
    PlayerTest* player = ScriptManager::s_playerTest;
    LevelObject* chased = nullptr;
    if (player)
        chased = player->isDriving() ? static_cast<LevelObject*>(player->getVehicle()) : player;
    // The target is the player's car while he drives and the player himself otherwise, chosen once
    // at this moment; it is null when there is no player.
    vehicle->setTarget(chased);
    // Starts from the bits already set, so that a mark such as the one MarkRacer adds is kept.
    std::uint32_t flags = vehicle->getState() | kWorldChaseFlags;
    // Beside or ahead of the chased, by a coin toss.
    flags |= (std::rand() & 1) ? Vehicle::VF_AI_AIM_BESIDE : Vehicle::VF_AI_AIM_AHEAD;
    // Without anyone to chase, the car keeps its cruise speed and does not get the chase flag; the
    // AI flags and the aim chosen above are set all the same.
    if (chased)
    {
        flags |= Vehicle::VF_AI_CHASE;
        vehicle->setCruiseSpeed(vehicle->getTopSpeed());
    }
    vehicle->setState(flags);
}

void Script::unleashFactions()
{
    GameObjectManager* objects = GameObjectManager::s_gom;
    if (!objects)
        return;
    // Taken before the attacks, which may reorder the list.
    std::vector<NPC*> fighters;
    // Goes through the manager's list from its first object and picks the NPCs of factions 1 and
    // 2, the two that SetFaction1 and SetFaction2 assign.
    for (LevelObject* o = objects->GetFirst(0); o; o = o->getNext())
        if (auto* npc = dynamic_cast<NPC*>(o))
            if (npc->getFaction() == 1 || npc->getFaction() == 2)
                fighters.push_back(npc);
    for (NPC* npc : fighters)
    {
        worldStopClip(npc);
        // No opponent is named: the null target leaves the choice to the attack itself.
        npc->attackTarget(nullptr);
    }
}

// What counts as still depends on the object's class, and the tests run from the special case to
// the general one. A missing object, a skipped script and an object of some other class complete
// the command at once, so that the script cannot hang on them.
int Script::waitUntilStill(const Structs::ScriptCommand& command)
{
    if (!m_source)
        m_source = worldObject(command, 0);
    LevelObject* object = m_source;
    if (!object || worldSkipped())
        return 1;
    PlayerTest* player = ScriptManager::s_playerTest;
    // One moving bit is enough to wait: a state word of 0x41 leaves 0x40 under the mask and keeps
    // waiting, while 0x01 leaves 0 and is still, because the lowest bit is outside the mask.
    if (player && object == player)
        return (player->getCharacterFlags() & kWorldCharacterMovingBits) == 0;
    // An NPC is judged by its ARRIVED flag and not by its movement, so one that stands without
    // having arrived keeps the command waiting.
    if (auto* npc = dynamic_cast<NPC*>(object))
        return (npc->getNPCFlags() & NPC::ARRIVED) != 0;
    // The speed must be exactly 0; a car that still rolls slowly has not stopped.
    if (dynamic_cast<Vehicle*>(object) || object->getKind() == 2)
        return object->GetSpeed() == 0;
    // Comes after the NPC test because an NPC is a Character too, and would be judged by the
    // moving bits if this stood first.
    if (auto* character = dynamic_cast<Character*>(object))
        return (character->getCharacterFlags() & kWorldCharacterMovingBits) == 0;
    return 1;
}

int Script::waitPathEnd(const Structs::ScriptCommand& command)
{
    // Tested before the name is looked up, so a skipped wait searches for nothing and leaves the
    // path as it is.
    if (worldSkipped())
        return 1;
    if (!m_source)
        m_source = worldObject(command, 0);
    LevelObject* object = m_source;
    if (auto* vehicle = dynamic_cast<Vehicle*>(object))
    {
        const Path* path = vehicle->getPathToFollow();
        // An object without a path has nothing left to finish, and waiting for it would have no
        // end.
        if (!path)
            return 1;
        // The waypoint is an index from 0, so the path is over only when it reaches the size: on a
        // path of 5 points the command waits at 4 and is done at 5.
        if (vehicle->getCurrentWaypoint() >= path->getSize())
        {
            // The car is released from its finished path here; an NPC, below, keeps his.
            vehicle->setPathToFollow(nullptr);
            return 1;
        }
        return 0;
    }
    if (auto* npc = dynamic_cast<NPC*>(object))
    {
        const Path* path = npc->getPathToFollow();
        return !path || npc->getCurrentWaypoint() >= path->getSize();
    }
    // Reached by a missing object and by one that is neither a car nor an NPC: neither has a path
    // to wait for.
    return 1;
}
