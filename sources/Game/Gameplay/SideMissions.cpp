/*
 * Runs the timed driving jobs a player can take in a taxi, an ambulance or a delivery vehicle.
 * SideMissionManager::update walks s_step from choosing a job, through a delay and an offer on the
 * call button, to running and paying one stage at a time. Within a stage, SideMission::update
 * walks m_phase and calls the job's own begin, pickUp and dropOff, which place checkpoints and add
 * to the shared clock and money. SideMissionManager::init has to come first and needs a populated
 * world, since two of the jobs collect their fixed checkpoints on construction. While jobs exist,
 * objectRemoved has to be told of objects leaving the world, because the jobs keep plain pointers
 * to them.
 */
#include "Gameplay/SideMissions.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/SoundManager.h"
#include "Core/StringManager.h"
#include "Gameplay/AIManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/Mission.h"
#include "Gameplay/MissionConditions.h"
#include "Gameplay/ScriptManager.h"
#include "Interface/CHudManager.h"
#include "Interface/Message.h"
#include "States/GSDialogStates.h"
#include "States/MenuManager.h"
#include "States/StateMachine.h"
#include "World/Checkpoint.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/NPC.h"
#include "World/ObjectRecords.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using duz::core::array;
using duz::core::vector3df;

namespace
{

PlayerTest* sideMissionPlayer() { return ScriptManager::s_playerTest; }

// The story mission runs (its state 4): no job is offered and nothing of
// a job is drawn meanwhile.
bool storyMissionRunning()
{
    // Having no script manager or no mission counts as not running, so jobs can be offered then.
    ScriptManager* scripts = ScriptManager::getExistingInstance();
    Mission* mission = scripts ? scripts->getMission() : nullptr;
    return mission && mission->getState() == Mission::STATE_RUNNING;
}

// Null without a HUD, so callers test the result before they set a message.
Message* objectiveMessageElement()
{
    CHudManager* hud = CHudManager::getInstance();
    return hud ? hud->message : nullptr;
}

Message* secondMessageElement()
{
    CHudManager* hud = CHudManager::getInstance();
    return hud ? hud->message2 : nullptr;
}

void toggleCallButton(bool on)
{
    if (CHudManager* hud = CHudManager::getInstance())
        hud->toggleRadioCB(on);
}

void clearTimerSlot()
{
    // Writes to the slot only when it holds text, so draw can call this repeatedly without setting
    // an empty slot again.
    MenuManager* menus = MenuManager::getInstance();
    if (menus->getText(MenuManager::TEXT_TIMER))
        menus->setText(MenuManager::TEXT_TIMER, static_cast<const char*>(nullptr));
}

// A missing string manager or string gives an empty text instead of null, so update can take its
// length and print it unchecked.
const char* sideMissionText(int id)
{
    StringManager* strings = Application::GetInstance()->getStringManager();
    const char* text = strings ? strings->getString(id) : nullptr;
    return text ? text : "";
}

// The random places of the three jobs: (300 + 30 x stage) x 100 to
// (400 + 30 x stage) x 100 units away, on the sidewalks.
void stagePlaceRange(int stage, int& min, int& max) { SideMission::getRange(min, max, stage, 300, 400, 600, 700); }

int sidewalkMaterial() { return PhysicAttributes::MATERIAL_TYPE_SIDEWALK; }

// The call button's release opens the offered job's confirmation.
class CallButtonListener : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        // The event is cast to the button type only after its id has been checked. The job starts
        // on release of the button, not on press, and SideMissionManager::start still decides
        // whether an offer is open.
        if (!event || event->getEventID() != EVENT_VIRTUAL_BUTTON)
            return false;
        const auto* button = static_cast<const EvVirtualButton*>(event);
        if (button->buttonType == SideMissionManager::CALL_BUTTON && button->state == EvVirtualButton::VB_RELEASED)
            SideMissionManager::start();
        return false;
    }
};

// A single object with static lifetime, so the pointer given to the event manager stays valid for
// as long as it is attached.
CallButtonListener s_callButtonListener;
// The event manager the listener is attached to; null when it is not.
EventManager* s_callButtonEvents = nullptr;

// The button is listened to only while it shows an offer.
void listenToCallButton(bool on)
{
    EventManager* events = Application::GetInstance()->getEventManager();
    // Switching on twice attaches once, because a remembered manager ends the call early. Without
    // an event manager nothing is remembered, so a later call can still attach.
    if (on)
    {
        if (s_callButtonEvents || !events)
            return;
        events->attach(EVENT_VIRTUAL_BUTTON, &s_callButtonListener);
        s_callButtonEvents = events;
        return;
    }
    // A manager replaced meanwhile took its receivers with it.
    if (s_callButtonEvents && s_callButtonEvents == events)
        s_callButtonEvents->detach(EVENT_VIRTUAL_BUTTON, &s_callButtonListener);
    s_callButtonEvents = nullptr;
}

// The call button on or off, and listened to while on.
void offerOnCallButton(bool on)
{
    toggleCallButton(on);
    listenToCallButton(on);
}

