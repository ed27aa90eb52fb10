// The face shared by the skinned meshes (a skin, and a modular mesh of
// several skins): a mesh whose buffers receive vertices computed every
// frame, with a switch that shows the undeformed source instead.
#pragma once

#include "collada/IColladaMesh.h"

namespace duz
{
namespace scene
{

class IColladaSkinnedMesh : public IColladaMesh
{
public:
    explicit IColladaSkinnedMesh(const collada::CColladaDatabase& database) : IColladaMesh(database) {}

    IMeshBuffer* getMeshBuffer(u32 i) const override = 0;
    IMeshBuffer* getMeshBuffer(const video::SMaterial&) const override { return nullptr; }
    void setBoundingBox(const core::aabbox3d<f32>&) override {}
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}

    //! Gives the temporary process buffer of buffer i back and clears its
    //! computed streams. With skinning off, the buffer is pointed back at
    //! its source afterwards.
    void releaseProcessBuffer(video::IVideoDriver* driver, u32 bufferIndex) override;
    //! Computes buffer i into the streams its buffer points at now.
    virtual void skin(u32 bufferIndex) = 0;
    virtual void setIsSkinningEnabled(bool enable) { SkinningEnabled = enable; }
    bool isSkinningEnabled() const { return SkinningEnabled; }

    //! Off: the mesh shows its source's undeformed vertices and asks for
    //! no process buffers.
    bool SkinningEnabled = true;
};

} // namespace scene
} // namespace duz
