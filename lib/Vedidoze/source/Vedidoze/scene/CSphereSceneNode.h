// A sphere of a radius and a tessellation, its mesh built by the geometry
// creator and owned by the node.
#pragma once

#include "scene/IMeshSceneNode.h"

namespace duz
{
namespace scene
{

class CSphereSceneNode : public IMeshSceneNode
{
public:
    // The rotation is Euler angles in radians. The parent and manager are
    // not used: the node joins them when it is added as a child.
    CSphereSceneNode(f32 radius, u32 polyCountX, u32 polyCountY, ISceneNode* parent, ISceneManager* manager, s32 id,
                     const core::vector3df& position = core::vector3df(0, 0, 0),
                     const core::vector3df& rotation = core::vector3df(0, 0, 0),
                     const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));
    ~CSphereSceneNode() override;

    // Registers in the automatic pass with buffer 0's material and render
    // data 1.
    void OnRegisterSceneNode() override;
    // Sets the world transformation; draws only with render data.
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override;
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override { return 1; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_SPHERE; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    // Rebuilds the mesh only when the radius moved by more than 1e-6 or a
    // polygon count changed.
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    void setMesh(IMesh* /*mesh*/) override {}
    IMesh* getMesh() override { return Mesh; }
    void setReadOnlyMaterials(bool /*readonly*/) override {}
    bool isReadOnlyMaterials() const override { return false; }

    // A copy under newParent (this node's parent when null) in newManager
    // (this node's when null); with a parent the parent holds the only
    // reference, without one the caller does.
    virtual ISceneNode* clone(ISceneNode* newParent, ISceneManager* newManager);
    using ISceneNode::clone;

    f32 getRadius() const { return Radius; }
    u32 getPolyCountX() const { return PolyCountX; }
    u32 getPolyCountY() const { return PolyCountY; }

protected:
    IMesh* Mesh = nullptr;
    core::aabbox3d<f32> Box;
    f32 Radius;
    u32 PolyCountX;
    u32 PolyCountY;
};

} // namespace scene
} // namespace duz
