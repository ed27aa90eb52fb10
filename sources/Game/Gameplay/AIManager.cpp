/*
 * Gives NPCs and vehicles the controller that fits their kind and owns it until the subject dies,
 * leaves or gets another. addAI picks a start state and builds the controller, addController files
 * it in one of two lists, and police controllers are then told of the wanted level. The manager
 * listens for deaths, despawns and lost vehicles, and onEvent turns these into removals. clean
 * empties both lists and stops the listening, which the next controller added starts again.
 */
#include "Gameplay/AIManager.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/Logs.h"
#include "Gameplay/CivAgressiveController.h"
#include "Gameplay/CivPassiveController.h"
#include "Gameplay/CopController.h"
#include "Gameplay/CopVehicleController.h"
#include "Gameplay/GuardController.h"
#include "Gameplay/VehicleController.h"
#include "World/NPC.h"
#include "World/Vehicle.h"

#include <cstdio>

namespace ai = vantorel::ai;

AIManager* AIManager::s_instance = nullptr;

namespace
{

EventManager* aiEvents()
{
    Application* app = Application::GetInstance();
    return app ? app->getEventManager() : nullptr;
}

// These must match the cases of onEvent: a case added there is not reached until its id is listed
// here.
const int kAIManagerEvents[4] = {EVENT_NPC_DEATH, EVENT_NPC_DESPAWN, EVENT_VEHICLE_DESTROYED,
                                 EVENT_VEHICLE_DEACTIVATED};

} // namespace

AIManager* AIManager::getInstance()
{
    if (!s_instance)
        s_instance = new AIManager();
    return s_instance;
}

void AIManager::tearDown()
{
    // The pointer is cleared only after the delete, so a controller destructor that calls
    // getInstance reaches this manager instead of creating a second one. A later getInstance
    // starts afresh.
    delete s_instance;
    s_instance = nullptr;
}

AIManager::AIManager() { listen(true); }

AIManager::~AIManager() { clean(); }

void AIManager::listen(bool on)
{
    // A repeated call changes nothing, which lets add ask for listening with each controller
    // without attaching the ids twice.
    if (on == m_listening)
        return;
    m_listening = on;
    EventManager* events = aiEvents();
    if (!events)
        return;
    for (int id : kAIManagerEvents)
    {
        if (on)
            events->attach(id, this);
        else
            events->detach(id, this);
    }
}

// ---- which controller ----

int AIManager::npcStartState(int aiType, ai::StateID requested)
{
    // Idle stands for the kind's usual start: a passive NPC asked to idle follows its path, a
    // guard takes his post, and any other requested state is kept. An unknown kind gives -1, which
    // addAI tests as negative, so a real state must not be below 0.
    switch (aiType)
    {
    case NPC_PASSIVE:
    case NPC_AGGRESSIVE_1:
    case NPC_AGGRESSIVE_2:
    case NPC_POLICE:
    case NPC_SCRIPTED:
        return requested == ai::StateIdle ? ai::StateFollowPath : requested;
    case NPC_GUARD:
        return requested == ai::StateIdle ? ai::StateGuardPost : requested;
    default:
        return -1;
    }
}

int AIManager::vehicleStartState(int aiType, ai::StateID requested)
{
    switch (aiType)
    {
    case VEHICLE_TRAFFIC:
    case VEHICLE_POLICE:
        return requested == ai::StateIdle ? ai::StateFollowPath : requested;
    // Unlike a scripted NPC, a scripted vehicle asked to idle does idle.
    case VEHICLE_SCRIPTED:
        return requested;
    default:
        return -1;
    }
}

// addAI takes the table from here only for passive and scripted NPCs; the aggressive, police and
// guard controllers are built without one being passed.
const ai::Transition* AIManager::npcTable(int aiType)
{
    switch (aiType)
    {
    case NPC_PASSIVE: return &ai::civ_passive;
    case NPC_AGGRESSIVE_1:
    case NPC_AGGRESSIVE_2: return &ai::civ_agressive;
    case NPC_POLICE: return &ai::cop;
    case NPC_GUARD: return &ai::guard;
    case NPC_SCRIPTED: return &ai::npc_scripted;
    default: return nullptr;
    }
}

// Must cover the same kinds as vehicleStartState: addAI dereferences the result untested, relying
// on that function to have turned unknown kinds away.
const ai::Transition* AIManager::vehicleTable(int aiType)
{
    switch (aiType)
    {
    case VEHICLE_TRAFFIC: return &ai::civ_vehicle;
    case VEHICLE_POLICE: return &ai::cop_vehicle;
    case VEHICLE_SCRIPTED: return &ai::scripted_vehicle;
    default: return nullptr;
    }
}

void AIManager::addAI(NPC* npc, ai::StateID state)
{
    if (!npc)
        return;
    const int type = npc->getAIKind();
    if (npcStartState(type, state) < 0)
    {
        char line[96];
        std::snprintf(line, sizeof line, "AIManager was asked to addAI on an invalid AI Type: %i", type);
        Logs::info(line);
        return;
    }
    const ai::StateID start = static_cast<ai::StateID>(npcStartState(type, state));
    ::IEventReceiver* controller = nullptr;
    switch (type)
    {
    case NPC_PASSIVE:
    case NPC_SCRIPTED:
        controller = new CivPassiveController(npc, *npcTable(type), start);
        break;
    case NPC_AGGRESSIVE_1:
    case NPC_AGGRESSIVE_2:
        controller = new CivAgressiveController(npc, start);
        break;
    case NPC_POLICE:
        controller = new CopController(npc, start);
        break;
    case NPC_GUARD:
        controller = new GuardController(npc, start);
        break;
    default:
        return;
    }
    addController(npc, controller);
}

