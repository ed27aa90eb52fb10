// The side jobs offered while the player drives a vehicle of their kind: the
// taxi (pick a pedestrian up, drive him to a destination), the ambulance
// (pick an injured pedestrian up, drive to a hospital) and the delivery
// (collect at a depot, deliver to a destination). A job runs ten stages,
// each against a clock; the money of a stage is paid when the stage ends and
// a bonus with the tenth. SideMissionManager chooses the job from the
// player's vehicle, offers it through the HUD's call button, runs the
// stages and pays; SideMission is the base of the three jobs.
#pragma once

#include "core/array.h"
#include "core/vector3d.h"

#include <cstdint>

class Character;
class Checkpoint;
class LevelObject;
class Vehicle;

class SideMission
{
public:
    enum
    {
        //! The timer while no clock runs.
        NO_CLOCK = -9999,
        STAGES = 10,
        //! result
        RESULT_RUNNING = 0,
        RESULT_DONE = 1,
        RESULT_FAILED = 2,
        //! Metatypes of the checkpoints the jobs use: pick-up points (taxi,
        //! ambulance), destinations (taxi, delivery), depots and hospitals
        //! (the city's own, collected when a job is made).
        CHECKPOINT_PICKUP = 27,
        CHECKPOINT_DESTINATION = 23,
        CHECKPOINT_DEPOT = 22,
        CHECKPOINT_HOSPITAL = 24,
        //! The waiting fare's wave and the patient's injured pose.
        ANIM_WAVE = 181,
        ANIM_INJURED = 163,
        //! Texts: the stage counter's "done" line and the failure.
        TEXT_ALL_STAGES_DONE = 12361,
        TEXT_FAILED = 12366,
        MESSAGE_MS = 3000,
        //! How long the fare takes to board, ms.
        BOARDING_MS = 500
    };

    SideMission() = default;
    //! Deleted through the base by the manager.
    virtual ~SideMission() = default;
    SideMission(const SideMission&) = delete;
    SideMission& operator=(const SideMission&) = delete;

    // ---- what each job does ----

    //! The first leg of a stage from position: its target, its time added
    //! to timer, its money set.
    virtual void begin(const duz::core::vector3df& position, int stage, int& timer, float& money) = 0;
    //! True once the first leg is done (the second leg then began).
    virtual bool pickUp(const duz::core::vector3df& position, int& timer, float& money, int ms) = 0;
    //! True once the second leg is done.
    virtual bool dropOff(const duz::core::vector3df& position) = 0;
    virtual void end() = 0;
    //! The stage's own world objects taken away.
    virtual void clean() = 0;
    //! The bonus of the tenth stage.
    virtual int getMoneyReward() const = 0;
    virtual int getGoalMessage() const = 0;
    //! The confirmation's question.
    virtual int getStartMessage() const = 0;
    virtual int getEndMessage() const = 0;
    virtual int getObj1Message() const = 0;
    virtual int getObj2Message() const = 0;
    //! Whether the job can run in this city: the checkpoints it needs can
    //! be made and its fixed ones (hospitals, depots) exist.
    virtual bool isPlayable() const;
    //! Forgets a world object that is going away (a passenger killed and
    //! despawned, the city unloaded).
    virtual void objectRemoved(const LevelObject* object);

    // ---- the stage machine ----

    //! Stage 1, no passenger, phase 0, no clock, no money, running.
    void init();
    //! Phase 1, running.
    void start();
    //! Ends a running job (see the source); nothing while the phase is 0.
    void stop(bool showMessage);
    //! One frame of a stage.
    void update(int ms);
    //! The clock step of update alone: at 0 the job fails.
    void updateTimer(int ms);

    bool inProgress() const { return m_phase != 0; }
    //! The objective of the leg under way (the first leg's until the
    //! pick-up is done, then the second's); -1 while no stage runs.
    int currentObjective() const;
    int getTimer() const { return m_timer; }
    bool finished() const { return m_result == RESULT_DONE || m_result == RESULT_FAILED; }
    int getReward() const { return static_cast<int>(m_money); }
    int getPhase() const { return m_phase; }
    int getStage() const { return m_stage; }
    float getMoney() const { return m_money; }
    int getResult() const { return m_result; }
    Character* getPassenger() const { return m_passenger; }

