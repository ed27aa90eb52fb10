/*
 * Holds the shared table of relations and resets it.
 */
#include "World/Factions.h"

std::int32_t Factions::s_factions[Factions::COUNT] = {};

void Factions::init()
{
    for (std::int32_t& f : s_factions)
        f = NEUTRAL;
    s_factions[1] = FRIENDLY;
    s_factions[2] = ENEMY;
}
