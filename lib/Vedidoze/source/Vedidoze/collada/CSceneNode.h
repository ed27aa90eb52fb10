// The default node of a visual scene's node record: an empty grouping node
// that answers the record's identifiers and rest transform. Geometry,
// lights, cameras and particle systems hang under it as children.
#pragma once

#include "collada/IObject.h"
#include "scene/CEmptySceneNode.h"

namespace duz
{
namespace collada
{

class CSceneNode : public scene::CEmptySceneNode, public IObject
{
public:
    //! node may be null (visual-scene group nodes); with a record the node
    //! takes its name and transform.
    CSceneNode(const CColladaDatabase& database, const SNode& node);

    scene::ESCENE_NODE_TYPE getType() const override { return scene::ESNT_COLLADA_NODE; }
    const c8* getUID() const override;
    const c8* getScopeID() const override;
    const void* getUserProperty() const override;
    const c8* getUserPropertyStr() const override;
    //! Back to the record's transform (nothing without a record); recursive
    //! resets every child whatever its class.
    void resetTransform(bool recursive) override;

    //! Grows box over the world boxes of the COLLADA mesh nodes below this
    //! node (other node kinds hide their subtrees); false, box untouched,
    //! when there is none.
    bool computeBoundingBox(core::aabbox3d<f32>& box);

    const SNode& getNodeRecord() const { return Node; }

protected:
    SNode Node;
};

} // namespace collada
} // namespace duz
