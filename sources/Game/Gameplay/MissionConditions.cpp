/*
 * Checks a mission's rules frame by frame: distance to a target, careful driving, time limits, a
 * car bomb, people and cars to protect, a photograph. evaluate() measures the frame, updates the
 * HUD where the rule has a display, and answers false to fail the mission. Destructors take down
 * the HUD parts and the event listener their conditions used. objectRemoved() sets the watched
 * pointer to null, and evaluate() allows for that before using it. The spy gauge and the timer
 * slot are shared places, so conditions running together can write to the same one.
 */
#include "Gameplay/MissionConditions.h"

#include "Core/Logs.h"

#include "Core/Application.h"
#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Core/StringManager.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CHudManager.h"
#include "Interface/Gauge.h"
#include "States/MenuManager.h"
#include "World/NPC.h"
#include "World/PlayerTest.h"
#include "World/Vehicle.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

using duz::core::vector3df;

// Named rather than anonymous: the game's sources are compiled in batches,
// where other files' helpers of the same names would meet these.
namespace mcond
{

EventManager* conditionEvents()
{
    Application* app = Application::GetInstance();
    return app ? app->getEventManager() : nullptr;
}

CHudManager* conditionHud() { return CHudManager::getInstance(); }

void showSpyGauge(bool on)
{
    if (CHudManager* hud = conditionHud())
        hud->showSpyGauge(on);
}

void setSpyGauge(float fraction)
{
    CHudManager* hud = conditionHud();
    if (hud && hud->spyGauge)
        hud->spyGauge->setPercentage(fraction);
}

void useSpyBackground()
{
    if (CHudManager* hud = conditionHud())
        hud->useSpyBGInSpyGauge();
}

//! A null text clears the slot.
void setSlot(int slot, const char* text) { MenuManager::getInstance()->setText(slot, text); }

bool slotShows(int slot) { return MenuManager::getInstance()->getText(slot) != nullptr; }

//! The countdown of t milliseconds in the timer slot, as minutes, seconds
//! and tenths. The same text is not written again: the slot is a text
//! field of the menu movie.
void showCountdown(int t)
{
    const std::string text = countdownText(t);
    const char* shown = MenuManager::getInstance()->getText(MenuManager::TEXT_TIMER);
    if (shown && text == shown)
        return;
    setSlot(MenuManager::TEXT_TIMER, text.c_str());
}

PlayerTest* conditionPlayer() { return ScriptManager::s_playerTest; }

//! Where the player is: the vehicle's place while in one (only while
//! driving it when drivingOnly), else the player's own. False without a
//! player.
bool playerPosition(vector3df& out, bool drivingOnly)
{
    PlayerTest* player = conditionPlayer();
    if (!player)
        return false;
    Vehicle* vehicle = player->getVehicle();
    // A passenger counts as being at the vehicle's place, but with drivingOnly at the player's
    // own.
    if (vehicle && (!drivingOnly || player->isDriving()))
        out = vehicle->GetPosition();
    else
        out = player->GetPosition();
    return true;
}

int wantedLevel() { return WantedLevelManager::getInstance()->level; }

} // namespace mcond

std::string countdownText(int ms)
{
    char text[48];
    // ms must not be negative, or the fields would carry minus signs. The rest below a tenth is
    // cut, not rounded: 83456 gives 1 minute, 83 % 60 = 23 seconds and 456 / 100 = 4, so 1:23.4.
    std::snprintf(text, sizeof text, "%d:%02d.%01d", ms / 60000, (ms / 1000) % 60, (ms % 1000) / 100);
    return text;
}

// ---- stay between ----

MissionConditionStayBetween::MissionConditionStayBetween(LevelObject* target, float maxDistance, float minDistance)
    : m_target(target), m_maxDistance(maxDistance), m_minDistance(minDistance)
{
    if (CHudManager* hud = mcond::conditionHud())
    {
        hud->useSpyBGInSpyGauge();
        hud->showSpyGauge(true);
    }
    // An attack is reported as an event, so the condition listens for it instead of asking the
    // target each frame.
    if (EventManager* events = mcond::conditionEvents())
        events->attach(EVENT_NPC, this);
    if (m_target)
        m_target->showHighlight(0);
}

MissionConditionStayBetween::~MissionConditionStayBetween()
{
    mcond::showSpyGauge(false);
    // Without this the event manager would keep a pointer to a deleted listener.
    if (EventManager* events = mcond::conditionEvents())
        events->detach(EVENT_NPC, this);
    if (m_target)
        m_target->showHighlight(-1);
}

