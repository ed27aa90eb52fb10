/*
 * Reads a chunked LightWave object into one mesh buffer per surface. readChunks hands each chunk
 * to its reader, and these share state through members: points, layer base, surfaces, polygons and
 * texture coordinates. First-form polygons (LWOB, LWLO) name their surface directly and go into
 * its buffer at once, while second-form ones (LWO2) are collected until later tag chunks have
 * assigned surfaces, and createMesh then adds them. Chunk order therefore matters: points must
 * precede polygons, and polygons their tags. An error is logged once where it is found and travels
 * up as false.
 */
#include "scene/loaders/CLWOMeshFileLoader.h"

#include "core/DuzAlloc.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/IMeshManipulator.h"
#include "scene/ISceneManager.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "scene/dataFileNames.h"
#include "scene/loaders/CBoundedReader.h"
#include "scene/loaders/lwoTags.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

const c8* const kLwoCutShort = "LWO file is cut short, or a chunk runs past its end";

void lwoInfo(const c8* message, const c8* hint = nullptr)
{
    if (hint)
        os::Printer::log(message, hint, ELL_INFORMATION);
    else
        os::Printer::log(message, ELL_INFORMATION);
}

// Reads one field only if it ends within the chunk, so a bad length cannot make a reader run into
// the next chunk. The byte tally grows only on success.
bool lwoU16(CBoundedReader& in, s64 end, u16& out, u32& bytes)
{
    if (in.tell() + 2 > end || !in.readU16(out))
        return false;
    bytes += 2;
    return true;
}

bool lwoF32(CBoundedReader& in, s64 end, f32& out, u32& bytes)
{
    if (in.tell() + 4 > end || !in.readF32(out))
        return false;
    bytes += 4;
    return true;
}

bool lwoU32(CBoundedReader& in, s64 end, u32& out)
{
    return in.tell() + 4 <= end && in.readU32(out);
}

} // namespace

// The record owns the buffer's first reference and gives it up in its destructor. A buffer that
// must outlive the record needs another holder, such as the mesh.
CLWOMeshFileLoader::tLWOMaterial::tLWOMaterial() : Meshbuffer(DUZ_NEW CMeshBuffer<video::S3DVertex>()) {}

CLWOMeshFileLoader::tLWOMaterial::~tLWOMaterial()
{
    if (Meshbuffer)
        Meshbuffer->drop();
}

// Neither pointer is grabbed, so both objects must outlive the loader.
CLWOMeshFileLoader::CLWOMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs) : SceneManager(smgr), FileSystem(fs)
{
}

// A mesh is still held here only after a failed load; a successful one hands it over and clears
// the member.
CLWOMeshFileLoader::~CLWOMeshFileLoader()
{
    if (Mesh)
        Mesh->drop();
}

bool CLWOMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".lwo") != nullptr;
}

// Returns false so that a reader can log and fail in one statement.
bool CLWOMeshFileLoader::refuse(const c8* message)
{
    os::Printer::log(message, FileName.c_str(), ELL_ERROR);
    return false;
}

// Resets the state of a load, both before it and after it. PolygonStarts begins with a single 0
// because polygon i spans entries i to i + 1: a triangle followed by a quad gives 0, 3, 7.
// Clearing Materials also drops the records' references to their buffers, so the mesh must hold
// the buffers it keeps before this runs.
void CLWOMeshFileLoader::clearTables()
{
    Points.clear();
    LayerPointBase = 0;
    PolygonPoints.clear();
    PolygonStarts.assign(1, 0);
    MaterialMapping.clear();
    ChunkPolygonBase = ChunkPolygonCount = 0;
    TextureCoordinateMap.clear();
    TCoords.clear();
    Materials.clear();
    InUseByName.clear();
    Images.clear();
}

