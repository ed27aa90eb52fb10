/*
 * Runs a particle system: it ages and moves particles, draws them as quads, and saves, loads and
 * copies the whole setup. In each animation step the emitter's new particles are copied into
 * Particles, the affectors work on the array, the dead leave, the rest move and the bounding box
 * is renewed. Rendering then turns the particles into four vertices each in Buffer, facing the
 * camera or lying flat. Emitter and affectors are reference counted, and the node holds one
 * reference to each. ParticlesAreGlobal decides whether positions are in world space or relative
 * to the node, which matters in emission, in the box and in drawing.
 */
#include "scene/CParticleSystemSceneNode.h"

#include "core/DuzAlloc.h"
#include "core/duzMath.h"
#include "io/IAttributes.h"
#include "os/os.h"
#include "scene/CParticleAnimatedMeshSceneNodeEmitter.h"
#include "scene/CParticleAttractionAffector.h"
#include "scene/CParticleBoxEmitter.h"
#include "scene/CParticleCylinderEmitter.h"
#include "scene/CParticleFadeOutAffector.h"
#include "scene/CParticleGravityAffector.h"
#include "scene/CParticleMeshEmitter.h"
#include "scene/CParticlePointEmitter.h"
#include "scene/CParticleRingEmitter.h"
#include "scene/CParticleRotationAffector.h"
#include "scene/CParticleSizeAffector.h"
#include "scene/CParticleSphereEmitter.h"
#include "scene/CParticleSpinAffector.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ParticleAffectorMath.h"
#include "scene/ISceneManager.h"
#include "scene/SViewFrustum.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

// The unit rotation of Euler angles in radians.
static core::quaternion particleNodeRotation(const core::vector3df& euler)
{
    core::quaternion q(euler);
    const f32 n = q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W;
    // Rounding can leave the length slightly off 1, and only then is the quaternion scaled.
    if (n != 1.0f)
        q.normalize();
    return q;
}

// The rotation is expected in radians. clone passes false for createDefaultEmitter, since it
// builds its emitter from the source.
CParticleSystemSceneNode::CParticleSystemSceneNode(bool createDefaultEmitter, s32 id,
                                                   const core::vector3df& position,
                                                   const core::vector3df& rotation, const core::vector3df& scale)
    : IParticleSystemSceneNode(id, position, particleNodeRotation(rotation), scale),
      Buffer(DUZ_NEW CMeshBuffer<video::S3DVertex>())
{
    if (createDefaultEmitter)
    {
        IParticleEmitter* e = createBoxEmitter(core::aabbox3df(-10, 0, -10, 5, 30, 10),
                                               core::vector3df(0.0f, 0.03f, 0.0f), 5, 10, video::SColor(0xff000000u),
                                               video::SColor(0xffffffffu), 2000, 4000, 0);
        setEmitter(e);
        // setEmitter has taken its own reference, so the one from creation is given up and the
        // node remains the sole holder.
        e->drop();
    }
    Particles.set_granularity(64);
    Buffer->Vertices.set_granularity(256);
    Buffer->Indices.set_granularity(256);
    ParticleSize = core::dimension2d<f32>(5.0f, 5.0f);
}

CParticleSystemSceneNode::~CParticleSystemSceneNode()
{
    // Gives back the references the node took or was created with; objects that others still hold
    // live on.
    if (Emitter)
        Emitter->drop();
    Buffer->drop();
    removeAllAffectors();
}

void CParticleSystemSceneNode::setParticleSize(const core::dimension2d<f32>& size)
{
    ParticleSize = size;
}

void CParticleSystemSceneNode::setEmitter(IParticleEmitter* emitter)
{
    // Grabbing before dropping keeps the emitter alive when the one already set is passed again. A
    // null emitter is allowed and stops emission.
    if (emitter)
        emitter->grab();
    if (Emitter)
        Emitter->drop();
    Emitter = emitter;
}

void CParticleSystemSceneNode::addAffector(IParticleAffector* affector)
{
    if (!affector)
        return;
    // The caller keeps its own reference and has to drop it when done. Adding the same affector
    // twice makes it run twice per step and be dropped twice, which balances.
    affector->grab();
    AffectorList.push_back(affector);
}

void CParticleSystemSceneNode::removeAllAffectors()
{
    for (auto it = AffectorList.begin(); it != AffectorList.end(); ++it)
        (*it)->drop();
    AffectorList.clear();
}

// ---- factory operations: the arguments go to the constructors unchanged ----

IParticleAnimatedMeshSceneNodeEmitter* CParticleSystemSceneNode::createAnimatedMeshSceneNodeEmitter(
    IAnimatedMeshSceneNode* node, bool useNormalDirection, const core::vector3df& direction,
    f32 normalDirectionModifier, s32 mbNumber, bool everyMeshVertex, u32 minParticlesPerSecond,
    u32 maxParticlesPerSecond, const video::SColor& minStartColor, const video::SColor& maxStartColor,
    u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees)
{
    // Like the other factories this only creates the object and does not attach it. The caller
    // owns the returned reference, hands the object to setEmitter or addAffector, and then drops
    // it.
    return DUZ_NEW CParticleAnimatedMeshSceneNodeEmitter(node, useNormalDirection, direction,
                                                         normalDirectionModifier, mbNumber, everyMeshVertex,
                                                         minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                                         maxStartColor, lifeTimeMin, lifeTimeMax, maxAngleDegrees);
}

