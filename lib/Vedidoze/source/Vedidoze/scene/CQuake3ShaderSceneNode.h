// Draws one mesh buffer of a Quake 3 level with one parsed shader: every
// frame the shader's stages are evaluated again (animated maps, texture
// coordinate animation, vertex deformation, vertex colours, texture
// coordinate generation, blend, depth and culling) and the buffer is drawn
// once per stage. The shader is borrowed and must outlive the node.
#pragma once

#include "core/array.h"
#include "scene/CMeshBuffer.h"
#include "scene/IQ3Shader.h"
#include "scene/ISceneNode.h"
#include "video/S3DVertex.h"

namespace duz
{
namespace io
{
class IFileSystem;
}
namespace video
{
class ITexture;
}

namespace scene
{

class IMeshBuffer;

class CQuake3ShaderSceneNode : public ISceneNode
{
public:
    //! One stage's textures and how they are shown.
    struct SQ3Texture
    {
        //! Frames; null where a texture did not load. Not grabbed: the
        //! driver's texture cache owns them.
        core::array<video::ITexture*> textures;
        u32 frameIndex = 0;
        //! 0 when the stage is not an animated map.
        f32 framesPerSecond = 0.0f;
        //! Wrap mode for both axes: 0 repeat, 1 clamp.
        u32 addressMode = 0;
    };

    //! The buffer must hold two-texture-coordinate vertices with 16-bit
    //! indices (the scene manager's add operation checks). Attaches itself
    //! to parent.
    CQuake3ShaderSceneNode(ISceneNode* parent, ISceneManager* manager, s32 id, io::IFileSystem* fileSystem,
                           IMeshBuffer* buffer, const quake3::SShader* shader);
    ~CQuake3ShaderSceneNode() override;

    void OnAnimate(u32 timeMs) override;
    bool animatesItself() const override { return true; }
    //! In the transparent pass when isTransparent, else the solid one.
    void OnRegisterSceneNode() override;
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return drawBuffer->getBoundingBox(); }
    //! The drawn material with layer 0 set to stage i's current frame (none
    //! while the frame is 0); past the stages the base's answer.
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override { return stageTextures.size(); }

    //! "surfaceparm trans" in the shader-wide group, or the blend of the
    //! first textured stage.
    bool isTransparent() const;

    //! Evaluates stage (frame, deformations, colours, texture coordinates)
    //! into the draw buffer and folds its tcmods into textureMatrix.
    void animate(u32 stage, core::matrix4& textureMatrix);

    const CMeshBuffer<video::S3DVertex>* getDrawBuffer() const { return drawBuffer; }
    const core::array<SQ3Texture>& getStageTextures() const { return stageTextures; }
    f32 getTimeSeconds() const { return timeSeconds; }

private:
    void cloneBuffer(IMeshBuffer* buffer);
    void loadTextures(io::IFileSystem* fileSystem);
    // The shader-wide group (1), or null for a shader of fewer groups.
    const quake3::SVarGroup* sharedGroup() const;

    void vertextransform_rgbgen(const quake3::SModifierFunction& function);
    void vertextransform_wave(quake3::SModifierFunction& function);
    void vertextransform_bulge(quake3::SModifierFunction& function);
    void vertextransform_autosprite();
    void vertextransform_tcgen(const quake3::SModifierFunction& function);

    CMeshBuffer<video::S3DVertex>* drawBuffer;
    CMeshBuffer<video::S3DVertex2TCoords>* sourceBuffer;
    const quake3::SShader* shader;
    core::array<SQ3Texture> stageTextures;
    f32 timeSeconds = 0.0f;
};

} // namespace scene
} // namespace duz
