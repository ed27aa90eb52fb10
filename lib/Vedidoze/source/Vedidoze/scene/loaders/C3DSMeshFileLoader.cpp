/*
 * Reads a 3ds file into an animated mesh by walking nested chunks, each an id, a length and a
 * payload. createMesh checks the main chunk and starts the walk; material chunks fill a list that
 * lasts for the whole load, while object chunks fill arrays that composeObject turns into mesh
 * buffers and then clears for the next object. A group finds its material by name among those read
 * so far, so materials have to precede the objects that use them. A chunk that does not fit ends
 * the load with a null result; milder mismatches are logged and passed over.
 */
#include "scene/loaders/C3DSMeshFileLoader.h"

#include "core/DuzAlloc.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/IMeshManipulator.h"
#include "scene/ISceneManager.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "scene/dataFileNames.h"
#include "scene/loaders/CBoundedReader.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstring>
#include <initializer_list>

namespace duz
{
namespace scene
{

namespace
{

const c8* const k3dsCutShort = "3ds file is cut short, or a chunk runs past its parent";

enum E3DSChunk : u16
{
    C3DS_EDIT3DS = 0x3D3D,
    C3DS_VERSION = 0x0002,
    C3DS_MESHVERSION = 0x3D3E,
    C3DS_EDIT_OBJECT = 0x4000,
    C3DS_OBJTRIMESH = 0x4100,
    C3DS_TRIVERT = 0x4110,
    C3DS_POINTFLAGARRAY = 0x4111,
    C3DS_TRIFACE = 0x4120,
    C3DS_TRIFACEMAT = 0x4130,
    C3DS_TRIUV = 0x4140,
    C3DS_TRISMOOTH = 0x4150,
    C3DS_TRIMATRIX = 0x4160,
    C3DS_TRIVISIBLE = 0x4165,
    C3DS_EDIT_MATERIAL = 0xAFFF,
    C3DS_MATNAME = 0xA000,
    C3DS_MATAMBIENT = 0xA010,
    C3DS_MATDIFFUSE = 0xA020,
    C3DS_MATSPECULAR = 0xA030,
    C3DS_MATSHININESS = 0xA040,
    C3DS_MATTRANSPARENCY = 0xA050,
    C3DS_TWO_SIDE = 0xA081,
    C3DS_MATWIRE = 0xA085,
    C3DS_MATSHADING = 0xA100,
    C3DS_MATTEXMAP = 0xA200,
    C3DS_MATSPECMAP = 0xA204,
    C3DS_MATOPACMAP = 0xA210,
    C3DS_MATREFLMAP = 0xA220,
    C3DS_MATBUMPMAP = 0xA230,
    C3DS_MATMAPFILE = 0xA300,
    C3DS_MAT_TEXTILING = 0xA351,
    C3DS_MAT_USCALE = 0xA354,
    C3DS_MAT_VSCALE = 0xA356,
    C3DS_MAT_UOFFSET = 0xA358,
    C3DS_MAT_VOFFSET = 0xA35A,
    C3DS_KEYF3DS = 0xB000,
    C3DS_KF_HDR = 0xB00A,
    C3DS_KF_SEG = 0xB008,
    C3DS_KF_CURTIME = 0xB009,
    C3DS_KF_NODE_TAG = 0xB002,
    C3DS_KF_NODE_HDR = 0xB010,
    C3DS_KF_PIVOTPOINT = 0xB013,
    C3DS_KF_BOUNDBOX = 0xB014,
    C3DS_KF_MORPH_SMOOTH = 0xB015,
    C3DS_KF_POSTRACK = 0xB020,
    C3DS_KF_ROTTRACK = 0xB021,
    C3DS_KF_SCLTRACK = 0xB022,
    C3DS_KF_NODE_ID = 0xB030,
    C3DS_PERCENTAGE_I = 0x0030,
    C3DS_PERCENTAGE_F = 0x0031,
    C3DS_COL_TRU = 0x0010,
    C3DS_COL_LIN_F = 0x0013,
    C3DS_COL_24 = 0x0011,
    C3DS_COL_LIN_24 = 0x0012,
};

void log3ds(const c8* message, ELOG_LEVEL level = ELL_INFORMATION)
{
    os::Printer::log(message, level);
}

u32 channel3ds(f32 value)
{
    // Float channels outside 0-1 are held at the ends rather than wrapped.
    const f32 v = 255.0f * value;
    // Written as a negated test so that a NaN, which fails the comparison, gives 0 as well and
    // does not reach the cast. In between, the fraction is cut off: 0.5 gives 127.5 and so 127.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255u : static_cast<u32>(v);
}

// Reads the fixed fields of a chunk only when they lie inside it.
bool fits3ds(const CBoundedReader& in, const C3DSMeshFileLoader::ChunkData& data, s64 bytes)
{
    // Works on absolute file offsets: with the reader at 100 and the chunk ending at 112, 12 bytes
    // fit and 13 do not. Callers widen counts to s64 before multiplying, so the product does not
    // wrap.
    return bytes >= 0 && in.tell() + bytes <= data.end;
}

// A string within the chunk, its zero byte consumed.
bool readString3ds(CBoundedReader& in, C3DSMeshFileLoader::ChunkData& data, core::stringc& out)
{
    const s64 start = in.tell();
    if (!in.readZeroTerminated(out, data.end))
        return false;
    data.read += static_cast<s32>(in.tell() - start);
    return true;
}

} // namespace

void C3DSMeshFileLoader::SCurrentMaterial::clear()
{
    Material = video::SMaterial();
    Name = "";
    // The five slots follow the sections list in readMaterialChunk: texture, specular, opacity,
    // reflection and bump map. loadMaterials and the strength slots use the same numbers, so a new
    // order has to be made in all of these places together.
    for (u32 i = 0; i < 5; ++i)
    {
        Filename[i] = "";
        Strength[i] = 0.0f;
    }
}

C3DSMeshFileLoader::C3DSMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs) : SceneManager(smgr), FileSystem(fs)
{
    if (FileSystem)
        FileSystem->grab();
    TransformationMatrix.makeIdentity();
}

C3DSMeshFileLoader::~C3DSMeshFileLoader()
{
    cleanUp();
    if (FileSystem)
        FileSystem->drop();
    if (Mesh)
        Mesh->drop();
}

bool C3DSMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && (std::strstr(filename, ".3ds") || std::strstr(filename, ".3DS"));
}

