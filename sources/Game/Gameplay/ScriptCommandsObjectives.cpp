// The commands that give the player an objective and wait for him: go to a
// place (on foot, in any vehicle or in a given one), kill, photograph or
// lock on to a target, get into a vehicle, reach a wanted level, get away
// from a target, and drive a vehicle recklessly until a score runs out.
//
// A name the world lacks, or one naming an object of the wrong kind, makes
// the command complete without effect: the finder (or the kind check) warns
// once, as the command does not run again.
#include "Gameplay/Script.h"

#include "Core/Logs.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CHudManager.h"
#include "Interface/Gauge.h"
#include "Interface/Lock.h"
#include "World/Checkpoint.h"
#include "World/NPC.h"
#include "World/PlayerTest.h"
#include "World/Shop.h"
#include "World/Vehicle.h"

#include "scene/ISceneNode.h"

#include <cstdio>
#include <string>

// These statics carry the reckless-driving score from tick to tick. The last health and the last
// wanted level are the values losses and gains are measured against, and the speed, jump, drift
// and wanted-level sums gather what each lasting cause has cost until it is logged. As they belong
// to the class and not to one command, only one such score can be kept at a time.
LevelObject* Script::s_driveBadVehicle = nullptr;
int Script::s_driveBadLastHealth = 0;
float Script::s_driveBadPointsSpeed = 0;
float Script::s_driveBadPointsJumping = 0;
int Script::s_driveBadLastWantedLevel = 0;
float Script::s_driveBadPointsDrifting = 0;
float Script::s_driveBadPointsWantedLevel = 0;

namespace
{

// Texts of the go-to's messages and the objective shown while the player
// is out of the vehicle a command needs.
const int kGoToWantedTooHigh = 12321;
const int kGoToWantedTooLow = 12322;
const int kGoToNeedsVehicle = 12323;
const int kGoToNeedsOnFoot = 12324;
// Doubles as a marker: while this is the last objective text, the player has already been told to
// get back in, so goTo and driveBadly neither show it again nor save it over the objective it
// replaced.
const int kGoToGetBackInVehicle = 12377;
// Destinations for vehicles and destinations on foot, by metatype.
const int kGoToVehicleMetatype = 23;
const int kGoToOnFootMetatype = 34;

ScriptManager* objectiveManager()
{
    return ScriptManager::getInstance();
}

bool objectivesSkipped()
{
    return objectiveManager()->areBlockingCommandsSkipped();
}

// The text of the mission's latest objective, or -1 without a mission. goTo and driveBadly compare
// it with kGoToGetBackInVehicle and with the saved objective to tell which of them is on show.
int objectiveLastText()
{
    Mission* mission = objectiveManager()->getMission();
    return mission ? mission->getLastObjectiveText() : -1;
}

int objectiveWantedLevel()
{
    return WantedLevelManager::getInstance()->level;
}

// The name is cut to 80 characters so that a long one cannot push the kind out of the 200-byte
// line, and a null name is replaced because %s must not be given a null pointer.
void objectiveWrongKind(const char* command, const char* name, const char* kind)
{
    char line[200];
    std::snprintf(line, sizeof line, "Script: %s names %.80s, which is no %s; nothing done", command,
                  name ? name : "(null)", kind);
    Logs::warning(line);
}

// Where the player is for distances: his car while he drives, else himself.
LevelObject* objectiveReferencePoint(PlayerTest* player)
{
    if (player->isDriving())
        return player->getVehicle();
    return player;
}

// Neither pointer is tested, so both objects must exist. goTo and waitUntilFarFrom call this only
// once they have the object and know that there is a player.
float objectiveDistance(LevelObject* a, LevelObject* b)
{
    return static_cast<float>(a->GetPosition().getDistanceFrom(b->GetPosition()));
}

// A destination comes into the world: enabled, an NPC or a car with an AI
// given its controller, a shop closed until the player walks in.
void enableGoToDestination(LevelObject* destination)
{
    destination->enable();
    if (auto* npc = dynamic_cast<NPC*>(destination))
    {
        // Kinds -1 and 6 get no controller; the others start in state 0. goTo calls this again
        // when it brings back a destination it had hidden, so the controller is added on that path
        // too.
        if (npc->getAIKind() != -1 && npc->getAIKind() != 6)
            AIManager::getInstance()->addAI(npc, static_cast<vantorel::ai::StateID>(0));
    }
    else if (auto* vehicle = dynamic_cast<Vehicle*>(destination))
    {
        if (vehicle->getKindOfVehicle() != -1)
            AIManager::getInstance()->addAI(vehicle, static_cast<vantorel::ai::StateID>(0));
    }
    else if (auto* shop = dynamic_cast<Shop*>(destination))
    {
        shop->trigger(false);
    }
}

// False both for an object without a highlight node and for one whose node is hidden, so
// waitUntilFarFrom can use it to ask whether the marks still have to be set.
bool objectiveHighlightShown(LevelObject* object)
{
    duz::scene::ISceneNode* node = object->getHighlightNode();
    return node && node->isVisible();
}

// One wheel of the four is enough, so a car tipped onto two wheels is not airborne. driveBadly
// charges the jump penalty only with all four off the ground, and holds back its end until one of
// them touches again.
bool driveBadOnGround(Vehicle* vehicle)
{
    for (int w = 0; w < 4; ++w)
        if (vehicle->isWheelOnGround(w))
            return true;
    return false;
}

void driveBadGauge(bool on)
{
    if (CHudManager* hud = CHudManager::getInstance())
        hud->showSpyGauge(on);
}

} // namespace

