// The volume light: one mesh buffer rebuilt from a handful of parameters
// and drawn blended in the transparent pass.
#pragma once

#include "scene/CMeshBuffer.h"
#include "scene/IVolumeLightSceneNode.h"

namespace duz
{
namespace scene
{

class CVolumeLightSceneNode : public IVolumeLightSceneNode
{
public:
    // Subdivisions are held to what the 16-bit indices and the rebuild's
    // time allow. Rotation in radians.
    CVolumeLightSceneNode(s32 id, u32 subdivU = 32, u32 subdivV = 32,
                          video::SColor foot = video::SColor(51, 0, 230, 180),
                          video::SColor tail = video::SColor(0, 0, 0, 0),
                          const core::vector3df& position = core::vector3df(0, 0, 0),
                          const core::vector3df& rotation = core::vector3df(0, 0, 0),
                          const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));
    ~CVolumeLightSceneNode() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    // In the transparent pass while visible.
    void OnRegisterSceneNode() override;
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return Buffer->getBoundingBox(); }
    video::SMaterial& getMaterial(u32) override { return Buffer->Material; }
    u32 getMaterialCount() const override { return 1; }
    // A copy of every field, attached nowhere; the caller owns it.
    ISceneNode* clone() override;

    void setSubDivideU(u32 inU) override;
    void setSubDivideV(u32 inV) override;
    u32 getSubDivideU() const override { return SubdivideU; }
    u32 getSubDivideV() const override { return SubdivideV; }
    void setFootColour(video::SColor inColour) override;
    void setTailColour(video::SColor inColour) override;
    video::SColor getFootColour() const override { return FootColour; }
    video::SColor getTailColour() const override { return TailColour; }

    f32 getLPDistance() const { return LPDistance; }
    const core::vector3df& getLightDimensions() const { return LightDimensions; }
    const CMeshBuffer<video::S3DVertex>* getMeshBuffer() const { return Buffer; }

    // The largest subdivision count in either direction.
    static constexpr u32 MaxSubdivisions = 256;

private:
    void constructLight();
    void addToBuffer(const video::S3DVertex& v);

    CMeshBuffer<video::S3DVertex>* Buffer;
    f32 LPDistance;
    u32 SubdivideU;
    u32 SubdivideV;
    video::SColor FootColour;
    video::SColor TailColour;
    core::vector3df LightDimensions;
};

} // namespace scene
} // namespace duz