// Just notes the attack; the next evaluate() fails on it. The mission therefore does not fail, and
// delete this object, in the middle of handling the event.
bool MissionConditionStayBetween::onEvent(const IEvent* event, const EventManager*)
{
    if (!event || event->getEventID() != EVENT_NPC || !m_target)
        return false;
    const auto* npcEvent = static_cast<const EvNPC*>(event);
    if (static_cast<int>(npcEvent->condition) == NPC_EVENT_ATTACKED && npcEvent->npc &&
        static_cast<LevelObject*>(npcEvent->npc) == m_target)
        m_attacked = true;
    return false;
}

bool MissionConditionStayBetween::evaluate(int)
{
    if (!m_target || m_target->isDead() || m_attacked)
        return false;
    vector3df player;
    // Without a player there is nothing to measure, and the frame passes.
    if (!mcond::playerPosition(player, false))
        return true;
    const float d = (player - m_target->GetPosition()).getLength();
    if (d > m_maxDistance || d < m_minDistance)
        return false;
    // Equal distances leave no band to place the cursor in: it stays at
    // the near end rather than dividing 0 by 0.
    const float band = m_maxDistance - m_minDistance;
    // The cursor's place within the band: with limits 10 and 50, a distance of 20 gives 10 / 40 =
    // 0.25.
    mcond::setSpyGauge(band > 0 ? (d - m_minDistance) / band : 0.0f);
    return true;
}

void MissionConditionStayBetween::objectRemoved(const LevelObject* object)
{
    if (object && object == m_target)
        m_target = nullptr;
}

// ---- drive well ----

MissionConditionDriveWell::MissionConditionDriveWell(Vehicle* vehicle)
    : m_vehicle(vehicle), m_lastHealth(vehicle ? vehicle->getHealth() : 0), m_lastWantedLevel(mcond::wantedLevel())
{
    // m_lastHealth and m_lastWantedLevel start from the present values, so damage and stars from
    // before the condition are not charged as new.
    if (CHudManager* hud = mcond::conditionHud())
    {
        hud->showSpyGauge(true);
        hud->useDriveWellBGInSpyGauge();
    }
}

MissionConditionDriveWell::~MissionConditionDriveWell()
{
    mcond::showSpyGauge(false);
    mcond::useSpyBackground();
}

// Takes points off m_score for damage, people run over, speeding, jumps, drifts and police
// attention. Lasting offences cost per second, so the frame rate does not matter; their separate
// penalty sums serve the log line written when the offence ends.
bool MissionConditionDriveWell::evaluate(int ms)
{
    if (!m_vehicle)
        return false;

    const int health = m_vehicle->getHealth();
    if (health != m_lastHealth && health < m_lastHealth)
    {
        const float penalty = static_cast<float>((m_lastHealth - health) * HEALTH_POINT_COST);
        m_score -= penalty;
        Logs::infof("Health penalty: %.02f)", penalty);
    }
    // Also follows a repair upward, so later damage counts from there: 80, then 100, then 90
    // charges 10 points of health.
    m_lastHealth = health;

    if (m_vehicle->hasRanOver())
    {
        // Cleared once charged, or the same accident would cost again in the next frame.
        m_vehicle->clearRanOver();
        m_score -= RUN_OVER_COST;
        Logs::infof("Run-over pedestrian penalty: %.02f)", static_cast<double>(RUN_OVER_COST));
    }

    const float seconds = static_cast<float>(ms) / 1000.0f;
    if (m_vehicle->GetSpeed() > SPEED_LIMIT)
    {
        const float penalty = seconds * SPEED_COST;
        if (penalty > 0)
        {
            m_speedPenalty += penalty;
            m_score -= penalty;
        }
    }
    else if (m_speedPenalty > 0)
    {
        Logs::infof("Speed penalty: %.02f", m_speedPenalty);
        m_speedPenalty = 0;
    }

    bool airborne = true;
    for (int wheel = 0; wheel < 4; ++wheel)
        airborne = airborne && !m_vehicle->isWheelOnGround(wheel);
    if (airborne)
    {
        const float penalty = seconds * JUMP_COST;
        m_jumpPenalty += penalty;
        m_score -= penalty;
    }
    else if (m_jumpPenalty > 0)
    {
        Logs::infof("Jump penalty: %.02f", m_jumpPenalty);
        m_jumpPenalty = 0;
    }

    if (m_vehicle->getSkid() > 0)
    {
        const float penalty = seconds * DRIFT_COST;
        m_driftPenalty += penalty;
        m_score -= penalty;
    }
    else if (m_driftPenalty > 0)
    {
        Logs::infof("Drift penalty: %.02f", m_driftPenalty);
        m_driftPenalty = 0;
    }

    const int level = mcond::wantedLevel();
    if (level > 0)
    {
        const float penalty = seconds * WANTED_COST;
        m_wantedPenalty += penalty;
        m_score -= penalty;
    }
    else if (m_wantedPenalty > 0)
    {
        Logs::infof("Wanted level penalty (OT): %.02f", m_wantedPenalty);
        m_wantedPenalty = 0;
    }

    // A gain costs once per star, on top of the cost over time above: from 1 to 3 charges two
    // stars. A star lost and won again is charged again, as m_lastWantedLevel also follows the
    // level down.
    if (level != m_lastWantedLevel && level > m_lastWantedLevel)
    {
        const float penalty = static_cast<float>((level - m_lastWantedLevel) * WANTED_STAR_COST);
        m_score -= penalty;
        Logs::infof("Wanted level penalty (gain): %.02f", penalty);
    }
    m_lastWantedLevel = level;

    // The gauge shows what is lost: 0 at START_SCORE, 1 when the score is used up. A score of
    // exactly 0 still passes.
    mcond::setSpyGauge((START_SCORE - m_score) / START_SCORE);
    return m_score >= 0;
}

