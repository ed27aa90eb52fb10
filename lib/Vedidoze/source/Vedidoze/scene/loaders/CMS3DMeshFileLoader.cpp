#include "scene/loaders/CMS3DMeshFileLoader.h"

#include "core/CMatrix4.h"
#include "core/DuzAlloc.h"
#include "core/quaternion.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CSkinnedMesh.h"
#include "scene/SSkinMeshBuffer.h"
#include "scene/dataFileNames.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace duz
{
namespace scene
{

namespace
{

const c8* const kMS3DCorrupted = "Loading failed. Corrupted data found.";

// Key frames become the mesh's 32-bit frame count: a time that is no
// number, or past what 32 bits count, is damage.
bool ms3dKeyFrameUsable(f32 frame) { return std::isfinite(frame) && frame <= 2147483647.0f; }

// Walks the file's bytes in order. Callers ask has() before reading a
// record; reads past the end give zeros and never touch memory outside.
class CMS3DCursor
{
public:
    CMS3DCursor(const u8* data, s64 size) : Data(data), Size(size) {}

    s64 remaining() const { return Size - Pos; }
    bool has(s64 count, s64 recordSize = 1) const
    {
        if (count < 0 || recordSize < 0)
            return false;
        return recordSize == 0 || count <= remaining() / recordSize;
    }

    void bytes(void* out, s64 n)
    {
        if (n < 0 || n > Size - Pos)
        {
            std::memset(out, 0, static_cast<size_t>(n));
            Pos = Size;
            return;
        }
        std::memcpy(out, Data + Pos, static_cast<size_t>(n));
        Pos += n;
    }
    // A field of N bytes, as bytes() reads it, the copy a move.
    template <int N>
    void field(u8 (&out)[N])
    {
        if (N > Size - Pos)
        {
            std::memset(out, 0, N);
            Pos = Size;
            return;
        }
        std::memcpy(out, Data + Pos, N);
        Pos += N;
    }
    u8 readU8()
    {
        u8 b[1];
        field(b);
        return b[0];
    }
    u16 readU16()
    {
        u8 b[2];
        field(b);
        return static_cast<u16>(b[0] | (b[1] << 8));
    }
    u32 readU32()
    {
        u8 b[4];
        field(b);
        return static_cast<u32>(b[0]) | (static_cast<u32>(b[1]) << 8) | (static_cast<u32>(b[2]) << 16) |
               (static_cast<u32>(b[3]) << 24);
    }
    s32 readS32() { return static_cast<s32>(readU32()); }
    f32 readF32()
    {
        const u32 v = readU32();
        f32 f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    //! A fixed-width text field, up to its first zero byte.
    core::stringc text(s64 width)
    {
        core::stringc s;
        bool ended = false;
        for (s64 i = 0; i < width; ++i)
        {
            const c8 c = static_cast<c8>(readU8());
            if (c == 0)
                ended = true;
            if (!ended)
                s.append(c);
        }
        return s;
    }
    void skip(s64 n) { Pos = has(n) ? Pos + n : Size; }

    // Records whose bytes has() vouched for are decoded in place: the next
    // byte, and little-endian fields at a pointer into them.
    const u8* here() const { return Data + Pos; }
    static u16 u16At(const u8* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
    static f32 f32At(const u8* p)
    {
        const u32 v = static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
                      (static_cast<u32>(p[3]) << 24);
        f32 f;
        std::memcpy(&f, &v, 4);
        return f;
    }

private:
    const u8* Data;
    s64 Size;
    s64 Pos = 0;
};

struct SMS3DFileVertex
{
    core::vector3df Pos;
    s8 BoneId = -1;
};

// The file's triangle records where they lie in its bytes (70 each: flags,
// three vertex indices, three normals, three s, three t, smoothing group,
// group), read field by field as the load needs them: a decoded copy of
// them all would be the load's largest buffer after the file's own.
class CMS3DTriangles
{
public:
    static constexpr s64 kRecordSize = 70;

    void set(const u8* records, u32 count)
    {
        Records = records;
        Count = count;
    }
    u32 size() const { return Count; }
    u16 vertexIndex(u32 t, u32 corner) const { return CMS3DCursor::u16At(at(t) + 2 + 2 * corner); }
    //! Turned for the left-handed engine.
    core::vector3df normal(u32 t, u32 corner) const
    {
        const u8* n = at(t) + 8 + 12 * corner;
        return core::vector3df(CMS3DCursor::f32At(n), CMS3DCursor::f32At(n + 4), -CMS3DCursor::f32At(n + 8));
    }
    core::vector2df texCoords(u32 t, u32 corner) const
    {
        return core::vector2df(CMS3DCursor::f32At(at(t) + 44 + 4 * corner), CMS3DCursor::f32At(at(t) + 56 + 4 * corner));
    }
    u8 group(u32 t) const { return at(t)[69]; }

private:
    const u8* at(u32 t) const { return Records + static_cast<size_t>(t) * kRecordSize; }

    const u8* Records = nullptr;
    u32 Count = 0;
};

// A colour channel of the file (0 to 1) as a byte, held to 0-255 rather
// than wrapped.
u32 ms3dColourByte(f32 value)
{
    const f32 scaled = value * 255.0f;
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return static_cast<u32>(scaled);
}

video::SColor ms3dColour(const f32 rgba[4])
{
    return video::SColor(ms3dColourByte(rgba[3]), ms3dColourByte(rgba[0]), ms3dColourByte(rgba[1]),
                         ms3dColourByte(rgba[2]));
}

// A joint's rotation matrix from the file's Euler angles, turned for the
// left-handed engine.
core::matrix4 ms3dRotation(const core::vector3df& angles)
{
    core::matrix4 m;
    m.makeIdentity();
    m.setRotationRadians(angles);
    m[2] = -m[2];
    m[6] = -m[6];
    m[8] = -m[8];
    m[9] = -m[9];
    return m;
}

// Finds a buffer's equal vertex without a walk over all of them: vertices
// sit in cells of a grid (0.0001 a side, 50 times the position tolerance,
// so that a position's tolerance mostly lies in its own cell), and an equal
// one is in the same or a neighbouring cell. Among the candidates the
// lowest index wins, as a walk in order would find.
//
// The cells are an open-addressed table of lists threaded through one array
// by vertex index: a lookup is a multiply, a probe or two and a short walk,
// with nothing allocated per cell. Vertices arrive in index order, so each
// list is in index order and its first equal vertex is its lowest.
class CMS3DVertexIndex
{
public:
    static const s64 kCellLimit = static_cast<s64>(1) << 60;

    // Any cell function that never decreases as v grows finds every vertex
    // within the tolerance in the cells between those of v - 2e-6 and
    // v + 2e-6; this one is a multiply and a truncation.
    static s64 cellOf(double v)
    {
        const double c = v * 1e4;
        if (!(c == c))
            return 0; // NaN equals nothing anyway
        if (c >= static_cast<double>(kCellLimit))
            return kCellLimit;
        if (c <= -static_cast<double>(kCellLimit))
            return -kCellLimit;
        const s64 t = static_cast<s64>(c);
        return static_cast<double>(t) > c ? t - 1 : t;
    }

    static u32 keyOf(s64 x, s64 y, s64 z)
    {
        u64 h = static_cast<u64>(x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<u64>(y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= static_cast<u64>(z) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
        return static_cast<u32>(h ^ (h >> 32));
    }

    static bool near(const core::vector3df& a, const core::vector3df& b)
    {
        return std::fabs(a.X - b.X) <= 0.000001f && std::fabs(a.Y - b.Y) <= 0.000001f &&
               std::fabs(a.Z - b.Z) <= 0.000001f;
    }

    static bool sameBits(const core::vector3df& a, const core::vector3df& b)
    {
        u32 x[3], y[3];
        std::memcpy(x, &a, sizeof x);
        std::memcpy(y, &b, sizeof y);
        return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2])) == 0;
    }

    static bool equal(const video::S3DVertex& a, const video::S3DVertex& b)
    {
        return near(a.Pos, b.Pos) && near(a.Normal, b.Normal) && a.Color == b.Color &&
               a.TCoords.X == b.TCoords.X && a.TCoords.Y == b.TCoords.Y;
    }

    //! Sizes the table for about this many vertices at once, rather than
    //! growing it by doubling.
    void expect(u32 vertices)
    {
        if (!Cells.empty())
            return;
        size_t size = 64;
        while (size < static_cast<size_t>(vertices) * 2)
            size *= 2;
        Cells.assign(size, SCell());
        setShift();
        Next.reserve(vertices);
    }

    //! Files vertex index, which is one past every index filed before.
    void add(const video::S3DVertex& v, u32 index)
    {
        if ((CellCount + 1) * 2 > Cells.size())
            growCells();
        if (Next.size() == index)
            Next.push_back(kNone);
        else
        {
            if (Next.size() < index)
                Next.resize(static_cast<size_t>(index) + 1, kNone);
            Next[index] = kNone;
        }
        // The key of the position find() asked last, when it was this one.
        u32 key;
        if (HasLastKey && sameBits(LastPos, v.Pos))
            key = LastKey;
        else
            key = keyOf(cellOf(v.Pos.X), cellOf(v.Pos.Y), cellOf(v.Pos.Z));
        SCell* cell = cellPlace(key);
        if (cell->Head == kNone)
        {
            cell->Key = key;
            cell->Head = index;
            ++CellCount;
        }
        else
            Next[cell->Tail] = index;
        cell->Tail = index;
    }

    //! The index of the first equal vertex, or -1.
    s32 find(const core::array<video::S3DVertex>& vertices, const video::S3DVertex& v)
    {
        // Only cells within twice the tolerance of the position can hold an
        // equal vertex: along each axis that is the vertex's own cell but
        // for a position next to a cell's edge, so most lookups ask one
        // cell rather than all 27 around it.
        const f32 p[3] = {v.Pos.X, v.Pos.Y, v.Pos.Z};
        s64 lo[3], hi[3];
        for (int k = 0; k < 3; ++k)
        {
            lo[k] = cellOf(static_cast<double>(p[k]) - 2e-6);
            hi[k] = cellOf(static_cast<double>(p[k]) + 2e-6);
        }
        HasLastKey = false;
        if (lo[0] == hi[0] && lo[1] == hi[1] && lo[2] == hi[2])
        {
            // One cell, which is also the position's own: add() takes its
            // key from here when the vertex is new.
            LastPos = v.Pos;
            LastKey = keyOf(lo[0], lo[1], lo[2]);
            HasLastKey = true;
            if (CellCount == 0)
                return -1;
            const SCell* cell = findCell(LastKey);
            if (!cell)
                return -1;
            for (u32 index = cell->Head; index != kNone; index = Next[index])
                if (equal(vertices[index], v))
                    return static_cast<s32>(index);
            return -1;
        }
        if (CellCount == 0)
            return -1;
        u32 best = kNone;
        for (s64 x = lo[0]; x <= hi[0]; ++x)
            for (s64 y = lo[1]; y <= hi[1]; ++y)
                for (s64 z = lo[2]; z <= hi[2]; ++z)
                {
                    const SCell* cell = findCell(keyOf(x, y, z));
                    if (!cell)
                        continue;
                    // Lists run in index order: the walk ends at the first
                    // equal vertex or at the best one found so far.
                    for (u32 index = cell->Head; index < best; index = Next[index])
                        if (equal(vertices[index], v))
                        {
                            best = index;
                            break;
                        }
                }
        return best == kNone ? -1 : static_cast<s32>(best);
    }

private:
    static constexpr u32 kNone = 0xFFFFFFFFu;

    // A cell's key is 32 bits of its coordinates' hash: two cells that
    // share one share a list, still in index order, whose walk compares
    // every vertex anyway.
    struct SCell
    {
        u32 Key = 0;
        u32 Head = kNone;
        u32 Tail = kNone;
    };

    size_t home(u32 key) const { return static_cast<size_t>((key * 0x9E3779B9u) >> CellShift); }

    void setShift()
    {
        CellShift = 32;
        for (size_t n = Cells.size(); n > 1; n >>= 1)
            --CellShift;
    }

    const SCell* findCell(u32 key) const
    {
        const size_t mask = Cells.size() - 1;
        for (size_t i = home(key);; i = (i + 1) & mask)
        {
            const SCell& cell = Cells[i];
            if (cell.Head == kNone)
                return nullptr;
            if (cell.Key == key)
                return &cell;
        }
    }

    // The cell of key, or the empty one where it goes.
    SCell* cellPlace(u32 key)
    {
        const size_t mask = Cells.size() - 1;
        for (size_t i = home(key);; i = (i + 1) & mask)
        {
            SCell& cell = Cells[i];
            if (cell.Head == kNone || cell.Key == key)
                return &cell;
        }
    }

    void growCells()
    {
        std::vector<SCell> old;
        old.swap(Cells);
        const size_t size = old.empty() ? 256 : old.size() * 2;
        Cells.assign(size, SCell());
        setShift();
        for (const SCell& cell : old)
            if (cell.Head != kNone)
                *cellPlace(cell.Key) = cell;
    }

    std::vector<SCell> Cells;
    std::vector<u32> Next;
    u32 CellCount = 0;
    u32 CellShift = 32;
    core::vector3df LastPos;
    u32 LastKey = 0;
    bool HasLastKey = false;
};

// A corner asked for before: its colour, normal and texture coordinates as
// bits and its buffer (its position is its file vertex's), and the buffer
// vertex it became or merged into. Corners of one file vertex are chained.
// (32 bytes: copied with two moves.)
struct SMS3DRepeat
{
    u32 Bits[6];
    u16 Buffer;
    u16 Answer;
    u32 Next;
};

const u32 kMS3DNoRepeat = 0xFFFFFFFFu;

bool ms3dSameBits(const SMS3DRepeat& a, const SMS3DRepeat& b)
{
    u32 differ = static_cast<u32>(a.Buffer ^ b.Buffer);
    for (u32 k = 0; k < 6; ++k)
        differ |= a.Bits[k] ^ b.Bits[k];
    return differ == 0;
}

// A float is finite unless all its exponent bits are set.
bool ms3dFinite(u32 bits) { return (bits & 0x7F800000u) != 0x7F800000u; }

} // namespace

CMS3DMeshFileLoader::CMS3DMeshFileLoader(video::IVideoDriver* driver) : Driver(driver) {}

bool CMS3DMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".ms3d");
}

IAnimatedMesh* CMS3DMeshFileLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    AnimatedMesh = DUZ_NEW CSkinnedMesh();
    const bool loaded = load(file);
    CSkinnedMesh* mesh = AnimatedMesh;
    AnimatedMesh = nullptr;
    if (!loaded)
    {
        mesh->drop();
        return nullptr;
    }
    mesh->finalize();
    return mesh;
}

