#pragma once

#include "core/string.h"
#include "scene/CDynamicMeshBuffer.h"
#include "scene/ITerrainSceneNode.h"
#include "scene/SMesh.h"

namespace duz
{
namespace io
{
class IFileSystem;
}
namespace scene
{

// The terrain: one vertex grid (row along X, column along Z) split into
// square patches that share their border rows and columns. The node's
// placement is baked into the render buffer's vertices; the node itself is
// drawn with the identity world matrix.
class CTerrainSceneNode : public ITerrainSceneNode
{
public:
    // The largest grid loaded: 1025² vertices of two copies and the index
    // list stay near 100 MB.
    static const s32 MaxTerrainSize = 1025;

    CTerrainSceneNode(io::IFileSystem* fs, s32 id, s32 maxLOD = 5, E_TERRAIN_PATCH_SIZE patchSize = ETPS_17,
                      const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
                      const core::quaternion& rotation = core::quaternion(),
                      const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f));
    ~CTerrainSceneNode() override;

    // ---- ITerrainSceneNode ----
    const core::aabbox3d<f32>& getBoundingBox() const override { return TerrainData.BoundingBox; }
    const core::aabbox3d<f32>& getBoundingBox(s32 patchX, s32 patchZ) const override;
    u32 getIndexCount() const override { return IndicesToRender; }
    IMesh* getMesh() override { return &Mesh; }
    IDynamicMeshBuffer* getRenderBuffer() override { return RenderBuffer; }
    void getMeshBufferForLOD(IDynamicMeshBuffer& mb, s32 LOD = 0) const override;
    s32 getIndicesForPatch(core::array<u32>& indices, s32 patchX, s32 patchZ, s32 LOD = 0) override;
    s32 getCurrentLODOfPatches(core::array<s32>& LODs) const override;
    void setLODOfPatch(s32 patchX, s32 patchZ, s32 LOD = 0) override;
    const core::vector3df& getTerrainCenter() const override { return TerrainData.Center; }
    f32 getHeight(f32 x, f32 z) const override;
    void setCameraMovementDelta(f32 delta) override { CameraMovementDelta = delta; }
    void setCameraRotationDelta(f32 delta) override { CameraRotationDelta = delta; }
    void setDynamicSelectorUpdate(bool) override {}
    bool overrideLODDistance(s32 LOD, f64 newDistance) override;
    void scaleTexture(f32 scale = 1.0f, f32 scale2 = 0.0f) override;
    bool loadHeightMap(io::IReadFile* file, video::SColor vertexColor = video::SColor(255, 255, 255, 255),
                       s32 smoothFactor = 0) override;
    bool loadHeightMapRAW(io::IReadFile* file, s32 bitsPerPixel = 16,
                          video::SColor vertexColor = video::SColor(255, 255, 255, 255),
                          s32 smoothFactor = 0) override;

    // ---- ISceneNode ----
    void OnRegisterSceneNode() override;
    void render(void* renderData) override;
    video::SMaterial& getMaterial(u32 i) override;
    u32 getMaterialCount() const override { return Mesh.getMeshBufferCount(); }
    const core::vector3df& getScale() const override { return TerrainData.Scale; }
    void setScale(const core::vector3df& scale) override;
    const core::quaternion& getRotation() const override { return TerrainData.Rotation; }
    void setRotation(const core::quaternion& rotation) override;
    const core::vector3df& getPosition() const override { return TerrainData.Position; }
    void setPosition(const core::vector3df& newpos) override;
    ESCENE_NODE_TYPE getType() const override { return ESNT_TERRAIN; }
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;
    ISceneNode* clone() override { return clone(nullptr, nullptr); }

    // ---- its own ----
    virtual void setRotationPivot(const core::vector3df& pivot);
    virtual ISceneNode* clone(ISceneNode* newParent, ISceneManager* newManager);
    virtual void preRenderLODCalculations();
    virtual void preRenderIndicesCalculations();