// Clears the pointer if it refers to the removed object. Both sides are compared as LevelObject
// pointers, so the addresses are of the same base.
void forgetCheckpoint(Checkpoint*& checkpoint, const LevelObject* object)
{
    if (checkpoint && static_cast<const LevelObject*>(checkpoint) == object)
        checkpoint = nullptr;
}

void forgetCheckpointIn(array<Checkpoint*>& checkpoints, const LevelObject* object)
{
    // The index moves on only when nothing was erased: after an erase the next element has slid
    // into the same place and still has to be looked at.
    for (duz::u32 i = 0; i < checkpoints.size();)
        if (static_cast<const LevelObject*>(checkpoints[i]) == object)
            checkpoints.erase(i);
        else
            ++i;
}

} // namespace

// ---- SideMission: the helpers ----

void SideMission::getRange(int& min, int& max, int stage, int minFirst, int maxFirst, int minLast, int maxLast)
{
    // Moves both ends of the range outward by a tenth of the first-to-last span per stage. With
    // 300, 400, 600 and 700, stage 1 gives 33000 to 43000 units and stage 10 gives 60000 to 70000.
    // The division is on integers, so a span under 10 would not grow at all.
    min = (minFirst + stage * ((minLast - minFirst) / 10)) * 100;
    max = (maxFirst + stage * ((maxLast - maxFirst) / 10)) * 100;
}

// Time allowed for a leg, in milliseconds: rate is in seconds per 100000 units, cut by 2.5 percent
// per stage. For 40000 units at rate 150 in stage 1 that is 150 x 0.4 x 0.975 = 58.5 seconds,
// truncated to 58000 ms.
int SideMission::calculateTime(const vector3df& from, const vector3df& to, int rate, int stage)
{
    const double distance = from.getDistanceFrom(to);
    const double seconds = static_cast<double>(rate) * (distance / 100000.0) * (100.0 - 2.5 * stage) * 0.01;
    // Far beyond any city: a clock of whole days would overflow the ms.
    if (!(seconds < 2000000.0))
        return 2000000000;
    // Whole seconds, with a floor of 30: 29.9 truncates to 29 and becomes 30000 ms. The cap above
    // keeps the multiplication within an int, and its negated test also catches a distance that is
    // not a number.
    const int t = static_cast<int>(seconds);
    return t < 30 ? 30000 : t * 1000;
}

// Pay for a leg: rate per 100000 units, multiplied by the stage. At rate 100, 40000 units pay 40
// in stage 1 and 120 in stage 3. Unlike the time it has no floor, so a leg of no length pays
// nothing.
float SideMission::calculateMoney(const vector3df& from, const vector3df& to, int rate, int stage)
{
    const double distance = from.getDistanceFrom(to);
    return static_cast<float>(static_cast<double>(rate) * (distance / 100000.0) * stage);
}

bool SideMission::isCheckpointMetatype(int metatype)
{
    GameObjectManager* objects = GameObjectManager::s_gom;
    if (!objects || metatype < 0 || metatype > 255)
        return false;
    // The record's type, its first big-endian word (the kinds table fills
    // in only as objects of a metatype load).
    int length = 0;
    // Reads the metatype's raw record, so the answer is available before any object of that
    // metatype exists. A missing record or one shorter than the four bytes read below counts as no
    // checkpoint.
    const unsigned char* record = objects->getMetatypeRecord(metatype, &length);
    if (!record || length < 4)
        return false;
    // Put together byte by byte, so the result does not depend on the machine's byte order: bytes
    // 0, 0, 1, 2 give 258.
    const std::uint32_t type = static_cast<std::uint32_t>(record[0]) << 24 | static_cast<std::uint32_t>(record[1]) << 16 |
                               static_cast<std::uint32_t>(record[2]) << 8 | record[3];
    return type == Structs::TYPE_CHECKPOINT;
}

Vehicle* SideMission::getPlayerVehicle()
{
    PlayerTest* player = sideMissionPlayer();
    // Walking to a car already names it: only a seated player drives one.
    return player && player->isDriving() ? player->getVehicle() : nullptr;
}

// Creates an enabled checkpoint at a random place between min and max units from position and
// shows it on the minimap. Returns null if the metatype is no checkpoint or creation fails. The
// caller holds the result and gives it back through removeCheckpoint.
Checkpoint* SideMission::addCheckpoint(int metatype, const vector3df& position, int min, int max, int material,
                                       std::uint16_t& triangle)
{
    GameObjectManager* objects = GameObjectManager::s_gom;
    if (!objects || !isCheckpointMetatype(metatype))
        return nullptr;
    // The triangle goes in by reference here, and the callers that place a passenger pass the same
    // variable on to addNPC, so that person is spawned with the triangle belonging to this place.
    const vector3df at = PhysicAttributes::GetRandomDestination(static_cast<std::uint16_t>(material), triangle,
                                                                position, static_cast<float>(min),
                                                                static_cast<float>(max));
    LevelObject* object = objects->CreateGameObjectFromMetatype(metatype);
    auto* checkpoint = dynamic_cast<Checkpoint*>(object);
    // The object may exist and still not be a Checkpoint. It is deleted here because no one else
    // has been given it; deleting null does nothing.
    if (!checkpoint)
    {
        delete object;
        return nullptr;
    }
    checkpoint->SetName(nullptr);
    checkpoint->SetPosition(at);
    checkpoint->enable();
    ScriptManager::getInstance()->displayOnMinimap(checkpoint, true, true);
    return checkpoint;
}