core::stringc CMS3DMeshFileLoader::stripPathFromString(const core::stringc& s, bool returnPath) const
{
    s32 slash = -1;
    for (u32 i = 0; i < s.size(); ++i)
        if (s[i] == '/' || s[i] == '\\')
            slash = static_cast<s32>(i);
    if (slash < 0)
        return returnPath ? core::stringc() : s;
    if (returnPath)
        return s.subString(0, slash + 1);
    return s.subString(static_cast<u32>(slash + 1), static_cast<s32>(s.size()) - slash - 1);
}

namespace
{

const c8* const kMS3DNotAModel = "Not a valid Milkshape3D Model File. Loading failed";

// What the steps of one load share: the file's bytes, what the steps read
// from them for the steps after, and the mesh they fill. Each step answers
// null, or the message the load fails with.
struct SMS3DLoad
{
    SMS3DLoad(const u8* data, s64 size, const c8* fileName, CSkinnedMesh* mesh, video::IVideoDriver* driver,
              const CMS3DMeshFileLoader* loader)
        : In(data, size), FileName(fileName), Mesh(mesh), Driver(driver), Loader(loader)
    {
    }

    CMS3DCursor In;
    const c8* FileName;
    CSkinnedMesh* Mesh;
    video::IVideoDriver* Driver;
    const CMS3DMeshFileLoader* Loader;

