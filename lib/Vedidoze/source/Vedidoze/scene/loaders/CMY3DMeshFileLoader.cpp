/*
 * Loads a MY3D file into an animated mesh of one frame. The file is a chain of blocks, each
 * introduced by a 16-bit id, and createMesh walks it in order: header, material list, mesh list,
 * end id. Materials must be complete before the first mesh, because readMesh looks its material up
 * by index and makeBuffer turns that entry into render states. Meshes that share a material go
 * into the same vertex buffer while there is room. MaterialEntry, MeshBufferEntry and LoadingName
 * carry the state of one load between the methods, so one loader object handles one file at a
 * time.
 */
#include "scene/loaders/CMY3DMeshFileLoader.h"

#include "core/DuzAlloc.h"
#include "core/rle.h"
#include "io/IAttributes.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "scene/dataFileNames.h"
#include "scene/loaders/CBoundedReader.h"
#include "video/EVideoDriverOptions.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace duz
{
namespace scene
{

// Number of the last embedded light map, shared by all loaders in the program. It makes the
// texture names handed to the driver distinct, and it runs on from file to file.
s32 LightMapIndex = 0;

// After this the next embedded light map is called "My3D.Lightmap.1" again, so names given out
// earlier come round a second time.
void resetLightMapIndex()
{
    LightMapIndex = 0;
}

namespace
{

const c8* const kMy3dCutShort = "MY3D file is cut short, loading failed!";

// What is kept of a 40-byte vertex record: 12 bytes of position and 12 of normal. readMesh skips
// the 16 bytes between them.
struct My3dVertex
{
    core::vector3df Coord;
    core::vector3df Normal;
};

// A colour takes 16 bytes, four signed 32-bit channels in the order R, G, B, A. A false return can
// leave the colour partly filled, so callers give up the load.
bool readMy3dColor(CBoundedReader& in, CMY3DMeshFileLoader::SMyColor& c)
{
    return in.readS32(c.R) && in.readS32(c.G) && in.readS32(c.B) && in.readS32(c.A);
}

// Allocates for count faces before reading any, so the caller must first have checked that count
// records of 12 bytes are left in the file.
bool readMy3dFaces(CBoundedReader& in, u32 count, std::vector<SMyFace>& faces)
{
    faces.resize(count);
    for (SMyFace& f : faces)
        if (!in.readU32(f.A) || !in.readU32(f.B) || !in.readU32(f.C))
            return false;
    return true;
}

// A texture name marks a light map when the eleven characters before its
// extension are "LightingMap", or the three before it "_lm".
bool namesMy3dLightMap(const core::stringc& name)
{
    // For "Room1LightingMap.png" the dot is at 16, so the eleven characters from 5 are compared.
    // With fewer than eleven characters before the dot the start is held at 0, which keeps the
    // cast to unsigned from wrapping.
    const s32 dot = name.findLast('.');
    const s32 start = dot - 11 > 0 ? dot - 11 : 0;
    if (name.subString(static_cast<u32>(start), 11) == "LightingMap")
        return true;
    // For "wall_lm.jpg" the dot is at 7 and the three characters from 4 are "_lm". The test on dot
    // comes first so that the subtraction cannot go negative.
    return dot >= 3 && name.subString(static_cast<u32>(dot - 3), 3) == "_lm";
}

bool beginsWith(const core::stringc& s, const c8* prefix)
{
    return std::strncmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

} // namespace

// The file system is grabbed here and dropped in the destructor. The scene manager is held without
// a reference, so it has to outlive the loader's use of it.
CMY3DMeshFileLoader::CMY3DMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs)
    : SceneManager(smgr), FileSystem(fs)
{
    if (FileSystem)
        FileSystem->grab();
}

CMY3DMeshFileLoader::~CMY3DMeshFileLoader()
{
    if (FileSystem)
        FileSystem->drop();
}

// Matches ".my3d" anywhere in the name and in lower case only: "hall.my3d.bak" is accepted,
// "HALL.MY3D" is not. A null name gives false.
bool CMY3DMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".my3d") != nullptr;
}

// Logs the reason for a failed load and returns false, so that bool methods can end with "return
// refuse(...)". Methods that return a pointer call it and then return null themselves. LoadingName
// must be set beforehand, or the message names the wrong file.
bool CMY3DMeshFileLoader::refuse(const c8* message)
{
    os::Printer::log(message, LoadingName.c_str(), ELL_ERROR);
    return false;
}

