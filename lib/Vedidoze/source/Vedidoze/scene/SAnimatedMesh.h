// The plain animated mesh: a list of meshes, one per frame, each held by one
// reference. Buffer queries answer for the first frame.
#pragma once

#include "core/array.h"
#include "scene/IAnimatedMesh.h"

namespace duz
{
namespace scene
{

class SAnimatedMesh : public IAnimatedMesh
{
public:
    //! A non-null mesh becomes the first frame; the box is then recomputed.
    explicit SAnimatedMesh(IMesh* mesh = nullptr, E_ANIMATED_MESH_TYPE type = EAMT_UNKNOWN);
    ~SAnimatedMesh() override;

    u32 getFrameCount() const override { return Meshes.size(); }
    //! The frame's mesh (the caller keeps the frame below the count); null
    //! without frames. Detail level and loop are ignored.
    IMesh* getMesh(s32 frame, s32 detailLevel = 255, s32 startFrameLoop = -1, s32 endFrameLoop = -1) override;
    E_ANIMATED_MESH_TYPE getMeshType() const override { return Type; }

    u32 getMeshBufferCount() const override;
    IMeshBuffer* getMeshBuffer(u32 nr) const override;
    IMeshBuffer* getMeshBuffer(const video::SMaterial& material) const override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    void setBoundingBox(const core::aabbox3d<f32>& box) override { Box = box; }
    void setMaterialFlag(video::E_MATERIAL_FLAG flag, bool newvalue) override;

    //! Grabs and appends the mesh (null is ignored); the box stays as it is.
    void addMesh(IMesh* mesh);
    //! The zero box without frames, else the union of the frames' boxes.
    void recalculateBoundingBox();

    core::aabbox3d<f32> Box;
    core::array<IMesh*> Meshes;
    E_ANIMATED_MESH_TYPE Type;
};

} // namespace scene
} // namespace duz