bool C3DSMeshFileLoader::refuse(const c8* message)
{
    // The constant false lets a reader end with "return refuse(...)"; it travels up through the
    // nested readers to createMesh, which discards the partial mesh. LoadingName must be set
    // before the first call.
    os::Printer::log(message, LoadingName.c_str(), ELL_ERROR);
    return false;
}

void C3DSMeshFileLoader::cleanUp()
{
    // Clears what belongs to one object, not the materials or the buffers made from them. Groups
    // or counts left over would make the next object repeat or misread the faces of the last.
    Vertices.clear();
    Indices.clear();
    SmoothingGroups.clear();
    TCoords.clear();
    CountVertices = CountFaces = CountTCoords = 0;
    MaterialGroups.clear();
}

bool C3DSMeshFileLoader::readChunkData(CBoundedReader& in, const ChunkData& parent, ChunkData& data)
{
    // The declared length counts the six header bytes, so a chunk starting at 200 with length 56
    // ends at 256 and holds 50 bytes of payload. ChunkData::end is an absolute offset and is what
    // the loops and checks go by, while read tallies the bytes taken.
    const s64 start = in.tell();
    u32 length = 0;
    if (start + 6 > parent.end || !in.readU16(data.id) || !in.readU32(length))
        return refuse(k3dsCutShort);
    // A length of 0 would make skip seek back to this header and the loop read it again without
    // end. Holding the end within the parent keeps a later skip from leaving it.
    if (length < 6 || start + static_cast<s64>(length) > parent.end)
        return refuse(k3dsCutShort);
    data.length = static_cast<s32>(length);
    data.read = 6;
    data.end = start + length;
    return true;
}

bool C3DSMeshFileLoader::skip(CBoundedReader& in, ChunkData& data)
{
    if (!in.seek(data.end))
        return refuse(k3dsCutShort);
    data.read = data.length;
    return true;
}

IAnimatedMesh* C3DSMeshFileLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    LoadingName = file->getFileName();
    CBoundedReader in(file);
    ChunkData whole;
    whole.end = in.size();
    ChunkData data;
    u16 id = 0;
    u32 length = 0;
    if (!in.readU16(id) || id != 0x4D4D)
    {
        refuse("Not a 3ds file: it does not begin with the main chunk");
        return nullptr;
    }
    if (!in.readU32(length) || length < 6 || static_cast<s64>(length) > in.size())
    {
        refuse(k3dsCutShort);
        return nullptr;
    }
    data.id = id;
    data.length = static_cast<s32>(length);
    data.read = 6;
    data.end = length;

    // A loader can serve one file after another, so what an earlier load left goes first.
    // MaterialsIndexed counts the materials already entered in MaterialByName, so the two have to
    // be reset together.
    CurrentMaterial.clear();
    Materials.clear();
    MaterialByName.clear();
    MaterialsIndexed = 0;
    MeshBufferNames.clear();
    MaterialBuffer.clear();
    cleanUp();
    if (Mesh)
        Mesh->drop();
    Mesh = DUZ_NEW SMesh();

    // A false from any depth lands here. The buffers built so far go with the mesh, and Mesh
    // becomes null so that the destructor does not drop it a second time.
    if (!readChunk(in, data))
    {
        cleanUp();
        Mesh->drop();
        Mesh = nullptr;
        return nullptr;
    }

    // Empty buffers go in one sweep (the kept ones slide down in order):
    // erasing them one at a time costs a shift of the rest for each.
    u32 kept = 0;
    // i is never above k, so a kept buffer overwrites a slot already visited. The places stored in
    // MaterialBuffer no longer match the mesh afterwards, so this sweep must come after the last
    // composeObject.
    for (u32 k = 0; k < Mesh->MeshBuffers.size(); ++k)
    {
        IMeshBuffer* buffer = Mesh->MeshBuffers[k];
        if (buffer->getIndexCount() == 0 || buffer->getVertexCount() == 0)
        {
            buffer->drop();
            continue;
        }
        const u32 i = kept++;
        Mesh->MeshBuffers[i] = buffer;
        if (buffer->getMaterial().getMaterialType() == video::EMT_PARALLAX_MAP_SOLID && SceneManager &&
            SceneManager->getMeshManipulator())
        {
            // The tangent maker takes a whole mesh, so the buffer is lent to a temporary one.
            // single takes its own reference, which lets the mesh's be dropped at once; the
            // fallback grabs the buffer again before single goes, since otherwise its last
            // reference could go with it.
            SMesh* single = DUZ_NEW SMesh();
            single->addMeshBuffer(buffer);
            buffer->drop();
            IMesh* tangents = SceneManager->getMeshManipulator()->createMeshWithTangents(single, false, false, false);
            if (tangents && tangents->getMeshBufferCount() > 0)
            {
                Mesh->MeshBuffers[i] = tangents->getMeshBuffer(0);
                Mesh->MeshBuffers[i]->grab();
            }
            else
            {
                // No tangents to be had: the buffer stays as it was.
                Mesh->MeshBuffers[i] = buffer;
                buffer->grab();
            }
            if (tangents)
                tangents->drop();
            single->drop();
        }
        // composeObject pushes vertices straight into the array, so the box is worked out here,
        // before the mesh's own box is rebuilt below.
        Mesh->MeshBuffers[i]->recalculateBoundingBox();
    }
    Mesh->MeshBuffers.set_used(kept);
    Mesh->recalculateBoundingBox();

    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
    animated->Type = EAMT_3DS;
    // The animated mesh takes its own reference, so the loader gives up its one and forgets the
    // pointer; the caller gets the reference DUZ_NEW created.
    animated->addMesh(Mesh);
    animated->recalculateBoundingBox();
    Mesh->drop();
    Mesh = nullptr;
    return animated;
}

