// A scene node that owns one particle emitter, an ordered list of affectors
// and the live particles, and draws every particle as one quad.
#pragma once

#include "core/aabbox3d.h"
#include "core/dimension2d.h"
#include "scene/IParticleAffector.h"
#include "scene/IParticleEmitter.h"
#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

// Pointers are the only use made of these types here, so forward declarations are enough. Code
// that passes a created emitter on to setEmitter must include that emitter's own header, because
// converting a derived pointer to its base needs the complete type.
class IMesh;
class IAnimatedMeshSceneNode;
class IParticleAnimatedMeshSceneNodeEmitter;
class IParticleBoxEmitter;
class IParticleCylinderEmitter;
class IParticleMeshEmitter;
class IParticleRingEmitter;
class IParticleSphereEmitter;
class IParticleAttractionAffector;
class IParticleFadeOutAffector;
class IParticleGravityAffector;
class IParticleRotationAffector;
class IParticleSizeAffector;
class IParticleSpinAffector;

// The choice holds for a whole node through setBillboardType, so an effect that mixes both kinds
// of quad needs two nodes.
enum E_PARTICLE_BILLBOARD_TYPE
{
    // Quads face the camera.
    EPBT_CAMERA_FACING = 0,
    // Quads lie across the camera's up vector, turned with its heading.
    EPBT_UP_FACING = 1
};

// The node serves as factory and as user of its parts: an object from a create call is connected
// by setEmitter or addAffector. setEmitter grabs the emitter for the node, so the caller still has
// its own reference afterwards and has to drop it.
class IParticleSystemSceneNode : public ISceneNode
{
public:
    using ISceneNode::ISceneNode;

    // The default argument is taken from the static type of the pointer used for the call, so an
    // override that declares another default would give different sizes for the same node.
    virtual void setParticleSize(const core::dimension2d<f32>& size = core::dimension2d<f32>(5.0f, 5.0f)) = 0;
    // Particles emitted from now on live in world space (true) or move with
    // the node (false).
    virtual void setParticlesAreGlobal(bool global = true) = 0;
    // Null after setEmitter(nullptr). Setting another emitter drops this one, so a pointer kept
    // beyond that needs its own grab.
    virtual IParticleEmitter* getEmitter() = 0;
    // Grabs the new emitter, then drops the old one; null allowed.
    virtual void setEmitter(IParticleEmitter* emitter) = 0;
    // Affectors change the particles in place, so a later one in the list works on what the
    // earlier ones wrote; the order of adding can change the picture.
    virtual void addAffector(IParticleAffector* affector) = 0;
    // There is no call here to take out a single affector: clear the list, then add the remaining
    // ones again in their old order.
    virtual void removeAllAffectors() = 0;