// Marks the surface as used and records it under its name. When several used surfaces share a
// name, the lowest index wins whatever the order of calls: marking 4 and then 2 leaves 2.
void CLWOMeshFileLoader::markInUse(size_t index)
{
    tLWOMaterial& m = *Materials[index];
    m.TagType = 1;
    const auto at = InUseByName.emplace(std::string(m.Name.c_str(), m.Name.size()), index);
    if (!at.second && index < at.first->second)
        at.first->second = index;
}

bool CLWOMeshFileLoader::readFileHeader(CBoundedReader& in)
{
    u32 form = 0, length = 0, type = 0;
    if (!in.readU32(form) || form != lwoTag("FORM") || !in.readU32(length) || !in.readU32(type))
        return false;
    // The form type decides how later chunks are read: version 2 has its own polygon, color and
    // layer layouts, while 0 and 1 share the older ones.
    if (type == lwoTag("LWO2"))
        FormatVersion = 2;
    else if (type == lwoTag("LWOB"))
        FormatVersion = 0;
    else if (type == lwoTag("LWLO"))
        FormatVersion = 1;
    else
        return false;
    return true;
}

// Returns null on a null file or a refused one. Mesh is a member during the load, so one left by
// an earlier failure is dropped first. On success the caller receives the reference to the
// animated mesh.
IAnimatedMesh* CLWOMeshFileLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    FileName = file->getFileName();
    if (Mesh)
        Mesh->drop();
    Mesh = DUZ_NEW SMesh();
    clearTables();

    CBoundedReader in(file, true);
    if (!readFileHeader(in))
    {
        refuse("Not a LightWave object: no FORM header of a known form type");
        return nullptr;
    }
    if (!readChunks(in))
    {
        clearTables();
        return nullptr;
    }

    // Second-form polygons go to the buffers of their surfaces, each buffer
    // sized once for all of its polygons' corners.
    std::vector<u64> corners(Materials.size(), 0);
    for (size_t i = 0; i + 1 < PolygonStarts.size(); ++i)
        if (MaterialMapping[i] < Materials.size())
            corners[MaterialMapping[i]] += PolygonStarts[i + 1] - PolygonStarts[i];
    // Corners are added to the vertices already present. A surface over the limit is not given
    // memory here; addPolygon refuses it.
    for (size_t m = 0; m < Materials.size(); ++m)
    {
        core::array<video::S3DVertex>& vertices = Materials[m]->Meshbuffer->Vertices;
        const u64 room = vertices.size() + corners[m];
        if (room <= MaxVerticesPerBuffer && room > vertices.allocated_size())
            vertices.reallocate(static_cast<u32>(room));
    }
    for (size_t i = 0; i + 1 < PolygonStarts.size(); ++i)
    {
        // Polygons start out on surface 0 and tags are checked when read, so this catches a file
        // with polygons but no surface at all.
        if (MaterialMapping[i] >= Materials.size())
        {
            refuse("LWO polygon has no surface: the file names none");
            clearTables();
            return nullptr;
        }
        tLWOMaterial& material = *Materials[MaterialMapping[i]];
        if (!addPolygon(material, PolygonPoints.data() + PolygonStarts[i], PolygonStarts[i + 1] - PolygonStarts[i],
                        material.Texture[0].TCoords))
        {
            clearTables();
            return nullptr;
        }
    }

    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
    animated->Type = EAMT_3DS;
    // Every surface yields a buffer, in table order, even when no polygon uses it.
    for (const std::unique_ptr<tLWOMaterial>& material : Materials)
    {
        CMeshBuffer<video::S3DVertex>* buffer = material->Meshbuffer;
        const video::SColor color = buffer->getMaterial().getDiffuseColor();
        for (u32 v = 0; v < buffer->Vertices.size(); ++v)
            buffer->Vertices[v].Color = color;
        buffer->recalculateBoundingBox();
        IMeshManipulator* manipulator = SceneManager ? SceneManager->getMeshManipulator() : nullptr;
        // Normal mapping needs tangents, and the manipulator works on whole meshes, so the buffer
        // is wrapped in a temporary one. If the conversion yields no buffer, the plain one is
        // used. The new buffer must join Mesh before its temporary owner is dropped.
        if (buffer->getMaterial().getMaterialType() == video::EMT_NORMAL_MAP_SOLID && manipulator)
        {
            SMesh* single = DUZ_NEW SMesh();
            single->addMeshBuffer(buffer);
            IMesh* tangents = manipulator->createMeshWithTangents(single, false, false, false);
            if (tangents && tangents->getMeshBufferCount() > 0)
                Mesh->addMeshBuffer(tangents->getMeshBuffer(0));
            else
                Mesh->addMeshBuffer(buffer);
            if (tangents)
                tangents->drop();
            single->drop();
        }
        else
        {
            Mesh->addMeshBuffer(buffer);
        }
    }
    Mesh->recalculateBoundingBox();
    animated->addMesh(Mesh);
    animated->recalculateBoundingBox();
    // The animated mesh now holds the mesh. Setting the member to null keeps the destructor and
    // the next load from dropping it again.
    Mesh->drop();
    Mesh = nullptr;
    // The records go: the mesh holds their buffers now.
    clearTables();
    return animated;
}

