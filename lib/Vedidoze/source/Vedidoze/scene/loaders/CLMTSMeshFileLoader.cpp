/*
 * Loads a file in two phases: createMesh first reads the header and the three tagged tables into
 * members, then builds the mesh from them. Each table's size is checked against the file before
 * memory is set aside, and each subset is checked against the triangle table, so constructMesh and
 * loadTextures can index without further range checks on triangles. The tables are scratch space
 * of a single load: loadTextures still needs them after constructMesh, and cleanup empties them on
 * success and on failure. Textures are optional, and a missing one does not fail the load.
 */
#include "scene/loaders/CLMTSMeshFileLoader.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "scene/dataFileNames.h"
#include "scene/loaders/CBoundedReader.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

// The tags hold their first letter in the lowest byte: the first value ends in 4C, which is 'L'.
const u32 kLmtsMagic = 0x53544D4C; // "LMTS"
const u32 kLmtsText = 0x54584554;  // "TEXT"
const u32 kLmtsSubs = 0x53425553;  // "SUBS"
const u32 kLmtsTris = 0x53495254;  // "TRIS"

} // namespace

CLMTSMeshFileLoader::CLMTSMeshFileLoader(io::IFileSystem* fs, video::IVideoDriver* driver, io::IAttributes* parameters)
    : Parameters(parameters), Driver(driver), FileSystem(fs)
{
    if (Driver)
        Driver->grab();
    if (FileSystem)
        FileSystem->grab();
}

CLMTSMeshFileLoader::~CLMTSMeshFileLoader()
{
    cleanup();
    if (Driver)
        Driver->drop();
    if (FileSystem)
        FileSystem->drop();
}

bool CLMTSMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".lmts") != nullptr;
}

void CLMTSMeshFileLoader::cleanup()
{
    Textures.clear();
    Subsets.clear();
    Triangles.clear();
}

// Fills Textures and, in step with it, numbers, which gives each entry its position among entries
// of its own kind. Flags 0, 1, 0 give numbers 0, 0, 1 and leave textureCount at 2 and
// lightMapCount at 1. Returns false on a short file; the caller then clears what was read.
bool CLMTSMeshFileLoader::readTables(CBoundedReader& in, core::array<u32>& numbers, u32& textureCount,
                                     u32& lightMapCount)
{
    // An entry takes 258 bytes: a 256-byte name and a 16-bit flags field.
    if (!in.canRead(Header.TextureCount, 258))
        return false;
    Textures.reallocate(Header.TextureCount);
    numbers.reallocate(Header.TextureCount);
    for (u32 i = 0; i < Header.TextureCount; ++i)
    {
        SLMTSTextureInfoEntry entry;
        if (!in.readFixedString(entry.Filename, 256) || !in.readU16(entry.Flags))
            return false;
        // Each entry is numbered within its kind: textures and light maps
        // count apart.
        numbers.push_back((entry.Flags & 1) ? lightMapCount++ : textureCount++);
        Textures.push_back(entry);
    }
    return true;
}