IParticleBoxEmitter* CParticleSystemSceneNode::createBoxEmitter(const core::aabbox3df& box,
                                                                const core::vector3df& direction,
                                                                u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                                                const video::SColor& minStartColor,
                                                                const video::SColor& maxStartColor, u32 lifeTimeMin,
                                                                u32 lifeTimeMax, s32 maxAngleDegrees)
{
    return DUZ_NEW CParticleBoxEmitter(box, direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                       maxStartColor, lifeTimeMin, lifeTimeMax, maxAngleDegrees);
}

IParticleCylinderEmitter* CParticleSystemSceneNode::createCylinderEmitter(
    const core::vector3df& center, f32 radius, const core::vector3df& normal, f32 length, bool outlineOnly,
    const core::vector3df& direction, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
    const video::SColor& minStartColor, const video::SColor& maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax,
    s32 maxAngleDegrees)
{
    return DUZ_NEW CParticleCylinderEmitter(center, radius, normal, length, outlineOnly, direction,
                                            minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                            maxStartColor, lifeTimeMin, lifeTimeMax, maxAngleDegrees);
}

IParticleMeshEmitter* CParticleSystemSceneNode::createMeshEmitter(
    IMesh* mesh, bool useNormalDirection, const core::vector3df& direction, f32 normalDirectionModifier,
    s32 mbNumber, bool everyMeshVertex, u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
    const video::SColor& minStartColor, const video::SColor& maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax,
    s32 maxAngleDegrees)
{
    return DUZ_NEW CParticleMeshEmitter(mesh, useNormalDirection, direction, normalDirectionModifier, mbNumber,
                                        everyMeshVertex, minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                        maxStartColor, lifeTimeMin, lifeTimeMax, maxAngleDegrees);
}

IParticleEmitter* CParticleSystemSceneNode::createPointEmitter(const core::vector3df& direction,
                                                               u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                                               const video::SColor& minStartColor,
                                                               const video::SColor& maxStartColor, u32 lifeTimeMin,
                                                               u32 lifeTimeMax, s32 maxAngleDegrees)
{
    return DUZ_NEW CParticlePointEmitter(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                         maxStartColor, lifeTimeMin, lifeTimeMax, maxAngleDegrees);
}

IParticleRingEmitter* CParticleSystemSceneNode::createRingEmitter(
    const core::vector3df& center, f32 radius, f32 ringThickness, const core::vector3df& direction,
    u32 minParticlesPerSecond, u32 maxParticlesPerSecond, const video::SColor& minStartColor,
    const video::SColor& maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees)
{
    return DUZ_NEW CParticleRingEmitter(center, radius, ringThickness, direction, minParticlesPerSecond,
                                        maxParticlesPerSecond, minStartColor, maxStartColor, lifeTimeMin,
                                        lifeTimeMax, maxAngleDegrees);
}

IParticleSphereEmitter* CParticleSystemSceneNode::createSphereEmitter(
    const core::vector3df& center, f32 radius, const core::vector3df& direction, u32 minParticlesPerSecond,
    u32 maxParticlesPerSecond, const video::SColor& minStartColor, const video::SColor& maxStartColor,
    u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees)
{
    return DUZ_NEW CParticleSphereEmitter(center, radius, direction, minParticlesPerSecond, maxParticlesPerSecond,
                                          minStartColor, maxStartColor, lifeTimeMin, lifeTimeMax, maxAngleDegrees);
}

IParticleAttractionAffector* CParticleSystemSceneNode::createAttractionAffector(const core::vector3df& point,
                                                                                f32 speed, bool attract,
                                                                                bool affectX, bool affectY,
                                                                                bool affectZ)
{
    return DUZ_NEW CParticleAttractionAffector(point, speed, attract, affectX, affectY, affectZ);
}

IParticleFadeOutAffector* CParticleSystemSceneNode::createFadeOutParticleAffector(const video::SColor& targetColor,
                                                                                  u32 timeNeededToFadeOut)
{
    return DUZ_NEW CParticleFadeOutAffector(targetColor, timeNeededToFadeOut);
}

IParticleGravityAffector* CParticleSystemSceneNode::createGravityAffector(const core::vector3df& gravity,
                                                                          u32 timeForceLost)
{
    return DUZ_NEW CParticleGravityAffector(gravity, timeForceLost);
}

IParticleRotationAffector* CParticleSystemSceneNode::createRotationAffector(const core::vector3df& speed,
                                                                            const core::vector3df& pivotPoint)
{
    return DUZ_NEW CParticleRotationAffector(speed, pivotPoint);
}

IParticleSizeAffector* CParticleSystemSceneNode::createSizeAffector(f32 targetSize, f32 variation, u32 growForTime,
                                                                    u32 fadeForTime)
{
    return DUZ_NEW CParticleSizeAffector(targetSize, variation, growForTime, fadeForTime);
}