    // ---- helpers of the jobs ----

    //! The distances of a stage's random places: from the first stage's
    //! (minFirst, maxFirst) toward the last's, in hundreds of units.
    static void getRange(int& min, int& max, int stage, int minFirst, int maxFirst, int minLast, int maxLast);
    //! The time a leg from..to gets at rate: 30000 below 30 s.
    static int calculateTime(const duz::core::vector3df& from, const duz::core::vector3df& to, int rate, int stage);
    static float calculateMoney(const duz::core::vector3df& from, const duz::core::vector3df& to, int rate,
                                int stage);
    //! A new checkpoint of the metatype, enabled and on the minimap, at a
    //! random place of the material between min and max from position
    //! (its navigation triangle in triangle); null when the metatype makes
    //! none.
    static Checkpoint* addCheckpoint(int metatype, const duz::core::vector3df& position, int min, int max,
                                     int material, std::uint16_t& triangle);
    //! Off the minimap, disabled, destroyed; the reference cleared.
    static void removeCheckpoint(Checkpoint*& checkpoint);
    //! Appends every checkpoint of the metatype in the object list 2.
    static void getCheckpoints(int metatype, duz::core::array<Checkpoint*>& out);
    //! Enables and shows every one; answers the nearest to position (the
    //! first among equals), null for none.
    static Checkpoint* enableCheckpoints(duz::core::array<Checkpoint*>& checkpoints,
                                         const duz::core::vector3df& position);
    static void disableCheckpoints(duz::core::array<Checkpoint*>& checkpoints);
    static bool isInCheckpointRange(const duz::core::vector3df& position, const Checkpoint* checkpoint);
    static bool isInCheckpointsRange(const duz::core::vector3df& position,
                                     const duz::core::array<Checkpoint*>& checkpoints);
    //! The stage's pedestrian on that navigation triangle (-1, -1: a random
    //! one), kept from despawning; null when none could be made.
    Character* addNPC(int metatype, int variant, const duz::core::vector3df& position, int material,
                      std::uint16_t triangle);
    //! Destroys the passenger.
    void removeNPC();
    //! A short fade to black and back over the game (the fare boards, the
    //! patient is lifted in).
    static void fadeInFadeOut();
    //! Whether the metatype makes checkpoints.
    static bool isCheckpointMetatype(int metatype);
    //! The vehicle the player sits in; null on foot.
    static Vehicle* getPlayerVehicle();

protected:
    //! The job's statistic, raised when its tenth stage is done.
    virtual void recordCompleted() = 0;

    std::int32_t m_phase = 0;
    std::int32_t m_stage = 1;
    std::int32_t m_timer = NO_CLOCK;
    float m_money = 0;
    std::int32_t m_result = RESULT_RUNNING;
    //! Not owned.
    Character* m_passenger = nullptr;
    //! The passenger rides hidden in the player's vehicle.
    bool m_passengerAboard = false;
};

class TaxiSideMission : public SideMission
{
public:
    void begin(const duz::core::vector3df& position, int stage, int& timer, float& money) override;
    bool pickUp(const duz::core::vector3df& position, int& timer, float& money, int ms) override;
    bool dropOff(const duz::core::vector3df& position) override;
    void end() override {}
    void clean() override;
    int getMoneyReward() const override { return 3000; }
    int getGoalMessage() const override { return 12487; }
    int getStartMessage() const override { return 12486; }
    int getEndMessage() const override { return 12499; }
    int getObj1Message() const override { return 12488; }
    int getObj2Message() const override { return 12489; }
    bool isPlayable() const override;
    void objectRemoved(const LevelObject* object) override;

    Checkpoint* getTarget() const { return m_target; }
    int getBoardingDelay() const { return m_boardingDelay; }

protected:
    void recordCompleted() override;

private:
    Checkpoint* m_target = nullptr;
    std::int32_t m_boardingDelay = 0;
};

