// A mesh whose vertices bob in a travelling sine wave: a mesh node that keeps
// the untouched source mesh and a private copy whose heights it rewrites
// every time it registers for drawing.
#pragma once

#include "scene/CMeshSceneNode.h"

namespace duz
{
namespace scene
{

class CWaterSurfaceSceneNode : public CMeshSceneNode
{
public:
    // Attaches itself to parent (when given) under the manager before it
    // copies the mesh through the manager's mesh manipulator. A wave length
    // or speed of 0 is taken as 1.
    CWaterSurfaceSceneNode(f32 waveHeight, f32 waveSpeed, f32 waveLength, IMesh* mesh, ISceneNode* parent,
                           ISceneManager* mgr, s32 id, const core::vector3df& position = core::vector3df(0, 0, 0),
                           const core::vector3df& rotation = core::vector3df(0, 0, 0),
                           const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));
    ~CWaterSurfaceSceneNode() override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    // While visible: the wave moves on, then the mesh node registers (once).
    void OnRegisterSceneNode() override;
    ESCENE_NODE_TYPE getType() const override { return ESNT_WATER_SURFACE; }

    IMesh* getSourceMesh() const { return SourceMesh; }
    f32 getWaveLength() const { return WaveLength; }
    f32 getWaveSpeed() const { return WaveSpeed; }
    f32 getWaveHeight() const { return WaveHeight; }

private:
    // The heights of the working mesh at the engine timer's time.
    void animateWaterSurface();
    // A new working copy of SourceMesh, its box widened by the waves.
    void makeWorkingCopy();

    f32 WaveLength;
    f32 WaveSpeed;
    f32 WaveHeight;
    IMesh* SourceMesh;
};

} // namespace scene
} // namespace duz
