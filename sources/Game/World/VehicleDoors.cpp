// The vehicle's side of getting in and out: two front doors played as clips
// on the car scene, the interior shown while one is open, the dummies where
// a character stands, whether a door has room to open, and the character
// clips that fit a low or a normal car.
#include "World/Vehicle.h"

#include "Core/Logs.h"
#include "Core/SoundManager.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/Body.h"
#include "World/Physics/Shape.h"
#include "World/Physics/World.h"
#include "World/ZA3DAdavi.h"

#include "collada/CSceneNodeAnimator.h"
#include "collada/CSkinnedMeshSceneNode.h"
#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"

#include <cstring>

using namespace duz;
using core::vector3df;

namespace
{
const int kDoorOpenedSound = 95;
const int kDoorClosedSound = 86;

//! Jumps a timeline to the start of its clip, playing.
void restartDoorTimeline(scene::ITimelineController* t)
{
    t->jumpTo(t->getCurrentClipStart());
}

// Names are compared as text, and a missing name or a null clip counts as no match, so strcmp
// never gets a null pointer.
bool currentClipIs(const scene::ITimelineController* t, const char* clip)
{
    const char* name = t->getClipName(t->getCurrentClipIndex());
    return name && clip && std::strcmp(name, clip) == 0;
}
} // namespace

// Interior, skinning and culling change together: a closed car hides its interior, leaves its skin
// unposed and culls back faces. Each of the three nodes is optional and skipped when absent.
void Vehicle::setDoorsOpenLook(bool open)
{
    if (m_interior)
        m_interior->setVisible(open);
    // The cast gives null both for a missing skin node and for one of another type, so a car
    // without a skinned mesh passes through here unchanged.
    if (auto* skin = dynamic_cast<collada::CSkinnedMeshSceneNode*>(m_skinNode))
        skin->setIsSkinningEnabled(open);
    // With culling off the inner sides of the shell are drawn as well, which an open door brings
    // into view.
    if (m_bodyNode)
        ZA3DAdavi::SetMaterialFlag(m_bodyNode, video::EMF_BACK_FACE_CULLING, !open);
}

// Slot 0 holds the left door and slot 1 the right. Without an animator, a timeline or the clip it
// returns before it has changed anything.
void Vehicle::playDoorClip(bool left, const char* clip)
{
    collada::CSceneNodeAnimator* animator = m_doorAnimator[left ? 0 : 1];
    scene::ITimelineController* t = animator ? animator->getTimelineCtrl() : nullptr;
    if (!t)
        return;
    // The clip is looked up before it is set, so a name the door lacks leaves the running clip,
    // m_currentDoorClip and the end callback as they were.
    const int index = t->getClipIndex(clip);
    if (index < 0)
        return;
    m_currentDoorClip = index;
    t->setClip(index);
    t->jumpTo(t->getCurrentClipStart());
    t->setScale(m_doorAnimSpeed);
    // The end callback is what later turns a finished closing clip into a closed door. It is a
    // static function, so the vehicle travels along as user data.
    t->EndCallback = &Vehicle::doorTransitionCallback;
    t->EndCallbackUserData = this;
}

// The end of car_open_door is ignored by doorTransitionCallback, so the door stays marked open
// until a closing or exit clip has run out.
void Vehicle::openDoor(bool left)
{
    (left ? m_leftDoorClosed : m_rightDoorClosed) = false;
    setDoorsOpenLook(true);
    playDoorClip(left, "car_open_door");
    SoundManager::getInstance()->play(kDoorOpenedSound, false, 0, true);
}

// The callback treats the end of car_exit_car as a closed door, so this one clip covers opening
// and shutting and needs no closeDoor after it.
void Vehicle::openDoorFromInside(bool left)
{
    (left ? m_leftDoorClosed : m_rightDoorClosed) = false;
    setDoorsOpenLook(true);
    playDoorClip(left, "car_exit_car");
    SoundManager::getInstance()->play(kDoorOpenedSound, false, 0, true);
}

// Marks the door as closing and no more: the closed flag, the closed look and the sound wait for
// the clip to end in doorTransitionCallback.
void Vehicle::closeDoor(bool left)
{
    (left ? m_leftDoorClosing : m_rightDoorClosing) = true;
    playDoorClip(left, "car_close_door");
}