bool C3DSMeshFileLoader::readChunk(CBoundedReader& in, ChunkData& parent)
{
    while (in.tell() < parent.end)
    {
        ChunkData data;
        if (!readChunkData(in, parent, data))
            return false;
        switch (data.id)
        {
        case C3DS_VERSION:
        {
            u16 version = 0;
            if (!fits3ds(in, data, 2) || !in.readU16(version))
                return refuse(k3dsCutShort);
            data.read += 2;
            if (version != 0x03)
                log3ds("3ds file version is other than 3.", ELL_ERROR);
            break;
        }
        case C3DS_EDIT3DS:
            // Its sub-chunks are read at this level, as siblings.
            break;
        case C3DS_MESHVERSION:
        case 0x0001:
        {
            u32 ignored = 0;
            if (!fits3ds(in, data, 4) || !in.readU32(ignored))
                return refuse(k3dsCutShort);
            data.read += 4;
            break;
        }
        case C3DS_EDIT_OBJECT:
        {
            // The object's name comes first, then its sub-chunks. composeObject runs at once,
            // because the next object fills the same arrays; an object with neither faces nor
            // groups passes through it without adding a face.
            core::stringc name;
            if (!readString3ds(in, data, name))
                return refuse(k3dsCutShort);
            if (!readObjectChunk(in, data, 0) || !composeObject(nullptr, name))
                return false;
            break;
        }
        case C3DS_EDIT_MATERIAL:
            if (!readMaterialChunk(in, data))
                return false;
            break;
        case C3DS_KEYF3DS:
            if (!readFrameChunk(in, data))
                return false;
            break;
        default:
            break;
        }
        // A chunk's fields may end before its declared length (a count that
        // disagrees with it): the next chunk starts at the declared end. The
        // editor chunk alone has its sub-chunks read as siblings.
        if (data.id != C3DS_EDIT3DS && !skip(in, data))
            return false;
        parent.read += data.read;
    }
    return true;
}

