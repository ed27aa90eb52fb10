/*
 * Turns a level file into a mesh in three passes: the records are read in file order into a
 * CSMFile, the triangle indices and vertex counts are checked, then one mesh buffer is built per
 * surface. All reading goes through one BinaryFileReader whose failure flag stays set, so the
 * record loaders need not report errors themselves: their loops stop on the flag and CSMFile::load
 * returns it at the end. The model owns its records by raw pointer and frees them through clear(),
 * also after a partial load. Only light maps and meshes feed the build; groups, visgroups,
 * entities and camera data are just read.
 */
#include "scene/loaders/CCSMLoader.h"

#include "core/DuzAlloc.h"
#include "core/byteOrder.h"
#include "io/IAttributes.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/ISceneManager.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "scene/dataFileNames.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

// The fewest bytes each record takes in the file, for checking counts
// against what is left before making room for them.
const s64 kCsmGroupBytes = 4 + 4 + 1 + 12;
const s64 kCsmVisGroupBytes = 1 + 4 + 12;
const s64 kCsmLightMapBytes = 8;
// 37 bytes with an empty property string, which still takes its zero byte. The visgroup id is left
// out because only version 5 files have it, so the minimum holds for the other versions too.
const s64 kCsmMeshBytes = 4 + 4 + 1 + 12 + 12 + 4;
// 41 bytes: flags, the zero byte of an empty texture name, light map id, five words and the three
// counts, with no vertices, triangles or lines.
const s64 kCsmSurfaceBytes = 4 + 1 + 4 + 20 + 12;
const s64 kCsmVertexBytes = 60;
const s64 kCsmEntityBytes = 4 + 4 + 1 + 12;

// Clamps a channel to 0..255, since the file stores each one as a full signed 32-bit value: -5
// becomes 0 and 300 becomes 255.
u32 csmChannel(s32 v)
{
    return v < 0 ? 0u : (v > 255 ? 255u : static_cast<u32>(v));
}

// The lists hold owning raw pointers, so the records must be deleted before the array is emptied;
// clear() alone would leak them.
template <class T>
void deleteAllCsm(core::array<T*>& list)
{
    for (u32 i = 0; i < list.size(); ++i)
        delete list[i];
    list.clear();
}

} // namespace

// ---- reader ----

BinaryFileReader::BinaryFileReader(io::IReadFile* file, bool autoClose) : File(file), AutoClose(autoClose) {}

BinaryFileReader::~BinaryFileReader()
{
    if (AutoClose && File)
        File->drop();
}

s32 BinaryFileReader::readBuffer(void* buffer, s32 length)
{
    return File ? File->read(buffer, static_cast<u32>(length)) : 0;
}

// Computed in 64 bits and held at zero when the position lies past the size, so callers can divide
// it without meeting a negative number.
s64 BinaryFileReader::remaining() const
{
    if (!File)
        return 0;
    const s64 left = static_cast<s64>(File->getSize()) - File->getPos();
    return left > 0 ? left : 0;
}

// Divides instead of multiplying, so a huge count cannot overflow. With 100 bytes left and 60-byte
// records, 100 / 60 gives 1 and a count of 2 is refused. Zero and negative counts do not fail
// here; the callers' loops simply run no rounds for them. recordSize must not be zero. An earlier
// failure also makes the result false.
bool BinaryFileReader::expect(s32 count, s64 recordSize)
{
    if (count > 0 && static_cast<s64>(count) > remaining() / recordSize)
        Failed = true;
    return !Failed;
}

s32 BinaryFileReader::readLong()
{
    u8 b[4] = {0, 0, 0, 0};
    // Once Failed is set the file is no longer touched, so every later value is zero, including
    // counts, and the loops that depend on them end quickly.
    if (Failed || readBuffer(b, 4) != 4)
    {
        Failed = true;
        return 0;
    }
    return static_cast<s32>(core::le32(b));
}

f32 BinaryFileReader::readFloat()
{
    // Takes the four bytes as an integer first, so byte order and failure are handled in readLong
    // alone; copying the bits avoids an aliasing cast, and a failed read gives 0.0.
    const s32 bits = readLong();
    f32 f;
    std::memcpy(&f, &bits, 4);
    return f;
}