// Searches on the first tick and keeps the result in m_source, so that later ticks reuse the
// object. After a failed search m_source is still null: the caller has to return 1 then, or the
// search would be repeated on each tick.
LevelObject* Script::commandObject(const char* name)
{
    if (!m_source)
        m_source = objectiveManager()->findObject(name, false);
    return m_source;
}

// The highlight, the minimap mark and the script's record of both are changed together, so that
// the record matches what is on show. The waits call this with true on every tick they wait and
// with false once when they end.
void Script::markTarget(LevelObject* target, bool shown)
{
    target->showHighlight(shown ? 0 : -1);
    objectiveManager()->displayOnMinimap(target, shown, true);
    if (shown)
        setScriptObjectAction(target, Highlighted | OnMinimap);
    else
        unsetScriptObjectAction(target, Highlighted | OnMinimap);
}

// Runs one tick of an objective: 0 keeps the command waiting, 1 completes it. An opcode without a
// case here also returns 1, so the result counts only while handled is true.
int Script::executeObjective(const Structs::ScriptCommand& command, int ms, bool& handled)
{
    ScriptManager* manager = objectiveManager();
    PlayerTest* player = ScriptManager::s_playerTest;
    const bool skipping = objectivesSkipped();
    handled = true;
    switch (command.opcode)
    {
    case scriptop::GoTo:
        return goTo(command, false);
    case scriptop::GoToInVehicle:
        return goTo(command, true);

    case scriptop::WaitUntilDead:
    {
        LevelObject* target = commandObject(command.names[0]);
        if (!target)
            return 1;
        // A car is dead once its explosion has played out.
        auto* vehicle = dynamic_cast<Vehicle*>(target);
        const bool dead = target->isDead() && (!vehicle || vehicle->isBurnt());
        // Skipping ends the wait but does not kill the target, which only loses its marks.
        if (!dead && !skipping)
        {
            markTarget(target, true);
            return 0;
        }
        markTarget(target, false);
        return 1;
    }
    case scriptop::WaitUntilPhotographed:
    {
        LevelObject* target = commandObject(command.names[0]);
        if (!target)
            return 1;
        // Nothing is marked here: AddPhotoTarget sets the marks and completes at once, and this
        // wait takes them off when the photograph is taken or the wait is skipped.
        if (!target->isPhotographed() && !skipping)
            return 0;
        markTarget(target, false);
        return 1;
    }
    case scriptop::AddPhotoTarget:
    {
        LevelObject* target = commandObject(command.names[0]);
        if (!target)
            return 1;
        markTarget(target, true);
        if (player)
            player->addPhotoTarget(target);
        return 1;
    }
    case scriptop::WaitPhotographedOrTimeout:
    {
        // m_source doubles as the first-tick flag: the timer is loaded only when the object has
        // just been found, and runs down from there.
        if (!m_source)
        {
            if (!commandObject(command.names[0]))
                return 1;
            m_commandTimer = skipping ? -1 : command.values[1];
        }
        // The tick's own time comes off before the test, on the first tick too. With values[1] at
        // 100 and ticks of 40 ms the timer goes 60, 20, -20, and the third tick completes the
        // command.
        m_commandTimer -= ms;
        if (m_commandTimer < 1 || m_source->isPhotographed() || skipping)
        {
            m_commandTimer = -1;
            return 1;
        }
        return 0;
    }
    case scriptop::WaitUntilLockedOn:
    {
        LevelObject* target = commandObject(command.names[0]);
        if (!target)
            return 1;
        // The marker is asked only when it exists: nothing can be locked on
        // before it is made.
        const LevelObject* locked = Lock::s_lock ? Lock::s_lock->getTarget() : nullptr;
        // A target that dies first ends the wait as well; otherwise the script would go on waiting
        // for a lock on a dead object.
        if (!skipping && locked != target && !target->isDead())
        {
            markTarget(target, true);
            return 0;
        }
        markTarget(target, false);
        return 1;
    }
    case scriptop::WaitUntilInVehicle:
        return waitUntilInVehicle(command);
    case scriptop::WaitForWantedLevel:
        // The level must match exactly: with values[0] at 2, a player at level 3 keeps waiting
        // until he is down to 2. The bool becomes 1 for done and 0 for waiting.
        return skipping || objectiveWantedLevel() == command.values[0];
    case scriptop::WaitForTaggedKills:
        // TagForKill adds one to this count for each object it tags; the wait is over when the
        // count is back at zero, or at once if it is zero already.
        return skipping || manager->getTaggedKillCount() == 0;
    case scriptop::WaitUntilFarFrom:
        return waitUntilFarFrom(command);
    case scriptop::DriveBadly:
        return driveBadly(ms);
    default:
        handled = false;
        return 1;
    }
}

