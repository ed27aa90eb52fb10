// The root of every scene built from a resource file: a COLLADA scene node
// without record that keeps the scene's shared objects (IRootSceneNode) and
// one box for the whole scene, so that in its lazy mode an unseen scene is
// neither animated nor registered.
#pragma once

#include "collada/CSceneNode.h"
#include "collada/IRootSceneNode.h"

namespace duz
{
namespace collada
{

class CRootSceneNode : public IRootSceneNode, public CSceneNode
{
public:
    explicit CRootSceneNode(const CColladaDatabase& database);

    //! Appends; once the scene is built the mesh is attached at once.
    void addSkinnedMesh(scene::IColladaMesh* mesh) override;
    scene::ISceneNode* getSceneNode() override { return this; }

    //! The resource file's absolute path, or null without a file.
    const c8* getUID() const override;
    void OnAnimate(u32 timeMs) override;
    // Shown, it keeps the frame's time for its registration each frame;
    // hidden, it is neither registered nor drawn until shown again, which
    // wakes it.
    bool animatesItself() const override { return IsVisible; }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    void OnRegisterSceneNode() override;
    scene::ESCENE_NODE_TYPE getType() const override { return scene::ESNT_COLLADA_ROOT; }

    //! BoundingBox under the root's absolute transformation.
    core::aabbox3d<f32> getWorldSceneBox() const;

    //! 1: the subtree is animated in OnAnimate; 0: lazily at registration,
    //! only while the scene's box is in view.
    s32 AnimationMode = 1;
    //! The time of the last OnAnimate (ms).
    u32 AnimationTime = 0;
};

} // namespace collada
} // namespace duz