u8 BinaryFileReader::readByte()
{
    u8 b = 0;
    if (Failed || readBuffer(&b, 1) != 1)
    {
        Failed = true;
        return 0;
    }
    return b;
}

void BinaryFileReader::readString(core::stringc& str)
{
    while (!Failed)
    {
        const u8 c = readByte();
        // On failure the text gathered so far stays in the string; callers learn of it through
        // failed().
        if (Failed || c == 0)
            return;
        str.append(static_cast<c8>(c));
    }
}

void BinaryFileReader::readVec2f(core::vector2df* v)
{
    v->X = readFloat();
    v->Y = readFloat();
}

void BinaryFileReader::readVec3f(core::vector3df* v)
{
    v->X = readFloat();
    v->Y = readFloat();
    v->Z = readFloat();
}

void BinaryFileReader::readColorRGB(color_rgb_t* color)
{
    color->red = readLong();
    color->green = readLong();
    color->blue = readLong();
}

// ---- model ----

void Group::clear()
{
    flags = parentGroup = 0;
    props = "";
    color.clear();
}

void Group::load(BinaryFileReader* reader)
{
    flags = reader->readLong();
    parentGroup = reader->readLong();
    reader->readString(props);
    reader->readColorRGB(&color);
}

void VisGroup::clear()
{
    name = "";
    flags = 0;
    color.clear();
}

void VisGroup::load(BinaryFileReader* reader)
{
    reader->readString(name);
    flags = reader->readLong();
    reader->readColorRGB(&color);
}

void LightMap::clear()
{
    delete[] pixelData;
    pixelData = nullptr;
    width = height = 0;
}

void LightMap::load(BinaryFileReader* reader)
{
    width = reader->readLong();
    height = reader->readLong();
    // The product is taken in 64 bits because two 32-bit sides can overflow 32. Each pixel takes 4
    // bytes, so a 3 by 2 map needs 24 bytes left in the file before anything is allocated.
    const s64 pixels = static_cast<s64>(width) * height;
    if (width < 0 || height < 0 || pixels > reader->remaining() / 4)
    {
        reader->markFailed();
        // The sizes go back to zero so that they never describe pixels that were not allocated.
        width = height = 0;
        return;
    }
    // An empty map still gets one element, so pixelData is non-null after each load that is not
    // refused.
    pixelData = new s32[pixels > 0 ? static_cast<size_t>(pixels) : 1];
    for (s64 i = 0; i < pixels; ++i)
        pixelData[i] = reader->readLong();
}

void Vertex::clear()
{
    position.set(0, 0, 0);
    words[0] = words[1] = words[2] = 0;
    color.clear();
    texCoords.set(0, 0, 0);
    lmapCoords.set(0, 0, 0);
}

// Reads 60 bytes, five groups of 12, which must stay equal to kCsmVertexBytes: Surface::load
// checks its vertex count against that size.
void Vertex::load(BinaryFileReader* reader)
{
    reader->readVec3f(&position);
    for (u32& w : words)
        w = static_cast<u32>(reader->readLong());
    reader->readColorRGB(&color);
    reader->readVec3f(&texCoords);
    reader->readVec3f(&lmapCoords);
}

void Surface::clear()
{
    flags = lightMapId = 0;
    textureName = "";
    for (u32& w : words)
        w = 0;
    deleteAllCsm(vertices);
    triangles.clear();
    lines.clear();
}

// Adds to the lists and the name without clearing them, so it expects a new or cleared surface.
void Surface::load(BinaryFileReader* reader)
{
    flags = reader->readLong();
    reader->readString(textureName);
    lightMapId = reader->readLong();
    for (u32& w : words)
        w = static_cast<u32>(reader->readLong());
    const s32 vertexCount = reader->readLong();
    const s32 triangleCount = reader->readLong();
    const s32 lineCount = reader->readLong();
    // Each count is checked against the same remaining bytes, not against their sum. With 120
    // bytes left, 2 vertices and 10 triangles both pass although together they need 240, which is
    // why the loops below also stop on failed().
    if (!reader->expect(vertexCount, kCsmVertexBytes) || !reader->expect(triangleCount, 12) ||
        !reader->expect(lineCount, 8))
        return;
    // Room is made only after the check above, so the file's size bounds it. The test for a
    // positive count matters because a negative one would turn into a huge number in the cast.
    if (vertexCount > 0)
        vertices.reallocate(static_cast<u32>(vertexCount));
    for (s32 i = 0; i < vertexCount && !reader->failed(); ++i)
    {
        Vertex* v = new Vertex();
        v->load(reader);
        vertices.push_back(v);
    }
    if (triangleCount > 0)
        triangles.reallocate(static_cast<u32>(triangleCount));
    for (s32 i = 0; i < triangleCount && !reader->failed(); ++i)
    {
        Triangle t;
        t.a = reader->readLong();
        t.b = reader->readLong();
        t.c = reader->readLong();
        triangles.push_back(t);
    }
    for (s32 i = 0; i < lineCount && !reader->failed(); ++i)
    {
        Line l;
        l.a = reader->readLong();
        l.b = reader->readLong();
        lines.push_back(l);
    }
}