void SideMission::removeCheckpoint(Checkpoint*& checkpoint)
{
    if (!checkpoint)
        return;
    // The caller's pointer is cleared before the object is destroyed, so nothing reached during
    // the removal can find it there. A null pointer is accepted, which lets clean call this
    // whichever leg the job was on.
    Checkpoint* gone = checkpoint;
    checkpoint = nullptr;
    ScriptManager::getInstance()->displayOnMinimap(gone, false, false);
    // Disabling took it off its kind's count already: the manager's
    // RemoveAndDestroy would count it off a second time.
    gone->disable();
    if (GameObjectList* list = gone->getList())
        list->RemoveAndDestroy(gone);
    else
        delete gone;
}

// Appends the world's checkpoints of one metatype to out without emptying it first. The pointers
// stay owned by the world, so the job has to drop them through objectRemoved when they go.
void SideMission::getCheckpoints(int metatype, array<Checkpoint*>& out)
{
    GameObjectManager* objects = GameObjectManager::s_gom;
    if (!objects)
        return;
    for (LevelObject* o = objects->GetFirst(2); o; o = o->getNext())
        if (o->GetMetatype() == metatype)
            if (auto* checkpoint = dynamic_cast<Checkpoint*>(o))
                out.push_back(checkpoint);
}

// Switches on the whole list and returns the member nearest to position, or null for an empty
// list. Callers use the nearest to work out time and money, though reaching another one in the
// list counts as well.
Checkpoint* SideMission::enableCheckpoints(array<Checkpoint*>& checkpoints, const vector3df& position)
{
    Checkpoint* nearest = nullptr;
    float best = 0;
    for (duz::u32 i = 0; i < checkpoints.size(); ++i)
    {
        Checkpoint* c = checkpoints[i];
        c->enable();
        ScriptManager::getInstance()->displayOnMinimap(c, true, true);
        // Squared distances order the same way as distances and save the root. On a tie the
        // earlier checkpoint is kept.
        const float d = c->GetPosition().getDistanceFromSQ(position);
        if (!nearest || d < best)
        {
            nearest = c;
            best = d;
        }
    }
    return nearest;
}

// Hides the checkpoints and switches them off but leaves them in the world and in the list, so the
// next stage can enable them again.
void SideMission::disableCheckpoints(array<Checkpoint*>& checkpoints)
{
    for (duz::u32 i = 0; i < checkpoints.size(); ++i)
    {
        ScriptManager::getInstance()->displayOnMinimap(checkpoints[i], false, false);
        checkpoints[i]->disable();
    }
}

bool SideMission::isInCheckpointRange(const vector3df& position, const Checkpoint* checkpoint)
{
    // A null checkpoint is out of range, so a leg whose checkpoint could not be placed is never
    // reached and the stage ends when its clock runs out. A distance equal to the radius counts as
    // inside.
    return checkpoint && position.getDistanceFrom(checkpoint->GetPosition()) <= checkpoint->getRadius();
}

bool SideMission::isInCheckpointsRange(const vector3df& position, const array<Checkpoint*>& checkpoints)
{
    for (duz::u32 i = 0; i < checkpoints.size(); ++i)
        if (isInCheckpointRange(position, checkpoints[i]))
            return true;
    return false;
}

Character* SideMission::addNPC(int metatype, int variant, const vector3df& position, int material,
                               std::uint16_t triangle)
{
    GameObjectManager* objects = GameObjectManager::s_gom;
    if (!objects)
        return nullptr;
    LevelObject* object =
        objects->spawnNPC(metatype, variant, position, static_cast<std::uint16_t>(material), triangle);
    // The job keeps the new person as its passenger, or null if the spawn gave no Character.
    // FLAG_SPAWNED is taken off while the job holds him; stop and the taxi's dropOff put it back
    // when they let him go.
    m_passenger = dynamic_cast<Character*>(object);
    if (m_passenger)
        m_passenger->setFlags(m_passenger->getFlags() & ~LevelObject::FLAG_SPAWNED);
    return m_passenger;
}

// Destroys the passenger, unlike stop, which releases him into the city. The member is cleared
// first so it does not refer to him during the removal.
void SideMission::removeNPC()
{
    Character* gone = m_passenger;
    m_passenger = nullptr;
    if (!gone)
        return;
    if (GameObjectManager* objects = GameObjectManager::s_gom)
        objects->RemoveAndDestroy(gone);
    else
        delete gone;
}

void SideMission::fadeInFadeOut() { StateMachine::getInstance()->pushState<GSFade>(); }

bool SideMission::isPlayable() const { return true; }

void SideMission::objectRemoved(const LevelObject* object)
{
    // Someone else has removed the passenger, so both the pointer and the aboard mark go. The code
    // that uses him tests for null and the stage carries on without him.
    if (object && static_cast<const LevelObject*>(m_passenger) == object)
    {
        m_passenger = nullptr;
        m_passengerAboard = false;
    }
}

