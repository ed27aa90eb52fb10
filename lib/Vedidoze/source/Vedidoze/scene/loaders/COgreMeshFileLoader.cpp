/*
 * Reads a chunked binary mesh into an animated mesh of one frame, with one mesh buffer for each
 * sub-mesh. createMesh settles the byte order and version, loads the materials, then reads each
 * mesh chunk into plain records and composes buffers from them before it reads the next. The
 * nested readers each get their parent chunk, whose end bounds what they may read. Reading and
 * composing meet in two members: Mesh gathers the finished buffers, and Refusal holds the reason
 * for the log when a step returns false.
 */
#include "scene/loaders/COgreMeshFileLoader.h"

#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "scene/loaders/CBoundedReader.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

// The ids stand in the first two bytes of a chunk header. The readers act on some of them and step
// over others by the chunk's length.
enum OgreChunkIds : u16
{
    OGRE_MESH = 0x3000,
    OGRE_SUBMESH = 0x4000,
    OGRE_SUBMESH_OPERATION = 0x4010,
    OGRE_SUBMESH_BONE_ASSIGNMENT = 0x4100,
    OGRE_SUBMESH_TEXTURE_ALIAS = 0x4200,
    OGRE_GEOMETRY = 0x5000,
    OGRE_GEOMETRY_VERTEX_DECLARATION = 0x5100,
    OGRE_GEOMETRY_VERTEX_ELEMENT = 0x5110,
    OGRE_GEOMETRY_VERTEX_BUFFER = 0x5200,
    OGRE_GEOMETRY_VERTEX_BUFFER_DATA = 0x5210,
    OGRE_MESH_SKELETON_LINK = 0x6000,
    OGRE_MESH_BONE_ASSIGNMENT = 0x7000,
    OGRE_MESH_LOD = 0x8000,
    OGRE_MESH_BOUNDS = 0x9000,
    OGRE_MESH_SUBMESH_NAME_TABLE = 0xA000,
    OGRE_MESH_EDGE_LISTS = 0xB000
};

// composeMeshBuffer copies only these three kinds of vertex element; an element with another
// semantic is left out of the buffer.
enum OgreSemantics : u16
{
    OGRE_POSITION = 1,
    OGRE_NORMAL = 4,
    OGRE_TEXCOORD = 7
};

// A flag takes one byte and any nonzero value counts as true. When the read fails, out keeps its
// old value.
bool ogreReadBool(CBoundedReader& in, bool& out)
{
    u8 b;
    if (!in.readU8(b))
        return false;
    out = b != 0;
    return true;
}

} // namespace

// Both objects may be null. Those given are grabbed here and dropped in the destructor, so they
// live as long as the loader.
COgreMeshFileLoader::COgreMeshFileLoader(io::IFileSystem* fs, video::IVideoDriver* driver)
    : FileSystem(fs), Driver(driver), Mesh(nullptr)
{
    if (FileSystem)
        FileSystem->grab();
    if (Driver)
        Driver->grab();
}

COgreMeshFileLoader::~COgreMeshFileLoader()
{
    if (FileSystem)
        FileSystem->drop();
    if (Driver)
        Driver->drop();
    if (Mesh)
        Mesh->drop();
}

bool COgreMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".mesh") != nullptr;
}

