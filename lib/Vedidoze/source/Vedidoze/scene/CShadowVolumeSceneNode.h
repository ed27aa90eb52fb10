// The stencil shadow of its parent: for every shadow-casting light near
// enough, the front faces of the shadow mesh extruded away from the light,
// built in the parent's object space and drawn with the parent's
// transformation in the shadow pass. The arrays only grow and the volume
// records are reused from frame to frame.
#pragma once

#include "scene/IShadowVolumeSceneNode.h"

#include <vector>

namespace duz
{
namespace scene
{

class CShadowVolumeSceneNode : public IShadowVolumeSceneNode
{
public:
    //! One volume: a plain triangle list.
    struct SShadowVolume
    {
        std::vector<core::vector3df> vertices;
        s32 count = 0;
        s32 size = 0;
    };

    //! Attached under parent at once; the caller keeps the creation reference.
    CShadowVolumeSceneNode(const IMesh* shadowMesh, ISceneNode* parent, ISceneManager* manager, s32 id,
                           bool zfailmethod = true, f32 infinity = 10000.0f);
    ~CShadowVolumeSceneNode() override;

    void setShadowMesh(const IMesh* mesh) override;
    void updateShadowVolumes() override;

    void OnRegisterSceneNode() override;
    void render(void* renderData) override;
    const core::aabbox3d<f32>& getBoundingBox() const override { return Box; }
    ESCENE_NODE_TYPE getType() const override { return ESNT_SHADOW_VOLUME; }

    void createShadowVolume(const core::vector3df& light);
    void createZPassVolume(s32 faceCount, s32& edgeCount, core::vector3df light, SShadowVolume* svp, bool caps);
    void createZFailVolume(s32 faceCount, s32& edgeCount, const core::vector3df& light, SShadowVolume* svp);
    //! For each triangle edge the triangle sharing it (itself when none).
    void calculateAdjacency(f32 epsilon = 0.0001f);

    // State for tests.
    const IMesh* getShadowMesh() const { return ShadowMesh; }
    s32 getShadowVolumesUsed() const { return ShadowVolumesUsed; }
    u32 getShadowVolumeRecordCount() const { return static_cast<u32>(ShadowVolumes.size()); }
    const SShadowVolume& getShadowVolume(u32 i) const { return ShadowVolumes[i]; }
    s32 getIndexCount() const { return IndexCount; }
    s32 getVertexCount() const { return VertexCount; }
    //! How often the adjacency was computed, since construction.
    u32 getAdjacencyRuns() const { return AdjacencyRuns; }
    const std::vector<u16>& getAdjacency() const { return Adjacency; }

private:
    core::aabbox3d<f32> Box;
    std::vector<SShadowVolume> ShadowVolumes;
    std::vector<core::vector3df> Vertices;
    std::vector<u16> Indices;
    std::vector<u16> Adjacency;
    std::vector<u16> Edges;
    std::vector<bool> FaceData;
    const IMesh* ShadowMesh = nullptr;
    s32 IndexCountAllocated = 0;
    s32 VertexCountAllocated = 0;
    s32 IndexCount = 0;
    s32 VertexCount = 0;
    s32 EdgeCount = 0;
    s32 ShadowVolumesUsed = 0;
    f32 Infinity;
    bool UseZFailMethod;
    u32 AdjacencyRuns = 0;
};

} // namespace scene
} // namespace duz