    s32 Version = 0;
    u16 NumVertices = 0;
    std::vector<SMS3DFileVertex> Vertices;
    CMS3DTriangles Triangles;
    core::array<SGroup> Groups;
    u16 NumJoints = 0;
    core::array<core::stringc> ParentNames;
    core::array<MS3DVertexWeights> VertexWeights;
    //! Each triangle's three buffer indices (corners 2, 1, 0).
    core::array<u16> CornerIndices;
};

typedef const c8* (*MS3DLoadStep)(SMS3DLoad& l);

const c8* ms3dReadHeader(SMS3DLoad& l)
{
    c8 id[10];
    if (!l.In.has(10))
        return kMS3DNotAModel;
    l.In.bytes(id, 10);
    if (std::memcmp(id, "MS3D000000", 10) != 0)
        return kMS3DNotAModel;
    if (!l.In.has(4))
        return kMS3DCorrupted;
    l.Version = l.In.readS32();
    if (l.Version != 3 && l.Version != 4)
        return "Only Milkshape3D version 3 and 4 (1.3 to 1.8) is supported. Loading failed";
    return nullptr;
}

// Vertices; the file is right-handed, the engine left-handed.
const c8* ms3dReadVertices(SMS3DLoad& l)
{
    CMS3DCursor& in = l.In;
    if (!in.has(2))
        return kMS3DCorrupted;
    l.NumVertices = in.readU16();
    if (!in.has(l.NumVertices, 15))
        return kMS3DCorrupted;
    l.Vertices.resize(l.NumVertices);
    // flags, x, y, z, bone, reference count
    const u8* record = in.here();
    for (u32 i = 0; i < l.NumVertices; ++i, record += 15)
    {
        SMS3DFileVertex& v = l.Vertices[i];
        v.Pos.X = CMS3DCursor::f32At(record + 1);
        v.Pos.Y = CMS3DCursor::f32At(record + 5);
        v.Pos.Z = -CMS3DCursor::f32At(record + 9);
        v.BoneId = static_cast<s8>(record[13]);
    }
    in.skip(static_cast<s64>(l.NumVertices) * 15);
    return nullptr;
}

const c8* ms3dReadTriangles(SMS3DLoad& l)
{
    CMS3DCursor& in = l.In;
    if (!in.has(2))
        return kMS3DCorrupted;
    const u16 numTriangles = in.readU16();
    if (!in.has(numTriangles, CMS3DTriangles::kRecordSize))
        return kMS3DCorrupted;
    l.Triangles.set(in.here(), numTriangles);
    for (u32 i = 0; i < numTriangles; ++i)
        for (u32 k = 0; k < 3; ++k)
            if (l.Triangles.vertexIndex(i, k) >= l.NumVertices)
                return kMS3DCorrupted;
    in.skip(static_cast<s64>(numTriangles) * CMS3DTriangles::kRecordSize);
    return nullptr;
}

// Groups, each with its own list of triangles.
const c8* ms3dReadGroups(SMS3DLoad& l)
{
    CMS3DCursor& in = l.In;
    if (!in.has(2))
        return kMS3DCorrupted;
    const u16 numGroups = in.readU16();
    const u32 numTriangles = static_cast<u32>(l.Triangles.size());
    l.Groups.reallocate(numGroups);
    for (u32 g = 0; g < numGroups; ++g)
    {
        if (!in.has(1 + 32 + 2))
            return kMS3DCorrupted;
        SGroup group;
        in.skip(1);
        group.Name = in.text(32);
        const u16 count = in.readU16();
        if (!in.has(count, 2) || !in.has(static_cast<s64>(count) * 2 + 1))
            return kMS3DCorrupted;
        group.VertexIds.set_used(count);
        if (group.VertexIds.size() != count)
            return "Out of memory. Loading failed";
        const u8* listed = in.here();
        for (u32 k = 0; k < count; ++k)
        {
            const u16 triangle = CMS3DCursor::u16At(listed + 2 * k);
            // A group lists only triangles that name it as theirs.
            if (triangle >= numTriangles || l.Triangles.group(triangle) != g)
                return kMS3DCorrupted;
            group.VertexIds[k] = triangle;
        }
        in.skip(static_cast<s64>(count) * 2);
        const u8 material = in.readU8();
        group.MaterialIdx = material == 255 ? 0 : material;
        l.Groups.push_back(group);
    }
    for (u32 i = 0; i < l.Triangles.size(); ++i)
        if (l.Triangles.group(i) >= numGroups)
            return kMS3DCorrupted;
    return nullptr;
}

// Materials: one buffer each, or one with the default material.
const c8* ms3dReadMaterials(SMS3DLoad& l)
{
    CMS3DCursor& in = l.In;
    if (!in.has(2))
        return kMS3DCorrupted;
    const u16 numMaterials = in.readU16();
    if (!in.has(numMaterials, 361))
        return kMS3DCorrupted;
    if (numMaterials == 0)
        l.Mesh->createBuffer();
    const core::stringc folder = l.Loader->stripPathFromString(core::stringc(l.FileName), true);
    for (u32 m = 0; m < numMaterials; ++m)
    {
        in.skip(32);
        f32 colours[4][4];
        for (auto& c : colours)
            for (f32& v : c)
                v = in.readF32();
        const f32 shininess = in.readF32();
        in.skip(4 + 1);
        core::stringc textureName = in.text(128);
        core::stringc alphaName = in.text(128);

        SSkinMeshBuffer* buffer = l.Mesh->createBuffer();
        video::SMaterial& material = buffer->Material;
        material.setMaterialType(video::EMT_SOLID);
        material.setAmbientColor(ms3dColour(colours[0]));
        material.setDiffuseColor(ms3dColour(colours[1]));
        material.setSpecularColor(ms3dColour(colours[2]));
        material.setEmissiveColor(ms3dColour(colours[3]));
        material.setShininess(shininess);

        // Textures lie beside the model, whatever directory the file names.
        // (".." is no file name.)
        textureName.trim();
        if (dataBaseName(textureName).size() && l.Driver)
            material.setTexture(0, l.Driver->getTexture(folder + l.Loader->stripPathFromString(textureName, false)));
        alphaName.trim();
        if (dataBaseName(alphaName).size() && l.Driver)
            material.setTexture(2, l.Driver->getTexture(folder + l.Loader->stripPathFromString(alphaName, false)));
    }
    return nullptr;
}

// Animation fields, and the joints with their keys.
const c8* ms3dReadJoints(SMS3DLoad& l)
{
    CMS3DCursor& in = l.In;
    if (!in.has(4 + 4 + 4 + 2))
        return kMS3DCorrupted;
    f32 framesPerSecond = in.readF32();
    if (framesPerSecond < 1.0f)
        framesPerSecond = 1.0f;
    in.skip(4 + 4);
    l.NumJoints = in.readU16();
    l.ParentNames.reallocate(l.NumJoints);
    for (u32 j = 0; j < l.NumJoints; ++j)
    {
        if (!in.has(1 + 32 + 32 + 12 + 12 + 2 + 2))
            return kMS3DCorrupted;
        ISkinnedMesh::SJoint* joint = l.Mesh->createJoint(nullptr);
        in.skip(1);
        joint->Name = in.text(32);
        l.ParentNames.push_back(in.text(32));
        core::vector3df rotation;
        rotation.X = in.readF32();
        rotation.Y = in.readF32();
        rotation.Z = in.readF32();
        core::vector3df translation;
        translation.X = in.readF32();
        translation.Y = in.readF32();
        translation.Z = in.readF32();
        const u16 numRotationKeys = in.readU16();
        const u16 numTranslationKeys = in.readU16();
        if (!in.has(static_cast<s64>(numRotationKeys) + numTranslationKeys, 16))
            return kMS3DCorrupted;

        joint->LocalMatrix = ms3dRotation(rotation);
        joint->LocalMatrix.setTranslation(core::vector3df(translation.X, translation.Y, -translation.Z));

        for (u32 k = 0; k < numRotationKeys; ++k)
        {
            const f32 time = in.readF32();
            core::vector3df angles;
            angles.X = in.readF32();
            angles.Y = in.readF32();
            angles.Z = in.readF32();
            if (!ms3dKeyFrameUsable(time * framesPerSecond))
                return kMS3DCorrupted;
            ISkinnedMesh::SRotationKey* key = l.Mesh->createRotationKey(joint);
            key->frame = time * framesPerSecond;
            key->rotation = core::quaternion(joint->LocalMatrix * ms3dRotation(angles));
        }
        for (u32 k = 0; k < numTranslationKeys; ++k)
        {
            const f32 time = in.readF32();
            f32 p[3];
            for (f32& v : p)
                v = in.readF32();
            if (!ms3dKeyFrameUsable(time * framesPerSecond))
                return kMS3DCorrupted;
            ISkinnedMesh::SPositionKey* key = l.Mesh->createPositionKey(joint);
            key->frame = time * framesPerSecond;
            key->position = core::vector3df(p[0] + translation.X, p[1] + translation.Y, -p[2] - translation.Z);
        }
    }
    return nullptr;
}

// The version-4 extension block, when the file goes on: comments, then the
// vertices' weight records and the joints' colours.
const c8* ms3dReadExtension(SMS3DLoad& l)
{
    CMS3DCursor& in = l.In;
    if (l.Version != 4 || in.remaining() <= 0)
        return nullptr;
    if (!in.has(4))
        return kMS3DCorrupted;
    in.skip(4); // comment sub-version
    for (u32 section = 0; section < 4; ++section)
    {
        if (!in.has(4))
            return kMS3DCorrupted;
        const u32 numComments = in.readU32();
        for (u32 c = 0; c < numComments; ++c)
        {
            if (!in.has(8))
                return kMS3DCorrupted;
            in.skip(4);
            const s32 length = in.readS32();
            if (!in.has(length))
                return kMS3DCorrupted;
            in.skip(length);
        }
    }
    if (in.remaining() <= 0)
        return nullptr;

    if (!in.has(4))
        return kMS3DCorrupted;
    const s32 subVersion = in.readS32();
    const s64 recordSize = subVersion == 1 ? 6 : 10;
    if (!in.has(l.NumVertices, recordSize))
        return kMS3DCorrupted;
    l.VertexWeights.reallocate(l.NumVertices);
    for (u32 i = 0; i < l.NumVertices; ++i)
    {
        MS3DVertexWeights w;
        for (s8& id : w.boneIds)
            id = static_cast<s8>(in.readU8());
        for (u8& weight : w.weights)
            weight = in.readU8();
        in.skip(recordSize - 6);
        l.VertexWeights.push_back(w);
    }

    // The joints' colours, which nothing uses, must be whole.
    if (in.remaining() > 0 && !in.has(4 + 12 * static_cast<s64>(l.NumJoints)))
        return "Loading failed. Corrupted data found";
    return nullptr;
}

// Each joint under the first other joint of its parent's name: the first
// two joints of each name are found once, not searched for per joint.
const c8* ms3dLinkJoints(SMS3DLoad& l)
{
    core::array<ISkinnedMesh::SJoint*>& joints = l.Mesh->getAllJoints();
    std::unordered_map<std::string, std::pair<u32, u32>> firstTwoNamed;
    firstTwoNamed.reserve(joints.size());
    const u32 none = joints.size();
    const auto key = [](const core::stringc& name) { return std::string(name.c_str(), name.size()); };
    for (u32 j = 0; j < joints.size(); ++j)
    {
        auto named = firstTwoNamed.emplace(key(joints[j]->Name), std::make_pair(j, none));
        if (!named.second && named.first->second.second == none)
            named.first->second.second = j;
    }
    for (u32 i = 0; i < joints.size(); ++i)
    {
        const auto named = firstTwoNamed.find(key(l.ParentNames[i]));
        if (named == firstTwoNamed.end())
            continue;
        const u32 parent = named->second.first != i ? named->second.first : named->second.second;
        if (parent != none)
            joints[parent]->Children.push_back(joints[i]);
    }
    return nullptr;
}

// The weights of a new buffer vertex from its file vertex: its one bone, or
// the version-4 record's bones and percentages.
void ms3dWeighVertex(SMS3DLoad& l, u32 fileIndex, u32 bufferIndex, u32 index)
{
    core::array<ISkinnedMesh::SJoint*>& joints = l.Mesh->getAllJoints();
    const SMS3DFileVertex& fv = l.Vertices[fileIndex];
    const u16 numJoints = l.NumJoints;
    const auto inRange = [numJoints](s8 id) { return id >= 0 && id < static_cast<s32>(numJoints); };
    const auto addWeight = [&](s8 id, f32 strength) {
        ISkinnedMesh::SVertexWeight* w = l.Mesh->createWeight(joints[static_cast<u32>(id)]);
        w->buffer_id = static_cast<u16>(bufferIndex);
        w->vertex_id = index;
        w->strength = strength;
    };
    if (l.VertexWeights.empty())
    {
        if (inRange(fv.BoneId))
            addWeight(fv.BoneId, 1.0f);
        return;
    }
    const MS3DVertexWeights& vw = l.VertexWeights[fileIndex];
    // The vertex's own bone and the record's first two take their
    // percentages; the third takes what is left.
    f32 sum = 1.0f;
    const s8 firstThree[3] = {fv.BoneId, vw.boneIds[0], vw.boneIds[1]};
    for (u32 k = 0; k < 3; ++k)
        if (inRange(firstThree[k]) && vw.weights[k] != 0)
        {
            const f32 strength = vw.weights[k] / 100.0f;
            addWeight(firstThree[k], strength);
            sum -= strength;
        }
    if (inRange(vw.boneIds[2]) && sum > 0.0f)
        addWeight(vw.boneIds[2], sum);
    if (sum == 1.0f && inRange(fv.BoneId))
        addWeight(fv.BoneId, 1.0f);
}

// Vertices per buffer, shared where corners agree, and each triangle's
// three indices in its own buffer.
const c8* ms3dShareCorners(SMS3DLoad& l)
{
    core::array<SSkinMeshBuffer*>& buffers = l.Mesh->getMeshBuffers();
    const u32 numVertices = l.NumVertices;
    std::vector<CMS3DVertexIndex> lookup(buffers.size());
    {
        // A buffer gets at most one vertex per corner and, mostly, about
        // one per file vertex.
        std::vector<u32> corners(buffers.size(), 0);
        for (u32 i = 0; i < l.Triangles.size(); ++i)
        {
            const SGroup& group = l.Groups[l.Triangles.group(i)];
            corners[group.MaterialIdx < buffers.size() ? group.MaterialIdx : 0] += 3;
        }
        for (u32 b = 0; b < buffers.size(); ++b)
            if (corners[b] != 0)
            {
                const u32 expected = corners[b] < numVertices ? corners[b] : numVertices;
                lookup[b].expect(expected);
                buffers[b]->Vertices_Standard.reallocate(buffers[b]->Vertices_Standard.size() + expected);
            }
    }
    l.CornerIndices.set_used(static_cast<u32>(l.Triangles.size()) * 3);
    // Most corners repeat one asked before to the bit (the same file vertex
    // with the same normal, texture coordinates and buffer), and their
    // answer is known: a buffer only grows at its end, so the first vertex
    // equal to a corner stays first. Only corners whose numbers are all
    // finite are kept, since a NaN or an infinity equals nothing, not even
    // itself; a corner that matches a kept one to the bit is finite too.
    std::vector<u32> firstRepeat(numVertices, kMS3DNoRepeat);
    std::vector<SMS3DRepeat> repeats;
    repeats.reserve(numVertices);
    std::vector<u8> finitePosition(numVertices);
    for (u32 i = 0; i < numVertices; ++i)
    {
        u32 p[3];
        std::memcpy(p, &l.Vertices[i].Pos, sizeof p);
        finitePosition[i] = ms3dFinite(p[0]) && ms3dFinite(p[1]) && ms3dFinite(p[2]);
    }
    u32 cornerCount = 0;
    for (u32 i = 0; i < l.Triangles.size(); ++i)
    {
        const SGroup& group = l.Groups[l.Triangles.group(i)];
        const bool hasMaterial = group.MaterialIdx < buffers.size();
        const u32 bufferIndex = hasMaterial ? group.MaterialIdx : 0;
        SSkinMeshBuffer* buffer = buffers[bufferIndex];
        const video::SColor colour =
            hasMaterial ? buffer->Material.getDiffuseColor() : video::SColor(255, 255, 255, 255);

        // Corners 2, 1, 0: the winding turns with the handedness.
        for (s32 corner = 2; corner >= 0; --corner)
        {
            const u16 fileIndex = l.Triangles.vertexIndex(i, static_cast<u32>(corner));
            video::S3DVertex v;
            v.Pos = l.Vertices[fileIndex].Pos;
            v.Normal = l.Triangles.normal(i, static_cast<u32>(corner));
            v.TCoords = l.Triangles.texCoords(i, static_cast<u32>(corner));
            v.Color = colour;

            SMS3DRepeat asked;
            asked.Buffer = static_cast<u16>(bufferIndex);
            asked.Bits[0] = colour.color;
            std::memcpy(&asked.Bits[1], &v.Normal, 12);
            std::memcpy(&asked.Bits[4], &v.TCoords, 8);
            u32 repeat = firstRepeat[fileIndex];
            while (repeat != kMS3DNoRepeat && !ms3dSameBits(repeats[repeat], asked))
                repeat = repeats[repeat].Next;
            if (repeat != kMS3DNoRepeat)
            {
                l.CornerIndices[cornerCount++] = repeats[repeat].Answer;
                continue;
            }

            s32 index = lookup[bufferIndex].find(buffer->Vertices_Standard, v);
            if (index < 0)
            {
                if (buffer->Vertices_Standard.size() >= CMS3DMeshFileLoader::kMaxBufferVertices)
                    return "Too many vertices for one mesh buffer. Loading failed";
                index = static_cast<s32>(buffer->Vertices_Standard.size());
                ms3dWeighVertex(l, fileIndex, bufferIndex, static_cast<u32>(index));
                buffer->Vertices_Standard.push_back(v);
                lookup[bufferIndex].add(v, static_cast<u32>(index));
            }
            l.CornerIndices[cornerCount++] = static_cast<u16>(index);
            if (finitePosition[fileIndex] && ms3dFinite(asked.Bits[1]) && ms3dFinite(asked.Bits[2]) &&
                ms3dFinite(asked.Bits[3]) && ms3dFinite(asked.Bits[4]) && ms3dFinite(asked.Bits[5]))
            {
                asked.Answer = static_cast<u16>(index);
                asked.Next = firstRepeat[fileIndex];
                firstRepeat[fileIndex] = static_cast<u32>(repeats.size());
                repeats.push_back(asked);
            }
        }
    }
    return nullptr;
}

// Indices: each group's own triangles into the group's buffer, each buffer
// sized once for all its groups.
const c8* ms3dWriteIndices(SMS3DLoad& l)
{
    core::array<SSkinMeshBuffer*>& buffers = l.Mesh->getMeshBuffers();
    core::array<SGroup>& groups = l.Groups;
    for (u32 g = 0; g < groups.size(); ++g)
        if (groups[g].MaterialIdx >= buffers.size())
            groups[g].MaterialIdx = 0;
    std::vector<u32> indexCount(buffers.size(), 0);
    for (u32 b = 0; b < buffers.size(); ++b)
        indexCount[b] = buffers[b]->Indices.size();
    for (u32 g = 0; g < groups.size(); ++g)
        indexCount[groups[g].MaterialIdx] += groups[g].VertexIds.size() * 3;
    for (u32 b = 0; b < buffers.size(); ++b)
        buffers[b]->Indices.reallocate(indexCount[b]);
    for (u32 g = 0; g < groups.size(); ++g)
    {
        const SGroup& group = groups[g];
        core::array<u16>& indices = buffers[group.MaterialIdx]->Indices;
        const u32 at = indices.size();
        indices.set_used(at + group.VertexIds.size() * 3);
        if (indices.size() != at + group.VertexIds.size() * 3)
            return "Out of memory. Loading failed";
        u16* out = indices.pointer() + at;
        for (u32 k = 0; k < group.VertexIds.size(); ++k)
        {
            const u32 first = static_cast<u32>(group.VertexIds[k]) * 3;
            for (u32 c = 0; c < 3; ++c)
                *out++ = l.CornerIndices[first + c];
        }
    }
    return nullptr;
}

} // namespace

