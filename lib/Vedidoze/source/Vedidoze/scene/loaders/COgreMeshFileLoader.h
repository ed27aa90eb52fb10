// Reads the chunked binary meshes of the Ogre engine (serializer versions
// 1.30 and 1.40, either byte order) with the ".material" script of the same
// base name: one mesh buffer per sub-mesh, with the first pass of the first
// technique of the material it names.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "core/vector3d.h"
#include "scene/IMeshLoader.h"
#include "video/SMaterial.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace duz
{
namespace io
{
class IFileSystem;
}
namespace video
{
class IVideoDriver;
}

namespace scene
{

class CBoundedReader;
class IMeshBuffer;
class SMesh;

class COgreMeshFileLoader : public IMeshLoader
{
public:
    COgreMeshFileLoader(io::IFileSystem* fs, video::IVideoDriver* driver);
    ~COgreMeshFileLoader() override;

    //! Names containing ".mesh".
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    //! One sub-mesh may have at most this many vertices.
    static const s32 MaxVerticesPerBuffer = 65536;

    // ---- the records read from a mesh file ----
    struct ChunkData
    {
        u16 header = 0;
        u32 length = 0;
        //! Absolute file position where the chunk ends.
        s64 end = 0;
    };
    struct OgreElement
    {
        u16 Source, Type, Semantic, Offset, Index; // Offset in floats
    };
    struct OgreBuffer
    {
        u16 BindIndex = 0;
        u16 VertexSize = 0; // in floats
        std::vector<f32> Data;
    };
    struct OgreGeometry
    {
        s32 NumVertex = 0;
        std::vector<OgreElement> Elements;
        std::vector<OgreBuffer> Buffers;
    };
    struct OgreTextureAlias
    {
        core::stringc Texture, Alias;
    };
    struct OgreSubMesh
    {
        core::stringc Material;
        bool SharedVertices = false;
        std::vector<s32> Indices;
        OgreGeometry Geometry;
        u16 Operation = 0;
        std::vector<OgreTextureAlias> TextureAliases;
        bool Indices32Bit = false;
    };
    struct OgreMesh
    {
        bool SkeletalAnimation = false;
        OgreGeometry Geometry;
        std::vector<OgreSubMesh> SubMeshes;
        core::vector3df BBoxMinEdge, BBoxMaxEdge;
        f32 BBoxRadius = 0;
    };

    // ---- the records read from a material script ----
    struct OgreTextureUnit
    {
        core::stringc Filename, Alias, CoordsType, MipMaps, Alpha;
    };
    struct OgrePass
    {
        video::SMaterial Material;
        OgreTextureUnit Texture;
        bool AmbientTokenColor = false, DiffuseTokenColor = false, SpecularTokenColor = false,
             EmissiveTokenColor = false;
        bool ColorWrite = true;
        u32 MaxLights = 8;
        f32 PointSize = 1.0f;
        bool PointSprites = false;
        u32 PointSizeMin = 0, PointSizeMax = 0;
    };
    struct OgreTechnique
    {
        core::stringc Name, Scheme;
        u16 LODIndex = 0;
        std::vector<OgrePass> Passes;
    };
    struct OgreMaterial
    {
        core::stringc Name;
        bool ReceiveShadows = true;
        bool TransparencyCastsShadows = false;
        std::vector<f32> LODDistances;
        std::vector<OgreTechnique> Techniques;
    };

    //! The materials of every script read so far, oldest first.
    const std::vector<OgreMaterial>& getMaterials() const { return Materials; }

    //! The model's folder (up to and including its last slash, else its
    //! last backslash) and the texture name; empty when it has neither.
    core::stringc getTextureFileName(const core::stringc& texture, const core::stringc& model) const;

protected:
    // mesh chunks; each false refuses the file
    bool readChunkData(CBoundedReader& in, ChunkData& chunk, s64 parentEnd);
    bool readObjectChunk(CBoundedReader& in, const ChunkData& parent, OgreMesh& mesh);
    bool readSubMesh(CBoundedReader& in, const ChunkData& parent, OgreSubMesh& subMesh);
    bool readGeometry(CBoundedReader& in, const ChunkData& parent, OgreGeometry& geometry);
    bool readVertexDeclaration(CBoundedReader& in, const ChunkData& parent, OgreGeometry& geometry);
    bool readVertexBuffer(CBoundedReader& in, const ChunkData& parent, OgreGeometry& geometry);
    bool readString(CBoundedReader& in, const ChunkData& parent, core::stringc& out);
    bool composeObject(const OgreMesh& mesh);
    IMeshBuffer* composeMeshBuffer(const OgreSubMesh& subMesh, const OgreGeometry& geometry);

    // material scripts
    void setCurrentlyLoadingPath(io::IReadFile* file);
    void loadMaterials(io::IReadFile* meshFile);
    void composeMeshBufferMaterial(IMeshBuffer* buffer, const core::stringc& materialName);

    io::IFileSystem* FileSystem;
    video::IVideoDriver* Driver;
    core::stringc Version;
    core::stringc CurrentlyLoadingFromPath;
    std::vector<OgreMaterial> Materials;
    //! Per name, the newest material that has a pass to use, so that a mesh
    //! of many sub-meshes costs the same however many materials its scripts
    //! hold (a search of every material per sub-mesh grows with the square).
    //! Materials join as composeMeshBufferMaterial next looks.
    std::unordered_map<std::string, size_t> UsableMaterialByName;
    size_t MaterialsIndexed = 0;
    SMesh* Mesh;
    //! Set when the file holds a problem that refuses it; the reason.
    core::stringc Refusal;
};

} // namespace scene
} // namespace duz