IParticleSpinAffector* CParticleSystemSceneNode::createSpinAffector(u32 spinTime, f32 variation)
{
    // A spinTime of 0 becomes 1000 in the constructor; use setSpinTime for a period of 0.
    return DUZ_NEW CParticleSpinAffector(spinTime, variation);
}

// ---- the frame ----

void CParticleSystemSceneNode::OnRegisterSceneNode()
{
    // Nothing to draw, so the node is not registered, and the base class's registration is skipped
    // with it.
    if (!IsOwnVisible || Particles.empty() || !SceneManager)
        return;
    // The 1 is just a value that is not null: render fills the vertices but draws nothing when it
    // gets null.
    SceneManager->registerNodeForRendering(this, &Buffer->Material, reinterpret_cast<void*>(1), ESNRP_AUTOMATIC);
    ISceneNode::OnRegisterSceneNode();
}

void CParticleSystemSceneNode::OnAnimate(u32 timeMs)
{
    ISceneNode::OnAnimate(timeMs);
    // A stopped timer freezes emission, affectors and movement alike.
    if (os::Timer::isStopped())
        return;
    // The particles run on the timer's clock and not on timeMs, so birth and death times must be
    // compared with that clock.
    doParticleSystem(os::Timer::getTime());
}

void CParticleSystemSceneNode::doParticleSystem(u32 now)
{
    // 0 stands for a clock that has not started. The first step only notes the time; otherwise the
    // emitter would be told that the whole time since 0 had passed.
    if (LastEmitTime == 0)
    {
        LastEmitTime = now;
        return;
    }
    // Unsigned, so the difference stays right when the counter wraps round.
    const u32 elapsed = now - LastEmitTime;
    LastEmitTime = now;

    const core::matrix4& m = AbsoluteTransformation;
    // Hidden nodes emit nothing, but the steps below still age and move the particles they have.
    if (Emitter && IsOwnVisible && Emitter->getMaxParticlesPerSecond() != 0)
    {
        SParticle* out = nullptr;
        const u32 n = Emitter->emitt(now, elapsed, out);
        if (n && out)
        {
            // Cannot go below zero, because the limit on take keeps the array at or under
            // MaxParticles. Whatever adds particles elsewhere has to keep that rule too.
            const u32 room = MaxParticles - Particles.size();
            // What does not fit is lost, not put off: with room for 3 and 10 emitted, the first 3
            // are taken.
            const u32 take = n < room ? n : room;
            for (u32 i = 0; i < take; ++i)
            {
                // A copy, because the array belongs to the emitter, which reuses it.
                SParticle p = out[i];
                const core::vector3df v = p.startVector;
                // A direction, so it is turned and scaled by the matrix but not shifted: elements
                // 12 to 14 are left out.
                p.startVector.set(v.X * m[0] + v.Y * m[4] + v.Z * m[8], v.X * m[1] + v.Y * m[5] + v.Z * m[9],
                                  v.X * m[2] + v.Y * m[6] + v.Z * m[10]);
                // Global particles get their world position once, at birth, so they stay behind
                // when the node moves on. Local ones keep positions relative to the node.
                if (ParticlesAreGlobal)
                {
                    const core::vector3df q = p.pos;
                    p.pos.set(q.X * m[0] + q.Y * m[4] + q.Z * m[8] + m[12],
                              q.X * m[1] + q.Y * m[5] + q.Z * m[9] + m[13],
                              q.X * m[2] + q.Y * m[6] + q.Z * m[10] + m[14]);
                }
                Particles.push_back(p);
            }
        }
    }

    // Without particles the affectors do not run and the buffer keeps its last bounding box.
    if (Particles.empty())
        return;

    // Run after emission and with the same time, so that affectors can recognise a newborn by its
    // start time and draw its variation. They go in the order of the list, each seeing the changes
    // of those before it, and also get particles that are removed just below.
    for (auto it = AffectorList.begin(); it != AffectorList.end(); ++it)
        (*it)->affect(now, Particles.pointer(), Particles.size());

    // Starts as a point at the node's own position, so that position is inside the box however far
    // the particles have gone.
    core::aabbox3df box(ParticlesAreGlobal ? m.getTranslation() : core::vector3df(0, 0, 0));
    // Holds milliseconds, so movement vectors are in units per millisecond: 0.03 over 16 ms moves
    // a particle by 0.48.
    const f32 seconds = static_cast<f32>(elapsed);
    // Dead particles leave in one pass that keeps the order of the rest.
    u32 kept = 0;
    for (u32 i = 0; i < Particles.size(); ++i)
    {
        SParticle& p = Particles[i];
        // A particle whose end time is exactly now lives through this step.
        if (now > p.endTime)
            continue;
        p.pos += p.vector * seconds;
        box.addInternalPoint(p.pos);
        // Until the first dead particle both indices agree and no copy is needed. If the second of
        // five is dead, the third, fourth and fifth move down one place and kept ends at 4.
        if (kept != i)
            Particles[kept] = p;
        ++kept;
    }
    Particles.set_used(kept);

    // Half the larger side is added in each direction, 2.5 for the default size of 5 by 5, since
    // the points so far are only the centres.
    const f32 r = (ParticleSize.Width > ParticleSize.Height ? ParticleSize.Width : ParticleSize.Height) * 0.5f;
    box.MinEdge -= core::vector3df(r, r, r);
    box.MaxEdge += core::vector3df(r, r, r);

    if (ParticlesAreGlobal)
    {
        // Back into the node's space; a transformation without inverse
        // gives the zero matrix, so a zero box at the origin.
        core::matrix4 inv;
        if (!m.getInverse(inv))
            for (u32 i = 0; i < 16; ++i)
                inv[i] = 0.0f;
        core::aabbox3df local(inv.getTranslation());
        const f32 mins[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
        const f32 maxs[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
        f32 outMin[3] = {inv[12], inv[13], inv[14]};
        f32 outMax[3] = {inv[12], inv[13], inv[14]};
        // Transforms the box without visiting its eight corners: for each result axis, each source
        // axis adds its smaller product to the minimum and its larger one to the maximum. A factor
        // of -1 on the range 2 to 5 gives -2 and -5, so -5 goes to the minimum and -2 to the
        // maximum. The translation is already in the starting values.
        for (u32 i = 0; i < 3; ++i)
            for (u32 j = 0; j < 3; ++j)
            {
                const f32 a = inv[4 * j + i] * mins[j];
                const f32 b = inv[4 * j + i] * maxs[j];
                outMin[i] += a < b ? a : b;
                outMax[i] += a < b ? b : a;
            }
        local.MinEdge.set(outMin[0], outMin[1], outMin[2]);
        local.MaxEdge.set(outMax[0], outMax[1], outMax[2]);
        box = local;
    }
    Buffer->setBoundingBox(box);
}

// Grows the buffers to four vertices and six indices per particle and never shrinks them, so they
// can hold more than the current particles need. Indices have 16 bits, which number the vertices
// of 16384 particles; the particle limit must not go beyond that.
void CParticleSystemSceneNode::reallocateBuffers()
{
    const u32 n = Particles.size();
    const u32 oldVertices = Buffer->Vertices.size();
    const u32 oldIndices = Buffer->Indices.size();
    if (oldVertices >= 4 * n && oldIndices >= 6 * n)
        return;

    if (oldVertices < 4 * n)
    {
        Buffer->Vertices.set_used(4 * n);
        // Just the added quads are filled in. Texture corners depend on the place within the quad
        // and not on the particle, so render leaves them alone and they stay valid as particles
        // come and go.
        for (u32 i = oldVertices; i + 3 < 4 * n; i += 4)
        {
            Buffer->Vertices[i + 0].TCoords.set(0.0f, 0.0f);
            Buffer->Vertices[i + 1].TCoords.set(0.0f, 1.0f);
            Buffer->Vertices[i + 2].TCoords.set(1.0f, 1.0f);
            Buffer->Vertices[i + 3].TCoords.set(1.0f, 0.0f);
        }
    }
    if (oldIndices < 6 * n)
    {
        Buffer->Indices.set_used(6 * n);
        // The new indices refer to the new vertices, which works because both arrays grow together
        // in steps of one quad. With two quads present, the third uses vertices 8 to 11 and its
        // indices are 8, 10, 9, 8, 11, 10.
        u32 m = oldVertices;
        for (u32 i = oldIndices; i + 5 < 6 * n; i += 6, m += 4)
        {
            Buffer->Indices[i + 0] = static_cast<u16>(m);
            Buffer->Indices[i + 1] = static_cast<u16>(m + 2);
            Buffer->Indices[i + 2] = static_cast<u16>(m + 1);
            Buffer->Indices[i + 3] = static_cast<u16>(m);
            Buffer->Indices[i + 4] = static_cast<u16>(m + 3);
            Buffer->Indices[i + 5] = static_cast<u16>(m + 2);
        }
    }
}

// Builds the quads anew from Particles and the active camera on each call. The affectors are not
// run here; the loop over them only finds out which per-particle values count.
void CParticleSystemSceneNode::render(void* renderData)
{
    if (!SceneManager)
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    ICameraSceneNode* camera = SceneManager->getActiveCamera();
    if (!driver || !camera)
        return;

    // Size and spin angle of the particles are used only if an affector of that kind is in the
    // list; otherwise the quads take ParticleSize and stay upright.
    bool sized = false;
    bool spun = false;
    video::SColor fadeTarget(0x00000000u);
    for (auto it = AffectorList.begin(); it != AffectorList.end(); ++it)
    {
        switch ((*it)->getType())
        {
        case EPAT_SCALE:
            sized = true;
            break;
        case EPAT_SPIN:
            spun = true;
            break;
        case EPAT_FADE_OUT:
            // With several fade-out affectors the last one in the list sets the target.
            fadeTarget = static_cast<IParticleFadeOutAffector*>(*it)->getTargetColor();
            break;
        default:
            break;
        }
    }

    const f32 width = ParticleSize.Width;
    const f32 height = ParticleSize.Height;
    core::vector3df h, v, n;
    if (BillboardType == EPBT_UP_FACING)
    {
        core::vector3df d = camera->getTarget() - camera->getAbsolutePosition();
        // Camera and target can coincide; the zero vector is then left as it is.
        if (d.getLengthSQ() != 0.0f)
            d.normalize();
        const core::vector3df u = camera->getUpVector();
        // Perpendicular to both the view direction and the up vector, so it runs level across the
        // view. If the camera looks straight along its up vector this is zero, and the quads
        // shrink to points.
        h = d.crossProduct(u);
        if (h.getLengthSQ() != 0.0f)
            h.normalize();
        h *= width * 0.5f;
        // Perpendicular to the up vector as well, so h and v span the flat quad. It is brought to
        // unit length first because h already carries half the width, which must not affect the
        // height.
        v = h.crossProduct(u);
        if (v.getLengthSQ() != 0.0f)
            v.normalize();
        v *= height * 0.5f;
        n = u;
    }
    else
    {
        const core::matrix4& view = camera->getViewFrustum()->Matrices[SViewFrustum::ETS_VIEW_SLOT];
        // Elements 0, 4 and 8 are the camera's sideways axis in world space. Half the width is
        // enough because the corners go this far to both sides of the centre.
        h.set(view[0], view[4], view[8]);
        h *= width * 0.5f;
        v.set(view[1], view[5], view[9]);
        v *= height * 0.5f;
        // The viewing axis serves both as the vertex normal and as the axis of the spin.
        n.set(view[2], view[6], view[10]);
    }
    // Facing the camera, h runs to the screen's right and v to its top (the
    // view matrix's first two rows), so the corners p - h + v, p - h - v,
    // p + h - v, p + h + v go top left, bottom left, bottom right, top
    // right: the triangles 0 2 1 and 0 3 2 turn clockwise on screen, the
    // front face, and the texture's first row lies at the top, as on a
    // billboard. With v pointing down the screen every quad showed its back
    // and was culled under the default material. Facing up, the quad lies
    // across the up vector and turns clockwise seen from above.

    reallocateBuffers();

    // Below full transparency the drawn colour leans toward the fade target;
    // the particle keeps its own colour, so the blend does not build up from
    // one frame to the next.
    const bool blend = Transparency < 1.0f;
    // Negative values count as 0. Values of 1 and above do not matter, as no blending takes place
    // then.
    const f32 t = Transparency < 0.0f ? 0.0f : Transparency;
    for (u32 k = 0; k < Particles.size(); ++k)
    {
        const SParticle& p = Particles[k];
        const video::SColor color = blend ? particleBlendColors(p.color, fadeTarget, t) : p.color;
        core::vector3df hk = h;
        core::vector3df vk = v;
        if (sized)
        {
            // h already holds half the width, so dividing by the width puts the particle's size in
            // its place: for width 5 and size 10, 2.5 becomes 5. Both sides take the same size,
            // which makes the quad square whatever the proportions of ParticleSize.
            hk = h * (p.size / width);
            vk = v * (p.size / height);
        }
        if (spun)
        {
            // Half the angle, as a quaternion about the axis n needs it; the m values are the
            // rotation matrix of that quaternion. n is perpendicular to h and v, so the quad turns
            // within its own plane and keeps its facing.
            const f32 s = std::sin(p.spinAngle * 0.5f);
            const f32 c = std::cos(p.spinAngle * 0.5f);
            const f32 X = n.X * s, Y = n.Y * s, Z = n.Z * s, W = c;
            const f32 m0 = 1 - 2 * Y * Y - 2 * Z * Z, m1 = 2 * X * Y + 2 * Z * W, m2 = 2 * X * Z - 2 * Y * W;
            const f32 m4 = 2 * X * Y - 2 * Z * W, m5 = 1 - 2 * X * X - 2 * Z * Z, m6 = 2 * Y * Z + 2 * X * W;
            const f32 m8 = 2 * X * Z + 2 * Y * W, m9 = 2 * Y * Z - 2 * X * W, m10 = 1 - 2 * X * X - 2 * Y * Y;
            const core::vector3df a = hk;
            const core::vector3df b = vk;
            // Both half axes get the same rotation and so stay at right angles.
            hk.set(a.X * m0 + a.Y * m4 + a.Z * m8, a.X * m1 + a.Y * m5 + a.Z * m9, a.X * m2 + a.Y * m6 + a.Z * m10);
            vk.set(b.X * m0 + b.Y * m4 + b.Z * m8, b.X * m1 + b.Y * m5 + b.Z * m9, b.X * m2 + b.Y * m6 + b.Z * m10);
        }
        // Particle k owns vertices 4k to 4k + 3. The buffer must have been enlarged before this
        // loop, and must not grow during it, or the pointer would go stale.
        video::S3DVertex* q = &Buffer->Vertices[4 * k];
        q[0].Pos = p.pos - hk + vk;
        q[1].Pos = p.pos - hk - vk;
        q[2].Pos = p.pos + hk - vk;
        q[3].Pos = p.pos + hk + vk;
        for (u32 i = 0; i < 4; ++i)
        {
            // Position, normal and colour are written on each call; texture coordinates and
            // indices keep what reallocateBuffers gave them.
            q[i].Normal = n;
            q[i].Color = color;
        }
    }

    // A caller that passes null gets the vertices brought up to date without a draw call.
    if (!renderData)
        return;

    core::matrix4 world;
    // Global particles already have world positions. For local ones only the node's translation is
    // applied: the quad axes were worked out in world space, and the node's rotation would turn
    // the quads away from the camera.
    if (!ParticlesAreGlobal)
        world.setTranslation(AbsoluteTransformation.getTranslation());
    driver->setTransform(video::ETS_WORLD, world);
    driver->setMaterial(Buffer->Material);
    const u32 count = Particles.size();
    // The counts come from the particles and not from the buffer, which may still hold quads of
    // particles long gone.
    driver->drawVertexPrimitiveList(Buffer->getVertices(), Buffer->getIndices(), 0, 4 * count, 2 * count,
                                    video::EVT_STANDARD, EPT_TRIANGLES, video::EIT_16BIT, nullptr);
}

video::SMaterial& CParticleSystemSceneNode::getMaterial(u32)
{
    // There is a single material, so the index is ignored. The same object is registered with the
    // scene manager and used for drawing.
    return Buffer->Material;
}

// ---- attributes ----

void CParticleSystemSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    // The order of writing matters here: the emitter's settings follow its kind, and the affectors
    // come after them, because the reader takes affector entries by position.
    ISceneNode::serializeAttributes(out, options);
    out->addBool("GlobalParticles", ParticlesAreGlobal);
    out->addFloat("ParticleWidth", ParticleSize.Width);
    out->addFloat("ParticleHeight", ParticleSize.Height);
    out->addInt("BillboardType", static_cast<s32>(BillboardType));
    out->addFloat("Transparency", Transparency);

    // Without emitter the kind is the count, which names nothing.
    out->addEnum("Emitter", static_cast<s32>(Emitter ? Emitter->getType() : EPET_COUNT), ParticleEmitterTypeNames);
    // The emitter writes its own settings straight after its kind.
    if (Emitter)
        Emitter->serializeAttributes(out, options);

    for (auto it = AffectorList.begin(); it != AffectorList.end(); ++it)
    {
        // Each affector is a kind entry followed by its settings; the reader uses the next kind
        // entry to tell where one affector ends.
        out->addEnum("Affector", static_cast<s32>((*it)->getType()), ParticleAffectorTypeNames);
        (*it)->serializeAttributes(out, nullptr);
    }
    // Adds one more kind entry at the end, for which the reader creates nothing.
    if (options && (options->Flags & 2))
        out->addEnum("Affector", static_cast<s32>(EPAT_NONE), ParticleAffectorTypeNames);
}

// Rebuilds emitter and affectors from their kind entries. Each object is created with placeholder
// settings, then reads its own, and says at which index the reading goes on.
void CParticleSystemSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ISceneNode::deserializeAttributes(in, options);
    ParticlesAreGlobal = in->getAttributeAsBool("GlobalParticles");
    ParticleSize.Width = in->getAttributeAsFloat("ParticleWidth");
    ParticleSize.Height = in->getAttributeAsFloat("ParticleHeight");
    // Older files have neither: the node keeps what it has.
    if (in->existsAttribute("BillboardType"))
        BillboardType = in->getAttributeAsInt("BillboardType") == EPBT_UP_FACING ? EPBT_UP_FACING : EPBT_CAMERA_FACING;
    if (in->existsAttribute("Transparency"))
        Transparency = in->getAttributeAsFloat("Transparency");

    // Without an emitter entry the present emitter and affectors both stay.
    if (!in->existsAttribute("Emitter"))
        return;

    // Released before the kind is known, so a kind that is not built below leaves the node without
    // emitter.
    setEmitter(nullptr);
    const s32 kind = in->getAttributeAsEnumeration("Emitter", ParticleEmitterTypeNames);
    IParticleEmitter* e = nullptr;
    if (kind == EPET_POINT)
        e = createPointEmitter(core::vector3df(0.0f, 0.03f, 0.0f), 5, 10, video::SColor(0xff000000u),
                               video::SColor(0xffffffffu), 2000, 4000, 0);
    else if (kind == EPET_BOX)
        e = createBoxEmitter(core::aabbox3df(-10, 0, -10, 5, 30, 10), core::vector3df(0.0f, 0.03f, 0.0f), 5, 10,
                             video::SColor(0xff000000u), video::SColor(0xffffffffu), 2000, 4000, 0);
    s32 index = 0;
    if (e)
    {
        // The emitter returns the index of its last setting, so the next entry is one further. If
        // that setting is missing, -1 becomes 0 and the search below takes over.
        index = e->deserializeAttributes(0, in, nullptr) + 1;
        setEmitter(e);
        e->drop();
    }

    // Happens only after the emitter entry was found, and also when no affector entries follow:
    // the node then has none.
    removeAllAffectors();
    // The affector entries are found where they start: an emitter that
    // cannot be read back (or one missing its last setting) must not cost
    // the node its affectors.
    if (index <= 0 || !particleAttributeIs(in, index, "Affector"))
        index = in->findAttribute("Affector");
    // No affector entry at all; a negative index must not reach the loop.
    if (index < 0)
        return;

    // Ends at the first entry that is not an affector's kind, so an affector must return the index
    // just past its settings for the next one to be read.
    while (particleAttributeIs(in, index, "Affector"))
    {
        const s32 type = in->getAttributeAsEnumeration(index, ParticleAffectorTypeNames);
        // Steps over the kind entry, so the affector starts at its first setting and the loop
        // moves on even when nothing is created.
        ++index;
        IParticleAffector* a = nullptr;
        switch (type)
        {
        case EPAT_FADE_OUT:
            a = createFadeOutParticleAffector(video::SColor(0x00000000u), 1000);
            break;
        case EPAT_GRAVITY:
            a = createGravityAffector(core::vector3df(0.0f, -0.03f, 0.0f), 1000);
            break;
        case EPAT_SCALE:
            a = createSizeAffector(1.0f, 0.0f, 1000, 0);
            break;
        case EPAT_SPIN:
            a = createSpinAffector(1000, 0.0f);
            break;
        // Attraction and rotation affectors have no case here and are not created again.
        default:
            break;
        }
        if (a)
        {
            // An affector stops at the first name it does not expect; the settings it has not
            // reached keep the values given above.
            index = a->deserializeAttributes(index, in, options);
            addAffector(a);
            // The list holds its own reference, so the one from creation is released.
            a->drop();
        }
    }
}