// ---- go-to ----

int Script::goTo(const Structs::ScriptCommand& command, bool inVehicle)
{
    // The first tick finds and enables the destination. Every waiting tick then decides afresh
    // whether the player travels in the right way, is near enough and has an allowed wanted level,
    // so leaving the car or gaining a star on the way changes the answer. Arrival disables the
    // destination, unless it is a shop, and clears what the player was about to do.
    ScriptManager* manager = objectiveManager();
    PlayerTest* player = ScriptManager::s_playerTest;
    const bool skipping = objectivesSkipped();
    const char* commandName = inVehicle ? "GoToInVehicle" : "GoTo";

    LevelObject* destination = m_source;
    if (!destination)
    {
        destination = manager->findObject(command.names[0], false);
        if (!destination)
            return 1;
        // The vehicle of GoToInVehicle is looked up with the destination:
        // a missing one, or a name that is no vehicle, leaves the world as
        // it is.
        if (inVehicle)
        {
            LevelObject* named = manager->findObject(command.names[1], false);
            if (!named)
                return 1;
            if (!dynamic_cast<Vehicle*>(named))
            {
                objectiveWrongKind(commandName, command.names[1], "vehicle");
                return 1;
            }
            // Stored only after the class check, which is what makes the static_cast to Vehicle
            // further down valid. For a plain GoTo that pointer is not used.
            m_secondObject = named;
        }
        m_source = destination;
        if (!skipping)
        {
            enableGoToDestination(destination);
            setScriptObjectAction(destination, Enabled);
        }
    }
    auto* shop = dynamic_cast<Shop*>(destination);

    if (skipping)
    {
        // Without a mission the go-to is where the player takes over.
        Mission* mission = manager->getMission();
        // An idle mission and a running cinematic hold up the skip just as a missing mission does:
        // the command returns 0 and leaves both the destination and the player where they are.
        if (!mission || mission->getState() == Mission::STATE_IDLE || manager->isInCinematic())
            return 0;
        if (destination->isEnabled() && !shop)
        {
            destination->disable();
            manager->displayOnMinimap(destination, false, true);
            unsetScriptObjectAction(destination, OnMinimap | Enabled);
        }
        // The move stands in for the journey, so that the commands that follow find the player
        // where arriving would have left him.
        if (player)
            manager->moveObject(player, destination);
        manager->setSavedObjective(-1);
        return 1;
    }
    if (!player)
        return 0;

    const float d = objectiveDistance(objectiveReferencePoint(player), destination);
    bool stopOnArrival = false;
    if (shop)
    {
        // Distance plays no part for a shop: it is kept unlocked while the command waits, and only
        // triggered() ends the wait. The trigger was cleared on the first tick, so that an earlier
        // visit does not count.
        shop->unlock();
        setScriptObjectAction(shop, ShopUnlocked);
        if (!shop->triggered())
            return 0;
    }
    else
    {
        // Only a checkpoint carries a radius, wanted-level bounds and a stop
        // flag; any other destination is reached within the fixed radius.
        int radius = GOTO_DEFAULT_RADIUS, minimum = -1, maximum = -1;
        if (auto* checkpoint = dynamic_cast<Checkpoint*>(destination))
        {
            radius = checkpoint->getRadius();
            minimum = checkpoint->getFirstStoredValue();
            maximum = checkpoint->getSecondStoredValue();
            stopOnArrival = checkpoint->getStoredFlag();
        }
        // A player exactly at the radius is still far: with a radius of 100, a distance of 100
        // waits and 99.9 is near.
        const bool far = static_cast<float>(radius) <= d;
        const bool driving = player->isDriving();
        auto* vehicle = static_cast<Vehicle*>(m_secondObject);
        bool qualifies = false;
        int message = -1;
        // The destination's metatype decides how the player has to travel. The car named by
        // GoToInVehicle is looked at only in the first case; the default accepts him on foot or in
        // any car.
        switch (destination->GetMetatype())
        {
        case kGoToVehicleMetatype:
            if (driving && (!inVehicle || player->getVehicle() == vehicle))
            {
                if (inVehicle)
                {
                    vehicle->showHighlight(-1);
                    manager->displayOnMinimap(vehicle, false, true);
                    unsetScriptObjectAction(vehicle, Highlighted | OnMinimap);
                    // Back in the car, the objective put aside when he was told to return is shown
                    // again. Comparing it with the last text keeps it from being issued anew on
                    // every tick.
                    const int saved = manager->getSavedObjective();
                    if (saved != -1 && saved != objectiveLastText())
                        manager->missionObjective(saved, false);
                }
                // It was hidden while the player was out of the car, and has to be back in the
                // world before he can arrive.
                if (!destination->isEnabled())
                    enableGoToDestination(destination);
                qualifies = true;
            }
            else if (inVehicle)
            {
                // The car first: the destination waits, hidden.
                vehicle->showHighlight(1);
                manager->displayOnMinimap(vehicle, true, true);
                setScriptObjectAction(vehicle, Highlighted | OnMinimap);
                if (destination->isEnabled())
                    destination->disable();
            }
            if (!qualifies)
            {
                // Near the place he gets a message. Far from it, GoToInVehicle changes the
                // objective instead, and only while he has no vehicle at all; in a different car
                // he has just the highlight and the minimap mark to go by.
                if (!far)
                    message = kGoToNeedsVehicle;
                else if (inVehicle && !player->getVehicle() && objectiveLastText() != kGoToGetBackInVehicle)
                {
                    // The current text has to be saved before the next call replaces it, or there
                    // would be no way back to the mission's own objective.
                    manager->setSavedObjective(objectiveLastText());
                    manager->missionObjective(kGoToGetBackInVehicle, false);
                }
            }
            break;
        case kGoToOnFootMetatype:
            qualifies = !driving;
            if (!qualifies && !far)
                message = kGoToNeedsOnFoot;
            break;
        default:
            qualifies = true;
            break;
        }
        bool arrived = qualifies && !far;
        if (arrived)
        {
            // A bound of -1 is switched off. With a minimum of 2 and a maximum of 3, levels 2 and
            // 3 pass, level 1 is too low and level 4 too high. The bounds are tested only when he
            // would otherwise have arrived, so no such message appears from afar.
            const int w = objectiveWantedLevel();
            if (minimum != -1 && w < minimum)
            {
                arrived = false;
                message = kGoToWantedTooLow;
            }
            else if (maximum != -1 && w > maximum)
            {
                arrived = false;
                message = kGoToWantedTooHigh;
            }
        }
        // The mark is taken off on arrival, and also while the right car has to be fetched first,
        // so that only the car is shown on the minimap.
        if (arrived || (inVehicle && !qualifies))
        {
            manager->displayOnMinimap(destination, false, true);
            unsetScriptObjectAction(destination, OnMinimap);
        }
        else
        {
            manager->displayOnMinimap(destination, true, true);
            setScriptObjectAction(destination, OnMinimap);
        }
        if (!arrived)
        {
            if (message != -1)
                manager->message(message);
            return 0;
        }
        if (stopOnArrival)
            player->Stop();
        destination->disable();
        unsetScriptObjectAction(destination, Enabled);
        manager->message(-1);
    }

    // Arrived (or the shop was opened): whatever the player was walking to
    // or getting into is let go.
    player->initMoveTo(nullptr);
    manager->setSavedObjective(-1);
    // Read once, so that both tests below judge the state he arrived in. Below CAR_SEATED he is
    // set to CAR_NONE, above it his driving is stopped with CAR_OUT, and at CAR_SEATED neither
    // applies: a player who arrives driving stays at the wheel.
    const int carState = player->getCarState();
    if (carState < playertest::PlayerCarState::CAR_SEATED)
        player->setCarState(playertest::PlayerCarState::CAR_NONE);
    player->setCharacterFlags(player->getCharacterFlags() & ~PlayerTest::WALKING_TO_VEHICLE);
    if (carState > playertest::PlayerCarState::CAR_SEATED)
        player->stopDriving(playertest::PlayerCarState::CAR_OUT, true);
    return 1;
}