// Appends the polygon's corners as new vertices and cuts it into a fan of triangles. Point numbers
// must already be checked against Points, as they are used unchecked here. A tcoords of -1 means
// no texture coordinates. Fewer than three points add vertices but no triangle.
bool CLWOMeshFileLoader::addPolygon(tLWOMaterial& material, const u32* points, u32 count, s32 tcoords)
{
    CMeshBuffer<video::S3DVertex>* buffer = material.Meshbuffer;
    const u32 base = buffer->Vertices.size();
    // At most 65536 vertices means a highest index of 65535, so the casts to u16 below lose
    // nothing.
    if (static_cast<u64>(base) + count > MaxVerticesPerBuffer)
        return refuse("LWO surface needs more than 65536 vertices in one buffer");
    const TCoordList* uv = tcoords >= 0 && static_cast<size_t>(tcoords) < TCoords.size() &&
                                   !TCoords[static_cast<size_t>(tcoords)].Coords.empty()
                               ? &TCoords[static_cast<size_t>(tcoords)]
                               : nullptr;
    for (u32 k = 0; k < count; ++k)
    {
        const u32 p = points[k];
        video::S3DVertex v;
        v.Pos = Points[p];
        if (uv && p < uv->Coords.size())
            v.TCoords = uv->Coords[p];
        buffer->Vertices.push_back(v);
    }
    const u32 n = count;
    // All triangles share the first corner: a quad added at base 8 gives 8, 9, 10 and 8, 10, 11.
    // Corners shared within the fan take the normal of the last triangle that touches them.
    for (u32 k = 1; n >= 3 && k + 1 < n; ++k)
    {
        const u32 a = base, b = base + k, c = base + k + 1;
        buffer->Indices.push_back(static_cast<u16>(a));
        buffer->Indices.push_back(static_cast<u16>(b));
        buffer->Indices.push_back(static_cast<u16>(c));
        // Out of the triangle's front, the side it turns clockwise seen from.
        core::vector3df normal =
            (buffer->Vertices[b].Pos - buffer->Vertices[a].Pos).crossProduct(buffer->Vertices[c].Pos -
                                                                             buffer->Vertices[a].Pos);
        normal.normalize();
        buffer->Vertices[a].Normal = buffer->Vertices[b].Normal = buffer->Vertices[c].Normal = normal;
    }
    return true;
}

// Reads a zero-terminated string and its padding, both of which must lie before end. From an even
// offset, "ab" and its zero take 3 bytes, so one more is skipped; "abc" takes 4 and needs none.
bool CLWOMeshFileLoader::readString(CBoundedReader& in, s64 end, core::stringc& out, u32& bytes)
{
    const s64 start = in.tell();
    if (!in.readZeroTerminated(out, end))
        return false;
    // Strings keep the next field at an even offset of the file.
    if ((in.tell() & 1) && (in.tell() >= end || !in.skip(1)))
        return false;
    bytes += static_cast<u32>(in.tell() - start);
    return true;
}

