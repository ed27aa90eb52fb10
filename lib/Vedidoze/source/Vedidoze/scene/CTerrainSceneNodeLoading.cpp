// Height maps into the terrain's grid: images and RAW samples, smoothing,
// normals, texture scaling, attributes and cloning.
#include "scene/CTerrainSceneNode.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "video/IImage.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace duz
{
namespace scene
{

// The highest maximum level of detail a patch size allows.
static s32 terrainLODLimit(s32 patchSize)
{
    // Levels run below the maximum, so a 17-vertex patch with limit 4 has level 3 as its coarsest:
    // a step of 8, two cells along each side of 16.
    switch (patchSize)
    {
    case ETPS_9:
        return 3;
    case ETPS_17:
        return 4;
    case ETPS_33:
        return 5;
    case ETPS_65:
        return 6;
    case ETPS_129:
        return 7;
    default:
        return 4;
    }
}

// A new grid of size² vertices with the index width the size needs.
static CDynamicMeshBuffer* createTerrainGridBuffer(s32 size)
{
    // 255 * 255 = 65025 vertices still get 16-bit indices, 256 * 256 = 65536 need 32-bit ones.
    const video::E_INDEX_TYPE indexType =
        static_cast<s64>(size) * size > 65534 ? video::EIT_32BIT : video::EIT_16BIT;
    // The caller receives the creation reference; the loaders pass it on to finishLoad, which
    // drops it.
    CDynamicMeshBuffer* mb = DUZ_NEW CDynamicMeshBuffer(video::EVT_2TCOORDS, indexType);
    mb->getVertexBuffer().set_used(static_cast<u32>(size * size));
    return mb;
}

// Fills the texture coordinates (1 - row·step, column·step) of both sets, the
// terms summed step by step, with the colour and an upward normal.
static void fillTerrainGridVertices(video::S3DVertex2TCoords* v, s32 size, video::SColor color)
{
    // A single vertex has no spacing, and the test avoids dividing by zero. For size 5 the step is
    // 0.25, so row 1, column 2 gets (0.75, 0.5).
    const f32 step = size > 1 ? 1.0f / static_cast<f32>(size - 1) : 0.0f;
    f32 tx = 0.0f;
    for (s32 row = 0; row < size; ++row)
    {
        f32 tz = 0.0f;
        for (s32 column = 0; column < size; ++column)
        {
            video::S3DVertex2TCoords& vertex = v[row * size + column];
            // Positions are in grid units, one per row and column. Pos.Y is left to the loaders.
            vertex.Pos.X = static_cast<f32>(row);
            vertex.Pos.Z = static_cast<f32>(column);
            vertex.Normal.set(0.0f, 1.0f, 0.0f);
            vertex.Color = color;
            vertex.TCoords.set(1.0f - tx, tz);
            vertex.TCoords2 = vertex.TCoords;
            tz += step;
        }
        tx += step;
    }
}

// Returns false without touching the present terrain if the picture cannot be used. Decoding goes
// through the video driver, so a node without a scene manager cannot load images.
bool CTerrainSceneNode::loadHeightMap(io::IReadFile* file, video::SColor vertexColor, s32 smoothFactor)
{
    if (!file)
        return false;
    const u32 startTime = os::Timer::getRealTime();

    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    video::IImage* image = driver ? driver->createImageFromFile(file) : nullptr;
    if (!image)
    {
        os::Printer::log("Unable to load heightmap.");
        return false;
    }
    // The width alone sets the grid size. It is checked before the grid is allocated, and the
    // image's reference is dropped on this path too.
    const s32 size = image->getDimension().Width;
    if (size < 1 || size > MaxTerrainSize)
    {
        os::Printer::log("Heightmap too large or empty.", file->getFileName(), ELL_WARNING);
        image->drop();
        return false;
    }

    CDynamicMeshBuffer* mb = createTerrainGridBuffer(size);
    auto* v = static_cast<video::S3DVertex2TCoords*>(mb->getVertices());
    fillTerrainGridVertices(v, size, vertexColor);
    // The image's rows run along the grid's columns and its columns are
    // mirrored along the grid's rows. A picture shorter than it is wide
    // reads its missing rows as black.
    for (s32 row = 0; row < size; ++row)
        for (s32 column = 0; column < size; ++column)
        {
            // With size 4, grid row 0 reads picture column 3 and row 3 reads column 0.
            const video::SColor p = image->getPixel(static_cast<u32>(size - 1 - row), static_cast<u32>(column));
            // The weights add up to 1, so heights stay between 0 and 255; a pure green pixel gives
            // about 150.45.
            v[row * size + column].Pos.Y = static_cast<f32>(p.getRed()) * 0.3f +
                                           static_cast<f32>(p.getGreen()) * 0.59f +
                                           static_cast<f32>(p.getBlue()) * 0.11f;
        }
    image->drop();

    if (!finishLoad(mb, size, vertexColor, smoothFactor, startTime, true))
        return false;
    // Recorded after success only, so a failed load leaves the name and kind that clone and
    // reloads work from. 0 stands for an image.
    HeightmapFile = file->getFileName();
    LoadedSampleBits = 0;
    return true;
}

bool CTerrainSceneNode::loadHeightMapRAW(io::IReadFile* file, s32 bitsPerPixel, video::SColor vertexColor,
                                         s32 smoothFactor)
{
    if (!file)
        return false;
    const u32 startTime = os::Timer::getTime();

    // Samples are unsigned 8-bit, unsigned 16-bit little-endian, or 32-bit
    // little-endian IEEE floats; nothing else has a meaning here.
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 32)
    {
        os::Printer::log("Unsupported sample width of heightmap RAW file.", file->getFileName(), ELL_WARNING);
        return false;
    }
    const s64 bytesPerSample = bitsPerPixel / 8;
    const s64 fileSize = file->getSize();
    const s64 samples = fileSize > 0 ? fileSize / bytesPerSample : 0;
    // The largest square that fits the file; the two loops correct a root that rounded to the
    // wrong side. A 16-bit file of 133 bytes holds 66 samples and gives an 8 by 8 grid, with the
    // rest unread.
    s64 size = static_cast<s64>(std::sqrt(static_cast<f64>(samples)));
    while (size * size > samples)
        --size;
    while ((size + 1) * (size + 1) <= samples)
        ++size;
    if (size < 1 || size > MaxTerrainSize)
    {
        os::Printer::log("Heightmap too large or empty.", file->getFileName(), ELL_WARNING);
        return false;
    }

    // The size limit keeps this at or below 1025 * 1025 * 4 = 4202500 bytes, well inside the
    // 32-bit casts of the read.
    const size_t byteCount = static_cast<size_t>(size * size * bytesPerSample);
    std::vector<u8> bytes(byteCount);
    // The whole block is read before any grid is built, so a short read fails with the present
    // terrain intact.
    if (file->read(bytes.data(), static_cast<u32>(byteCount)) != static_cast<s32>(byteCount))
    {
        os::Printer::log("Error reading heightmap RAW file.");
        return false;
    }

    const s32 n = static_cast<s32>(size);
    CDynamicMeshBuffer* mb = createTerrainGridBuffer(n);
    auto* v = static_cast<video::S3DVertex2TCoords*>(mb->getVertices());
    fillTerrainGridVertices(v, n, vertexColor);
    const u8* p = bytes.data();
    // Sample i becomes vertex i: samples along a file row run along grid columns, without the
    // mirroring that images get.
    for (s32 i = 0; i < n * n; ++i, p += bytesPerSample)
    {
        f32 height = 0.0f;
        if (bitsPerPixel == 8)
            height = static_cast<f32>(p[0]);
        else if (bitsPerPixel == 16)
            height = static_cast<f32>(static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8);
        else
        {
            // Put together byte by byte, lowest first, so the result does not depend on the
            // machine's byte order. The bytes 00 00 80 3F give 3F800000, which is 1.0.
            const u32 word = static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
                             static_cast<u32>(p[3]) << 24;
            // Copies the bits unchanged into the float; a cast would convert the integer's value
            // instead.
            std::memcpy(&height, &word, sizeof(height));
            // Not a number or infinite: no height at all.
            if (!std::isfinite(height))
                height = 0.0f;
        }
        v[i].Pos.Y = height;
    }

    if (!finishLoad(mb, n, vertexColor, smoothFactor, startTime, false))
        return false;
    HeightmapFile = file->getFileName();
    LoadedSampleBits = bitsPerPixel;
    return true;
}

// Takes over the caller's reference to mb. Both loaders come through here once their heights are
// filled in, and the order of steps matters: size and level limit first, then vertices, patches,
// rotation and index list.
bool CTerrainSceneNode::finishLoad(CDynamicMeshBuffer* mb, s32 size, video::SColor vertexColor, s32 smoothFactor,
                                   u32 startTime, bool realTime)
{
    // Smoothing moves the heights, so it has to come before the normals that are derived from
    // them.
    smoothTerrain(mb, smoothFactor);
    calculateNormals(mb);

    // Only now, with the new grid whole, does the old one go. Its material
    // stays with the terrain (or the one set before any load applies).
    mb->Material = Mesh.getMeshBufferCount() ? Mesh.getMeshBuffer(0)->getMaterial() : SpareMaterial;
    // The list holds plain pointers, so the references are dropped by hand before it is cleared.
    // The material was copied out above, while the old buffer still existed.
    for (u32 i = 0; i < Mesh.MeshBuffers.size(); ++i)
        Mesh.MeshBuffers[i]->drop();
    Mesh.MeshBuffers.clear();
    Mesh.addMeshBuffer(mb);

    TerrainData.Size = size;
    // The maximum is lowered if needed but never raised. This precedes
    // calculateDistanceThresholds, which makes one entry per level.
    const s32 limit = terrainLODLimit(TerrainData.PatchSize);
    if (TerrainData.MaxLOD > limit)
        TerrainData.MaxLOD = limit;
    LoadedColor = vertexColor;
    LoadedSmoothFactor = smoothFactor;

    const u32 count = mb->getVertexCount();
    // The type is set before the size, because the loop below writes through S3DVertex2TCoords
    // pointers.
    RenderBuffer->getVertexBuffer().setType(video::EVT_2TCOORDS);
    RenderBuffer->getVertexBuffer().set_used(count);
    const auto* source = static_cast<const video::S3DVertex2TCoords*>(mb->getVertices());
    auto* target = static_cast<video::S3DVertex2TCoords*>(RenderBuffer->getVertices());
    const core::vector3df& s = TerrainData.Scale;
    const core::vector3df& t = TerrainData.Position;
    for (u32 i = 0; i < count; ++i)
    {
        target[i] = source[i];
        // Scale first, then position: row 3 with scale 2 and position 10 lands at X 16. The mesh's
        // own grid stays in grid units, and rotation follows through setRotation.
        target[i].Pos.set(source[i].Pos.X * s.X + t.X, source[i].Pos.Y * s.Y + t.Y, source[i].Pos.Z * s.Z + t.Z);
    }
    // The width must match the new grid before the list is sized further down;
    // preRenderIndicesCalculations picks its element type from it.
    RenderBuffer->getIndexBuffer().setType(mb->getIndexType());
    // Ends the loader's reference; the mesh's own keeps the grid alive.
    mb->drop();

    calculateDistanceThresholds();
    // The patches must exist before their data can be calculated, and both steps come after the
    // new Size and the filled render buffer.
    createPatches();
    calculatePatchData();

    // The pivot is in place before the stored rotation is applied again, so the new grid turns
    // about Center and not about the previous pivot.
    TerrainData.RotationPivot = TerrainData.Center;
    setRotation(TerrainData.Rotation);

    // Six indices per cell with all patches at level 0, computed in 64 bits. With CalcPatchSize 16
    // and two patches a side that is 16 * 16 * 4 * 6 = 6144. preRenderIndicesCalculationsDirect
    // never writes beyond this count.
    const s64 indexCount = static_cast<s64>(TerrainData.CalcPatchSize) * TerrainData.CalcPatchSize *
                           TerrainData.PatchCount * TerrainData.PatchCount * 6;
    FullIndexCount = static_cast<u32>(indexCount);
    RenderBuffer->getIndexBuffer().set_used(FullIndexCount);
    // The list has its size but no contents yet, so nothing counts as drawable until the indices
    // are calculated.
    IndicesToRender = 0;
    RenderBuffer->setDirty(EBT_VERTEX_AND_INDEX);

    // Read from the clock the caller started with; mixing the two would make the difference
    // meaningless.
    const u32 endTime = realTime ? os::Timer::getRealTime() : os::Timer::getTime();
    c8 message[128];
    std::snprintf(message, sizeof(message), "Generated terrain data (%dx%d) in %.4f seconds", size, size,
                  static_cast<f64>(endTime - startTime) / 1000.0);
    os::Printer::log(message);
    return true;
}

// ---- grid filters ----

void CTerrainSceneNode::smoothTerrain(IDynamicMeshBuffer* mb, s32 smoothFactor)
{
    // A factor below 1 means no smoothing. The factor is the number of passes over the grid.
    if (!mb || smoothFactor < 1)
        return;
    const s32 size = static_cast<s32>(std::sqrt(static_cast<f64>(mb->getVertexCount())) + 0.5);
    // Below 3 by 3 there are no inner vertices, and a count that is not a square is no grid.
    if (size < 3 || static_cast<u32>(size * size) != mb->getVertexCount())
        return;
    auto* v = static_cast<video::S3DVertex2TCoords*>(mb->getVertices());
    // Works in place, so a vertex already sees the new heights of the neighbours above and to the
    // left. A vertex's own height does not count: neighbours 4, 8, 0 and 0 give 3 whatever stood
    // there. Border vertices keep their heights.
    for (s32 run = 0; run < smoothFactor; ++run)
        for (s32 row = 1; row < size - 1; ++row)
            for (s32 column = 1; column < size - 1; ++column)
                v[row * size + column].Pos.Y =
                    (v[row * size + column - 1].Pos.Y + v[row * size + column + 1].Pos.Y +
                     v[(row - 1) * size + column].Pos.Y + v[(row + 1) * size + column].Pos.Y) /
                    4.0f;
}

void CTerrainSceneNode::calculateNormals(IDynamicMeshBuffer* mb)
{
    if (!mb)
        return;
    const s32 size = static_cast<s32>(std::sqrt(static_cast<f64>(mb->getVertexCount())) + 0.5);
    if (size < 1 || static_cast<u32>(size * size) != mb->getVertexCount())
        return;
    auto* v = static_cast<video::S3DVertex2TCoords*>(mb->getVertices());
    auto at = [&](s32 r, s32 c) -> const core::vector3df& { return v[r * size + c].Pos; };
    // The triangles around a vertex are wound either way; a face of a
    // height field always has an upper side, and its normal points there,
    // so a flat grid's normals point up, not down or to nothing.
    auto face = [&](s32 pr, s32 pc, s32 qr, s32 qc, s32 rr, s32 rc) {
        const core::vector3df p = at(pr, pc);
        core::vector3df n = (at(rr, rc) - p).crossProduct(at(qr, qc) - p);
        if (n.Y < 0.0f)
            n = -n;
        // A triangle without area has no direction, and its zero vector is passed on as it is.
        if (n.getLengthSQ() != 0.0f)
            n.normalize();
        return n;
    };
    for (s32 r = 0; r < size; ++r)
        for (s32 c = 0; c < size; ++c)
        {
            // The existing quads around the vertex add two faces apiece: one quad at a corner, two
            // along an edge, four inside. Faces are unit length before they are summed, so a
            // steep, large triangle weighs no more than a flat one.
            core::vector3df sum(0.0f, 0.0f, 0.0f);
            bool any = false;
            if (r > 0 && c > 0)
            {
                sum += face(r - 1, c - 1, r - 1, c, r, c);
                sum += face(r - 1, c - 1, r, c - 1, r, c);
                any = true;
            }
            if (r > 0 && c < size - 1)
            {
                sum += face(r - 1, c, r - 1, c + 1, r, c + 1);
                sum += face(r - 1, c, r, c + 1, r, c);
                any = true;
            }
            if (r < size - 1 && c < size - 1)
            {
                sum += face(r, c + 1, r, c, r + 1, c + 1);
                sum += face(r, c + 1, r + 1, c + 1, r + 1, c);
                any = true;
            }
            if (r < size - 1 && c > 0)
            {
                sum += face(r, c - 1, r, c, r + 1, c);
                sum += face(r, c - 1, r + 1, c, r + 1, c - 1);
                any = true;
            }
            // No quad at all happens only in a grid of one vertex, which gets a plain upward
            // normal.
            if (!any)
                sum.set(0.0f, 1.0f, 0.0f);
            else if (sum.getLengthSQ() != 0.0f)
                sum.normalize();
            v[r * size + c].Normal = sum;
        }
}

void CTerrainSceneNode::scaleTexture(f32 scale, f32 scale2)
{
    // Kept even when no grid is loaded, so that serializeAttributes and clone still carry them.
    TCoordScale1 = scale;
    TCoordScale2 = scale2;
    const s32 size = TerrainData.Size;
    if (size < 1 || RenderBuffer->getVertexCount() < static_cast<u32>(size * size))
        return;
    // With scale 4 and size 5 the step is 1, so the texture repeats four times across the terrain
    // and row 1, column 2 gets (0, 2). A scale2 of 0 makes the second set a copy of the first.
    const f32 d1 = size > 1 ? scale / static_cast<f32>(size - 1) : 0.0f;
    const f32 d2 = size > 1 ? scale2 / static_cast<f32>(size - 1) : 0.0f;
    const bool twoSets = RenderBuffer->getVertexType() == video::EVT_2TCOORDS;
    auto* v = static_cast<video::S3DVertex2TCoords*>(RenderBuffer->getVertices());
    f32 x1 = 0.0f, x2 = 0.0f;
    for (s32 row = 0; row < size; ++row)
    {
        f32 z1 = 0.0f, z2 = 0.0f;
        for (s32 column = 0; column < size; ++column)
        {
            video::S3DVertex2TCoords& vertex = v[row * size + column];
            vertex.TCoords.set(1.0f - x1, z1);
            if (twoSets)
                vertex.TCoords2 = scale2 == 0.0f ? vertex.TCoords : core::vector2df(1.0f - x2, z2);
            z1 += d1;
            z2 += d2;
        }
        x1 += d1;
        x2 += d2;
    }
    // Only the render buffer's coordinates change; the mesh's grid keeps the unscaled ones.
    RenderBuffer->setDirty(EBT_VERTEX);
}

// ---- attributes and clones ----

io::IReadFile* CTerrainSceneNode::openHeightMap(const core::stringc& name) const
{
    // Null without a file system, for an empty name or if opening fails. The caller drops the
    // file.
    return FileSystem && name.size() ? FileSystem->createAndOpenFile(name.c_str()) : nullptr;
}

bool CTerrainSceneNode::reloadAs(io::IReadFile* file, s32 sampleBits, video::SColor vertexColor, s32 smoothFactor)
{
    // Uses the encoding of LoadedSampleBits: 0 decodes an image, other values are the RAW sample
    // width. Both loaders return false for a null file.
    return sampleBits ? loadHeightMapRAW(file, sampleBits, vertexColor, smoothFactor)
                      : loadHeightMap(file, vertexColor, smoothFactor);
}

void CTerrainSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    out->addString("Heightmap", HeightmapFile.c_str());
    out->addFloat("TextureScale1", TCoordScale1);
    out->addFloat("TextureScale2", TCoordScale2);
}

void CTerrainSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    const core::stringc name = in->getAttributeAsString("Heightmap");
    f32 scale1 = in->getAttributeAsFloat("TextureScale1");
    f32 scale2 = in->getAttributeAsFloat("TextureScale2");

    // An empty name or the one already loaded causes no reload. If the new file fails to load, the
    // present terrain stays.
    if (name.size() && name != HeightmapFile)
    {
        io::IReadFile* file = openHeightMap(name);
        if (file)
        {
            // A new file of the kind the terrain was last loaded from.
            reloadAs(file, LoadedSampleBits, LoadedColor, LoadedSmoothFactor);
            file->drop();
        }
        else
            os::Printer::log("could not open heightmap", name.c_str());
    }

    // A scale of practically zero, as when the attribute reads as 0, is taken as 1.
    if (std::fabs(scale1) < 0.000001f)
        scale1 = 1.0f;
    if (std::fabs(scale2) < 0.000001f)
        scale2 = 1.0f;
    // Rewriting all coordinates is skipped unless a scale really differs.
    if (std::fabs(scale1 - TCoordScale1) > 0.000001f || std::fabs(scale2 - TCoordScale2) > 0.000001f)
        scaleTexture(scale1, scale2);

    // The base class comes last, so the attributes it reads are applied to the grid loaded above.
    ISceneNode::deserializeAttributes(in, options);
}

