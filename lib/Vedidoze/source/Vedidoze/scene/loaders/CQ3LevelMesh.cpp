/*
 * Loads a Quake 3 level into meshes: plain faces go to Mesh[0], grouped by texture and lightmap,
 * and faces with a shader go to Mesh[1], grouped by material. loadFile runs the steps in a fixed
 * order: read the lumps, check the faces, load textures and shaders, build the buffers, remove the
 * useless ones, compute the boxes. The building steps index the tables freely because checkFaces
 * has refused bad references before them. One small script parser serves both the entity text and
 * the shader scripts, and hands each finished block to a callback. constructMesh and loadTextures
 * are another way to build Mesh[0], used in that order and tied together by the position of each
 * buffer.
 */
#include "scene/loaders/CQ3LevelMesh.h"

#include "core/DuzAlloc.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "scene/SMesh.h"
#include "scene/dataFileNames.h"
#include "scene/loaders/CBoundedReader.h"
#include "video/IImage.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace duz
{
namespace scene
{

using namespace quake3;

namespace
{

// Bytes per record, by lump index. readLumps divides by these, so a lump read as records needs a
// nonzero entry. The texture record's 72 bytes are a 64-byte name and two numbers; 49152 is a
// lightmap of 128 by 128 texels with three bytes each.
const s32 kQ3RecordSizes[CQ3LevelMesh::kMaxLumps] = {1, 72, 0, 0, 0, 0, 0, 0, 0, 0, 44, 4, 72, 104, 49152, 0, 0};
//! A script file larger than this is not read.
const s32 kQ3MaxScriptBytes = 16 * 1024 * 1024;

// Brightens a stored colour by four and stops at full: 50 becomes 200, while 64 would be 256 and
// becomes 255. Without the limit the result would wrap to a dark value.
u8 q3SaturatedColour(u8 byte)
{
    const u32 v = static_cast<u32>(byte) * 4u;
    return static_cast<u8>(v > 255u ? 255u : v);
}

// Rounds to the nearest whole number, with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
f32 q3Rounded(f32 v) { return std::floor(v + 0.5f); }

// Room for more elements besides those held, at least doubling: a patch's
// vertices arrive one by one, and a buffer that gathers a level's faces
// one after the other is then copied a logarithmic number of times. Only
// within what 16-bit indices address; past that the array grows as it goes.
template <class T, class TAlloc>
void q3MakeRoom(core::array<T, TAlloc>& a, u64 more)
{
    const u64 need = static_cast<u64>(a.size()) + more;
    // This only reserves memory and is never a limit: when it returns early, push_back still
    // works. With 80 held, room for 100 and 30 more to come, the need of 110 leads to an
    // allocation of 200.
    if (need <= a.allocated_size() || need > 6ull * CQ3LevelMesh::MaxVerticesPerBuffer)
        return;
    a.reallocate(static_cast<u32>(std::max<u64>(need, 2ull * a.allocated_size())));
}

} // namespace

// The driver comes from the scene manager. Driver and file system are grabbed for the level's
// lifetime, the scene manager is only kept as a pointer. InitShader comes last because it already
// opens a script through FileSystem.
CQ3LevelMesh::CQ3LevelMesh(io::IFileSystem* fs, ISceneManager* smgr) : FileSystem(fs), SceneManager(smgr)
{
    if (SceneManager)
    {
        Driver = SceneManager->getVideoDriver();
        if (Driver)
            Driver->grab();
    }
    if (FileSystem)
        FileSystem->grab();
    InitShader();
}

// Gives back the references taken in the constructor, then the meshes and the variable groups that
// the shader and entity lists hold.
CQ3LevelMesh::~CQ3LevelMesh()
{
    if (Driver)
        Driver->drop();
    if (FileSystem)
        FileSystem->drop();
    for (SMesh*& m : Mesh)
        if (m)
        {
            m->drop();
            m = nullptr;
        }
    ReleaseShader();
    ReleaseEntity();
}

// Returns false in every case, so a check can log and fail in one return statement. LevelName must
// be set before.
bool CQ3LevelMesh::refuse(const c8* message)
{
    os::Printer::log(message, LevelName.c_str(), ELL_ERROR);
    return false;
}

const core::aabbox3d<f32>& CQ3LevelMesh::getBoundingBox() const
{
    // The function returns a reference, so the box for a level without a mesh has to be static to
    // outlive the call.
    static const core::aabbox3d<f32> noBox(0, 0, 0, 0, 0, 0);
    return Mesh[0] ? Mesh[0]->getBoundingBox() : noBox;
}

void CQ3LevelMesh::setBoundingBox(const core::aabbox3d<f32>& box)
{
    if (Mesh[0])
        Mesh[0]->setBoundingBox(box);
}

IMesh* CQ3LevelMesh::getMesh(s32 frame, s32, s32, s32)
{
    // The frame number picks one of the three meshes. The pointer comes without a reference of its
    // own, so a caller that keeps it must grab it.
    return frame >= 0 && frame < 3 ? Mesh[frame] : nullptr;
}

void CQ3LevelMesh::releaseMesh(s32 index)
{
    if (index < 0 || index >= 3 || !Mesh[index])
        return;
    // Only the level's own reference is dropped; a mesh that someone else grabbed lives on. The
    // null entry makes a second call harmless.
    Mesh[index]->drop();
    Mesh[index] = nullptr;
}

// ---- loading ----

bool CQ3LevelMesh::loadFile(io::IReadFile* file)
{
    if (!file)
        return false;
    // The name is stored before the first check because the messages use it. Later it also forms
    // the names of the lightmap textures.
    LevelName = file->getFileName();

    CBoundedReader in(file);
    u32 magic = 0;
    s32 version = 0;
    if (!in.readU32(magic) || !in.readS32(version) || magic != 0x50534249 || version != 0x2e)
    {
        os::Printer::log("Could not load .bsp file, unknown header.", LevelName.c_str(), ELL_ERROR);
        return false;
    }
    // The directory holds an offset and a length for each lump, in index order. It is only read
    // here; readLumps checks the ranges.
    for (tBSPLump& lump : Lumps)
        if (!in.readS32(lump.offset) || !in.readS32(lump.length))
            return refuse("Could not load .bsp file, the lump directory is cut short.");

    // A second load on the same object starts with fresh meshes and an empty entity list, since
    // both are only appended to later. Shaders stay, so scripts already read are not read again. A
    // load refused after this point leaves the meshes empty.
    for (SMesh*& m : Mesh)
    {
        if (m)
            m->drop();
        m = DUZ_NEW SMesh();
    }
    ReleaseEntity();

    if (!readLumps(in))
        return false;
    if (!checkFaces())
        return false;

    PatchTesselation = 8;
    // Textures come before the mesh, because setShaderMaterial looks up each face's texture,
    // shader and lightmap in the lists filled here.
    loadTextures2();
    if (!constructMesh2())
        return false;
    // Useless buffers go first, so that the boxes are computed only for those that stay.
    cleanMeshes();
    calcBoundingBoxes();
    return true;
}

// Fills the tables from the lumps, each record taken apart field by field at fixed offsets.
// References between the tables are not checked here but in checkFaces.
bool CQ3LevelMesh::readLumps(CBoundedReader& in)
{
    // Every lump that is read must lie inside the file, in 64 bits.
    static const s32 readOrder[] = {kTextures, kLightmaps, kVertices, kFaces, kEntities, kMeshVerts, kShaders};
    for (s32 index : readOrder)
    {
        // Both numbers come from the file as signed 32-bit values. An offset and a length of
        // 2000000000 each would overflow in 32 bits and could look valid; in 64 bits their sum is
        // 4000000000 and is compared rightly.
        const tBSPLump& lump = Lumps[index];
        if (lump.offset < 0 || lump.length < 0 ||
            static_cast<s64>(lump.offset) + static_cast<s64>(lump.length) > in.size())
            return refuse("Could not load .bsp file, a lump lies outside the file.");
    }

    auto seekLump = [&](s32 index, s64& count) -> bool {
        // Only whole records count. A texture lump of 100 bytes holds one record of 72, and the
        // other 28 bytes are ignored.
        count = Lumps[index].length / kQ3RecordSizes[index];
        return in.seek(Lumps[index].offset);
    };
    // A lump's records are read in one piece and then taken apart: one
    // bounds check a lump rather than one a field. The lump lies inside the
    // file, so the piece is no larger than the file.
    std::vector<u8> bytes;
    auto readRecords = [&](s32 index, s64& count) -> bool {
        if (!seekLump(index, count))
            return false;
        // The same byte vector serves one lump after the other, so a lump must be taken apart
        // before the next call overwrites it. An empty lump is a success with a count of zero.
        bytes.resize(static_cast<size_t>(count * kQ3RecordSizes[index]));
        return bytes.empty() || in.readBytes(bytes.data(), static_cast<s64>(bytes.size()));
    };
    auto s32At = [](const u8* p) { return static_cast<s32>(core::le32(p)); };
    // A fixed-width text field, cut at its first zero byte.
    auto textAt = [](const u8* p, u32 width) {
        // A name that fills the whole field has no zero byte, and then all of its width is taken
        // and nothing beyond it.
        const void* zero = std::memchr(p, 0, width);
        return core::stringc(reinterpret_cast<const c8*>(p),
                             zero ? static_cast<u32>(static_cast<const u8*>(zero) - p) : width);
    };
    const c8* const cut = "Could not load .bsp file, a lump is cut short.";
    s64 count = 0;

    if (!readRecords(kTextures, count))
        return refuse(cut);
    Textures.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < Textures.size(); ++i)
    {
        // A record is 72 bytes: the name in the first 64, the flags at 64 and the contents at 68.
        const u8* r = bytes.data() + i * 72;
        tBSPTexture& t = Textures[i];
        t.strName = textAt(r, 64);
        t.flags = s32At(r + 64);
        t.contents = s32At(r + 68);
        os::Printer::log("Loaded texture", t.strName.c_str(), ELL_INFORMATION);
    }

    if (!seekLump(kLightmaps, count))
        return refuse(cut);
    // The pixels are read straight into their final place rather than through the byte vector,
    // which spares a second copy of the largest records.
    LightMaps.resize(static_cast<size_t>(count));
    for (tBSPLightmap& l : LightMaps)
        if (!in.readBytes(l.imageBits, sizeof(l.imageBits)))
            return refuse(cut);

    if (!readRecords(kVertices, count))
        return refuse(cut);
    Vertices.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < Vertices.size(); ++i)
    {
        // The 44 bytes are the position at 0, texture coordinates at 12, lightmap coordinates at
        // 20, the normal at 28 and four colour bytes at 40.
        const u8* r = bytes.data() + i * 44;
        tBSPVertex& v = Vertices[i];
        core::le32Words(r, v.vPosition, 3);
        core::le32Words(r + 12, v.vTextureCoord, 2);
        core::le32Words(r + 20, v.vLightmapCoord, 2);
        core::le32Words(r + 28, v.vNormal, 3);
        std::memcpy(v.color, r + 40, 4);
    }

    if (!readRecords(kFaces, count))
        return refuse(cut);
    Faces.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < Faces.size(); ++i)
    {
        // Eight numbers, 64 bytes the level does not use, the patch size.
        const u8* r = bytes.data() + i * 104;
        tBSPFace& f = Faces[i];
        s32 n[8];
        core::le32Words(r, n, 8);
        f.textureID = n[0];
        f.effect = n[1];
        f.type = n[2];
        f.vertexIndex = n[3];
        f.numOfVerts = n[4];
        f.meshVertIndex = n[5];
        f.numMeshVerts = n[6];
        f.lightmapID = n[7];
        // Eight numbers take 32 bytes and the unused part 64, so the patch size starts at 96 and
        // ends at 104, the record's length.
        core::le32Words(r + 96, f.size, 2);
    }

    // loadEntities returns no result, so the reader's state is asked afterwards to learn whether
    // the text could be read.
    loadEntities(Lumps[kEntities], in);
    if (in.failed())
        return refuse(cut);

    if (!readRecords(kMeshVerts, count))
        return refuse(cut);
    MeshVerts.resize(static_cast<size_t>(count));
    core::le32Words(bytes.data(), MeshVerts.data(), static_cast<u32>(MeshVerts.size()));

    if (!readRecords(kShaders, count))
        return refuse(cut);
    std::vector<core::stringc> effects(static_cast<size_t>(count));
    for (size_t i = 0; i < effects.size(); ++i)
        effects[i] = textAt(bytes.data() + i * 72, 64);
    // The returned shader is not needed. The call is made for its effect: with true the name
    // itself is the script's path, and the shaders in that script join the list.
    for (const core::stringc& name : effects)
        getShaderNamedByFile(name.c_str(), true);
    return true;
}

