#include "scene/loaders/CAnimatedMeshMD2.h"

#include "core/DuzAlloc.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/loaders/CBoundedReader.h"

namespace duz
{
namespace scene
{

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

const SMD2AnimationType MD2AnimationTypeList[EMAT_COUNT] = {
    {0, 39, 9},     {40, 45, 10},   {46, 53, 10},   {54, 57, 7},    {58, 61, 7},    {62, 65, 7},   {66, 71, 7},
    {72, 83, 7},    {84, 94, 7},    {95, 111, 10},  {112, 122, 7},  {123, 134, 6},  {135, 153, 10}, {154, 159, 7},
    {160, 168, 10}, {169, 172, 7},  {173, 177, 5},  {178, 183, 7},  {184, 189, 7},  {190, 197, 7}, {198, 198, 5}};

namespace
{

// Header fields of a ".md2" file, in file order after magic and version.
struct SMD2FileHeader
{
    s32 skinWidth = 0;
    s32 skinHeight = 0;
    s32 frameSize = 0;
    s32 numSkins = 0;
    s32 numVertices = 0;
    s32 numTexcoords = 0;
    s32 numTriangles = 0;
    s32 numGlCommands = 0;
    s32 numFrames = 0;
    s32 offsetSkins = 0;
    s32 offsetTexcoords = 0;
    s32 offsetTriangles = 0;
    s32 offsetFrames = 0;
    s32 offsetGlCommands = 0;
    s32 offsetEnd = 0;
};

// Bytes of a frame record before its vertices: scale, translation, name.
const s64 kMD2FrameHeaderBytes = 40;
const u32 kMD2NormalCount = 162;

} // namespace

CAnimatedMeshMD2::CAnimatedMeshMD2() : InterpolationBuffer(DUZ_NEW CMeshBuffer<video::S3DVertex>()) {}

CAnimatedMeshMD2::~CAnimatedMeshMD2()
{
    if (InterpolationBuffer)
        InterpolationBuffer->drop();
}

u32 CAnimatedMeshMD2::getFrameCount() const { return FrameCount << 2; }

IMesh* CAnimatedMeshMD2::getMesh(s32 frame, s32 detailLevel, s32 startFrameLoop, s32 endFrameLoop)
{
    (void)detailLevel;
    const u32 count = getFrameCount();
    if (count != 0 && static_cast<u32>(frame) > count)
        frame = static_cast<s32>(static_cast<u32>(frame) % count);

    if (startFrameLoop == -1 && endFrameLoop == -1)
    {
        startFrameLoop = 0;
        endFrameLoop = static_cast<s32>(count);
    }

    updateInterpolationBuffer(frame, startFrameLoop, endFrameLoop);
    return this;
}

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

void CAnimatedMeshMD2::setBoundingBox(const core::aabbox3d<f32>& box) { InterpolationBuffer->BoundingBox = box; }

void CAnimatedMeshMD2::updateInterpolationBuffer(s32 frame, s32 startFrame, s32 endFrame)
{
    // Nothing to blend before a model is loaded.
    if (FrameCount == 0 || FrameList.size() != FrameCount || BoxList.size() != FrameCount)
        return;

    s32 firstFrame;
    s32 secondFrame;
    f32 div;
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
    firstFrame = firstFrame < 0 ? 0 : (firstFrame > last ? last : firstFrame);
    secondFrame = secondFrame < 0 ? 0 : (secondFrame > last ? last : secondFrame);

    const core::array<video::S3DVertex>& first = FrameList[static_cast<u32>(firstFrame)];
    const core::array<video::S3DVertex>& second = FrameList[static_cast<u32>(secondFrame)];
    core::array<video::S3DVertex>& target = InterpolationBuffer->Vertices;
    u32 n = first.size();
    if (second.size() < n)
        n = second.size();
    if (target.size() < n)
        n = target.size();
    for (u32 i = 0; i < n; ++i)
    {
        target[i].Pos = first[i].Pos + (second[i].Pos - first[i].Pos) * div;
        target[i].Normal = first[i].Normal + (second[i].Normal - first[i].Normal) * div;
    }

    const core::aabbox3d<f32>& a = BoxList[static_cast<u32>(firstFrame)];
    const core::aabbox3d<f32>& b = BoxList[static_cast<u32>(secondFrame)];
    core::aabbox3d<f32> box;
    box.MinEdge = a.MinEdge * (1.0f - div) + b.MinEdge * div;
    box.MaxEdge = a.MaxEdge * (1.0f - div) + b.MaxEdge * div;
    InterpolationBuffer->setBoundingBox(box);
    InterpolationBuffer->setDirty(EBT_VERTEX_AND_INDEX);
}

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
    const s64 start = in.tell();