void Vehicle::doorTransitionCallback(scene::ITimelineController* timeline, void* data)
{
    auto* v = static_cast<Vehicle*>(data);
    // Both animators must exist, because the side is told by comparing timelines: whatever is not
    // the left door's timeline counts as the right door.
    if (!v || !v->m_doorAnimator[0] || !v->m_doorAnimator[1])
        return;
    const bool left = timeline == v->m_doorAnimator[0]->getTimelineCtrl();
    const int clip = timeline->getCurrentClipIndex();
    // Clips are compared by their index in this timeline; the end of any other clip, such as
    // car_open_door, changes no state.
    if (clip != timeline->getClipIndex("car_close_door") && clip != timeline->getClipIndex("car_exit_car"))
        return;
    (left ? v->m_leftDoorClosed : v->m_rightDoorClosed) = true;
    (left ? v->m_leftDoorClosing : v->m_rightDoorClosing) = false;
    // One shut door is not enough: if the left one closes while the right still stands open, the
    // interior stays visible.
    if (v->m_leftDoorClosed && v->m_rightDoorClosed)
        v->setDoorsOpenLook(false);
    // Each skip swallows one closing sound. With the counter at 2 the next two doors shut silently
    // and the third is heard.
    if (v->m_doorCloseSoundSkips == 0)
        SoundManager::getInstance()->play(kDoorClosedSound, false, 0, true);
    else
        --v->m_doorCloseSoundSkips;
}

scene::ISceneNode* Vehicle::getNearestDoorDummy(const vector3df& p) const
{
    // Height is left out, and the squared distance is enough because the values are merely
    // compared with each other.
    auto flatDistance = [&](scene::ISceneNode* n) {
        const vector3df d = n->getAbsolutePosition() - p;
        return d.X * d.X + d.Y * d.Y;
    };
    // If one dummy is missing the other is returned, and if both are missing the result is null.
    // At equal distance the right one wins, since the test is strict.
    if (m_doorDummy[0] && (!m_doorDummy[1] || flatDistance(m_doorDummy[0]) < flatDistance(m_doorDummy[1])))
        return m_doorDummy[0];
    return m_doorDummy[1];
}