// Reads an index of two or four bytes. A first word below 0xFF00 is the whole index. Otherwise its
// high byte is only a marker, and the other 24 bits are the index: 0xFF01 then 0x0002 gives
// 0x010002, or 65538.
bool CLWOMeshFileLoader::readVX(CBoundedReader& in, s64 end, u32& out, u32& bytes)
{
    u16 first = 0;
    if (!lwoU16(in, end, first, bytes))
        return false;
    if (first < 0xFF00)
    {
        out = first;
        return true;
    }
    u16 second = 0;
    if (!lwoU16(in, end, second, bytes))
        return false;
    out = ((static_cast<u32>(first) << 16) | second) & 0x00FFFFFF;
    return true;
}

// The second form stores three floats, the older ones four bytes, of which the last is read but
// not used.
bool CLWOMeshFileLoader::readColor(CBoundedReader& in, s64 end, video::SColor& out, u32& bytes)
{
    if (FormatVersion == 2)
    {
        f32 c[3];
        for (f32& v : c)
            if (!lwoF32(in, end, v, bytes))
                return false;
        // Channels beyond full intensity are held at 255 rather than wrapped.
        auto channel = [](f32 v) -> u32 {
            const f32 x = v * 255.0f;
            // Written as a negated test so that NaN, like zero and negative values, gives 0. A
            // channel of 0.5 becomes 127.5 and is cut to 127.
            return !(x > 0.0f) ? 0u : x >= 255.0f ? 255u : static_cast<u32>(x);
        };
        out = video::SColor(255, channel(c[0]), channel(c[1]), channel(c[2]));
        return true;
    }
    u8 c[4];
    if (in.tell() + 4 > end || !in.readBytes(c, 4))
        return false;
    bytes += 4;
    // The first form has no alpha: opaque.
    out = video::SColor(255, c[0], c[1], c[2]);
    return true;
}