// Handles an object and, by calling itself, the mesh and face list chunks nested in it; they fill
// the same arrays. Depth counts these calls from 0, and the limit keeps a file of chunks nested in
// chunks from exhausting the stack.
bool C3DSMeshFileLoader::readObjectChunk(CBoundedReader& in, ChunkData& parent, u32 depth)
{
    if (depth > MaxChunkDepth)
        return refuse("3ds object chunks nest too deep");
    log3ds("Load object chunk.");
    while (in.tell() < parent.end)
    {
        ChunkData data;
        if (!readChunkData(in, parent, data))
            return false;
        switch (data.id)
        {
        case C3DS_OBJTRIMESH:
            if (!readObjectChunk(in, data, depth + 1))
                return false;
            break;
        case C3DS_TRIVERT:
        {
            log3ds("Load vertices.");
            if (!fits3ds(in, data, 2) || !in.readU16(CountVertices))
                return refuse(k3dsCutShort);
            data.read += 2;
            const s64 bytes = static_cast<s64>(CountVertices) * 12;
            // Six header bytes and the two-byte count make 8, and a vertex is three floats of 4
            // bytes: 4 vertices need a length of 8 + 48 = 56. On another length the count goes
            // back to 0, so composeObject looks up no position, and the skip below moves on.
            if (data.length - 8 != bytes)
            {
                log3ds("Invalid size of vertices found in 3ds file.", ELL_WARNING);
                CountVertices = 0;
                break;
            }
            Vertices.set_used(static_cast<u32>(CountVertices) * 3);
            for (u32 i = 0; i < Vertices.size(); ++i)
                if (!in.readF32(Vertices[i]))
                    return refuse(k3dsCutShort);
            data.read += static_cast<s32>(bytes);
            break;
        }
        case C3DS_POINTFLAGARRAY:
        {
            u16 count = 0;
            if (!fits3ds(in, data, 2) || !in.readU16(count) || !fits3ds(in, data, 2 * static_cast<s64>(count)) ||
                !in.skip(2 * static_cast<s64>(count)))
                return refuse(k3dsCutShort);
            data.read += 2 + 2 * count;
            break;
        }
        case C3DS_TRIFACE:
        {
            log3ds("Load indices.");
            // A face takes four u16 values, of which composeObject uses the first three as vertex
            // numbers. The chunk may be longer than its list, because sub-chunks follow, so this
            // is a fit test and not the exact match asked of vertices.
            if (!fits3ds(in, data, 2) || !in.readU16(CountFaces) ||
                !fits3ds(in, data, 8 * static_cast<s64>(CountFaces)))
                return refuse(k3dsCutShort);
            Indices.set_used(static_cast<u32>(CountFaces) * 4);
            for (u32 i = 0; i < Indices.size(); ++i)
                if (!in.readU16(Indices[i]))
                    return refuse(k3dsCutShort);
            data.read += 2 + 8 * CountFaces;
            // The material and smoothing groups follow inside.
            if (!readObjectChunk(in, data, depth + 1))
                return false;
            break;
        }
        case C3DS_TRIFACEMAT:
        {
            log3ds("Load material group.");
            SMaterialGroup group;
            u16 count = 0;
            if (!readString3ds(in, data, group.MaterialName) || !fits3ds(in, data, 2) || !in.readU16(count) ||
                !fits3ds(in, data, 2 * static_cast<s64>(count)))
                return refuse(k3dsCutShort);
            // The face numbers are stored as they come; composeObject compares them with
            // CountFaces once the whole object is read.
            group.faces.set_used(count);
            for (u32 i = 0; i < count; ++i)
                if (!in.readU16(group.faces[i]))
                    return refuse(k3dsCutShort);
            data.read += 2 + 2 * count;
            MaterialGroups.push_back(group);
            break;
        }
        case C3DS_TRIUV:
        {
            log3ds("Load texture coords.");
            if (!fits3ds(in, data, 2) || !in.readU16(CountTCoords))
                return refuse(k3dsCutShort);
            data.read += 2;
            const s64 bytes = static_cast<s64>(CountTCoords) * 8;
            if (data.length - 8 != bytes)
            {
                log3ds("Invalid size of tcoords found in 3ds file.", ELL_WARNING);
                CountTCoords = 0;
                break;
            }
            TCoords.set_used(static_cast<u32>(CountTCoords) * 2);
            for (u32 i = 0; i < TCoords.size(); ++i)
                if (!in.readF32(TCoords[i]))
                    return refuse(k3dsCutShort);
            data.read += static_cast<s32>(bytes);
            break;
        }
        case C3DS_TRISMOOTH:
        {
            // This chunk carries no count of its own: it holds one u32 per face, so it depends on
            // C3DS_TRIFACE having set CountFaces. With 10 faces it needs 40 bytes.
            if (!fits3ds(in, data, 4 * static_cast<s64>(CountFaces)))
                return refuse(k3dsCutShort);
            SmoothingGroups.set_used(CountFaces);
            for (u32 i = 0; i < CountFaces; ++i)
                if (!in.readU32(SmoothingGroups[i]))
                    return refuse(k3dsCutShort);
            data.read += 4 * CountFaces;
            break;
        }
        case C3DS_TRIMATRIX:
        {
            if (!fits3ds(in, data, 48))
                return refuse(k3dsCutShort);
            // The file holds four rows of three floats, 4 * 3 * 4 = 48 bytes. The identity set
            // first supplies the fourth column, 0, 0, 0, 1, which the file leaves out.
            TransformationMatrix.makeIdentity();
            for (u32 row = 0; row < 4; ++row)
                for (u32 col = 0; col < 3; ++col)
                {
                    f32 v = 0;
                    if (!in.readF32(v))
                        return refuse(k3dsCutShort);
                    TransformationMatrix[row * 4 + col] = v;
                }
            data.read += 48;
            break;
        }
        case C3DS_TRIVISIBLE:
        {
            u8 ignored = 0;
            if (!fits3ds(in, data, 1) || !in.readU8(ignored))
                return refuse(k3dsCutShort);
            data.read += 1;
            break;
        }
        default:
            break;
        }
        if (!skip(in, data))
            return false;
        parent.read += data.read;
    }
    return true;
}

bool C3DSMeshFileLoader::readColorChunk(CBoundedReader& in, ChunkData& parent, video::SColor& out)
{
    log3ds("Load color chunk.");
    // One sub-chunk is read; the caller's own skip passes over any others. An unknown kind leaves
    // out as it came, so callers start it with the colour to keep.
    ChunkData data;
    if (!readChunkData(in, parent, data))
        return false;
    if (data.id == C3DS_COL_TRU || data.id == C3DS_COL_LIN_F)
    {
        f32 c[3];
        if (!fits3ds(in, data, 12) || !in.readF32(c[0]) || !in.readF32(c[1]) || !in.readF32(c[2]))
            return refuse(k3dsCutShort);
        out = video::SColor(255, channel3ds(c[0]), channel3ds(c[1]), channel3ds(c[2]));
        data.read += 12;
    }
    else if (data.id == C3DS_COL_24 || data.id == C3DS_COL_LIN_24)
    {
        u8 c[3];
        if (!fits3ds(in, data, 3) || !in.readBytes(c, 3))
            return refuse(k3dsCutShort);
        out = video::SColor(255, c[0], c[1], c[2]);
        data.read += 3;
    }
    else
    {
        log3ds("Unknown size of color chunk in 3Ds file.", ELL_WARNING);
    }
    if (!skip(in, data))
        return false;
    parent.read += data.read;
    return true;
}

