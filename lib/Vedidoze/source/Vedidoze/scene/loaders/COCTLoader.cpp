/*
 * Turns an ".oct" level into a static mesh and, on a separate call, into light nodes. createMesh
 * compares the header's counts with the bytes left, reads the sections it needs into memory and
 * refuses a bad file before it creates a mesh. Faces then go into buffers by their pair of texture
 * and lightmap, where place 0 on either axis means none. The textures are made next and given to
 * the buffers of their pair, and buffers that end up empty or untextured are taken out.
 * OCTLoadLights parses the file again from its header and uses the same size arithmetic to jump to
 * the light records.
 */
#include "scene/loaders/COCTLoader.h"

#include "core/DuzAlloc.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/ISceneManager.h"
#include "scene/SAnimatedMesh.h"
#include "scene/SMesh.h"
#include "scene/dataFileNames.h"
#include "scene/loaders/CBoundedReader.h"
#include "video/CImage.h"
#include "video/EVideoDriverOptions.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstring>
#include <vector>

namespace duz
{
namespace scene
{

namespace
{

// Bytes per record in the file: a vertex is seven 4-byte floats, a face four 4-byte numbers and 16
// skipped bytes, a texture a 4-byte id and 64 name bytes, a lightmap a 4-byte id and 128 * 128 * 3
// colour bytes. The reads below must consume exactly these amounts, or the sections after them are
// read from the wrong place.
const s64 kOctVertexBytes = 28;
const s64 kOctFaceBytes = 32;
const s64 kOctTextureBytes = 68;
const s64 kOctLightmapBytes = 49156;
const s64 kOctLightBytes = 28;
// Indices are 16-bit, so a buffer can address vertices 0 to 65535.
const u32 kOctMaxBufferVertices = 65536;

struct OctHeader
{
    u32 numVerts = 0, numFaces = 0, numTextures = 0, numLightmaps = 0, numLights = 0;
};

struct OctVert
{
    f32 tc[2] = {0, 0};
    f32 lc[2] = {0, 0};
    f32 pos[3] = {0, 0, 0};
};

struct OctFace
{
    // An id of -1 stands for no texture or no lightmap.
    u32 firstVert = 0, numVerts = 0;
    s32 textureID = -1, lightmapID = -1;
};

bool readOctHeader(CBoundedReader& in, OctHeader& h)
{
    return in.readU32(h.numVerts) && in.readU32(h.numFaces) && in.readU32(h.numTextures) &&
           in.readU32(h.numLightmaps) && in.readU32(h.numLights);
}

//! The bytes of every section after the header, in 64 bits.
s64 octSectionBytes(const OctHeader& h, bool withLights)
{
    // Each count is widened before it is multiplied: 100000 lightmaps already take 4915600000
    // bytes, more than 32 bits hold.
    return static_cast<s64>(h.numVerts) * kOctVertexBytes + static_cast<s64>(h.numFaces) * kOctFaceBytes +
           static_cast<s64>(h.numTextures) * kOctTextureBytes + static_cast<s64>(h.numLightmaps) * kOctLightmapBytes +
           (withLights ? static_cast<s64>(h.numLights) * kOctLightBytes : 0);
}

// Returns null so that a caller can log and leave in one statement. createMesh uses it only before
// the mesh is allocated, so a refusal has nothing to release.
IAnimatedMesh* refuseOct(io::IReadFile* file, const c8* message)
{
    os::Printer::log(message, file->getFileName(), ELL_ERROR);
    return nullptr;
}

} // namespace

COCTLoader::COCTLoader(ISceneManager* smgr, io::IFileSystem* fs) : SceneManager(smgr), FileSystem(fs)
{
    if (FileSystem)
        FileSystem->grab();
}

COCTLoader::~COCTLoader()
{
    if (FileSystem)
        FileSystem->drop();
}

bool COCTLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".oct") != nullptr;
}