// Expects a lump whose range readLumps has checked, since the length sizes the vector directly.
// The parser gets the true length without the two spare zero bytes.
void CQ3LevelMesh::loadEntities(const tBSPLump& lump, CBoundedReader& in)
{
    if (!in.seek(lump.offset))
        return;
    std::vector<c8> text(static_cast<size_t>(lump.length) + 2, 0);
    if (!in.readBytes(text.data(), lump.length))
        return;
    parser_parse(text.data(), static_cast<u32>(lump.length), &CQ3LevelMesh::scriptcallback_entity);
}

// Makes sure that constructMesh2 can follow each reference of a face without checks of its own. It
// needs the texture, lightmap, vertex and mesh vertex tables, so it runs after readLumps has
// filled them.
bool CQ3LevelMesh::checkFaces()
{
    const s64 textureCount = static_cast<s64>(Textures.size());
    const s64 vertexCount = static_cast<s64>(Vertices.size());
    const s64 meshVertCount = static_cast<s64>(MeshVerts.size());
    const s32 lightmapCount = static_cast<s32>(LightMaps.size());
    for (tBSPFace& f : Faces)
    {
        // A lightmap the level does not have is no lightmap, before the
        // material of the face ever looks at it.
        if (f.lightmapID < -1 || f.lightmapID >= lightmapCount)
            f.lightmapID = -1;
        // Faces of other types are left unchecked, which holds only because constructMesh2 skips
        // them by the same test.
        if (f.type < 1 || f.type > 4)
            continue;
        // A texture number of -1 means none and is allowed; it gets a slot of its own later.
        if (f.textureID < -1 || f.textureID >= textureCount)
            return refuse("Could not load .bsp file, a face names a texture it does not have.");
        // A face of type 4 adds no vertices or indices, so its ranges do not matter.
        if (f.type == 4)
            continue;
        if (f.vertexIndex < 0 || f.numOfVerts < 0 ||
            static_cast<s64>(f.vertexIndex) + static_cast<s64>(f.numOfVerts) > vertexCount)
            return refuse("Could not load .bsp file, a face's vertices lie outside the vertex table.");
        if (f.type == 2)
        {
            // The control points of a patch are the face's own vertices, so a 3 by 3 patch needs
            // at least nine. The product is taken in 64 bits because two large sides would
            // overflow.
            if (f.size[0] < 1 || f.size[1] < 1 ||
                static_cast<s64>(f.size[0]) * static_cast<s64>(f.size[1]) > static_cast<s64>(f.numOfVerts))
                return refuse("Could not load .bsp file, a patch's size does not fit its vertices.");
        }
        else
        {
            if (f.meshVertIndex < 0 || f.numMeshVerts < 0 ||
                static_cast<s64>(f.meshVertIndex) + static_cast<s64>(f.numMeshVerts) > meshVertCount)
                return refuse("Could not load .bsp file, a face's mesh vertices lie outside their table.");
            for (s32 k = 0; k < f.numMeshVerts; ++k)
            {
                // Mesh vertices count from the face's first vertex, not from the start of the
                // table. With vertexIndex 100, the value 2 means vertex 102 and must be below
                // numOfVerts.
                const s32 m = MeshVerts[static_cast<size_t>(f.meshVertIndex + k)];
                if (m < 0 || m >= f.numOfVerts)
                    return refuse("Could not load .bsp file, a mesh vertex lies outside its face.");
            }
        }
        // A face is never split over two buffers. One that is too large even for an empty buffer
        // must therefore be refused here.
        if (faceVertexNeed(f) > MaxVerticesPerBuffer)
            return refuse("Could not load .bsp file, a face has more vertices than a buffer holds.");
    }
    return true;
}

// Tells how many vertices a face will add, so that a buffer with enough room is chosen before the
// first is written. It must agree with what constructMesh2 and tesselate really push.
u32 CQ3LevelMesh::faceVertexNeed(const tBSPFace& f) const
{
    if (f.type == 1 || f.type == 3)
        return static_cast<u32>(f.numOfVerts);
    if (f.type == 2)
    {
        // Each block spans three control points and shares its edge with the next, hence the
        // halving. A patch of 5 by 3 has 2 times 1 blocks; with a tesselation of 8 each has 9 by 9
        // vertices, so the need is 162.
        const u64 blocks = static_cast<u64>((f.size[0] - 1) / 2) * static_cast<u64>((f.size[1] - 1) / 2);
        const u64 per = static_cast<u64>(PatchTesselation + 1) * static_cast<u64>(PatchTesselation + 1);
        const u64 need = blocks * per;
        // Too large a result is held at the highest 32-bit value instead of wrapping to a small
        // one that would pass the limit.
        return need > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(need);
    }
    return 0;
}