bool C3DSMeshFileLoader::readPercentageChunk(CBoundedReader& in, ChunkData& parent, f32& percentage)
{
    log3ds("Load percentage chunk.");
    ChunkData data;
    if (!readChunkData(in, parent, data))
        return false;
    if (data.id == C3DS_PERCENTAGE_I)
    {
        s16 v = 0;
        if (!fits3ds(in, data, 2) || !in.readS16(v))
            return refuse(k3dsCutShort);
        // A whole number counts hundredths, so 50 gives 0.5; the float form below is taken as
        // stored. An unknown kind leaves percentage unchanged.
        percentage = v / 100.0f;
        data.read += 2;
    }
    else if (data.id == C3DS_PERCENTAGE_F)
    {
        if (!fits3ds(in, data, 4) || !in.readF32(percentage))
            return refuse(k3dsCutShort);
        data.read += 4;
    }
    else
    {
        log3ds("Unknown percentage chunk in 3Ds file.", ELL_WARNING);
    }
    if (!skip(in, data))
        return false;
    parent.read += data.read;
    return true;
}

bool C3DSMeshFileLoader::readMaterialChunk(CBoundedReader& in, ChunkData& parent)
{
    log3ds("Load material chunk.");
    // The last map chunk seen. Map chunks are entered, not skipped, so the file name chunk arrives
    // later in this same loop and needs this to find its slot: after C3DS_MATTEXMAP a name goes to
    // Filename[0]. While it is 0 no section matches and a file name is dropped.
    u16 mapSection = 0;
    while (in.tell() < parent.end)
    {
        ChunkData data;
        if (!readChunkData(in, parent, data))
            return false;
        video::SMaterial& m = CurrentMaterial.Material;
        switch (data.id)
        {
        case C3DS_MATNAME:
        case C3DS_MATMAPFILE:
        {
            // The whole payload, its text up to the first zero byte.
            core::stringc text;
            if (!in.readFixedString(text, data.end - in.tell()))
                return refuse(k3dsCutShort);
            data.read = data.length;
            if (data.id == C3DS_MATNAME)
            {
                if (text.size())
                    CurrentMaterial.Name = text;
                break;
            }
            const u16 sections[5] = {C3DS_MATTEXMAP, C3DS_MATSPECMAP, C3DS_MATOPACMAP, C3DS_MATREFLMAP,
                                     C3DS_MATBUMPMAP};
            for (u32 i = 0; i < 5; ++i)
                if (mapSection == sections[i])
                    CurrentMaterial.Filename[i] = text;
            break;
        }
        case C3DS_MATAMBIENT:
        case C3DS_MATDIFFUSE:
        case C3DS_MATSPECULAR:
        {
            video::SColor c = data.id == C3DS_MATAMBIENT   ? m.getAmbientColor()
                              : data.id == C3DS_MATDIFFUSE ? m.getDiffuseColor()
                                                           : m.getSpecularColor();
            if (!readColorChunk(in, data, c))
                return false;
            if (data.id == C3DS_MATAMBIENT)
                m.setAmbientColor(c);
            else if (data.id == C3DS_MATDIFFUSE)
                m.setDiffuseColor(c);
            else
                m.setSpecularColor(c);
            break;
        }
        case C3DS_MATSHININESS:
        {
            f32 shininess = m.getShininess();
            if (!readPercentageChunk(in, data, shininess))
                return false;
            m.setShininess(shininess);
            break;
        }
        case C3DS_MATTRANSPARENCY:
        {
            f32 percentage = 0.0f;
            if (!readPercentageChunk(in, data, percentage))
                return false;
            // Parameter 0 carries the value on to composeObject, which turns it into vertex alpha
            // when the type is EMT_TRANSPARENT_VERTEX_ALPHA, so the two are set together. The
            // integer form is signed, and a negative value takes the solid branch just as zero
            // does.
            if (percentage > 0.0f)
            {
                m.setParam(0, percentage);
                m.setMaterialType(video::EMT_TRANSPARENT_VERTEX_ALPHA);
            }
            else
            {
                m.setMaterialType(video::EMT_SOLID);
            }
            break;
        }
        case C3DS_TWO_SIDE:
            m.setFlag(video::EMF_BACK_FACE_CULLING, false);
            break;
        case C3DS_MATWIRE:
            m.setFlag(video::EMF_WIREFRAME, true);
            break;
        case C3DS_MATSHADING:
        {
            s16 shading = 0;
            if (!fits3ds(in, data, 2) || !in.readS16(shading))
                return refuse(k3dsCutShort);
            // 0 gives wireframe, 1 flat and 2 smooth shading; other values leave the flags alone.
            // Both 1 and 2 also clear the wireframe flag, so whichever of this chunk and
            // C3DS_MATWIRE comes later decides it.
            if (shading == 0)
                m.setFlag(video::EMF_WIREFRAME, true);
            else if (shading == 1)
            {
                m.setFlag(video::EMF_WIREFRAME, false);
                m.setFlag(video::EMF_GOURAUD_SHADING, false);
            }
            else if (shading == 2)
            {
                m.setFlag(video::EMF_WIREFRAME, false);
                m.setFlag(video::EMF_GOURAUD_SHADING, true);
            }
            break;
        }
        case C3DS_MATTEXMAP:
        case C3DS_MATSPECMAP:
        case C3DS_MATOPACMAP:
        case C3DS_MATREFLMAP:
        case C3DS_MATBUMPMAP:
        {
            u16 next = 0;
            // Peeks at the id of the first sub-chunk and goes back, since the strength is optional
            // and readPercentageChunk must begin at a header.
            const s64 at = in.tell();
            const bool peeked = fits3ds(in, data, 2) && in.readU16(next) && in.seek(at);
            // The reflection map is left out because the choice below has no slot for it and would
            // give 4, the bump map's. Its percentage is then met by the loop as an unhandled chunk
            // and passed over.
            if (peeked && (next == C3DS_PERCENTAGE_I || next == C3DS_PERCENTAGE_F) && data.id != C3DS_MATREFLMAP)
            {
                const u32 slot = data.id == C3DS_MATTEXMAP ? 0 : data.id == C3DS_MATSPECMAP ? 1 : data.id == C3DS_MATOPACMAP ? 2 : 4;
                if (!readPercentageChunk(in, data, CurrentMaterial.Strength[slot]))
                    return false;
            }
            mapSection = data.id;
            // The map's own chunks are read next, at this level.
            parent.read += data.read;
            continue;
        }
        case C3DS_MAT_TEXTILING:
        {
            u16 ignored = 0;
            if (!fits3ds(in, data, 2) || !in.readU16(ignored))
                return refuse(k3dsCutShort);
            data.read += 2;
            break;
        }
        case C3DS_MAT_USCALE:
        case C3DS_MAT_VSCALE:
        case C3DS_MAT_UOFFSET:
        case C3DS_MAT_VOFFSET:
        {
            f32 ignored = 0;
            if (!fits3ds(in, data, 4) || !in.readF32(ignored))
                return refuse(k3dsCutShort);
            data.read += 4;
            break;
        }
        default:
            break;
        }
        if (!skip(in, data))
            return false;
        parent.read += data.read;
    }
    // A material without a name is kept too, under the empty name. Clearing after the copy gives
    // the next one default values, so no file name or strength carries over.
    Materials.push_back(CurrentMaterial);
    CurrentMaterial.clear();
    return true;
}

