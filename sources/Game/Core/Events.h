// The event classes and their ids. The meaning of each payload value belongs
// to the parts that raise and receive the event.
#pragma once

#include "Core/IEvent.h"

class NPC;
class Vehicle;
class LevelObject;

namespace vantorel
{
namespace ai
{
// 32-bit signed; its definition must keep ": int".
enum TransitionCondition : int;
} // namespace ai
} // namespace vantorel

enum EEventID
{
    EVENT_KEYBOARD = 0,
    EVENT_MOUSE_BUTTON = 2,
    EVENT_MOUSE_WHEEL = 3,
    EVENT_ACCELERATION = 6,
    EVENT_STICK_MOVE = 7,
    EVENT_STICK_RELEASED = 8,
    EVENT_LEFT_RIGHT_STICK_MOVE = 9,
    EVENT_LEFT_RIGHT_STICK_RELEASED = 10,
    EVENT_UP_DOWN_STICK_MOVE = 11,
    EVENT_UP_DOWN_STICK_RELEASED = 12,
    EVENT_VIRTUAL_BUTTON = 13,
    EVENT_WHEEL_TURN = 14,
    EVENT_WHEEL_RELEASED = 15,
    EVENT_NPC = 16,
    EVENT_NPC_DEATH = 17,
    EVENT_NPC_DESPAWN = 18,
    EVENT_NPC_VEHICLE = 19,
    EVENT_VEHICLE_DESTROYED = 20,
    EVENT_VEHICLE_DEACTIVATED = 21,
    EVENT_PLAYER = 22,
    EVENT_WANTED_LEVEL_CHANGED = 23,
    EVENT_WANTED_ESCAPED = 24
};

class EvKeyboard : public IEvent
{
public:
    EvKeyboard(int character, int key, bool pressed, bool shift, bool control)
        : IEvent(EVENT_KEYBOARD), character(character), key(key), pressed(pressed), shift(shift), control(control)
    {
    }
    int character;
    int key;
    bool pressed;
    bool shift;
    bool control;
    char reserved = 0;
};

class EvMouseButton : public IEvent
{
public:
    EvMouseButton(int button, bool pressed, short x, short y)
        : IEvent(EVENT_MOUSE_BUTTON), button(button), pressed(pressed), x(x), y(y)
    {
    }
    int button;
    bool pressed;
    short x;
    short y;
};

class EvMouseWheel : public IEvent
{
public:
    explicit EvMouseWheel(int wheel) : IEvent(EVENT_MOUSE_WHEEL), wheel(wheel) {}
    int wheel;
};

class EvAcceleration : public IEvent
{
public:
    EvAcceleration(float x, float y, float z) : IEvent(EVENT_ACCELERATION), x(x), y(y), z(z) {}
    float x;
    float y;
    float z;
};

//! Angle in radians and amount 0-1 (move) or the last ones (released).
class EvStick : public IEvent
{
public:
    EvStick(int id, float angle, float amount) : IEvent(id), angle(angle), amount(amount) {}
    float angle;
    float amount;
};

class EvStickMove : public EvStick
{
public:
    EvStickMove(float angle, float amount) : EvStick(EVENT_STICK_MOVE, angle, amount) {}
};

class EvStickReleased : public EvStick
{
public:
    EvStickReleased(float angle, float amount) : EvStick(EVENT_STICK_RELEASED, angle, amount) {}
};

//! A direction flag and an amount 0-1, for the one-axis controls.
class EvAxis : public IEvent
{
public:
    EvAxis(int id, bool direction, float amount) : IEvent(id), direction(direction), amount(amount) {}
    bool direction;
    float amount;
};

class EvLeftRightStickMove : public EvAxis
{
public:
    EvLeftRightStickMove(bool right, float amount) : EvAxis(EVENT_LEFT_RIGHT_STICK_MOVE, right, amount) {}
    bool isRight() const { return direction; }
};

class EvLeftRightStickReleased : public EvAxis
{
public:
    EvLeftRightStickReleased(bool right, float amount) : EvAxis(EVENT_LEFT_RIGHT_STICK_RELEASED, right, amount) {}
    bool isRight() const { return direction; }
};

class EvUpDownStickMove : public EvAxis
{
public:
    EvUpDownStickMove(bool up, float amount) : EvAxis(EVENT_UP_DOWN_STICK_MOVE, up, amount) {}
    bool isUp() const { return direction; }
};

class EvUpDownStickReleased : public EvAxis
{
public:
    EvUpDownStickReleased(bool up, float amount) : EvAxis(EVENT_UP_DOWN_STICK_RELEASED, up, amount) {}
    bool isUp() const { return direction; }
};

//! What the touch buttons are for; values the handlers do not know are
//! raised by buttons whose effect lies elsewhere.
namespace EvVButton
{
namespace ButtonType
{
enum Type : int
{
    BT_ATTACK = 0,
    BT_LOCK = 1,
    BT_VEHICLE = 2,
    BT_SHOP = 3,
    BT_ACCELERATE = 4,
    BT_BRAKE = 5,
    BT_SWITCH_WEAPON = 6,
    BT_MENU = 7,
    BT_RADIO = 8,
    BT_EXIT_SIGHT = 10,
    BT_SKIP = 18
};
} // namespace ButtonType
} // namespace EvVButton