// Builds two lists that run parallel to the level's tables: Lightmap to LightMaps and Tex to
// Textures. Without a driver it does nothing, and setShaderMaterial's range checks then leave the
// textures out.
void CQ3LevelMesh::loadTextures2()
{
    if (!Driver)
        return;

    Lightmap.clear();
    for (u32 i = 0; i < LightMaps.size(); ++i)
    {
        c8 name[1024];
        std::snprintf(name, sizeof(name), "%s.lightmap.%d", LevelName.c_str(), static_cast<s32>(i));
        // The pixels stay with the level, which outlives the image.
        video::IImage* image = Driver->createImageFromData(video::ECF_R8G8B8, core::dimension2d<s32>(128, 128),
                                                           LightMaps[i].imageBits, true, false);
        video::ITexture* texture = image ? Driver->addTexture(name, image) : nullptr;
        if (image)
            image->drop();
        // A lightmap that gave no texture still takes its place as null, because lightmapID is
        // used directly as the index.
        Lightmap.push_back(texture);
    }

    // The first pass only reads scripts. Each one may add to the shader list and so move its
    // elements, which is why no pointer from this pass is kept.
    for (const tBSPTexture& t : Textures)
        getShaderNamedByFile(t.strName.c_str(), false);

    // Every script a texture names is read by now: the second look finds
    // the shader or nothing, without working out the script's name again.
    Tex.clear();
    for (const tBSPTexture& t : Textures)
    {
        STexShader entry;
        core::stringc list;
        core::stringc searchName(t.strName);
        // lookUpShader turns the slashes the same way. Without it, a name with backslashes would
        // miss its shader.
        searchName.replace('\\', '/');
        const SShader* shader = findShader(searchName);
        if (!shader)
            list = t.strName;
        else
        {
            entry.ShaderID = shader->id;
            // Groups count in the order of their opening braces. Group 0 holds the shader's name,
            // group 1 its general settings, group 2 the first stage and group 3 the second.
            const SVarGroup* stage = shader->getGroup(2);
            if (stage)
            {
                core::stringc map = stage->get("map");
                // The extension is cut off before the comparison, since the level names its
                // textures without one: "textures/a.tga" has its dot at 10 and becomes
                // "textures/a".
                const s32 dot = map.findLast('.');
                if (dot == 0)
                    map = "";
                else if (dot > 0)
                    map = map.subString(0, dot);
                // If the first stage shows the texture itself, that is loaded. If it shows the
                // lightmap, the picture is in the second stage. In other cases the list stays
                // empty.
                if (map == t.strName)
                    list = map;
                else if (map == "$lightmap" && shader->getGroup(3))
                    list = shader->getGroup(3)->get("map");
            }
        }
        core::array<video::ITexture*> found;
        u32 pos = 0;
        getTextures(found, list, pos, FileSystem, Driver);
        // Only the first texture found is used. An entry is added even when none was found, so
        // that textureID stays a valid index into Tex.
        entry.Texture = found.size() ? found[0] : nullptr;
        Tex.push_back(entry);
    }
}

// Sets up the material for one face and returns its state: the shader's number in the low 16 bits,
// with flags above them, or -1. The state is also stored in the material's second parameter.
s32 CQ3LevelMesh::setShaderMaterial(video::SMaterial& material, u32 faceIndex) const
{
    const tBSPFace& face = Faces[faceIndex];
    // constructMesh2 passes the same material for face after face, so each setting changed below
    // must first be put back to its start value.
    material.setMaterialType(video::EMT_SOLID);
    material.setFlag(video::EMF_WIREFRAME, false);
    material.setFlag(video::EMF_LIGHTING, false);
    material.setFlag(video::EMF_BACK_FACE_CULLING, true);
    material.setFlag(video::EMF_ZBUFFER, true);
    material.setFlag(video::EMF_ZWRITE_ENABLE, true);
    material.setZBufferFunc(3);
    for (u32 i = 0; i < video::MATERIAL_MAX_TEXTURES; ++i)
        material.setTexture(i, nullptr);
    material.setParam(0, 0.0f);

    s32 state = -1;
    if (face.textureID >= 0 && static_cast<u32>(face.textureID) < Tex.size())
    {
        material.setTexture(0, Tex[static_cast<u32>(face.textureID)].Texture);
        state = Tex[static_cast<u32>(face.textureID)].ShaderID;
    }
    // The lightmap goes into the second texture layer and the type follows it. The shader, if
    // there is one, may still overrule both.
    if (face.lightmapID >= 0 && static_cast<u32>(face.lightmapID) < Lightmap.size())
    {
        material.setTexture(1, Lightmap[static_cast<u32>(face.lightmapID)]);
        material.setMaterialType(video::EMT_LIGHTMAP_M4);
    }
    // Stored now because a face without a shader returns early. A face with one stores it again at
    // the end, when the flags are known.
    material.setParam(1, static_cast<f32>(state));

    // A state of -1 is cut to 65535 in getShader, which lies beyond the end of any list with fewer
    // shaders, so the result is null.
    const SShader* shader = getShader(static_cast<u32>(state));
    if (!shader)
        return state;

    if (const SVarGroup* general = shader->getGroup(1))
    {
        u32 pos = 0;
        static const c8* const disabling[] = {"none", "disable"};
        // A surface whose culling is switched off by either word is drawn from both sides.
        const bool noCull = isEqual(general->get("cull"), pos, disabling, 2) >= 0;
        material.setFlag(video::EMF_BACK_FACE_CULLING, !noCull);
        // The shader says that this surface has no lightmap, so the layer and the type set above
        // are taken back.
        if (general->isDefined("surfaceparm", "nolightmap"))
        {
            material.setMaterialType(video::EMT_SOLID);
            material.setTexture(1, nullptr);
        }
    }

    // The stages are applied in order to the one material. Where both exist, the blend type and
    // parameter of the second replace those of the first.
    for (u32 stageNumber = 2; stageNumber <= 3; ++stageNumber)
    {
        const SVarGroup* stage = shader->getGroup(stageNumber);
        if (!stage)
            continue;
        if (stage->isDefined("depthwrite"))
            material.setFlag(video::EMF_ZWRITE_ENABLE, true);
        SBlendFunc blend(4);
        getBlendFunc(stage->get("blendfunc"), blend);
        getBlendFunc(stage->get("alphafunc"), blend);
        material.setMaterialType(static_cast<u32>(blend.materialType));
        material.setParam(0, blend.materialParam);
        // The flags lie above bit 15 so that they do not disturb the shader's number: 0x20005
        // still leads getShader to shader 5.
        if (blend.materialType == video::EMT_SOLID)
            state |= 0x20000;
    }
    // Up to four groups means the name, the general settings and at most two stages, so the loop
    // above has seen all the stages there are.
    if (shader->VarGroup->VariableGroup.size() <= 4)
        state |= 0x10000;
    // The largest state with both flags is below 2 to the power 24, so a float holds it exactly.
    material.setParam(1, static_cast<f32>(state));
    return state;
}

// Returns the buffer in which a slot goes on, with room for the given number of vertices. The
// number must fit in an empty buffer, because a fresh one is returned without a second check.
CMeshBuffer<video::S3DVertex2TCoords>* CQ3LevelMesh::slotBuffer(u32 slot, u32 extraVertices,
                                                              const video::SMaterial& material)
{
    CMeshBuffer<video::S3DVertex2TCoords>* buffer = SlotBuffers[slot];
    if (buffer->getVertexCount() + extraVertices > MaxVerticesPerBuffer)
    {
        // Full: the slot goes on in a new buffer at the end of the mesh.
        buffer = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
        // The mesh takes its own reference, so the drop leaves it as the only owner. SlotBuffers
        // holds bare pointers that are valid as long as the buffer stays in the mesh.
        Mesh[0]->addMeshBuffer(buffer);
        buffer->drop();
        SlotBuffers[slot] = buffer;
        // The entries stand in the order in which buffers were added after the slots. loadTextures
        // uses that to find the slot of such a buffer.
        ContinuedSlots.push_back(slot);
    }
    buffer->Material = material;
    return buffer;
}

// Items have no fixed slots; a buffer is found by its whole material. The shader state is part of
// the material, so faces with different shaders do not share a buffer even if their textures
// agree.
CMeshBuffer<video::S3DVertex2TCoords>* CQ3LevelMesh::itemBuffer(u32 extraVertices, const video::SMaterial& material)
{
    auto* buffer = static_cast<CMeshBuffer<video::S3DVertex2TCoords>*>(Mesh[1]->getMeshBuffer(material));
    if (!buffer || buffer->getVertexCount() + extraVertices > MaxVerticesPerBuffer)
    {
        buffer = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
        buffer->Material = material;
        Mesh[1]->addMeshBuffer(buffer);
        buffer->drop();
    }
    return buffer;
}