// ---- SideMission: the stage machine ----

void SideMission::init()
{
    // Back to the first stage with no clock and no money. The manager calls this when it makes an
    // offer, not between stages, which is what lets the stage number and the remaining time carry
    // over.
    m_stage = 1;
    m_passenger = nullptr;
    m_passengerAboard = false;
    m_phase = 0;
    m_timer = NO_CLOCK;
    m_money = 0;
    m_result = RESULT_RUNNING;
}

void SideMission::start()
{
    // Starts one stage, not the whole job: phase 1 makes the next update set it up. Stage, clock
    // and money are left as they are.
    m_phase = 1;
    m_result = RESULT_RUNNING;
    ScriptManager::getInstance()->freezeRunningScripts(nullptr, -1);
}

void SideMission::stop(bool showMessage)
{
    // Phase 0 means no stage is under way, so there is nothing to give back and a second stop
    // changes nothing.
    if (m_phase == 0)
        return;
    if (showMessage)
        if (Message* m = objectiveMessageElement())
            m->setMessage(TEXT_FAILED, MESSAGE_MS, MenuManager::TEXT_MISSION_OBJECTIVE);
    ScriptManager::getInstance()->unlockFrozenScripts();
    if (Character* passenger = m_passenger)
    {
        // One riding hidden in the car gets out first: released as he is,
        // he would walk the streets unseen and untouchable.
        if (m_passengerAboard)
        {
            passenger->show();
            passenger->resetCollisions();
            passenger->getOutOfVehicle(false, false);
        }
        // The flag is set before he is taken out and added again, so the manager receives him
        // already marked as spawned.
        passenger->setFlags(passenger->getFlags() | LevelObject::FLAG_SPAWNED);
        if (GameObjectManager* objects = GameObjectManager::s_gom)
        {
            objects->Remove(passenger);
            objects->Add(passenger, 0);
        }
        // The injured animation is the one the ambulance's begin gives its patient: left behind,
        // he dies. Another NPC has any old AI removed and gets one that follows paths, so he does
        // not stand waiting for a ride.
        if (passenger->isCurrentAnimation(ANIM_INJURED))
            passenger->die(false);
        else if (auto* npc = dynamic_cast<NPC*>(passenger))
        {
            AIManager* ai = AIManager::getInstance();
            ai->removeAI(npc);
            ai->addAI(npc, vantorel::ai::StateFollowPath);
        }
        // Back to the city: no longer this job's.
        m_passenger = nullptr;
    }
    // With the money back at zero, a stopped stage leaves nothing behind to be paid. The job's own
    // checkpoints go last, in clean.
    m_passengerAboard = false;
    m_phase = 0;
    m_money = 0;
    m_timer = NO_CLOCK;
    clean();
    clearTimerSlot();
}

void SideMission::updateTimer(int ms)
{
    // NO_CLOCK marks a job whose time has not been set. Without this test it would be counted down
    // like a real clock and fail the job.
    if (m_timer == NO_CLOCK)
        return;
    // Reaching exactly zero fails too: 16 ms left and a 16 ms step end the job. stop also sets the
    // phase to 0, which is how update notices that it must not go on.
    m_timer -= ms;
    if (m_timer <= 0)
    {
        m_result = RESULT_FAILED;
        stop(true);
    }
}

int SideMission::currentObjective() const
{
    if (m_phase == 1 || m_phase == 2)
        return getObj1Message();
    if (m_phase >= 3)
        return getObj2Message();
    return -1;
}

