/*
 * Loads an MD3 model and poses it at a time between two key frames. loadModelFile reads tags and
 * surfaces into Mesh, which keeps every key frame, then builds one drawable buffer per surface in
 * MeshIPol. getMesh turns a frame number into two key frames and a fraction, and overwrites
 * MeshIPol and TagListIPol with the blend. Those two are shared by all callers, so a pose lasts
 * until another time is asked for. Loading comes first and appends to what Mesh holds, so it
 * belongs on a fresh object.
 */
#include "scene/loaders/CAnimatedMeshMD3.h"

#include "core/DuzAlloc.h"
#include "core/byteOrder.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/SMesh.h"
#include "scene/loaders/CBoundedReader.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

// Sizes of the file's packed records, used to hold counts against the bytes left. A surface header
// is 4 + 64 + 10 × 4 = 108 bytes, a tag 64 + 12 + 36 = 112, a skin 64 + 4 = 68 and a frame vertex
// 3 × 2 + 2 = 8.
const s64 kMD3HeaderBytes = 108;
const s64 kMD3TagBytes = 112;
const s64 kMD3SkinBytes = 68;
const s64 kMD3FrameVertexBytes = 8;
// Frame positions are 16-bit fixed point in 1/64 units: a stored 96 is 1.5.
const f32 kMD3PositionScale = 0.015625f;

// Fills the fields in the order of the pointers, so that order must be the file's and count must
// match the array's length. Fields after a failed read keep their old values.
bool readMd3Ints(CBoundedReader& in, s32* const* fields, u32 count)
{
    for (u32 i = 0; i < count; ++i)
        if (!in.readS32(*fields[i]))
            return false;
    return true;
}

// The normal of a frame vertex's two angle bytes.
core::vector3df md3Normal(const SMD3Vertex& v)
{
    const f32 pi = 3.1415927f;
    // 255 stands for the full turn, so bytes 0 and 255 give the same angle. The result is already
    // in engine axes: with a first byte of 0 it is (0, 1, 0), straight up.
    const f32 alpha = (2.0f * static_cast<f32>(v.normal[0]) * pi) / 255.0f;
    const f32 beta = (2.0f * static_cast<f32>(v.normal[1]) * pi) / 255.0f;
    return core::vector3df(std::cos(beta) * std::sin(alpha), std::cos(alpha), std::sin(alpha) * std::sin(beta));
}

} // namespace

// Both meshes exist from the start, which lets getBoundingBox use MeshIPol without a test even
// before a model is loaded.
CAnimatedMeshMD3::CAnimatedMeshMD3() : Mesh(DUZ_NEW SMD3Mesh()), MeshIPol(DUZ_NEW SMesh()) {}

CAnimatedMeshMD3::~CAnimatedMeshMD3()
{
    if (Mesh)
        Mesh->drop();
    if (MeshIPol)
        MeshIPol->drop();
}

// The box belongs to the pose getMesh built last, not to the whole animation.
const core::aabbox3d<f32>& CAnimatedMeshMD3::getBoundingBox() const { return MeshIPol->BoundingBox; }

// Counts sub-frames, not key frames: 10 key frames at a shift of 2 give 40. The shift is done in
// 64 bits and capped, so a large count cannot wrap to a small one.
u32 CAnimatedMeshMD3::getFrameCount() const
{
    const s32 frames = Mesh ? Mesh->MD3Header.numFrames : 0;
    if (frames <= 0)
        return 0;
    const u64 count = static_cast<u64>(frames) << IPolShift;
    return count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(count);
}

// A shift above kMaxShift is ignored and the old one stays; the loop mode is taken either way.
void CAnimatedMeshMD3::setInterpolationShift(u32 shift, u32 loopMode)
{
    if (shift <= kMaxShift)
        IPolShift = shift;
    LoopMode = loopMode;
}

// Calls getMesh for its side effect of filling TagListIPol. The list stays this object's, and the
// next blend overwrites it.
SMD3QuaterionTagList* CAnimatedMeshMD3::getTagList(s32 frame, s32 detailLevel, s32 startFrameLoop,
                                                   s32 endFrameLoop)
{
    if (!Mesh)
        return nullptr;
    getMesh(frame, detailLevel, startFrameLoop, endFrameLoop);
    return &TagListIPol;
}