bool CMS3DMeshFileLoader::load(io::IReadFile* file)
{
    const c8* fileName = file->getFileName();
    // The whole file in one buffer.
    const s64 fileSize = file->getSize() < 0 ? 0 : file->getSize();
    // (Not zeroed first: every byte is read or the load fails.)
    std::unique_ptr<u8[]> buffer(new u8[static_cast<size_t>(fileSize) + 1]);
    if (fileSize > 0 && file->read(buffer.get(), static_cast<u32>(fileSize)) != static_cast<s32>(fileSize))
    {
        os::Printer::log("Could not read full file. Loading failed", fileName, ELL_ERROR);
        return false;
    }

    // The file's parts in their order, then the buffers made from them.
    static const MS3DLoadStep steps[] = {ms3dReadHeader,    ms3dReadVertices, ms3dReadTriangles,
                                         ms3dReadGroups,    ms3dReadMaterials, ms3dReadJoints,
                                         ms3dReadExtension, ms3dLinkJoints,   ms3dShareCorners,
                                         ms3dWriteIndices};
    SMS3DLoad l(buffer.get(), fileSize, fileName, AnimatedMesh, Driver, this);
    for (MS3DLoadStep step : steps)
        if (const c8* error = step(l))
        {
            os::Printer::log(error, fileName, ELL_ERROR);
            return false;
        }
    return true;
}

} // namespace scene
} // namespace duz
