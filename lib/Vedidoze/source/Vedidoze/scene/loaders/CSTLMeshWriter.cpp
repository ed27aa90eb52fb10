/*
 * Writes a mesh as STL triangles, in binary or text form as the flags choose. Both forms walk the
 * mesh buffers in order, skip null ones, take each three indices as a facet and compute its normal
 * from the corner positions. The binary form counts the facets in a first pass, because the count
 * goes out ahead of the records; the text form needs no count. Output is strictly sequential, and
 * the first write that fails ends the work with false. A null mesh still gives a well-formed file
 * with no facets.
 */
#include "scene/loaders/CSTLMeshWriter.h"

#include "io/IWriteFile.h"
#include "os/os.h"
#include "scene/IMesh.h"
#include "scene/IMeshCache.h"
#include "scene/ISceneManager.h"
#include "scene/loaders/meshWriterIndices.h"

#include <cstdio>
#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

// The facet normal as the format's readers expect it: (q - p) x (r - p),
// out of the facet's front (the side it turns clockwise seen from here, the
// side its corners run counter-clockwise seen from in the format's own
// right-handed reading), unit length, or zero for a degenerate facet.
core::vector3df stlFacetNormal(const core::vector3df& p, const core::vector3df& q, const core::vector3df& r)
{
    core::vector3df n = (q - p).crossProduct(r - p);
    const f32 lengthSQ = n.getLengthSQ();
    // A facet with no area keeps its zero vector here, which avoids a division by zero. For p
    // (0,0,0), q (1,0,0), r (0,1,0) the result is (0,0,1).
    if (lengthSQ != 0.f)
        n /= core::squareroot(lengthSQ);
    return n;
}

bool stlWriteAll(io::IWriteFile* file, const void* data, u32 size)
{
    // A short write counts as failure, and empty data succeeds without calling the file, as
    // happens for an empty mesh name.
    return size == 0 || file->write(data, size) == static_cast<s32>(size);
}

bool stlWriteText(io::IWriteFile* file, const c8* text)
{
    return stlWriteAll(file, text, static_cast<u32>(std::strlen(text)));
}

// Stores the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void stlPutU32(u8* p, u32 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}

void stlPutVector(u8* p, const core::vector3df& v)
{
    const f32 c[3] = {v.X, v.Y, v.Z};
    for (int i = 0; i < 3; ++i)
    {
        u32 bits;
        // Copying the bytes keeps the exact float pattern without breaking aliasing rules; 1.0
        // goes out as 00 00 80 3F.
        std::memcpy(&bits, &c[i], 4);
        stlPutU32(p + 4 * i, bits);
    }
}

} // namespace

CSTLMeshWriter::CSTLMeshWriter(ISceneManager* smgr) : SceneManager(smgr)
{
    // This reference is paired with the drop in the destructor. A null manager is accepted, and
    // names then come out empty.
    if (SceneManager)
        SceneManager->grab();
}

CSTLMeshWriter::~CSTLMeshWriter()
{
    if (SceneManager)
        SceneManager->drop();
}

bool CSTLMeshWriter::writeMesh(io::IWriteFile* file, IMesh* mesh, s32 flags)
{
    if (!file)
        return false;

    os::Printer::log("Writing mesh", file->getFileName());

    if (flags & EMWF_WRITE_BINARY)
        return writeMeshBinary(file, mesh, flags);
    return writeMeshASCII(file, mesh, flags);
}

static core::stringc stlMeshName(ISceneManager* smgr, IMesh* mesh)
{
    if (!smgr || !smgr->getMeshCache() || !mesh)
        return core::stringc();
    const c8* name = smgr->getMeshCache()->getMeshFilename(mesh);
    return name ? core::stringc(name) : core::stringc();
}

