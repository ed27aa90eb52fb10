// Keeps one controller per steered NPC or vehicle, in the order made, and
// deletes a controller when its subject dies, despawns, is destroyed or is
// deactivated. Made on first use.
#pragma once

#include "Core/IEvent.h"
#include "Gameplay/AITransitions.h"

#include <list>

class LevelObject;
class NPC;
class Vehicle;

class AIManager : public ::IEventReceiver
{
public:
    static AIManager* getInstance();
    //! Whether the manager was made: objects that go away at exit drop
    //! their controllers without making one.
    static bool hasInstance() { return s_instance != nullptr; }
    //! Deletes the manager and its controllers, so that the next
    //! getInstance starts afresh (test fixtures, program exit).
    static void tearDown();

    //! AI types of an NPC and of a vehicle.
    enum
    {
        NPC_PASSIVE = 0,
        NPC_AGGRESSIVE_1 = 1,
        NPC_AGGRESSIVE_2 = 2,
        NPC_POLICE = 3,
        NPC_GUARD = 5,
        NPC_SCRIPTED = 6,
        VEHICLE_TRAFFIC = 0,
        VEHICLE_POLICE = 3,
        VEHICLE_SCRIPTED = 6
    };

    //! The state a new controller of an NPC of this AI type starts in, for a
    //! requested state (0: the type's default); -1 for a type that has no
    //! controller.
    static int npcStartState(int aiType, vantorel::ai::StateID requested);
    //! The same for a vehicle AI type; a scripted vehicle keeps a requested
    //! 0 (it stays idle).
    static int vehicleStartState(int aiType, vantorel::ai::StateID requested);
    //! The table of an NPC or vehicle AI type; null for none.
    static const vantorel::ai::Transition* npcTable(int aiType);
    static const vantorel::ai::Transition* vehicleTable(int aiType);

    //! A controller for the NPC by its AI type; an invalid type is reported
    //! and adds nothing.
    void addAI(NPC* npc, vantorel::ai::StateID state);
    //! A controller for the vehicle by its AI type; other types: nothing.
    void addAI(Vehicle* vehicle, vantorel::ai::StateID state);
    //! Takes over a new controller of the NPC. An older controller of the
    //! same NPC is deleted first: two would both steer it, and the second
    //! would outlive its subject. A police officer's controller is handed
    //! the present wanted level at once.
    void addController(NPC* npc, ::IEventReceiver* controller);
    void addController(Vehicle* vehicle, ::IEventReceiver* controller);
    //! Deletes the controller of the subject; nothing when there is none.
    void removeAI(NPC* npc);
    void removeAI(Vehicle* vehicle);

    //! Deaths, despawns, destroyed and deactivated vehicles drop their
    //! controllers.
    bool onEvent(const IEvent* event, const EventManager* manager) override;
    //! Deletes every controller and stops listening until the next
    //! controller is added (a city unload).
    void clean();

    //! The controller of a subject, or null.
    ::IEventReceiver* getController(const NPC* npc) const;
    ::IEventReceiver* getController(const Vehicle* vehicle) const;
    int getNPCControllerCount() const { return static_cast<int>(m_npcControllers.size()); }
    int getVehicleControllerCount() const { return static_cast<int>(m_vehicleControllers.size()); }
    bool isListening() const { return m_listening; }

private:
    AIManager();
    ~AIManager() override;
    AIManager(const AIManager&) = delete;
    AIManager& operator=(const AIManager&) = delete;

    struct Entry
    {
        const LevelObject* subject;
        ::IEventReceiver* controller;
    };

    void listen(bool on);
    void add(std::list<Entry>& list, const LevelObject* subject, ::IEventReceiver* controller);
    static void remove(std::list<Entry>& list, const LevelObject* subject);
    static ::IEventReceiver* find(const std::list<Entry>& list, const LevelObject* subject);
    void tellWantedLevel(::IEventReceiver* controller);

    //! Oldest first.
    std::list<Entry> m_npcControllers;
    std::list<Entry> m_vehicleControllers;
    bool m_listening = false;

    static AIManager* s_instance;
};
