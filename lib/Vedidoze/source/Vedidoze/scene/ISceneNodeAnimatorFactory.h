// Creates animators by type or type name, for scene files and editors.
#pragma once

#include "core/IReferenceCounted.h"
#include "scene/ISceneNodeAnimator.h"

namespace duz
{
namespace scene
{

class ISceneNode;

class ISceneNodeAnimatorFactory : public virtual IReferenceCounted
{
public:
    virtual ISceneNodeAnimator* createSceneNodeAnimator(ESCENE_NODE_ANIMATOR_TYPE type, ISceneNode* target) = 0;
    virtual ISceneNodeAnimator* createSceneNodeAnimator(const c8* typeName, ISceneNode* target) = 0;
    virtual u32 getCreatableSceneNodeAnimatorTypeCount() const = 0;
    virtual ESCENE_NODE_ANIMATOR_TYPE getCreateableSceneNodeAnimatorType(u32 index) const = 0;
    virtual const c8* getCreateableSceneNodeAnimatorTypeName(u32 index) const = 0;
    virtual const c8* getCreateableSceneNodeAnimatorTypeName(ESCENE_NODE_ANIMATOR_TYPE type) const = 0;
};

} // namespace scene
} // namespace duz
