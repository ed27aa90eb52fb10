// The vehicle's side of getting in and out: two front doors played as clips
// on the car scene, the interior shown while one is open, the dummies where
// a character stands, whether a door has room to open, and the character
// clips that fit a low or a normal car.
#include "World/Vehicle.h"

#include "Core/SoundManager.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/Body.h"
#include "World/Physics/Shape.h"
#include "World/Physics/World.h"
#include "World/ZA3DAdavi.h"

#include "collada/CSceneNodeAnimator.h"
#include "collada/CSkinnedMeshSceneNode.h"
#include "scene/ISceneNode.h"
#include "scene/ITimelineController.h"

using namespace duz;
using core::vector3df;

namespace
{
const int kDoorOpenedSound = 95;
const int kDoorClosedSound = 86;
} // namespace

void Vehicle::setDoorsOpenLook(bool open)
{
    if (m_interior)
        m_interior->setVisible(open);
    if (auto* skin = dynamic_cast<collada::CSkinnedMeshSceneNode*>(m_skinNode))
        skin->setIsSkinningEnabled(open);
    if (m_bodyNode)
        ZA3DAdavi::SetMaterialFlag(m_bodyNode, video::EMF_BACK_FACE_CULLING, !open);
}

void Vehicle::playDoorClip(bool left, const char* clip)
{
    collada::CSceneNodeAnimator* animator = m_doorAnimator[left ? 0 : 1];
    scene::ITimelineController* t = animator ? animator->getTimelineCtrl() : nullptr;
    if (!t)
        return;
    const int index = t->getClipIndex(clip);
    if (index < 0)
        return;
    m_currentDoorClip = index;
    t->setClip(index);
    t->jumpTo(t->getCurrentClipStart());
    t->setScale(m_doorAnimSpeed);
    t->EndCallback = &Vehicle::doorTransitionCallback;
    t->EndCallbackUserData = this;
}

void Vehicle::openDoor(bool left)
{
    (left ? m_leftDoorClosed : m_rightDoorClosed) = false;
    setDoorsOpenLook(true);
    playDoorClip(left, "car_open_door");
    SoundManager::getInstance()->play(kDoorOpenedSound, false, 0, true);
}

void Vehicle::openDoorFromInside(bool left)
{
    (left ? m_leftDoorClosed : m_rightDoorClosed) = false;
    setDoorsOpenLook(true);
    playDoorClip(left, "car_exit_car");
    SoundManager::getInstance()->play(kDoorOpenedSound, false, 0, true);
}

void Vehicle::closeDoor(bool left)
{
    (left ? m_leftDoorClosing : m_rightDoorClosing) = true;
    playDoorClip(left, "car_close_door");
}

void Vehicle::doorTransitionCallback(scene::ITimelineController* timeline, void* data)
{
    auto* v = static_cast<Vehicle*>(data);
    if (!v || !v->m_doorAnimator[0] || !v->m_doorAnimator[1])
        return;
    const bool left = timeline == v->m_doorAnimator[0]->getTimelineCtrl();
    const int clip = timeline->getCurrentClipIndex();
    if (clip != timeline->getClipIndex("car_close_door") && clip != timeline->getClipIndex("car_exit_car"))
        return;
    (left ? v->m_leftDoorClosed : v->m_rightDoorClosed) = true;
    (left ? v->m_leftDoorClosing : v->m_rightDoorClosing) = false;
    if (v->m_leftDoorClosed && v->m_rightDoorClosed)
        v->setDoorsOpenLook(false);
    if (v->m_doorCloseSoundSkips == 0)
        SoundManager::getInstance()->play(kDoorClosedSound, false, 0, true);
    else
        --v->m_doorCloseSoundSkips;
}

scene::ISceneNode* Vehicle::getNearestDoorDummy(const vector3df& p) const
{
    auto flatDistance = [&](scene::ISceneNode* n) {
        const vector3df d = n->getAbsolutePosition() - p;
        return d.X * d.X + d.Y * d.Y;
    };
    if (m_doorDummy[0] && (!m_doorDummy[1] || flatDistance(m_doorDummy[0]) < flatDistance(m_doorDummy[1])))
        return m_doorDummy[0];
    return m_doorDummy[1];
}

bool Vehicle::isDoorClear(bool left, phys::Body* ignore)
{
    scene::ISceneNode* dummy = m_doorDummy[left ? 0 : 1];
    phys::World* world = PhysicAttributes::s_world;
    if (!dummy || !world)
        return true;
    const vector3df a = dummy->getAbsolutePosition() / 100.0f;
    const phys::Vec2 p(a.X, a.Y);
    phys::AABB box;
    box.lowerBound = phys::Vec2(p.x - 0.5f, p.y - 0.5f);
    box.upperBound = phys::Vec2(p.x + 0.5f, p.y + 0.5f);
    phys::Shape* shapes[20];
    const int count = world->Query(box, shapes, 20);
    const int ownGroup = m_physics ? m_physics->m_poolId + 1 : 0;
    phys::Segment diagonals[2];
    diagonals[0].p1 = phys::Vec2(p.x - 0.5f, p.y - 0.5f);
    diagonals[0].p2 = phys::Vec2(p.x + 0.5f, p.y + 0.5f);
    diagonals[1].p1 = phys::Vec2(p.x + 0.5f, p.y - 0.5f);
    diagonals[1].p2 = phys::Vec2(p.x - 0.5f, p.y + 0.5f);
    for (int i = 0; i < count; ++i)
    {
        phys::Shape* s = shapes[i];
        if (s->IsSensor())
            continue;
        const phys::FilterData f = s->GetFilterData();
        if (!(f.categoryBits != 0 || (f.groupIndex == ownGroup && f.maskBits != 0)))
            continue;
        phys::Body* body = s->GetBody();
        if (body == ignore || body == m_chassis)
            continue;
        for (const phys::Segment& d : diagonals)
        {
            float lambda;
            phys::Vec2 normal;
            if (s->TestSegment(body->GetXForm(), &lambda, &normal, d, 1.0f))
                return false;
        }
    }
    return true;
}