void MissionConditionDriveWell::objectRemoved(const LevelObject* object)
{
    if (object && object == m_vehicle)
        m_vehicle = nullptr;
}

// ---- stay within ----

MissionConditionStayWithin::MissionConditionStayWithin(LevelObject* target, int radius, int warningTextId)
    : m_target(target), m_warningTextId(warningTextId)
{
    if (m_target)
    {
        ScriptManager::getInstance()->displayOnMinimap(m_target, true, true);
        m_target->showHighlight(1);
    }
    // Squared in 64 bits: a radius past about 4.6 million units would
    // overflow; such a circle holds the whole city anyway.
    const std::int64_t r = radius / 100;
    // Radius 5000 becomes 50 and then 2500; the division drops the rest, so 5099 gives the same.
    m_squaredRadius = static_cast<int>(r * r > INT_MAX ? INT_MAX : r * r);
}

MissionConditionStayWithin::~MissionConditionStayWithin()
{
    // After objectRemoved() there is no target left to take off the map, but the text slots are
    // still emptied.
    if (m_target)
    {
        ScriptManager::getInstance()->displayOnMinimap(m_target, false, true);
        m_target->showHighlight(-1);
    }
    mcond::setSlot(MenuManager::TEXT_TIMER, nullptr);
    mcond::setSlot(MenuManager::TEXT_WARNING, nullptr);
}

bool MissionConditionStayWithin::evaluate(int ms)
{
    if (!m_target)
        return false;
    vector3df player;
    if (mcond::playerPosition(player, true))
    {
        // Compared in hundreds of units, squared, the fraction dropped.
        const vector3df target = m_target->GetPosition();
        const double dx = double(player.X) - target.X, dy = double(player.Y) - target.Y,
                     dz = double(player.Z) - target.Z;
        // Distance 5000 in hundreds is 50, squared 2500. Dropping the fraction lets a little more
        // through: at 5000.9 the value is 2500.9, cut to 2500, still inside a radius of 5000.
        const double q = std::floor((dx * dx + dy * dy + dz * dz) / 10000.0);
        if (q > m_squaredRadius)
        {
            m_timeLeft -= ms;
            if (!mcond::slotShows(MenuManager::TEXT_WARNING))
            {
                StringManager* strings = Application::GetInstance()->getStringManager();
                mcond::setSlot(MenuManager::TEXT_WARNING, strings ? strings->getString(m_warningTextId) : nullptr);
            }
        }
        else
        {
            // Coming back, even briefly, restores the whole grace time.
            m_timeLeft = m_graceTime;
            if (mcond::slotShows(MenuManager::TEXT_WARNING))
                mcond::setSlot(MenuManager::TEXT_WARNING, nullptr);
        }
    }
    // Time spent outside makes the two differ; back inside they are equal again and the slot is
    // emptied.
    if (m_timeLeft != m_graceTime)
    {
        // Kept at 0 so that countdownText() gets no negative value; 0 then fails the mission.
        if (m_timeLeft < 0)
            m_timeLeft = 0;
        mcond::showCountdown(m_timeLeft);
    }
    else
    {
        mcond::setSlot(MenuManager::TEXT_TIMER, nullptr);
    }
    return m_timeLeft > 0;
}

void MissionConditionStayWithin::objectRemoved(const LevelObject* object)
{
    if (object && object == m_target)
        m_target = nullptr;
}

// ---- be quick ----

MissionConditionBeQuick::MissionConditionBeQuick(int ms) : m_timeLeft(ms) {}

MissionConditionBeQuick::~MissionConditionBeQuick() { mcond::setSlot(MenuManager::TEXT_TIMER, nullptr); }