// Returns a new mesh that the caller must drop, or null after logging why. Mesh is null again on
// both ways out once reading has begun, so one loader can read many files in turn.
IAnimatedMesh* COgreMeshFileLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;

    CBoundedReader in(file);
    u16 marker = 0;
    // The marker also tells the byte order. A file in the other order shows 0x1000 with its two
    // bytes swapped, as 0x0010, and the reader must be switched before any further number is read.
    if (!in.readU16(marker) || (marker != 0x1000 && marker != 0x0010))
    {
        os::Printer::log("Could not load Ogre mesh, the file does not begin with a mesh marker", file->getFileName(),
                         ELL_ERROR);
        return nullptr;
    }
    in.setBigEndian(marker == 0x0010);

    // The version text stands outside any chunk, so a stand-alone record that ends at the file's
    // end serves as its parent. The same end bounds the mesh chunks below.
    ChunkData whole;
    whole.end = in.size();
    if (!readString(in, whole, Version) ||
        !(Version == "[MeshSerializer_v1.30]" || Version == "[MeshSerializer_v1.40]"))
    {
        os::Printer::log("Could not load Ogre mesh, its serializer version is not read here", file->getFileName(),
                         ELL_ERROR);
        return nullptr;
    }

    if (Mesh)
        Mesh->drop();
    Mesh = DUZ_NEW SMesh();
    // Refusal is a member and would otherwise still hold the reason from an earlier file, which
    // the log below would then report for this one.
    Refusal = "";

    // The path and the materials come before the first mesh chunk, because composeObject gives
    // each buffer its material by name as soon as the chunk is read.
    setCurrentlyLoadingPath(file);
    loadMaterials(file);

    // Mesh chunks, each composed as soon as it is read; any other id ends
    // the reading.
    bool ok = true;
    while (ok && !in.atEnd())
    {
        ChunkData chunk;
        // Only the id is peeked at first. The reader then goes back to the start, since
        // readChunkData expects the whole header and measures the chunk's end from there.
        const s64 start = in.tell();
        u16 id;
        if (!in.readU16(id))
        {
            Refusal = "a chunk header is cut short";
            ok = false;
            break;
        }
        if (id != OGRE_MESH)
            break;
        in.seek(start);
        if (!readChunkData(in, chunk, whole.end))
        {
            ok = false;
            break;
        }
        OgreMesh mesh;
        ok = readObjectChunk(in, chunk, mesh) && composeObject(mesh);
    }

    if (!ok)
    {
        core::stringc message = "Could not load Ogre mesh, ";
        // The readers set Refusal for a broken rule but not for a plain failed read, so an empty
        // reason here means that the data ran out.
        message += Refusal.size() ? Refusal : core::stringc("the file is cut short");
        os::Printer::log(message.c_str(), file->getFileName(), ELL_ERROR);
        // Dropping the mesh also lets go of the buffers composed before the failure; no half-built
        // mesh is handed out.
        Mesh->drop();
        Mesh = nullptr;
        return nullptr;
    }

    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
    animated->Type = EAMT_3DS;
    for (u32 i = 0; i < Mesh->getMeshBufferCount(); ++i)
        Mesh->getMeshBuffer(i)->recalculateBoundingBox();
    // With no buffers there is nothing to build a box from, so an empty mesh gets a box that is
    // just the origin.
    if (Mesh->getMeshBufferCount())
        Mesh->recalculateBoundingBox();
    else
        Mesh->setBoundingBox(core::aabbox3df(core::vector3df(0, 0, 0)));
    // The animated mesh takes its own reference, after which the loader gives up the one it got
    // from creating the mesh.
    animated->addMesh(Mesh);
    animated->recalculateBoundingBox();
    Mesh->drop();
    Mesh = nullptr;
    return animated;
}

// Reads the six-byte header, a 16-bit id and a 32-bit length, and leaves the reader on the first
// byte of the content. The caller must stand exactly at the header.
bool COgreMeshFileLoader::readChunkData(CBoundedReader& in, ChunkData& chunk, s64 parentEnd)
{
    const s64 start = in.tell();
    if (!in.readU16(chunk.header) || !in.readU32(chunk.length))
    {
        Refusal = "a chunk header is cut short";
        return false;
    }
    // The length counts the header too. A chunk at position 100 with length 20 ends at 120 and has
    // 14 bytes of content. The sum is taken in 64 bits, so a huge length cannot wrap.
    chunk.end = start + chunk.length;
    // A length below six would place the end inside the header. With length 0 the end is the
    // chunk's own start, and a loop that seeks there would read the same chunk for ever.
    if (chunk.length < 6 || chunk.end > parentEnd)
    {
        Refusal = "a chunk's length runs outside its parent";
        return false;
    }
    return true;
}

// A text ends at a line feed, which is consumed but not stored. Reaching the parent's end or the
// end of the data first refuses the file.
bool COgreMeshFileLoader::readString(CBoundedReader& in, const ChunkData& parent, core::stringc& out)
{
    out = "";
    while (in.tell() < parent.end)
    {
        u8 c;
        if (!in.readU8(c))
            break;
        if (c == '\n')
            return true;
        out.append(static_cast<c8>(c));
    }
    Refusal = "a text runs past its chunk";
    return false;
}