// Builds the buffers in two parts: one buffer per texture and lightmap pair in Mesh[0], made in
// advance, and buffers by material in Mesh[1], made as they are needed.
bool CQ3LevelMesh::constructMesh2()
{
    const u32 textureCount = static_cast<u32>(Textures.size());
    const u32 lightmapCount = static_cast<u32>(LightMaps.size());
    // Each side has one place more than its table, for faces with the number -1. Ten textures and
    // four lightmaps give 11 times 5, or 55 slots.
    const u64 slots = static_cast<u64>(textureCount + 1) * static_cast<u64>(lightmapCount + 1);
    // The buffers are all created at once, so the product is held to 16777216 before the first is
    // made.
    if (slots > 1u << 24)
        return refuse("Could not load .bsp file, too many texture and lightmap pairs.");
    SlotBuffers.clear();
    for (u64 i = 0; i < slots; ++i)
    {
        auto* buffer = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
        Mesh[0]->addMeshBuffer(buffer);
        buffer->drop();
        SlotBuffers.push_back(buffer);
    }

    video::SMaterial material;
    for (u32 i = 0; i < Faces.size(); ++i)
    {
        const tBSPFace& face = Faces[i];
        if (face.type < 1 || face.type > 4)
            continue;
        const s32 state = setShaderMaterial(material, i);
        const SShader* shader = getShader(static_cast<u32>(state));

        s32 colours = 1;
        // Faces with a shader need its state and blending, so they are kept apart from the plain
        // ones. Faces of type 4 go the same way but add nothing.
        bool toItems = face.type == 4 || shader != nullptr;
        // A plain face with both a texture and a lightmap is drawn in white, as the lightmap
        // brings the light. If either is missing, the level's vertex colours are used instead.
        if (!toItems)
            colours = (!material.getTexture(0) || !material.getTexture(1)) ? 1 : 0;

        const u32 need = faceVertexNeed(face);
        CMeshBuffer<video::S3DVertex2TCoords>* buffer = nullptr;
        if (toItems)
            buffer = itemBuffer(need, material);
        else
        {
            // Lightmaps are the rows and textures the columns. With ten textures, texture 3 and
            // lightmap 1 give 2 times 11 plus 4, which is slot 26. loadTextures undoes this by
            // division, so both must change together.
            const u32 slot = static_cast<u32>(face.lightmapID + 1) * (textureCount + 1) + static_cast<u32>(face.textureID + 1);
            buffer = slotBuffer(slot, need, material);
        }

        if (face.type == 1 || face.type == 3)
        {
            // Taken before the face's vertices are added. The buffer may already hold other faces,
            // and the mesh vertices count from this face's first vertex.
            const u32 base = buffer->getVertexCount();
            for (s32 k = 0; k < face.numMeshVerts; ++k)
                buffer->Indices.push_back(static_cast<u16>(base + static_cast<u32>(MeshVerts[static_cast<size_t>(face.meshVertIndex + k)])));
            for (s32 k = 0; k < face.numOfVerts; ++k)
            {
                const tBSPVertex& v = Vertices[static_cast<size_t>(face.vertexIndex + k)];
                video::S3DVertex2TCoords out;
                // The level's second and third coordinates change places, in the position and the
                // normal alike. A point at (10.4, 20.6, 5.0) ends at (10, 5, 21).
                out.Pos.set(q3Rounded(v.vPosition[0]), q3Rounded(v.vPosition[2]), q3Rounded(v.vPosition[1]));
                out.Normal.set(v.vNormal[0], v.vNormal[2], v.vNormal[1]);
                out.Normal.normalize();
                out.TCoords.set(v.vTextureCoord[0], v.vTextureCoord[1]);
                out.TCoords2.set(v.vLightmapCoord[0], v.vLightmapCoord[1]);
                // The colour is set with alpha first, while the level stores it last, hence the
                // order 3, 0, 1, 2.
                if (colours)
                    out.Color.set(q3SaturatedColour(v.color[3]), q3SaturatedColour(v.color[0]),
                                  q3SaturatedColour(v.color[1]), q3SaturatedColour(v.color[2]));
                else
                    out.Color.set(255, 255, 255, 255);
                buffer->Vertices.push_back(out);
            }
        }
        else if (face.type == 2)
            createCurvedSurface2(buffer, static_cast<s32>(i), PatchTesselation, colours);
    }
    // The pointers carry no reference, and cleanMeshes may drop the buffers behind them, so they
    // must not outlive this step.
    SlotBuffers.clear();
    return true;
}

// After this step a buffer's position no longer tells its slot, so anything that relies on the
// position has to run before.
void CQ3LevelMesh::cleanMeshes()
{
    for (u32 m = 0; m < 3; ++m)
    {
        if (!Mesh[m])
            continue;
        // One pass that keeps the order: a level's slot count is its texture
        // count times its lightmap count, and erasing one empty buffer at a
        // time would move the rest for each.
        core::array<IMeshBuffer*>& buffers = Mesh[m]->MeshBuffers;
        u32 kept = 0;
        for (u32 i = 0; i < buffers.size(); ++i)
        {
            IMeshBuffer* b = buffers[i];
            // This removes slots that no face used, and also the item buffers made for faces of
            // type 4.
            const bool empty = b->getVertexCount() == 0 || b->getIndexCount() == 0;
            // Only in the first mesh is a missing texture a reason to remove a buffer. Items
            // without one stay, as their shader may still matter to the user of the mesh.
            const bool untextured = m == 0 && !b->getMaterial().getTexture(0);
            if (empty || untextured)
                b->drop();
            else
                buffers[kept++] = b;
        }
        // kept never runs ahead of i, so nothing is overwritten before it has been looked at. The
        // entries cut off here were either dropped or moved forward.
        buffers.set_used(kept);
    }
}

void CQ3LevelMesh::calcBoundingBoxes()
{
    for (SMesh* mesh : Mesh)
    {
        if (!mesh)
            continue;
        // The buffers come first, so that the mesh's own box is formed from up-to-date ones.
        for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
            mesh->getMeshBuffer(i)->recalculateBoundingBox();
        mesh->recalculateBoundingBox();
    }
}

// ---- curved surfaces ----

void CQ3LevelMesh::copy(S3DVertex2TCoords_64* dest, const tBSPVertex* source, s32 vertexColours) const
{
    // Makes a control point in double precision with the same change of axes as a flat face. It is
    // not rounded here; that waits until copyto, so the curve is computed from the exact points.
    dest->Pos.set(source->vPosition[0], source->vPosition[2], source->vPosition[1]);
    dest->Normal.set(source->vNormal[0], source->vNormal[2], source->vNormal[1]);
    const f64 lengthSQ = dest->Normal.getLengthSQ();
    // A normal of length zero stays as it is, since dividing by its length would give values that
    // are not numbers.
    if (lengthSQ != 0.0)
    {
        const f64 length = std::sqrt(static_cast<f32>(lengthSQ));
        dest->Normal.X /= length;
        dest->Normal.Y /= length;
        dest->Normal.Z /= length;
    }
    dest->TCoords.set(source->vTextureCoord[0], source->vTextureCoord[1]);
    dest->TCoords2.set(source->vLightmapCoord[0], source->vLightmapCoord[1]);
    // This colour type takes red, green, blue and alpha in the level's own order, scaled to the
    // range from 0 to 1.
    if (vertexColours)
        dest->Color.set(q3SaturatedColour(source->color[0]) / 255.0f, q3SaturatedColour(source->color[1]) / 255.0f,
                        q3SaturatedColour(source->color[2]) / 255.0f, q3SaturatedColour(source->color[3]) / 255.0f);
    else
        dest->Color.set(1.0f, 1.0f, 1.0f, 1.0f);
}

// Gives the point at d on the quadratic curve from this vertex to third, pulled towards second. It
// blends each field of the vertex with the same three weights.
CQ3LevelMesh::S3DVertex2TCoords_64 CQ3LevelMesh::S3DVertex2TCoords_64::getInterpolated_quadratic(
    const S3DVertex2TCoords_64& second, const S3DVertex2TCoords_64& third, f64 d) const
{
    const f64 inv = 1.0 - d;
    // The weights add up to 1. For d = 0.25 they are 0.5625, 0.375 and 0.0625; at 0 only the first
    // point counts and at 1 only the third.
    const f64 m0 = inv * inv, m1 = 2.0 * d * inv, m2 = d * d;
    S3DVertex2TCoords_64 out;
    out.Pos = Pos * m0 + second.Pos * m1 + third.Pos * m2;
    out.Normal = Normal * m0 + second.Normal * m1 + third.Normal * m2;
    out.TCoords.set(TCoords.X * m0 + second.TCoords.X * m1 + third.TCoords.X * m2,
                    TCoords.Y * m0 + second.TCoords.Y * m1 + third.TCoords.Y * m2);
    out.TCoords2.set(TCoords2.X * m0 + second.TCoords2.X * m1 + third.TCoords2.X * m2,
                     TCoords2.Y * m0 + second.TCoords2.Y * m1 + third.TCoords2.Y * m2);
    f32 f = static_cast<f32>(d);
    // The colour uses a d held between 0 and 1, so that it cannot leave the range of its three
    // inputs. Position and coordinates use d as it was given.
    f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
    const f32 fi = 1.0f - f;
    const f32 c0 = fi * fi, c1 = 2.0f * f * fi, c2 = f * f;
    out.Color.set(Color.r * c0 + second.Color.r * c1 + third.Color.r * c2,
                  Color.g * c0 + second.Color.g * c1 + third.Color.g * c2,
                  Color.b * c0 + second.Color.b * c1 + third.Color.b * c2,
                  Color.a * c0 + second.Color.a * c1 + third.Color.a * c2);
    return out;
}

