// A Quake 2 model: every key frame kept as the file packs it (a byte per
// coordinate and one for the normal, per vertex), and one buffer of three
// vertices per triangle that getMesh fills by blending two key frames.
// Frame numbers seen by callers are key frames × 4: two bits of sub-frame.
#pragma once

#include "core/aabbox3d.h"
#include "core/array.h"
#include "core/string.h"
#include "core/vector3d.h"
#include "os/ILogger.h"
#include "scene/CMeshBuffer.h"
#include "scene/IAnimatedMeshMD2.h"
#include "video/S3DVertex.h"

#include <string>
#include <unordered_map>

namespace duz
{
namespace io
{
class IReadFile;
}
namespace scene
{

class CBoundedReader;

//! The 162 unit normals the format's normal indices select, in its order.
extern const f32 Q2_VERTEX_NORMAL_TABLE[162][3];

struct SMD2AnimationType
{
    s32 begin;
    s32 end;
    s32 fps;
};

//! Key-frame range and speed of each EMD2_ANIMATION_TYPE.
extern const SMD2AnimationType MD2AnimationTypeList[EMAT_COUNT];

class CAnimatedMeshMD2 : public IAnimatedMeshMD2
{
public:
    CAnimatedMeshMD2();
    ~CAnimatedMeshMD2() override;
    CAnimatedMeshMD2(const CAnimatedMeshMD2&) = delete;
    CAnimatedMeshMD2& operator=(const CAnimatedMeshMD2&) = delete;

    u32 getMeshBufferCount() const override { return 1; }
    IMeshBuffer* getMeshBuffer(u32 nr) const override;
    IMeshBuffer* getMeshBuffer(const video::SMaterial& material) const override;
    const core::aabbox3d<f32>& getBoundingBox() const override;
    void setBoundingBox(const core::aabbox3d<f32>& box) override;
    void setMaterialFlag(video::E_MATERIAL_FLAG flag, bool newvalue) override;

    u32 getFrameCount() const override;
    IMesh* getMesh(s32 frame, s32 detailLevel = 255, s32 startFrameLoop = -1, s32 endFrameLoop = -1) override;
    E_ANIMATED_MESH_TYPE getMeshType() const override { return EAMT_MD2; }

    void getFrameLoop(EMD2_ANIMATION_TYPE type, s32& outBegin, s32& outEnd, s32& outFPS) const override;
    bool getFrameLoop(const c8* name, s32& outBegin, s32& outEnd, s32& outFPS) const override;
    s32 getAnimationCount() const override;
    const c8* getAnimationName(s32 nr) const override;

    //! Reads the model; false (with a line in the log) when the file is
    //! not one or is damaged. The file stays the caller's.
    virtual bool loadFile(io::IReadFile* file);
    //! The buffer's box from the origin and key frame 1 (0 when alone).
    virtual void calculateBoundingBox();

    //! A named animation made of consecutive frames of one name.
    struct SFrameData
    {
        core::stringc name;
        s32 begin = 0;
        s32 end = 0;
        s32 fps = 7;
    };

    //! Vertices one 16-bit buffer addresses.
    static const u32 kMaxBufferVertices = 65536;
    //! Triangle corners over all key frames together (three per triangle
    //! and frame), so that a small file cannot ask for gigabytes of blending.
    static const u64 kMaxKeptVertices = 1u << 22;

private:
    //! A key frame's unpacking: position = byte × scale + translate, in the
    //! file's axes (its y and z swap for the engine).
    struct SFrameTransform
    {
        f32 scale[3];
        f32 translate[3];
    };

    //! The file's header fields after magic and version.
    struct SFileHeader;

    // The steps of loadFile, in order; each false (with a line in the log)
    // when the file is damaged.
    bool readHeader(CBoundedReader& in, SFileHeader& h, io::IReadFile* file);
    bool readTexcoords(CBoundedReader& in, s64 start, const SFileHeader& h, core::array<s16>& texcoords,
                       io::IReadFile* file);
    bool readTriangles(CBoundedReader& in, s64 start, const SFileHeader& h, core::array<u16>& triangles,
                       io::IReadFile* file);
    void listUsedVertices(const core::array<u16>& triangles, u32 vertexCount);
    bool readFrames(CBoundedReader& in, s64 start, const SFileHeader& h, io::IReadFile* file);
    //! Key frame i's name into the named animations.
    void nameFrame(const c8 name[16], s32 i);
    //! Key frame i's box over all its vertices, used or not.
    core::aabbox3d<f32> frameBox(u32 i, const u8 lo[4], const u8 hi[4]) const;
    void fillInterpolationBuffer(const SFileHeader& h, const core::array<s16>& texcoords,
                                 const core::array<u16>& triangles);

    void updateInterpolationBuffer(s32 frame, s32 startFrame, s32 endFrame);
    //! Position and normal of vertex v in key frame k.
    core::vector3df framePosition(u32 k, u32 v) const;
    core::vector3df frameNormal(u32 k, u32 v) const;
    bool failLoad(const c8* message, io::IReadFile* file, ELOG_LEVEL level = ELL_ERROR);

    CMeshBuffer<video::S3DVertex>* InterpolationBuffer;
    //! Every key frame's vertices as the file packs them, four bytes each
    //! (x, y, z, normal index), frame after frame.
    core::array<u8> PackedFrames;
    u32 VerticesPerFrame = 0;
    core::array<SFrameTransform> FrameTransforms;
    //! The vertices the triangles use, in the order their corners first
    //! name them, and each corner's place in that list: a blend unpacks a
    //! vertex once however many corners share it.
    core::array<u16> UsedVertices;
    core::array<u16> CornerSlots;
    //! A blend of two key frames per used vertex, spread to the corners.
    core::array<core::vector3df> BlendPositions;
    core::array<core::vector3df> BlendNormals;
    core::array<core::aabbox3d<f32>> BoxList;
    core::array<SFrameData> FrameData;
    //! The first loop of each name: a search of every loop per name asked
    //! grows with the square of the frames when each is asked for.
    std::unordered_map<std::string, u32> FrameLoopByName;
    u32 FrameCount = 0;
    s32 TriangleCount = 0;
};

} // namespace scene
} // namespace duz