// Walks the chunks to the end of the file. The length is checked against the file first, so the
// readers can rely on end as their bound.
bool CLWOMeshFileLoader::readChunks(CBoundedReader& in)
{
    while (in.tell() < in.size())
    {
        u32 id = 0, length = 0;
        if (!in.readU32(id) || !in.readU32(length) || in.tell() + length > in.size())
            return refuse(kLwoCutShort);
        const s64 end = in.tell() + length;
        u32 bytes = 0;
        bool ok = true;
        if (id == lwoTag("BBOX"))
        {
            lwoInfo("LWO loader: loading bbox.");
            f32 v;
            for (int i = 0; i < 6 && ok; ++i)
                ok = lwoF32(in, end, v, bytes);
        }
        else if (id == lwoTag("CLIP"))
        {
            lwoInfo("LWO loader: loading clips.");
            u32 index = 0;
            ok = lwoU32(in, end, index);
            while (ok && in.tell() < end)
            {
                u32 sub = 0;
                u16 subLength = 0;
                ok = lwoU32(in, end, sub) && lwoU16(in, end, subLength, bytes) && in.tell() + subLength <= end;
                if (!ok)
                    break;
                const s64 subEnd = in.tell() + subLength;
                if (sub == lwoTag("STIL"))
                {
                    core::stringc name;
                    ok = readString(in, subEnd, name, bytes);
                    if (ok)
                    {
                        lwoInfo("LWO loader: loaded clip", name.c_str());
                        Images.push_back(name);
                    }
                }
                // Moves to the end of the sub-chunk whatever was read of it, which also passes
                // over kinds other than STIL.
                ok = ok && in.seek(subEnd);
            }
        }
        else if (id == lwoTag("DESC") || id == lwoTag("TEXT"))
        {
            lwoInfo("LWO loader: loading text.");
            core::stringc text;
            ok = readString(in, end, text, bytes);
        }
        else if (id == lwoTag("LAYR"))
        {
            lwoInfo("LWO loader: loading layer.");
            u16 number = 0, flags = 0;
            f32 pivot = 0;
            core::stringc name;
            ok = lwoU16(in, end, number, bytes) && lwoU16(in, end, flags, bytes);
            // Only the second form has the three pivot floats between flags and name. The layer's
            // values are read and not kept; what separates layers is LayerPointBase, set with
            // their points.
            for (int i = 0; ok && FormatVersion == 2 && i < 3; ++i)
                ok = lwoF32(in, end, pivot, bytes);
            ok = ok && readString(in, end, name, bytes);
            u16 parent = 0;
            if (ok && in.tell() + 2 <= end)
                ok = lwoU16(in, end, parent, bytes);
        }
        else if (id == lwoTag("PNTS"))
        {
            lwoInfo("LWO loader: loading points.");
            // A new layer's points join the others; its numbers start here.
            LayerPointBase = static_cast<u32>(Points.size());
            const u32 count = length / 12;
            // A long index carries 24 bits, so 0xFFFFFF is the highest point number and 0x1000000
            // points the most that can be named.
            if (Points.size() + count > 0x1000000)
                return refuse("LWO file holds more points than a point number can address");
            Points.reserve(Points.size() + count);
            for (u32 i = 0; i < count && ok; ++i)
            {
                core::vector3df p;
                ok = lwoF32(in, end, p.X, bytes) && lwoF32(in, end, p.Y, bytes) && lwoF32(in, end, p.Z, bytes);
                Points.push_back(p);
            }
        }
        else if (id == lwoTag("POLS") || id == lwoTag("PTCH"))
        {
            lwoInfo("LWO loader: loading polygons.");
            if (FormatVersion == 2)
            {
                // The reader has already logged its reason, so its failure is passed on without a
                // second message.
                if (!readObj2(in, end))
                    return false;
            }
            else if (!readObj1(in, end))
                return false;
        }
        else if (id == lwoTag("PTAG"))
        {
            lwoInfo("LWO loader: loading tag mapping.");
            if (!readTagMapping(in, end))
                return false;
        }
        else if (id == lwoTag("SRFS") || id == lwoTag("TAGS"))
        {
            lwoInfo("LWO loader: loading surface names.");
            while (ok && in.tell() < end)
            {
                // A surface's position in this list is the number polygons and tags refer to. The
                // record joins the list only once its name is complete; otherwise it is freed with
                // the pointer.
                std::unique_ptr<tLWOMaterial> material(new tLWOMaterial());
                ok = readString(in, end, material->Name, bytes);
                if (ok)
                {
                    Materials.push_back(std::move(material));
                    // Older forms count their surfaces as used from the start. In the second form
                    // a surface is marked when a tag names it.
                    if (FormatVersion != 2)
                        markInUse(Materials.size() - 1);
                }
            }
        }
        else if (id == lwoTag("SURF"))
        {
            lwoInfo("LWO loader: loading material.");
            if (!readMat(in, end))
                return false;
        }
        else if (id == lwoTag("VMAP"))
        {
            lwoInfo("LWO loader: loading Vertex mapping.");
            if (!readVertexMapping(in, end))
                return false;
        }
        else
        {
            lwoInfo("LWO loader: skipping ", lwoTagText(id).c_str());
        }
        if (!ok)
            return refuse(kLwoCutShort);
        // Continues at the chunk's stated end, so bytes a reader left unread are passed over.
        if (!in.seek(end))
            return refuse(kLwoCutShort);
    }
    return true;
}

