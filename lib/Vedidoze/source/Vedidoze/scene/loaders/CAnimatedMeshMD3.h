// A Quake 3 model: the file's surfaces and tags kept as read, and one mesh
// (a buffer per surface) with one tag list that getMesh rewrites for the
// asked time by blending two key frames. Time runs in 2^shift units per key
// frame; the loop either wraps or holds at its ends.
#pragma once

#include "os/ILogger.h"
#include "scene/IAnimatedMeshMD3.h"

namespace duz
{
namespace io
{
class IReadFile;
}
namespace scene
{

class SMesh;
class IMeshBuffer;

class CAnimatedMeshMD3 : public IAnimatedMeshMD3
{
public:
    CAnimatedMeshMD3();
    ~CAnimatedMeshMD3() override;
    CAnimatedMeshMD3(const CAnimatedMeshMD3&) = delete;
    CAnimatedMeshMD3& operator=(const CAnimatedMeshMD3&) = delete;

    // The model's buffers are those of the mesh getMesh returns.
    u32 getMeshBufferCount() const override { return 0; }
    IMeshBuffer* getMeshBuffer(u32) const override { return nullptr; }
    IMeshBuffer* getMeshBuffer(const video::SMaterial&) const override { return nullptr; }
    const core::aabbox3d<f32>& getBoundingBox() const override;
    void setBoundingBox(const core::aabbox3d<f32>&) override {}
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}

    u32 getFrameCount() const override;
    IMesh* getMesh(s32 frame, s32 detailLevel = 255, s32 startFrameLoop = -1, s32 endFrameLoop = -1) override;
    E_ANIMATED_MESH_TYPE getMeshType() const override { return EAMT_MD3; }

    //! A shift above kMaxShift is ignored (the loop mode is still taken).
    void setInterpolationShift(u32 shift, u32 loopMode) override;
    SMD3QuaterionTagList* getTagList(s32 frame, s32 detailLevel, s32 startFrameLoop, s32 endFrameLoop) override;
    SMD3Mesh* getOriginalMesh() override { return Mesh; }

    //! Reads the file from its current position; false (with a line in
    //! the log) when it is not a model or is damaged. index is not used.
    bool loadModelFile(u32 index, io::IReadFile* file);

    //! Time units per key frame stay representable.
    static const u32 kMaxShift = 30;
    //! Vertices one 16-bit buffer addresses.
    static const u32 kMaxBufferVertices = 65536;
    //! Frame vertices and indices read over all surfaces together, so that
    //! surfaces sharing their bytes cannot ask for gigabytes.
    static const u64 kMaxKeptRecords = 1u << 22;
    //! Key frames a model may have.
    static const s32 kMaxFrames = 65536;

    //! The rotation a scene node applies to take its unit axes onto a tag's
    //! three axes (file order: forward, left, up; y and z swapped as the
    //! positions are).
    static core::quaternion rotationOfTagAxes(const f32 axes[9]);

private:
    struct SCacheInfo
    {
        s32 Frame = -1;
        s32 StartFrameLoop = -1;
        s32 EndFrameLoop = -1;
    };

    IMeshBuffer* createMeshBuffer(const SMD3MeshBuffer* source);
    void buildVertexArray(u32 frameA, u32 frameB, f32 t, const SMD3MeshBuffer* source, IMeshBuffer* target);
    void buildTagArray(u32 frameA, u32 frameB, f32 t);
    bool failLoad(const c8* message, io::IReadFile* file, ELOG_LEVEL level = ELL_ERROR);

    SMD3Mesh* Mesh;
    u32 IPolShift = 0;
    u32 LoopMode = 0;
    SCacheInfo Current;
    SMesh* MeshIPol;
    SMD3QuaterionTagList TagListIPol;
};

} // namespace scene
} // namespace duz