IAnimatedMesh* CLMTSMeshFileLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    const c8* fileName = file->getFileName();
    CBoundedReader in(file);
    auto cutShort = [&]() -> IAnimatedMesh* {
        os::Printer::log("LMTS ERROR: file is cut short or a count lies!", fileName, ELL_ERROR);
        cleanup();
        return nullptr;
    };

    Header = SLMTSHeader();
    if (!in.readU32(Header.MagicID) || Header.MagicID != kLmtsMagic)
    {
        os::Printer::log("LMTS ERROR: wrong header magic id!", fileName, ELL_ERROR);
        return nullptr;
    }
    u32 tag = 0;
    if (!in.readU32(Header.Version) || !in.readU32(Header.HeaderSize) || !in.readU16(Header.TextureCount) ||
        !in.readU16(Header.SubsetCount) || !in.readU32(Header.TriangleCount) || !in.readU16(Header.SubsetSize) ||
        !in.readU16(Header.VertexSize))
        return cutShort();
    if (!in.readU32(tag) || tag != kLmtsText)
    {
        os::Printer::log("LMTS ERROR: wrong texture magic id!", fileName, ELL_ERROR);
        return nullptr;
    }

    core::array<u32> numbers;
    u32 textureCount = 0;
    u32 lightMapCount = 0;
    if (!readTables(in, numbers, textureCount, lightMapCount))
        return cutShort();

    if (!in.readU32(tag) || tag != kLmtsSubs)
    {
        os::Printer::log("LMTS ERROR: wrong subset magic id!", fileName, ELL_ERROR);
        cleanup();
        return nullptr;
    }
    // 12 bytes per subset: two 32-bit and two 16-bit fields.
    if (!in.canRead(Header.SubsetCount, 12))
        return cutShort();
    Subsets.reallocate(Header.SubsetCount);
    for (u32 i = 0; i < Header.SubsetCount; ++i)
    {
        SLMTSSubsetInfoEntry s;
        if (!in.readU32(s.Offset) || !in.readU32(s.Count) || !in.readU16(s.TextID1) || !in.readU16(s.TextID2))
            return cutShort();
        Subsets.push_back(s);
    }

    if (!in.readU32(tag) || tag != kLmtsTris)
    {
        os::Printer::log("LMTS ERROR: wrong triangle magic id!", fileName, ELL_ERROR);
        cleanup();
        return nullptr;
    }
    // 84 bytes per triangle: three vertices of seven 4-byte floats. The test comes before the
    // reallocation, so a false count cannot ask for memory the file could not fill.
    if (!in.canRead(Header.TriangleCount, 84))
        return cutShort();
    Triangles.reallocate(Header.TriangleCount * 3);
    for (u32 i = 0; i < Header.TriangleCount * 3; ++i)
    {
        SLMTSVertex v;
        if (!in.readF32(v.X) || !in.readF32(v.Y) || !in.readF32(v.Z) || !in.readF32(v.U1) || !in.readF32(v.V1) ||
            !in.readF32(v.U2) || !in.readF32(v.V2))
            return cutShort();
        Triangles.push_back(v);
    }

    // Every subset's triangles must lie in the table and fit one buffer.
    for (u32 i = 0; i < Subsets.size(); ++i)
    {
        // Summed in 64 bits, since an offset near the top of the u32 range plus a count would wrap
        // to a small number and pass the test.
        const u64 end = static_cast<u64>(Subsets[i].Offset) + Subsets[i].Count;
        if (end > Header.TriangleCount)
        {
            os::Printer::log("LMTS ERROR: subset names triangles the file does not have!", fileName, ELL_ERROR);
            cleanup();
            return nullptr;
        }
        // Corners are not shared, so a triangle costs three vertices: 21845 triangles need 65535
        // and pass, 21846 need 65538 and are refused. constructMesh relies on this when it narrows
        // indices to 16 bits.
        if (static_cast<u64>(Subsets[i].Count) * 3 > MaxVerticesPerBuffer)
        {
            os::Printer::log("LMTS ERROR: subset needs more than 65536 vertices in one buffer!", fileName,
                             ELL_ERROR);
            cleanup();
            return nullptr;
        }
    }

    SMesh* mesh = DUZ_NEW SMesh();
    constructMesh(mesh);
    loadTextures(mesh, textureCount, lightMapCount, numbers);
    cleanup();

    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
    animated->Type = EAMT_LMTS;
    animated->addMesh(mesh);
    animated->recalculateBoundingBox();
    // The animated mesh holds its own reference, so the one from DUZ_NEW is given up here.
    mesh->drop();
    return animated;
}

