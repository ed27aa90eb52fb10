// The stock billboard: one textured rectangle centred on the node's absolute
// position, turned to face the active camera at every draw, then turned
// about its centre by the node's own rotation.
#pragma once

#include "scene/IBillboardSceneNode.h"
#include "video/S3DVertex.h"
#include "video/SMaterial.h"

namespace duz
{
namespace scene
{

class CBillboardSceneNode : public IBillboardSceneNode
{
public:
    // Not attached. Vertices 1 and 2 take the top colour, 0 and 3 the bottom.
    CBillboardSceneNode(s32 id, const core::vector3df& position, const core::dimension2d<f32>& size,
                        video::SColor colorTop = video::SColor(0xFFFFFFFFu),
                        video::SColor colorBottom = video::SColor(0xFFFFFFFFu));

    void setSize(const core::dimension2d<f32>& size) override;
    const core::dimension2d<f32>& getSize() const override { return Size; }
    void setColor(const video::SColor& overallColor) override;
    void setColor(const video::SColor& topColor, const video::SColor& bottomColor) override;
    void getColor(video::SColor& topColor, video::SColor& bottomColor) const override;

    // Registers in the automatic pass with render data 1.
    void OnRegisterSceneNode() override;
    // Places the four corners; draws them only with render data (called
    // from anywhere else it just moves the vertices).
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    video::SMaterial& getMaterial(u32 /*i*/) override { return Material; }
    u32 getMaterialCount() const override { return 1; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_BILLBOARD; }
    // A copy without parent and with white colours, owned by the caller.
    ISceneNode* clone() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // The rectangle as the last render placed it, in world coordinates.
    const video::S3DVertex* getVertices() const { return Vertices; }
    const u16* getIndices() const { return Indices; }

protected:
    core::dimension2d<f32> Size;
    core::aabbox3d<f32> Box;
    video::SMaterial Material;
    video::S3DVertex Vertices[4];
    u16 Indices[6];
};

} // namespace scene
} // namespace duz
