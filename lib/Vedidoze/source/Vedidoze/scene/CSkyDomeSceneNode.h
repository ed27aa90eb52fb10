// A textured dome, part of a sphere of radius 1000, centred on the active
// camera and drawn in the sky-box pass as a distant background. Its mesh is
// built once by the constructor.
#pragma once

#include "scene/CMeshBuffer.h"
#include "scene/ISceneNode.h"

namespace duz
{
namespace video
{
class ITexture;
}

namespace scene
{

class CSkyDomeSceneNode : public ISceneNode
{
public:
    // horiRes columns around, vertRes rows from the zenith down;
    // spherePercentage 1 is a hemisphere, 2 or more the whole sphere;
    // texturePercentage is how much of the texture's height the rows span.
    // Resolutions are held to 1 or more and to what 16-bit indices reach.
    CSkyDomeSceneNode(video::ITexture* texture, u32 horiRes, u32 vertRes, f64 texturePercentage,
                      f64 spherePercentage, s32 id);
    ~CSkyDomeSceneNode() override;

    // In the sky-box pass while visible.
    void OnRegisterSceneNode() override;
    // Draws the dome around the camera; nothing for an orthogonal camera.
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return Buffer->getBoundingBox(); }
    video::SMaterial& getMaterial(u32) override { return Buffer->Material; }
    u32 getMaterialCount() const override { return 1; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_SKY_BOX; }

    const CMeshBuffer<video::S3DVertex>* getMeshBuffer() const { return Buffer; }

private:
    CMeshBuffer<video::S3DVertex>* Buffer;
};

} // namespace scene
} // namespace duz