    // Patch set-up, level of detail and the grid filters (public for tests
    // and the terrain's triangle selector).
    void createPatches();
    void calculatePatchData();
    void calculateDistanceThresholds(bool scalechanged = false);
    s32 getIndex(s32 PatchX, s32 PatchZ, s32 PatchIndex, u32 vX, u32 vZ) const;
    void setCurrentLODOfPatches(s32 i);
    void setCurrentLODOfPatches(const core::array<s32>& lodarray);
    static void smoothTerrain(IDynamicMeshBuffer* mb, s32 smoothFactor);
    static void calculateNormals(IDynamicMeshBuffer* mb);

    s32 getTerrainSize() const { return TerrainData.Size; }
    s32 getPatchCount() const { return TerrainData.PatchCount; }
    s32 getPatchSize() const { return TerrainData.PatchSize; }
    s32 getMaxLOD() const { return TerrainData.MaxLOD; }
    const core::array<f64>& getLODDistanceThresholds() const { return TerrainData.LODDistanceThreshold; }
    const core::stringc& getHeightMapFile() const { return HeightmapFile; }
    // How the terrain was last loaded: 0 from an image, else the RAW sample
    // width in bits.
    s32 getLoadedSampleBits() const { return LoadedSampleBits; }

    struct STerrainPatch
    {
        s32 CurrentLOD = -1;
        core::aabbox3df BoundingBox = core::aabbox3df(-1, -1, -1, 1, 1, 1);
        core::vector3df Center;
        STerrainPatch* Top = nullptr;
        STerrainPatch* Bottom = nullptr;
        STerrainPatch* Right = nullptr;
        STerrainPatch* Left = nullptr;
    };

    struct STerrainData
    {
        STerrainData(s32 patchSize, s32 maxLOD, const core::vector3df& position, const core::quaternion& rotation,
                     const core::vector3df& scale);

        s32 Size = 0;
        core::vector3df Position;
        core::quaternion Rotation;
        core::vector3df RotationPivot;
        core::vector3df Scale;
        core::vector3df Center;
        s32 PatchSize;
        s32 CalcPatchSize;
        s32 PatchCount = 0;
        s32 MaxLOD;
        core::aabbox3df BoundingBox;
        core::array<f64> LODDistanceThreshold;
        STerrainPatch* Patches = nullptr;
    };

private:
    // The new grid, ready before the old one is given up.
    bool finishLoad(CDynamicMeshBuffer* mb, s32 size, video::SColor vertexColor, s32 smoothFactor, u32 startTime,
                    bool realTime);
    void applyTransformation();
    template <class INDEX>
    void preRenderIndicesCalculationsDirect(INDEX* indices);
    // Appends the triangles of patch (row, column) at step 2^LOD.
    template <class Sink>
    void emitPatchTriangles(s32 row, s32 column, s32 LOD, Sink& sink) const;
    bool validPatch(s32 patchX, s32 patchZ) const;
    bool validLOD(s32 LOD) const { return LOD >= -1 && LOD < TerrainData.MaxLOD; }
    io::IReadFile* openHeightMap(const core::stringc& name) const;
    bool reloadAs(io::IReadFile* file, s32 sampleBits, video::SColor vertexColor, s32 smoothFactor);

    STerrainData TerrainData;
    SMesh Mesh;
    CDynamicMeshBuffer* RenderBuffer = nullptr;
    u32 IndicesToRender = 0;
    // The size the loader gave the index list: every patch at LOD 0.
    u32 FullIndexCount = 0;
    bool OverrideDistanceThreshold = false;
    bool UseDefaultRotationPivot = true;
    bool ForceRecalculation = false;
    core::vector3df OldCameraPosition;
    core::vector3df OldCameraRotation;
    f32 OldCameraFOV = 0.0f;
    f32 CameraMovementDelta = 10.0f;
    f32 CameraRotationDelta = 1.0f;
    f32 CameraFOVDelta = 0.1f;
    f32 TCoordScale1 = 1.0f;
    f32 TCoordScale2 = 1.0f;
    core::stringc HeightmapFile;
    io::IFileSystem* FileSystem = nullptr;
    // How the terrain was loaded, so that clones and attribute reloads load
    // the same way.
    s32 LoadedSampleBits = 0;
    video::SColor LoadedColor = video::SColor(255, 255, 255, 255);
    s32 LoadedSmoothFactor = 0;
    // What getMaterial hands out while no grid is loaded.
    video::SMaterial SpareMaterial;
};

} // namespace scene
} // namespace duz