// ---- waits for the player ----

int Script::waitUntilInVehicle(const Structs::ScriptCommand& command)
{
    ScriptManager* manager = objectiveManager();
    PlayerTest* player = ScriptManager::s_playerTest;
    const bool skipping = objectivesSkipped();
    const char* name = command.names[0];
    if (!m_source)
    {
        LevelObject* named = manager->findObject(name, false);
        if (!named)
            return 1;
        if (!dynamic_cast<Vehicle*>(named))
        {
            objectiveWrongKind("WaitUntilInVehicle", name, "vehicle");
            return 1;
        }
        // Kept only once the class is known, so the static_cast below holds on later ticks, which
        // do not check again.
        m_source = named;
        if (skipping && player)
            manager->moveObject(player, named);
    }
    auto* vehicle = static_cast<Vehicle*>(m_source);
    const Vehicle* own = player ? player->getVehicle() : nullptr;
    // The cars are compared by name, not by address, so another vehicle of the same name counts
    // too. Both names are tested for null first, because a std::string must not be built from a
    // null pointer.
    const bool done = skipping || (own && own->getName() && name && std::string(own->getName()) == name);
    vehicle->showHighlight(done ? -1 : 1);
    manager->displayOnMinimap(vehicle, !done, true);
    // Tested before the result is returned, so a wrecked car fails the mission even on the tick
    // that completes the wait.
    if (vehicle->isExploding() || vehicle->isBurnt())
        manager->missionFail();
    if (done)
    {
        unsetScriptObjectAction(vehicle, Highlighted | OnMinimap);
        return 1;
    }
    setScriptObjectAction(vehicle, Highlighted | OnMinimap);
    return 0;
}