// The clock runs before anything else, so an expired job does no further work in the same call. It
// also runs while the player is on foot, whereas the phases below wait until he is driving again.
void SideMission::update(int ms)
{
    updateTimer(ms);
    if (m_phase == 0)
        return;
    Vehicle* vehicle = getPlayerVehicle();
    if (!vehicle)
        return;
    const vector3df p = vehicle->GetPosition();
    switch (m_phase)
    {
    // Money above zero here means an earlier stage was completed and its pay already taken by the
    // manager, so it is cleared and the clock kept. Clearing matters when begin returns early,
    // since the old pay would otherwise remain. If that happens in the first stage, the clock
    // stays at 0 and the next update fails the job.
    case 1:
    {
        if (Message* m = secondMessageElement())
        {
            const char* goal = sideMissionText(getGoalMessage());
            // The 32 extra characters cover a space, a slash, two ints of up to 11 characters and
            // the terminating null, 25 in all.
            std::string line(std::strlen(goal) + 32, '\0');
            const int n = std::snprintf(&line[0], line.size(), "%s %i/%i", goal, m_stage, static_cast<int>(STAGES));
            // snprintf's count leaves out the null, so the string is cut to the printed text. An
            // error gives a negative count and an empty line.
            line.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            m->setMessage(line.c_str(), MESSAGE_MS);
        }
        if (Message* m = objectiveMessageElement())
            m->setMessage(getObj1Message(), MESSAGE_MS, MenuManager::TEXT_MISSION_OBJECTIVE);
        // The time a stage leaves goes on into the next; the first starts
        // from nothing.
        if (m_money > 0)
            m_money = 0;
        else
            m_timer = 0;
        begin(p, m_stage, m_timer, m_money);
        m_phase = 2;
        break;
    }
    case 2:
        if (pickUp(p, m_timer, m_money, ms))
            m_phase = 3;
        break;
    // A phase of its own, so the second objective is posted once and not on each update while the
    // player drives to the destination.
    case 3:
        if (Message* m = objectiveMessageElement())
            m->setMessage(getObj2Message(), MESSAGE_MS, MenuManager::TEXT_MISSION_OBJECTIVE);
        m_phase = 4;
        break;
    case 4:
        if (dropOff(p))
            m_phase = 5;
        break;
    case 5:
        m_phase = 6;
        break;
    case 6:
        // The stage is counted up after it has been delivered, so the bonus and the completion
        // record come once, when the number passes STAGES. Before that the result stays at
        // running.
        ++m_stage;
        if (m_stage > STAGES)
        {
            m_money += static_cast<float>(getMoneyReward());
            if (Message* m = secondMessageElement())
                m->setMessage(TEXT_ALL_STAGES_DONE, MESSAGE_MS, MenuManager::TEXT_MISSION_COMPLETED);
            if (Message* m = objectiveMessageElement())
                m->setMessage(getEndMessage(), MESSAGE_MS, MenuManager::TEXT_MISSION_OBJECTIVE);
            m_result = RESULT_DONE;
            recordCompleted();
        }
        // The phase is set directly, not through stop, because stop would wipe the money the
        // manager is about to pay and the time left for the next stage.
        m_phase = 0;
        break;
    default:
        break;
    }
    // A person waiting with the wave animation keeps facing the player's vehicle. The others are
    // left facing as they are.
    if (m_passenger && m_passenger->isCurrentAnimation(ANIM_WAVE))
        m_passenger->turnToward(p);
}

// ---- the taxi ----

bool TaxiSideMission::isPlayable() const
{
    // Both checkpoint types are needed, one for each leg. Without the second, a fare could be
    // picked up with nowhere to take him.
    return isCheckpointMetatype(CHECKPOINT_PICKUP) && isCheckpointMetatype(CHECKPOINT_DESTINATION);
}

void TaxiSideMission::objectRemoved(const LevelObject* object)
{
    SideMission::objectRemoved(object);
    forgetCheckpoint(m_target, object);
}

void TaxiSideMission::recordCompleted() { AchievementManager::recordTaxiSideMission(); }

void TaxiSideMission::begin(const vector3df& position, int stage, int& timer, float& money)
{
    int min = 0, max = 0;
    stagePlaceRange(stage, min, max);
    std::uint16_t triangle = 0;
    // The checkpoint comes first because the fare, the time and the pay all depend on where it
    // landed. If it cannot be placed, nothing is added to the clock.
    m_target = addCheckpoint(CHECKPOINT_PICKUP, position, min, max, sidewalkMaterial(), triangle);
    if (!m_target)
        return;
    const vector3df at = m_target->GetPosition();
    if (Character* fare = addNPC(-1, -1, at, sidewalkMaterial(), triangle))
        fare->setAnimation(ANIM_WAVE, 1.0f, true, false, false);
    // The time is added to what the last stage left, while the pay is set afresh. Stage 1 gets the
    // more generous rate of 150. If the fare could not be spawned, the leg still goes ahead with
    // just the checkpoint.
    timer += calculateTime(position, at, stage == 1 ? 150 : 80, stage);
    money = calculateMoney(position, at, 100, stage);
}

// Works in two parts over many updates. On arrival it stops the car, sends the fare to it, sets
// the boarding delay and moves the target to the destination; later calls count the delay down. It
// returns true once the delay is over, so the phase does not advance while he is boarding.
bool TaxiSideMission::pickUp(const vector3df& position, int& timer, float& money, int ms)
{
    // Boarding once the delay is set: the fare is on his way to the car.
    if (m_boardingDelay <= 0)
    {
        if (!isInCheckpointRange(position, m_target))
            return false;
        if (Vehicle* car = getPlayerVehicle())
        {
            car->immobilize();
            if (m_passenger)
                m_passenger->goToVehicle(car, false, false, false, false);
        }
        m_boardingDelay = BOARDING_MS;
        // The pickup point is destroyed before its pointer is reused for the destination. From
        // here the clock already includes the second leg, and it keeps running during boarding.
        removeCheckpoint(m_target);
        int min = 0, max = 0;
        stagePlaceRange(m_stage, min, max);
        std::uint16_t triangle = 0;
        m_target = addCheckpoint(CHECKPOINT_DESTINATION, position, min, max, sidewalkMaterial(), triangle);
        if (m_target)
        {
            timer += calculateTime(position, m_target->GetPosition(), 80, m_stage);
            // Added to the pay begin set: legs of 40000 and 35000 units at rate 100 in stage 2
            // give 80 + 70 = 150.
            money += calculateMoney(position, m_target->GetPosition(), 100, m_stage);
        }
        return false;
    }
    m_boardingDelay -= ms;
    if (m_boardingDelay > 0)
        return false;
    // Cleared so that the next stage's pickUp starts by waiting for arrival again.
    m_boardingDelay = 0;
    fadeInFadeOut();
    if (Vehicle* car = getPlayerVehicle())
        car->mobilize();
    if (m_passenger)
    {
        // The fare is not destroyed but rides along hidden and without collisions. The aboard mark
        // tells stop that this has to be undone before he is released.
        m_passenger->hide();
        m_passenger->removeCollisions();
        m_passengerAboard = true;
    }
    return true;
}