// The first entry with the index wins when a file repeats one. The pointer leads into
// MaterialEntry and would dangle if the array grew, which is why it is only asked for once all
// materials are read.
CMY3DMeshFileLoader::SMyMaterialEntry* CMY3DMeshFileLoader::getMaterialEntryByIndex(u32 matIndex)
{
    for (u32 i = 0; i < MaterialEntry.size(); ++i)
        if (MaterialEntry[i].Header.Index == matIndex)
            return &MaterialEntry[i];
    return nullptr;
}

// Gives the oldest buffer of the material. When readMesh has had to open a second one for lack of
// room, the next mesh of that material is still measured against the first.
CMeshBuffer<video::S3DVertex2TCoords>* CMY3DMeshFileLoader::getMeshBufferByMaterialIndex(u32 matIndex)
{
    for (u32 i = 0; i < MeshBufferEntry.size(); ++i)
        if (MeshBufferEntry[i].MaterialIndex == matIndex)
            return MeshBufferEntry[i].MeshBuffer;
    return nullptr;
}

// Gives up the loader's references to the buffers when a load fails part way. It must not run once
// createMesh has passed the buffers to the mesh, since each would then be dropped twice.
void CMY3DMeshFileLoader::releaseBuffers()
{
    for (u32 i = 0; i < MeshBufferEntry.size(); ++i)
        if (MeshBufferEntry[i].MeshBuffer)
            MeshBufferEntry[i].MeshBuffer->drop();
    MeshBufferEntry.clear();
}

IAnimatedMesh* CMY3DMeshFileLoader::createMesh(io::IReadFile* file)
{
    // The buffer list is cleared without dropping anything: an earlier load either passed its
    // buffers to a mesh, which left stale pointers here, or released them on failure.
    MaterialEntry.clear();
    MeshBufferEntry.clear();
    ChildNodes.clear();
    if (!file)
        return nullptr;
    LoadingName = file->getFileName();

    // The closing slash lets texture names be appended directly. Without a file system the path is
    // "./".
    const core::stringc filePath =
        (FileSystem ? FileSystem->getFileDir(file->getFileName()) : core::stringc(".")) + "/";

    CBoundedReader in(file);
    u32 magic = 0;
    u16 version = 0;
    if (!in.readU32(magic) || !in.readU16(version) || magic != MY3D_ID || version != MY3D_VERSION)
    {
        refuse("Bad MY3D file header, loading failed!");
        return nullptr;
    }

    u16 id = 0;
    if (!in.readU16(id) || id != MY3D_SCENE_HEADER_ID)
    {
        refuse("Cannot find MY3D_SCENE_HEADER_ID, loading failed!");
        return nullptr;
    }
    s32 materialCount = 0;
    s32 meshCount = 0;
    if (!in.skip(32) || !in.readS32(materialCount) || !in.readS32(meshCount))
    {
        refuse(kMy3dCutShort);
        return nullptr;
    }
    if (!in.readU16(id) || id != MY3D_MAT_LIST_ID)
    {
        refuse("Can not find MY3D_MAT_LIST_ID, loading failed!");
        return nullptr;
    }

    core::stringc texturePath;
    // An optional scene parameter that replaces the model's own folder for light maps and second
    // layers. The main texture is looked up beside the model either way.
    if (SceneManager && SceneManager->getParameters())
        texturePath = SceneManager->getParameters()->getAttributeAsString("MY3D_TexturePath");

    // From here on id is one block ahead: it holds the id of the block about to be read.
    // readMaterial takes it in that state and leaves it so, which lets the same variable be tested
    // for the mesh list after the loop.
    if (!in.readU16(id))
    {
        refuse(kMy3dCutShort);
        return nullptr;
    }
    // A count of zero or less skips the loop, and the mesh list id must then follow at once.
    // Returning from inside it needs no clean-up of buffers, because none are made before the
    // meshes.
    for (s32 m = 0; m < materialCount; ++m)
    {
        if (id != MY3D_MAT_HEADER_ID)
        {
            refuse("Cannot find MY3D_MAT_HEADER_ID, loading failed!");
            return nullptr;
        }
        if (!readMaterial(in, id, filePath, texturePath))
            return nullptr;
    }

    if (id != MY3D_MESH_LIST_ID)
    {
        refuse("Can not find MY3D_MESH_LIST_ID, loading failed!");
        return nullptr;
    }

    bool gotId = in.readU16(id);
    s32 meshesRead = 0;
    // Any other id ends the loop without failing the load. The meshes read so far are kept, and
    // the end id test further down logs a warning if the id was not the end of the file.
    while (gotId && meshesRead < meshCount && id == MY3D_MESH_HEADER_ID)
    {
        if (!readMesh(in, id))
        {
            releaseBuffers();
            return nullptr;
        }
        ++meshesRead;
        // Each mesh ends with the next block id; the file's end there is
        // only a missing end id once every mesh is in.
        gotId = in.readU16(id);
    }
    if (!gotId && meshesRead < meshCount)
    {
        releaseBuffers();
        refuse(kMy3dCutShort);
        return nullptr;
    }

    // From here the mesh takes over the buffers. Each is dropped by the loader only after being
    // added, and its box is computed before that of the mesh, which is built from the boxes of its
    // buffers.
    SMesh* mesh = DUZ_NEW SMesh();
    for (u32 i = 0; i < MeshBufferEntry.size(); ++i)
    {
        CMeshBuffer<video::S3DVertex2TCoords>* buffer = MeshBufferEntry[i].MeshBuffer;
        if (!buffer)
            continue;
        mesh->addMeshBuffer(buffer);
        buffer->recalculateBoundingBox();
        buffer->drop();
    }
    mesh->recalculateBoundingBox();

    if (!gotId || id != MY3D_FILE_END_ID)
        os::Printer::log("Loading finished, but can not find MY3D_FILE_END_ID token.", LoadingName.c_str(),
                         ELL_WARNING);

    // The caller receives the one reference made here. The inner mesh is dropped after addMesh, so
    // the animated mesh alone keeps it alive.
    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
    animated->Type = EAMT_UNKNOWN;
    animated->addMesh(mesh);
    mesh->drop();
    animated->recalculateBoundingBox();
    return animated;
}