IAnimatedMesh* COCTLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;

    CBoundedReader in(file);
    OctHeader header;
    if (!readOctHeader(in, header))
        return refuseOct(file, "OCT file is too short for its header, loading failed!");
    // Bounds the allocations below by the file's real length: a header claiming billions of
    // vertices in a short file stops here.
    if (octSectionBytes(header, true) > in.remaining())
        return refuseOct(file, "OCT file is shorter than its sections, loading failed!");

    std::vector<OctVert> verts(header.numVerts);
    for (OctVert& v : verts)
        if (!(in.readF32(v.tc[0]) && in.readF32(v.tc[1]) && in.readF32(v.lc[0]) && in.readF32(v.lc[1]) &&
              in.readF32(v.pos[0]) && in.readF32(v.pos[1]) && in.readF32(v.pos[2])))
            return refuseOct(file, "OCT file is cut short, loading failed!");

    std::vector<OctFace> faces(header.numFaces);
    for (OctFace& f : faces)
    {
        if (!(in.readU32(f.firstVert) && in.readU32(f.numVerts) && in.readS32(f.textureID) &&
              in.readS32(f.lightmapID) && in.skip(16)))
            return refuseOct(file, "OCT file is cut short, loading failed!");
        // Summed in 64 bits, since in 32 bits a first vertex of 4294967295 and a count of 2 would
        // wrap to 1 and pass. The face loop indexes verts without a further check because of this.
        if (static_cast<u64>(f.firstVert) + f.numVerts > verts.size())
            return refuseOct(file, "OCT face uses vertices the file does not have, loading failed!");
        // -1 becomes place 0 further down, but -2 would become -1 and index outside the slots.
        if (f.textureID < -1 || f.lightmapID < -1)
            return refuseOct(file, "OCT face names a texture or lightmap id below -1, loading failed!");
        // Faces are not split, so this one would not fit even into a fresh buffer.
        if (f.numVerts > kOctMaxBufferVertices)
            return refuseOct(file, "OCT face has more vertices than a buffer holds, loading failed!");
    }

    // Records go to the slot their id names; an id outside the table is a
    // damaged file, not a write past it.
    std::vector<core::stringc> textureNames(header.numTextures);
    for (u32 i = 0; i < header.numTextures; ++i)
    {
        u32 id = 0;
        core::stringc name;
        if (!in.readU32(id) || !in.readFixedString(name, 64))
            return refuseOct(file, "OCT file is cut short, loading failed!");
        if (id >= header.numTextures)
            return refuseOct(file, "OCT texture record has an id outside its table, loading failed!");
        // A repeated id overwrites the earlier name; an id that no record uses leaves its name
        // empty.
        textureNames[id] = name;
    }
    std::vector<std::vector<u8>> lightmaps(header.numLightmaps);
    for (u32 i = 0; i < header.numLightmaps; ++i)
    {
        u32 id = 0;
        if (!in.readU32(id))
            return refuseOct(file, "OCT file is cut short, loading failed!");
        if (id >= header.numLightmaps)
            return refuseOct(file, "OCT lightmap record has an id outside its table, loading failed!");
        // Sized only when a record names it, so an empty vector later tells the pixel loop that
        // the lightmap is missing.
        lightmaps[id].resize(static_cast<size_t>(kOctLightmapBytes - 4));
        if (!in.readBytes(lightmaps[id].data(), kOctLightmapBytes - 4))
            return refuseOct(file, "OCT file is cut short, loading failed!");
    }
    // The light section was measured above; the mesh does not use it.

    const u32 T = header.numTextures;
    const u32 L = header.numLightmaps;
    // One more than each count, for faces without a texture or lightmap. The cap matters because a
    // buffer is created for every pair, used or not.
    const u64 slotCount = static_cast<u64>(T + 1ull) * static_cast<u64>(L + 1ull);
    if (slotCount > (1u << 24))
        return refuseOct(file, "OCT file names too many textures and lightmaps, loading failed!");

    SMesh* mesh = DUZ_NEW SMesh();
    // Per slot, its buffers: the first one, then continuations once one
    // fills up its 16-bit indices.
    std::vector<std::vector<CMeshBuffer<video::S3DVertex2TCoords>*>> slots(static_cast<size_t>(slotCount));
    // The mesh holds the only reference after the drop, and the slots keep bare pointers. They may
    // be followed only until the sweep near the end releases buffers.
    auto newBuffer = [&](size_t slot) {
        auto* buffer = DUZ_NEW CMeshBuffer<video::S3DVertex2TCoords>();
        buffer->Material.setMaterialType(video::EMT_LIGHTMAP);
        buffer->Material.setFlag(video::EMF_LIGHTING, false);
        mesh->addMeshBuffer(buffer);
        buffer->drop();
        slots[slot].push_back(buffer);
        return buffer;
    };
    for (size_t i = 0; i < slots.size(); ++i)
        newBuffer(i);

    for (const OctFace& f : faces)
    {
        // Must come before the three reads below: the range check covers only the vertices the
        // face claims, which may be none.
        if (f.numVerts < 3)
            continue;
        const OctVert& v0 = verts[f.firstVert];
        const OctVert& v1 = verts[f.firstVert + 1];
        const OctVert& v2 = verts[f.firstVert + 2];
        const core::vector3df p0(v0.pos[0], v0.pos[1], v0.pos[2]);
        const core::vector3df p1(v1.pos[0], v1.pos[1], v1.pos[2]);
        const core::vector3df p2(v2.pos[0], v2.pos[1], v2.pos[2]);
        // Out of the face's front: the fan below keeps the corners' turn.
        core::vector3df normal = (p1 - p0).crossProduct(p2 - p0);
        normal.normalize();

        // An id past the table falls back to the last entry, then all shift up by one. With T = 3,
        // the ids -1, 0, 2 and 9 give 0, 1, 3 and 3; with T = 0 every id gives 0.
        const s32 t = (f.textureID < static_cast<s32>(T) - 1 ? f.textureID : static_cast<s32>(T) - 1) + 1;
        const s32 l = (f.lightmapID < static_cast<s32>(L) - 1 ? f.lightmapID : static_cast<s32>(L) - 1) + 1;
        // Lightmaps are the rows: with T = 2, l = 1 and t = 2 give slot 1 * 3 + 2 = 5.
        const size_t slot = static_cast<size_t>(l) * (T + 1) + static_cast<size_t>(t);
        CMeshBuffer<video::S3DVertex2TCoords>* buffer = slots[slot].back();
        // The whole face moves to the new buffer, which takes over as the slot's last.
        if (buffer->getVertexCount() + f.numVerts > kOctMaxBufferVertices)
            buffer = newBuffer(slot);

        const u32 base = buffer->getVertexCount();
        for (u32 k = 0; k < f.numVerts; ++k)
        {
            const OctVert& v = verts[f.firstVert + k];
            video::S3DVertex2TCoords out;
            out.Pos.set(v.pos[0], v.pos[1], v.pos[2]);
            out.Normal = normal;
            out.Color.set(0, 255, 255, 255);
            // Without a texture the material pass below moves the lightmap to stage 0, so its
            // coordinates have to be in the first set.
            if (t == 0)
            {
                out.TCoords.set(v.lc[0], v.lc[1]);
                out.TCoords2.set(0, 0);
            }
            else
            {
                out.TCoords.set(v.tc[0], v.tc[1]);
                out.TCoords2.set(v.lc[0], v.lc[1]);
            }
            buffer->Vertices.push_back(out);
        }
        // Cuts the polygon in a zigzag from both ends, h walking down and w up. Five corners give
        // (4, 0, 1), (4, 1, 3) and (3, 1, 2): n - 2 triangles, all turning the same way.
        u32 h = f.numVerts - 1, w = 0;
        for (u32 k = 0; k + 2 < f.numVerts; ++k)
        {
            const u32 c = (k & 1) ? h - 1 : w + 1;
            buffer->Indices.push_back(static_cast<u16>(base + h));
            buffer->Indices.push_back(static_cast<u16>(base + w));
            buffer->Indices.push_back(static_cast<u16>(base + c));
            if (k & 1)
                --h;
            else
                ++w;
        }
    }

    // Without a driver all textures stay null, so the sweep below removes every buffer and the
    // mesh comes back empty.
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    std::vector<video::ITexture*> textures(T + 1, nullptr);
    std::vector<video::ITexture*> lightTextures(L + 1, nullptr);
    if (driver)
    {
        const core::stringc dir =
            FileSystem ? FileSystem->getFileDir(file->getFileName()) : core::stringc(".");
        for (u32 k = 1; k <= T; ++k)
        {
            core::stringc name = textureNames[k - 1];
            name.replace('\\', '/');
            if (!acceptDataName(name, "OCT texture name"))
                continue;
            // The name as written goes first, then the same name in the level's folder.
            if (FileSystem && FileSystem->existFile(name))
                textures[k] = driver->getTexture(name);
            else
                textures[k] = driver->getTexture(dir + "/" + name);
        }

        // Lightmaps are added with mip maps off; the driver's setting is shared, so the old value
        // is put back after the loop.
        const bool mipMaps = driver->getOption(video::EVDO_CREATE_MIP_MAPS);
        driver->setOption(video::EVDO_CREATE_MIP_MAPS, false);
        video::CImage* image = DUZ_NEW video::CImage(video::ECF_R8G8B8, core::dimension2d<s32>(128, 128));
        for (u32 k = 1; k <= L; ++k)
        {
            const core::stringc name = core::stringc(file->getFileName()) + ".lightmap." + core::stringc(static_cast<s32>(k));
            const std::vector<u8>& bits = lightmaps[k - 1];
            for (u32 x = 0; x < 128; ++x)
                for (u32 y = 0; y < 128; ++y)
                {
                    // A slot that no record named stays black.
                    const size_t at = (static_cast<size_t>(x) * 128 + y) * 3;
                    // x steps by 128 texels and y by one: x = 1, y = 2 starts at byte (128 + 2) *
                    // 3 = 390. Red comes from the third byte and blue from the first.
                    const bool have = bits.size() >= at + 3;
                    image->setPixel(x, y,
                                    video::SColor(255, have ? bits[at + 2] : 0, have ? bits[at + 1] : 0,
                                                  have ? bits[at] : 0));
                }
            lightTextures[k] = driver->addTexture(name.c_str(), image);
        }
        image->drop();
        driver->setOption(video::EVDO_CREATE_MIP_MAPS, mipMaps);
    }

    for (u32 l = 0; l <= L; ++l)
        for (u32 t = 0; t <= T; ++t)
            for (CMeshBuffer<video::S3DVertex2TCoords>* buffer : slots[static_cast<size_t>(l) * (T + 1) + t])
            {
                video::SMaterial& m = buffer->Material;
                m.setTexture(0, textures[t]);
                m.setTexture(1, lightTextures[l]);
                // A lone lightmap moves to stage 0. The lightmap type needs both textures, so a
                // buffer with fewer becomes solid and takes scene lighting again.
                if (!m.getTexture(0))
                {
                    m.setTexture(0, m.getTexture(1));
                    m.setTexture(1, nullptr);
                }
                if (!m.getTexture(0) || !m.getTexture(1))
                {
                    m.setMaterialType(video::EMT_SOLID);
                    m.setFlag(video::EMF_LIGHTING, true);
                }
            }

    // Empty and untextured buffers go in one sweep that keeps the others'
    // order (erasing one at a time would shift the rest for each).
    u32 kept = 0;
    for (u32 i = 0; i < mesh->MeshBuffers.size(); ++i)
    {
        IMeshBuffer* b = mesh->MeshBuffers[i];
        if (b->getVertexCount() == 0 || b->getIndexCount() == 0 || !b->getMaterial().getTexture(0))
            b->drop();
        else
            mesh->MeshBuffers[kept++] = b;
    }
    mesh->MeshBuffers.set_used(kept);
    // Runs after the sweep, so that removed buffers do not count towards the boxes.
    for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
        mesh->getMeshBuffer(i)->recalculateBoundingBox();
    mesh->recalculateBoundingBox();

    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
    animated->Type = EAMT_OCT;
    animated->addMesh(mesh);
    animated->recalculateBoundingBox();
    // The animated mesh keeps its own reference, and the caller receives the one to the animated
    // mesh.
    mesh->drop();
    return animated;
}

