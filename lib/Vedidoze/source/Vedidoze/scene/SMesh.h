// The plain mesh: a list of mesh buffers, each held by one reference, and a
// bounding box that only changes when asked to.
#pragma once

#include "core/array.h"
#include "scene/IMesh.h"

namespace duz
{
namespace scene
{

class SMesh : public IMesh
{
public:
    SMesh() = default;
    ~SMesh() override;

    u32 getMeshBufferCount() const override { return MeshBuffers.size(); }
    IMeshBuffer* getMeshBuffer(u32 nr) const override { return MeshBuffers[nr]; }
    //! The last buffer whose material equals the given one, or null.
    IMeshBuffer* getMeshBuffer(const video::SMaterial& material) const override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return BoundingBox; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { BoundingBox = box; }
    void setMaterialFlag(video::E_MATERIAL_FLAG flag, bool newvalue) override;
    core::string<c8> getUserProperty() const override { return UserProperty; }

    //! Grabs and appends the buffer (null is ignored); the box stays as it is.
    void addMeshBuffer(IMeshBuffer* buf);
    //! The zero box without buffers, else the union of the buffers' boxes.
    void recalculateBoundingBox();

    core::string<c8> UserProperty;
    core::array<IMeshBuffer*> MeshBuffers;
    core::aabbox3d<f32> BoundingBox;
};

} // namespace scene
} // namespace duz