class AmbulanceSideMission : public SideMission
{
public:
    //! Collects the city's hospitals.
    AmbulanceSideMission();
    void begin(const duz::core::vector3df& position, int stage, int& timer, float& money) override;
    bool pickUp(const duz::core::vector3df& position, int& timer, float& money, int ms) override;
    bool dropOff(const duz::core::vector3df& position) override;
    void end() override {}
    void clean() override;
    int getMoneyReward() const override { return 2000; }
    int getGoalMessage() const override { return 12491; }
    int getStartMessage() const override { return 12490; }
    int getEndMessage() const override { return 12500; }
    int getObj1Message() const override { return 12492; }
    int getObj2Message() const override { return 12493; }
    //! Not without a hospital to drive to.
    bool isPlayable() const override;
    void objectRemoved(const LevelObject* object) override;

    Checkpoint* getPatientCheckpoint() const { return m_patient; }
    const duz::core::array<Checkpoint*>& getHospitals() const { return m_hospitals; }

protected:
    void recordCompleted() override;

private:
    Checkpoint* m_patient = nullptr;
    duz::core::array<Checkpoint*> m_hospitals;
};

class DeliverySideMission : public SideMission
{
public:
    //! Collects the city's depots.
    DeliverySideMission();
    void begin(const duz::core::vector3df& position, int stage, int& timer, float& money) override;
    bool pickUp(const duz::core::vector3df& position, int& timer, float& money, int ms) override;
    bool dropOff(const duz::core::vector3df& position) override;
    void end() override {}
    void clean() override;
    int getMoneyReward() const override { return 2000; }
    int getGoalMessage() const override { return 12495; }
    int getStartMessage() const override { return 12494; }
    int getEndMessage() const override { return 12498; }
    int getObj1Message() const override { return 12496; }
    int getObj2Message() const override { return 12497; }
    //! Not without a depot to collect at.
    bool isPlayable() const override;
    void objectRemoved(const LevelObject* object) override;

    const duz::core::array<Checkpoint*>& getDepots() const { return m_depots; }
    Checkpoint* getDestination() const { return m_destination; }

protected:
    void recordCompleted() override;

private:
    duz::core::array<Checkpoint*> m_depots;
    Checkpoint* m_destination = nullptr;
};

class SideMissionManager
{
public:
    enum
    {
        //! The player's vehicle's metatype picks the job.
        METATYPE_DELIVERY = 39,
        METATYPE_TAXI = 153,
        METATYPE_AMBULANCE = 5,
        //! The offer's sound.
        SOUND_OFFER = 89,
        //! The pay pop-up's time.
        CASH_MS = 3000,
        //! The call button's type in its EvVirtualButton.
        CALL_BUTTON = 11
    };

    //! The three jobs, owned; made by init.
    static SideMission* s_taxiSideMission;
    static SideMission* s_ambulanceSideMission;
    static SideMission* s_deliverySideMission;
    //! The job of the player's vehicle (one of the three) or null.
    static SideMission* s_currentMission;
    //! 0 idle, 1 waiting to offer, 2 offered, 3 between stages, 4 starting
    //! a stage, 5 running one, 6 paying it.
    static int s_step;
    //! The delay before a job is offered, ms.
    static int s_nextMissionTimer;

    //! The three jobs made (once the world's objects exist), step 0, no
    //! job. While a job is offered the call button's release is listened
    //! to.
    static void init();
    //! A running job stopped, the jobs deleted, the button let go.
    static void clean();
    static void update(int ms);
    //! The stage's clock in text slot 15.
    static void draw();
    //! The call button: the offered job's question over the game.
    static void start();
    //! The player took the job.
    static void confirm() { s_step = 4; }
    //! Ends and forgets the current job.
    static void stop(bool showMessage);
    static bool isInSideMission();
    static bool isMissionAvailable();
    //! Chooses the job from the player's vehicle; its metatype, 0 on foot.
    static int initMission();
    //! 2000 to 2999 ms.
    static void setNextMissionTimer();
    static void debug() {}
    //! The jobs forget an object that leaves the world.
    static void objectRemoved(const LevelObject* object);

    //! The job of a vehicle metatype; null for other vehicles.
    static SideMission* jobFor(int metatype);
};
