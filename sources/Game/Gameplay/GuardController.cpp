/*
 * Keeps a guard tied to a post: it watches, attacks, pursues and returns to its home position. The
 * base controller steps the state first, then onEvent adds what depends on sight, on a car hit or
 * on the way home. switchState holds the entry actions, and its guard-post action resets the
 * alert, which is also how the guard starts and how it gives up on a player out of sight.
 */
#include "Gameplay/GuardController.h"

#include "Core/Events.h"
#include "Gameplay/AIControllerSupport.h"
#include "Gameplay/Weapon.h"
#include "World/NPC.h"
#include "World/Vehicle.h"

namespace ai = vantorel::ai;

GuardController::GuardController(NPC* npc, ai::StateID state) : NPCController(state, npc, ai::guard)
{
    if (npc)
        npc->setNPCFlags(npc->getNPCFlags() & ~static_cast<std::uint32_t>(NPC::FISTS_ONLY));
    aicontrol::attach(this, {EVENT_NPC, EVENT_PLAYER});
    // Replaces the state handed to the base, so the post's entry action has run before the
    // constructor ends.
    switchState(ai::StateGuardPost, ai::CondTargetLost);
}

GuardController::~GuardController() { aicontrol::detach(this, {EVENT_NPC, EVENT_PLAYER}); }

bool GuardController::onEvent(const IEvent* event, const EventManager* manager)
{
    if (!event || !npc)
        return NPCController::onEvent(event, manager);
    // Arriving on the way back takes it to its post through the table: the
    // state the arrival found tells that it was the way back.
    const ai::StateID before = state;
    NPCController::onEvent(event, manager);
    if (event->getEventID() == EVENT_PLAYER)
    {
        const int code = static_cast<const EvPlayer*>(event)->code;
        LevelObject* body = nullptr;
        if (code == ai::PlayerEnteredVehicle)
            body = aicontrol::playerVehicle();
        else if (code == ai::PlayerLeftVehicle)
            body = aicontrol::playerCharacter();
        else
            return false;
        duz::core::vector3df blocked;
        // The guard has to see the player's new body to stay alert to it. Unseen or missing, it
        // sends the guard into StateGuardPost; the blocked point is not used further.
        if (body && npc->canSeeLevelObject(body, blocked))
            npc->setOnAlert(body, false);
        else
            switchState(ai::StateGuardPost, ai::CondTargetLost);
        return false;
    }
    if (event->getEventID() != EVENT_NPC)
        return false;
    const EvNPC* e = static_cast<const EvNPC*>(event);
    if (e->npc != npc)
        return false;
    // The player's body may have changed from character to car meanwhile, so the target is fetched
    // anew. On arrival, testing the current state would fail, since the table has already moved it
    // from StateFollowPath to the post; an arrival in StateApproach leaves the rotation alone.
    if (e->condition == ai::CondCarHitOver)
        npc->SetTarget(aicontrol::playerBody());
    else if (e->condition == ai::CondArrived && before == ai::StateFollowPath)
        npc->SetRotation(npc->getHomeRotation());
    return false;
}

void GuardController::switchState(ai::StateID next, ai::TransitionCondition)
{
    if (npc)
        switch (next)
        {
        // For a guard this state means the run home, not a patrol.
        case ai::StateFollowPath:
            npc->runToLocation(npc->getHomePosition());
            break;
        case ai::StateWait:
            npc->wait(5);
            break;
        // The old alert is cleared before the new one is set; in the reverse order the guard would
        // stand there without watching.
        case ai::StateGuardPost:
            npc->clearOnAlert();
            npc->goToIdle();
            npc->setOnAlert(aicontrol::playerBody(), false);
            break;
        case ai::StateAttack:
            npc->attackTarget(npc->getTarget());
            break;
        case ai::StateApproach:
        {
            npc->setNPCFlags(npc->getNPCFlags() & ~static_cast<std::uint32_t>(NPC::IN_COMBAT));
            // A sniper keeps the place it shoots from.
            const Weapon* weapon = npc->getWeapon();
            // An unarmed guard runs too. A sniper stays put, yet still leaves combat and enters
            // StateApproach.
            if (!weapon || weapon->getWeaponType() != Weapon::SNIPER)
                if (LevelObject* body = aicontrol::playerBody())
                    npc->runToLocation(body->GetPosition());
            break;
        }
        default:
            break;
        }
    state = next;
}
