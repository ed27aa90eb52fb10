/*
 * Turns the wanted level, player events and the officer's own NPC events into alerts, targets and
 * state changes for a policeman on foot. The base controller takes each event first; the code here
 * then adds to it, and switchState carries out the entry action of each state. The officers share
 * one static flag that reserves the arrest attempt, while attemptingArrest marks the officer
 * holding it. That holder has to release the flag when the player leaves his car or when the
 * controller is destroyed, otherwise no other officer could try.
 */
#include "Gameplay/CopController.h"

#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Gameplay/AIControllerSupport.h"
#include "Gameplay/WantedLevelManager.h"
#include "World/NPC.h"
#include "World/Vehicle.h"

#include <algorithm>

namespace ai = vantorel::ai;

const float CopController::SHOT_HEARD_RANGE_SQ = 3000.0f * 3000.0f;
bool CopController::s_hasAttemptedArrest = false;

CopController::CopController(NPC* npc, ai::StateID state) : NPCController(state, npc, ai::cop)
{
    // Called from a constructor, this runs the class's own switchState, so the start state gets
    // its entry action. It comes before the attach.
    switchState(state, static_cast<ai::TransitionCondition>(0));
    aicontrol::attach(this, {EVENT_NPC, EVENT_WANTED_LEVEL_CHANGED, EVENT_WANTED_ESCAPED, EVENT_PLAYER});
}

CopController::~CopController()
{
    // Only the holder gives the reservation back; another officer's end must not free an attempt
    // still under way.
    if (attemptingArrest)
        s_hasAttemptedArrest = false;
    aicontrol::detach(this, {EVENT_NPC, EVENT_WANTED_LEVEL_CHANGED, EVENT_WANTED_ESCAPED, EVENT_PLAYER});
}

// Needs a valid npc, which onEvent has checked before calling it.
void CopController::standDown()
{
    alertLevel = 0;
    npc->clearOnAlert();
    switchState(ai::StateFollowPath, ai::CondTargetLost);
}

bool CopController::onEvent(const IEvent* event, const EventManager* manager)
{
    NPCController::onEvent(event, manager);
    if (!event || !npc)
        return false;
    // Read once after the base step; the cases below judge by this value even if a shot raises the
    // level meanwhile.
    const int wanted = WantedLevelManager::getInstance()->level;
    switch (event->getEventID())
    {
    case EVENT_NPC:
    {
        const EvNPC* e = static_cast<const EvNPC*>(event);
        // NPC events of other characters are skipped.
        if (e->npc != npc)
            break;
        // Its wait over and back on its path, a wanted player is watched
        // again.
        if (e->condition == ai::CondWaitOver && state == ai::StateFollowPath && alertLevel != 0)
            npc->setOnAlert(aicontrol::playerCharacter(), false);
        if ((e->condition == ai::CondWaitOver || e->condition == ai::CondCarHitOver) && wanted > 0)
            npc->SetTarget(aicontrol::playerBody());
        break;
    }
    case EVENT_PLAYER:
    {
        Character* character = aicontrol::playerCharacter();
        Vehicle* vehicle = aicontrol::playerVehicle();
        switch (static_cast<const EvPlayer*>(event)->code)
        {
        case ai::PlayerShotFired:
            // Both sides are squared, which saves a root: a shot 2000 units away gives 4,000,000
            // against the limit of 9,000,000 and is heard. Exactly 3000 units still counts.
            if (character && character->GetPosition().getDistanceFromSQ(npc->GetPosition()) <= SHOT_HEARD_RANGE_SQ)
            {
                npc->attackTarget(aicontrol::playerBody());
                if (wanted <= 0)
                    WantedLevelManager::getInstance()->setWantedLevel(1);
            }
            break;
        case ai::PlayerEnteredVehicle:
            if (wanted <= 0)
                break;
            // Each officer handling this event while the player is wanted takes the car as target,
            // but just the first one in StateAttack also claims the arrest.
            npc->SetTarget(vehicle);
            // One officer at a time goes to pull the player out.
            if (!s_hasAttemptedArrest && state == ai::StateAttack && vehicle)
            {
                s_hasAttemptedArrest = true;
                attemptingArrest = true;
                npc->goToVehicle(vehicle, true, true, false, true);
            }
            break;
        case ai::PlayerLeftVehicle:
            if (wanted <= 0)
                break;
            // Old alert and flags go first, because the new alert is built on a clean slate.
            // Passing true makes the officer aware of the player in every direction, whatever the
            // number of stars.
            npc->clearOnAlert();
            npc->setCharacterFlags(0);
            npc->setNPCFlags(0);
            npc->setOnAlert(character, true);
            if (attemptingArrest)
            {
                attemptingArrest = false;
                s_hasAttemptedArrest = false;
            }
            break;
        case ai::PlayerRespawned:
            alertLevel = 0;
            npc->clearOnAlert();
            switchState(ai::StateFollowPath, ai::CondDied);
            break;
        default:
            break;
        }
        break;
    }
    case EVENT_WANTED_LEVEL_CHANGED:
        if (wanted > 0)
        {
            // Capped: level 2 stays 2, level 5 becomes 3. The zero test in EVENT_NPC tells an
            // alerted officer from one that has stood down.
            alertLevel = std::min(wanted, 3);
            // From three stars the police see the player in every direction.
            npc->setOnAlert(aicontrol::playerBody(), wanted > 2);
        }
        else
            standDown();
        break;
    case EVENT_WANTED_ESCAPED:
        standDown();
        break;
    default:
        break;
    }
    return false;
}