void CQ3LevelMesh::S3DVertex2TCoords_64::copyto(video::S3DVertex2TCoords& dest) const
{
    // Positions are rounded to whole units like those of flat faces, so that a patch meets its
    // neighbours on the same grid. The blend of unit normals is shorter than 1 and is made a unit
    // again.
    dest.Pos.set(std::floor(static_cast<f32>(Pos.X) + 0.5f), std::floor(static_cast<f32>(Pos.Y) + 0.5f),
                 std::floor(static_cast<f32>(Pos.Z) + 0.5f));
    dest.Normal.set(static_cast<f32>(Normal.X), static_cast<f32>(Normal.Y), static_cast<f32>(Normal.Z));
    dest.Normal.normalize();
    // Colours are cut, not rounded: 0.5 becomes 127.
    dest.Color.set(static_cast<u32>(Color.a * 255.0f), static_cast<u32>(Color.r * 255.0f),
                   static_cast<u32>(Color.g * 255.0f), static_cast<u32>(Color.b * 255.0f));
    dest.TCoords.set(static_cast<f32>(TCoords.X), static_cast<f32>(TCoords.Y));
    dest.TCoords2.set(static_cast<f32>(TCoords2.X), static_cast<f32>(TCoords2.Y));
}

// Adds one block of a patch to Patch, computed from its nine control points. A level of 8 adds 9
// by 9, or 81 vertices, and 8 by 8 cells of six indices, or 384. Without a Patch nothing happens.
void CQ3LevelMesh::SBezier::tesselate(s32 level)
{
    if (level < 1 || !Patch)
        return;
    const u32 n = static_cast<u32>(level) + 1;
    for (core::array<S3DVertex2TCoords_64>& c : column)
        c.set_used(n);
    const f64 step = static_cast<f64>(1.0f / static_cast<f32>(level));
    for (u32 j = 0; j < n; ++j)
    {
        const f64 f = step * j;
        // First the curves down the three columns of control points. Each step j then gives three
        // new points, and the loop below draws the curve across them.
        column[0][j] = control[0].getInterpolated_quadratic(control[3], control[6], f);
        column[1][j] = control[1].getInterpolated_quadratic(control[4], control[7], f);
        column[2][j] = control[2].getInterpolated_quadratic(control[5], control[8], f);
    }
    // Patch collects the blocks one after the other, so the indices of this one start after the
    // vertices it already holds.
    const u16 base = static_cast<u16>(Patch->getVertexCount());
    video::S3DVertex2TCoords v;
    for (u32 j = 0; j < n; ++j)
        for (u32 k = 0; k < n; ++k)
        {
            column[0][j].getInterpolated_quadratic(column[1][j], column[2][j], step * k).copyto(v);
            Patch->Vertices.push_back(v);
        }
    for (u32 j = 0; j + 1 < n; ++j)
        for (u32 k = 0; k + 1 < n; ++k)
        {
            // The grid is square and both counters cover the same range, so it does not matter
            // that k picks the row here and j the column. At level 2, n is 3 and the first cell
            // gives the triangles 0, 3, 4 and 0, 4, 1.
            const u32 i = base + k * n + j;
            Patch->Indices.push_back(static_cast<u16>(i));
            Patch->Indices.push_back(static_cast<u16>(i + n));
            Patch->Indices.push_back(static_cast<u16>(i + n + 1));
            Patch->Indices.push_back(static_cast<u16>(i));
            Patch->Indices.push_back(static_cast<u16>(i + n + 1));
            Patch->Indices.push_back(static_cast<u16>(i + 1));
        }
}

void CQ3LevelMesh::createCurvedSurface2(CMeshBuffer<video::S3DVertex2TCoords>* target, s32 faceIndex, s32 level,
                                        s32 vertexColours)
{
    const tBSPFace& face = Faces[static_cast<size_t>(faceIndex)];
    const s32 w = face.size[0], h = face.size[1];
    // A guard for the loops below only. That the control points lie inside Vertices is taken from
    // checkFaces, which must have accepted the face.
    if (w < 1 || h < 1 || level < 1)
        return;
    std::vector<S3DVertex2TCoords_64> grid(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < grid.size(); ++i)
        copy(&grid[i], &Vertices[static_cast<size_t>(face.vertexIndex) + i], vertexColours);

    // The blocks are gathered in a buffer of their own, counted from zero, and moved to the target
    // in one go at the end.
    Bezier.Patch = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
    const s32 bw = (w - 1) / 2, bh = (h - 1) / 2;
    const u64 side = static_cast<u64>(level) + 1;
    // A side of one or two control points holds no full block. The patch then adds nothing.
    const u64 blocks = bw > 0 && bh > 0 ? static_cast<u64>(bw) * static_cast<u64>(bh) : 0;
    q3MakeRoom(Bezier.Patch->Vertices, blocks * side * side);
    q3MakeRoom(Bezier.Patch->Indices, blocks * 6 * (side - 1) * (side - 1));
    for (s32 r = 0; r < bh; ++r)
        for (s32 c = 0; c < bw; ++c)
        {
            // Neighbouring blocks share a row or column of control points, so the start moves by
            // two. With a width of 5 the second block in a row starts at 2 and covers columns 2 to
            // 4, and the next row of blocks starts at 10.
            const size_t start = static_cast<size_t>(2 * r * w + 2 * c);
            for (size_t k = 0; k < 3; ++k)
            {
                // The nine points are laid out row by row, with the rows starting at 0, 3 and 6,
                // as tesselate expects.
                Bezier.control[k] = grid[start + k];
                Bezier.control[3 + k] = grid[start + static_cast<size_t>(w) + k];
                Bezier.control[6 + k] = grid[start + 2 * static_cast<size_t>(w) + k];
            }
            Bezier.tesselate(level);
        }

    // Must be read before the vertices are added, because the patch's indices are shifted by it.
    // The caller has chosen a target with enough room, so the sums still fit in 16 bits.
    const u32 base = target->getVertexCount();
    q3MakeRoom(target->Vertices, Bezier.Patch->getVertexCount());
    q3MakeRoom(target->Indices, Bezier.Patch->getIndexCount());
    for (u32 i = 0; i < Bezier.Patch->getVertexCount(); ++i)
        target->Vertices.push_back(Bezier.Patch->Vertices[i]);
    for (u32 i = 0; i < Bezier.Patch->getIndexCount(); ++i)
        target->Indices.push_back(static_cast<u16>(Bezier.Patch->Indices[i] + base));
    // The temporary buffer is released and the pointer cleared, which turns a stray call of
    // tesselate into one that does nothing.
    Bezier.Patch->drop();
    Bezier.Patch = nullptr;
}

// ---- scripts ----

// ---- alternative builders ----

bool CQ3LevelMesh::patchGridFits(const tBSPFace& face) const
{
    // The sides are widened first, so their product cannot overflow. The grid is measured against
    // the whole vertex table and not against the face's own count.
    const s64 w = face.size[0], h = face.size[1];
    return w >= 1 && h >= 1 && face.vertexIndex >= 0 &&
           static_cast<s64>(face.vertexIndex) + w * h <= static_cast<s64>(Vertices.size());
}