// Waits until the player is at least values[1] away from the object. The wait also ends when the
// target is dead or disabled or when commands are skipped, and the marks are taken off whichever
// of these ended it.
int Script::waitUntilFarFrom(const Structs::ScriptCommand& command)
{
    ScriptManager* manager = objectiveManager();
    PlayerTest* player = ScriptManager::s_playerTest;
    LevelObject* object = commandObject(command.names[0]);
    if (!object)
        return 1;
    auto* npc = dynamic_cast<NPC*>(object);
    Vehicle* npcVehicle = npc ? npc->getVehicle() : nullptr;
    LevelObject* target = object;
    // The distance is measured to the NPC's car while he drives it, or when he is disabled but has
    // one. The minimap mark stays with the NPC himself.
    if (npc && npcVehicle && (!npc->isEnabled() || npc->isDriving()))
        target = npcVehicle;
    if (!objectiveHighlightShown(object))
    {
        if (npc)
        {
            npc->showHighlight(0);
            if (npcVehicle)
            {
                npcVehicle->showHighlight(0);
                setScriptObjectAction(npcVehicle, Highlighted);
            }
        }
        else
        {
            object->showHighlight(-1);
        }
        manager->displayOnMinimap(object, true, true);
        setScriptObjectAction(object, Highlighted | OnMinimap);
    }
    // Only characters and cars die; other objects answer dead always.
    const bool dead = (dynamic_cast<NPC*>(target) || dynamic_cast<Vehicle*>(target)) && target->isDead();
    // Without a player the distance counts as 0, so a positive values[1] keeps the command waiting
    // instead of completing it.
    const float d = player ? objectiveDistance(objectiveReferencePoint(player), target) : 0.0f;
    // With values[1] at 50, a distance of 49.9 waits and one of exactly 50 is far enough.
    if (target->isEnabled() && !dead && d < static_cast<float>(command.values[1]) && !objectivesSkipped())
        return 0;
    object->showHighlight(-1);
    if (npcVehicle)
    {
        npcVehicle->showHighlight(-1);
        unsetScriptObjectAction(npcVehicle, Highlighted);
    }
    manager->displayOnMinimap(object, false, true);
    unsetScriptObjectAction(object, Enabled | Highlighted | OnMinimap);
    return 1;
}