// Builds one buffer per subset, in subset order; loadTextures depends on that order to pair buffer
// i with subset i. Every triangle gets its own three vertices, so each face keeps a flat normal
// and the indices simply count upward. Requires the checks createMesh makes on the subsets.
void CLMTSMeshFileLoader::constructMesh(SMesh* mesh)
{
    for (u32 i = 0; i < Subsets.size(); ++i)
    {
        auto* buffer = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
        buffer->getMaterial().setMaterialType(video::EMT_LIGHTMAP);
        buffer->getMaterial().setFlag(video::EMF_LIGHTING, false);
        mesh->addMeshBuffer(buffer);

        const SLMTSSubsetInfoEntry& subset = Subsets[i];
        buffer->Vertices.reallocate(subset.Count * 3);
        buffer->Indices.reallocate(subset.Count * 3);
        for (u32 t = 0; t < subset.Count; ++t)
        {
            // A subset's offset counts triangles, not vertices: offset 10 and t = 2 start at
            // vertex 36.
            const u32 first = 3 * (subset.Offset + t);
            const u32 n = buffer->Vertices.size();
            for (u32 k = 0; k < 3; ++k)
            {
                const SLMTSVertex& v = Triangles[first + k];
                video::S3DVertex2TCoords out;
                out.Pos.set(v.X, v.Y, v.Z);
                out.Color = video::SColor(255, 255, 255, 255);
                out.TCoords.set(v.U1, v.V1);
                out.TCoords2.set(v.U2, v.V2);
                buffer->Vertices.push_back(out);
            }
            video::S3DVertex2TCoords* tri = &buffer->Vertices[n];
            // Out of the triangle's front, the side it turns clockwise seen from.
            core::vector3df normal = (tri[1].Pos - tri[0].Pos).crossProduct(tri[2].Pos - tri[0].Pos);
            // A triangle with no area has a zero cross product; it keeps the zero normal instead
            // of being divided by zero. As a normal case, corners (0,0,0), (0,1,0), (1,0,0) give
            // (0,0,-1).
            if (normal.getLength() != 0.0f)
                normal /= normal.getLength();
            for (u32 k = 0; k < 3; ++k)
            {
                tri[k].Normal = normal;
                buffer->Indices.push_back(static_cast<u16>(n + k));
            }
        }
        buffer->drop();
    }
    // The buffer boxes come first, because the mesh's box is made from them.
    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
        mesh->getMeshBuffer(i)->recalculateBoundingBox();
    mesh->recalculateBoundingBox();
}

// Loads the table's images into two lists, one per kind, then gives each buffer its pair. Without
// a driver or file system the materials stay as constructMesh set them.
void CLMTSMeshFileLoader::loadTextures(SMesh* mesh, u32 textureCount, u32 lightMapCount,
                                       const core::array<u32>& numbers)
{
    if (!Driver || !FileSystem)
        return;
    const core::stringc path = Parameters ? Parameters->getAttributeAsString("LMTS_TexturePath") : core::stringc();

    core::array<video::ITexture*> textures;
    core::array<video::ITexture*> lightMaps;
    textures.reallocate(textureCount);
    lightMaps.reallocate(lightMapCount);
    for (u32 i = 0; i < Textures.size(); ++i)
    {
        const core::stringc name = path + Textures[i].Filename;
        // Stays null when the name is refused or the file does not exist, and is still pushed
        // below. Leaving it out would shift later entries away from their positions in numbers.
        video::ITexture* texture = nullptr;
        const bool named = acceptDataName(Textures[i].Filename, "LMTS texture name");
        if (named && FileSystem->existFile(name))
            texture = Driver->getTexture(name);
        else if (named)
        {
            c8 message[320];
            std::snprintf(message, sizeof(message), "LMTS WARNING: Texture does not exist: %s", name.c_str());
            os::Printer::log(message, ELL_WARNING);
        }
        ((Textures[i].Flags & 1) ? lightMaps : textures).push_back(texture);
    }

    for (u32 i = 0; i < Subsets.size() && i < mesh->getMeshBufferCount(); ++i)
    {
        video::SMaterial& material = mesh->getMeshBuffer(i)->getMaterial();
        // Subset ids index the whole table, and numbers turns them into a position within one
        // kind. With flags 0, 1, 0, a TextID1 of 2 leads to textures[1].
        const u16 textureId = Subsets[i].TextID1;
        const u16 lightMapId = Subsets[i].TextID2;
        // An id naming an entry of the other kind, or none, gives nothing.
        if (textureId < Textures.size() && !(Textures[textureId].Flags & 1) && numbers[textureId] < textures.size())
            material.setTexture(0, textures[numbers[textureId]]);
        if (lightMapId < Textures.size() && (Textures[lightMapId].Flags & 1) && numbers[lightMapId] < lightMaps.size())
            material.setTexture(1, lightMaps[numbers[lightMapId]]);
        // With no light map in the second slot, the buffer is drawn as a plain solid surface.
        if (!material.getTexture(1))
            material.setMaterialType(video::EMT_SOLID);
    }
}

} // namespace scene
} // namespace duz