// Each polygon is a point count, that many point numbers and a signed surface number. Polygons go
// straight into their surface's buffer, so both points and surface names must have been read
// before.
bool CLWOMeshFileLoader::readObj1(CBoundedReader& in, s64 end)
{
    u32 bytes = 0;
    while (in.tell() < end)
    {
        u16 count = 0;
        if (!lwoU16(in, end, count, bytes))
            return refuse(kLwoCutShort);
        std::vector<u32>& points = Scratch;
        points.assign(count, 0);
        for (u32& p : points)
        {
            u16 number = 0;
            if (!lwoU16(in, end, number, bytes))
                return refuse(kLwoCutShort);
            p = LayerPointBase + number;
            if (p >= Points.size())
                return refuse("LWO polygon names a point the file does not have");
        }
        u16 rawSurface = 0;
        if (!lwoU16(in, end, rawSurface, bytes))
            return refuse(kLwoCutShort);
        const s16 surface = static_cast<s16>(rawSurface);
        // Surfaces are numbered from 1, and a negative number means that a detail count follows: 3
        // and -3 both give index 2. Zero names no surface and is refused.
        const s32 index = surface > 0 ? surface - 1 : -surface - 1;
        if (surface == 0 || static_cast<size_t>(index) >= Materials.size())
            return refuse("LWO polygon names a surface the file does not have");
        if (!addPolygon(*Materials[static_cast<size_t>(index)], points.data(), count, -1))
            return false;
        if (surface < 0)
        {
            // The detail polygons that follow are read as ordinary ones.
            u16 details = 0;
            if (!lwoU16(in, end, details, bytes))
                return refuse(kLwoCutShort);
        }
    }
    return true;
}

// Collects polygons without building vertices, since their surfaces come later. For a type other
// than FACE the chunk is left unread with a polygon count of 0, which makes readTagMapping ignore
// its tags.
bool CLWOMeshFileLoader::readObj2(CBoundedReader& in, s64 end)
{
    u32 type = 0;
    if (!lwoU32(in, end, type))
        return refuse(kLwoCutShort);
    // This chunk's polygons are the ones its tags will name.
    ChunkPolygonBase = static_cast<u32>(MaterialMapping.size());
    ChunkPolygonCount = 0;
    if (type != lwoTag("FACE"))
        return true;
    u32 bytes = 0;
    while (in.tell() < end)
    {
        u16 header = 0;
        if (!lwoU16(in, end, header, bytes))
            return refuse(kLwoCutShort);
        // The point count is the low ten bits, at most 1023: a header of 0x0404 means 4 points.
        const u32 count = header & 0x3FF;
        for (u32 k = 0; k < count; ++k)
        {
            u32 number = 0;
            if (!readVX(in, end, number, bytes))
                return refuse(kLwoCutShort);
            const u32 p = LayerPointBase + number;
            if (p >= Points.size())
                return refuse("LWO polygon names a point the file does not have");
            PolygonPoints.push_back(p);
        }
        PolygonStarts.push_back(static_cast<u32>(PolygonPoints.size()));
        // Surface 0 holds until a tag says otherwise. One entry per polygon keeps this list in
        // step with PolygonStarts.
        MaterialMapping.push_back(0);
        ++ChunkPolygonCount;
    }
    return true;
}

// Assigns surfaces to the polygons of the latest polygon chunk. Polygon numbers count from that
// chunk's start: with a base of 10, number 3 changes entry 13. If a polygon is tagged twice, the
// later tag holds.
bool CLWOMeshFileLoader::readTagMapping(CBoundedReader& in, s64 end)
{
    u32 type = 0;
    if (!lwoU32(in, end, type))
        return refuse(kLwoCutShort);
    if (type != lwoTag("SURF") || ChunkPolygonCount == 0)
        return true;
    u32 bytes = 0;
    while (in.tell() < end)
    {
        u32 polygon = 0;
        u16 tag = 0;
        if (!readVX(in, end, polygon, bytes) || !lwoU16(in, end, tag, bytes))
            return refuse(kLwoCutShort);
        if (polygon >= ChunkPolygonCount)
            return refuse("LWO polygon tag names a polygon the chunk does not have");
        if (tag >= Materials.size())
            return refuse("LWO polygon tag names a surface the file does not have");
        MaterialMapping[ChunkPolygonBase + polygon] = tag;
        markInUse(tag);
    }
    return true;
}