bool C3DSMeshFileLoader::readTrackChunk(CBoundedReader& in, ChunkData& data)
{
    // A track must hold at least 32 bytes, or 36 for rotation. They are checked for room and then
    // passed over unread.
    const s64 fixed = 20 + (data.id == C3DS_KF_ROTTRACK ? 4 : 0) + 12;
    if (!fits3ds(in, data, fixed))
        return refuse(k3dsCutShort);
    return skip(in, data);
}

bool C3DSMeshFileLoader::readFrameChunk(CBoundedReader& in, ChunkData& parent)
{
    log3ds("Load frame chunk.");
    // Checks the shape of the keyframe data without keeping any of it, though a record cut short
    // still refuses the whole file. The header chunk has to come first; without it the rest is
    // passed over.
    ChunkData header;
    if (!readChunkData(in, parent, header))
        return false;
    if (header.id != C3DS_KF_HDR)
        return skip(in, parent); // nothing in it changes the mesh
    log3ds("Load keyframe header.");
    u16 revision = 0;
    u32 animLength = 0;
    core::stringc name;
    if (!fits3ds(in, header, 2) || !in.readU16(revision) || !readString3ds(in, header, name) ||
        !fits3ds(in, header, 4) || !in.readU32(animLength))
        return refuse(k3dsCutShort);

    // The rest of the header chunk, then the keyframer's own, are read as
    // keyframer sub-chunks.
    for (ChunkData* level : {&header, &parent})
    {
        // Sub-chunks cannot run past the header's end, so the first round stops exactly there and
        // the second goes on with the chunk after it; the header needs no skip of its own.
        while (in.tell() < level->end)
        {
            ChunkData data;
            if (!readChunkData(in, *level, data))
                return false;
            // The least payload of a known record; -1 marks an id with no such demand, which is
            // passed over by its length alone.
            s64 fixed = -1;
            switch (data.id)
            {
            case C3DS_KF_NODE_TAG:
                log3ds("Load object tag.");
                fixed = 0;
                break;
            case C3DS_KF_SEG:
                log3ds("Load keyframe segment.");
                fixed = 8;
                break;
            case C3DS_KF_CURTIME:
                log3ds("Load keyframe current time.");
                fixed = 4;
                break;
            case C3DS_KF_NODE_HDR:
                log3ds("Load keyframe node header.");
                fixed = 6;
                break;
            case C3DS_KF_PIVOTPOINT:
                log3ds("Load pivot point.");
                fixed = 12;
                break;
            case C3DS_KF_BOUNDBOX:
                log3ds("Load bounding box.");
                fixed = 24;
                break;
            case C3DS_KF_MORPH_SMOOTH:
                log3ds("Load morph smooth.");
                fixed = 4;
                break;
            case C3DS_KF_POSTRACK:
            case C3DS_KF_ROTTRACK:
            case C3DS_KF_SCLTRACK:
                log3ds("Load track chunk.");
                if (!readTrackChunk(in, data))
                    return false;
                continue;
            case C3DS_KF_NODE_ID:
                log3ds("Load node ID.");
                fixed = 2;
                break;
            default:
                break;
            }
            if (fixed >= 0 && !fits3ds(in, data, fixed))
                return refuse(k3dsCutShort);
            // Nothing read here changes the mesh: each record is passed over.
            if (!skip(in, data))
                return false;
        }
    }
    return true;
}

