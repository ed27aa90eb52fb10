// Creates scene nodes by type code or type name, for scene files and
// editors.
#pragma once

#include "core/IReferenceCounted.h"
#include "scene/ESceneNodeTypes.h"

namespace duz
{
namespace scene
{

class ISceneNode;

class ISceneNodeFactory : public virtual IReferenceCounted
{
public:
    virtual ISceneNode* addSceneNode(ESCENE_NODE_TYPE type, ISceneNode* parent = nullptr) = 0;
    virtual ISceneNode* addSceneNode(const c8* typeName, ISceneNode* parent = nullptr) = 0;
    virtual u32 getCreatableSceneNodeTypeCount() const = 0;
    virtual ESCENE_NODE_TYPE getCreateableSceneNodeType(u32 index) const = 0;
    virtual const c8* getCreateableSceneNodeTypeName(u32 index) const = 0;
    virtual const c8* getCreateableSceneNodeTypeName(ESCENE_NODE_TYPE type) const = 0;
};

} // namespace scene
} // namespace duz