bool MissionConditionBeQuick::evaluate(int ms)
{
    // Tested before the subtraction, so the frame that uses up the time still passes: 100 ms with
    // 50 ms frames pass twice and fail on the third.
    if (m_timeLeft <= 0)
    {
        mcond::setSlot(MenuManager::TEXT_TIMER, nullptr);
        return false;
    }
    if (ScriptManager::getInstance()->isInCinematic())
    {
        // A cut-scene stops the clock and hides it; the next frame after it writes the time again.
        if (mcond::slotShows(MenuManager::TEXT_TIMER))
            mcond::setSlot(MenuManager::TEXT_TIMER, nullptr);
        return true;
    }
    // The frame shows the time it began with.
    mcond::showCountdown(m_timeLeft);
    m_timeLeft -= ms;
    return true;
}

// ---- the car bomb ----

MissionConditionSetUsUpTheBomb::MissionConditionSetUsUpTheBomb(int ms, Vehicle* vehicle)
    : MissionConditionBeQuick(ms), m_vehicle(vehicle)
{
}

bool MissionConditionSetUsUpTheBomb::evaluate(int ms)
{
    if (!m_vehicle)
        return false;
    // The base runs the clock and answers false once the time is up; the explosion follows in that
    // same evaluation.
    if (MissionConditionBeQuick::evaluate(ms))
        return true;
    // Once: a later evaluation finds the car already blown up.
    if (!m_vehicle->isDestroyed())
        m_vehicle->explode();
    return false;
}

void MissionConditionSetUsUpTheBomb::objectRemoved(const LevelObject* object)
{
    if (object && object == m_vehicle)
        m_vehicle = nullptr;
}

// ---- protect a person ----

MissionConditionProtectNPC::MissionConditionProtectNPC(NPC* npc, int causeTextId)
    : m_npc(npc), m_causeTextId(causeTextId)
{
}

// Dead or gone from the world is a failure alike.
bool MissionConditionProtectNPC::evaluate(int) { return m_npc && !m_npc->isDead(); }

void MissionConditionProtectNPC::objectRemoved(const LevelObject* object)
{
    if (object && object == m_npc)
        m_npc = nullptr;
}

// ---- protect a car ----

MissionConditionProtectCar::MissionConditionProtectCar(Vehicle* vehicle, int causeTextId)
    : m_vehicle(vehicle), m_causeTextId(causeTextId)
{
    if (CHudManager* hud = mcond::conditionHud())
        hud->useDriveBadBGInSpyGauge();
}

MissionConditionProtectCar::~MissionConditionProtectCar() { mcond::useSpyBackground(); }

bool MissionConditionProtectCar::evaluate(int)
{
    if (!m_vehicle)
        return false;
    // A burning wreck has not exploded yet: it still counts.
    return !m_vehicle->isDead() || !m_vehicle->isDestroyed();
}

void MissionConditionProtectCar::objectRemoved(const LevelObject* object)
{
    if (object && object == m_vehicle)
        m_vehicle = nullptr;
}

// ---- photograph quickly ----

MissionConditionPhotographQuickly::MissionConditionPhotographQuickly(LevelObject* target, int ms)
    : m_timeLeft(ms), m_target(target)
{
    PlayerTest* player = mcond::conditionPlayer();
    // The target is put on the player's photo list; evaluate() then asks the target itself whether
    // its picture was taken.
    if (player && m_target)
        player->addPhotoTarget(m_target);
}

MissionConditionPhotographQuickly::~MissionConditionPhotographQuickly()
{
    mcond::setSlot(MenuManager::TEXT_TIMER, nullptr);
}

bool MissionConditionPhotographQuickly::evaluate(int ms)
{
    if (!m_photographed)
    {
        // A target gone before its photograph can no longer be taken.
        if (!m_target)
            return false;
        // Asked before the time is tested, so a photograph taken in the last frame still counts.
        if (m_target->isPhotographed())
        {
            m_photographed = true;
            if (PlayerTest* player = mcond::conditionPlayer())
                player->clearPhotoTargets();
            mcond::setSlot(MenuManager::TEXT_TIMER, nullptr);
            // With the time at 0, later evaluations skip the countdown and return m_photographed,
            // which is now true.
            m_timeLeft = 0;
            return true;
        }
    }
    if (m_timeLeft <= 0)
        return m_photographed;
    mcond::showCountdown(m_timeLeft);
    m_timeLeft -= ms;
    return true;
}

void MissionConditionPhotographQuickly::objectRemoved(const LevelObject* object)
{
    if (!object || object != m_target)
        return;
    // The player's photo list would keep it too, for the next shot to read.
    if (PlayerTest* player = mcond::conditionPlayer())
        player->removePhotoTarget(m_target);
    // Cleared after the player's list has used it. Once the photograph is taken, evaluate() no
    // longer looks at the target, so its removal does not fail the mission.
    m_target = nullptr;
}