void C3DSMeshFileLoader::loadMaterials(io::IReadFile* file)
{
    (void)file;
    if (Materials.size() == 0)
        log3ds("No materials found in 3ds file.");
    MeshBufferNames.reallocate(Materials.size());
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    // Only materials without a buffer get one: a material read after an
    // object, or an object after a split, keeps its faces where they are.
    for (u32 i = MaterialBuffer.size(); i < Materials.size(); ++i)
    {
        MeshBufferNames.push_back("");
        auto* buffer = DUZ_NEW CMeshBuffer<video::S3DVertex>();
        Mesh->addMeshBuffer(buffer);
        // The buffer's place is stored because it can differ from the material's number: split
        // buffers are pushed to the end of the mesh. With two materials and one split the mesh
        // holds 3 buffers, so a third material gets place 3 and not 2.
        MaterialBuffer.push_back(static_cast<s32>(Mesh->getMeshBufferCount()) - 1);
        video::SMaterial& material = buffer->getMaterial();
        // The buffer gets a copy. The type and parameter changes below stay in it, and
        // composeObject still finds the file's own transparency in Materials.
        material = Materials[i].Material;
        for (u32 map = 0; map < 5 && driver; ++map)
        {
            const core::stringc& name = Materials[i].Filename[map];
            if (name.size() == 0 || map == 1)
                continue;
            // Names leaving the model's folder (a path on the artist's
            // machine) are not tried as such; their base names still are,
            // beside the model.
            const core::stringc folder = FileSystem ? FileSystem->getFileDir(LoadingName) : core::stringc();
            video::ITexture* texture = getDataTexture(driver, FileSystem, folder, name, nullptr);
            const core::stringc base = dataBaseName(name);
            // For "C:\maps\brick.png" the first try is refused without a message, and this one
            // looks for "brick.png" in the model's folder. The warning below comes only when both
            // have failed.
            if (!texture && FileSystem && base.size())
            {
                const core::stringc beside = folder + "/" + base;
                if (FileSystem->existFile(beside))
                    texture = driver->getTexture(beside);
            }
            if (!texture)
            {
                os::Printer::log("Could not load a texture for entry in 3ds file", name.c_str(), ELL_WARNING);
                continue;
            }
            // The maps run in rising order and later ones build on earlier ones. Opacity replaces
            // the plain texture in layer 0, reflection moves layer 0 to layer 1 before taking its
            // place, and bump then takes layer 1. The last of these three to be found decides the
            // material type.
            switch (map)
            {
            case 0:
                material.setTexture(0, texture);
                break;
            case 2:
                material.setTexture(0, texture);
                material.setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
                break;
            case 3:
                material.setTexture(1, material.getTexture(0));
                material.setTexture(0, texture);
                material.setMaterialType(video::EMT_REFLECTION_2_LAYER);
                break;
            case 4:
                material.setTexture(1, texture);
                driver->makeNormalMapTexture(texture, Materials[i].Strength[4] * 10.0f);
                material.setMaterialType(video::EMT_PARALLAX_MAP_SOLID);
                material.setParam(0, 0.035f);
                break;
            }
        }
        buffer->drop();
    }
}

