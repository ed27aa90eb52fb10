// What the two mesh emitters share: particles start at mesh vertices, at a
// random vertex of one buffer or at every vertex of every buffer, moving
// along the common direction or along the vertex normal.
#pragma once

#include "scene/CParticleEmitterBase.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"

namespace duz
{
namespace scene
{

template <class TInterface>
class CParticleVertexEmitterBase : public CParticleEmitterBase<TInterface>
{
public:
    CParticleVertexEmitterBase(bool useNormalDirection, const core::vector3df& direction,
                               f32 normalDirectionModifier, s32 mbNumber, bool everyMeshVertex,
                               u32 minParticlesPerSecond, u32 maxParticlesPerSecond,
                               const video::SColor& minStartColor, const video::SColor& maxStartColor,
                               u32 lifeTimeMin, u32 lifeTimeMax, s32 maxAngleDegrees)
        : CParticleEmitterBase<TInterface>(direction, minParticlesPerSecond, maxParticlesPerSecond, minStartColor,
                                           maxStartColor, lifeTimeMin, lifeTimeMax, maxAngleDegrees),
          MBNumber(mbNumber), EveryMeshVertex(everyMeshVertex), UseNormalDirection(useNormalDirection),
          NormalDirectionModifier(normalDirectionModifier)
    {
    }

    void setUseNormalDirection(bool useNormalDirection = true) override { UseNormalDirection = useNormalDirection; }
    void setNormalDirectionModifier(f32 modifier) override { NormalDirectionModifier = modifier; }
    void setEveryMeshVertex(bool everyMeshVertex = true) override { EveryMeshVertex = everyMeshVertex; }
    bool isUsingNormalDirection() const override { return UseNormalDirection; }
    f32 getNormalDirectionModifier() const override { return NormalDirectionModifier; }
    bool getEveryMeshVertex() const override { return EveryMeshVertex; }
    bool getUseNormalDirection() const { return UseNormalDirection; }
    s32 getMBNumber() const { return MBNumber; }

protected:
    // amount turns over the source mesh. A turn that would read outside the
    // mesh (no mesh, no buffers, a buffer number past the mesh's) makes
    // nothing, as a buffer without vertices does; one call never makes more
    // particles than a node can hold.
    u32 emitFromMesh(IMesh* source, u32 amount, u32 now, SParticle*& outArray)
    {
        this->EmittedParticles.set_used(0);
        const u32 sourceBuffers = source ? source->getMeshBufferCount() : 0;
        for (u32 turn = 0; turn < amount; ++turn)
        {
            if (EveryMeshVertex)
            {
                for (u32 j = 0; j < sourceBuffers; ++j)
                {
                    const IMeshBuffer* mb = source->getMeshBuffer(j);
                    const u32 n = mb ? mb->getVertexCount() : 0;
                    for (u32 k = 0; k < n; ++k)
                    {
                        if (this->EmittedParticles.size() >= ParticleEmitterCallLimit)
                            break;
                        addVertexParticle(mb, k, now);
                    }
                }
                continue;
            }
            u32 b;
            if (MBNumber >= 0)
                b = static_cast<u32>(MBNumber);
            else
            {
                if (MeshBufferCount == 0)
                    continue;
                b = static_cast<u32>(os::Randomizer::rand()) % MeshBufferCount;
            }
            if (b >= sourceBuffers)
                continue;
            const IMeshBuffer* mb = source->getMeshBuffer(b);
            const u32 n = mb ? mb->getVertexCount() : 0;
            if (n == 0)
                continue;
            const u32 k = static_cast<u32>(os::Randomizer::rand()) % n;
            addVertexParticle(mb, k, now);
        }
        outArray = this->EmittedParticles.pointer();
        return this->EmittedParticles.size();
    }

    u32 MeshBufferCount = 0;
    s32 MBNumber;
    bool EveryMeshVertex;
    bool UseNormalDirection;
    f32 NormalDirectionModifier;

private:
    void addVertexParticle(const IMeshBuffer* mb, u32 k, u32 now)
    {
        core::vector3df velocity = this->Direction;
        if (UseNormalDirection)
        {
            // A modifier of 0 would make the speed infinite: the normal is
            // then taken as it is.
            const f32 r = NormalDirectionModifier != 0.0f ? 1.0f / NormalDirectionModifier : 1.0f;
            velocity = mb->getNormal(k) * r;
        }
        SParticle p;
        this->fillParticle(p, mb->getPosition(k), velocity, now);
        this->EmittedParticles.push_back(p);
    }
};

} // namespace scene
} // namespace duz