// Builds Mesh[0] alone, from faces of types 1 and 2, and checks each face itself: a bad one is
// skipped instead of ending the work. Mesh[0] should hold no buffers yet, because loadTextures
// later takes a buffer's position as its slot.
void CQ3LevelMesh::constructMesh()
{
    if (!Mesh[0])
        Mesh[0] = DUZ_NEW SMesh();
    if (!Mesh[0])
        return;
    const u32 textureCount = static_cast<u32>(Textures.size());
    const u32 lightmapCount = static_cast<u32>(LightMaps.size());
    const u64 slots = static_cast<u64>(textureCount + 1) * static_cast<u64>(lightmapCount + 1);
    if (slots > 1u << 24)
    {
        refuse("Could not build the level, too many texture and lightmap pairs.");
        return;
    }

    video::SMaterial slotMaterial;
    slotMaterial.setMaterialType(video::EMT_LIGHTMAP_M4);
    slotMaterial.setFlag(video::EMF_LIGHTING, false);
    slotMaterial.setFlag(video::EMF_WIREFRAME, false);
    SlotBuffers.clear();
    // loadTextures reads this list by position, so entries from an earlier build must not remain
    // in front of the new ones.
    ContinuedSlots.clear();
    for (u64 i = 0; i < slots; ++i)
    {
        auto* buffer = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
        buffer->Material = slotMaterial;
        Mesh[0]->addMeshBuffer(buffer);
        buffer->drop();
        SlotBuffers.push_back(buffer);
    }

    for (u32 i = 0; i < Faces.size(); ++i)
    {
        tBSPFace& face = Faces[i];
        // The corrected number is written back to the face, so that the slot formula below and
        // later users see -1 for a missing lightmap.
        if (face.lightmapID < -1 || face.lightmapID >= static_cast<s32>(lightmapCount))
            face.lightmapID = -1;
        if (face.type != 1 && face.type != 2)
            continue;
        if (face.textureID < -1 || face.textureID >= static_cast<s32>(textureCount))
            continue;
        const u32 slot = static_cast<u32>(face.lightmapID + 1) * (textureCount + 1) + static_cast<u32>(face.textureID + 1);

        if (face.type == 1)
        {
            if (face.meshVertIndex < 0 || face.numMeshVerts < 0 ||
                static_cast<s64>(face.meshVertIndex) + face.numMeshVerts > static_cast<s64>(MeshVerts.size()))
                continue;
            // Only whole triangles are taken: of 10 mesh vertices, 9 are used.
            const u32 corners = static_cast<u32>(face.numMeshVerts / 3) * 3;
            if (corners > MaxVerticesPerBuffer)
                continue;
            // The material is that of the slot's current buffer. If slotBuffer has to start a new
            // one, the old buffer is still held by the mesh, so the reference stays valid while it
            // is copied.
            CMeshBuffer<video::S3DVertex2TCoords>* buffer =
                slotBuffer(slot, corners, SlotBuffers[slot]->Material);
            for (u32 k = 0; k < corners; ++k)
            {
                const s64 v = static_cast<s64>(face.vertexIndex) + MeshVerts[static_cast<size_t>(face.meshVertIndex) + k];
                video::S3DVertex2TCoords out;
                // A corner that points outside the table still gets a vertex with default values.
                // Leaving it out would shift the corners after it into the wrong triangles.
                if (v >= 0 && v < static_cast<s64>(Vertices.size()))
                {
                    const tBSPVertex& in = Vertices[static_cast<size_t>(v)];
                    out.Pos.set(q3Rounded(in.vPosition[0]), q3Rounded(in.vPosition[2]), q3Rounded(in.vPosition[1]));
                    out.Normal.set(in.vNormal[0], in.vNormal[2], in.vNormal[1]);
                    out.Normal.normalize();
                    out.TCoords.set(in.vTextureCoord[0], in.vTextureCoord[1]);
                    out.TCoords2.set(in.vLightmapCoord[0], in.vLightmapCoord[1]);
                }
                out.Color.set(255, 255, 255, 255);
                // The count before the push is the index of the vertex added next. Each corner has
                // a vertex of its own, so nothing is shared between triangles.
                buffer->Indices.push_back(static_cast<u16>(buffer->getVertexCount()));
                buffer->Vertices.push_back(out);
            }
        }
        else
        {
            // Each block makes 36 vertices here, so a 5 by 5 patch with its four blocks needs 144.
            // The sides are tested first, as smaller ones hold no block.
            const u64 blocks = face.size[0] >= 3 && face.size[1] >= 3
                                   ? static_cast<u64>((face.size[0] - 1) / 2) * static_cast<u64>((face.size[1] - 1) / 2)
                                   : 0;
            if (blocks * 36 > MaxVerticesPerBuffer)
                continue;
            createCurvedSurface(slotBuffer(slot, static_cast<u32>(blocks * 36), SlotBuffers[slot]->Material),
                                static_cast<s32>(i));
        }
    }
    SlotBuffers.clear();
}

// Draws each block as three by three quads with a fixed fineness, and writes straight into the
// target. It checks its arguments itself, so it can be called without checkFaces.
void CQ3LevelMesh::createCurvedSurface(CMeshBuffer<video::S3DVertex2TCoords>* target, s32 faceIndex)
{
    if (!target || faceIndex < 0 || static_cast<size_t>(faceIndex) >= Faces.size())
        return;
    const tBSPFace& face = Faces[static_cast<size_t>(faceIndex)];
    const s32 w = face.size[0], h = face.size[1];
    if (h < 3 || !patchGridFits(face))
        return;
    const s64 blocks = static_cast<s64>((w - 1) / 2) * ((h - 1) / 2);
    // Four vertices per quad, nine quads per block: refused rather than
    // wrapping the 16-bit indices.
    if (static_cast<s64>(target->getVertexCount()) + blocks * 36 > static_cast<s64>(MaxVerticesPerBuffer))
        return;
    q3MakeRoom(target->Vertices, static_cast<u64>(blocks) * 36);
    q3MakeRoom(target->Indices, static_cast<u64>(blocks) * 54);

    const f64 third = 0.3333333333333333;
    const tBSPVertex* grid = &Vertices[static_cast<size_t>(face.vertexIndex)];
    // These are the same quadratic weights as in getInterpolated_quadratic, worked out once for
    // each direction.
    auto weights = [](f64 t, f64 out[3]) {
        out[0] = (1.0 - t) * (1.0 - t);
        out[1] = 2.0 * t * (1.0 - t);
        out[2] = t * t;
    };
    // Adds one vertex, blended from the nine control points of the block at row0 and col0. u runs
    // along the columns and v along the rows.
    auto point = [&](s32 row0, s32 col0, f64 u, f64 v) {
        f64 wu[3], wv[3];
        weights(u, wu);
        weights(v, wv);
        f64 pos[3] = {0, 0, 0}, normal[3] = {0, 0, 0}, tc[2] = {0, 0}, lc[2] = {0, 0};
        for (s32 a = 0; a < 3; ++a)
        {
            for (s32 b = 0; b < 3; ++b)
            {
                const tBSPVertex& c = grid[static_cast<size_t>(row0 + a) * static_cast<size_t>(w) +
                                           static_cast<size_t>(col0 + b)];
                // The nine products add up to 1. For u and v both a third, the first control point
                // counts for 4/9 times 4/9, which is 16/81.
                const f64 weight = wv[a] * wu[b];
                for (s32 k = 0; k < 3; ++k)
                {
                    pos[k] += weight * c.vPosition[k];
                    normal[k] += weight * c.vNormal[k];
                }
                for (s32 k = 0; k < 2; ++k)
                {
                    tc[k] += weight * c.vTextureCoord[k];
                    lc[k] += weight * c.vLightmapCoord[k];
                }
            }
        }
        video::S3DVertex2TCoords out;
        out.Pos.set(static_cast<f32>(std::floor(pos[0] + 0.5)), static_cast<f32>(std::floor(pos[2] + 0.5)),
                    static_cast<f32>(std::floor(pos[1] + 0.5)));
        out.Normal.set(static_cast<f32>(normal[0]), static_cast<f32>(normal[2]), static_cast<f32>(normal[1]));
        out.TCoords.set(static_cast<f32>(tc[0]), static_cast<f32>(tc[1]));
        out.TCoords2.set(static_cast<f32>(lc[0]), static_cast<f32>(lc[1]));
        out.Color.set(255, 255, 255, 255);
        target->Vertices.push_back(out);
    };

    // j is the last row of a block, so the block starts at j - 2. A height of 5 gives j = 2 and j
    // = 4, which share row 2.
    for (s32 j = 2; j < h; j += 2)
    {
        for (s32 i = 0; i + 2 < w; i += 2)
        {
            for (s32 qu = 0; qu < 3; ++qu)
            {
                for (s32 qv = 0; qv < 3; ++qv)
                {
                    const f64 u = qu * third, v = qv * third;
                    // Taken before the four corners are added, so n is the index of the first.
                    const u16 n = static_cast<u16>(target->getVertexCount());
                    point(j - 2, i, u, v);
                    point(j - 2, i, u, v + third);
                    point(j - 2, i, u + third, v);
                    point(j - 2, i, u + third, v + third);
                    // The corners come in the order (u, v), (u, next v), (next u, v), (next u,
                    // next v). The two triangles share the edge from n + 1 to n + 2.
                    const u16 triangles[6] = {n, static_cast<u16>(n + 1), static_cast<u16>(n + 2),
                                              static_cast<u16>(n + 2), static_cast<u16>(n + 1),
                                              static_cast<u16>(n + 3)};
                    for (u16 index : triangles)
                        target->Indices.push_back(index);
                }
            }
        }
    }
}

