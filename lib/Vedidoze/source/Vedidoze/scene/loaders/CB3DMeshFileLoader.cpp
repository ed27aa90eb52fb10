/*
 * Parses a tree of length-prefixed chunks into a skinned mesh. createMesh sets the file, mesh and
 * reader members for one call, and load then walks the chunks recursively: each reader loops while
 * chunkLasts holds, pushes child headers on B3dStack and pops its own entry when done. Data flows
 * through shared tables, so order in the file matters: textures before the brushes that index
 * them, brushes before meshes, vertices before triangles, and triangles before the bone weights
 * that look up where each vertex was placed. A false from a reader travels up unchanged and the
 * half-built mesh is dropped.
 */
#include "scene/loaders/CB3DMeshFileLoader.h"

#include "core/DuzAlloc.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CSkinnedMesh.h"
#include "scene/ISceneManager.h"
#include "scene/dataFileNames.h"
#include "scene/loaders/CBoundedReader.h"
#include "video/EVideoDriverOptions.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace duz
{
namespace scene
{

namespace
{

// A colour channel of the file (0 to 1) as a byte, held to 0-255 rather
// than wrapped.
u32 b3dColourByte(f32 value)
{
    const f32 scaled = value * 255.0f;
    // Written as a negated comparison so that a NaN from the file also gives 0 instead of reaching
    // the cast, where its conversion would be undefined.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127.
    return static_cast<u32>(scaled);
}

} // namespace

// The manager is kept as a plain pointer with no reference taken. It may be null, in which case
// loadTextures returns early and materials stay without textures.
CB3DMeshFileLoader::CB3DMeshFileLoader(ISceneManager* smgr) : SceneManager(smgr) {}

bool CB3DMeshFileLoader::isALoadableFileExtension(const c8* filename) const
{
    return filename && std::strstr(filename, ".b3d");
}

IAnimatedMesh* CB3DMeshFileLoader::createMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    B3DFile = file;
    AnimatedMesh = DUZ_NEW CSkinnedMesh();
    ShowWarning = true;
    // The reader lives on this stack frame, so the member pointing at it is valid only until this
    // call returns and is reset below. The helpers that read must not be used outside a load.
    CBoundedReader reader(file);
    Reader = &reader;
    const bool loaded = load();
    // Runs on success and failure alike, so no chunk, brush or vertex of this file is still in the
    // tables when the next one is loaded.
    clearTables();
    Reader = nullptr;
    CSkinnedMesh* mesh = AnimatedMesh;
    AnimatedMesh = nullptr;
    B3DFile = nullptr;
    if (!loaded)
    {
        // The mesh was created here and nobody else has been given it, so a failed load must let
        // go of it.
        mesh->drop();
        return nullptr;
    }
    // Called only after the whole tree has been read, since joints, weights and keys are still
    // being added until then.
    mesh->finalize();
    return mesh;
}

void CB3DMeshFileLoader::clearTables()
{
    B3dStack.clear();
    Materials.clear();
    Textures.clear();
    AnimatedVertices_VertexID.clear();
    AnimatedVertices_BufferID.clear();
    BaseVertices.clear();
}

bool CB3DMeshFileLoader::failLoad(const c8* message) const
{
    // Always returns false, so that a reader can log and give up in a single return statement.
    os::Printer::log(message, B3DFile ? B3DFile->getFileName() : "", ELL_ERROR);
    return false;
}

// ---- chunks and fields ----

s64 CB3DMeshFileLoader::chunkEnd() const
{
    const SB3dChunk& c = B3dStack.getLast();
    return c.startposition + c.length;
}

bool CB3DMeshFileLoader::chunkLasts() const
{
    // The empty test has to come first, because chunkEnd looks at the last stack entry. Readers
    // ask this before each record or child chunk, not before each field.
    return !B3dStack.empty() && Reader->tell() < chunkEnd() && !Reader->atEnd();
}

bool CB3DMeshFileLoader::pushChunk()
{
    SB3dChunk chunk;
    // Taken before the header is read, so that start plus length is the end of the chunk: a header
    // at 12 with a stored size of 100 gives length 108 and an end at 120.
    const s64 start = Reader->tell();
    s32 size = 0;
    if (!Reader->readBytes(chunk.name, 4) || !Reader->readS32(size))
        return failLoad("B3dMeshLoader: file ends inside a chunk header");
    chunk.startposition = start;
    // The stored size leaves out the 8 header bytes. Widening before the addition keeps a size
    // near the 32-bit limit from wrapping.
    chunk.length = static_cast<s64>(size) + 8;
    if (size < 0)
        return failLoad("B3dMeshLoader: chunk with a negative size");
    if (B3dStack.empty())
    {
        // The whole file: read as far as it goes.
        if (chunk.startposition + chunk.length > Reader->size())
            chunk.length = Reader->size() - chunk.startposition;
    }
    else if (chunk.startposition + chunk.length > chunkEnd())
        return failLoad("B3dMeshLoader: chunk runs past the chunk around it");
    // Pushed only once every check has passed, so each entry on the stack lies within the one
    // below it. A matching erase or skipChunk must follow for every nested chunk.
    B3dStack.push_back(chunk);
    return true;
}

void CB3DMeshFileLoader::skipChunk()
{
    // Goes to the end wherever the position is inside the chunk, so an unknown chunk needs no
    // knowledge of its contents. The end must be worked out before the entry is erased.
    Reader->seek(chunkEnd() < Reader->size() ? chunkEnd() : Reader->size());
    B3dStack.erase(B3dStack.size() - 1);
}

bool CB3DMeshFileLoader::readString(core::stringc& out)
{
    if (!Reader->readZeroTerminated(out))
        return failLoad("B3dMeshLoader: file ends inside a name");
    return true;
}

bool CB3DMeshFileLoader::readFloats(f32* out, u32 count)
{
    // Stops at the first value that cannot be read, leaving the earlier ones already written to
    // out. Callers return false at once and do not use them.
    for (u32 i = 0; i < count; ++i)
        if (!Reader->readF32(out[i]))
            return failLoad("B3dMeshLoader: file ends inside a chunk");
    return true;
}

bool CB3DMeshFileLoader::readS32(s32& out)
{
    if (!Reader->readS32(out))
        return failLoad("B3dMeshLoader: file ends inside a chunk");
    return true;
}

s32 CB3DMeshFileLoader::brushIndex(s32 id) const
{
    // Tested against the brushes read so far, so with three in the table 0 to 2 pass and
    // everything else becomes -1. Callers then need only one test before indexing.
    return id >= 0 && static_cast<u32>(id) < Materials.size() ? id : -1;
}

core::stringc CB3DMeshFileLoader::stripPathFromString(const core::stringc& path, bool directory) const
{
    // Finds the last separator of either kind. For "models/ninja/a.b3d" it is at 12, so the folder
    // is the first 13 characters, slash included, and the name is "a.b3d". Without a separator the
    // folder is empty and the name is the whole path.
    s32 slash = -1;
    for (u32 i = 0; i < path.size(); ++i)
        if (path[i] == '/' || path[i] == '\\')
            slash = static_cast<s32>(i);
    if (directory)
        return slash < 0 ? core::stringc() : path.subString(0, slash + 1);
    return slash < 0 ? path : path.subString(static_cast<u32>(slash + 1), path.size() - static_cast<u32>(slash + 1));
}

// ---- the file ----

bool CB3DMeshFileLoader::load()
{
    B3dStack.clear();
    // The root chunk pushed next stays on the stack for the whole load, and clearTables removes it
    // afterwards.
    NormalsInFile = false;
    if (!pushChunk())
        return false;
    if (std::strncmp(B3dStack.getLast().name, "BB3D", 4) != 0)
    {
        os::Printer::log("File is not a b3d file. Loading failed (No header found)", B3DFile->getFileName(), ELL_ERROR);
        return false;
    }
    s32 version = 0;
    if (!readS32(version))
        return false;
    while (chunkLasts())
    {
        if (!pushChunk())
            return false;
        // Points into the stack's own storage, which a later push may move, so it is compared only
        // before a reader is called.
        const c8* name = B3dStack.getLast().name;
        bool ok = true;
        if (!std::strncmp(name, "TEXS", 4))
            ok = readChunkTEXS();
        else if (!std::strncmp(name, "BRUS", 4))
            ok = readChunkBRUS();
        else if (!std::strncmp(name, "NODE", 4))
            ok = readChunkNODE(nullptr, 1);
        else
        {
            os::Printer::log("Unknown chunk found in mesh base - skipping");
            skipChunk();
        }
        if (!ok)
            return false;
    }
    return true;
}

bool CB3DMeshFileLoader::readChunkTEXS()
{
    const core::stringc folder = stripPathFromString(B3DFile->getFileName(), true);
    while (chunkLasts())
    {
        SB3dTexture texture;
        core::stringc name;
        if (!readString(name) || !readS32(texture.Flags) || !readS32(texture.Blend))
            return false;
        f32 values[5];
        if (!readFloats(values, 5))
            return false;
        // Only the base name counts, beside the model; ".." names no file.
        if (dataBaseName(name).size())
            texture.TextureName = folder + stripPathFromString(name, false);
        texture.Xpos = values[0];
        texture.Ypos = values[1];
        texture.Xscale = values[2];
        texture.Yscale = values[3];
        texture.Angle = values[4];
        // Stored even when its name was refused, because brushes refer to textures by position and
        // a gap would shift every later id. loadTextures passes over the nameless entry.
        Textures.push_back(texture);
    }
    // The loop ends only when the position has reached the end of the chunk or of the file, so the
    // entry can be dropped without a seek.
    B3dStack.erase(B3dStack.size() - 1);
    return true;
}

bool CB3DMeshFileLoader::readChunkBRUS()
{
    s32 stored = 0;
    if (!readS32(stored))
        return false;
    // A negative count turns into a huge one here and is caught by the size test in the loop: -1
    // becomes 4294967295, whose ids no chunk could hold.
    const u32 count = static_cast<u32>(stored);
    const u32 used = count <= 4 ? count : 4;
    // Ids beyond the four slots must still be read, or the next brush would start in the middle of
    // them. With a count of 6, four are kept and two are read and dropped.
    const u32 extra = count > 4 ? count - 4 : 0;
    // A chunk with a count and no brush at all is valid; only a brush that
    // is there must hold its ids, so a count the rest cannot back is a lie.
    while (chunkLasts())
    {
        if (static_cast<s64>(count) * 4 > chunkEnd() - Reader->tell())
            return failLoad("B3dMeshLoader: brush texture count runs past its chunk");
        core::stringc name;
        if (!readString(name))
            return false;
        SB3dMaterial brush;
        f32 values[5];
        if (!readFloats(values, 5) || !readS32(brush.blend) || !readS32(brush.fx))
            return false;
        brush.red = values[0];
        brush.green = values[1];
        brush.blue = values[2];
        brush.alpha = values[3];
        brush.shininess = values[4];
        for (u32 i = 0; i < used; ++i)
        {
            s32 id = -1;
            if (!readS32(id))
                return false;
            // An id that names no texture read so far becomes -1, so every later use of a slot as
            // an index needs only the test against -1.
            brush.Textures[i] = id >= 0 && static_cast<u32>(id) < Textures.size() ? id : -1;
        }
        for (u32 i = 0; i < extra; ++i)
        {
            s32 id = -1;
            if (!readS32(id))
                return false;
            if (ShowWarning && id != -1)
            {
                os::Printer::log("Too many textures used in one material", B3DFile->getFileName(), ELL_WARNING);
                ShowWarning = false;
            }
        }
        // Bit 65536 on the first texture makes it trade places with the second. This comes before
        // the packing and the choice of material type, both of which depend on the slot order.
        if (brush.Textures[0] != -1 && (Textures[static_cast<u32>(brush.Textures[0])].Flags & 65536))
        {
            const s32 t = brush.Textures[0];
            brush.Textures[0] = brush.Textures[1];
            brush.Textures[1] = t;
        }
        // Moves empty slots behind the filled ones while keeping the order of the filled ones.
        // With four used, {-1, 5, -1, 7} becomes {-1, 5, 7, -1} and then {5, 7, -1, -1}. A count
        // of 0 never enters the loop, so i - 1 cannot wrap.
        for (u32 i = used; i >= 1; --i)
            for (u32 j = i - 1; j + 1 < used; ++j)
                if (brush.Textures[j + 1] != -1 && brush.Textures[j] == -1)
                {
                    brush.Textures[j] = brush.Textures[j + 1];
                    brush.Textures[j + 1] = -1;
                }

        video::SMaterial& m = brush.Material;
        // Pointers into the texture table are fine here because nothing is added to it while
        // brushes are read.
        const SB3dTexture* slot0 = brush.Textures[0] != -1 ? &Textures[static_cast<u32>(brush.Textures[0])] : nullptr;
        const SB3dTexture* slot1 = brush.Textures[1] != -1 ? &Textures[static_cast<u32>(brush.Textures[1])] : nullptr;
        if (slot1)
        {
            if (brush.alpha == 1.0f)
            {
                m.setMaterialType(slot1->Blend == 5 ? video::EMT_LIGHTMAP_M2 : video::EMT_LIGHTMAP);
                m.setFlag(video::EMF_LIGHTING, false);
            }
            else
            {
                m.setMaterialType(video::EMT_TRANSPARENT_VERTEX_ALPHA);
                // Depth writes go off for the blended types, since a see-through surface that
                // wrote depth would hide whatever is drawn behind it later.
                m.setFlag(video::EMF_ZWRITE_ENABLE, false);
            }
        }
        else if (slot0)
        {
            // The order of the tests ranks the flags: 2 beats 4, which beats 64 and 128, so flags
            // of 6 give the blended type. The brush's alpha decides only when none of them is set.
            if (slot0->Flags & 2)
            {
                m.setMaterialType(video::EMT_TRANSPARENT_ALPHA_CHANNEL);
                m.setFlag(video::EMF_ZWRITE_ENABLE, false);
            }
            else if (slot0->Flags & 4)
                m.setMaterialType(video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF);
            else if (slot0->Flags & (64 | 128))
                m.setMaterialType(video::EMT_SPHERE_MAP);
            else if (brush.alpha == 1.0f)
                m.setMaterialType(video::EMT_SOLID);
            else
            {
                m.setMaterialType(video::EMT_TRANSPARENT_VERTEX_ALPHA);
                m.setFlag(video::EMF_ZWRITE_ENABLE, false);
            }
        }
        else if (brush.alpha == 1.0f)
            m.setMaterialType(video::EMT_SOLID);
        else
        {
            m.setMaterialType(video::EMT_TRANSPARENT_VERTEX_ALPHA);
            m.setFlag(video::EMF_ZWRITE_ENABLE, false);
        }
        // The colour takes alpha first while the file stores it last.
        const video::SColor diffuse(b3dColourByte(brush.alpha), b3dColourByte(brush.red), b3dColourByte(brush.green),
                                    b3dColourByte(brush.blue));
        m.setDiffuseColor(diffuse);
        if (brush.fx & 1)
        {
            m.setAmbientColor(video::SColor(255, 255, 255, 255));
            m.setFlag(video::EMF_LIGHTING, false);
        }
        else
            m.setAmbientColor(diffuse);
        if (brush.fx & 4)
            m.setFlag(video::EMF_GOURAUD_SHADING, false);
        if (brush.fx & 16)
            m.setFlag(video::EMF_BACK_FACE_CULLING, false);
        m.setShininess(brush.shininess);
        // The table gets a copy, so everything set through m must be in place by now.
        Materials.push_back(brush);
    }
    B3dStack.erase(B3dStack.size() - 1);
    return true;
}

bool CB3DMeshFileLoader::readChunkNODE(ISkinnedMesh::SJoint* parent, u32 depth)
{
    // Each level of nodes is a level of recursion, so the limit bounds the call stack. Root nodes
    // come in as depth 1, which lets 256 levels through and refuses the next.
    if (depth > kMaxNodeDepth)
        return failLoad("B3dMeshLoader: nodes nested too deep");
    core::stringc name;
    f32 values[10];
    if (!readString(name) || !readFloats(values, 10))
        return false;
    ISkinnedMesh::SJoint* joint = AnimatedMesh->createJoint(parent);
    joint->Name = name;
    const core::vector3df position(values[0], values[1], values[2]);
    const core::vector3df scale(values[3], values[4], values[5]);
    // The file's first rotation number goes last in the constructor. readChunkKEYS reorders its
    // rotations the same way, and the two must agree or the joint would turn differently once
    // animated.
    const core::quaternion rotation(values[7], values[8], values[9], values[6]);
    joint->Animatedposition = position;
    joint->Animatedscale = scale;
    joint->Animatedrotation = rotation;

    core::matrix4 translationMatrix;
    translationMatrix.setTranslation(position);
    core::matrix4 scaleMatrix;
    scaleMatrix.setScale(scale);
    joint->LocalMatrix = translationMatrix * rotation.getMatrix() * scaleMatrix;
    // Must be set before the child chunks are read: child nodes multiply their own matrix onto it,
    // and readChunkVRTS uses it to move vertices into model space.
    joint->GlobalMatrix = parent ? parent->GlobalMatrix * joint->LocalMatrix : joint->LocalMatrix;

    while (chunkLasts())
    {
        if (!pushChunk())
            return false;
        const c8* chunk = B3dStack.getLast().name;
        bool ok = true;
        if (!std::strncmp(chunk, "NODE", 4))
            ok = readChunkNODE(joint, depth + 1);
        else if (!std::strncmp(chunk, "MESH", 4))
            ok = readChunkMESH(joint);
        else if (!std::strncmp(chunk, "BONE", 4))
            ok = readChunkBONE(joint);
        else if (!std::strncmp(chunk, "KEYS", 4))
            ok = readChunkKEYS(joint);
        else if (!std::strncmp(chunk, "ANIM", 4))
            ok = readChunkANIM();
        else
        {
            os::Printer::log("Unknown chunk found in node chunk - skipping");
            skipChunk();
        }
        if (!ok)
            return false;
    }
    B3dStack.erase(B3dStack.size() - 1);
    return true;
}

bool CB3DMeshFileLoader::readChunkMESH(ISkinnedMesh::SJoint* joint)
{
    // The vertex tables are shared by all meshes of the file, while triangle ids start again at 0
    // in each mesh. This offset joins the two.
    const s32 vertexStart = static_cast<s32>(BaseVertices.size());
    s32 brushId = -1;
    if (!readS32(brushId))
        return false;
    brushId = brushIndex(brushId);
    // Reset for each mesh, so that normals found in an earlier one do not stop computeNormals from
    // running here.
    NormalsInFile = false;
    while (chunkLasts())
    {
        if (!pushChunk())
            return false;
        const c8* chunk = B3dStack.getLast().name;
        if (!std::strncmp(chunk, "VRTS", 4))
        {
            if (!readChunkVRTS(joint))
                return false;
        }
        else if (!std::strncmp(chunk, "TRIS", 4))
        {
            // Every triangle chunk gets a buffer of its own, which is why the index passed on is
            // that of the last buffer.
            SSkinMeshBuffer* buffer = AnimatedMesh->createBuffer();
            if (brushId != -1)
            {
                // Textures go into the table's material first, as the buffer takes a copy of it.
                // This brush is the mesh's default, and one named by the triangle chunk replaces
                // it in readChunkTRIS.
                loadTextures(Materials[static_cast<u32>(brushId)]);
                buffer->Material = Materials[static_cast<u32>(brushId)].Material;
            }
            if (!readChunkTRIS(buffer, AnimatedMesh->getMeshBuffers().size() - 1, vertexStart))
                return false;
            // Needs the indices and vertices that readChunkTRIS has just added, so it cannot run
            // any earlier.
            if (!NormalsInFile)
                computeNormals(buffer, vertexStart);
        }
        else
        {
            os::Printer::log("Unknown chunk found in mesh - skipping");
            skipChunk();
        }
    }
    B3dStack.erase(B3dStack.size() - 1);
    return true;
}

void CB3DMeshFileLoader::computeNormals(SSkinMeshBuffer* buffer, s32 vertexStart)
{
    const u32 vertices = buffer->getVertexCount();
    // Written as i + 2 < count because count - 2 would wrap for an empty buffer.
    for (u32 i = 0; i + 2 < buffer->getIndexCount(); i += 3)
    {
        const u16 a = buffer->Indices[i], b = buffer->Indices[i + 1], c = buffer->Indices[i + 2];
        if (a >= vertices || b >= vertices || c >= vertices)
            continue;
        const core::vector3df p1 = buffer->getPosition(a);
        // Out of the triangle's front, the side it turns clockwise seen from.
        core::vector3df normal = (buffer->getPosition(b) - p1).crossProduct(buffer->getPosition(c) - p1);
        // A triangle without area has a zero normal, which stays zero and adds nothing. The others
        // are brought to length 1, so a large face weighs no more than a small one at a shared
        // corner.
        if (normal.getLengthSQ() != 0)
            normal.normalize();
        buffer->getNormal(a) += normal;
        buffer->getNormal(b) += normal;
        buffer->getNormal(c) += normal;
    }
    for (u32 l = 0; l < vertices; ++l)
    {
        core::vector3df& normal = buffer->getNormal(l);
        if (normal.getLengthSQ() != 0)
            normal.normalize();
        const u32 base = static_cast<u32>(vertexStart) + l;
        if (base < BaseVertices.size())
            BaseVertices[base].Normal = normal;
    }
}

bool CB3DMeshFileLoader::readChunkVRTS(ISkinnedMesh::SJoint* joint)
{
    s32 flags = 0, sets = 0, perSet = 0;
    if (!readS32(flags) || !readS32(sets) || !readS32(perSet))
        return false;
    // The limits match the coords array below: two sets of up to three floats, the second starting
    // at element 3. They also keep the product in the record size small.
    if (sets > 2 || perSet > 3 || sets < 0 || perSet < 0)
        return failLoad("tex_coord_sets or tex_coord_set_size too big");
    // Floats per vertex, at least 3, so the division below is never by zero. Flags 3 with two sets
    // of two give 3 + 3 + 4 + 4 = 14; ten such vertices make a chunk of 8 + 12 + 560 = 580 bytes,
    // and 145 / 14 + 1 reserves room for 11.
    const u32 floats = 3 + ((flags & 1) ? 3 : 0) + ((flags & 2) ? 4 : 0) + static_cast<u32>(sets * perSet);
    // The chunk fits its parent, so its length backs the room reserved.
    const u32 room = static_cast<u32>((B3dStack.getLast().length / 4) / floats) + 1;
    BaseVertices.reallocate(BaseVertices.size() + room);
    AnimatedVertices_VertexID.reallocate(AnimatedVertices_VertexID.size() + room);
    AnimatedVertices_BufferID.reallocate(AnimatedVertices_BufferID.size() + room);

    while (chunkLasts())
    {
        f32 position[3];
        f32 normal[3] = {0, 0, 0};
        f32 colour[4] = {1, 1, 1, 1};
        f32 coords[6] = {0, 0, 0, 0, 0, 0};
        if (!readFloats(position, 3))
            return false;
        if ((flags & 1) && !readFloats(normal, 3))
            return false;
        // Set only once a vertex has really brought a normal, so an empty chunk with the flag does
        // not count as having them.
        if (flags & 1)
            NormalsInFile = true;
        if ((flags & 2) && !readFloats(colour, 4))
            return false;
        for (s32 s = 0; s < sets; ++s)
            if (!readFloats(coords + s * 3, static_cast<u32>(perSet)))
                return false;
        core::vector2df tc1(0, 0), tc2(0, 0);
        // Sets with fewer than two numbers are still read to keep the position right, but their
        // coordinates stay at zero.
        if (sets >= 1 && perSet >= 2)
            tc1 = core::vector2df(coords[0], coords[1]);
        if (sets >= 2 && perSet >= 2)
            tc2 = core::vector2df(coords[3], coords[4]);

        core::vector3df pos(position[0], position[1], position[2]);
        core::vector3df nor(normal[0], normal[1], normal[2]);
        // The position takes the joint's whole matrix, the normal only its rotation part, because
        // a direction must not be shifted by the translation.
        joint->GlobalMatrix.transformVect(pos);
        joint->GlobalMatrix.rotateVect(nor);
        const video::SColor c(b3dColourByte(colour[3]), b3dColourByte(colour[0]), b3dColourByte(colour[1]),
                              b3dColourByte(colour[2]));
        BaseVertices.push_back(video::S3DVertex2TCoords(pos, nor, c, tc1, tc2));
        // The two link tables grow in step with BaseVertices, one entry each per vertex. -1 means
        // that no buffer holds the vertex yet.
        AnimatedVertices_VertexID.push_back(-1);
        AnimatedVertices_BufferID.push_back(-1);
    }
    B3dStack.erase(B3dStack.size() - 1);
    return true;
}

bool CB3DMeshFileLoader::readChunkTRIS(SSkinMeshBuffer* buffer, u32 bufferIndex, s32 vertexStart)
{
    s32 brushId = -1;
    if (!readS32(brushId))
        return false;
    brushId = brushIndex(brushId);
    const SB3dMaterial* brush = nullptr;
    if (brushId != -1)
    {
        loadTextures(Materials[static_cast<u32>(brushId)]);
        buffer->Material = Materials[static_cast<u32>(brushId)].Material;
        // Stays null when the chunk names no brush, and then the vertices keep the colours and
        // coordinates of the file. The pointer holds because no brush is added during this chunk.
        brush = &Materials[static_cast<u32>(brushId)];
    }
    // An upper bound: each index takes four bytes of the chunk, and the header and brush id only
    // make the estimate larger.
    buffer->Indices.reallocate(buffer->Indices.size() + static_cast<u32>(B3dStack.getLast().length / 4) + 1);

    bool shared = false;
    while (chunkLasts())
    {
        // The file's ids count from the mesh's first vertex; summed wide, so
        // an id near the top of its range is out of range, not wrapped.
        s64 ids[3];
        for (s64& id : ids)
        {
            s32 stored = 0;
            if (!readS32(stored))
                return false;
            id = static_cast<s64>(stored) + vertexStart;
        }
        for (s64 id : ids)
        {
            if (id < 0 || id >= static_cast<s64>(AnimatedVertices_VertexID.size()))
                return failLoad("Illegal vertex index found");
            const u32 v = static_cast<u32>(id);
            // A vertex already placed in another buffer loses that link and is copied into this
            // one. The tables can name only one place per vertex, so bone weights read later reach
            // the newest copy alone.
            if (AnimatedVertices_VertexID[v] != -1 && AnimatedVertices_BufferID[v] != static_cast<s32>(bufferIndex))
            {
                AnimatedVertices_VertexID[v] = -1;
                AnimatedVertices_BufferID[v] = -1;
                shared = true;
            }
            if (AnimatedVertices_VertexID[v] == -1)
            {
                // Tested before adding, so the highest position handed out is 65535 and the cast
                // to u16 below loses nothing.
                if (buffer->getVertexCount() >= kMaxBufferVertices)
                    return failLoad("B3dMeshLoader: more vertices in one buffer than 16-bit indices reach");
                const video::S3DVertex2TCoords& base = BaseVertices[v];
                // The buffer changes to the vertex type with two coordinate pairs only when a
                // vertex needs it, and the type is looked at again for each vertex to pick the
                // right array.
                if (base.TCoords2.X != 0 || base.TCoords2.Y != 0)
                    buffer->MoveTo_2TCoords();
                if (buffer->VertexType == video::EVT_2TCOORDS)
                    buffer->Vertices_2TCoords.push_back(base);
                else
                    buffer->Vertices_Standard.push_back(video::S3DVertex(base.Pos, base.Normal, base.Color, base.TCoords));
                // Remembers the position in the buffer, so later corners using the same vertex
                // share it. With a vertexStart of 100, file id 5 is table entry 105; if it is the
                // buffer's first vertex, it is stored as 0 and the index written is 0.
                AnimatedVertices_VertexID[v] = static_cast<s32>(buffer->getVertexCount()) - 1;
                AnimatedVertices_BufferID[v] = static_cast<s32>(bufferIndex);
                if (brush)
                {
                    video::S3DVertex* added = buffer->getVertex(buffer->getVertexCount() - 1);
                    // Only a fully opaque vertex takes the brush's alpha; one with its own
                    // transparency keeps it. The change is made to the buffer's copy, so the base
                    // vertex stays as read for other buffers.
                    if (added->Color.getAlpha() == 255)
                        added->Color.setAlpha(b3dColourByte(brush->alpha));
                    if (brush->Textures[0] != -1)
                    {
                        const SB3dTexture& t = Textures[static_cast<u32>(brush->Textures[0])];
                        added->TCoords.X *= t.Xscale;
                        added->TCoords.Y *= t.Yscale;
                    }
                }
            }
        }
        // Indices are written in a second pass, after all three corners have passed the checks and
        // have a place in the buffer.
        for (s64 id : ids)
            buffer->Indices.push_back(static_cast<u16>(AnimatedVertices_VertexID[static_cast<u32>(id)]));
    }
    if (shared)
        os::Printer::log("B3dMeshLoader: Warning, different meshbuffers linking to the same vertex, this will cause "
                         "problems with animated meshes");
    B3dStack.erase(B3dStack.size() - 1);
    return true;
}

bool CB3DMeshFileLoader::readChunkBONE(ISkinnedMesh::SJoint* joint)
{
    if (B3dStack.getLast().length > 8)
    {
        while (chunkLasts())
        {
            s32 id = 0;
            f32 strength = 0;
            if (!readS32(id) || !readFloats(&strength, 1))
                return false;
            ISkinnedMesh::SVertexWeight* weight = AnimatedMesh->createWeight(joint);
            weight->strength = strength;
            // A vertex has a link only once a triangle chunk has placed it, so weights that come
            // before the triangles, or for vertices no triangle uses, end up in the branch below.
            const bool linked = id >= 0 && static_cast<u32>(id) < AnimatedVertices_VertexID.size() &&
                                AnimatedVertices_VertexID[static_cast<u32>(id)] != -1;
            if (!linked)
            {
                // Strength 0: the mesh drops the weight rather than pull a
                // vertex that may not exist.
                os::Printer::log("B3dMeshLoader: Weight has bad vertex id (no link to meshbuffer index found)");
                weight->buffer_id = 0;
                weight->vertex_id = 0;
                weight->strength = 0;
            }
            else
            {
                weight->vertex_id = static_cast<u32>(AnimatedVertices_VertexID[static_cast<u32>(id)]);
                weight->buffer_id = static_cast<u16>(AnimatedVertices_BufferID[static_cast<u32>(id)]);
            }
        }
    }
    B3dStack.erase(B3dStack.size() - 1);
    return true;
}

bool CB3DMeshFileLoader::readChunkKEYS(ISkinnedMesh::SJoint* joint)
{
    s32 flags = 0;
    if (!readS32(flags))
        return false;
    // The flags are read once and fix the layout of every record in the chunk: a frame number,
    // then position, scale and rotation in that order, each only if its bit is set. With flags 5 a
    // record is 4 + 12 + 16 = 32 bytes.
    while (chunkLasts())
    {
        s32 frame = 0;
        if (!readS32(frame))
            return false;
        f32 values[4];
        if (flags & 1)
        {
            if (!readFloats(values, 3))
                return false;
            ISkinnedMesh::SPositionKey* k = AnimatedMesh->createPositionKey(joint);
            k->frame = static_cast<f32>(frame);
            k->position = core::vector3df(values[0], values[1], values[2]);
        }
        if (flags & 2)
        {
            if (!readFloats(values, 3))
                return false;
            ISkinnedMesh::SScaleKey* k = AnimatedMesh->createScaleKey(joint);
            k->frame = static_cast<f32>(frame);
            k->scale = core::vector3df(values[0], values[1], values[2]);
        }
        if (flags & 4)
        {
            if (!readFloats(values, 4))
                return false;
            ISkinnedMesh::SRotationKey* k = AnimatedMesh->createRotationKey(joint);
            k->frame = static_cast<f32>(frame);
            k->rotation = core::quaternion(values[1], values[2], values[3], values[0]);
        }
    }
    B3dStack.erase(B3dStack.size() - 1);
    return true;
}

bool CB3DMeshFileLoader::readChunkANIM()
{
    s32 flags = 0, frames = 0;
    f32 fps = 0;
    if (!readS32(flags) || !readS32(frames) || !readFloats(&fps, 1))
        return false;
    B3dStack.erase(B3dStack.size() - 1);
    return true;
}

void CB3DMeshFileLoader::loadTextures(SB3dMaterial& material) const
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    // Both options belong to the driver and affect other users of it, so they are saved here and
    // put back at the end. A return added between the two would leave them changed.
    const bool always32 = driver->getOption(video::EVDO_ALWAYS_32_BIT);
    const bool mipMaps = driver->getOption(video::EVDO_CREATE_MIP_MAPS);
    driver->setOption(video::EVDO_ALWAYS_32_BIT, true);
    for (u32 i = 0; i < 4; ++i)
    {
        if (material.Textures[i] == -1)
            continue;
        const SB3dTexture& record = Textures[static_cast<u32>(material.Textures[i])];
        // A slot that already has its texture is passed over, so a brush shared by many triangle
        // chunks does not ask the driver for it each time.
        if (record.TextureName.size() == 0 || material.Material.getTexture(i))
            continue;
        // Set for each texture before it is requested, since bit 8 of its flags decides whether it
        // gets mip maps.
        driver->setOption(video::EVDO_CREATE_MIP_MAPS, (record.Flags & 8) != 0);
        video::ITexture* texture = driver->getTexture(record.TextureName.c_str());
        material.Material.setTexture(i, texture);
        if (texture)
        {
            if (record.Flags & 16)
                texture->setWrapS(video::ETW_CLAMP);
            if (record.Flags & 32)
                texture->setWrapT(video::ETW_CLAMP);
        }
    }
    driver->setOption(video::EVDO_CREATE_MIP_MAPS, mipMaps);
    driver->setOption(video::EVDO_ALWAYS_32_BIT, always32);
}

} // namespace scene
} // namespace duz