// The parent argument is ignored and the copy is returned unattached, with its creation reference.
// If the height map cannot be opened or loaded, the copy is still returned, without a grid.
ISceneNode* CTerrainSceneNode::clone(ISceneNode*, ISceneManager* newManager)
{
    CTerrainSceneNode* copy = DUZ_NEW CTerrainSceneNode(FileSystem, ID, TerrainData.MaxLOD,
                                                        static_cast<E_TERRAIN_PATCH_SIZE>(TerrainData.PatchSize),
                                                        TerrainData.Position, TerrainData.Rotation,
                                                        TerrainData.Scale);
    copy->cloneMembers(this);
    // The clone is loaded the way this terrain was, with this node's patch
    // size and level-of-detail count; images need a driver to decode, which
    // the unattached clone borrows from a scene manager for the load.
    io::IReadFile* file = openHeightMap(HeightmapFile);
    if (file)
    {
        // Without a manager the image loader finds no driver and fails. The pointer is taken back
        // after the load, as the copy belongs to no scene yet.
        copy->SceneManager = newManager ? newManager : SceneManager;
        copy->reloadAs(file, LoadedSampleBits, LoadedColor, LoadedSmoothFactor);
        copy->SceneManager = nullptr;
        file->drop();
    }
    // Has to follow the load, because finishLoad fills the render buffer with unscaled
    // coordinates.
    copy->scaleTexture(TCoordScale1, TCoordScale2);
    // Bounded by both counts, as a copy whose load failed has no mesh buffer. Its materials then
    // come from SpareMaterial, copied below.
    for (u32 i = 0; i < Mesh.getMeshBufferCount() && i < copy->Mesh.getMeshBufferCount(); ++i)
        copy->Mesh.getMeshBuffer(i)->getMaterial() = Mesh.getMeshBuffer(i)->getMaterial();
    copy->RenderBuffer->getMaterial() = RenderBuffer->getMaterial();
    copy->SpareMaterial = SpareMaterial;
    return copy;
}

} // namespace scene
} // namespace duz