bool TaxiSideMission::dropOff(const vector3df& position)
{
    if (!isInCheckpointRange(position, m_target))
        return false;
    if (Character* fare = m_passenger)
    {
        // The car waits for him: his way out gives it back its mass. With
        // no one to get out it would stay stopped for good.
        if (Vehicle* car = getPlayerVehicle())
            car->immobilize();
        // Undoes what pickUp did to him before he gets out, so he is visible and solid on the
        // street.
        fare->show();
        fare->resetCollisions();
        if (auto* npc = dynamic_cast<NPC*>(fare))
            AIManager::getInstance()->addAI(npc, vantorel::ai::StateIdle);
        fare->getOutOfVehicle(false, false);
        fare->setFlags(fare->getFlags() | LevelObject::FLAG_SPAWNED);
        // He walks off into the city: no longer this job's.
        m_passenger = nullptr;
        m_passengerAboard = false;
    }
    removeCheckpoint(m_target);
    return true;
}

void TaxiSideMission::clean()
{
    // The one target pointer serves both legs, so this removes whichever checkpoint is up. The
    // delay is cleared too, or a later job would begin in the middle of boarding.
    removeCheckpoint(m_target);
    m_boardingDelay = 0;
}

// ---- the ambulance ----

AmbulanceSideMission::AmbulanceSideMission() { getCheckpoints(CHECKPOINT_HOSPITAL, m_hospitals); }

bool AmbulanceSideMission::isPlayable() const
{
    // The hospitals were collected when the job was constructed, and objectRemoved takes out those
    // that vanish, so an empty list means there is nowhere to deliver.
    return !m_hospitals.empty() && isCheckpointMetatype(CHECKPOINT_PICKUP);
}

void AmbulanceSideMission::objectRemoved(const LevelObject* object)
{
    SideMission::objectRemoved(object);
    forgetCheckpoint(m_patient, object);
    forgetCheckpointIn(m_hospitals, object);
}

void AmbulanceSideMission::recordCompleted() { AchievementManager::recordAmbulanceSideMission(); }

void AmbulanceSideMission::begin(const vector3df& position, int stage, int& timer, float& money)
{
    int min = 0, max = 0;
    stagePlaceRange(stage, min, max);
    std::uint16_t triangle = 0;
    m_patient = addCheckpoint(CHECKPOINT_PICKUP, position, min, max, sidewalkMaterial(), triangle);
    if (!m_patient)
        return;
    const vector3df at = m_patient->GetPosition();
    // The patient gets the injured animation, which stop later looks for to decide how to release
    // him.
    if (Character* patient = addNPC(-1, -1, at, sidewalkMaterial(), triangle))
        patient->setAnimation(ANIM_INJURED, 1.0f, true, false, false);
    timer += calculateTime(position, at, stage == 1 ? 150 : 80, stage);
    money = calculateMoney(position, at, 75, stage);
}

bool AmbulanceSideMission::pickUp(const vector3df& position, int& timer, float& money, int)
{
    if (!isInCheckpointRange(position, m_patient))
        return false;
    fadeInFadeOut();
    // The patient is destroyed at pickup, not carried hidden as the taxi's fare is, so a stop
    // during the drive to hospital has no passenger to release.
    removeNPC();
    removeCheckpoint(m_patient);
    // All hospitals light up and the nearest sets the time and pay, but dropOff accepts whichever
    // one the player reaches. Driving to a farther one brings no extra of either.
    if (Checkpoint* hospital = enableCheckpoints(m_hospitals, position))
    {
        timer += calculateTime(position, hospital->GetPosition(), 80, m_stage);
        money += calculateMoney(position, hospital->GetPosition(), 75, m_stage);
    }
    return true;
}

bool AmbulanceSideMission::dropOff(const vector3df& position)
{
    if (!isInCheckpointsRange(position, m_hospitals))
        return false;
    disableCheckpoints(m_hospitals);
    return true;
}

void AmbulanceSideMission::clean()
{
    // Covers both legs at once: the patient's checkpoint may already be gone, and disabling the
    // hospitals leaves them in place for another job.
    removeCheckpoint(m_patient);
    disableCheckpoints(m_hospitals);
}

// ---- the delivery ----

DeliverySideMission::DeliverySideMission() { getCheckpoints(CHECKPOINT_DEPOT, m_depots); }

bool DeliverySideMission::isPlayable() const
{
    // The first leg needs a depot that exists in the world, the second a destination type that can
    // be created.
    return !m_depots.empty() && isCheckpointMetatype(CHECKPOINT_DESTINATION);
}