bool CMY3DMeshFileLoader::readMaterial(CBoundedReader& in, u16& id, const core::stringc& filePath,
                                       const core::stringc& texturePath)
{
    // The entry is added first and filled in place. The reference stays good because nothing
    // further down adds to MaterialEntry. A failed read leaves a half-filled entry behind, which
    // the next createMesh clears.
    MaterialEntry.push_back(SMyMaterialEntry());
    SMyMaterialEntry& entry = MaterialEntry.getLast();
    SMyMaterialHeader& h = entry.Header;
    if (!in.readFixedString(h.Name, 256) || !in.readU32(h.Index) || !readMy3dColor(in, h.AmbientColor) ||
        !readMy3dColor(in, h.DiffuseColor) || !readMy3dColor(in, h.EmissiveColor) ||
        !readMy3dColor(in, h.SpecularColor) || !in.skip(4) || !in.readF32(h.Transparency) ||
        !in.readU32(h.TextureCount) || !in.readU16(id))
        return refuse(kMy3dCutShort);

    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    // These two flags give each texture its role by order and name. "wall.jpg" followed by
    // "wall_lm.jpg" gives a main texture and a light map; "wall.jpg" followed by "sky.jpg" gives a
    // reflection material of two layers. Once a light map is found, later names are read to stay
    // in step with the file but load nothing.
    bool gotLightMap = false;
    bool gotMainMap = false;
    // Every texture block takes at least its two id bytes, so a lying count
    // ends at the end of the file.
    for (u32 t = 0; t < h.TextureCount; ++t)
    {
        core::stringc name;
        if (id == MY3D_TEXTURE_NAME_ID)
        {
            if (!in.readFixedString(name, 256))
                return refuse(kMy3dCutShort);
        }
        else
        {
            // The id was that of an embedded light map; its data header
            // follows.
            entry.Texture2 = readLightmap(in);
            if (!entry.Texture2)
                return false;
            gotLightMap = true;
        }

        if (gotLightMap)
        {
            entry.MaterialType = video::EMT_LIGHTMAP_M2;
        }
        else if (namesMy3dLightMap(name))
        {
            // Light maps are loaded without mip maps. The option belongs to the driver and affects
            // every later texture, so its old value is kept and put back below.
            const bool mipMaps = driver && driver->getOption(video::EVDO_CREATE_MIP_MAPS);
            if (driver)
                driver->setOption(video::EVDO_CREATE_MIP_MAPS, false);
            entry.Texture2FileName = (texturePath.size() ? texturePath : filePath) + "Lightmaps/" + name;
            if (driver && acceptDataName(name, "MY3D texture name"))
                entry.Texture2 = driver->getTexture(entry.Texture2FileName);
            entry.MaterialType = video::EMT_LIGHTMAP_M2;
            if (driver)
                driver->setOption(video::EVDO_CREATE_MIP_MAPS, mipMaps);
            gotLightMap = true;
        }
        else if (gotMainMap)
        {
            // A second ordinary name is the other layer of a reflection. It goes into Texture2,
            // and makeBuffer later swaps the two slots for this material type.
            entry.Texture2FileName = (texturePath.size() ? texturePath : filePath) + name;
            if (driver && acceptDataName(name, "MY3D texture name"))
                entry.Texture2 = driver->getTexture(entry.Texture2FileName);
            entry.MaterialType = video::EMT_REFLECTION_2_LAYER;
        }
        else
        {
            entry.Texture1FileName = filePath + name;
            if (driver && acceptDataName(name, "MY3D texture name"))
                entry.Texture1 = driver->getTexture(entry.Texture1FileName);
            entry.MaterialType = video::EMT_SOLID;
            gotMainMap = true;
        }

        // Reads the id of the next texture block or, after the last one, of the block behind this
        // material, which createMesh goes on with.
        if (!in.readU16(id))
            return refuse(kMy3dCutShort);
    }

    // A prefix in the material's name overrides the type chosen from its textures, so this has to
    // come after the loop. "AlphaChannel-fence" becomes an alpha channel material even if it has a
    // light map.
    if (beginsWith(h.Name, "AlphaChannel-"))
        entry.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    else if (beginsWith(h.Name, "SphereMap-"))
        entry.MaterialType = video::EMT_SPHERE_MAP;
    return true;
}