void Mesh::clear()
{
    flags = groupId = visgroupId = 0;
    props = "";
    color.clear();
    words[0] = words[1] = words[2] = 0;
    deleteAllCsm(surfaces);
}

// bReadVisGroups must match the file's version: reading the id where there is none, or skipping it
// where there is one, would shift every later field by four bytes.
void Mesh::load(BinaryFileReader* reader, bool bReadVisGroups)
{
    flags = reader->readLong();
    groupId = reader->readLong();
    reader->readString(props);
    reader->readColorRGB(&color);
    for (u32& w : words)
        w = static_cast<u32>(reader->readLong());
    visgroupId = bReadVisGroups ? reader->readLong() : 0;
    const s32 count = reader->readLong();
    if (!reader->expect(count, kCsmSurfaceBytes))
        return;
    for (s32 i = 0; i < count && !reader->failed(); ++i)
    {
        Surface* s = new Surface();
        s->load(reader);
        // A surface cut short is stored as well, so that clear() can delete it.
        surfaces.push_back(s);
    }
}

void Entity::clear()
{
    visgroupId = groupId = 0;
    props = "";
    words[0] = words[1] = words[2] = 0;
}

void Entity::load(BinaryFileReader* reader)
{
    visgroupId = reader->readLong();
    groupId = reader->readLong();
    reader->readString(props);
    for (u32& w : words)
        w = static_cast<u32>(reader->readLong());
}

void CameraData::clear()
{
    for (u32& w : words)
        w = 0;
}

void CameraData::load(BinaryFileReader* reader)
{
    for (u32& w : words)
        w = static_cast<u32>(reader->readLong());
}

void CSMFile::clear()
{
    header.clear();
    cameraData.clear();
    deleteAllCsm(groups);
    deleteAllCsm(visgroups);
    deleteAllCsm(lightmaps);
    deleteAllCsm(meshes);
    deleteAllCsm(entities);
}

namespace
{

// Reads a count and that many records of at least minBytes each.
template <class T, class Load>
void loadCsmList(BinaryFileReader* reader, core::array<T*>& list, s64 minBytes, Load load)
{
    const s32 count = reader->readLong();
    if (!reader->expect(count, minBytes))
        return;
    for (s32 i = 0; i < count && !reader->failed(); ++i)
    {
        T* record = new T();
        load(record);
        list.push_back(record);
    }
}

} // namespace

// The order of the calls is the file's layout, and lists the mesh build ignores must still be read
// to reach the ones after them. Only version 5 has the visgroup list and the visgroup id in each
// mesh. Camera data comes last, so a file that ends inside it fails too.
bool CSMFile::load(BinaryFileReader* reader)
{
    clear();
    header.load(reader);
    loadCsmList(reader, groups, kCsmGroupBytes, [reader](Group* g) { g->load(reader); });
    if (header.getVersion() == 5)
        loadCsmList(reader, visgroups, kCsmVisGroupBytes, [reader](VisGroup* g) { g->load(reader); });
    loadCsmList(reader, lightmaps, kCsmLightMapBytes, [reader](LightMap* m) { m->load(reader); });
    const bool withVisGroups = header.getVersion() == 5;
    loadCsmList(reader, meshes, kCsmMeshBytes, [reader, withVisGroups](Mesh* m) { m->load(reader, withVisGroups); });
    loadCsmList(reader, entities, kCsmEntityBytes, [reader](Entity* e) { e->load(reader); });
    cameraData.load(reader);
    return !reader->failed();
}

