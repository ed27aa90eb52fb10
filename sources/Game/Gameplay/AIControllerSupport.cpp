/*
 * Looks up the event manager and the player for the AI controllers afresh on each call, so nothing
 * here holds a pointer that could go stale. A missing application or player gives null, or makes
 * attach and detach do nothing.
 */
#include "Gameplay/AIControllerSupport.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "World/NPC.h"
#include "World/PhysicAttributes.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

namespace aicontrol
{

EventManager* events()
{
    Application* app = Application::GetInstance();
    return app ? app->getEventManager() : nullptr;
}

void attach(::IEventReceiver* receiver, std::initializer_list<int> ids)
{
    if (EventManager* manager = events())
        for (int id : ids)
            manager->attach(id, receiver);
}

void detach(::IEventReceiver* receiver, std::initializer_list<int> ids)
{
    if (EventManager* manager = events())
        for (int id : ids)
            manager->detach(id, receiver);
}

// The cast is unchecked: GetPlayer must give a PlayerTest or null.
PlayerTest* player() { return static_cast<PlayerTest*>(PlayerTest::GetPlayer()); }

Character* playerCharacter() { return player(); }

Vehicle* playerVehicle()
{
    PlayerTest* p = player();
    return p ? p->getVehicle() : nullptr;
}

LevelObject* playerBody()
{
    PlayerTest* p = player();
    if (!p)
        return nullptr;
    // Being at the wheel decides, not having a vehicle: playerVehicle may give one while this
    // still gives the character.
    if (p->isDriving())
        return p->getVehicle();
    return p;
}

void fleeToRandomPoint(NPC* npc)
{
    if (PhysicAttributes* physics = npc->getPhysicAttributes())
        npc->flee(physics->GetNextRandomPos(0, 0, npc->GetPosition()));
    else
        npc->flee();
}

} // namespace aicontrol