void DeliverySideMission::objectRemoved(const LevelObject* object)
{
    SideMission::objectRemoved(object);
    forgetCheckpoint(m_destination, object);
    forgetCheckpointIn(m_depots, object);
}

void DeliverySideMission::recordCompleted() { AchievementManager::recordDeliverySideMission(); }

void DeliverySideMission::begin(const vector3df& position, int stage, int& timer, float& money)
{
    // The reverse of the ambulance: the fixed checkpoints come first and the random one second.
    // The nearest depot sets the clock and pay, though pickUp accepts another one too, and no
    // passenger is involved.
    Checkpoint* depot = enableCheckpoints(m_depots, position);
    if (!depot)
        return;
    timer += calculateTime(position, depot->GetPosition(), stage == 1 ? 150 : 65, stage);
    money = calculateMoney(position, depot->GetPosition(), 50, stage);
}

bool DeliverySideMission::pickUp(const vector3df& position, int& timer, float& money, int)
{
    if (!isInCheckpointsRange(position, m_depots))
        return false;
    // The depots are switched off and kept for the next stage. The destination is then placed at a
    // distance measured from where the vehicle is now, not from where the stage began.
    disableCheckpoints(m_depots);
    int min = 0, max = 0;
    stagePlaceRange(m_stage, min, max);
    std::uint16_t triangle = 0;
    m_destination = addCheckpoint(CHECKPOINT_DESTINATION, position, min, max, sidewalkMaterial(), triangle);
    if (m_destination)
    {
        timer += calculateTime(position, m_destination->GetPosition(), 65, m_stage);
        money += calculateMoney(position, m_destination->GetPosition(), 50, m_stage);
    }
    return true;
}

bool DeliverySideMission::dropOff(const vector3df& position)
{
    if (!isInCheckpointRange(position, m_destination))
        return false;
    // The destination was created for this stage alone, so it is destroyed and not just disabled.
    removeCheckpoint(m_destination);
    return true;
}

void DeliverySideMission::clean()
{
    disableCheckpoints(m_depots);
    removeCheckpoint(m_destination);
}

// ---- the manager ----

SideMission* SideMissionManager::s_taxiSideMission = nullptr;
SideMission* SideMissionManager::s_ambulanceSideMission = nullptr;
SideMission* SideMissionManager::s_deliverySideMission = nullptr;
// Refers to one of the three jobs above and owns nothing. clean deletes the jobs through their own
// pointers and then clears this one.
SideMission* SideMissionManager::s_currentMission = nullptr;
// Where the manager stands: 0 choosing a job, 1 waiting to offer it, 2 offered, 3 and 4 leading
// into a stage, 5 running it, 6 paying for it.
int SideMissionManager::s_step = 0;
// Milliseconds until a job may be offered; zero or less means it is due. Step 1 counts it down and
// may take it well below zero while a story mission holds the offer back.
int SideMissionManager::s_nextMissionTimer = 0;

void SideMissionManager::init()
{
    // Releases the jobs of an earlier init first, so calling this again does not leak them.
    clean();
    s_taxiSideMission = new TaxiSideMission();
    s_ambulanceSideMission = new AmbulanceSideMission();
    s_deliverySideMission = new DeliverySideMission();
    s_currentMission = nullptr;
    s_step = 0;
    s_nextMissionTimer = 0;
}

void SideMissionManager::clean()
{
    // A job under way gives its passenger and checkpoints back while the
    // world still holds them.
    if (s_currentMission && s_currentMission->inProgress())
        s_currentMission->stop(false);
    // The button is reset only when a job had been chosen, but the listener is detached in either
    // case, before the jobs it could start are deleted.
    if (s_currentMission)
        toggleCallButton(false);
    listenToCallButton(false);
    delete s_taxiSideMission;
    delete s_ambulanceSideMission;
    delete s_deliverySideMission;
    s_taxiSideMission = s_ambulanceSideMission = s_deliverySideMission = nullptr;
    s_currentMission = nullptr;
    s_step = 0;
    s_nextMissionTimer = 0;
}

// Null for a vehicle that has no job, and also before init or after clean, when the job pointers
// are null.
SideMission* SideMissionManager::jobFor(int metatype)
{
    switch (metatype)
    {
    case METATYPE_DELIVERY:
        return s_deliverySideMission;
    case METATYPE_TAXI:
        return s_taxiSideMission;
    case METATYPE_AMBULANCE:
        return s_ambulanceSideMission;
    default:
        return nullptr;
    }
}

// Chooses the job for the player's current vehicle without moving s_step, and returns the
// vehicle's metatype, or 0 if he is not driving. A vehicle without a playable job leaves the
// earlier choice in place, yet its metatype is still returned.
int SideMissionManager::initMission()
{
    Vehicle* vehicle = SideMission::getPlayerVehicle();
    if (!vehicle)
        return 0;
    const int metatype = vehicle->GetMetatype();
    // A job the city cannot give (no hospital, no depot, no checkpoint
    // types) is not chosen.
    SideMission* job = jobFor(metatype);
    if (job && job->isPlayable())
        s_currentMission = job;
    return metatype;
}