// Keeps texture coordinates (TXUV) in a list indexed by point number; maps of other types are left
// unread.
bool CLWOMeshFileLoader::readVertexMapping(CBoundedReader& in, s64 end)
{
    u32 type = 0;
    u16 dimension = 0;
    u32 bytes = 0;
    core::stringc name;
    if (!lwoU32(in, end, type))
        return refuse(kLwoCutShort);
    lwoInfo("LWO loader: Vertex map type", lwoTagText(type).c_str());
    if (!lwoU16(in, end, dimension, bytes) || !readString(in, end, name, bytes))
        return refuse(kLwoCutShort);
    lwoInfo("LWO loader: Vertex map", name.c_str());
    if (type != lwoTag("TXUV"))
        return true;

    // A map of a later layer with a name already known continues that
    // map: its points are numbered after the earlier layers'. Within one
    // layer, the first map keeps the name.
    size_t list = TCoords.size();
    core::map<core::stringc, u32>::Node* known = TextureCoordinateMap.find(name);
    if (known && TCoords[known->getValue()].LayerBase != LayerPointBase)
    {
        list = known->getValue();
        TCoords[list].LayerBase = LayerPointBase;
    }
    else
    {
        if (!known)
            TextureCoordinateMap.insert(name, static_cast<u32>(list));
        TCoords.push_back(TCoordList{LayerPointBase, {}});
    }
    // One entry per point read so far, so a point the map does not mention keeps the default
    // coordinate, and a continued map keeps its earlier layers' values.
    TCoords[list].Coords.resize(Points.size());
    while (in.tell() < end)
    {
        u32 point = 0;
        core::vector2df uv;
        if (!readVX(in, end, point, bytes) || !lwoF32(in, end, uv.X, bytes) || !lwoF32(in, end, uv.Y, bytes))
            return refuse(kLwoCutShort);
        // Map numbers count from the layer's first point: after a layer of 100 points, number 5 is
        // point 105.
        point += LayerPointBase;
        if (point >= Points.size())
            return refuse("LWO vertex map names a point the file does not have");
        TCoords[list].Coords[point] = uv;
    }
    return true;
}

// Tries up to three places and returns null, with a warning, when none has the file. For
// "textures/wood.png" in "models/ship.lwo" these are the name as given, "wood.png", and
// "models/wood.png". Without a driver or file system it returns null silently.
video::ITexture* CLWOMeshFileLoader::loadTexture(const core::stringc& file)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !FileSystem)
        return nullptr;
    // A name leaving its folder (a path on the artist's machine) is tried
    // by its base name alone.
    if (dataNameStaysInFolder(file) && FileSystem->existFile(file))
        return driver->getTexture(file);

    const core::stringc part = dataBaseName(file);
    if (part.size() == 0)
    {
        os::Printer::log("Could not load texture", file.c_str(), ELL_WARNING);
        return nullptr;
    }
    if (!(part == file) && FileSystem->existFile(part))
        return driver->getTexture(part);
    // A backslash is looked for only when the model's path has no slash. With neither there is no
    // folder to try.
    s32 folderCut = FileName.findLast('/');
    if (folderCut < 0)
        folderCut = FileName.findLast('\\');
    if (folderCut >= 0)
    {
        const core::stringc beside = FileName.subString(0, folderCut + 1) + part;
        if (FileSystem->existFile(beside))
            return driver->getTexture(beside);
    }
    os::Printer::log("Could not load texture", file.c_str(), ELL_WARNING);
    return nullptr;
}

} // namespace scene
} // namespace duz