// ---- cloning ----

IParticleAffector* CParticleSystemSceneNode::copyAffector(IParticleAffector* source)
{
    // Stays null if the kind is unknown or the cast fails, and the source itself is returned then.
    // Either way the caller receives one reference that it has to drop.
    IParticleAffector* copy = nullptr;
    switch (source->getType())
    {
    case EPAT_ATTRACT:
        // Checks the real class, so an object of another class that reports this kind is shared
        // and not copied. The cases with a static cast rely on the reported kind matching the
        // interface.
        if (auto* a = dynamic_cast<CParticleAttractionAffector*>(source))
            copy = createAttractionAffector(a->getPoint(), a->getSpeed(), a->getAttract(), a->getAffectX(),
                                            a->getAffectY(), a->getAffectZ());
        break;
    case EPAT_FADE_OUT:
    {
        auto* a = static_cast<IParticleFadeOutAffector*>(source);
        // The 1000 is a placeholder, replaced on the next line by the source's own time.
        IParticleFadeOutAffector* f = createFadeOutParticleAffector(a->getTargetColor(), 1000);
        f->setFadeOutTime(a->getFadeOutTime());
        copy = f;
        break;
    }
    case EPAT_GRAVITY:
    {
        auto* a = static_cast<IParticleGravityAffector*>(source);
        IParticleGravityAffector* g = createGravityAffector(a->getGravity(), 0);
        g->setTimeForceLost(a->getTimeForceLost());
        copy = g;
        break;
    }
    case EPAT_ROTATE:
    {
        auto* a = static_cast<IParticleRotationAffector*>(source);
        // The new affector's clock is not started, so its first call sets the time and turns
        // nothing.
        copy = createRotationAffector(a->getSpeed(), a->getPivotPoint());
        break;
    }
    case EPAT_SCALE:
    {
        auto* a = static_cast<IParticleSizeAffector*>(source);
        // The constructor takes whole milliseconds but the getters return fractions, so the times
        // go through the setters: 250.5 would otherwise become 250.
        IParticleSizeAffector* s = createSizeAffector(a->getTargetSize(), a->getVariation(), 0, 0);
        s->setGrowForTime(a->getGrowForTime());
        s->setFadeForTime(a->getFadeForTime());
        copy = s;
        break;
    }
    case EPAT_SPIN:
    {
        auto* a = static_cast<IParticleSpinAffector*>(source);
        IParticleSpinAffector* s = createSpinAffector(1000, a->getVariation());
        // Setting the time afterwards lets a period of 0 survive, which the constructor would turn
        // into 1000.
        s->setSpinTime(a->getSpinTime());
        copy = s;
        break;
    }
    default:
        break;
    }
    if (!copy)
    {
        // Both nodes now use the same object. The extra reference lets clone drop it just like a
        // real copy.
        source->grab();
        return source;
    }
    // The constructors do not take this state, so a switched-off affector needs it carried over.
    copy->setEnabled(source->getEnabled());
    return copy;
}