// Reads the parts of one mesh until its end. Sub-meshes and shared geometry are only stored here,
// because a sub-mesh may use the shared geometry and composeObject needs both complete.
bool COgreMeshFileLoader::readObjectChunk(CBoundedReader& in, const ChunkData& parent, OgreMesh& mesh)
{
    if (!ogreReadBool(in, mesh.SkeletalAnimation))
        return false;
    while (in.tell() < parent.end)
    {
        const s64 start = in.tell();
        ChunkData chunk;
        if (!readChunkData(in, chunk, parent.end))
            return false;
        switch (chunk.header)
        {
        case OGRE_SUBMESH:
            // The sub-mesh is read in place at the back of the vector. The reference is used only
            // for this call, as a later emplace_back may move the elements.
            mesh.SubMeshes.emplace_back();
            if (!readSubMesh(in, chunk, mesh.SubMeshes.back()))
                return false;
            break;
        case OGRE_GEOMETRY:
            if (!readGeometry(in, chunk, mesh.Geometry))
                return false;
            break;
        // Seven floats in a row: the lower corner, the upper corner and the radius.
        case OGRE_MESH_BOUNDS:
        {
            f32 v[7];
            for (f32& f : v)
                if (!in.readF32(f))
                    return false;
            mesh.BBoxMinEdge.set(v[0], v[1], v[2]);
            mesh.BBoxMaxEdge.set(v[3], v[4], v[5]);
            mesh.BBoxRadius = v[6];
            break;
        }
        // These parts are known but not used. The seek below the switch steps over their content.
        case OGRE_MESH_SKELETON_LINK:
        case OGRE_MESH_BONE_ASSIGNMENT:
        case OGRE_MESH_LOD:
        case OGRE_MESH_SUBMESH_NAME_TABLE:
        case OGRE_MESH_EDGE_LISTS:
            break;
        default:
            // Not a mesh part: the mesh ends, the header is read again
            // by the level above.
            return in.seek(start);
        }
        // The next part starts at the end given in the header, however much of this one was read.
        if (!in.seek(chunk.end))
            return false;
    }
    return true;
}

// The fields have a fixed order: material name, shared flag, index count, index width, then the
// indices. Optional chunks follow up to the parent's end.
bool COgreMeshFileLoader::readSubMesh(CBoundedReader& in, const ChunkData& parent, OgreSubMesh& subMesh)
{
    s32 indexCount = 0;
    if (!readString(in, parent, subMesh.Material) || !ogreReadBool(in, subMesh.SharedVertices) ||
        !in.readS32(indexCount) || !ogreReadBool(in, subMesh.Indices32Bit))
        return false;
    const s64 indexSize = subMesh.Indices32Bit ? 4 : 2;
    // The count is checked against the remaining data before any memory is asked for. For example,
    // 3000 indices of two bytes need 6000 bytes inside the sub-mesh.
    if (indexCount < 0 || !in.canRead(indexCount, indexSize) || in.tell() + indexCount * indexSize > parent.end)
    {
        Refusal = "an index count runs past its sub-mesh";
        return false;
    }
    // Both widths are stored as 32-bit numbers, so composeMeshBuffer can check them in one way
    // before it narrows them.
    subMesh.Indices.resize(static_cast<size_t>(indexCount));
    for (s32& index : subMesh.Indices)
    {
        if (subMesh.Indices32Bit)
        {
            if (!in.readS32(index))
                return false;
        }
        else
        {
            u16 v;
            if (!in.readU16(v))
                return false;
            index = v;
        }
    }

    // A sub-mesh with vertices of its own carries its geometry straight after the indices, ahead
    // of the optional chunks.
    if (!subMesh.SharedVertices)
    {
        ChunkData chunk;
        const s64 start = in.tell();
        u16 id;
        if (!in.readU16(id) || !in.seek(start))
            return false;
        if (id == OGRE_GEOMETRY)
        {
            if (!readChunkData(in, chunk, parent.end) || !readGeometry(in, chunk, subMesh.Geometry) ||
                !in.seek(chunk.end))
                return false;
        }
        else if (!in.skip(6))
            return false;
    }

    while (in.tell() < parent.end)
    {
        const s64 start = in.tell();
        ChunkData chunk;
        if (!readChunkData(in, chunk, parent.end))
            return false;
        switch (chunk.header)
        {
        case OGRE_SUBMESH_OPERATION:
            if (!in.readU16(subMesh.Operation))
                return false;
            break;
        case OGRE_SUBMESH_TEXTURE_ALIAS:
        {
            OgreTextureAlias alias;
            if (!readString(in, chunk, alias.Texture) || !readString(in, chunk, alias.Alias))
                return false;
            subMesh.TextureAliases.push_back(alias);
            break;
        }
        case OGRE_SUBMESH_BONE_ASSIGNMENT:
            break;
        default:
            return in.seek(start);
        }
        if (!in.seek(chunk.end))
            return false;
    }
    return true;
}