bool CSTLMeshWriter::writeMeshBinary(io::IWriteFile* file, IMesh* mesh, s32)
{
    const core::stringc name = stlMeshName(SceneManager, mesh);

    // "binary " and the name fill the 80-byte header; a longer name is cut.
    u8 header[84] = {};
    std::memcpy(header, "binary ", 7);
    // 80 less the 7 bytes of the prefix leaves 73, so the name can't run into the count at offset
    // 80. A shorter name leaves zeros after it.
    const u32 nameLength = name.size() > 73 ? 73 : name.size();
    std::memcpy(header + 7, name.c_str(), nameLength);

    // This pass must skip and round exactly as the writing loop below, or the count would disagree
    // with the records. A buffer of 7 indices counts as 2 facets in both.
    u32 facetCount = 0;
    const u32 bufferCount = mesh ? mesh->getMeshBufferCount() : 0;
    for (u32 b = 0; b < bufferCount; ++b)
        if (const IMeshBuffer* buffer = mesh->getMeshBuffer(b))
            facetCount += buffer->getIndexCount() / 3;
    stlPutU32(header + 80, facetCount);
    if (!stlWriteAll(file, header, sizeof(header)))
        return false;

    for (u32 b = 0; b < bufferCount; ++b)
    {
        const IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        if (!buffer)
            continue;
        const u32 facets = buffer->getIndexCount() / 3;
        for (u32 f = 0; f < facets; ++f)
        {
            const core::vector3df& p = buffer->getPosition(meshWriterIndexAt(buffer, 3 * f));
            const core::vector3df& q = buffer->getPosition(meshWriterIndexAt(buffer, 3 * f + 1));
            const core::vector3df& r = buffer->getPosition(meshWriterIndexAt(buffer, 3 * f + 2));
            // Normal and three corners take 48 bytes; the last two, the attribute, stay zero,
            // which CSTLMeshFileLoader reads as white.
            u8 record[50] = {};
            stlPutVector(record, stlFacetNormal(p, q, r));
            stlPutVector(record + 12, p);
            stlPutVector(record + 24, q);
            stlPutVector(record + 36, r);
            if (!stlWriteAll(file, record, sizeof(record)))
                return false;
        }
    }
    return true;
}

bool CSTLMeshWriter::writeMeshASCII(io::IWriteFile* file, IMesh* mesh, s32)
{
    const core::stringc name = stlMeshName(SceneManager, mesh);

    if (!stlWriteText(file, "solid ") || !stlWriteText(file, name.c_str()) || !stlWriteText(file, "\n\n"))
        return false;

    const u32 bufferCount = mesh ? mesh->getMeshBufferCount() : 0;
    for (u32 b = 0; b < bufferCount; ++b)
    {
        const IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        if (!buffer)
            continue;
        const u32 facets = buffer->getIndexCount() / 3;
        for (u32 f = 0; f < facets; ++f)
        {
            if (!writeFace(file, buffer->getPosition(meshWriterIndexAt(buffer, 3 * f)),
                           buffer->getPosition(meshWriterIndexAt(buffer, 3 * f + 1)),
                           buffer->getPosition(meshWriterIndexAt(buffer, 3 * f + 2))))
                return false;
        }
        // The blank line only separates buffers for the eye: they all belong to one solid, and
        // readers skip white space.
        if (!stlWriteText(file, "\n"))
            return false;
    }

    return stlWriteText(file, "endsolid ") && stlWriteText(file, name.c_str());
}

void CSTLMeshWriter::getVectorAsStringLine(const core::vector3df& v, core::stringc& s) const
{
    // Large enough for the longest finite values: 47 characters each with sign, point and
    // decimals, so 145 with separators and the ending zero.
    char text[160];
    // Fixed six decimals turn 0.0000004 into 0.000000. The text brings its own line feed, so
    // writeFace adds none.
    std::snprintf(text, sizeof(text), "%0.6f %0.6f %0.6f\n", static_cast<double>(v.X), static_cast<double>(v.Y),
                  static_cast<double>(v.Z));
    s = text;
}

bool CSTLMeshWriter::writeFace(io::IWriteFile* file, const core::vector3df& v1, const core::vector3df& v2,
                               const core::vector3df& v3)
{
    core::stringc line;
    getVectorAsStringLine(stlFacetNormal(v1, v2, v3), line);
    if (!stlWriteText(file, "facet normal ") || !stlWriteText(file, line.c_str()) ||
        !stlWriteText(file, "  outer loop\n"))
        return false;
    // The corners keep the order the normal was computed from, so winding and normal agree.
    const core::vector3df* corners[3] = {&v1, &v2, &v3};
    for (const core::vector3df* corner : corners)
    {
        getVectorAsStringLine(*corner, line);
        if (!stlWriteText(file, "    vertex ") || !stlWriteText(file, line.c_str()))
            return false;
    }
    return stlWriteText(file, "  endloop\n") && stlWriteText(file, "endfacet\n");
}

} // namespace scene
} // namespace duz
