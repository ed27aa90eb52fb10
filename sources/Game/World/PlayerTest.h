// The character the user controls: one instance, reached through
// GetPlayer(). So far its place in the kind table, the vehicle step and
// knock-down the character rules read and write, its context (the city or
// the jail), its armour and its side of taking damage on foot.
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
    //! Which model, weapons, armour and scripts the player has.
    enum eContext
    {
        CONTEXT_NONE = -1,
        CONTEXT_CITY = 0,
        CONTEXT_JAIL = 1
    };

    PlayerTest();
    ~PlayerTest() override;

    //! The player, null when none exists.
    static LevelObject* GetPlayer() { return s_player; }

    //! The current weapon of the current context (null without a weapon
    //! manager).
    Weapon* getWeapon() const override;
    //! On foot: armour takes what it can unless ignored, health the rest.
    //! Nothing while invulnerable.
    void applyDamage(int amount, LevelObject* attacker, bool ignoreArmour) override;

    //! The step of the vehicle sequence; 0 on foot.
    int getCarState() const { return m_carState; }
    void setCarState(int state) { m_carState = state; }
    bool isKnockedDown() const { return m_knockedDown != 0; }
    void setKnockedDown(bool down) { m_knockedDown = down ? 1 : 0; }
    //! -1 before the first context switch.
    int getContext() const { return m_context; }
    void setContext(int context) { m_context = context; }
    int getArmour(int context) const { return context == 0 || context == 1 ? m_armour[context] : 0; }
    void setArmour(int context, int armour)
    {
        if (context == 0 || context == 1)
            m_armour[context] = armour;
    }
    bool isInvulnerable() const { return m_invulnerable; }
    void setInvulnerable(bool on) { m_invulnerable = on; }

private:
    std::int32_t m_carState = 0;
    std::uint8_t m_knockedDown = 0;
    std::int32_t m_context = CONTEXT_NONE;
    std::int32_t m_armour[2] = {0, 0};
    bool m_invulnerable = false;

    static PlayerTest* s_player;
};