// Frame and loop bounds are in sub-frames. The returned mesh is the same object each time,
// rewritten in place and still owned here.
IMesh* CAnimatedMeshMD3::getMesh(s32 frame, s32 detailLevel, s32 startFrameLoop, s32 endFrameLoop)
{
    (void)detailLevel;
    if (!Mesh)
        return nullptr;

    // The same time as last asked: the mesh is already there (the shift and
    // loop mode are not part of the question).
    if (Current.Frame == frame && Current.StartFrameLoop == startFrameLoop && Current.EndFrameLoop == endFrameLoop)
        return MeshIPol;

    const s64 frames = Mesh->MD3Header.numFrames;
    if (frames <= 0)
        return MeshIPol;
    const s64 lastFrame = frames - 1;

    // The loop, held inside the model's key frames.
    s64 start = static_cast<s64>(startFrameLoop) >> IPolShift;
    if (start < 0)
        start = 0;
    if (start > lastFrame)
        start = lastFrame;
    // A negative end means the last key frame.
    s64 end = endFrameLoop < 0 ? lastFrame : static_cast<s64>(endFrameLoop) >> IPolShift;
    if (end > lastFrame)
        end = lastFrame;
    // Keeps the loop at least one key frame long, so the modulus below is never zero.
    if (end < start)
        end = start;

    // Splits the time into a key frame and a fraction after moving it back half a key frame. At a
    // shift of 2, frame 7 gives time 5, so key 1 and t = 1/4. Masking the unsigned value keeps the
    // fraction positive for negative times, in step with the shift, which rounds down: time -1 is
    // key -1 with t = 3/4.
    const s64 mask = static_cast<s64>(1) << IPolShift;
    const s64 time = static_cast<s64>(frame) - mask / 2;
    const f32 t = static_cast<f32>(static_cast<u64>(time) & static_cast<u64>(mask - 1)) / static_cast<f32>(mask);
    const s64 key = time >> IPolShift;

    s64 frameA;
    s64 frameB;
    // With a loop of 2 to 5, key 7 wraps to 2 + 5 % 4 = 3, and key 5 blends towards 2, closing the
    // circle.
    if (LoopMode)
    {
        // Before the loop: coming round from its end; past it: wrapped in.
        if (key < start)
            frameA = end;
        else if (key > end)
            frameA = start + (key - start) % (end - start + 1);
        else
            frameA = key;
        frameB = frameA < end ? frameA + 1 : start;
    }
    else
    {
        // Without looping, keys are held at the loop's ends, and at the end both frames are the
        // same, so the pose stands still whatever t is.
        frameA = key < start ? start : (key > end ? end : key);
        frameB = frameA + 1 < end ? frameA + 1 : end;
    }

    // The two lists run in parallel: loadModelFile adds one target buffer per surface, in the same
    // order.
    for (u32 i = 0; i < Mesh->Buffer.size() && i < MeshIPol->getMeshBufferCount(); ++i)
        buildVertexArray(static_cast<u32>(frameA), static_cast<u32>(frameB), t, Mesh->Buffer[i],
                         MeshIPol->getMeshBuffer(i));
    // Has to follow the loop, in which buildVertexArray renews each buffer's own box.
    MeshIPol->recalculateBoundingBox();

    buildTagArray(static_cast<u32>(frameA), static_cast<u32>(frameB), t);

    // Noted only once the blend is done, since a match here makes the next call skip all the work.
    Current.Frame = frame;
    Current.StartFrameLoop = startFrameLoop;
    Current.EndFrameLoop = endFrameLoop;
    return MeshIPol;
}