// Between 2000 and 2999 ms.
void SideMissionManager::setNextMissionTimer() { s_nextMissionTimer = 2000 + std::rand() % 1000; }

bool SideMissionManager::isInSideMission() { return s_currentMission && s_currentMission->inProgress(); }

bool SideMissionManager::isMissionAvailable()
{
    return !isInSideMission() && !storyMissionRunning() && s_nextMissionTimer <= 0;
}

// Does at most one step per call. The steps that need a job go back to 0 if the choice has been
// cleared in the meantime.
void SideMissionManager::update(int ms)
{
    switch (s_step)
    {
    case 0:
    {
        // Any other vehicle, or none, leaves the choice as it was.
        Vehicle* vehicle = SideMission::getPlayerVehicle();
        SideMission* job = vehicle ? jobFor(vehicle->GetMetatype()) : nullptr;
        if (job && job->isPlayable())
        {
            s_currentMission = job;
            setNextMissionTimer();
            s_step = 1;
        }
        break;
    }
    case 1:
        s_nextMissionTimer -= ms;
        if (!s_currentMission)
        {
            s_step = 0;
            break;
        }
        // The delay may have run out long ago; the offer still waits for the story mission to end
        // and then comes on the next update.
        if (isInSideMission() || storyMissionRunning() || s_nextMissionTimer > 0)
            break;
        SoundManager::getInstance()->play(SOUND_OFFER, false, 0, true);
        offerOnCallButton(true);
        // The job is reset with the offer, before the player answers, so a new offer begins again
        // at stage 1.
        s_currentMission->init();
        s_step = 2;
        break;
    // Nothing moves here by itself: the offer stands until the player's answer changes the step.
    case 2:
        break;
    case 3:
        s_step = 4;
        break;
    case 4:
        if (!s_currentMission)
        {
            s_step = 0;
            break;
        }
        s_currentMission->start();
        s_step = 5;
        break;
    case 5:
        if (!s_currentMission)
        {
            s_step = 0;
            break;
        }
        // Covers both endings of a stage, since delivery and an expired clock each set the job's
        // phase to 0.
        s_currentMission->update(ms);
        if (!s_currentMission->inProgress())
            s_step = 6;
        break;
    case 6:
    {
        if (!s_currentMission)
        {
            s_step = 0;
            break;
        }
        // Read before the next stage starts, because the job clears its money in its first phase.
        // Cash needs a player, but the achievement record is kept without one.
        const int reward = s_currentMission->getReward();
        // A failed stage earns nothing: no pop-up of nothing.
        if (reward > 0)
        {
            if (PlayerTest* player = sideMissionPlayer())
                player->addCash(reward, CASH_MS);
            AchievementManager::recordMissionCash(reward);
        }
        if (s_currentMission->finished())
            s_step = 0;
        else
        {
            // More stages to go: back to step 3, not to 0, so the same job continues without a new
            // offer and without init resetting its stage.
            setNextMissionTimer();
            s_step = 3;
        }
        break;
    }
    default:
        s_step = 0;
        break;
    }
}

void SideMissionManager::draw()
{
    if (!s_currentMission || storyMissionRunning())
        return;
    const int t = s_currentMission->getTimer();
    if (s_currentMission->inProgress() && t >= 0)
    {
        const std::string text = countdownText(t);
        MenuManager* menus = MenuManager::getInstance();
        // The text is written only when it differs from the one shown, so frames between two
        // changes of the countdown leave the slot alone.
        const char* shown = menus->getText(MenuManager::TEXT_TIMER);
        if (!shown || text != shown)
            menus->setText(MenuManager::TEXT_TIMER, text.c_str());
        return;
    }
    clearTimerSlot();
}

void SideMissionManager::start()
{
    // Answers the button only while an offer stands, and checks again for a story mission, since
    // one may have begun after the offer was made.
    if (!s_currentMission || s_step != 2 || !isMissionAvailable())
        return;
    // Asked once: the question is up until its answer.
    StateMachine* machine = StateMachine::getInstance();
    if (dynamic_cast<GSSideMissionMenu*>(machine->getTopState()))
        return;
    // The offer is taken off the button before the question opens, so another release cannot ask
    // it twice.
    offerOnCallButton(false);
    // Its answer comes back through confirm or stop.
    machine->pushState<GSSideMissionMenu>();
}

void SideMissionManager::stop(bool showMessage)
{
    if (s_currentMission)
        s_currentMission->stop(showMessage);
    // The job object stays alive for later offers; only the choice is cleared. The timer slot is
    // cleared here as well, because the job's stop returns early when no stage is under way.
    s_currentMission = nullptr;
    clearTimerSlot();
    offerOnCallButton(false);
    // The next update chooses again from the vehicle the player is in, so staying in the same one
    // brings a new offer after the usual delay.
    s_step = 0;
}

void SideMissionManager::objectRemoved(const LevelObject* object)
{
    // All three are told, not just the current one, because the ambulance and delivery jobs hold
    // hospitals and depots even when idle. Before init the pointers are null and are skipped.
    for (SideMission* job : {s_taxiSideMission, s_ambulanceSideMission, s_deliverySideMission})
        if (job)
            job->objectRemoved(object);
}
