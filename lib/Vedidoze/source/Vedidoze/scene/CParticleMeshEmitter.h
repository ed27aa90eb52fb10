// Particles start at the vertices of a fixed mesh, which the emitter does
// not hold a reference to.
#pragma once

#include "scene/CParticleVertexEmitterBase.h"
#include "scene/IParticleMeshEmitter.h"

namespace duz
{
namespace scene
{

class CParticleMeshEmitter : public CParticleVertexEmitterBase<IParticleMeshEmitter>
{
public:
    CParticleMeshEmitter(IMesh* mesh, bool useNormalDirection = true,
                         const core::vector3df& direction = core::vector3df(0.0f, 0.0f, 0.0f),
                         f32 normalDirectionModifier = 100.0f, s32 mbNumber = -1, bool everyMeshVertex = false,
                         u32 minParticlesPerSecond = 5, u32 maxParticlesPerSecond = 10,
                         const video::SColor& minStartColor = video::SColor(255, 0, 0, 0),
                         const video::SColor& maxStartColor = video::SColor(255, 255, 255, 255),
                         u32 lifeTimeMin = 2000, u32 lifeTimeMax = 4000, s32 maxAngleDegrees = 0);

    u32 emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray) override;

    // Counts the mesh's buffers now; call again after they change. A null
    // mesh makes the emitter emit nothing.
    void setMesh(IMesh* mesh) override;
    const IMesh* getMesh() const override { return Mesh; }

private:
    IMesh* Mesh = nullptr;
};

} // namespace scene
} // namespace duz
