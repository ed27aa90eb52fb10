// The base of the player and of every other character. Begun with what
// the physics needs: the root bone's height at the last animation step,
// which lifts the character's feet off its position.
#pragma once

#include "World/LevelObject.h"

class Character : public LevelObject
{
public:
    explicit Character(int recordType = 0) : LevelObject(recordType) {}

    float getRootHeight() const { return m_rootHeight; }
    void setRootHeight(float height) { m_rootHeight = height; }

protected:
    //! Height of the root bone at the last animation step.
    float m_rootHeight = 0;
};
