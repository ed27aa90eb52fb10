// The engine's stock particle system: one emitter, an ordered list of
// affectors and the live particles, advanced on the engine timer once per
// animation pass and drawn as camera-facing quads from one buffer in one
// draw call.
#pragma once

#include "core/array.h"
#include "core/list.h"
#include "scene/CMeshBuffer.h"
#include "scene/IParticleSystemSceneNode.h"

namespace duz
{
namespace scene
{

// Moves particles from a replaceable emitter through a chain of affectors into a vertex buffer
// that is then drawn. OnAnimate supplies the time for doParticleSystem, which works on the shared
// Particles array, while render draws what stands in Buffer. The factory methods build emitters
// and affectors, and setEmitter and addAffector are the way to put them to use in a node. Bounds
// come straight from Buffer, so simulation, culling data and drawing all hang on that one object.
// The small setters only store a value and leave existing particles and vertices alone.
class CParticleSystemSceneNode : public IParticleSystemSceneNode
{
public:
    // The most particles a node holds; further ones are dropped.
    static constexpr u32 MaxParticles = 16250;

    // With createDefaultEmitter the node starts with a box emitter;
    // rotation holds Euler angles in radians.
    CParticleSystemSceneNode(bool createDefaultEmitter, s32 id, const core::vector3df& position,
                             const core::vector3df& rotation, const core::vector3df& scale);
    ~CParticleSystemSceneNode() override;

    void setParticleSize(const core::dimension2d<f32>& size = core::dimension2d<f32>(5.0f, 5.0f)) override;
    // Changes the flag alone: the positions already stored in Particles are not converted by this
    // call.
    void setParticlesAreGlobal(bool global = true) override { ParticlesAreGlobal = global; }
    // Hands out the stored pointer without adding a reference, so a caller who wants to keep the
    // emitter beyond a later setEmitter must grab it. The result is null while the node has no
    // emitter.
    IParticleEmitter* getEmitter() override { return Emitter; }
    void setEmitter(IParticleEmitter* emitter) override;
    void addAffector(IParticleAffector* affector) override;
    void removeAllAffectors() override;

    // With everyMeshVertex set, mbNumber is ignored and each turn walks all buffers: 2 turns over
    // 3 buffers of 100 vertices give 600 particles, up to the limit for one call. Otherwise each
    // turn makes at most one particle, from buffer mbNumber, or from a randomly picked buffer when
    // mbNumber is negative.
    IParticleAnimatedMeshSceneNodeEmitter* createAnimatedMeshSceneNodeEmitter(
        IAnimatedMeshSceneNode* node, bool useNormalDirection, const core::vector3df& direction,
        f32 normalDirectionModifier, s32 mbNumber, bool everyMeshVertex, u32 minParticlesPerSecond,
        u32 maxParticlesPerSecond, const video::SColor& minStartColor, const video::SColor& maxStartColor,
        u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees) override;
    // From minParticlesPerSecond on, the parameters are the same in each emitter factory here.
    // Note the units: maxAngleDegrees is in degrees, while the node's own rotation is in radians.
    IParticleBoxEmitter* createBoxEmitter(const core::aabbox3df& box, const core::vector3df& direction,
                                          u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                          const video::SColor& minStartColor, const video::SColor& maxStartColor,
                                          u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees) override;
    IParticleCylinderEmitter* createCylinderEmitter(const core::vector3df& center, f32 radius,
                                                    const core::vector3df& normal, f32 length, bool outlineOnly,
                                                    const core::vector3df& direction, u32 minParticlesPerSecond,
                                                    u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                    const video::SColor& maxStartColor, u32 lifeTimeMin,
                                                    u32 lifeTimeMax, s32 maxAngleDegrees) override;
    // With useNormalDirection the vertex normal replaces direction altogether and is divided by
    // normalDirectionModifier, so a larger modifier means slower particles: 100 scales the normal
    // by 0.01. A modifier of 0 leaves the normal unscaled.
    IParticleMeshEmitter* createMeshEmitter(IMesh* mesh, bool useNormalDirection, const core::vector3df& direction,
                                            f32 normalDirectionModifier, s32 mbNumber, bool everyMeshVertex,
                                            u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                            const video::SColor& minStartColor, const video::SColor& maxStartColor,
                                            u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees) override;
    IParticleEmitter* createPointEmitter(const core::vector3df& direction, u32 minParticlesPerSecond,
                                         u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                         const video::SColor& maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax,
                                         s32 maxAngleDegrees) override;
    IParticleRingEmitter* createRingEmitter(const core::vector3df& center, f32 radius, f32 ringThickness,
                                            const core::vector3df& direction, u32 minParticlesPerSecond,
                                            u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                            const video::SColor& maxStartColor, u32 lifeTimeMin, u32 lifeTimeMax,
                                            s32 maxAngleDegrees) override;
    IParticleSphereEmitter* createSphereEmitter(const core::vector3df& center, f32 radius,
                                                const core::vector3df& direction, u32 minParticlesPerSecond,
                                                u32 maxParticlesPerSecond, const video::SColor& minStartColor,
                                                const video::SColor& maxStartColor, u32 lifeTimeMin,
                                                u32 lifeTimeMax, s32 maxAngleDegrees) override;
    IParticleAttractionAffector* createAttractionAffector(const core::vector3df& point, f32 speed, bool attract,
                                                          bool affectX, bool affectY, bool affectZ) override;
    IParticleFadeOutAffector* createFadeOutParticleAffector(const video::SColor& targetColor,
                                                            u32 timeNeededToFadeOut) override;
    IParticleGravityAffector* createGravityAffector(const core::vector3df& gravity, u32 timeForceLost) override;
    IParticleRotationAffector* createRotationAffector(const core::vector3df& speed,
                                                      const core::vector3df& pivotPoint) override;
    IParticleSizeAffector* createSizeAffector(f32 targetSize, f32 variation, u32 growForTime,
                                              u32 fadeForTime) override;
    IParticleSpinAffector* createSpinAffector(u32 spinTime, f32 variation) override;

