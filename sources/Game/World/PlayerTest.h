// The character the user controls: one instance, reached through
// GetPlayer(). Begun with that instance and its place in the kind table.
#pragma once

#include "World/Character.h"

class PlayerTest : public Character
{
public:
    //! The player's metatype; its kind is 8.
    enum
    {
        PlayerMetatype = 254,
        PlayerKind = 8
    };

    PlayerTest();
    ~PlayerTest() override;

    //! The player, null when none exists.
    static LevelObject* GetPlayer() { return s_player; }

private:
    static PlayerTest* s_player;
};
