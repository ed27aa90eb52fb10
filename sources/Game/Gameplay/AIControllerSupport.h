// What the AI controllers share: the event manager they listen to, and the
// player as they see it (his character, his vehicle, and his body: the car
// while he drives, else the character).
#pragma once

#include <initializer_list>

class Character;
class EventManager;
class IEventReceiver;
class LevelObject;
class NPC;
class PlayerTest;
class Vehicle;

namespace aicontrol
{

//! The application's event manager; null without an application.
EventManager* events();
//! Listens to, or stops listening to, each of the ids.
void attach(::IEventReceiver* receiver, std::initializer_list<int> ids);
void detach(::IEventReceiver* receiver, std::initializer_list<int> ids);

PlayerTest* player();
//! The player's character: the player itself, or null.
Character* playerCharacter();
//! The player's vehicle, or null.
Vehicle* playerVehicle();
//! The vehicle while the player drives, else his character; null without
//! a player.
LevelObject* playerBody();

//! The NPC runs to a random walking point of the navigation mesh near it;
//! without one (no physics attributes) away from what threatens it rather
//! than to a point of nowhere.
void fleeToRandomPoint(NPC* npc);

} // namespace aicontrol