// Sets up what no frame changes: colour, texture coordinates and indices. Positions and normals
// wait for buildVertexArray. The caller receives the reference and must drop it.
IMeshBuffer* CAnimatedMeshMD3::createMeshBuffer(const SMD3MeshBuffer* source)
{
    CMeshBuffer<video::S3DVertex>* dest = DUZ_NEW CMeshBuffer<video::S3DVertex>();
    const u32 vertices = static_cast<u32>(source->MeshHeader.numVertices);
    dest->Vertices.reallocate(vertices);
    for (u32 i = 0; i < vertices; ++i)
    {
        video::S3DVertex v;
        v.Color = video::SColor(255, 255, 255, 255);
        v.TCoords.X = source->Tex[i].u;
        v.TCoords.Y = source->Tex[i].v;
        dest->Vertices.push_back(v);
    }
    dest->Indices.reallocate(source->Indices.size());
    // Narrowing to 16 bits relies on loadModelFile, which has held each index below numVertices
    // and numVertices to kMaxBufferVertices.
    for (u32 i = 0; i < source->Indices.size(); ++i)
        dest->Indices.push_back(static_cast<u16>(source->Indices[i]));
    return dest;
}

// Blends one surface from frameA (t = 0) towards frameB. Vertices lie frame after frame, so with
// 100 vertices key frame 2 begins at 200.
void CAnimatedMeshMD3::buildVertexArray(u32 frameA, u32 frameB, f32 t, const SMD3MeshBuffer* source,
                                        IMeshBuffer* target)
{
    const u32 count = static_cast<u32>(source->MeshHeader.numVertices);
    const u32 baseA = frameA * count;
    const u32 baseB = frameB * count;
    // When either frame or the target is too short, the target keeps its previous contents.
    if (target->getVertexCount() < count || source->Vertices.size() < baseA + count ||
        source->Vertices.size() < baseB + count)
        return;
    // The cast holds because createMeshBuffer makes every target with S3DVertex vertices.
    video::S3DVertex* dest = static_cast<video::S3DVertex*>(target->getVertices());
    for (u32 i = 0; i < count; ++i)
    {
        // Stored x values of 64 and 128 at t = 0.5 give (64 + 64 × 0.5) / 64 = 1.5. The 16-bit
        // operands widen before the subtraction, so even a difference of 65535 fits.
        const SMD3Vertex& a = source->Vertices[baseA + i];
        const SMD3Vertex& b = source->Vertices[baseB + i];
        // File y and z swap for the engine; the differences stay integers.
        dest[i].Pos.X = (a.position[0] + static_cast<f32>(b.position[0] - a.position[0]) * t) * kMD3PositionScale;
        dest[i].Pos.Y = (a.position[2] + static_cast<f32>(b.position[2] - a.position[2]) * t) * kMD3PositionScale;
        dest[i].Pos.Z = (a.position[1] + static_cast<f32>(b.position[1] - a.position[1]) * t) * kMD3PositionScale;
        const core::vector3df na = md3Normal(a);
        const core::vector3df nb = md3Normal(b);
        dest[i].Normal = na + (nb - na) * t;
    }
    target->recalculateBoundingBox();
}

// Pairs tags by their place in each frame without comparing names. Positions blend linearly and
// rotations by slerp. Names in TagListIPol are left as loadModelFile copied them from frame 0.
void CAnimatedMeshMD3::buildTagArray(u32 frameA, u32 frameB, f32 t)
{
    const u32 tags = static_cast<u32>(Mesh->MD3Header.numTags);
    const SMD3QuaterionTagList& source = Mesh->TagList;
    if (source.size() < (frameA + 1) * tags || source.size() < (frameB + 1) * tags || TagListIPol.size() < tags)
        return;
    for (u32 i = 0; i < tags; ++i)
    {
        const SMD3QuaterionTag& a = source[frameA * tags + i];
        const SMD3QuaterionTag& b = source[frameB * tags + i];
        SMD3QuaterionTag& d = TagListIPol[i];
        d.position = a.position + (b.position - a.position) * t;
        d.rotation.slerp(a.rotation, b.rotation, t);
    }
}