// The vertex count comes first and must be known before the buffers, since readVertexBuffer sizes
// its data by it. Chunks other than the declaration and the buffers are stepped over.
bool COgreMeshFileLoader::readGeometry(CBoundedReader& in, const ChunkData& parent, OgreGeometry& geometry)
{
    if (!in.readS32(geometry.NumVertex))
        return false;
    if (geometry.NumVertex < 0)
    {
        Refusal = "a geometry has a negative vertex count";
        return false;
    }
    while (in.tell() < parent.end)
    {
        ChunkData chunk;
        if (!readChunkData(in, chunk, parent.end))
            return false;
        if (chunk.header == OGRE_GEOMETRY_VERTEX_DECLARATION)
        {
            if (!readVertexDeclaration(in, chunk, geometry))
                return false;
        }
        else if (chunk.header == OGRE_GEOMETRY_VERTEX_BUFFER)
        {
            if (!readVertexBuffer(in, chunk, geometry))
                return false;
        }
        if (!in.seek(chunk.end))
            return false;
    }
    return true;
}

bool COgreMeshFileLoader::readVertexDeclaration(CBoundedReader& in, const ChunkData& parent, OgreGeometry& geometry)
{
    // A second declaration replaces the first instead of adding to it.
    geometry.Elements.clear();
    while (in.tell() < parent.end)
    {
        ChunkData chunk;
        if (!readChunkData(in, chunk, parent.end))
            return false;
        if (chunk.header == OGRE_GEOMETRY_VERTEX_ELEMENT)
        {
            OgreElement e;
            if (!in.readU16(e.Source) || !in.readU16(e.Type) || !in.readU16(e.Semantic) || !in.readU16(e.Offset) ||
                !in.readU16(e.Index))
                return false;
            // The file gives the offset in bytes, while the buffers are held as floats. A normal
            // that follows a three-float position lies at byte 12 and becomes offset 3.
            e.Offset = static_cast<u16>(e.Offset / 4);
            geometry.Elements.push_back(e);
        }
        if (!in.seek(chunk.end))
            return false;
    }
    return true;
}

bool COgreMeshFileLoader::readVertexBuffer(CBoundedReader& in, const ChunkData& parent, OgreGeometry& geometry)
{
    OgreBuffer buffer;
    u16 vertexSizeBytes = 0;
    if (!in.readU16(buffer.BindIndex) || !in.readU16(vertexSizeBytes))
        return false;
    // The stride is turned into floats like the element offsets, so 32 bytes per vertex become 8.
    buffer.VertexSize = static_cast<u16>(vertexSizeBytes / 4);

    const s64 start = in.tell();
    u16 id;
    if (!in.readU16(id) || !in.seek(start))
        return false;
    if (id == OGRE_GEOMETRY_VERTEX_BUFFER_DATA)
    {
        ChunkData data;
        if (!readChunkData(in, data, parent.end))
            return false;
        // For 100 vertices of 8 floats this is 800 floats, or 3200 bytes, which the data chunk
        // must still hold. The test runs in 64 bits and before the resize, so a false count cannot
        // claim memory.
        const s64 floats = static_cast<s64>(geometry.NumVertex) * buffer.VertexSize;
        if (floats * 4 > data.end - in.tell() || !in.canRead(floats, 4))
        {
            Refusal = "a vertex buffer holds fewer bytes than its vertices need";
            return false;
        }
        buffer.Data.resize(static_cast<size_t>(floats));
        for (f32& f : buffer.Data)
            if (!in.readF32(f))
                return false;
    }
    else if (!in.skip(6))
        return false;
    // A buffer that came without a data chunk is kept with empty Data. An element that draws on it
    // is refused in composeMeshBuffer if the geometry has vertices.
    geometry.Buffers.push_back(std::move(buffer));
    return true;
}

// Turns the records into buffers in file order. The first sub-mesh that cannot be composed ends
// the work, and createMesh then drops what was built.
bool COgreMeshFileLoader::composeObject(const OgreMesh& mesh)
{
    for (const OgreSubMesh& subMesh : mesh.SubMeshes)
    {
        // Shared vertices are copied whole into the buffer of each sub-mesh that uses them, so its
        // indices stay valid without renumbering.
        const OgreGeometry& geometry = subMesh.SharedVertices ? mesh.Geometry : subMesh.Geometry;
        IMeshBuffer* buffer = composeMeshBuffer(subMesh, geometry);
        if (!buffer)
            return false;
        composeMeshBufferMaterial(buffer, subMesh.Material);
        Mesh->addMeshBuffer(buffer);
        buffer->drop();
    }
    return true;
}