// Without rewind the file must already stand at its header, because the counts are read from the
// current position.
void COCTLoader::OCTLoadLights(io::IReadFile* file, ISceneNode* parent, f32 radius, f32 intensityScale, bool rewind)
{
    if (!file || !SceneManager)
        return;
    if (rewind)
        file->seek(0);
    CBoundedReader in(file);
    OctHeader header;
    // The first size includes the lights, to prove they are all there; the second leaves them out,
    // to land on the first light record.
    if (!readOctHeader(in, header) || octSectionBytes(header, true) > in.remaining() ||
        !in.skip(octSectionBytes(header, false)))
    {
        os::Printer::log("OCT file is cut short, no lights loaded.", file->getFileName(), ELL_ERROR);
        return;
    }
    for (u32 i = 0; i < header.numLights; ++i)
    {
        f32 pos[3], colour[3];
        u32 intensity = 0;
        if (!(in.readF32(pos[0]) && in.readF32(pos[1]) && in.readF32(pos[2]) && in.readF32(colour[0]) &&
              in.readF32(colour[1]) && in.readF32(colour[2]) && in.readU32(intensity)))
            return;
        // Brightness goes into the colour, which may exceed 1; the radius is the same for all
        // lights.
        const f32 I = static_cast<f32>(intensity) * intensityScale;
        // The mesh keeps the file's axes, so its lights do too.
        SceneManager->addLightSceneNode(parent, core::vector3df(pos[0], pos[1], pos[2]),
                                        video::SColorf(colour[0] * I, colour[1] * I, colour[2] * I, 1.0f), radius,
                                        -1);
    }
}

} // namespace scene
} // namespace duz