// Turns a tag's three file axes into a unit quaternion in engine axes. Unit file axes (1,0,0),
// (0,1,0), (0,0,1) make m the identity, with trace 3, s = 2 and the result (0, 0, 0, 1).
core::quaternion CAnimatedMeshMD3::rotationOfTagAxes(const f32 fileAxes[9])
{
    // Exporters write scaled axes (a model scaled in the editor): the
    // rotation rule below holds only for unit axes.
    f32 axes[9];
    for (u32 a = 0; a < 3; ++a)
    {
        // An axis of zero or non-finite length is passed on undivided; the test at the end catches
        // a result that is unusable.
        const f32* v = fileAxes + 3 * a;
        const f32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (u32 c = 0; c < 3; ++c)
            axes[3 * a + c] = length > 0.0f && std::isfinite(length) ? v[c] / length : v[c];
    }
    // Rows of the matrix a node applies are the images of its unit axes:
    // engine X is the file's forward axis, engine Y its up axis and engine Z
    // its left axis, each with y and z swapped.
    const f32 m[16] = {axes[0], axes[2], axes[1], 0, axes[6], axes[8], axes[7], 0,
                       axes[3], axes[5], axes[4], 0, 0,       0,       0,       1};
    core::quaternion q;
    const f32 trace = m[0] + m[5] + m[10];
    // The branches solve first for the component that is surely not small, since s becomes a
    // divisor. A half turn about X has the diagonal 1, -1, -1 and trace -1, which the first
    // formula cannot take; the X branch gets s = 2 and (1, 0, 0, 0).
    if (trace > 0.0f)
    {
        const f32 s = std::sqrt(trace + 1.0f);
        const f32 k = 0.5f / s;
        q.set((m[9] - m[6]) * k, (m[2] - m[8]) * k, (m[4] - m[1]) * k, s * 0.5f);
    }
    else if (m[0] > m[5] && m[0] > m[10])
    {
        const f32 s = std::sqrt(1.0f + m[0] - m[5] - m[10]);
        const f32 k = 0.5f / s;
        q.set(s * 0.5f, (m[1] + m[4]) * k, (m[2] + m[8]) * k, (m[9] - m[6]) * k);
    }
    else if (m[5] > m[10])
    {
        const f32 s = std::sqrt(1.0f + m[5] - m[0] - m[10]);
        const f32 k = 0.5f / s;
        q.set((m[1] + m[4]) * k, s * 0.5f, (m[6] + m[9]) * k, (m[2] - m[8]) * k);
    }
    else
    {
        const f32 s = std::sqrt(1.0f + m[10] - m[0] - m[5]);
        const f32 k = 0.5f / s;
        q.set((m[2] + m[8]) * k, (m[6] + m[9]) * k, s * 0.5f, (m[4] - m[1]) * k);
    }
    // Axes of a damaged file may describe no rotation at all.
    if (!(std::isfinite(q.X) && std::isfinite(q.Y) && std::isfinite(q.Z) && std::isfinite(q.W)) ||
        q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W == 0.0f)
        return core::quaternion(0, 0, 0, 1);
    return q.normalize();
}

// Returns false in every case, so that a loading step can log and leave in one statement.
bool CAnimatedMeshMD3::failLoad(const c8* message, io::IReadFile* file, ELOG_LEVEL level)
{
    os::Printer::log(message, file->getFileName(), level);
    return false;
}

