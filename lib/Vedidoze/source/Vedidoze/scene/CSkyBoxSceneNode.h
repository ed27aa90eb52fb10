// A textured cube around the camera: six faces drawn in the sky-box pass
// without depth test or depth writes, so everything drawn later covers them.
// With an orthogonal camera the face ahead is painted as a full-screen image.
#pragma once

#include "scene/ISceneNode.h"
#include "video/S3DVertex.h"
#include "video/SMaterial.h"

namespace duz
{
namespace video
{
class ITexture;
}

namespace scene
{

class CSkyBoxSceneNode : public ISceneNode
{
public:
    // Any texture may be null; its face is then not drawn.
    CSkyBoxSceneNode(video::ITexture* top, video::ITexture* bottom, video::ITexture* left, video::ITexture* right,
                     video::ITexture* front, video::ITexture* back, s32 id);

    // Six times in the sky-box pass, with the face numbers 1 to 6.
    void OnRegisterSceneNode() override;
    // Draws face renderData - 1 around the camera.
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return BoundingBox; }
    // Face i below 6; the base's answer beyond.
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override { return 6; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_SKY_BOX; }
    // A copy with the same face materials (their textures shared), attached
    // nowhere; the caller owns it.
    virtual ISceneNode* clone(ISceneNode* newParent, ISceneManager* newManager);

    // Face k's four vertices.
    const video::S3DVertex* getFaceVertices(u32 k) const { return &FaceVertices[4 * k]; }
    // The face an orthogonal camera looking along dir paints.
    static u32 faceAhead(const core::vector3df& dir);

private:
    core::aabbox3d<f32> BoundingBox;
    u16 FanIndices[4];
    video::S3DVertex FaceVertices[24];
    video::SMaterial FaceMaterials[6];
};

} // namespace scene
} // namespace duz