// ---- loader ----

CCSMLoader::CCSMLoader(ISceneManager* manager, io::IFileSystem* fs) : FileSystem(fs), SceneManager(manager) {}

bool CCSMLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".csm") != nullptr;
}

IAnimatedMesh* CCSMLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    // createCSMMesh gives up one reference whether it succeeds or not; this one is taken for it,
    // so the caller's own reference is left alone.
    file->grab();
    IMesh* mesh = createCSMMesh(file);
    if (!mesh)
        return nullptr;
    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
    animated->Type = EAMT_CSM;
    animated->addMesh(mesh);
    mesh->drop();
    animated->recalculateBoundingBox();
    return animated;
}

IMesh* CCSMLoader::createCSMMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    const core::stringc name = file->getFileName();
    // Declared outside the reader's block because the model is still needed for the checks and the
    // build after the reader is gone.
    CSMFile csm;
    {
        // The reader drops the file, which balances createMesh's grab.
        BinaryFileReader reader(file, true);
        if (!csm.load(&reader))
        {
            os::Printer::log("Could not load CSM file, it is cut short or a count lies", name.c_str(), ELL_ERROR);
            return nullptr;
        }
    }

    // Every triangle must address vertices of its surface, and each
    // surface's vertices fit one buffer.
    for (u32 m = 0; m < csm.getMeshCount(); ++m)
    {
        const Mesh* mesh = csm.getMeshAt(m);
        for (u32 s = 0; s < mesh->getSurfaceCount(); ++s)
        {
            const Surface* surface = mesh->getSurfaceAt(s);
            const s64 vertices = surface->getVertexCount();
            // Exactly 65536 vertices still fit, because their highest index is 65535, the largest
            // a u16 holds.
            if (vertices > static_cast<s64>(MaxVerticesPerBuffer))
            {
                os::Printer::log("CSM surface has more than 65536 vertices, loading failed!", name.c_str(),
                                 ELL_ERROR);
                return nullptr;
            }
            for (u32 t = 0; t < surface->getTriangleCount(); ++t)
            {
                const Triangle& tri = surface->getTriangleAt(t);
                if (tri.a < 0 || tri.b < 0 || tri.c < 0 || tri.a >= vertices || tri.b >= vertices ||
                    tri.c >= vertices)
                {
                    os::Printer::log("CSM triangle addresses no vertex of its surface, loading failed!",
                                     name.c_str(), ELL_ERROR);
                    return nullptr;
                }
            }
        }
    }

    // Without a texture folder of their own, textures sit beside the level.
    core::stringc textureRoot;
    // The scene parameter wins when it is set; otherwise the level's directory is used, or "."
    // without a file system.
    if (SceneManager && SceneManager->getParameters())
        textureRoot = SceneManager->getParameters()->getAttributeAsString("CSM_TexturePath");
    if (textureRoot.size() == 0)
        textureRoot = FileSystem ? FileSystem->getFileDir(name) : core::stringc(".");
    return createVedidozeMesh(&csm, textureRoot, name.c_str());
}