// Creates a second node with the same settings, with copies of the affectors where possible and an
// emitter rebuilt from the getters of this one.
ISceneNode* CParticleSystemSceneNode::clone()
{
    core::vector3df euler;
    // The constructor wants Euler angles, so the quaternion is converted back: radians to degrees,
    // negatives brought up by 360, then radians again. For instance -90 becomes 270, which is the
    // same rotation.
    RelativeRotation.toEuler(euler);
    euler *= core::RADTODEG;
    if (euler.X < 0)
        euler.X += 360.0f;
    if (euler.Y < 0)
        euler.Y += 360.0f;
    if (euler.Z < 0)
        euler.Z += 360.0f;
    euler *= 0.017453292f;

    CParticleSystemSceneNode* copy =
        DUZ_NEW CParticleSystemSceneNode(false, ID, RelativeTranslation, euler, RelativeScale);
    copy->cloneMembers(this);
    copy->Buffer->Material = Buffer->Material;
    // Each clone gets affectors of its own: the rotation and attraction
    // affectors keep a clock, which two nodes cannot share.
    for (auto it = AffectorList.begin(); it != AffectorList.end(); ++it)
    {
        IParticleAffector* a = copyAffector(*it);
        copy->addAffector(a);
        // addAffector took a reference, so the one from copyAffector is given up, whether it
        // belongs to a copy or to the shared source.
        a->drop();
    }
    copy->ParticleSize = ParticleSize;
    // A clock already running is taken over, so the clone's first step measures its time from the
    // last step of this node.
    copy->LastEmitTime = LastEmitTime;
    copy->ParticlesAreGlobal = ParticlesAreGlobal;

    IParticleEmitter* e = nullptr;
    if (Emitter)
    {
        // A new emitter is needed because emitters keep pending time and their last particles,
        // which two nodes would overwrite for each other. If the kind is unknown or the cast
        // fails, e stays null and the clone has no emitter.
        switch (Emitter->getType())
        {
        case EPET_POINT:
            if (auto* s = dynamic_cast<CParticlePointEmitter*>(Emitter))
                e = createPointEmitter(s->getDirection(), s->getMinParticlesPerSecond(),
                                       s->getMaxParticlesPerSecond(), s->getMinStartColor(), s->getMaxStartColor(),
                                       s->getMinLifeTime(), s->getMaxLifeTime(), s->getMaxAngleDegrees());
            break;
        case EPET_ANIMATED_MESH:
            // The getter returns a const pointer while the factory wants a plain one. Both
            // emitters then work from the same scene node.
            if (auto* s = dynamic_cast<CParticleAnimatedMeshSceneNodeEmitter*>(Emitter))
                e = createAnimatedMeshSceneNodeEmitter(
                    const_cast<IAnimatedMeshSceneNode*>(s->getAnimatedMeshSceneNode()), s->getUseNormalDirection(),
                    s->getDirection(), s->getNormalDirectionModifier(), s->getMBNumber(), s->getEveryMeshVertex(),
                    s->getMinParticlesPerSecond(), s->getMaxParticlesPerSecond(), s->getMinStartColor(),
                    s->getMaxStartColor(), s->getMinLifeTime(), s->getMaxLifeTime(), s->getMaxAngleDegrees());
            break;
        case EPET_BOX:
            if (auto* s = dynamic_cast<CParticleBoxEmitter*>(Emitter))
                e = createBoxEmitter(s->getBox(), s->getDirection(), s->getMinParticlesPerSecond(),
                                     s->getMaxParticlesPerSecond(), s->getMinStartColor(), s->getMaxStartColor(),
                                     s->getMinLifeTime(), s->getMaxLifeTime(), s->getMaxAngleDegrees());
            break;
        case EPET_CYLINDER:
            if (auto* s = dynamic_cast<CParticleCylinderEmitter*>(Emitter))
                e = createCylinderEmitter(s->getCenter(), s->getRadius(), s->getNormal(), s->getLength(),
                                          s->getOutlineOnly(), s->getDirection(), s->getMinParticlesPerSecond(),
                                          s->getMaxParticlesPerSecond(), s->getMinStartColor(),
                                          s->getMaxStartColor(), s->getMinLifeTime(), s->getMaxLifeTime(),
                                          s->getMaxAngleDegrees());
            break;
        case EPET_MESH:
            // The mesh is shared and not copied, so later changes to its vertices concern both
            // emitters.
            if (auto* s = dynamic_cast<CParticleMeshEmitter*>(Emitter))
                e = createMeshEmitter(const_cast<IMesh*>(s->getMesh()), s->getUseNormalDirection(),
                                      s->getDirection(), s->getNormalDirectionModifier(), s->getMBNumber(),
                                      s->getEveryMeshVertex(), s->getMinParticlesPerSecond(),
                                      s->getMaxParticlesPerSecond(), s->getMinStartColor(), s->getMaxStartColor(),
                                      s->getMinLifeTime(), s->getMaxLifeTime(), s->getMaxAngleDegrees());
            break;
        case EPET_RING:
            if (auto* s = dynamic_cast<CParticleRingEmitter*>(Emitter))
                e = createRingEmitter(s->getCenter(), s->getRadius(), s->getRingThickness(), s->getDirection(),
                                      s->getMinParticlesPerSecond(), s->getMaxParticlesPerSecond(),
                                      s->getMinStartColor(), s->getMaxStartColor(), s->getMinLifeTime(),
                                      s->getMaxLifeTime(), s->getMaxAngleDegrees());
            break;
        case EPET_SPHERE:
            if (auto* s = dynamic_cast<CParticleSphereEmitter*>(Emitter))
                e = createSphereEmitter(s->getCenter(), s->getRadius(), s->getDirection(),
                                        s->getMinParticlesPerSecond(), s->getMaxParticlesPerSecond(),
                                        s->getMinStartColor(), s->getMaxStartColor(), s->getMinLifeTime(),
                                        s->getMaxLifeTime(), s->getMaxAngleDegrees());
            break;
        default:
            break;
        }
    }
    // The clone was built without a default emitter, so skipping this leaves it with none.
    if (e)
    {
        copy->setEmitter(e);
        e->drop();
    }
    // The reference from creation is not dropped here and passes to the caller.
    return copy;
}

} // namespace scene
} // namespace duz
