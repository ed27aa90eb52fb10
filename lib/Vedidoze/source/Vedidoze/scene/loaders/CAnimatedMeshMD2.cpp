/*
 * Plays a keyframed ".md2" model as one mesh whose vertices are blended anew for each requested
 * frame. loadFile checks the header, then reads texture coordinates and triangles, lists the
 * vertices the triangles use, and only then reads the frames, which stay packed at four bytes a
 * vertex. getMesh turns a frame number, counted in quarters of a key frame, into two key frames
 * and a weight, unpacks the used vertices of both and writes the blend to the single
 * InterpolationBuffer. That buffer is shared by all callers, so each getMesh call overwrites the
 * pose of the one before. The loop queries answer in the same quarter steps that getMesh takes.
 */
#include "scene/loaders/CAnimatedMeshMD2.h"

#include "core/byteOrder.h"
#include "core/DuzAlloc.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/loaders/CBoundedReader.h"

#include <cmath>
#include <cstring>

namespace duz
{
namespace scene
{

// Unit normals picked by the fourth byte of a packed vertex. They are in the file's axis order, so
// frameNormal swaps Y and Z just as framePosition does for positions. The order of the rows is
// part of the file format: moving one would give wrong normals without any error.
const f32 Q2_VERTEX_NORMAL_TABLE[162][3] = {
    {-0.525731f, 0.000000f, 0.850651f},   {-0.442863f, 0.238856f, 0.864188f},   {-0.295242f, 0.000000f, 0.955423f},
    {-0.309017f, 0.500000f, 0.809017f},   {-0.162460f, 0.262866f, 0.951056f},   {0.000000f, 0.000000f, 1.000000f},
    {0.000000f, 0.850651f, 0.525731f},    {-0.147621f, 0.716567f, 0.681718f},   {0.147621f, 0.716567f, 0.681718f},
    {0.000000f, 0.525731f, 0.850651f},    {0.309017f, 0.500000f, 0.809017f},    {0.525731f, 0.000000f, 0.850651f},
    {0.295242f, 0.000000f, 0.955423f},    {0.442863f, 0.238856f, 0.864188f},    {0.162460f, 0.262866f, 0.951056f},
    {-0.681718f, 0.147621f, 0.716567f},   {-0.809017f, 0.309017f, 0.500000f},   {-0.587785f, 0.425325f, 0.688191f},
    {-0.850651f, 0.525731f, 0.000000f},   {-0.864188f, 0.442863f, 0.238856f},   {-0.716567f, 0.681718f, 0.147621f},
    {-0.688191f, 0.587785f, 0.425325f},   {-0.500000f, 0.809017f, 0.309017f},   {-0.238856f, 0.864188f, 0.442863f},
    {-0.425325f, 0.688191f, 0.587785f},   {-0.716567f, 0.681718f, -0.147621f},  {-0.500000f, 0.809017f, -0.309017f},
    {-0.525731f, 0.850651f, 0.000000f},   {0.000000f, 0.850651f, -0.525731f},   {-0.238856f, 0.864188f, -0.442863f},
    {0.000000f, 0.955423f, -0.295242f},   {-0.262866f, 0.951056f, -0.162460f},  {0.000000f, 1.000000f, 0.000000f},
    {0.000000f, 0.955423f, 0.295242f},    {-0.262866f, 0.951056f, 0.162460f},   {0.238856f, 0.864188f, 0.442863f},
    {0.262866f, 0.951056f, 0.162460f},    {0.500000f, 0.809017f, 0.309017f},    {0.238856f, 0.864188f, -0.442863f},
    {0.262866f, 0.951056f, -0.162460f},   {0.500000f, 0.809017f, -0.309017f},   {0.850651f, 0.525731f, 0.000000f},
    {0.716567f, 0.681718f, 0.147621f},    {0.716567f, 0.681718f, -0.147621f},   {0.525731f, 0.850651f, 0.000000f},
    {0.425325f, 0.688191f, 0.587785f},    {0.864188f, 0.442863f, 0.238856f},    {0.688191f, 0.587785f, 0.425325f},
    {0.809017f, 0.309017f, 0.500000f},    {0.681718f, 0.147621f, 0.716567f},    {0.587785f, 0.425325f, 0.688191f},
    {0.955423f, 0.295242f, 0.000000f},    {1.000000f, 0.000000f, 0.000000f},    {0.951056f, 0.162460f, 0.262866f},
    {0.850651f, -0.525731f, 0.000000f},   {0.955423f, -0.295242f, 0.000000f},   {0.864188f, -0.442863f, 0.238856f},
    {0.951056f, -0.162460f, 0.262866f},   {0.809017f, -0.309017f, 0.500000f},   {0.681718f, -0.147621f, 0.716567f},
    {0.850651f, 0.000000f, 0.525731f},    {0.864188f, 0.442863f, -0.238856f},   {0.809017f, 0.309017f, -0.500000f},
    {0.951056f, 0.162460f, -0.262866f},   {0.525731f, 0.000000f, -0.850651f},   {0.681718f, 0.147621f, -0.716567f},
    {0.681718f, -0.147621f, -0.716567f},  {0.850651f, 0.000000f, -0.525731f},   {0.809017f, -0.309017f, -0.500000f},
    {0.864188f, -0.442863f, -0.238856f},  {0.951056f, -0.162460f, -0.262866f},  {0.147621f, 0.716567f, -0.681718f},
    {0.309017f, 0.500000f, -0.809017f},   {0.425325f, 0.688191f, -0.587785f},   {0.442863f, 0.238856f, -0.864188f},
    {0.587785f, 0.425325f, -0.688191f},   {0.688191f, 0.587785f, -0.425325f},   {-0.147621f, 0.716567f, -0.681718f},
    {-0.309017f, 0.500000f, -0.809017f},  {0.000000f, 0.525731f, -0.850651f},   {-0.525731f, 0.000000f, -0.850651f},
    {-0.442863f, 0.238856f, -0.864188f},  {-0.295242f, 0.000000f, -0.955423f},  {-0.162460f, 0.262866f, -0.951056f},
    {0.000000f, 0.000000f, -1.000000f},   {0.295242f, 0.000000f, -0.955423f},   {0.162460f, 0.262866f, -0.951056f},
    {-0.442863f, -0.238856f, -0.864188f}, {-0.309017f, -0.500000f, -0.809017f}, {-0.162460f, -0.262866f, -0.951056f},
    {0.000000f, -0.850651f, -0.525731f},  {-0.147621f, -0.716567f, -0.681718f}, {0.147621f, -0.716567f, -0.681718f},
    {0.000000f, -0.525731f, -0.850651f},  {0.309017f, -0.500000f, -0.809017f},  {0.442863f, -0.238856f, -0.864188f},
    {0.162460f, -0.262866f, -0.951056f},  {0.238856f, -0.864188f, -0.442863f},  {0.500000f, -0.809017f, -0.309017f},
    {0.425325f, -0.688191f, -0.587785f},  {0.716567f, -0.681718f, -0.147621f},  {0.688191f, -0.587785f, -0.425325f},
    {0.587785f, -0.425325f, -0.688191f},  {0.000000f, -0.955423f, -0.295242f},  {0.000000f, -1.000000f, 0.000000f},
    {0.262866f, -0.951056f, -0.162460f},  {0.000000f, -0.850651f, 0.525731f},   {0.000000f, -0.955423f, 0.295242f},
    {0.238856f, -0.864188f, 0.442863f},   {0.262866f, -0.951056f, 0.162460f},   {0.500000f, -0.809017f, 0.309017f},
    {0.716567f, -0.681718f, 0.147621f},   {0.525731f, -0.850651f, 0.000000f},   {-0.238856f, -0.864188f, -0.442863f},
    {-0.500000f, -0.809017f, -0.309017f}, {-0.262866f, -0.951056f, -0.162460f}, {-0.850651f, -0.525731f, 0.000000f},
    {-0.716567f, -0.681718f, -0.147621f}, {-0.716567f, -0.681718f, 0.147621f},  {-0.525731f, -0.850651f, 0.000000f},
    {-0.500000f, -0.809017f, 0.309017f},  {-0.238856f, -0.864188f, 0.442863f},  {-0.262866f, -0.951056f, 0.162460f},
    {-0.864188f, -0.442863f, 0.238856f},  {-0.809017f, -0.309017f, 0.500000f},  {-0.688191f, -0.587785f, 0.425325f},
    {-0.681718f, -0.147621f, 0.716567f},  {-0.442863f, -0.238856f, 0.864188f},  {-0.587785f, -0.425325f, 0.688191f},
    {-0.309017f, -0.500000f, 0.809017f},  {-0.147621f, -0.716567f, 0.681718f},  {-0.425325f, -0.688191f, 0.587785f},
    {-0.162460f, -0.262866f, 0.951056f},  {0.442863f, -0.238856f, 0.864188f},   {0.162460f, -0.262866f, 0.951056f},
    {0.309017f, -0.500000f, 0.809017f},   {0.147621f, -0.716567f, 0.681718f},   {0.000000f, -0.525731f, 0.850651f},
    {0.425325f, -0.688191f, 0.587785f},   {0.587785f, -0.425325f, 0.688191f},   {0.688191f, -0.587785f, 0.425325f},
    {-0.955423f, 0.295242f, 0.000000f},   {-0.951056f, 0.162460f, 0.262866f},   {-1.000000f, 0.000000f, 0.000000f},
    {-0.850651f, 0.000000f, 0.525731f},   {-0.955423f, -0.295242f, 0.000000f},  {-0.951056f, -0.162460f, 0.262866f},
    {-0.864188f, 0.442863f, -0.238856f},  {-0.951056f, 0.162460f, -0.262866f},  {-0.809017f, 0.309017f, -0.500000f},
    {-0.864188f, -0.442863f, -0.238856f}, {-0.951056f, -0.162460f, -0.262866f}, {-0.809017f, -0.309017f, -0.500000f},
    {-0.681718f, 0.147621f, -0.716567f},  {-0.681718f, -0.147621f, -0.716567f}, {-0.850651f, 0.000000f, -0.525731f},
    {-0.688191f, 0.587785f, -0.425325f},  {-0.587785f, 0.425325f, -0.688191f},  {-0.425325f, 0.688191f, -0.587785f},
    {-0.425325f, -0.688191f, -0.587785f}, {-0.587785f, -0.425325f, -0.688191f}, {-0.688191f, -0.587785f, -0.425325f}};

// Fixed loops in whole key frames, one row per EMD2_ANIMATION_TYPE value and indexed by it, so
// rows and enum must keep the same order. Both ends are inclusive: the first loop ends at 39 and
// the next begins at 40.
const SMD2AnimationType MD2AnimationTypeList[EMAT_COUNT] = {
    {0, 39, 9},     {40, 45, 10},   {46, 53, 10},   {54, 57, 7},    {58, 61, 7},    {62, 65, 7},   {66, 71, 7},
    {72, 83, 7},    {84, 94, 7},    {95, 111, 10},  {112, 122, 7},  {123, 134, 6},  {135, 153, 10}, {154, 159, 7},
    {160, 168, 10}, {169, 172, 7},  {173, 177, 5},  {178, 183, 7},  {184, 189, 7},  {190, 197, 7}, {198, 198, 5}};

// Header fields of a ".md2" file, in file order after magic and version.
struct CAnimatedMeshMD2::SFileHeader
{
    // The skin size divides the texture coordinates in fillInterpolationBuffer, which is why
    // readHeader refuses a zero in either field.
    s32 skinWidth = 0;
    s32 skinHeight = 0;
    // Distance in bytes from one frame record to the next. It may be larger than the record's
    // contents, so readFrames seeks by it instead of reading straight on.
    s32 frameSize = 0;
    s32 numSkins = 0;
    s32 numVertices = 0;
    s32 numTexcoords = 0;
    s32 numTriangles = 0;
    s32 numGlCommands = 0;
    s32 numFrames = 0;
    // Offsets count from where the file stood when loading began, not from the start of the file,
    // so each one is added to that position before a seek.
    s32 offsetSkins = 0;
    s32 offsetTexcoords = 0;
    s32 offsetTriangles = 0;
    s32 offsetFrames = 0;
    s32 offsetGlCommands = 0;
    s32 offsetEnd = 0;
};

namespace
{

// Bytes of a frame record before its vertices: scale, translation, name.
const s64 kMD2FrameHeaderBytes = 40;
// Must equal the number of rows in Q2_VERTEX_NORMAL_TABLE, since readFrames uses it as the bound
// for the indices that frameNormal later looks up unchecked.
const u32 kMD2NormalCount = 162;

// The least and greatest byte of each of the four lanes of count packed
// vertices (x, y, z, normal index), four vertices at a time in a vector of
// sixteen bytes (GCC's and Clang's vector types: SSE2 or NEON, or plain
// bytes where the target has neither).
typedef u8 Bytes16 __attribute__((vector_size(16)));

// Finds the range in three passes: 32 bytes at a time, then 16, then single bytes. With 13
// vertices there are 52 bytes: one round of 32, one of 16 and a tail of 4. With no vertices lo
// stays 255 and hi stays 0, an inverted range; readHeader refuses such a model before it gets
// here.
void packedRange(const u8* bytes, u32 count, u8 lo[4], u8 hi[4])
{
    Bytes16 l;
    Bytes16 h;
    for (u32 k = 0; k < 16; ++k)
    {
        // 255 and 0 are the neutral starts for a least and a greatest byte: the first real byte
        // replaces them or equals them.
        l[k] = 255;
        h[k] = 0;
    }
    const u32 n = count * 4;
    u32 i = 0;
    // A second pair of accumulators lets the two halves of a 32-byte round go on without waiting
    // for each other. It starts neutral too, so merging it below changes nothing when there are
    // fewer than eight vertices.
    Bytes16 l2 = l;
    Bytes16 h2 = h;
    for (; i + 32 <= n; i += 32)
    {
        Bytes16 b;
        Bytes16 b2;
        // Copied with memcpy because a frame's bytes may start at an address that is not a
        // multiple of 16.
        std::memcpy(&b, bytes + i, 16);
        std::memcpy(&b2, bytes + i + 16, 16);
        // The comparison and the choice work byte by byte, so each of the sixteen positions keeps
        // its own least value.
        l = b < l ? b : l;
        h = b > h ? b : h;
        l2 = b2 < l2 ? b2 : l2;
        h2 = b2 > h2 ? b2 : h2;
    }
    l = l2 < l ? l2 : l;
    h = h2 > h ? h2 : h;
    for (; i + 16 <= n; i += 16)
    {
        Bytes16 b;
        std::memcpy(&b, bytes + i, 16);
        l = b < l ? b : l;
        h = b > h ? b : h;
    }
    // Sixteen positions hold four vertices, so positions c, c + 4, c + 8 and c + 12 belong to the
    // same component. They are folded into one value here.
    for (u32 c = 0; c < 4; ++c)
    {
        lo[c] = l[c];
        hi[c] = h[c];
        for (u32 k = c + 4; k < 16; k += 4)
        {
            lo[c] = l[k] < lo[c] ? l[k] : lo[c];
            hi[c] = h[k] > hi[c] ? h[k] : hi[c];
        }
    }
    // At most three vertices are left. i is a multiple of 16 at the start, so i & 3 is still the
    // component within the vertex.
    for (; i < n; ++i)
    {
        const u8 b = bytes[i];
        lo[i & 3] = b < lo[i & 3] ? b : lo[i & 3];
        hi[i & 3] = b > hi[i & 3] ? b : hi[i & 3];
    }
}

} // namespace

// The buffer exists from construction on, so material and bounding box calls work before a model
// is loaded. The mesh holds one reference to it, given back in the destructor.
CAnimatedMeshMD2::CAnimatedMeshMD2() : InterpolationBuffer(DUZ_NEW CMeshBuffer<video::S3DVertex>()) {}

CAnimatedMeshMD2::~CAnimatedMeshMD2()
{
    if (InterpolationBuffer)
        InterpolationBuffer->drop();
}

// Four steps per key frame: a model with 10 key frames reports 40 frames.
u32 CAnimatedMeshMD2::getFrameCount() const { return FrameCount << 2; }

// Blends the wanted pose into the shared buffer and returns this object itself, without an added
// reference. A caller that needs two poses at once has to copy the first before asking for the
// second.
IMesh* CAnimatedMeshMD2::getMesh(s32 frame, s32 detailLevel, s32 startFrameLoop, s32 endFrameLoop)
{
    (void)detailLevel;
    const u32 count = getFrameCount();
    // Larger frame numbers wrap round: with 40 frames, 45 becomes 5. A negative number turns into
    // a large unsigned one and is wrapped by the same line. A frame equal to count passes
    // unchanged and is held to the last key frame by the clamp in updateInterpolationBuffer.
    if (count != 0 && static_cast<u32>(frame) > count)
        frame = static_cast<s32>(static_cast<u32>(frame) % count);

    // Both ends at -1 ask for the whole model instead of one loop.
    if (startFrameLoop == -1 && endFrameLoop == -1)
    {
        startFrameLoop = 0;
        endFrameLoop = static_cast<s32>(count);
    }

    updateInterpolationBuffer(frame, startFrameLoop, endFrameLoop);
    return this;
}

// There is only one buffer, so the index is ignored. The pointer comes without an added reference.
IMeshBuffer* CAnimatedMeshMD2::getMeshBuffer(u32) const { return InterpolationBuffer; }

IMeshBuffer* CAnimatedMeshMD2::getMeshBuffer(const video::SMaterial& material) const
{
    return InterpolationBuffer->Material == material ? InterpolationBuffer : nullptr;
}

void CAnimatedMeshMD2::setMaterialFlag(video::E_MATERIAL_FLAG flag, bool newvalue)
{
    InterpolationBuffer->Material.setFlag(flag, newvalue);
}

const core::aabbox3d<f32>& CAnimatedMeshMD2::getBoundingBox() const { return InterpolationBuffer->BoundingBox; }

// Holds only until the next successful blend, which puts the box of the blended pose in its place.
void CAnimatedMeshMD2::setBoundingBox(const core::aabbox3d<f32>& box) { InterpolationBuffer->BoundingBox = box; }

// Scales and moves the three position bytes of vertex v in key frame k. Bytes 10, 20, 30 with
// scale 0.5 on every axis and translation 1, 2, 3 give 6, 12, 18 in file order, returned as (6,
// 18, 12). Neither index is checked: k must be below FrameCount and v below VerticesPerFrame.
core::vector3df CAnimatedMeshMD2::framePosition(u32 k, u32 v) const
{
    const u8* packed = &PackedFrames[(k * VerticesPerFrame + v) * 4];
    const SFrameTransform& t = FrameTransforms[k];
    // File Y and Z are swapped for the engine.
    return core::vector3df(static_cast<f32>(packed[0]) * t.scale[0] + t.translate[0],
                           static_cast<f32>(packed[2]) * t.scale[2] + t.translate[2],
                           static_cast<f32>(packed[1]) * t.scale[1] + t.translate[1]);
}

// The table lookup relies on readFrames having refused every frame with a normal index past the
// table.
core::vector3df CAnimatedMeshMD2::frameNormal(u32 k, u32 v) const
{
    const f32* n = Q2_VERTEX_NORMAL_TABLE[PackedFrames[(k * VerticesPerFrame + v) * 4 + 3]];
    return core::vector3df(n[0], n[2], n[1]);
}

// Splits frame into a key frame (frame >> 2) and a weight (the low two bits as quarters). Frame 7
// lies between key frames 1 and 2 at weight 0.75. In a loop from 0 to 159, frame 159 starts at key
// frame 39; its successor 40 is past 159 >> 2 = 39, so it blends towards key frame 0. The size
// checks at the top also keep a partly loaded model from being blended.
void CAnimatedMeshMD2::updateInterpolationBuffer(s32 frame, s32 startFrame, s32 endFrame)
{
    // Nothing to blend before a model is loaded.
    if (FrameCount == 0 || FrameTransforms.size() != FrameCount || BoxList.size() != FrameCount)
        return;

    s32 firstFrame;
    s32 secondFrame;
    f32 div;
    // A loop of a single frame is a still pose: both key frames are the same, so the weight makes
    // no difference to the result.
    if (endFrame == startFrame)
    {
        firstFrame = frame >> 2;
        secondFrame = firstFrame;
        div = 1.0f;
    }
    else
    {
        firstFrame = frame >> 2;
        secondFrame = firstFrame + 1;
        // Past the loop's last key frame the blend wraps to its first.
        if (static_cast<u32>(secondFrame) > static_cast<u32>(endFrame >> 2))
            secondFrame = startFrame >> 2;
        div = static_cast<f32>(frame & 3) * 0.25f;
    }

    // Both key frames stay inside the model, whatever the loop asked for
    // (a negative loop start included).
    const s32 last = static_cast<s32>(FrameCount) - 1;
    // framePosition and frameNormal index the frame store directly, so this clamp is what keeps
    // their reads inside it.
    firstFrame = firstFrame < 0 ? 0 : (firstFrame > last ? last : firstFrame);
    secondFrame = secondFrame < 0 ? 0 : (secondFrame > last ? last : secondFrame);
    const u32 first = static_cast<u32>(firstFrame);
    const u32 second = static_cast<u32>(secondFrame);

    // Each used vertex blended once, then copied to every corner on it.
    const u32 used = UsedVertices.size();
    // Sized for the vertices in use, not for the corners. A vertex shared by six corners is
    // unpacked and blended once and copied six times below.
    BlendPositions.set_used(used);
    BlendNormals.set_used(used);
    for (u32 u = 0; u < used; ++u)
    {
        const u32 v = UsedVertices[u];
        const core::vector3df p0 = framePosition(first, v);
        const core::vector3df p1 = framePosition(second, v);
        const core::vector3df n0 = frameNormal(first, v);
        const core::vector3df n1 = frameNormal(second, v);
        BlendPositions[u] = p0 + (p1 - p0) * div;
        BlendNormals[u] = n0 + (n1 - n0) * div;
    }
    core::array<video::S3DVertex>& target = InterpolationBuffer->Vertices;
    // Takes the shorter of the two lengths, so a target whose vertex array was changed from
    // outside is not written past its end.
    u32 n = CornerSlots.size();
    if (target.size() < n)
        n = target.size();
    for (u32 i = 0; i < n; ++i)
    {
        const u32 u = CornerSlots[i];
        target[i].Pos = BlendPositions[u];
        target[i].Normal = BlendNormals[u];
    }

    const core::aabbox3d<f32>& a = BoxList[first];
    const core::aabbox3d<f32>& b = BoxList[second];
    core::aabbox3d<f32> box;
    // Blending the two boxes with the vertices' weight is enough: each vertex lies within its box
    // in both key frames, so its blend lies within the blended box, and no pass over the vertices
    // is needed.
    box.MinEdge = a.MinEdge * (1.0f - div) + b.MinEdge * div;
    box.MaxEdge = a.MaxEdge * (1.0f - div) + b.MaxEdge * div;
    InterpolationBuffer->setBoundingBox(box);
    InterpolationBuffer->setDirty(EBT_VERTEX_AND_INDEX);
}

// Always returns false, so a reader can log its reason and fail in a single return statement. The
// file must not be null; loadFile checks that before anything can fail.
bool CAnimatedMeshMD2::failLoad(const c8* message, io::IReadFile* file, ELOG_LEVEL level)
{
    os::Printer::log(message, file->getFileName(), level);
    return false;
}

bool CAnimatedMeshMD2::loadFile(io::IReadFile* file)
{
    if (!file)
        return false;

    CBoundedReader in(file);
    // Taken before any read, as all offsets in the header are relative to this position.
    const s64 start = in.tell();
    SFileHeader h;
    if (!readHeader(in, h, file))
        return false;

    TriangleCount = h.numTriangles;
    FrameData.clear();
    FrameLoopByName.clear();
    BoxList.clear();
    FrameTransforms.clear();
    PackedFrames.clear();
    UsedVertices.clear();
    CornerSlots.clear();
    // Set before the frames are read. If reading stops early, BoxList holds fewer entries than
    // FrameCount, and the blend and calculateBoundingBox then return without touching frame data.
    FrameCount = static_cast<u32>(h.numFrames);

    core::array<s16> texcoords; // s, t pairs
    core::array<u16> triangles; // three vertex indices, then three texture coordinate indices
    if (!readTexcoords(in, start, h, texcoords, file) || !readTriangles(in, start, h, triangles, file))
        return false;
    // Needs triangles already checked against the vertex count, because it uses their indices
    // without a check of its own.
    listUsedVertices(triangles, static_cast<u32>(h.numVertices));
    if (!readFrames(in, start, h, file))
        return false;
    fillInterpolationBuffer(h, texcoords, triangles);
    // Comes last because it unpacks frame data for the vertices in UsedVertices, so both must be
    // filled.
    calculateBoundingBox();
    return true;
}

// Reads the header and checks its counts against each other and against the file, so that later
// steps can size arrays by them. The reader is left at the frames, which does no harm: each later
// step seeks to its own block first.
bool CAnimatedMeshMD2::readHeader(CBoundedReader& in, SFileHeader& h, io::IReadFile* file)
{
    const s64 start = in.tell();
    c8 magic[4] = {0, 0, 0, 0};
    s32 version = 0;
    // The order here is the order in the file, as the loop below fills one field after another.
    s32* const fields[] = {&h.skinWidth,   &h.skinHeight,      &h.frameSize,       &h.numSkins,
                           &h.numVertices, &h.numTexcoords,    &h.numTriangles,    &h.numGlCommands,
                           &h.numFrames,   &h.offsetSkins,     &h.offsetTexcoords, &h.offsetTriangles,
                           &h.offsetFrames, &h.offsetGlCommands, &h.offsetEnd};
    bool headerRead = in.readBytes(magic, 4) && in.readS32(version);
    for (s32* field : fields)
        headerRead = headerRead && in.readS32(*field);
    if (!headerRead || magic[0] != 'I' || magic[1] != 'D' || magic[2] != 'P' || magic[3] != '2' || version != 8)
        return failLoad("MD2 Loader: Wrong file header", file, ELL_WARNING);

    // The counts must describe a model that fits the file and one buffer,
    // checked before anything is sized by them.
    if (h.numFrames < 0 || h.numVertices < 0 || h.numTexcoords < 0 || h.numTriangles < 0 || h.frameSize < 0)
        return failLoad("MD2 Loader: Negative count in the header.", file);
    if (h.numFrames == 0 || h.numVertices == 0 || h.skinWidth == 0 || h.skinHeight == 0)
        return failLoad("MD2 Loader: No frames, no vertices or no skin size.", file);
    // Every triangle corner becomes a vertex of its own, so the limit applies to three times the
    // triangle count. It also lets corner numbers fit the 16-bit indices.
    if (static_cast<u64>(h.numTriangles) * 3 > kMaxBufferVertices)
        return failLoad("MD2 Loader: Too many vertices for one mesh buffer.", file);
    // With 100 vertices a record needs at least 40 + 400 = 440 bytes. Together with the canRead
    // check below, this bounds the packed vertices by the size of the file.
    if (static_cast<s64>(h.frameSize) < kMD2FrameHeaderBytes + 4 * static_cast<s64>(h.numVertices))
        return failLoad("MD2 Loader: Frame records too small for their vertices.", file);
    // Widened to 64 bits before multiplying, so large counts cannot wrap round and slip under the
    // limit.
    if (static_cast<u64>(h.numFrames) * static_cast<u64>(h.numTriangles) * 3 > kMaxKeptVertices)
        return failLoad("MD2 Loader: Too many vertices over all frames.", file);
    if (!in.seek(start + h.offsetFrames) || !in.canRead(h.numFrames, h.frameSize))
        return failLoad("MD2 Loader: Frames run past the end of the file.", file);
    return true;
}

bool CAnimatedMeshMD2::readTexcoords(CBoundedReader& in, s64 start, const SFileHeader& h,
                                     core::array<s16>& texcoords, io::IReadFile* file)
{
    // canRead bounds the count by the bytes present before the arrays are sized by it. Each entry
    // is two 16-bit values, hence four bytes.
    if (!in.seek(start + h.offsetTexcoords) || h.numTexcoords == 0 || !in.canRead(h.numTexcoords, 4))
        return failLoad("MD2 Loader: Error reading TextureCoords.", file);
    core::array<u8> block;
    block.set_used(static_cast<u32>(h.numTexcoords) * 4);
    texcoords.set_used(static_cast<u32>(h.numTexcoords) * 2);
    if (block.size() != texcoords.size() * 2 || !in.readBytes(block.pointer(), block.size()))
        return failLoad("MD2 Loader: Error reading TextureCoords.", file);
    for (u32 i = 0; i < texcoords.size(); ++i)
        texcoords[i] = static_cast<s16>(core::le16(&block[i * 2]));
    return true;
}

bool CAnimatedMeshMD2::readTriangles(CBoundedReader& in, s64 start, const SFileHeader& h,
                                     core::array<u16>& triangles, io::IReadFile* file)
{
    // Twelve bytes per triangle: six 16-bit indices. A model without triangles is refused here.
    if (!in.seek(start + h.offsetTriangles) || h.numTriangles == 0 || !in.canRead(h.numTriangles, 12))
        return failLoad("MD2 Loader: Error reading triangles.", file);
    core::array<u8> block;
    block.set_used(static_cast<u32>(h.numTriangles) * 12);
    triangles.set_used(static_cast<u32>(h.numTriangles) * 6);
    if (block.size() != triangles.size() * 2 || !in.readBytes(block.pointer(), block.size()))
        return failLoad("MD2 Loader: Error reading triangles.", file);
    for (u32 i = 0; i < triangles.size(); ++i)
        triangles[i] = core::le16(&block[i * 2]);
    // Checked once for every corner, so listUsedVertices and fillInterpolationBuffer can index
    // with these values directly.
    for (u32 t = 0; t < triangles.size(); t += 6)
        for (u32 c = 0; c < 3; ++c)
            if (triangles[t + c] >= static_cast<u32>(h.numVertices) ||
                triangles[t + 3 + c] >= static_cast<u32>(h.numTexcoords))
                return failLoad("MD2 Loader: Triangle index out of range.", file);
    return true;
}

// The vertices the corners use, each listed once in the order a corner
// first names it. Indices are 16-bit, so only the first 65536 vertices can
// be named.
void CAnimatedMeshMD2::listUsedVertices(const core::array<u16>& triangles, u32 vertexCount)
{
    // Six values per triangle describe three corners, so halving the size gives the corner count.
    const u32 corners = triangles.size() / 2;
    const u32 nameable = vertexCount < kMaxBufferVertices ? vertexCount : kMaxBufferVertices;
    core::array<u32> slotOf;
    slotOf.set_used(nameable);
    // kMaxBufferVertices marks a vertex with no slot yet. It cannot be mistaken for a real slot:
    // slots stay below the corner count, which readHeader holds to that same limit.
    for (u32 v = 0; v < nameable; ++v)
        slotOf[v] = kMaxBufferVertices;
    CornerSlots.set_used(corners);
    UsedVertices.set_used(nameable < corners ? nameable : corners);
    u32 used = 0;
    u32 corner = 0;
    // Triangles 5, 2, 7 and 7, 2, 9 give UsedVertices 5, 2, 7, 9 and CornerSlots 0, 1, 2, 2, 1, 3.
    for (u32 t = 0; t < triangles.size(); t += 6)
        for (u32 c = 0; c < 3; ++c)
        {
            const u32 vi = triangles[t + c];
            if (slotOf[vi] == kMaxBufferVertices)
            {
                slotOf[vi] = used;
                UsedVertices[used++] = static_cast<u16>(vi);
            }
            CornerSlots[corner++] = static_cast<u16>(slotOf[vi]);
        }
    // The array was sized for the largest possible result; now it is cut to the slots in use,
    // since its size drives the blending loop.
    UsedVertices.set_used(used);
}

// Frames, each record at its own place so that padding is skipped. A
// frame's vertices are kept as packed, straight from the file (their bytes
// are in it, checked with the header, so the store is no larger than the
// file); blending unpacks the two frames it needs.
bool CAnimatedMeshMD2::readFrames(CBoundedReader& in, s64 start, const SFileHeader& h, io::IReadFile* file)
{
    VerticesPerFrame = static_cast<u32>(h.numVertices);
    const u32 frameBytes = VerticesPerFrame * 4;
    PackedFrames.set_used(static_cast<u32>(h.numFrames) * frameBytes);
    FrameTransforms.set_used(static_cast<u32>(h.numFrames));
    BoxList.reallocate(static_cast<u32>(h.numFrames));
    if (PackedFrames.size() != static_cast<u32>(h.numFrames) * frameBytes)
        return failLoad("MD2 Loader: Out of memory for the frames.", file);
    for (s32 i = 0; i < h.numFrames; ++i)
    {
        SFrameTransform& transform = FrameTransforms[static_cast<u32>(i)];
        c8 name[16];
        bool ok = in.seek(start + h.offsetFrames + static_cast<s64>(i) * h.frameSize);
        // Each read is tried only if those before it succeeded, so a single test of ok after the
        // last one covers the whole record.
        for (f32& s : transform.scale)
            ok = ok && in.readF32(s);
        for (f32& t : transform.translate)
            ok = ok && in.readF32(t);
        ok = ok && in.readBytes(name, 16);
        u8* const packed = PackedFrames.pointer() + static_cast<u32>(i) * frameBytes;
        ok = ok && in.readBytes(packed, frameBytes);
        if (!ok)
            return failLoad("MD2 Loader: Frames run past the end of the file.", file);
        // A frame with an empty name joins no named loop, but it is still stored and can be shown
        // by its number.
        if (name[0])
            nameFrame(name, i);

        u8 lo[4];
        u8 hi[4];
        packedRange(packed, VerticesPerFrame, lo, hi);
        // Lane 3 holds the normal indices, so its greatest byte alone decides for all vertices of
        // the frame.
        if (hi[3] >= kMD2NormalCount)
            return failLoad("MD2 Loader: Normal index out of range.", file);
        // Added only once the frame has passed every check, so BoxList reaches FrameCount entries
        // only when all frames are good.
        BoxList.push_back(frameBox(static_cast<u32>(i), lo, hi));
    }
    return true;
}

// Gathers neighbouring frames of one name into a loop. Must be called in ascending frame order,
// since it compares with the last loop only. Frames 40 to 45 named "run1" to "run6" all shorten to
// "run" and give one loop with begin 40 and end 45.
void CAnimatedMeshMD2::nameFrame(const c8 name[16], s32 i)
{
    // The letters before the frame number name the animation.
    u32 letters = 0;
    // The name need not end in a zero byte when it fills all 16 characters, so the length is
    // tested before the character is read.
    while (letters < 16 && name[letters] && !(name[letters] >= '0' && name[letters] <= '9'))
        ++letters;
    const core::stringc frameName(name, letters);
    if (!FrameData.empty() && FrameData.getLast().name == frameName)
    {
        ++FrameData.getLast().end;
        return;
    }
    SFrameData fd;
    fd.name = frameName;
    fd.begin = i;
    fd.end = i;
    fd.fps = 7;
    // emplace leaves an existing entry alone: if a name comes back after another loop, a search by
    // name still finds the first one, while the later one is reached by its number. The stored
    // index is the size before push_back, which is the place the new loop takes.
    FrameLoopByName.emplace(std::string(frameName.c_str()), FrameData.size());
    FrameData.push_back(fd);
}

core::aabbox3d<f32> CAnimatedMeshMD2::frameBox(u32 i, const u8 lo[4], const u8 hi[4]) const
{
    // Unpacking is monotonic in each byte, so with finite factors the box's
    // corners are the unpacked least and greatest bytes; anything else (a
    // NaN or an infinite factor) takes every vertex as it comes.
    const f32* sc = FrameTransforms[i].scale;
    const f32* tr = FrameTransforms[i].translate;
    core::aabbox3d<f32> box;
    if (std::isfinite(sc[0]) && std::isfinite(sc[1]) && std::isfinite(sc[2]) && std::isfinite(tr[0]) &&
        std::isfinite(tr[1]) && std::isfinite(tr[2]))
    {
        f32 least[3];
        f32 greatest[3];
        for (u32 c = 0; c < 3; ++c)
        {
            const f32 fromLo = static_cast<f32>(lo[c]) * sc[c] + tr[c];
            const f32 fromHi = static_cast<f32>(hi[c]) * sc[c] + tr[c];
            // A negative scale turns the order round. Bytes 10 and 200 with scale -0.5 and
            // translation 5 unpack to 0 and -95, so the greatest byte gives the least coordinate.
            least[c] = sc[c] >= 0.0f ? fromLo : fromHi;
            greatest[c] = sc[c] >= 0.0f ? fromHi : fromLo;
        }
        // Y and Z trade places, as in framePosition, so that the box matches the unpacked
        // vertices.
        box.MinEdge.set(least[0], least[2], least[1]);
        box.MaxEdge.set(greatest[0], greatest[2], greatest[1]);
        return box;
    }
    // Starts from vertex 0, which exists because readHeader refuses a model without vertices. The
    // frame's packed bytes and factors must already be stored.
    box.reset(framePosition(i, 0));
    for (u32 v = 1; v < VerticesPerFrame; ++v)
        box.addInternalPoint(framePosition(i, v));
    return box;
}

// A vertex per corner: texture coordinates belong to the corners and stay
// through every frame; getMesh fills in positions and normals.
void CAnimatedMeshMD2::fillInterpolationBuffer(const SFileHeader& h, const core::array<s16>& texcoords,
                                               const core::array<u16>& triangles)
{
    const u32 corners = triangles.size() / 2;
    InterpolationBuffer->Indices.clear();
    InterpolationBuffer->Indices.set_used(corners);
    // Corners are not shared between triangles, so the index list simply counts up.
    for (u32 k = 0; k < InterpolationBuffer->Indices.size(); ++k)
        InterpolationBuffer->Indices[k] = static_cast<u16>(k);

    const f32 scaleS = 1.0f / static_cast<f32>(h.skinWidth);
    const f32 scaleT = 1.0f / static_cast<f32>(h.skinHeight);
    core::array<video::S3DVertex>& vertices = InterpolationBuffer->Vertices;
    vertices.clear();
    vertices.set_used(corners);
    for (u32 k = 0; k < vertices.size(); ++k)
    {
        // Finds the corner's texture coordinate index behind the triangle's three vertex indices.
        // Corner 4 is the second corner of triangle 1: 1 * 6 + 3 + 1 = 10.
        const u32 ti = triangles[(k / 3) * 6 + 3 + k % 3];
        video::S3DVertex vertex;
        vertex.Color = video::SColor(255, 255, 255, 255);
        // Half a texel is added to aim at the texel's centre: s = 0 on a skin 256 wide gives 0.5 /
        // 256 = 0.001953125.
        vertex.TCoords.X = (static_cast<f32>(texcoords[ti * 2]) + 0.5f) * scaleS;
        vertex.TCoords.Y = (static_cast<f32>(texcoords[ti * 2 + 1]) + 0.5f) * scaleT;
        vertices[k] = vertex;
    }
}

// Gives the buffer a box before the first blend. It starts as a point at the origin, so the origin
// is always inside, and grows by the used vertices of key frame 1, or of key frame 0 if there is
// no other.
void CAnimatedMeshMD2::calculateBoundingBox()
{
    InterpolationBuffer->BoundingBox.reset(0, 0, 0);
    if (FrameCount == 0 || FrameTransforms.size() != FrameCount || BoxList.size() != FrameCount)
        return;
    const u32 frame = FrameCount > 1 ? 1 : 0;
    for (u32 u = 0; u < UsedVertices.size(); ++u)
        InterpolationBuffer->BoundingBox.addInternalPoint(framePosition(frame, UsedVertices[u]));
}

// Converts a table row to quarter steps. Key frames 40 to 45 at rate 10 become 160 to 183 at rate
// 40; the added 3 takes in the steps that follow the last key frame. A type out of range leaves
// the outputs as they were, so callers should set them beforehand.
void CAnimatedMeshMD2::getFrameLoop(EMD2_ANIMATION_TYPE type, s32& outBegin, s32& outEnd, s32& outFPS) const
{
    if (static_cast<s32>(type) < 0 || static_cast<s32>(type) >= static_cast<s32>(EMAT_COUNT))
        return;
    outBegin = MD2AnimationTypeList[type].begin << 2;
    outEnd = (MD2AnimationTypeList[type].end << 2) + 3;
    outFPS = MD2AnimationTypeList[type].fps << 2;
}

// Looks up a loop that nameFrame built from this model's own frame names, with the same conversion
// as above. The name must match exactly, without the frame digits. The outputs are written only
// when the result is true.
bool CAnimatedMeshMD2::getFrameLoop(const c8* name, s32& outBegin, s32& outEnd, s32& outFPS) const
{
    if (!name)
        return false;
    const auto found = FrameLoopByName.find(std::string(name));
    if (found != FrameLoopByName.end())
    {
        const SFrameData& loop = FrameData[found->second];
        outBegin = loop.begin << 2;
        outEnd = (loop.end << 2) + 3;
        outFPS = loop.fps << 2;
        return true;
    }
    return false;
}

s32 CAnimatedMeshMD2::getAnimationCount() const { return static_cast<s32>(FrameData.size()); }

// The text belongs to the stored loop, so the pointer must not be kept past another loadFile,
// which clears the loops. A number out of range gives null.
const c8* CAnimatedMeshMD2::getAnimationName(s32 nr) const
{
    if (nr < 0 || static_cast<u32>(nr) >= FrameData.size())
        return nullptr;
    return FrameData[static_cast<u32>(nr)].name.c_str();
}

} // namespace scene
} // namespace duz