// ---- the reckless-driving score ----

int Script::driveBadly(int ms)
{
    ScriptManager* manager = objectiveManager();
    PlayerTest* player = ScriptManager::s_playerTest;
    const bool skipping = objectivesSkipped();
    if (!m_source)
    {
        // Set again on each tick until a car is found, since m_source stays null so long: time
        // spent on foot before the start costs nothing.
        s_driveBadPoints = 1000;
        Vehicle* own = player ? player->getVehicle() : nullptr;
        s_driveBadVehicle = own;
        // Begun on foot: the first car the player gets into is scored.
        if (!own)
            return skipping ? 1 : 0;
        // Ends the set-up. From here on only this car is scored, and getting into another one
        // counts as having left it.
        m_source = own;
        s_driveBadLastHealth = own->getHealth();
        s_driveBadPointsSpeed = 0;
        s_driveBadPointsJumping = 0;
        s_driveBadLastWantedLevel = objectiveWantedLevel();
        driveBadGauge(true);
        // With both texts equal, the test for a returning player further down does not fire on the
        // first scored tick.
        manager->setSavedObjective(objectiveLastText());
    }
    auto* vehicle = static_cast<Vehicle*>(m_source);
    if (skipping)
    {
        driveBadGauge(false);
        manager->setSavedObjective(-1);
        return 1;
    }
    if (!player || player->getVehicle() != vehicle)
    {
        // Out of the car the score stands still, as the return comes before any penalty. The last
        // text shows whether he has been told already, so the switch is made once and not on every
        // tick.
        if (objectiveLastText() != kGoToGetBackInVehicle)
        {
            manager->setSavedObjective(objectiveLastText());
            manager->missionObjective(kGoToGetBackInVehicle, false);
            manager->displayOnMinimap(vehicle, true, true);
            vehicle->showHighlight(1);
            setScriptObjectAction(vehicle, OnMinimap);
            driveBadGauge(false);
        }
        return 0;
    }
    // The two texts differ after he was sent back to the car; the objective and the gauge are then
    // restored and the car's marks removed.
    if (objectiveLastText() != manager->getSavedObjective())
    {
        manager->missionObjective(manager->getSavedObjective(), false);
        vehicle->showHighlight(-1);
        manager->displayOnMinimap(vehicle, false, true);
        unsetScriptObjectAction(vehicle, OnMinimap);
        driveBadGauge(true);
        // Damage the car took while he was away is not charged: the comparison starts again from
        // its present health.
        s_driveBadLastHealth = vehicle->getHealth();
    }

    // Penalties come off a local copy, which may fall below zero; the static is written once at
    // the end, held at 0 or above.
    float points = s_driveBadPoints;
    const auto deduct = [&points](float amount) {
        if (amount > 0)
            points -= amount;
    };
    const int health = vehicle->getHealth();
    if (health < s_driveBadLastHealth)
    {
        // Five points for each point of health: a fall from 80 to 68 costs 60. Regained health
        // gives no points back, but it becomes the new base.
        const float penalty = static_cast<float>(s_driveBadLastHealth - health) * 5.0f;
        Logs::infof("Health penalty: %.02f)", penalty);
        deduct(penalty);
    }
    s_driveBadLastHealth = health;
    if (vehicle->hasRanOver())
    {
        // Cleared once it is read, so that one report costs 20 points once and not on each tick
        // that follows.
        vehicle->clearRanOver();
        Logs::infof("Run-over pedestrian penalty: %.02f)", 20.0);
        deduct(20.0f);
    }
    // The rates are per second, so the cost does not depend on the length of a tick: at 50 points
    // a second, a tick of 40 ms costs 2.
    const float seconds = static_cast<float>(ms) / 1000.0f;
    // Each running penalty grows while its cause lasts and is printed when
    // it ends.
    const auto running = [&deduct, seconds](bool on, float rate, float& sum, const char* format) {
        if (on)
        {
            const float amount = rate * seconds;
            sum += amount;
            deduct(amount);
        }
        else if (sum > 0)
        {
            // The sum serves the log alone, as its points were taken off while the cause lasted.
            // Setting it to zero makes this run once for each spell.
            Logs::infof(format, sum);
            sum = 0;
        }
    };
    const bool airborne = !driveBadOnGround(vehicle);
    // The causes add up: a car faster than 75, in the air and wanted, loses 25 + 50 + 10 = 85
    // points a second.
    running(vehicle->GetSpeed() > 75.0f, 25.0f, s_driveBadPointsSpeed, "Speed penalty: %.02f\n");
    running(airborne, 50.0f, s_driveBadPointsJumping, "Jump penalty: %.02f\n");
    running(vehicle->getSkid() > 0, 50.0f, s_driveBadPointsDrifting, "Drift penalty: %.02f\n");
    const int w = objectiveWantedLevel();
    running(w > 0, 10.0f, s_driveBadPointsWantedLevel, "Wanted level penalty (OT): %.02f\n");
    if (w > s_driveBadLastWantedLevel)
    {
        // A gain is charged once, on top of the running rate: going from level 1 to 3 costs 200. A
        // drop costs nothing but lowers the base, so a later rise is charged again.
        const float penalty = static_cast<float>(w - s_driveBadLastWantedLevel) * 100.0f;
        Logs::infof("Wanted level penalty (gain): %.02f", penalty);
        deduct(penalty);
    }
    s_driveBadLastWantedLevel = w;

    s_driveBadPoints = points < 0 ? 0 : points;
    // The gauge is given a fraction of the starting score: 250 points left are passed as 0.25.
    if (CHudManager* hud = CHudManager::getInstance())
        if (hud->spyGauge)
            hud->spyGauge->setPercentage(s_driveBadPoints / 1000.0f);
    if (!airborne && s_driveBadPoints <= 0)
    {
        driveBadGauge(false);
        manager->setSavedObjective(-1);
        return 1;
    }
    return 0;
}
