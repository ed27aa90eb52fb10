// An emitter that starts particles at the vertices of a fixed mesh.
#pragma once

#include "scene/IParticleEmitter.h"

namespace duz
{
namespace scene
{

class IMesh;

class IParticleMeshEmitter : public IParticleEmitter
{
public:
    E_PARTICLE_EMITTER_TYPE getType() const override { return EPET_MESH; }
    virtual void setMesh(IMesh* mesh) = 0;
    virtual void setUseNormalDirection(bool useNormalDirection = true) = 0;
    virtual void setNormalDirectionModifier(f32 normalDirectionModifier) = 0;
    virtual void setEveryMeshVertex(bool everyMeshVertex = true) = 0;
    virtual const IMesh* getMesh() const = 0;
    virtual bool isUsingNormalDirection() const = 0;
    virtual f32 getNormalDirectionModifier() const = 0;
    virtual bool getEveryMeshVertex() const = 0;
};

} // namespace scene
} // namespace duz
