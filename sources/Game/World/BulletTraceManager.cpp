/*
 * Draws bullets in flight as thin triangles and shows an impact effect where they land.
 * PlayBulletTrace fills a slot, OnAnimate moves the tracers and calls showImpact on arrival, and
 * render rebuilds the triangles from the slots. Live tracers are packed at the front of m_traces,
 * with m_count as their number; the impact effects are made once in the constructor and reused by
 * slot index.
 */
#include "World/BulletTraceManager.h"

#include "Core/Application.h"
#include "Gameplay/WepaonAnimCallback.h"

#include "collada/CColladaDatabase.h"
#include "device/VedidozeDevice.h"
#include "scene/EPrimitiveTypes.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITimelineController.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstdlib>

using namespace duz;
using namespace duz::scene;
using namespace duz::video;

const char* const BulletTraceManager::kImpactScene = "./pistol_flash.bcol";

namespace
{

const f32 kTracerLength = 400.0f;
// World units per OnAnimate call, not per second.
const f32 kTracerSpeed = 250.0f;
const f32 kHeadWidth = 3.0f;
// Alpha, red, green, blue.
const u32 kHeadColor = 0xFFAAAAAAu;
const u32 kTailColor = 0xFF007777u;

bool isZero(const core::vector3df& v)
{
    return v.X == 0.0f && v.Y == 0.0f && v.Z == 0.0f;
}

} // namespace

BulletTraceManager::BulletTraceManager()
    : ISceneNode(-1, core::vector3df(0, 0, 0), core::quaternion(), core::vector3df(1.0f, 1.0f, 1.0f))
{
    m_material.setMaterialType(EMT_TRANSPARENT_ADD_COLOR);
    m_material.setFlag(EMF_LIGHTING, false);
    m_material.setFlag(EMF_ZWRITE_ENABLE, false);
    m_material.setFlag(EMF_BACK_FACE_CULLING, false);
    m_material.setFlag(EMF_FRONT_FACE_CULLING, false);
    // Three vertices per tracer: two at the head, the third at the tail, which gets the other
    // colour. Indices and colours stay fixed from here on; render changes positions only.
    for (u32 i = 0; i < 3 * kMaxTraces; ++i)
    {
        m_indices[i] = static_cast<u16>(i);
        m_vertices[i] = S3DVertex(0, 0, 0, 0, 0, 0, SColor::fromA8R8G8B8(i % 3 == 2 ? kTailColor : kHeadColor), 0, 0);
    }

    m_impacts = new ISceneNode*[kMaxTraces];
    VedidozeDevice* device = Application::GetInstance()->getDevice();
    ISceneManager* manager = device ? device->getSceneManager() : nullptr;
    for (s32 i = 0; i < kMaxTraces; ++i)
    {
        ISceneNode* scene =
            collada::CColladaDatabase::constructScene(kImpactScene, true, &collada::CColladaDatabase::DefaultFactory);
        // A scene that failed to load stays null in its slot, so users of m_impacts must check for
        // it.
        m_impacts[i] = scene;
        if (!scene)
            continue;
        scene->setVisible(false);
        // The scene root holds the effect; the creation reference stays
        // with this manager.
        if (manager)
            manager->getRootSceneNode()->addChild(scene);
    }
}

BulletTraceManager::~BulletTraceManager()
{
    for (s32 i = 0; i < kMaxTraces; ++i)
        if (m_impacts[i])
            m_impacts[i]->drop();
    delete[] m_impacts;
}

// An empty box that does not follow the tracers, which is why OnRegisterSceneNode turns culling
// off.
const core::aabbox3d<f32>& BulletTraceManager::getBoundingBox() const
{
    static const core::aabbox3d<f32> none(0, 0, 0, 0, 0, 0);
    return none;
}

void BulletTraceManager::PlayBulletTrace(const core::vector3df& from, const core::vector3df& to, bool noImpact,
                                         const core::vector3df& normal)
{
    // With all slots taken the shot is dropped, its impact included. This also keeps m_count a
    // valid index for the code below.
    if (m_count > kMaxTraces - 1)
        return;
    const f32 length = (to - from).getLength();
    // Written as a negation so that a length that is not a number ends here too. No tracer is
    // made, which avoids dividing by zero, and the impact shows at once.
    if (!(length > 0.0f))
    {
        if (!noImpact)
            showImpact(m_count, to, normal);
        return;
    }

    Trace& trace = m_traces[m_count];
    trace.start = from;
    trace.end = to;
    trace.normal = normal;
    trace.impact = !noImpact;
    // Positions are fractions of the way, with t the head's. For a length of 1000 the tracer
    // covers 0.4 of the way and moves 0.25 per step.
    trace.lengthFraction = kTracerLength / length;
    trace.step = kTracerSpeed / length;
    const s32 r = std::rand() % 100;
    // The random part takes off up to 0.99 of a step: at length 1000, t starts between 0.1525 and
    // 0.4. The first step then puts the tail at or just past the start point. At length 500 the
    // head would overshoot, so t becomes 0.3 below, is drawn at 0.8 and arrives on the second
    // step.
    trace.t = kTracerLength / length - 0.01f * trace.step * static_cast<f32>(r);
    ++m_count;
    // A head that would pass the hit point at its first step starts where
    // it is still drawn once (or, for short shots, not at all).
    if (trace.t + trace.step > 1.0f)
        trace.t = trace.lengthFraction - trace.step;
}