// Uses the control points themselves as vertices, without any curve between them. The tesselation
// level therefore plays no part and its parameter has no name.
void CQ3LevelMesh::createCurvedSurface3(CMeshBuffer<video::S3DVertex2TCoords>* target, s32 faceIndex, s32,
                                        s32 vertexColours)
{
    if (!target || faceIndex < 0 || static_cast<size_t>(faceIndex) >= Faces.size())
        return;
    const tBSPFace& face = Faces[static_cast<size_t>(faceIndex)];
    if (!patchGridFits(face))
        return;
    const u32 w = static_cast<u32>(face.size[0]), h = static_cast<u32>(face.size[1]);
    const u64 count = static_cast<u64>(w) * h;
    // Refused rather than wrapping the 16-bit indices.
    if (target->getVertexCount() + count > MaxVerticesPerBuffer)
        return;

    // The patch's vertices are appended in grid order behind those already there, so base plus row
    // times width plus column finds each one.
    const u32 base = target->getVertexCount();
    for (u64 i = 0; i < count; ++i)
    {
        const tBSPVertex& in = Vertices[static_cast<size_t>(face.vertexIndex) + static_cast<size_t>(i)];
        video::S3DVertex2TCoords out;
        out.Pos.set(q3Rounded(in.vPosition[0]), q3Rounded(in.vPosition[2]), q3Rounded(in.vPosition[1]));
        out.Normal.set(in.vNormal[0], in.vNormal[2], in.vNormal[1]);
        out.Normal.normalize();
        out.TCoords.set(in.vTextureCoord[0], in.vTextureCoord[1]);
        out.TCoords2.set(in.vLightmapCoord[0], in.vLightmapCoord[1]);
        if (vertexColours)
            out.Color.set(q3SaturatedColour(in.color[3]), q3SaturatedColour(in.color[0]), q3SaturatedColour(in.color[1]),
                          q3SaturatedColour(in.color[2]));
        else
            out.Color.set(255, 255, 255, 255);
        target->Vertices.push_back(out);
    }
    for (u32 r = 0; r + 1 < h; ++r)
    {
        for (u32 c = 0; c + 1 < w; ++c)
        {
            const u32 v = base + r * w + c;
            // Two triangles per cell. With base 0 and a width of 3, the first cell gives 0, 3, 4
            // and 0, 4, 1. A grid with a side of 1 has vertices but no cells.
            const u32 cell[6] = {v, v + w, v + w + 1, v, v + w + 1, v + 1};
            for (u32 index : cell)
                target->Indices.push_back(static_cast<u16>(index));
        }
    }
}

// Gives the buffers built by constructMesh their textures. It has to run before cleanMeshes,
// because it works out the texture and lightmap from the position of each buffer.
void CQ3LevelMesh::loadTextures()
{
    if (!Driver || !Mesh[0])
        return;
    const u32 textureCount = static_cast<u32>(Textures.size());
    const u32 lightmapCount = static_cast<u32>(LightMaps.size());

    // Slot 0 of each list is "none".
    std::vector<video::ITexture*> textures(textureCount + 1, nullptr);
    for (u32 k = 1; k <= textureCount; ++k)
    {
        const core::stringc& name = Textures[k - 1].strName;
        static const c8* const extensions[] = {".jpg", ".tga"};
        // The name comes out of the level file and is checked before it is used as a path. A
        // refused name leaves a null texture.
        if (!acceptDataName(name, "Q3 texture name"))
            continue;
        // The endings are tried in order and the first file that really gives a texture wins. One
        // that exists but cannot be loaded does not stop the search.
        for (const c8* extension : extensions)
        {
            core::stringc file = name;
            file += extension;
            if (FileSystem && FileSystem->existFile(file))
            {
                textures[k] = Driver->getTexture(file);
                if (textures[k])
                    break;
            }
        }
        if (!textures[k])
            os::Printer::log("Q3: no texmap for texturename ", name.c_str(), ELL_WARNING);
    }

    std::vector<video::ITexture*> lightmaps(lightmapCount + 1, nullptr);
    for (u32 i = 1; i <= lightmapCount; ++i)
    {
        c8 name[1024];
        std::snprintf(name, sizeof(name), "%s.lightmap.%d", LevelName.c_str(), static_cast<s32>(i));
        video::IImage* image = Driver->createImageFromData(video::ECF_R8G8B8, core::dimension2d<s32>(128, 128),
                                                           LightMaps[i - 1].imageBits, true, false);
        lightmaps[i] = image ? Driver->addTexture(name, image) : nullptr;
        if (image)
            image->drop();
    }

    const u32 slots = (textureCount + 1) * (lightmapCount + 1);
    for (u32 b = 0; b < Mesh[0]->getMeshBufferCount(); ++b)
    {
        // The first buffers are the slots themselves. One after them continues a slot that was
        // full: with 55 slots, buffer 56 takes its slot from entry 1 of the list.
        u32 slot = b;
        if (b >= slots)
        {
            if (b - slots >= ContinuedSlots.size())
                break;
            slot = ContinuedSlots[b - slots];
        }
        IMeshBuffer* buffer = Mesh[0]->getMeshBuffer(b);
        video::SMaterial& m = buffer->getMaterial();
        // The reverse of the slot formula. With ten textures, slot 26 gives row 2 and column 4,
        // that is lightmap 1 and texture 3, because place 0 of both lists stands for none.
        video::ITexture* lightmap = lightmaps[slot / (textureCount + 1)];
        video::ITexture* texture = textures[slot % (textureCount + 1)];
        m.setTexture(1, lightmap);
        m.setTexture(0, texture);
        // The lightmap type set by constructMesh needs both layers; with one missing the buffer is
        // drawn as a plain solid.
        if (!lightmap || !texture)
            m.setMaterialType(video::EMT_SOLID);
    }
}

// Reads one token from ParserIndex on and leaves the result in TokenKind, with the text of a word
// or quoted string in Token. No read goes past ParserSize.
void CQ3LevelMesh::parser_nextToken()
{
    Token = "";
    TokenKind = Q3_TOKEN_UNRESOLVED;

    c8 c = 0;
    do
    {
        if (ParserIndex >= ParserSize)
        {
            TokenKind = Q3_TOKEN_EOF;
            return;
        }
        // Blanks are passed over but a line feed is not, since the end of a line closes a variable
        // and is a token of its own.
        c = ParserSource[ParserIndex++];
    } while (c == ' ' || c == '\t' || c == '\r');

    switch (c)
    {
    // A zero byte at the start of a token ends the script, even when more data follows.
    case 0:
        TokenKind = Q3_TOKEN_EOF;
        return;
    case '\n':
        TokenKind = Q3_TOKEN_EOL;
        return;
    case '{':
        TokenKind = Q3_TOKEN_START_LIST;
        return;
    case '}':
        TokenKind = Q3_TOKEN_END_LIST;
        return;
    // Quoted text keeps its blanks and line feeds, and the quotes themselves are dropped. This is
    // how an entity value of several numbers stays one token.
    case '"':
        while (ParserIndex < ParserSize)
        {
            c = ParserSource[ParserIndex++];
            if (c == '"')
            {
                TokenKind = Q3_TOKEN_ENTITY;
                return;
            }
            Token.append(c);
        }
        TokenKind = Q3_TOKEN_EOF;
        return;
    case '/':
    {
        if (ParserIndex >= ParserSize)
        {
            TokenKind = Q3_TOKEN_EOF;
            return;
        }
        const c8 d = ParserSource[ParserIndex++];
        // A slash followed by a blank stands alone as a sign and starts no word.
        if (d == ' ' || d == '\t' || d == '\r')
        {
            TokenKind = Q3_TOKEN_MATH_DIVIDE;
            return;
        }
        if (d == '/')
        {
            while (ParserIndex < ParserSize)
                if (ParserSource[ParserIndex++] == '\n')
                {
                    TokenKind = Q3_TOKEN_COMMENT;
                    return;
                }
            TokenKind = Q3_TOKEN_EOF;
            return;
        }
        if (d == '\n')
        {
            // A lone slash before a line end is no word; the line still ends.
            TokenKind = Q3_TOKEN_EOL;
            return;
        }
        Token.append(d);
        break;
    }
    default:
        Token.append(c);
        break;
    }

    // A word runs to a blank, which it consumes, or to a line feed, which
    // stays for the next token: scripts with bare line feeds read line by
    // line like those with carriage returns.
    while (ParserIndex < ParserSize)
    {
        // Braces and quotes have a meaning only at the start of a token. Inside a word they are
        // plain characters, so "a{" is one word.
        c = ParserSource[ParserIndex];
        if (c == '\n')
        {
            TokenKind = Q3_TOKEN_TOKEN;
            return;
        }
        ++ParserIndex;
        if (c == ' ' || c == '\t' || c == '\r')
        {
            TokenKind = Q3_TOKEN_TOKEN;
            return;
        }
        Token.append(c);
    }
    TokenKind = Q3_TOKEN_EOF;
}