    u32 getNumberOfParticles() const override { return Particles.size(); }
    // Stores the type only; quads already built in Buffer stay as they are until they are built
    // again.
    void setBillboardType(E_PARTICLE_BILLBOARD_TYPE type) override { BillboardType = type; }
    void setTransparency(f32 transparency) override { Transparency = transparency; }

    void OnRegisterSceneNode() override;
    // A direct call to doParticleSystem works on the same Particles, so it comes on top of the
    // step made by the animation pass.
    void OnAnimate(u32 timeMs) override;
    bool animatesItself() const override { return true; }
    void render(void* renderData) override;
    // Dereferences Buffer without a check, so the buffer has to exist for as long as the node can
    // be asked for its bounds. The box is as current as the last update made to it in the buffer.
    const core::aabbox3d<f32>& getBoundingBox() const override { return Buffer->getBoundingBox(); }
    video::SMaterial& getMaterial(u32 i) override;
    // One buffer means one material, so 0 is the only index below the count for getMaterial.
    u32 getMaterialCount() const override { return 1; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_PARTICLE_SYSTEM; }
    ISceneNode* clone() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // The live particles, for inspection.
    const core::array<SParticle>& getParticles() const { return Particles; }
    // The buffer the quads are built in.
    const CMeshBuffer<video::S3DVertex>* getBuffer() const { return Buffer; }
    // One simulation step at the step time now (the engine timer's time in
    // OnAnimate).
    void doParticleSystem(u32 now);

private:
    // A quad has four corners, so a full node of 16250 particles comes to 65000 vertices, just
    // within the 65536 that a 16-bit index can address. Raising MaxParticles means checking this
    // sum first.
    void reallocateBuffers();
    // A new affector of the same kind and values, or the same one (grabbed)
    // for kinds this node does not know.
    IParticleAffector* copyAffector(IParticleAffector* source);

    // Holds plain pointers, so an entry lives by its reference count. As copyAffector may return
    // its source with one more reference, two lists can point to the same affector, and a change
    // made through one then shows in the other.
    core::list<IParticleAffector*> AffectorList;
    IParticleEmitter* Emitter = nullptr;
    // getParticles exposes this very array, so a reference to an element should not be kept across
    // a step, which may move or remove it.
    core::array<SParticle> Particles;
    core::dimension2d<f32> ParticleSize;
    u32 LastEmitTime = 0;
    // Has no initial value here, unlike Emitter, so the constructor must set it before anything
    // asks for the bounds.
    CMeshBuffer<video::S3DVertex>* Buffer;
    E_PARTICLE_BILLBOARD_TYPE BillboardType = EPBT_CAMERA_FACING;
    bool ParticlesAreGlobal = true;
    f32 Transparency = 1.0f;
};

} // namespace scene
} // namespace duz
