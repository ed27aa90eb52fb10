// The eight kinds of mission condition the scripts hand to the running
// mission. Each shows its state on the HUD (the countdown of text slot 15,
// the warning of slot 16, the spy gauge, minimap marks, highlights) from its
// constructor and evaluate, and takes what it put up down again in its
// destructor. draw() has nothing to do for any of them.
//
// A condition that watches an object keeps a plain pointer to it; the
// world tells the mission (which tells its conditions) through
// objectRemoved before the object goes, and from then on the condition
// never reads that pointer again and fails at its next evaluate.
#pragma once

#include "Core/IEvent.h"
#include "Gameplay/IMissionCondition.h"

#include <string>

class LevelObject;
class NPC;
class Vehicle;

//! A countdown of ms milliseconds as the HUD shows it: minutes without a
//! leading zero, seconds, a point and the tenths ("4:59.0").
std::string countdownText(int ms);

//! Keep between two distances of a target (tailing it); attacking the
//! target, its death or its loss fails.
class MissionConditionStayBetween : public IMissionCondition, public ::IEventReceiver
{
public:
    //! The spy gauge shows with the photograph background, the condition
    //! hears EvNPC (16) and the target gets highlight 0.
    MissionConditionStayBetween(LevelObject* target, float maxDistance, float minDistance);
    ~MissionConditionStayBetween() override;

    bool evaluate(int ms) override;
    void draw() override {}
    //! EvNPC code 9 (attacked) naming the target sets the attacked flag.
    bool onEvent(const IEvent* event, const EventManager* manager) override;
    void objectRemoved(const LevelObject* object) override;

    bool wasAttacked() const { return m_attacked; }

private:
    LevelObject* m_target;
    float m_maxDistance;
    float m_minDistance;
    bool m_attacked = false;
};

//! Drive a vehicle without damage, speeding, jumps, drifts or the police:
//! a score of 1000 loses points for each, and the mission fails below 0.
class MissionConditionDriveWell : public IMissionCondition
{
public:
    enum
    {
        START_SCORE = 1000,
        HEALTH_POINT_COST = 5,
        RUN_OVER_COST = 20,
        //! km/h.
        SPEED_LIMIT = 75,
        //! Points per second of the streaks.
        SPEED_COST = 25,
        JUMP_COST = 50,
        DRIFT_COST = 50,
        WANTED_COST = 10,
        //! Points per star gained.
        WANTED_STAR_COST = 100
    };

    //! The vehicle's health and the wanted level now are the references;
    //! the spy gauge shows with the drive-well background.
    explicit MissionConditionDriveWell(Vehicle* vehicle);
    //! The gauge hidden, its background back to the photograph one.
    ~MissionConditionDriveWell() override;

    bool evaluate(int ms) override;
    void draw() override {}
    void objectRemoved(const LevelObject* object) override;

    float getScore() const { return m_score; }

private:
    Vehicle* m_vehicle;
    int m_lastHealth;
    int m_lastWantedLevel;
    float m_score = START_SCORE;
    // The running streaks, summed only for the console log.
    float m_speedPenalty = 0;
    float m_jumpPenalty = 0;
    float m_driftPenalty = 0;
    float m_wantedPenalty = 0;
};

//! Do not stay away from a target's surroundings for ten seconds.
class MissionConditionStayWithin : public IMissionCondition
{
public:
    enum
    {
        GRACE_MS = 10000
    };

    //! The target on the minimap with highlight 1; only whole hundreds of
    //! the radius count.
    MissionConditionStayWithin(LevelObject* target, int radius, int warningTextId);
    //! Marker and highlight off, the timer and warning slots cleared.
    ~MissionConditionStayWithin() override;

    bool evaluate(int ms) override;
    void draw() override {}
    void objectRemoved(const LevelObject* object) override;

    int getTimeLeft() const { return m_timeLeft; }
    int getSquaredRadius() const { return m_squaredRadius; }

private:
    LevelObject* m_target;
    //! (radius / 100)², compared with the squared distance / 10000.
    int m_squaredRadius;
    int m_timeLeft = GRACE_MS;
    int m_graceTime = GRACE_MS;
    int m_warningTextId;
};

//! Finish within a time; the clock stands still during cut-scenes.
class MissionConditionBeQuick : public IMissionCondition
{
public:
    explicit MissionConditionBeQuick(int ms);
    //! The timer slot cleared.
    ~MissionConditionBeQuick() override;

    bool evaluate(int ms) override;
    void draw() override {}

    int getTimeLeft() const { return m_timeLeft; }

protected:
    int m_timeLeft;
};

//! A vehicle blows up when the clock runs out, failing the mission.
class MissionConditionSetUsUpTheBomb : public MissionConditionBeQuick
{
public:
    MissionConditionSetUsUpTheBomb(int ms, Vehicle* vehicle);

    bool evaluate(int ms) override;
    void objectRemoved(const LevelObject* object) override;

private:
    Vehicle* m_vehicle;
};

//! Keep a person alive.
class MissionConditionProtectNPC : public IMissionCondition
{
public:
    MissionConditionProtectNPC(NPC* npc, int causeTextId);

    bool evaluate(int ms) override;
    void draw() override {}
    int cause() const override { return m_causeTextId; }
    void objectRemoved(const LevelObject* object) override;

private:
    NPC* m_npc;
    int m_causeTextId;
};

//! Keep a vehicle from exploding (a burning wreck still counts).
class MissionConditionProtectCar : public IMissionCondition
{
public:
    //! The spy gauge's background becomes the drive-bad one (the gauge is
    //! not shown here).
    MissionConditionProtectCar(Vehicle* vehicle, int causeTextId);
    //! The gauge's background back to the photograph one.
    ~MissionConditionProtectCar() override;

    bool evaluate(int ms) override;
    void draw() override {}
    int cause() const override { return m_causeTextId; }
    void objectRemoved(const LevelObject* object) override;

private:
    Vehicle* m_vehicle;
    int m_causeTextId;
};

//! Photograph a target in time; once photographed the condition holds for
//! the rest of the mission.
class MissionConditionPhotographQuickly : public IMissionCondition
{
public:
    //! The target joins the player's photo targets.
    MissionConditionPhotographQuickly(LevelObject* target, int ms);
    //! The timer slot cleared.
    ~MissionConditionPhotographQuickly() override;

    bool evaluate(int ms) override;
    void draw() override {}
    void objectRemoved(const LevelObject* object) override;

    int getTimeLeft() const { return m_timeLeft; }
    bool isPhotographed() const { return m_photographed; }

private:
    int m_timeLeft;
    bool m_photographed = false;
    LevelObject* m_target;
};