void AIManager::addAI(Vehicle* vehicle, ai::StateID state)
{
    if (!vehicle)
        return;
    const int type = vehicle->getKindOfVehicle();
    const int start = vehicleStartState(type, state);
    // An unknown kind is dropped here without the log line an NPC gets.
    if (start < 0)
        return;
    const ai::StateID startState = static_cast<ai::StateID>(start);
    if (type == VEHICLE_POLICE)
        addController(vehicle, new CopVehicleController(vehicle, *vehicleTable(type), startState));
    else
        addController(vehicle, new VehicleController(vehicle, *vehicleTable(type), startState));
}

// ---- the lists ----

void AIManager::add(std::list<Entry>& list, const LevelObject* subject, ::IEventReceiver* controller)
{
    if (!controller)
        return;
    // A city unloaded stopped the listening; the next city's controllers
    // need it again.
    listen(true);
    // Keeps one controller per subject. The new one is already built when the old one is deleted,
    // so both exist for a moment. It must not be the one already held for this subject, since that
    // is what gets deleted here.
    remove(list, subject);
    list.push_back(Entry{subject, controller});
}

void AIManager::tellWantedLevel(::IEventReceiver* controller)
{
    // Handed straight to this one controller, which would otherwise hear nothing until the level
    // next changed. The event lives only for the call, and the manager passed with it is null
    // without an application.
    const EvWantedLevelChanged changed;
    controller->onEvent(&changed, aiEvents());
}

void AIManager::addController(NPC* npc, ::IEventReceiver* controller)
{
    if (!npc || !controller)
        return;
    // Filed before it is told, so getController already finds it while it handles the event.
    add(m_npcControllers, npc, controller);
    if (npc->getAIKind() == NPC_POLICE)
        tellWantedLevel(controller);
}

void AIManager::addController(Vehicle* vehicle, ::IEventReceiver* controller)
{
    if (!vehicle || !controller)
        return;
    add(m_vehicleControllers, vehicle, controller);
    if (vehicle->getKindOfVehicle() == VEHICLE_POLICE)
        tellWantedLevel(controller);
}

void AIManager::remove(std::list<Entry>& list, const LevelObject* subject)
{
    // The subject is compared by address and not looked into, so an object on its way out can
    // still be passed. Returning at the first match is enough because add keeps a single entry,
    // and needed because the erase ends the iterator.
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->subject == subject)
        {
            ::IEventReceiver* controller = it->controller;
            // Out of the list before it goes: its destructor may reach the
            // manager again.
            list.erase(it);
            delete controller;
            return;
        }
}

::IEventReceiver* AIManager::find(const std::list<Entry>& list, const LevelObject* subject)
{
    for (const Entry& e : list)
        if (e.subject == subject)
            return e.controller;
    return nullptr;
}

void AIManager::removeAI(NPC* npc) { remove(m_npcControllers, npc); }

void AIManager::removeAI(Vehicle* vehicle) { remove(m_vehicleControllers, vehicle); }

::IEventReceiver* AIManager::getController(const NPC* npc) const { return find(m_npcControllers, npc); }

::IEventReceiver* AIManager::getController(const Vehicle* vehicle) const { return find(m_vehicleControllers, vehicle); }

bool AIManager::onEvent(const IEvent* event, const EventManager*)
{
    if (!event)
        return false;
    // Each event is read as the type its kind names only when it is one: an
    // event of another type that carries the kind is ignored rather than
    // read past its end.
    switch (event->getEventID())
    {
    // The controller goes at death already; a despawn that follows for the same NPC finds no entry
    // and changes nothing.
    case EVENT_NPC_DEATH:
        if (const auto* death = dynamic_cast<const EvNPCDeath*>(event))
            remove(m_npcControllers, death->npc);
        break;
    case EVENT_NPC_DESPAWN:
        // The object leaving may be a vehicle too: only NPC controllers are
        // looked through.
        if (const auto* despawn = dynamic_cast<const EvNPCDespawn*>(event))
            remove(m_npcControllers, despawn->object);
        break;
    case EVENT_VEHICLE_DESTROYED:
        if (const auto* destroyed = dynamic_cast<const EvVehicleDestroyed*>(event))
            remove(m_vehicleControllers, destroyed->vehicle);
        break;
    case EVENT_VEHICLE_DEACTIVATED:
        if (const auto* deactivated = dynamic_cast<const EvVehicleDeactivated*>(event))
            remove(m_vehicleControllers, deactivated->vehicle);
        break;
    default:
        break;
    }
    // False also for the events acted on above.
    return false;
}

void AIManager::clean()
{
    // The lists are emptied before the first delete: a controller destructor that calls removeAI
    // then finds nothing, instead of deleting an entry twice or breaking the loop that is running.
    std::list<Entry> npcs, vehicles;
    npcs.swap(m_npcControllers);
    vehicles.swap(m_vehicleControllers);
    for (Entry& e : npcs)
        delete e.controller;
    for (Entry& e : vehicles)
        delete e.controller;
    // The manager stays usable after this; the next add attaches the ids again.
    listen(false);
}