// Makes an empty buffer with the render states of the material and enters it in MeshBufferEntry.
// That list holds the reference from creation, so the caller must not drop the returned pointer. A
// null entry, for a mesh whose material index is not in the file, gives a plain white material.
CMeshBuffer<video::S3DVertex2TCoords>* CMY3DMeshFileLoader::makeBuffer(u32 matIndex, const SMyMaterialEntry* entry)
{
    auto* buffer = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
    video::SMaterial& material = buffer->getMaterial();
    material.setMaterialType(video::EMT_LIGHTMAP_M2);
    material.setFlag(video::EMF_WIREFRAME, false);
    material.setFlag(video::EMF_LIGHTING, false);

    bool transparent = false;
    if (entry)
    {
        material.setMaterialType(entry->MaterialType);
        // Reflection materials take their layers in reverse: the second texture goes to slot 0 and
        // the main one to slot 1.
        if (entry->MaterialType == video::EMT_REFLECTION_2_LAYER)
        {
            material.setFlag(video::EMF_LIGHTING, true);
            material.setTexture(1, entry->Texture1);
            material.setTexture(0, entry->Texture2);
        }
        else
        {
            material.setTexture(0, entry->Texture1);
            material.setTexture(1, entry->Texture2);
        }
        if (entry->MaterialType == video::EMT_TRANSPARENT_ALPHA_CHANNEL)
        {
            material.setFlag(video::EMF_BACK_FACE_CULLING, true);
            material.setFlag(video::EMF_LIGHTING, true);
        }
        else if (entry->MaterialType == video::EMT_SPHERE_MAP)
        {
            material.setFlag(video::EMF_LIGHTING, true);
        }
        material.setAmbientColor(entry->Header.AmbientColor.toSColor());
        material.setDiffuseColor(entry->Header.DiffuseColor.toSColor());
        material.setEmissiveColor(entry->Header.EmissiveColor.toSColor());
        material.setSpecularColor(entry->Header.SpecularColor.toSColor());

        // Any value other than zero makes the material transparent and replaces the type set
        // above, even the alpha channel one. readMesh then sees a vertex alpha type and puts the
        // transparency into the vertex colours, and it no longer doubles the faces.
        if (entry->Header.Transparency != 0.0f)
        {
            transparent = true;
            if (material.getMaterialType() == video::EMT_REFLECTION_2_LAYER)
            {
                material.setMaterialType(video::EMT_TRANSPARENT_REFLECTION_2_LAYER);
                material.setFlag(video::EMF_LIGHTING, true);
                material.setFlag(video::EMF_BACK_FACE_CULLING, true);
            }
            else
            {
                material.setMaterialType(video::EMT_TRANSPARENT_VERTEX_ALPHA);
                material.setFlag(video::EMF_LIGHTING, false);
                material.setFlag(video::EMF_BACK_FACE_CULLING, false);
            }
        }
    }
    else
    {
        material.setTexture(0, nullptr);
        material.setTexture(1, nullptr);
        material.setAmbientColor(video::SColor(255, 255, 255, 255));
        material.setDiffuseColor(video::SColor(255, 255, 255, 255));
        material.setEmissiveColor(video::SColor(0, 0, 0, 0));
        material.setSpecularColor(video::SColor(0, 0, 0, 0));
    }

    // With nothing in slot 1 a two-layer type has no second layer to draw, so the material falls
    // back to a lit solid one. This also catches a light map that did not load and a mesh without
    // a material entry.
    if (!transparent && !material.getTexture(1) && material.getMaterialType() != video::EMT_TRANSPARENT_ALPHA_CHANNEL &&
        material.getMaterialType() != video::EMT_SPHERE_MAP)
    {
        material.setMaterialType(video::EMT_SOLID);
        material.setFlag(video::EMF_LIGHTING, true);
    }

    SMyMeshBufferEntry bufferEntry;
    bufferEntry.MaterialIndex = matIndex;
    bufferEntry.MeshBuffer = buffer;
    MeshBufferEntry.push_back(bufferEntry);
    return buffer;
}