class EvVirtualButton : public IEvent
{
public:
    //! The phases of a touch on a button.
    enum State
    {
        //! The touch's first frame.
        VB_PRESSED = 0,
        //! Every later frame while it stays down.
        VB_HELD = 1,
        //! Ended with the finger on the button.
        VB_RELEASED = 2,
        //! Ended with the finger slid off it.
        VB_CANCELLED = 3
    };
    EvVirtualButton(int state, int buttonType) : IEvent(EVENT_VIRTUAL_BUTTON), state(state), buttonType(buttonType) {}
    int state;
    int buttonType;
};

class EvWheelTurn : public EvAxis
{
public:
    EvWheelTurn(bool direction, float amount) : EvAxis(EVENT_WHEEL_TURN, direction, amount) {}
};

class EvWheelReleased : public EvAxis
{
public:
    EvWheelReleased(bool direction, float amount) : EvAxis(EVENT_WHEEL_RELEASED, direction, amount) {}
};

//! The condition codes a non-player character raises with EvNPC; its AI
//! controller decides what each one makes it do.
enum ENPCEventCode
{
    //! Arrived at its destination (or a civilian out of a vehicle).
    NPC_EVENT_ARRIVED = 1,
    //! Targeted by the player holding a gun or a projectile weapon.
    NPC_EVENT_TARGETED_ARMED = 3,
    //! Targeted by the player holding fists or a melee weapon, or no
    //! longer targeted.
    NPC_EVENT_TARGETED_UNARMED = 4,
    NPC_EVENT_WAIT_ENDED = 5,
    //! Hit by a fist or a kick.
    NPC_EVENT_PUNCHED = 8,
    //! Damaged or attacked.
    NPC_EVENT_ATTACKED = 9,
    //! A faction-2 attacker spares a target whose health fell below 26.
    NPC_EVENT_SPARED = 12,
    //! Combat without a target: none left, the pulled driver left the
    //! vehicle, a cut-scene ended the fight, or a driverless target vehicle.
    NPC_EVENT_NO_TARGET = 13,
    NPC_EVENT_DIED = 14,
    //! The target was seen (alerted).
    NPC_EVENT_DETECTED = 18,
    //! The alert ended.
    NPC_EVENT_LOST = 19,
    //! Got up after a car knocked it down.
    NPC_EVENT_GOT_UP = 21,
    //! Got up after being thrown out of its vehicle: revenge.
    NPC_EVENT_REVENGE = 22,
    //! A guard is out of its search radius with its target out of reach.
    NPC_EVENT_GO_BACK = 26
};

class EvNPC : public IEvent
{
public:
    EvNPC(vantorel::ai::TransitionCondition condition, NPC* npc) : IEvent(EVENT_NPC), condition(condition), npc(npc) {}
    vantorel::ai::TransitionCondition condition;
    NPC* npc;
};

class EvNPCDeath : public IEvent
{
public:
    explicit EvNPCDeath(NPC* npc) : IEvent(EVENT_NPC_DEATH), npc(npc) {}
    NPC* npc;
};

//! The object that leaves the world: a non-player character or a vehicle.
class EvNPCDespawn : public IEvent
{
public:
    explicit EvNPCDespawn(LevelObject* object) : IEvent(EVENT_NPC_DESPAWN), object(object) {}
    LevelObject* object;
};

class EvNPCVehicle : public IEvent
{
public:
    EvNPCVehicle(vantorel::ai::TransitionCondition condition, Vehicle* vehicle)
        : IEvent(EVENT_NPC_VEHICLE), condition(condition), vehicle(vehicle)
    {
    }
    vantorel::ai::TransitionCondition condition;
    Vehicle* vehicle;
};

class EvVehicleDestroyed : public IEvent
{
public:
    explicit EvVehicleDestroyed(Vehicle* vehicle) : IEvent(EVENT_VEHICLE_DESTROYED), vehicle(vehicle) {}
    Vehicle* vehicle;
};

class EvVehicleDeactivated : public IEvent
{
public:
    explicit EvVehicleDeactivated(Vehicle* vehicle) : IEvent(EVENT_VEHICLE_DEACTIVATED), vehicle(vehicle) {}
    Vehicle* vehicle;
};

class EvPlayer : public IEvent
{
public:
    explicit EvPlayer(int code) : IEvent(EVENT_PLAYER), code(code) {}
    int code;
};

class EvWantedLevelChanged : public IEvent
{
public:
    EvWantedLevelChanged() : IEvent(EVENT_WANTED_LEVEL_CHANGED) {}
};

class EvWantedEscaped : public IEvent
{
public:
    EvWantedEscaped() : IEvent(EVENT_WANTED_ESCAPED) {}
};
