// Reads Blitz3D models (".b3d"): a tree of tagged chunks of textures,
// brushes and nodes, each node a joint that may carry a mesh, bone weights
// and keys, into a skinned mesh. Every chunk must fit its parent; every
// count is held against the bytes there before anything is sized by it.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "scene/IMeshLoader.h"
#include "scene/ISkinnedMesh.h"
#include "video/S3DVertex.h"
#include "video/SMaterial.h"

namespace duz
{
namespace io
{
class IReadFile;
}
namespace scene
{

class CBoundedReader;
class CSkinnedMesh;
class ISceneManager;
struct SSkinMeshBuffer;

class CB3DMeshFileLoader : public IMeshLoader
{
public:
    explicit CB3DMeshFileLoader(ISceneManager* smgr);

    //! Names containing ".b3d" anywhere (case-sensitive).
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    struct SB3dChunk
    {
        c8 name[4];
        //! The whole chunk with its header.
        s64 length;
        s64 startposition;
    };

    struct SB3dTexture
    {
        core::stringc TextureName;
        s32 Flags = 0;
        s32 Blend = 0;
        f32 Xpos = 0, Ypos = 0, Xscale = 0, Yscale = 0, Angle = 0;
    };

    struct SB3dMaterial
    {
        video::SMaterial Material;
        f32 red = 1, green = 1, blue = 1, alpha = 1;
        f32 shininess = 0;
        s32 blend = 1;
        s32 fx = 0;
        //! Indices into the texture table, -1 for none (indices, not
        //! pointers: the table may still grow).
        s32 Textures[4] = {-1, -1, -1, -1};
    };

    //! The nesting of NODE chunks a file may use.
    static const u32 kMaxNodeDepth = 256;
    //! Vertices one 16-bit buffer addresses.
    static const u32 kMaxBufferVertices = 65536;

private:
    bool load();
    bool readChunkTEXS();
    bool readChunkBRUS();
    bool readChunkNODE(ISkinnedMesh::SJoint* parent, u32 depth);
    bool readChunkMESH(ISkinnedMesh::SJoint* joint);
    bool readChunkVRTS(ISkinnedMesh::SJoint* joint);
    bool readChunkTRIS(SSkinMeshBuffer* buffer, u32 bufferIndex, s32 vertexStart);
    bool readChunkBONE(ISkinnedMesh::SJoint* joint);
    bool readChunkKEYS(ISkinnedMesh::SJoint* joint);
    bool readChunkANIM();
    void loadTextures(SB3dMaterial& material) const;

    // The next chunk's header, checked against the current chunk and
    // pushed; false (with the error line) when it does not fit.
    bool pushChunk();
    void skipChunk();
    bool chunkLasts() const;
    s64 chunkEnd() const;
    bool readString(core::stringc& out);
    bool readFloats(f32* out, u32 count);
    bool readS32(s32& out);
    // Logs the error with the file name and returns false.
    bool failLoad(const c8* message) const;
    // A brush id of the file, or -1 when it names no brush.
    s32 brushIndex(s32 id) const;
    void computeNormals(SSkinMeshBuffer* buffer, s32 vertexStart);
    core::stringc stripPathFromString(const core::stringc& path, bool directory) const;
    void clearTables();

    core::array<SB3dChunk> B3dStack;
    core::array<SB3dMaterial> Materials;
    core::array<SB3dTexture> Textures;
    core::array<s32> AnimatedVertices_VertexID;
    core::array<s32> AnimatedVertices_BufferID;
    core::array<video::S3DVertex2TCoords> BaseVertices;
    ISceneManager* SceneManager;
    CSkinnedMesh* AnimatedMesh = nullptr;
    io::IReadFile* B3DFile = nullptr;
    CBoundedReader* Reader = nullptr;
    bool NormalsInFile = false;
    bool ShowWarning = true;
};

} // namespace scene
} // namespace duz