// Reads one mesh and appends its faces to a buffer of its material. On entry the mesh header id
// has been consumed; on success the file stands right before the next block id, which createMesh
// reads. On failure a buffer just made may stay in MeshBufferEntry, and createMesh releases it.
bool CMY3DMeshFileLoader::readMesh(CBoundedReader& in, u16& id)
{
    u32 matIndex = 0;
    u32 channels = 0;
    if (!in.skip(256) || !in.readU32(matIndex) || !in.readU32(channels))
        return refuse(kMy3dCutShort);

    if (!in.readU16(id) || id != MY3D_VERTS_ID)
        return refuse("Can not find MY3D_VERTS_ID, loading failed!");
    u32 vertCount = 0;
    // The count is held against the bytes left before the vector is sized, so a false count cannot
    // cause a huge allocation. 40 is the record size: 12 + 16 + 12 bytes.
    if (!in.readU32(vertCount) || !in.canRead(vertCount, 40))
        return refuse(kMy3dCutShort);
    std::vector<My3dVertex> verts(vertCount);
    for (My3dVertex& v : verts)
        if (!in.readF32(v.Coord.X) || !in.readF32(v.Coord.Y) || !in.readF32(v.Coord.Z) || !in.skip(16) ||
            !in.readF32(v.Normal.X) || !in.readF32(v.Normal.Y) || !in.readF32(v.Normal.Z))
            return refuse(kMy3dCutShort);

    if (!in.readU16(id) || id != MY3D_FACES_ID)
        return refuse("Can not find MY3D_FACES_ID, loading failed!");
    u32 faceCount = 0;
    std::vector<SMyFace> faces;
    if (!in.readU32(faceCount) || !in.canRead(faceCount, 12) || !readMy3dFaces(in, faceCount, faces))
        return refuse(kMy3dCutShort);
    // Checked once here so that the building loop can index verts without testing. With no
    // vertices, any face at all is refused.
    for (const SMyFace& f : faces)
        if (f.A >= vertCount || f.B >= vertCount || f.C >= vertCount)
            return refuse("MY3D face addresses no vertex of its mesh, loading failed!");

    std::vector<SMyTVertex> tverts[2];
    std::vector<SMyFace> tfaces[2];
    // Every channel takes at least its ids and counts, so a lying channel
    // count ends at the end of the file.
    for (u32 c = 0; c < channels; ++c)
    {
        c8 message[96];
        if (!in.readU16(id) || id != MY3D_TVERTS_ID)
        {
            std::snprintf(message, sizeof(message), "Can not find MY3D_TVERTS_ID (%utexture channel), loading failed!",
                          c);
            return refuse(message);
        }
        u32 count = 0;
        if (!in.readU32(count) || !in.canRead(count, 8))
            return refuse(kMy3dCutShort);
        // A vertex has room for two sets of texture coordinates, so only channels 0 and 1 are
        // stored. Further ones are stepped over, yet their ids and sizes are still checked to keep
        // the reading in step.
        if (c < 2)
        {
            tverts[c].resize(count);
            for (SMyTVertex& t : tverts[c])
                if (!in.readF32(t.U) || !in.readF32(t.V))
                    return refuse(kMy3dCutShort);
        }
        else if (!in.skip(static_cast<s64>(count) * 8))
            return refuse(kMy3dCutShort);

        if (!in.readU16(id) || id != MY3D_TFACES_ID)
        {
            std::snprintf(message, sizeof(message), "Can not find MY3D_TFACES_ID (%utexture channel), loading failed!",
                          c);
            return refuse(message);
        }
        if (!in.readU32(count) || !in.canRead(count, 12))
            return refuse(kMy3dCutShort);
        if (c < 2)
        {
            if (!readMy3dFaces(in, count, tfaces[c]))
                return refuse(kMy3dCutShort);
            // Texture faces are matched to mesh faces by position, so there must be one for each.
            // Surplus ones are allowed but never used, which is why only the first faceCount are
            // checked below.
            if (tfaces[c].size() < faces.size())
                return refuse("MY3D texture channel has fewer faces than its mesh, loading failed!");
            const u32 tcount = static_cast<u32>(tverts[c].size());
            for (u32 i = 0; i < faceCount; ++i)
            {
                const SMyFace& f = tfaces[c][i];
                if (f.A >= tcount || f.B >= tcount || f.C >= tcount)
                    return refuse("MY3D texture face addresses no texture vertex, loading failed!");
            }
        }
        else if (!in.skip(static_cast<s64>(count) * 12))
            return refuse(kMy3dCutShort);
    }

    const SMyMaterialEntry* entry = getMaterialEntryByIndex(matIndex);
    CMeshBuffer<video::S3DVertex2TCoords>* buffer = getMeshBufferByMaterialIndex(matIndex);
    // Each face appends three vertices of its own, six in double-sided
    // alpha materials; the buffer must address them with 16-bit indices.
    auto perFace = [](const CMeshBuffer<video::S3DVertex2TCoords>* b) -> u64 {
        return b && b->getMaterial().getMaterialType() == video::EMT_TRANSPARENT_ALPHA_CHANNEL ? 6 : 3;
    };
    // A mesh is never split between buffers. With 65000 vertices in the buffer and a limit of
    // 65536, a mesh of 200 single-sided faces would need 65600, so a new buffer is opened. The
    // 64-bit product keeps a large face count from wrapping.
    if (!buffer || buffer->getVertexCount() + perFace(buffer) * faceCount > MaxVerticesPerBuffer)
        buffer = makeBuffer(matIndex, entry);
    // Worked out again because the type, and with it the vertices per face, is only known for
    // certain once a buffer exists. The test after it refuses a mesh too large even for an empty
    // buffer: at 65536 that is more than 21845 faces, or 10922 double-sided ones.
    const u64 appended = perFace(buffer) * faceCount;
    if (appended > MaxVerticesPerBuffer)
        return refuse("MY3D mesh needs more than 65536 vertices in one buffer, loading failed!");

    // Every vertex of the mesh gets this one colour. For the two transparent types it is the
    // diffuse colour blended with zero by the header's transparency.
    video::SColor color = buffer->getMaterial().getDiffuseColor();
    const u32 type = buffer->getMaterial().getMaterialType();
    if (entry && (type == video::EMT_TRANSPARENT_VERTEX_ALPHA || type == video::EMT_TRANSPARENT_REFLECTION_2_LAYER))
        color = entry->Header.DiffuseColor.toSColor().getInterpolated(video::SColor(0, 0, 0, 0),
                                                                       1.0f - entry->Header.Transparency);

    const bool doubled = type == video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    buffer->Vertices.reallocate(buffer->Vertices.size() + static_cast<u32>(appended));
    buffer->Indices.reallocate(buffer->Indices.size() + static_cast<u32>(appended));

    for (u32 i = 0; i < faceCount; ++i)
    {
        // Corners are taken in the order C, B, A, which turns the winding of the file's faces
        // round. The texture corners below must follow the same order to stay with their vertices;
        // without a channel they are set to 0 and not used.
        const u32 corners[3] = {faces[i].C, faces[i].B, faces[i].A};
        const u32 tc0[3] = {channels >= 1 ? tfaces[0][i].C : 0, channels >= 1 ? tfaces[0][i].B : 0,
                            channels >= 1 ? tfaces[0][i].A : 0};
        const u32 tc1[3] = {channels >= 2 ? tfaces[1][i].C : 0, channels >= 2 ? tfaces[1][i].B : 0,
                            channels >= 2 ? tfaces[1][i].A : 0};
        for (int pass = 0; pass < (doubled ? 2 : 1); ++pass)
        {
            for (int k = 0; k < 3; ++k)
            {
                // The second pass runs A, B, C with the normals turned round.
                const int at = pass == 0 ? k : 2 - k;
                const My3dVertex& v = verts[corners[at]];
                video::S3DVertex2TCoords out;
                out.Pos = v.Coord;
                out.Normal = pass == 0 ? v.Normal : -v.Normal;
                out.Color = color;
                if (channels >= 1)
                    out.TCoords = core::vector2df(tverts[0][tc0[at]].U, tverts[0][tc0[at]].V);
                if (channels >= 2)
                    out.TCoords2 = core::vector2df(tverts[1][tc1[at]].U, tverts[1][tc1[at]].V);
                // The index is the vertex count before the push, so this line must come first. The
                // size test above keeps the count within the limit, so at 65536 vertices the last
                // index is 65535 and still fits 16 bits.
                buffer->Indices.push_back(static_cast<u16>(buffer->Vertices.size()));
                buffer->Vertices.push_back(out);
            }
        }
    }

    return true;
}