    // Each create operation returns a new object the caller owns.
    virtual IParticleAnimatedMeshSceneNodeEmitter* createAnimatedMeshSceneNodeEmitter(
        IAnimatedMeshSceneNode* node, bool useNormalDirection, const core::vector3df& direction,
        f32 normalDirectionModifier, s32 mbNumber, bool everyMeshVertex, u32 minParticlesPerSecond,
        u32 maxParticlesPerSecond, const video::SColor& minStartColor, const video::SColor& maxStartColor,
        u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees) = 0;
    // Lifetimes and maxAngleDegrees have no setters in the emitter interfaces, so choose them
    // here. Direction, rates and start colours can still be changed through IParticleEmitter.
    virtual IParticleBoxEmitter* createBoxEmitter(const core::aabbox3df& box, const core::vector3df& direction,
                                                  u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                                  const video::SColor& minStartColor,
                                                  const video::SColor& maxStartColor, u32 lifeTimeMin,
                                                  u32 lifeTimeMax, s32 maxAngleDegrees) = 0;
    // Three vectors of the same type stand in this list, and swapping them still compiles. The
    // normal shifts the starting point, by up to 10 units for a length of 10, while direction is
    // about the motion.
    virtual IParticleCylinderEmitter* createCylinderEmitter(const core::vector3df& center, f32 radius,
                                                            const core::vector3df& normal, f32 length,
                                                            bool outlineOnly, const core::vector3df& direction,
                                                            u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                                            const video::SColor& minStartColor,
                                                            const video::SColor& maxStartColor, u32 lifeTimeMin,
                                                            u32 lifeTimeMax, s32 maxAngleDegrees) = 0;
    // Takes the mesh itself and not a node; particles that should follow an animated model need
    // the animated mesh emitter above.
    virtual IParticleMeshEmitter* createMeshEmitter(IMesh* mesh, bool useNormalDirection,
                                                    const core::vector3df& direction, f32 normalDirectionModifier,
                                                    s32 mbNumber, bool everyMeshVertex, u32 minParticlesPerSecond,
                                                    u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                    const video::SColor& maxStartColor, u32 lifeTimeMin,
                                                    u32 lifeTimeMax, s32 maxAngleDegrees) = 0;
    // Returns the plain base interface because a point has no shape to set; EPET_POINT is also
    // what the base getType answers.
    virtual IParticleEmitter* createPointEmitter(const core::vector3df& direction, u32 minParticlesPerSecond,
                                                 u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                 const video::SColor& maxStartColor, u32 lifeTimeMin,
                                                 u32 lifeTimeMax, s32 maxAngleDegrees) = 0;
    virtual IParticleRingEmitter* createRingEmitter(const core::vector3df& center, f32 radius, f32 ringThickness,
                                                    const core::vector3df& direction, u32 minParticlesPerSecond,
                                                    u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                    const video::SColor& maxStartColor, u32 lifeTimeMin,
                                                    u32 lifeTimeMax, s32 maxAngleDegrees) = 0;
    virtual IParticleSphereEmitter* createSphereEmitter(const core::vector3df& center, f32 radius,
                                                        const core::vector3df& direction, u32 minParticlesPerSecond,
                                                        u32 maxParticlesPerSecond,
                                                        const video::SColor& minStartColor,
                                                        const video::SColor& maxStartColor, u32 lifeTimeMin,
                                                        u32 lifeTimeMax, s32 maxAngleDegrees) = 0;
    // Speed can be given only here, since IParticleAttractionAffector has setters for the point,
    // the sense and the axes but none for speed.
    virtual IParticleAttractionAffector* createAttractionAffector(const core::vector3df& point, f32 speed,
                                                                  bool attract, bool affectX, bool affectY,
                                                                  bool affectZ) = 0;
    // Times are whole numbers in these create calls, while the setters of the finished affectors
    // take f32.
    virtual IParticleFadeOutAffector* createFadeOutParticleAffector(const video::SColor& targetColor,
                                                                    u32 timeNeededToFadeOut) = 0;
    virtual IParticleGravityAffector* createGravityAffector(const core::vector3df& gravity, u32 timeForceLost) = 0;
    // The speed comes before the pivot, whereas createAttractionAffector starts with its point;
    // both arguments are vectors, so a mix-up compiles.
    virtual IParticleRotationAffector* createRotationAffector(const core::vector3df& speed,
                                                              const core::vector3df& pivotPoint) = 0;
    virtual IParticleSizeAffector* createSizeAffector(f32 targetSize, f32 variation, u32 growForTime,
                                                      u32 fadeForTime) = 0;
    // A spinTime of 1000 means one full turn per 1000 time units, thus half a turn after 500;
    // smaller values spin faster.
    virtual IParticleSpinAffector* createSpinAffector(u32 spinTime, f32 variation) = 0;

    virtual u32 getNumberOfParticles() const = 0;
    virtual void setBillboardType(E_PARTICLE_BILLBOARD_TYPE type) = 0;
    // Below 1, drawn colours lean toward the fade-out target.
    virtual void setTransparency(f32 transparency) = 0;
};

} // namespace scene
} // namespace duz
