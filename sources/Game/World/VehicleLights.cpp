// The rear lights (brake lights rolling forward, reverse lights rolling
// back), a police car's roof lights with its siren, and the black marks its
// back tyres leave while skidding or braking.
#include "World/Vehicle.h"

#include "Gameplay/Trail.h"
#include "Gameplay/TrailMgr.h"
#include "World/ZA3DAdavi.h"

#include "scene/ISceneNode.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"

#include <initializer_list>

using namespace duz;
using core::vector3df;

namespace
{
const int kPoliceKind = 3;

scene::ITimelineController* lightTimeline(scene::ISceneNode* node)
{
    if (!node || node->getAnimators().empty())
        return nullptr;
    return (*node->getAnimators().begin())->getTimelineCtrl();
}

// Setting the scale back to 1 matters as much as the rewind, because stopLight leaves the timeline
// frozen at 0.
void restartLight(scene::ISceneNode* node)
{
    if (scene::ITimelineController* t = lightTimeline(node))
    {
        t->jumpTo(t->getCurrentClipStart());
        t->setScale(1.0f);
    }
}

// A scale of 0 after the rewind holds the light on the first frame of its clip until restartLight
// runs.
void stopLight(scene::ISceneNode* node)
{
    if (scene::ITimelineController* t = lightTimeline(node))
    {
        t->jumpTo(t->getCurrentClipStart());
        t->setScale(0);
    }
}

void showPair(scene::ISceneNode* const (&pair)[2], bool show)
{
    for (scene::ISceneNode* n : pair)
        if (n)
            n->setVisible(show);
}

// The glow is drawn unlit, from both sides and added to what lies behind it, so it does not darken
// with the scene's lighting.
void preparePlainEffect(scene::ISceneNode* node)
{
    ZA3DAdavi::SetMaterialFlag(node, video::EMF_BACK_FACE_CULLING, false);
    ZA3DAdavi::SetMaterialFlag(node, video::EMF_LIGHTING, false);
    ZA3DAdavi::SetMaterialType(node, video::EMT_TRANSPARENT_ADD_COLOR);
}
} // namespace

// Gives each light its material once and hides it, so updateLightsAndTrails later needs to switch
// visibility and timelines alone.
void Vehicle::_resetLights()
{
    for (auto& pair : m_lightNode)
        for (scene::ISceneNode* n : pair)
            if (n)
            {
                preparePlainEffect(n);
                n->setVisible(false);
            }
}

// Runs as the last part of UpdatePhysic, so the ground flags and spring travel it reads belong to
// the same step.
void Vehicle::updateLightsAndTrails()
{
    const bool braking = (m_state & VF_BRAKE) != 0;
    const bool dummies = m_lightDummy[0] && m_lightDummy[1];
    // While braking with a crush of 0.35 or more neither branch runs, and the lights keep the
    // state they had.
    if (braking && dummies && getCrush(5) < 0.35f)
    {
        // Left dummy on the back-left spring (record 3), right on the
        // back-right one (record 2).
        const float lift[2] = {m_springs[3 * 3 + 1], m_springs[3 * 2 + 1]};
        for (int side = 0; side < 2; ++side)
        {
            // Spring travel is added to the resting place and the body's rotation copied, so the
            // lamps stay on the body as it dips and leans.
            m_lightDummy[side]->setPosition(m_lightRest[side] + vector3df(0, 0, lift[side]));
            if (m_bodyNode)
                m_lightDummy[side]->setRotation(m_bodyNode->getRotation());
        }
        if (m_motion == MOTION_BACKWARD)
        {
            showPair(m_lightNode[0], false);
            showPair(m_lightNode[1], true);
            for (scene::ISceneNode* n : m_lightNode[1])
                restartLight(n);
        }
        else if (m_motion == MOTION_FORWARD)
        {
            showPair(m_lightNode[0], true);
            showPair(m_lightNode[1], false);
            for (scene::ISceneNode* n : m_lightNode[0])
                restartLight(n);
        }
    }
    else if (!braking && dummies)
        for (auto& pair : m_lightNode)
            for (scene::ISceneNode* n : pair)
                if (n)
                {
                    n->setVisible(false);
                    stopLight(n);
                }

    // The marks end unless the car still brakes or skids on both back wheels.
    if (!((braking || m_skid > 0) && m_wheelOnGround[WHEEL_BACK_LEFT] && m_wheelOnGround[WHEEL_BACK_RIGHT]))
        for (Trail* t : m_trails)
            if (t)
                t->setGap(true);

    if (m_kind == kPoliceKind && m_policeLight)
    {
        if (m_state & VF_SIREN)
        {
            // Setup happens on the change from hidden to visible. Done at each step, the rewind
            // would hold the roof light on its first frame.
            if (!m_policeLight->isVisible())
            {
                preparePlainEffect(m_policeLight);
                m_policeLight->setVisible(true);
                if (scene::ITimelineController* t = lightTimeline(m_policeLight))
                {
                    t->setLoop(true);
                    t->jumpTo(t->getCurrentClipStart());
                    t->setScale(1.0f);
                }
            }
        }
        else
        {
            m_policeLight->setVisible(false);
            if (scene::ITimelineController* t = lightTimeline(m_policeLight))
            {
                t->setLoop(false);
                t->jumpTo(t->getCurrentClipStart());
                t->setScale(0);
            }
        }
    }
}

// Must run before step clears the input flags, since it reads the brake flag. The first argument
// is unused.
void Vehicle::UpdateCarTireTrails(int, int alpha)
{
    TrailMgr* trails = ZA3DAdavi::GetTrailMgr();
    // Braking marks the road when rolling forward, while a skid marks it in any direction.
    const bool marking = m_skid > 0 || ((m_state & VF_BRAKE) && m_motion == MOTION_FORWARD);
    if (!marking)
        return;
    for (int w : {WHEEL_BACK_LEFT, WHEEL_BACK_RIGHT})
    {
        if (!m_wheelOnGround[w])
            continue;
        // A reference into m_trails: a newly allocated trail is kept there and the wheel goes on
        // with it in later steps. If none can be had, that wheel leaves no mark.
        Trail*& t = m_trails[w];
        if (!t && trails)
            t = trails->AllocTrail();
        if (!t)
            continue;
        // The alpha goes into the top byte and the colour bits stay 0, which is black: 192 gives
        // 0xC0000000.
        t->SetColour(static_cast<std::uint32_t>(alpha & 0xff) << 24);
        t->Update(m_wheelPos[w], vector3df(0, 0, 1), false);
    }
}