// Splits a script into blocks and calls back once for each finished outer block. The reading
// position is kept in members, so a callback must not start another parse.
void CQ3LevelMesh::parser_parse(const void* data, u32 size, tParserCallback callback)
{
    ParserSource = static_cast<const c8*>(data);
    ParserSize = size;
    ParserIndex = 0;

    // The parser owns this list. Group 0 takes what stands outside the braces, such as a shader's
    // name.
    SVarGroupList* groupList = DUZ_NEW SVarGroupList();
    groupList->VariableGroup.push_back(SVarGroup());
    // active is the group that receives variables, and last the one to return to. For a name, a
    // body and two stages, active goes 0, 1, 2, 1, 3, 1 and back to 0 after the callback.
    u32 active = 0;
    u32 last = 0;
    SVariable entry;

    do
    {
        parser_nextToken();
        switch (TokenKind)
        {
        case Q3_TOKEN_START_LIST:
            groupList->VariableGroup.push_back(SVarGroup());
            last = active;
            active = groupList->VariableGroup.size() - 1;
            // A variable is stored at the end of its line. One still open when a brace comes is
            // dropped, so a shader's name must stand on a line before its brace.
            entry.clear();
            break;
        case Q3_TOKEN_EOL:
            if (entry.isValid())
            {
                groupList->VariableGroup[active].Variables.push_back(entry);
                entry.clear();
            }
            break;
        case Q3_TOKEN_TOKEN:
        case Q3_TOKEN_ENTITY:
            // Names and values are stored in lower case, so that lookups such as "map" or "cull"
            // find them however the script spells them.
            for (u32 i = 0; i < Token.size(); ++i)
                if (Token[i] >= 'A' && Token[i] <= 'Z')
                    Token[i] = static_cast<c8>(Token[i] - 'A' + 'a');
            // The first word of a line is the name, and the others are joined by single spaces.
            // "blendFunc GL_ONE GL_ZERO" is stored as "blendfunc" with the content "gl_one
            // gl_zero".
            if (!entry.isValid())
            {
                entry.name = Token;
                entry.content = "";
            }
            else
            {
                if (entry.content.size())
                    entry.content.append(' ');
                entry.content.append(Token);
            }
            break;
        case Q3_TOKEN_END_LIST:
            // Group 1 is the outer block, so its closing brace ends the whole entry. The brace of
            // a stage only leads back to the group before it.
            if (active == 1)
            {
                (this->*callback)(groupList);
                // The parser gives up its reference here, so a callback that keeps the list must
                // have grabbed it. The new list makes the next block count its groups from 0
                // again.
                groupList->drop();
                groupList = DUZ_NEW SVarGroupList();
                groupList->VariableGroup.push_back(SVarGroup());
                last = 0;
            }
            active = last;
            entry.clear();
            break;
        default:
            break;
        }
    } while (TokenKind != Q3_TOKEN_EOF);

    // The last list holds at most an unfinished block, for which no callback was made.
    groupList->drop();
    // The text belongs to the caller and may be gone after the return, so no pointer to it is
    // kept.
    ParserSource = nullptr;
    ParserSize = 0;
    ParserIndex = 0;
}

void CQ3LevelMesh::scriptcallback_shader(SVarGroupList*& list)
{
    // The first variable outside the braces is the shader's name. A block without one could never
    // be looked up and is left out.
    const SVarGroup& outer = list->VariableGroup[0];
    if (outer.Variables.size() == 0)
        return;
    SShader element;
    // The id is the position in the list. getShader and ShaderIndex both rely on that, so elements
    // must not be removed or reordered one by one.
    element.id = static_cast<s32>(Shader.size());
    element.name = outer.Variables[0].name;
    element.VarGroup = list;
    list->grab();
    Shader.push_back(element);
    // The first shader of a name wins every lookup; a later one keeps its
    // place in the list only.
    ShaderIndex.emplace(element.name.c_str(), static_cast<u32>(element.id));
}

void CQ3LevelMesh::scriptcallback_entity(SVarGroupList*& list)
{
    // An entity is one flat block: the outer group and a single one for its variables. A list with
    // another number of groups is not taken.
    if (list->VariableGroup.size() != 2)
        return;
    SEntity element;
    element.name = list->VariableGroup[1].get("classname");
    // The id records the order in the file. Since getEntityList sorts the list, it need not match
    // the position afterwards.
    element.id = static_cast<s32>(Entity.size());
    element.VarGroup = list;
    // The parser drops its own reference after the callback; this one keeps the variables until
    // ReleaseEntity.
    list->grab();
    Entity.push_back(element);
}

const SShader* CQ3LevelMesh::getShader(u32 index) const
{
    // The state made by setShaderMaterial carries flags above the low 16 bits, and the mask
    // removes them: 0x30005 finds shader 5.
    index &= 0xFFFF;
    return index < Shader.size() ? &Shader[index] : nullptr;
}

const SShader* CQ3LevelMesh::getShader(const c8* filename, bool fileNameIsValid)
{
    // The last argument says that the name comes from the caller, so its path is not held to the
    // check for names taken from level files.
    return lookUpShader(filename, fileNameIsValid, false);
}

const SShader* CQ3LevelMesh::getShaderNamedByFile(const c8* filename, bool fileNameIsValid)
{
    return lookUpShader(filename, fileNameIsValid, true);
}

// Looks the name up, and if it is unknown reads the script that should hold it and looks again.
// The result may be null. Reading a script can move the shaders, so a pointer from an earlier call
// should not be kept across this one.
const SShader* CQ3LevelMesh::lookUpShader(const c8* filename, bool fileNameIsValid, bool nameFromFile)
{
    if (!filename)
        return nullptr;
    core::stringc searchName(filename);
    searchName.replace('\\', '/');

    if (const SShader* known = findShader(searchName))
        return known;

    core::stringc loadFile;
    if (fileNameIsValid)
        loadFile = searchName;
    else
    {
        // The script is named after the folder that holds the texture. In "textures/base/wall" the
        // last slash is at 13 and the one before at 8, so part is "/base" and the script is
        // "scripts/base.shader".
        const s32 end = searchName.findLast('/');
        s32 start = -1;
        const s32 from = end > 0 ? end - 1 : static_cast<s32>(searchName.size()) - 1;
        for (s32 i = from; i >= 0; --i)
            if (searchName[static_cast<u32>(i)] == '/')
            {
                start = i;
                break;
            }
        core::stringc part;
        if (start >= 0 && end - start > 0)
            part = searchName.subString(static_cast<u32>(start), end - start);
        loadFile = core::stringc("scripts") + part + ".shader";
    }

    // A script file is read once, whichever texture names it first.
    if (!ShaderFile.insert(loadFile.c_str()).second)
        return nullptr;
    // Only a name a level file gave is held to the game's folder; the
    // caller's own may be any path.
    if (nameFromFile && !acceptDataName(loadFile, "Q3 shader script name"))
        return nullptr;

    // The name is already entered as read at this point. A script that is missing is therefore
    // looked for only once, until ReleaseShader clears the set.
    if (!FileSystem || !FileSystem->existFile(loadFile))
        return nullptr;
    io::IReadFile* file = FileSystem->createAndOpenFile(loadFile.c_str());
    if (!file)
        return nullptr;

    os::Printer::log("Loaded shader", (loadFile + " for " + filename).c_str(), ELL_INFORMATION);
    const s32 size = file->getSize();
    if (size < 0 || size > kQ3MaxScriptBytes)
    {
        file->drop();
        os::Printer::log("Shader script too large, not read", loadFile.c_str(), ELL_WARNING);
        return nullptr;
    }
    std::vector<c8> text(static_cast<size_t>(size) + 2, 0);
    // Only the bytes really received are parsed. A failed or empty read gives a length of 0 and so
    // adds no shader.
    const s32 got = size ? file->read(text.data(), static_cast<u32>(size)) : 0;
    file->drop();
    parser_parse(text.data(), got > 0 ? static_cast<u32>(got) : 0u, &CQ3LevelMesh::scriptcallback_shader);
    // The script may have been read without defining this name, in which case the result is still
    // null.
    return findShader(searchName);
}

// The pointer leads into the Shader array and stays good only until the next shader is added or
// the list is released.
const SShader* CQ3LevelMesh::findShader(const core::stringc& name) const
{
    const auto found = ShaderIndex.find(name.c_str());
    return found != ShaderIndex.end() ? &Shader[found->second] : nullptr;
}

tQ3EntityList* CQ3LevelMesh::getEntityList()
{
    // Sorted on each call, because a load may have added entities since the last one. The list
    // remains the level's own.
    Entity.sort();
    return &Entity;
}

// The three containers are emptied together: ShaderIndex holds positions in Shader, and a file
// left in ShaderFile would never be read again although its shaders are gone.
void CQ3LevelMesh::ReleaseShader()
{
    for (u32 i = 0; i < Shader.size(); ++i)
        if (Shader[i].VarGroup)
            Shader[i].VarGroup->drop();
    Shader.clear();
    ShaderIndex.clear();
    ShaderFile.clear();
}

void CQ3LevelMesh::ReleaseEntity()
{
    // Gives back the reference that the callback took for each entity. Lists that someone else
    // grabbed live on.
    for (u32 i = 0; i < Entity.size(); ++i)
        if (Entity[i].VarGroup)
            Entity[i].VarGroup->drop();
    Entity.clear();
}

void CQ3LevelMesh::InitShader()
{
    // Emptied first, so that the entry made below gets position 0 and its id fits.
    ReleaseShader();
    SShader element;
    // The reference from creating the list passes to the element without a grab, and ReleaseShader
    // drops it like the others.
    element.VarGroup = DUZ_NEW SVarGroupList();
    SVarGroup group;
    group.Variables.push_back(SVariable("noshader"));
    element.VarGroup->VariableGroup.push_back(group);
    element.name = "noshader";
    element.id = 0;
    Shader.push_back(element);
    ShaderIndex.emplace(element.name.c_str(), 0);
    // Read after the placeholder, so the shaders of scripts start at 1. As the first shader of a
    // name wins, those of the common script go before any of the same name read later.
    getShader("scripts/common.shader", true);
}

} // namespace scene
} // namespace duz