void CopController::switchState(ai::StateID next, ai::TransitionCondition condition)
{
    if (!npc)
    {
        state = next;
        return;
    }
    Character* character = aicontrol::playerCharacter();
    switch (next)
    {
    case ai::StateFollowPath:
        npc->goToNextPoint(false);
        break;
    case ai::StateWait:
        npc->wait(5);
        break;
    case ai::StateGoToPlayer:
        if (character)
            npc->goToLocation(character->GetPosition());
        break;
    case ai::StateApproach:
        // Leaves the other NPC flags as they are and drops just the combat one before the run.
        npc->setNPCFlags(npc->getNPCFlags() & ~static_cast<std::uint32_t>(NPC::IN_COMBAT));
        if (character)
            npc->runToLocation(character->GetPosition());
        break;
    case ai::StateAttack:
    {
        LevelObject* body = aicontrol::playerBody();
        Vehicle* vehicle = aicontrol::playerVehicle();
        if (condition == ai::CondCarHitOver)
        {
            // Up again after a car hit: only the player's car makes it a
            // ramming of the police; any other car sends it back to its path.
            if (!vehicle || npc->getTarget() != vehicle)
            {
                // The inner call has already stored StateFollowPath. Returning here keeps the last
                // line of this method from overwriting it with StateAttack.
                switchState(ai::StateFollowPath, condition);
                return;
            }
            if (EventManager* events = aicontrol::events())
                events->raise(EvPlayer(ai::PlayerRammedCop));
        }
        npc->SetTarget(body);
        // Existing flags are kept and the two detection flags added. FISTS_ONLY is rewritten at
        // each entry: level 1 sets it, level 2 clears it, so an officer re-entering the state
        // follows the current level.
        std::uint32_t flags = npc->getNPCFlags() | NPC::DETECTION | NPC::NO_VIEW_CONE;
        // Below two stars the police fight with their fists.
        if (WantedLevelManager::getInstance()->level < 2)
            flags |= NPC::FISTS_ONLY;
        else
            flags &= ~static_cast<std::uint32_t>(NPC::FISTS_ONLY);
        npc->setNPCFlags(flags);
        // Body equal to vehicle means the player is in his car. If the arrest is already claimed,
        // this officer attacks the car's target instead of walking to it.
        if (vehicle && body == vehicle && !s_hasAttemptedArrest)
        {
            s_hasAttemptedArrest = true;
            attemptingArrest = true;
            npc->goToVehicle(vehicle, true, true, false, true);
        }
        else
            npc->attackTarget(body);
        break;
    }
    default:
        break;
    }
    // Stored after the entry action, so anything called during that action still finds the
    // previous state.
    state = next;
}