namespace
{

// Gives each vertex its default values first, so fields that the declaration leaves out are still
// defined. The indices must have been checked against the vertex count, because they are cut to 16
// bits here.
template <class Vertex>
void ogreFillVertices(CMeshBuffer<Vertex>* out, const COgreMeshFileLoader::OgreSubMesh& subMesh,
                      const COgreMeshFileLoader::OgreGeometry& geometry)
{
    const u32 count = static_cast<u32>(geometry.NumVertex);
    out->Vertices.set_used(count);
    for (u32 k = 0; k < count; ++k)
        out->Vertices[k] = Vertex();
    out->Indices.reallocate(static_cast<u32>(subMesh.Indices.size()));
    for (s32 index : subMesh.Indices)
        out->Indices.push_back(static_cast<u16>(index));
}

// The two overloads let one fill routine serve both vertex types; the plain vertex has no second
// set and ignores the call.
void ogreSetSecondCoords(video::S3DVertex&, f32, f32) {}
void ogreSetSecondCoords(video::S3DVertex2TCoords& v, f32 u, f32 w) { v.TCoords2.set(u, w); }

} // namespace

// Returns a buffer whose one reference belongs to the caller, or null with Refusal set. Limits and
// indices are checked before anything is allocated.
IMeshBuffer* COgreMeshFileLoader::composeMeshBuffer(const OgreSubMesh& subMesh, const OgreGeometry& geometry)
{
    // With 65536 vertices the highest index is 65535, the last that fits in 16 bits.
    if (geometry.NumVertex > MaxVerticesPerBuffer)
    {
        Refusal = "a sub-mesh has more vertices than one buffer holds";
        return nullptr;
    }
    for (s32 index : subMesh.Indices)
    {
        if (index < 0 || index >= geometry.NumVertex)
        {
            Refusal = "an index addresses no vertex";
            return nullptr;
        }
    }

    // Two coordinate sets when this geometry declares two.
    u32 coordinateSets = 0;
    for (const OgreElement& e : geometry.Elements)
        if (e.Semantic == OGRE_TEXCOORD)
            ++coordinateSets;

    auto fill = [&](auto* out) -> bool {
        ogreFillVertices(out, subMesh, geometry);
        // The buffer still has its default material at this point, as composeObject sets the named
        // one later. The vertex colour is therefore that default's diffuse colour.
        const video::SColor color = out->Material.getDiffuseColor();
        for (const OgreElement& e : geometry.Elements)
        {
            u32 width = 0;
            if (e.Semantic == OGRE_POSITION || e.Semantic == OGRE_NORMAL)
                width = 3;
            else if (e.Semantic == OGRE_TEXCOORD)
                width = 2;
            else
                continue;
            for (const OgreBuffer& b : geometry.Buffers)
            {
                if (b.BindIndex != e.Source)
                    continue;
                // The element must lie inside one vertex, counted in floats. With a stride of 8, a
                // texture coordinate at offset 6 just fits (6 + 2 = 8) and one at 7 is refused.
                if (static_cast<u32>(e.Offset) + width > b.VertexSize ||
                    b.Data.size() < static_cast<size_t>(geometry.NumVertex) * b.VertexSize)
                {
                    Refusal = "a vertex element lies outside its vertex";
                    return false;
                }
                for (s32 k = 0; k < geometry.NumVertex; ++k)
                {
                    // Vertices lie one after the other, so vertex 2 of stride 8 with offset 3
                    // starts at float 19.
                    const f32* d = b.Data.data() + static_cast<size_t>(k) * b.VertexSize + e.Offset;
                    auto& v = out->Vertices[static_cast<u32>(k)];
                    if (e.Semantic == OGRE_POSITION)
                    {
                        v.Pos.set(d[0], d[1], d[2]);
                        v.Color = color;
                    }
                    else if (e.Semantic == OGRE_NORMAL)
                        v.Normal.set(d[0], d[1], d[2]);
                    else if (e.Index == 1)
                        ogreSetSecondCoords(v, d[0], d[1]);
                    else if (e.Index == 0)
                        v.TCoords.set(d[0], d[1]);
                }
            }
        }
        return true;
    };

    if (coordinateSets < 2)
    {
        auto* out = DUZ_NEW CMeshBuffer<video::S3DVertex>();
        if (!fill(out))
        {
            out->drop();
            return nullptr;
        }
        return out;
    }
    auto* out = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
    if (!fill(out))
    {
        out->drop();
        return nullptr;
    }
    return out;
}

} // namespace scene
} // namespace duz