// Reads a light map from a file whose position is at the texture data header id. Afterwards the
// file is set to where the reader stopped, also when the light map was refused, so the caller can
// carry on from there.
video::ITexture* CMY3DMeshFileLoader::readEmbeddedLightmap(io::IReadFile* file, c8* namebuf)
{
    (void)namebuf;
    if (!file)
        return nullptr;
    LoadingName = file->getFileName();
    CBoundedReader in(file);
    video::ITexture* texture = readLightmap(in);
    file->seek(static_cast<s32>(in.tell()));
    return texture;
}

// Reads the header, brings the pixels into one plain array by whichever of three encodings the
// block names, and makes a driver texture from them. Each failure is logged and gives null.
video::ITexture* CMY3DMeshFileLoader::readLightmap(CBoundedReader& in)
{
    u16 id = 0;
    if (!in.readU16(id) || id != MY3D_TEXDATA_HEADER_ID)
    {
        refuse("Can not find MY3D_TEXDATA_HEADER_ID, loading failed!");
        return nullptr;
    }
    u32 compression = 0, format = 0, width = 0, height = 0;
    if (!in.skip(256) || !in.readU32(compression) || !in.readU32(format) || !in.readU32(width) ||
        !in.readU32(height))
    {
        refuse(kMy3dCutShort);
        return nullptr;
    }

    // Counted up before the format is checked, so a refused image uses up a number too.
    ++LightMapIndex;
    c8 name[64];
    std::snprintf(name, sizeof(name), "My3D.Lightmap.%d", LightMapIndex);

    if (format != MY3D_PIXEL_FORMAT_24 && format != MY3D_PIXEL_FORMAT_16)
    {
        core::stringc message = core::stringc("Unknown format of image data (") + name + "), loading failed!";
        refuse(message.c_str());
        return nullptr;
    }
    const u32 pixelBytes = format == MY3D_PIXEL_FORMAT_24 ? 3 : 2;
    // Computed in 64 bits, since 65536 by 65536 would come out as 0 in 32. Multiplying by three
    // could still wrap for sides near the 32-bit limit; the tests on width and height rule that
    // out and also keep the later casts to s32 positive.
    const u64 pixels = static_cast<u64>(width) * height;
    const u64 bytes = pixels * pixelBytes;
    if (bytes > MaxLightMapBytes || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
    {
        refuse("Light map too large, loading failed!");
        return nullptr;
    }

    std::vector<u8> data;
    if (compression == MY3D_TEXDATA_COMPR_NONE_ID)
    {
        if (!in.canRead(static_cast<s64>(bytes)))
        {
            refuse(kMy3dCutShort);
            return nullptr;
        }
        data.resize(bytes);
        if (!in.readBytes(data.data(), static_cast<s64>(bytes)))
        {
            refuse(kMy3dCutShort);
            return nullptr;
        }
    }
    else if (compression == MY3D_TEXDATA_COMPR_RLE_ID)
    {
        if (!in.readU16(id) || id != MY3D_TEXDATA_RLE_HEADER_ID)
        {
            refuse("Can not find MY3D_TEXDATA_RLE_HEADER_ID, loading failed!");
            return nullptr;
        }
        u32 encodedSize = 0, decodedSize = 0;
        if (!in.readU32(encodedSize) || !in.readU32(decodedSize) || !in.canRead(encodedSize))
        {
            refuse(kMy3dCutShort);
            return nullptr;
        }
        // The block must decode to exactly the image; a run packet of two
        // bytes makes at most 128, so a longer claim cannot be true.
        if (decodedSize != bytes || decodedSize > static_cast<u64>(encodedSize) * 64)
        {
            refuse("Error extracting data from RLE compression, loading failed!");
            return nullptr;
        }
        std::vector<u8> coded(encodedSize);
        if (!in.readBytes(coded.data(), encodedSize))
        {
            refuse(kMy3dCutShort);
            return nullptr;
        }
        data.resize(decodedSize);
        const int decoded = core::rle_decode(coded.data(), static_cast<int>(encodedSize), data.data(),
                                             static_cast<int>(decodedSize));
        // A shorter result is refused like a negative one, as the rest of the image would
        // otherwise be left at zero.
        if (decoded < 0 || static_cast<u32>(decoded) != decodedSize)
        {
            refuse("Error extracting data from RLE compression, loading failed!");
            return nullptr;
        }
    }
    else if (compression == MY3D_TEXDATA_COMPR_SIMPLE_ID)
    {
        // Pixels come as runs, a 32-bit count followed by one pixel. An image of 4 by 2 is filled
        // by runs of 5 and 3; a run of 4 after the 5 would reach 9 of 8 and is refused before
        // anything is written. A zero count writes nothing but still consumes bytes, so the loop
        // ends with the file at the latest.
        data.resize(bytes);
        u64 filled = 0;
        while (filled < pixels)
        {
            u32 count = 0;
            if (!in.readU32(count) || filled + count > pixels)
                break;
            u8 pixel[3];
            if (!in.readBytes(pixel, pixelBytes))
                break;
            for (u32 k = 0; k < count; ++k)
                std::memcpy(&data[(filled + k) * pixelBytes], pixel, pixelBytes);
            filled += count;
        }
        if (filled != pixels)
        {
            refuse("Image data seems to be corrupted, loading failed!");
            return nullptr;
        }
    }
    else
    {
        refuse("Unknown method of compression image data, loading failed!");
        return nullptr;
    }

    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
    {
        refuse("No video driver to make the light map, loading failed!");
        return nullptr;
    }
    // The image copies the pixels (an empty light map has none to copy).
    u8 noPixel = 0;
    video::IImage* image = driver->createImageFromData(
        format == MY3D_PIXEL_FORMAT_24 ? video::ECF_R8G8B8 : video::ECF_A1R5G5B5,
        core::dimension2d<s32>(static_cast<s32>(width), static_cast<s32>(height)),
        data.empty() ? &noPixel : data.data(), false, true);
    if (!image)
    {
        refuse("Could not make the light map image, loading failed!");
        return nullptr;
    }
    // Mip maps are switched off just for this texture. The old setting is restored before the
    // result is tested, so a failure does not leave the driver changed.
    const bool mipMaps = driver->getOption(video::EVDO_CREATE_MIP_MAPS);
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, false);
    video::ITexture* texture = driver->addTexture(name, image);
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, mipMaps);
    image->drop();
    if (!texture)
        refuse("Could not make the light map texture, loading failed!");
    return texture;
}

} // namespace scene
} // namespace duz