// Expects a model that has passed the checks in createCSMMesh, as indices are narrowed and used
// here without another test. Without a driver the geometry is still built, but no textures are
// set.
IMesh* CCSMLoader::createVedidozeMesh(const CSMFile* csmFile, const core::stringc& textureRoot, const c8* lmprefix)
{
    SMesh* mesh = DUZ_NEW SMesh();
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;

    // Light maps are registered before any surface is built, because the surfaces ask the driver
    // for them by name.
    for (u32 l = 0; l < csmFile->getLightMapCount() && driver; ++l)
    {
        const LightMap* map = csmFile->getLightMapAt(l);
        core::stringc lmapName = lmprefix;
        lmapName += "LMAP_";
        // Names count from 1, so the first map of "a.csm" is "a.csmLMAP_1" and a surface with
        // light map id 1 asks for it. A skipped map keeps its number, so the later names do not
        // shift.
        lmapName += static_cast<int>(l + 1);
        os::Printer::log("CCSMLoader loading light map", lmapName.c_str(), ELL_INFORMATION);
        if (map->getWidth() <= 0 || map->getHeight() <= 0)
            continue;
        video::IImage* image = driver->createImageFromData(
            video::ECF_A8R8G8B8, core::dimension2d<s32>(map->getWidth(), map->getHeight()),
            const_cast<s32*>(map->getPixelData()), false, true);
        if (!image)
            continue;
        driver->addTexture(lmapName.c_str(), image);
        image->drop();
    }

    for (u32 m = 0; m < csmFile->getMeshCount(); ++m)
    {
        const Mesh* csmMesh = csmFile->getMeshAt(m);
        for (u32 s = 0; s < csmMesh->getSurfaceCount(); ++s)
        {
            const Surface* surface = csmMesh->getSurfaceAt(s);
            core::stringc lmapName = lmprefix;
            lmapName += "LMAP_";
            lmapName += static_cast<int>(surface->getLightMapId());

            auto* buffer = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
            video::SMaterial& material = buffer->getMaterial();
            if (driver)
            {
                // When the name is not accepted, layer 0 is left unset and the surface is built
                // all the same.
                if (acceptDataName(surface->getTextureName(), "CSM texture name"))
                    material.setTexture(0, driver->getTexture(textureRoot + "/" + surface->getTextureName()));
                material.setTexture(1, driver->getTexture(lmapName));
            }
            material.setFlag(video::EMF_LIGHTING, false);
            material.setMaterialType(video::EMT_LIGHTMAP_M4);

            for (u32 v = 0; v < surface->getVertexCount(); ++v)
            {
                const Vertex* vtx = surface->getVertexAt(v);
                const color_rgb_t& c = vtx->getColor();
                video::S3DVertex2TCoords out;
                out.Pos = vtx->getPosition();
                out.Color = video::SColor(255, csmChannel(c.red), csmChannel(c.green), csmChannel(c.blue));
                out.TCoords.set(vtx->getTextureCoordinates().X, vtx->getTextureCoordinates().Y);
                // V changes sign for the light map only, so 0.25 is stored as -0.25, while the
                // texture's V is kept. The third component of both coordinates is dropped.
                out.TCoords2.set(vtx->getLightMapCoordinates().X, -vtx->getLightMapCoordinates().Y);
                buffer->Vertices.push_back(out);
            }
            for (u32 t = 0; t < surface->getTriangleCount(); ++t)
            {
                const Triangle& tri = surface->getTriangleAt(t);
                buffer->Indices.push_back(static_cast<u16>(tri.a));
                // The last two corners are swapped, which reverses the winding: 0, 1, 2 is stored
                // as 0, 2, 1. The casts lose nothing, since createCSMMesh limits indices to 65535.
                buffer->Indices.push_back(static_cast<u16>(tri.c));
                buffer->Indices.push_back(static_cast<u16>(tri.b));
            }
            // Face normals of the triangles as drawn, summed at each corner
            // (a surface is flat, so its corners get its plane's normal).
            for (u32 i = 0; i + 2 < buffer->Indices.size(); i += 3)
            {
                video::S3DVertex2TCoords& v0 = buffer->Vertices[buffer->Indices[i]];
                video::S3DVertex2TCoords& v1 = buffer->Vertices[buffer->Indices[i + 1]];
                video::S3DVertex2TCoords& v2 = buffer->Vertices[buffer->Indices[i + 2]];
                // Uses the swapped order: for a = (0,0,0), b = (1,0,0), c = (0,1,0) the stored
                // corners are a, c, b and the normal is (0,0,-1).
                core::vector3df n = (v1.Pos - v0.Pos).crossProduct(v2.Pos - v0.Pos);
                // A triangle without area has a zero cross product; skipping the division avoids
                // NaN, and it then adds nothing to its corners. Scaling the others to length one
                // gives each triangle equal weight, whatever its size.
                if (n.getLength() != 0.0f)
                    n /= n.getLength();
                v0.Normal += n;
                v1.Normal += n;
                v2.Normal += n;
            }
            for (u32 v = 0; v < buffer->Vertices.size(); ++v)
                buffer->Vertices[v].Normal.normalize();

            buffer->recalculateBoundingBox();
            mesh->addMeshBuffer(buffer);
            buffer->drop();
        }
    }
    // Comes last, once every buffer has computed its own box and been added.
    mesh->recalculateBoundingBox();
    return mesh;
}

} // namespace scene
} // namespace duz
