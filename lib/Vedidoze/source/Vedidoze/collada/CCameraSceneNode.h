// The camera of a COLLADA scene: the engine camera set up from a camera
// record. Once the scene is built the database resolves the record's target
// into a node; each frame the camera aims at that node, or without one looks
// along its own negative z axis.
#pragma once

#include "collada/IObject.h"
#include "scene/CCameraSceneNode.h"

namespace duz
{
namespace collada
{

class CCameraSceneNode : public scene::CCameraSceneNode, public IObject
{
public:
    //! Perspective records set the vertical field of view from the
    //! horizontal one; other projections make an orthogonal camera.
    CCameraSceneNode(const CColladaDatabase& database, const SCamera& camera);
    ~CCameraSceneNode() override;

    //! Aims before the engine camera builds its view; an invisible camera
    //! changes nothing.
    void OnRegisterSceneNode() override;
    const c8* getUID() const override;
    scene::ESCENE_NODE_TYPE getType() const override { return scene::ESNT_COLLADA_CAMERA; }
    const scene::ISceneNode* getTargetNode() const override { return TargetNode; }
    scene::ISceneNode* getTargetNode() override { return TargetNode; }

    //! Holds one reference on node (null for none).
    void setTargetNode(scene::ISceneNode* node);
    //! The UID the record aims at (its target without the leading "#"),
    //! or null when the record names none.
    const c8* getTargetUID() const;
    const SCamera& getCameraRecord() const { return Camera; }

protected:
    scene::ISceneNode* TargetNode = nullptr;
    SCamera Camera;
};

} // namespace collada
} // namespace duz