// Rotation by the shortest arc between the X axis and the normal. The two cases where they are
// parallel are handled apart.
core::quaternion BulletTraceManager::impactRotation(const core::vector3df& normal)
{
    core::vector3df n = normal;
    if (!isZero(n))
        n.normalize();
    const f32 d = n.X;
    if (d >= 1.0f)
        return core::quaternion(0, 0, 0, 1);
    // Opposite directions would make s zero below and divide by it.
    if (d <= -1.0f)
    {
        // A half turn about an axis across the normal.
        core::vector3df axis(0.0f, normal.Z, -normal.Y);
        // For a normal of exactly (-1, 0, 0) the first axis is zero, and this one gives (0, 0,
        // -1).
        if (isZero(axis))
            axis.set(-normal.Z, 0.0f, normal.X);
        if (!isZero(axis))
            axis.normalize();
        return core::quaternion(axis.X, axis.Y, axis.Z, std::cos(static_cast<f32>(M_PI) / 2.0f));
    }
    // s is twice the cosine of half the angle, so no angle has to be computed. The normal (0, 1,
    // 0) gives d = 0, s = 1.414 and the quaternion (0, 0, -0.707, 0.707), a quarter turn about Z.
    const f32 s = std::sqrt(2.0f * (1.0f + d));
    return core::quaternion(0.0f, n.Z / s, -n.Y / s, s / 2.0f);
}

// A slot's effect may still be playing from an earlier shot; it is then moved and started again.
void BulletTraceManager::showImpact(s32 i, const core::vector3df& at, const core::vector3df& normal)
{
    ISceneNode* effect = m_impacts[i];
    if (!effect)
        return;
    effect->setVisible(true);
    effect->setPosition(at);
    effect->setRotation(impactRotation(normal));
    effect->updateAbsolutePosition(true);

    // The effect is already visible and placed, so one without an animator still appears.
    if (effect->getAnimators().empty())
        return;
    ISceneNodeAnimator* animator = *effect->getAnimators().begin();
    ITimelineController* controller = animator ? animator->getTimelineCtrl() : nullptr;
    if (!controller)
        return;
    controller->setLoop(false);
    // The node is reused, so its timeline has to be put back to the start each time.
    controller->jumpTo(controller->RangeStart);
    controller->EndCallback = WepaonAnimCallback;
    controller->EndCallbackUserData = effect;
}

// The time argument is ignored: each call is one step for every tracer.
void BulletTraceManager::OnAnimate(u32)
{
    for (s32 i = 0; i < m_count;)
    {
        Trace& trace = m_traces[i];
        trace.t += trace.step;
        if (trace.t <= 1.0f)
        {
            ++i;
            continue;
        }
        // Arrived: the effect of the same index shows the impact, and the
        // last tracer moves into this slot and advances in this pass too.
        if (trace.impact)
            showImpact(i, trace.end, trace.normal);
        // Lowered first, so that m_count is the index of the last live tracer. If that is slot i
        // itself, the copy changes nothing and the loop ends.
        --m_count;
        m_traces[i] = m_traces[m_count];
    }
}

void BulletTraceManager::OnRegisterSceneNode()
{
    if (m_count <= 0 || !SceneManager)
        return;
    const E_CULLING_TYPE culling = getAutomaticCulling();
    // Off only for the registration; the node's own setting is put back right after.
    setAutomaticCulling(EAC_OFF);
    SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_TRANSPARENT);
    setAutomaticCulling(culling);
}

void BulletTraceManager::render(void*)
{
    IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    // A tracer faces the camera: without one there is nothing to face.
    if (!driver || !camera || m_count <= 0)
        return;
    const core::vector3df c = camera->getAbsolutePosition();

    driver->setMaterial(m_material);
    // The vertices are written in world coordinates, so the world transform must be the identity.
    driver->setTransform(ETS_WORLD, core::matrix4());
    for (s32 i = 0; i < m_count; ++i)
    {
        const Trace& trace = m_traces[i];
        const core::vector3df way = trace.end - trace.start;
        const core::vector3df head = trace.start + way * trace.t;
        const core::vector3df tail = trace.start + way * (trace.t - trace.lengthFraction);
        // At right angles to both the tracer and the line to the camera, so the triangle's width
        // is turned to the viewer. Looking straight along the tracer gives zero, which is not
        // normalized and leaves a triangle without width.
        core::vector3df side = (tail - head).crossProduct(c - head);
        if (!isZero(side))
            side.normalize();
        m_vertices[3 * i].Pos = head;
        m_vertices[3 * i + 1].Pos = head + side * kHeadWidth;
        m_vertices[3 * i + 2].Pos = tail;
    }
    driver->drawVertexPrimitiveList(m_vertices, m_indices, 0, static_cast<u32>(3 * m_count),
                                    static_cast<u32>(m_count), EVT_STANDARD, EPT_TRIANGLES, EIT_16BIT, nullptr);
}
