// Reads ".my3d" levels: materials whose textures are named in the file or
// whose light maps are stored in it (raw, run-length coded or as runs of
// single pixels), and meshes with up to two texture channels, into one
// static mesh of light-mapped buffers, at least one per material used.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "scene/CMeshBuffer.h"
#include "scene/IMeshLoader.h"
#include "video/S3DVertex.h"

namespace duz
{
namespace io
{
class IFileSystem;
}
namespace video
{
class ITexture;
}

namespace scene
{

class CBoundedReader;
class ISceneManager;
class ISceneNode;

//! One face: three indices into the mesh's vertices (or, in a texture
//! channel, into that channel's texture vertices).
struct SMyFace
{
    u32 A = 0, B = 0, C = 0;
};

//! One texture vertex.
struct SMyTVertex
{
    f32 U = 0.0f, V = 0.0f;
};

//! Numbers embedded light maps ("My3D.Lightmap.N") across every load of the
//! run, so their texture names stay unique.
extern s32 LightMapIndex;

//! Starts the numbering again at 1, for a run that begins afresh (a test, a
//! new device); textures named by the old numbers must be gone by then.
void resetLightMapIndex();

class CMY3DMeshFileLoader : public IMeshLoader
{
public:
    // Block ids.
    static const u16 MY3D_SCENE_HEADER_ID = 0x1000;
    static const u16 MY3D_MAT_LIST_ID = 0x2000;
    static const u16 MY3D_MAT_HEADER_ID = 0x2100;
    static const u16 MY3D_TEXTURE_NAME_ID = 0x2101;
    static const u16 MY3D_TEXDATA_HEADER_ID = 0x2501;
    static const u16 MY3D_TEXDATA_RLE_HEADER_ID = 0x2502;
    static const u16 MY3D_MESH_LIST_ID = 0x3000;
    static const u16 MY3D_MESH_HEADER_ID = 0x3100;
    static const u16 MY3D_VERTS_ID = 0x3101;
    static const u16 MY3D_FACES_ID = 0x3102;
    static const u16 MY3D_TVERTS_ID = 0x3103;
    static const u16 MY3D_TFACES_ID = 0x3104;
    static const u16 MY3D_FILE_END_ID = 0xFFFF;

    static const u32 MY3D_ID = 0x4D593344;
    static const u16 MY3D_VERSION = 3;
    static const u32 MY3D_PIXEL_FORMAT_24 = 0x5F32345F;
    static const u32 MY3D_PIXEL_FORMAT_16 = 0x5F31365F;
    static const u32 MY3D_TEXDATA_COMPR_NONE_ID = 0x4E4F4E45;
    static const u32 MY3D_TEXDATA_COMPR_RLE_ID = 0x20524C45;
    static const u32 MY3D_TEXDATA_COMPR_SIMPLE_ID = 0x53494D50;

    //! One buffer holds at most this many vertices (16-bit indices).
    static const u32 MaxVerticesPerBuffer = 65536;
    //! An embedded light map of more pixel bytes is refused.
    static const u64 MaxLightMapBytes = 64u * 1024u * 1024u;

    //! A colour as stored: four signed values, of which the low 8 bits count.
    struct SMyColor
    {
        s32 R = 0, G = 0, B = 0, A = 0;
        video::SColor toSColor() const
        {
            return video::SColor(static_cast<u32>(A) & 0xFF, static_cast<u32>(R) & 0xFF,
                                 static_cast<u32>(G) & 0xFF, static_cast<u32>(B) & 0xFF);
        }
    };

    struct SMyMaterialHeader
    {
        core::stringc Name;
        u32 Index = 0;
        SMyColor AmbientColor, DiffuseColor, EmissiveColor, SpecularColor;
        f32 Transparency = 0.0f;
        u32 TextureCount = 0;
    };

    struct SMyMaterialEntry
    {
        SMyMaterialHeader Header;
        core::stringc Texture1FileName = "null";
        core::stringc Texture2FileName = "null";
        //! Not held: the driver's cache keeps them.
        video::ITexture* Texture1 = nullptr;
        video::ITexture* Texture2 = nullptr;
        u32 MaterialType = 0;
    };

    struct SMyMeshBufferEntry
    {
        u32 MaterialIndex = 0;
        CMeshBuffer<video::S3DVertex2TCoords>* MeshBuffer = nullptr;
    };

    //! The file system is grabbed, the scene manager (which owns the loader)
    //! is not.
    CMY3DMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs);
    ~CMY3DMeshFileLoader() override;

    //! Names containing ".my3d".
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    //! Always empty: no level brings scene nodes of its own.
    const core::array<ISceneNode*>& getChildNodes() const { return ChildNodes; }

    //! Reads one embedded light map from the file's current position and
    //! makes it a texture of the driver; null (with an error line) when the
    //! block is damaged. The name buffer is not used.
    video::ITexture* readEmbeddedLightmap(io::IReadFile* file, c8* namebuf);

    //! The first material entry of that index, or null.
    SMyMaterialEntry* getMaterialEntryByIndex(u32 matIndex);
    //! The buffer first made for that material index, or null.
    CMeshBuffer<video::S3DVertex2TCoords>* getMeshBufferByMaterialIndex(u32 matIndex);

protected:
    core::array<SMyMaterialEntry> MaterialEntry;
    core::array<SMyMeshBufferEntry> MeshBufferEntry;

private:
    bool readMaterial(CBoundedReader& in, u16& id, const core::stringc& filePath, const core::stringc& texturePath);
    bool readMesh(CBoundedReader& in, u16& id);
    video::ITexture* readLightmap(CBoundedReader& in);
    CMeshBuffer<video::S3DVertex2TCoords>* makeBuffer(u32 matIndex, const SMyMaterialEntry* entry);
    void releaseBuffers();
    //! Logs the message (error level, naming the file) and answers false.
    bool refuse(const c8* message);

    ISceneManager* SceneManager;
    io::IFileSystem* FileSystem;
    core::array<ISceneNode*> ChildNodes;
    //! The name of the file being loaded, for the log lines.
    core::stringc LoadingName;
};

} // namespace scene
} // namespace duz
