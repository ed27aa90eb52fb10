// Decides which pairs of shapes touch: the collision categories and groups
// first, then the heights at which each shape exists (physics has no
// height), and jump ramps, which a body approaching from their front
// passes onto instead of hitting.
#pragma once

#include "World/Physics/Contact.h"

class ContactFilter : public phys::ContactFilter
{
public:
    bool ShouldCollide(phys::Shape* shape1, phys::Shape* shape2) override;
};