    c8 magic[4] = {0, 0, 0, 0};
    s32 version = 0;
    SMD2FileHeader h;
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
    if (static_cast<u64>(h.numTriangles) * 3 > kMaxBufferVertices)
        return failLoad("MD2 Loader: Too many vertices for one mesh buffer.", file);
    if (static_cast<s64>(h.frameSize) < kMD2FrameHeaderBytes + 4 * static_cast<s64>(h.numVertices))
        return failLoad("MD2 Loader: Frame records too small for their vertices.", file);
    if (static_cast<u64>(h.numFrames) * static_cast<u64>(h.numTriangles) * 3 > kMaxKeptVertices)
        return failLoad("MD2 Loader: Too many vertices over all frames.", file);
    if (!in.seek(start + h.offsetFrames) || !in.canRead(h.numFrames, h.frameSize))
        return failLoad("MD2 Loader: Frames run past the end of the file.", file);

    TriangleCount = h.numTriangles;
    FrameData.clear();
    FrameLoopByName.clear();
    BoxList.clear();
    FrameList.clear();
    FrameList.reallocate(static_cast<u32>(h.numFrames));
    for (s32 i = 0; i < h.numFrames; ++i)
    {
        FrameList.push_back(core::array<video::S3DVertex>());
        FrameList.getLast().reallocate(static_cast<u32>(h.numVertices));
    }
    FrameCount = static_cast<u32>(h.numFrames);

    // Texture coordinates.
    core::array<s16> texcoords; // s, t pairs
    if (!in.seek(start + h.offsetTexcoords) || h.numTexcoords == 0 || !in.canRead(h.numTexcoords, 4))
        return failLoad("MD2 Loader: Error reading TextureCoords.", file);
    texcoords.reallocate(static_cast<u32>(h.numTexcoords) * 2);
    for (s32 i = 0; i < h.numTexcoords * 2; ++i)
    {
        s16 v = 0;
        in.readS16(v);
        texcoords.push_back(v);
    }

    // Triangles: three vertex indices, then three texture coordinate indices.
    core::array<u16> triangles;
    if (!in.seek(start + h.offsetTriangles) || h.numTriangles == 0 || !in.canRead(h.numTriangles, 12))
        return failLoad("MD2 Loader: Error reading triangles.", file);
    triangles.reallocate(static_cast<u32>(h.numTriangles) * 6);
    for (s32 i = 0; i < h.numTriangles * 6; ++i)
    {
        u16 v = 0;
        in.readU16(v);
        triangles.push_back(v);
    }
    for (u32 t = 0; t < triangles.size(); t += 6)
        for (u32 c = 0; c < 3; ++c)
            if (triangles[t + c] >= static_cast<u32>(h.numVertices) ||
                triangles[t + 3 + c] >= static_cast<u32>(h.numTexcoords))
                return failLoad("MD2 Loader: Triangle index out of range.", file);