// Reads header, tags and surfaces, and builds the drawable buffers only after every surface has
// passed. A failure part way therefore adds nothing to MeshIPol, though Mesh keeps what was read.
bool CAnimatedMeshMD3::loadModelFile(u32 index, io::IReadFile* file)
{
    (void)index;
    if (!file || !Mesh)
        return false;

    CBoundedReader in(file);
    // The header's offsets count from where the file stands now, which need not be its beginning.
    const s64 start = in.tell();

    SMD3Header& h = Mesh->MD3Header;
    if (!in.readBytes(h.headerID, 4) || h.headerID[0] != 'I' || h.headerID[1] != 'D' || h.headerID[2] != 'P' ||
        h.headerID[3] != '3')
        return failLoad("MD3 Loader: invalid header", file, ELL_INFORMATION);
    // Listed in file order, which is what readMd3Ints relies on.
    s32* const headerFields[] = {&h.flags,      &h.numFrames,  &h.numTags,      &h.numMeshes, &h.numMaxSkins,
                                 &h.frameStart, &h.tagStart,   &h.surfaceStart, &h.fileSize};
    if (!in.readS32(h.version) || !in.readBytes(h.fileName, 64) || !readMd3Ints(in, headerFields, 9))
        return failLoad("MD3 Loader: file ends inside the header", file);

    Mesh->Name = file->getFileName();

    // Every count is held against the bytes there before it sizes anything.
    if (h.numFrames <= 0 || h.numFrames > kMaxFrames || h.numTags < 0 || h.numMeshes < 0)
        return failLoad("MD3 Loader: no frames, or a negative count in the header", file);
    if (!in.seek(start + h.tagStart) ||
        !in.canRead(static_cast<s64>(h.numFrames) * static_cast<s64>(h.numTags), kMD3TagBytes))
        return failLoad("MD3 Loader: tags run past the end of the file", file);
    // Each surface needs at least its header: with 1080 bytes from the start, 10 surfaces are the
    // most that pass.
    if (static_cast<s64>(h.numMeshes) * kMD3HeaderBytes > in.size() - start)
        return failLoad("MD3 Loader: more surfaces than the file holds", file);

    // Tags, frame after frame.
    const s64 tagCount = static_cast<s64>(h.numFrames) * h.numTags;
    Mesh->TagList.Container.reallocate(static_cast<u32>(tagCount));
    for (s64 i = 0; i < tagCount; ++i)
    {
        core::stringc name;
        f32 p[3];
        f32 axes[9];
        // After the first failed read the remaining ones are skipped, and one test covers the
        // whole tag.
        bool ok = in.readFixedString(name, 64);
        for (f32& v : p)
            ok = ok && in.readF32(v);
        for (f32& v : axes)
            ok = ok && in.readF32(v);
        if (!ok)
            return failLoad("MD3 Loader: tags run past the end of the file", file);
        // Tag positions swap y and z as vertices do, but they are floats already and take no
        // kMD3PositionScale.
        Mesh->TagList.push_back(SMD3QuaterionTag(name, core::vector3df(p[0], p[2], p[1]), rotationOfTagAxes(axes)));
    }

    // Surfaces, each at the offset the one before gives.
    u64 keptRecords = 0;
    s64 offset = h.surfaceStart;
    for (s32 s = 0; s < h.numMeshes; ++s)
    {
        SMD3MeshBuffer* buffer = DUZ_NEW SMD3MeshBuffer();
        // Handed to Mesh before anything is read, so an early return leaves the buffer with an
        // owner.
        Mesh->Buffer.push_back(buffer);
        SMD3MeshHeader& sh = buffer->MeshHeader;
        // The offsets inside a surface count from the surface's own start, not from the model's.
        const s64 at = start + offset;
        s32* const surfaceFields[] = {&sh.flags,           &sh.numFrames,      &sh.numShader, &sh.numVertices,
                                      &sh.numTriangles,    &sh.offset_triangles, &sh.offset_shaders,
                                      &sh.offset_st,       &sh.vertexStart,    &sh.offset_end};
        if (!in.seek(at) || !in.readBytes(sh.meshID, 4) || !in.readBytes(sh.meshName, 64) ||
            !readMd3Ints(in, surfaceFields, 10))
            return failLoad("MD3 Loader: surface header runs past the end of the file", file);
        if (sh.numShader < 0 || sh.numVertices < 0 || sh.numTriangles < 0)
            return failLoad("MD3 Loader: negative count in a surface", file);
        if (static_cast<u32>(sh.numVertices) > kMaxBufferVertices)
            return failLoad("MD3 Loader: too many vertices for one mesh buffer", file);

        // Sized by the header's frame count rather than the surface's own, because getMesh chooses
        // key frames by the header's.
        const s64 frameVertices = static_cast<s64>(sh.numVertices) * h.numFrames;
        // A running total over all surfaces: 100 vertices in 10 frames with 50 triangles add 1000
        // + 150 = 1150. It also bounds the sizes narrowed to 32 bits below.
        keptRecords += static_cast<u64>(frameVertices) + static_cast<u64>(sh.numTriangles) * 3;
        if (keptRecords > kMaxKeptRecords)
            return failLoad("MD3 Loader: too many vertices over all surfaces", file);

        // Skins.
        if (!in.seek(at + sh.offset_shaders) || !in.canRead(sh.numShader, kMD3SkinBytes))
            return failLoad("MD3 Loader: skins run past the end of the file", file);
        buffer->Shader.reallocate(static_cast<u32>(sh.numShader));
        for (s32 i = 0; i < sh.numShader; ++i)
        {
            core::stringc name;
            // The results of these reads are not tested one by one; in.failed() after the
            // triangles answers for them.
            in.readFixedString(name, 64);
            in.skip(4);
            buffer->Shader.push_back(name);
        }

        // Texture coordinates.
        if (!in.seek(at + sh.offset_st) || !in.canRead(sh.numVertices, 8))
            return failLoad("MD3 Loader: texture coordinates run past the end of the file", file);
        buffer->Tex.reallocate(static_cast<u32>(sh.numVertices));
        for (s32 i = 0; i < sh.numVertices; ++i)
        {
            SMD3TexCoord tc;
            in.readF32(tc.u);
            in.readF32(tc.v);
            buffer->Tex.push_back(tc);
        }

        // Frame vertices, frame after frame.
        if (!in.seek(at + sh.vertexStart) || !in.canRead(frameVertices, kMD3FrameVertexBytes))
            return failLoad("MD3 Loader: frame vertices run past the end of the file", file);
        // The records are the kept vertices' own layout: read as one block,
        // their 16-bit fields then put in the host's byte order.
        static_assert(sizeof(SMD3Vertex) == kMD3FrameVertexBytes, "a frame vertex is kept as the file packs it");
        // Sized first because the block is read straight into the array; the size is then compared
        // before any byte is written.
        buffer->Vertices.set_used(static_cast<u32>(frameVertices));
        if (buffer->Vertices.size() != static_cast<u32>(frameVertices) ||
            !in.readBytes(buffer->Vertices.pointer(), frameVertices * kMD3FrameVertexBytes))
            return failLoad("MD3 Loader: frame vertices run past the end of the file", file);
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        // Also runs where the compiler does not define the byte-order macros. The two normal bytes
        // need no swapping.
        for (s64 i = 0; i < frameVertices; ++i)
        {
            SMD3Vertex& v = buffer->Vertices[static_cast<u32>(i)];
            for (s16& c : v.position)
                c = static_cast<s16>(core::le16(reinterpret_cast<const u8*>(&c)));
        }
#endif

        // Triangles, each index held against the surface's vertices.
        if (!in.seek(at + sh.offset_triangles) || !in.canRead(sh.numTriangles, 12))
            return failLoad("MD3 Loader: triangles run past the end of the file", file);
        buffer->Indices.reallocate(static_cast<u32>(sh.numTriangles) * 3);
        for (s32 i = 0; i < sh.numTriangles * 3; ++i)
        {
            // Starting at -1 makes a read that leaves the value untouched fail the range test. A
            // surface without vertices accepts no index at all.
            s32 index = -1;
            in.readS32(index);
            if (index < 0 || index >= sh.numVertices)
                return failLoad("MD3 Loader: triangle index out of range", file);
            buffer->Indices.push_back(index);
        }
        if (in.failed())
            return failLoad("MD3 Loader: surface runs past the end of the file", file);

        // offset_end is the surface's length: one at 500 with an offset_end of 300 puts the next
        // at 800.
        offset += sh.offset_end;
    }

    for (u32 i = 0; i < Mesh->Buffer.size(); ++i)
    {
        IMeshBuffer* buffer = createMeshBuffer(Mesh->Buffer[i]);
        MeshIPol->addMeshBuffer(buffer);
        // Gives up the reference createMeshBuffer returned, leaving the buffer to MeshIPol.
        buffer->drop();
    }

    // The tags of frame 0 until the first getMesh.
    TagListIPol.Container.clear();
    // This also gives the list the length buildTagArray insists on and the names it never writes.
    for (s32 i = 0; i < h.numTags; ++i)
        TagListIPol.push_back(Mesh->TagList[static_cast<u32>(i)]);

    return true;
}

} // namespace scene
} // namespace duz