bool C3DSMeshFileLoader::composeObject(io::IReadFile* file, const core::stringc& name)
{
    if (MaterialBuffer.size() != Materials.size())
        loadMaterials(file);

    if (MaterialGroups.size() == 0)
    {
        // Without groups, one group takes in the whole object. Its material name stays empty, so
        // it matches a material with an empty name, such as the default one added below when no
        // material has been read. CountFaces is a u16, so the cast loses nothing.
        SMaterialGroup group;
        group.faces.set_used(CountFaces);
        for (u32 i = 0; i < CountFaces; ++i)
            group.faces[i] = static_cast<u16>(i);
        MaterialGroups.push_back(group);
        if (Materials.size() == 0)
        {
            SCurrentMaterial m;
            m.clear();
            Materials.push_back(m);
            auto* buffer = DUZ_NEW CMeshBuffer<video::S3DVertex>();
            buffer->getMaterial() = m.Material;
            Mesh->addMeshBuffer(buffer);
            buffer->drop();
            // Registered just as loadMaterials does, so the sizes stay equal and that method does
            // not make a second buffer for it.
            MaterialBuffer.push_back(static_cast<s32>(Mesh->getMeshBufferCount()) - 1);
            MeshBufferNames.push_back("");
        }
    }

    // Every face number must address a face of the object.
    for (u32 g = 0; g < MaterialGroups.size(); ++g)
        for (u32 i = 0; i < MaterialGroups[g].faces.size(); ++i)
            if (MaterialGroups[g].faces[i] >= CountFaces)
                return refuse("3ds material group names a face its object does not have");

    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    u32 limit = driver ? driver->getMaximalPrimitiveCount() : 65535;
    if (limit > 65535)
        limit = 65535;
    // The split test runs before a face's three vertices are added, so room is kept for them. With
    // 65535 the limit is 65532: a buffer at 65532 takes one more face, reaches 65535 vertices with
    // 65534 as its highest index, which still fits a u16, and the next face starts a new buffer.
    // At a limit of 0 a buffer takes a single face.
    limit = limit > 3 ? limit - 3 : 0;

    for (u32 g = 0; g < MaterialGroups.size(); ++g)
    {
        const SMaterialGroup& group = MaterialGroups[g];
        // The first material of the group's name, through the index: a
        // search of every material per group grows with the square of the
        // file.
        for (; MaterialsIndexed < Materials.size(); ++MaterialsIndexed)
        {
            const core::stringc& n = Materials[MaterialsIndexed].Name;
            // emplace leaves an existing entry alone, so of two materials with one name the
            // earlier stays. MaterialsIndexed outlives the call, so a later object adds only the
            // materials read since.
            MaterialByName.emplace(std::string(n.c_str(), n.size()), MaterialsIndexed);
        }
        const auto found = MaterialByName.find(std::string(group.MaterialName.c_str(), group.MaterialName.size()));
        const s32 mat = found == MaterialByName.end() ? -1 : static_cast<s32>(found->second);
        // A group without a known material loses its faces, but the object's other groups are
        // still composed.
        if (mat < 0 || static_cast<u32>(mat) >= MaterialBuffer.size() ||
            static_cast<u32>(MaterialBuffer[static_cast<u32>(mat)]) >= Mesh->getMeshBufferCount())
        {
            log3ds("Found no matching material for Group in 3ds file.", ELL_WARNING);
            continue;
        }
        MeshBufferNames[static_cast<u32>(mat)] = name;
        const u32 at = static_cast<u32>(MaterialBuffer[static_cast<u32>(mat)]);
        // The cast holds because the buffers put into the mesh during the walk are of this type;
        // createMesh swaps in tangent buffers only afterwards.
        auto* buffer = static_cast<CMeshBuffer<video::S3DVertex>*>(Mesh->getMeshBuffer(at));

        // The colour comes from the file's material, not the buffer's, whose type a map may have
        // changed. A parameter of 0.25 scales to 63.75 and so gives an alpha of 63.
        video::SColor color = Materials[static_cast<u32>(mat)].Material.getDiffuseColor();
        if (Materials[static_cast<u32>(mat)].Material.getMaterialType() == video::EMT_TRANSPARENT_VERTEX_ALPHA)
            color.setAlpha(channel3ds(Materials[static_cast<u32>(mat)].Material.getParam(0)) & 0xFF);

        video::S3DVertex vtx;
        vtx.Color = color;
        for (u32 i = 0; i < group.faces.size(); ++i)
        {
            if (buffer->getVertexCount() > limit)
            {
                // The full buffer moves to the end; the new one takes its
                // place, so the material's faces go on there.
                auto* fresh = DUZ_NEW CMeshBuffer<video::S3DVertex>();
                fresh->getMaterial() = buffer->getMaterial();
                // Both references change hands as they are: the new buffer's first one goes to the
                // mesh and the full buffer keeps the one it had, so nothing is grabbed or dropped.
                // The place stays the same, and with it the entry in MaterialBuffer.
                Mesh->MeshBuffers[at] = fresh;
                Mesh->MeshBuffers.push_back(buffer);
                buffer = fresh;
            }
            const u32 f = group.faces[i];
            // The face gets three vertices of its own, even where it shares corners with others,
            // so its flat normal does not touch its neighbours. n is the index of the first.
            const u16 n = static_cast<u16>(buffer->getVertexCount());
            for (u32 k = 0; k < 3; ++k)
            {
                const u32 idx = Indices[4 * f + k];
                // The file's y and z change places: (1, 2, 3) becomes (1, 3, 2). A vertex number
                // past the array is not looked up, and vtx then keeps the position it had.
                if (idx < CountVertices)
                    vtx.Pos.set(Vertices[3 * idx], Vertices[3 * idx + 2], Vertices[3 * idx + 1]);
                // The second coordinate is turned over, so 0.25 becomes 0.75. This has its own
                // range test because a file may hold fewer texture coordinates than vertices, or
                // none.
                if (idx < CountTCoords)
                    vtx.TCoords.set(TCoords[2 * idx], 1.0f - TCoords[2 * idx + 1]);
                vtx.Normal.set(0, 0, 0);
                buffer->Vertices.push_back(vtx);
            }
            // The face is drawn as (0, 2, 1): its front, the side it turns
            // clockwise seen from, is where (p2 - p0) x (p1 - p0) points.
            video::S3DVertex* tri = &buffer->Vertices[n];
            // tri is taken after the three pushes, because growing the array can move its
            // elements.
            core::vector3df normal = (tri[2].Pos - tri[0].Pos).crossProduct(tri[1].Pos - tri[0].Pos);
            // A face with no area keeps a zero normal rather than being scaled by a length of 0.
            if (normal.getLength() != 0.0f)
                normal.normalize();
            tri[0].Normal = tri[1].Normal = tri[2].Normal = normal;
            buffer->Indices.push_back(n);
            buffer->Indices.push_back(static_cast<u16>(n + 2));
            buffer->Indices.push_back(static_cast<u16>(n + 1));
        }
    }
    cleanUp();
    return true;
}

} // namespace scene
} // namespace duz
