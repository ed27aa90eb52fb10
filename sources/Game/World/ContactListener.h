// The game's contact listener, installed in the physics world with it. Its
// rules (rockets, horns, cars against characters, collision damage,
// pedestrians stepping round obstacles) come with the objects they act
// on; until then it hears every contact and does nothing.
#pragma once

#include "World/Physics/Contact.h"

class ContactListener : public phys::ContactListener
{
public:
    ContactListener() = default;
};