    // Frames, each record at its own place so that padding is skipped.
    core::array<core::vector3df> positions;
    core::array<core::vector3df> normals;
    positions.set_used(static_cast<u32>(h.numVertices));
    normals.set_used(static_cast<u32>(h.numVertices));
    const f32 scaleS = 1.0f / static_cast<f32>(h.skinWidth);
    const f32 scaleT = 1.0f / static_cast<f32>(h.skinHeight);
    for (s32 i = 0; i < h.numFrames; ++i)
    {
        f32 scale[3];
        f32 translate[3];
        c8 name[16];
        bool ok = in.seek(start + h.offsetFrames + static_cast<s64>(i) * h.frameSize);
        for (f32& s : scale)
            ok = ok && in.readF32(s);
        for (f32& t : translate)
            ok = ok && in.readF32(t);
        ok = ok && in.readBytes(name, 16);
        if (!ok)
            return failLoad("MD2 Loader: Frames run past the end of the file.", file);

        if (name[0])
        {
            // The letters before the frame number name the animation.
            core::stringc frameName;
            for (u32 k = 0; k < 16 && name[k] && !(name[k] >= '0' && name[k] <= '9'); ++k)
                frameName.append(name[k]);
            if (!FrameData.empty() && FrameData.getLast().name == frameName)
                ++FrameData.getLast().end;
            else
            {
                SFrameData fd;
                fd.name = frameName;
                fd.begin = i;
                fd.end = i;
                fd.fps = 7;
                FrameLoopByName.emplace(std::string(frameName.c_str()), FrameData.size());
                FrameData.push_back(fd);
            }
        }

        for (s32 v = 0; v < h.numVertices; ++v)
        {
            u8 packed[4];
            if (!in.readBytes(packed, 4))
                return failLoad("MD2 Loader: Frames run past the end of the file.", file);
            if (packed[3] >= kMD2NormalCount)
                return failLoad("MD2 Loader: Normal index out of range.", file);
            // File Y and Z are swapped for the engine.
            core::vector3df& p = positions[static_cast<u32>(v)];
            p.X = static_cast<f32>(packed[0]) * scale[0] + translate[0];
            p.Y = static_cast<f32>(packed[2]) * scale[2] + translate[2];
            p.Z = static_cast<f32>(packed[1]) * scale[1] + translate[1];
            const f32* n = Q2_VERTEX_NORMAL_TABLE[packed[3]];
            normals[static_cast<u32>(v)].set(n[0], n[2], n[1]);
        }

        core::aabbox3d<f32> box;
        box.reset(positions[0]);
        for (u32 v = 1; v < positions.size(); ++v)
            box.addInternalPoint(positions[v]);
        BoxList.push_back(box);

        // Three vertices of their own per triangle corner, written in place
        // (a frame's vertices are plain data, sized once from the count
        // checked above).
        core::array<video::S3DVertex>& vertices = FrameList[static_cast<u32>(i)];
        vertices.set_used(static_cast<u32>(h.numTriangles) * 3);
        u32 corner = 0;
        for (u32 t = 0; t < triangles.size(); t += 6)
            for (u32 c = 0; c < 3; ++c)
            {
                const u32 vi = triangles[t + c];
                const u32 ti = triangles[t + 3 + c];
                video::S3DVertex& vertex = vertices[corner++];
                vertex.Pos = positions[vi];
                vertex.Normal = normals[vi];
                vertex.Color = video::SColor(255, 255, 255, 255);
                vertex.TCoords.X = (static_cast<f32>(texcoords[ti * 2]) + 0.5f) * scaleS;
                vertex.TCoords.Y = (static_cast<f32>(texcoords[ti * 2 + 1]) + 0.5f) * scaleT;
            }
    }

    InterpolationBuffer->Indices.clear();
    InterpolationBuffer->Indices.reallocate(static_cast<u32>(h.numTriangles) * 3);
    for (u32 k = 0; k < static_cast<u32>(h.numTriangles) * 3; ++k)
        InterpolationBuffer->Indices.push_back(static_cast<u16>(k));

    InterpolationBuffer->Vertices.clear();
    const core::array<video::S3DVertex>& frame0 = FrameList[0];
    InterpolationBuffer->Vertices.reallocate(frame0.size());
    for (u32 k = 0; k < frame0.size(); ++k)
    {
        video::S3DVertex vertex;
        vertex.Color = video::SColor(255, 255, 255, 255);
        vertex.TCoords = frame0[k].TCoords;
        InterpolationBuffer->Vertices.push_back(vertex);
    }

    calculateBoundingBox();
    return true;
}

void CAnimatedMeshMD2::calculateBoundingBox()
{
    InterpolationBuffer->BoundingBox.reset(0, 0, 0);
    if (FrameCount == 0 || FrameList.size() != FrameCount)
        return;
    const core::array<video::S3DVertex>& frame = FrameList[FrameCount > 1 ? 1 : 0];
    for (u32 i = 0; i < frame.size(); ++i)
        InterpolationBuffer->BoundingBox.addInternalPoint(frame[i].Pos);
}

void CAnimatedMeshMD2::getFrameLoop(EMD2_ANIMATION_TYPE type, s32& outBegin, s32& outEnd, s32& outFPS) const
{
    if (static_cast<s32>(type) < 0 || static_cast<s32>(type) >= static_cast<s32>(EMAT_COUNT))
        return;
    outBegin = MD2AnimationTypeList[type].begin << 2;
    outEnd = (MD2AnimationTypeList[type].end << 2) + 3;
    outFPS = MD2AnimationTypeList[type].fps << 2;
}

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

const c8* CAnimatedMeshMD2::getAnimationName(s32 nr) const
{
    if (nr < 0 || static_cast<u32>(nr) >= FrameData.size())
        return nullptr;
    return FrameData[static_cast<u32>(nr)].name.c_str();
}

} // namespace scene
} // namespace duz
