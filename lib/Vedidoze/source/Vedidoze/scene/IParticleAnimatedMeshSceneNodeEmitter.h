// An emitter that starts particles at the vertices of an animated node's
// current frame, so that they follow the model.
#pragma once

#include "scene/IParticleEmitter.h"

namespace duz
{
namespace scene
{

class IAnimatedMeshSceneNode;

class IParticleAnimatedMeshSceneNodeEmitter : public IParticleEmitter
{
public:
    E_PARTICLE_EMITTER_TYPE getType() const override { return EPET_ANIMATED_MESH; }
    virtual void setAnimatedMeshSceneNode(IAnimatedMeshSceneNode* node) = 0;
    virtual void setUseNormalDirection(bool useNormalDirection = true) = 0;
    virtual void setNormalDirectionModifier(f32 normalDirectionModifier) = 0;
    virtual void setEveryMeshVertex(bool everyMeshVertex = true) = 0;
    virtual const IAnimatedMeshSceneNode* getAnimatedMeshSceneNode() const = 0;
    virtual bool isUsingNormalDirection() const = 0;
    virtual f32 getNormalDirectionModifier() const = 0;
    virtual bool getEveryMeshVertex() const = 0;
};

} // namespace scene
} // namespace duz
