#include "Interface/LockCamera.h"

#include "World/Character.h"

using duz::core::vector3df;

void LockCamera::init(LevelObject* target, int)
{
    m_target = target;
    place();
}

void LockCamera::update(float) { place(); }

void LockCamera::place()
{
    const Character* player = dynamic_cast<Character*>(m_target);
    LevelObject* enemy = player ? player->getTarget() : nullptr;
    if (!enemy)
        return;
    const vector3df p = m_target->GetPosition();
    const vector3df e = enemy->GetPosition();
    const vector3df dir = normalised(e - p);
    // `GetRight` (the node's first row negated) is the character's left in
    // this left-handed world: the right shoulder is on its opposite.
    m_position = p - dir * static_cast<float>(Distance) - m_target->GetRight() * static_cast<float>(Shoulder);
    m_position.Z = p.Z + Height;
    m_lookAt = e;
    m_lookAt.Z = e.Z + TargetHeight;
}
