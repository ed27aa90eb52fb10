// How each faction of non-player characters stands towards the player:
// neutral, friendly or enemy. Characters carry a faction id from their
// records; ids outside the table read as neutral and are never written.
#pragma once

#include <cstdint>

class Factions
{
public:
    enum
    {
        COUNT = 6,
        NEUTRAL = 0,
        FRIENDLY = 1,
        ENEMY = 2
    };

    static std::int32_t s_factions[COUNT];

    //! Every faction neutral, then 1 friendly and 2 enemy.
    static void init();
    static void setFactionAsNeutral(int f) { set(f, NEUTRAL); }
    static void setFactionAsFriendly(int f) { set(f, FRIENDLY); }
    static void setFactionAsEnemy(int f) { set(f, ENEMY); }
    static bool isFactionNeutral(int f) { return get(f) == NEUTRAL; }
    static bool isFactionFriendly(int f) { return get(f) == FRIENDLY; }
    static bool isFactionEnemy(int f) { return get(f) == ENEMY; }

private:
    static bool valid(int f) { return f >= 0 && f < COUNT; }
    static void set(int f, std::int32_t relation)
    {
        if (valid(f))
            s_factions[f] = relation;
    }
    static std::int32_t get(int f) { return valid(f) ? s_factions[f] : NEUTRAL; }
};