bool Vehicle::isDoorClear(bool left, phys::Body* ignore)
{
    scene::ISceneNode* dummy = m_doorDummy[left ? 0 : 1];
    phys::World* world = PhysicAttributes::s_world;
    // Without a dummy or a physics world there is nothing to test, and the door counts as clear.
    if (!dummy || !world)
        return true;
    // Scene units are a hundred to one physics unit: a dummy at (250, 400) is tested in the box
    // from (2, 3.5) to (3, 4.5).
    const vector3df a = dummy->getAbsolutePosition() / 100.0f;
    const phys::Vec2 p(a.X, a.Y);
    phys::AABB box;
    box.lowerBound = phys::Vec2(p.x - 0.5f, p.y - 0.5f);
    box.upperBound = phys::Vec2(p.x + 0.5f, p.y + 0.5f);
    phys::Shape* shapes[20];
    const int count = world->Query(box, shapes, 20);
    // This is the same pool id plus one that CreateBody puts into the chassis filter.
    const int ownGroup = m_physics ? m_physics->m_poolId + 1 : 0;
    // The query works on bounding boxes, so a shape it returns may still miss the spot. The two
    // diagonals of the box are then tested against the real outline, and one hit blocks the door.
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
        // A shape without a category still counts if it is in this car's group and has a mask.
        // Axles as CreateWheels makes them, with category, mask and group all 0, drop out here.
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

// ---- the first door clips ----

scene::ITimelineController* Vehicle::getTimeline(scene::ISceneNode* node)
{
    // The first animator in the node's list speaks for the whole node; a node without animators
    // yields null.
    if (!node || node->getAnimators().empty())
        return nullptr;
    return (*node->getAnimators().begin())->getTimelineCtrl();
}

bool Vehicle::isCurrentAnim(const char* clip) const
{
    const scene::ITimelineController* t = getTimeline(m_sceneNode);
    return t && currentClipIs(t, clip);
}

void Vehicle::playCurAnimFromStart()
{
    scene::ITimelineController* t = getTimeline(m_sceneNode);
    if (!t)
    {
        Logs::info("This mesh has no timeline");
        return;
    }
    restartDoorTimeline(t);
}

void Vehicle::setTransitionCallback(scene::ISceneNode* node)
{
    scene::ITimelineController* t = getTimeline(node);
    if (!t)
    {
        Logs::info("no timeline...can't set callback");
        return;
    }
    t->EndCallback = &Vehicle::aTransitionCallback;
    t->EndCallbackUserData = this;
}

// The unnamed bool has no effect. The clip begins at its start in either case, and
// aTransitionCallback is hooked up to choose what follows it.
void Vehicle::setAnim(const char* clip, bool, float speed)
{
    if (!m_sceneNode || m_sceneNode->getAnimators().empty())
    {
        Logs::info("this scene node has no animators");
        return;
    }
    if (scene::ITimelineController* t = getTimeline(m_sceneNode))
    {
        if (!currentClipIs(t, clip))
            t->setClip(clip);
        t->setScale(speed);
    }
    setTransitionCallback(m_sceneNode);
    playCurAnimFromStart();
}

// Chains the clips: a closing or exit clip leads to car_closed_idle and car_open_door to
// car_opened_idle. Any other clip, the idles included, is simply rewound and so repeats.
void Vehicle::aTransitionCallback(scene::ITimelineController* timeline, void*)
{
    if (!timeline)
        return;
    static const char* const closing[] = {"car_close_door_left",   "car_close_door_right",
                                          "car_exit_car_low_left", "car_exit_car_low_right",
                                          "car_exit_car_hi_left",  "car_exit_car_hi_right"};
    for (const char* c : closing)
        if (currentClipIs(timeline, c))
        {
            timeline->setClip("car_closed_idle");
            break;
        }
    if (currentClipIs(timeline, "car_open_door"))
        timeline->setClip("car_opened_idle");
    restartDoorTimeline(timeline);
}

void Vehicle::VehicleCallBack(scene::ITimelineController* timeline, void*)
{
    if (!timeline)
        return;
    timeline->setClip("car_closed_idle");
    restartDoorTimeline(timeline);
}

// Unlike playDoorClip this leaves the end callback, the playing speed and m_currentDoorClip alone.
void Vehicle::setDoorAnim(const char* clip, bool left)
{
    collada::CSceneNodeAnimator* animator = m_doorAnimator[left ? 0 : 1];
    scene::ITimelineController* t = animator ? animator->getTimelineCtrl() : nullptr;
    if (!t || t->getClipIndex(clip) < 0)
        return;
    t->setClip(clip);
    restartDoorTimeline(t);
}

bool Vehicle::isDoorAnim(const char* clip, bool left) const
{
    collada::CSceneNodeAnimator* animator = m_doorAnimator[left ? 0 : 1];
    const scene::ITimelineController* t = animator ? animator->getTimelineCtrl() : nullptr;
    return t && currentClipIs(t, clip);
}

void Vehicle::startAnim(scene::ISceneNodeAnimator* animator, bool loop)
{
    scene::ITimelineController* t = animator ? animator->getTimelineCtrl() : nullptr;
    if (!t)
        return;
    t->setLoop(loop);
    restartDoorTimeline(t);
}

void Vehicle::toggleInterior(bool on)
{
    if (m_interior)
        m_interior->setVisible(on);
}

void Vehicle::enableSkinning(bool on)
{
    if (auto* skin = dynamic_cast<collada::CSkinnedMeshSceneNode*>(m_skinNode))
        skin->setIsSkinningEnabled(on);
}

// Expects the closed flags to be set already and does nothing until both are, so a pair of doors
// gives one sound here, where doorTransitionCallback plays one for each door.
void Vehicle::onDoorClosed()
{
    if (!(m_leftDoorClosed && m_rightDoorClosed))
        return;
    setDoorsOpenLook(false);
    if (m_doorCloseSoundSkips == 0)
        SoundManager::getInstance()->play(kDoorClosedSound, false, 0, true);
    else
        --m_doorCloseSoundSkips;
}
