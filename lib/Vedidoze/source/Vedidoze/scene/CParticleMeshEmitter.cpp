/*
 * Emits particles from the vertices of a fixed mesh. The base classes do the timing and the vertex
 * work; this code supplies the mesh and its buffer count.
 */
#include "scene/CParticleMeshEmitter.h"

namespace duz
{
namespace scene
{

CParticleMeshEmitter::CParticleMeshEmitter(IMesh* mesh, bool useNormalDirection, const core::vector3df& direction,
                                           f32 normalDirectionModifier, s32 mbNumber, bool everyMeshVertex,
                                           u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                                           const video::SColor& minStartColor, const video::SColor& maxStartColor,
                                           u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees)
    : CParticleVertexEmitterBase(useNormalDirection, direction, normalDirectionModifier, mbNumber, everyMeshVertex,
                                 minParticlesPerSecond, maxParticlesPerSecond, minStartColor, maxStartColor,
                                 lifeTimeMin, lifeTimeMax, maxAngleDegrees)
{
    // Goes through the setter so that the pointer and the count are set together.
    setMesh(mesh);
}

void CParticleMeshEmitter::setMesh(IMesh* mesh)
{
    Mesh = mesh;
    // Counted once: after buffers are added or removed, setMesh must be called again.
    MeshBufferCount = mesh ? mesh->getMeshBufferCount() : 0;
}

u32 CParticleMeshEmitter::emitt(u32 now, u32 timeSinceLastCall, SParticle*& outArray)
{
    u32 amount = 0;
    // A call that comes too early still adds its time to the clock, and the mesh is not read.
    if (!beginEmission(timeSinceLastCall, amount))
        return 0;
    return emitFromMesh(Mesh, amount, now, outArray);
}

} // namespace scene
} // namespace duz
