// Reads 3D Studio ".3ds" files: a tree of chunks holding materials, named
// triangle objects and keyframer data, into one static mesh with a buffer
// per material (more where a buffer fills up). Every chunk is checked
// against its parent's end: a chunk that runs past it, or past the file,
// refuses the file.
#pragma once

#include "core/CMatrix4.h"
#include "core/array.h"
#include "core/string.h"
#include "scene/IMeshLoader.h"
#include "video/SMaterial.h"

#include <string>
#include <unordered_map>

namespace duz
{
namespace io
{
class IFileSystem;
}

namespace scene
{

class CBoundedReader;
class ISceneManager;
class SMesh;

class C3DSMeshFileLoader : public IMeshLoader
{
public:
    //! The file system is grabbed, the scene manager (which owns the loader)
    //! is not.
    C3DSMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs);
    ~C3DSMeshFileLoader() override;

    //! Names containing ".3ds" or ".3DS".
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    //! Chunks nest at most this deep; deeper files are refused.
    static const u32 MaxChunkDepth = 64;

    struct ChunkData
    {
        u16 id = 0;
        s32 length = 0;
        //! Bytes of the chunk consumed so far, its header included.
        s32 read = 0;
        //! Absolute end of the chunk in the file.
        s64 end = 0;
    };

    struct SMaterialGroup
    {
        core::stringc MaterialName;
        core::array<u16> faces;
    };

    struct SCurrentMaterial
    {
        void clear();
        video::SMaterial Material;
        core::stringc Name;
        //! Texture, specular, opacity, reflection and bump map.
        core::stringc Filename[5];
        f32 Strength[5] = {0, 0, 0, 0, 0};
    };

protected:
    // Each step walks the sub-chunks of its parent and answers false when
    // the file is refused (the reason logged once).
    bool readChunk(CBoundedReader& in, ChunkData& parent);
    bool readObjectChunk(CBoundedReader& in, ChunkData& parent, u32 depth);
    bool readMaterialChunk(CBoundedReader& in, ChunkData& parent);
    bool readFrameChunk(CBoundedReader& in, ChunkData& parent);
    bool readTrackChunk(CBoundedReader& in, ChunkData& data);
    bool readColorChunk(CBoundedReader& in, ChunkData& parent, video::SColor& out);
    bool readPercentageChunk(CBoundedReader& in, ChunkData& parent, f32& percentage);
    bool readChunkData(CBoundedReader& in, const ChunkData& parent, ChunkData& data);
    bool skip(CBoundedReader& in, ChunkData& data);
    void loadMaterials(io::IReadFile* file);
    bool composeObject(io::IReadFile* file, const core::stringc& name);
    void cleanUp();
    bool refuse(const c8* message);

    ISceneManager* SceneManager;
    io::IFileSystem* FileSystem;

    core::array<f32> Vertices;   // three per vertex
    core::array<u16> Indices;    // a, b, c, flags per face
    core::array<u32> SmoothingGroups;
    core::array<f32> TCoords;    // two per vertex
    u16 CountVertices = 0;
    u16 CountFaces = 0;
    u16 CountTCoords = 0;
    core::array<SMaterialGroup> MaterialGroups;

    SCurrentMaterial CurrentMaterial;
    core::array<SCurrentMaterial> Materials;
    // The first material of each name, for the groups' lookups (Materials
    // up to MaterialsIndexed are in it).
    std::unordered_map<std::string, u32> MaterialByName;
    u32 MaterialsIndexed = 0;
    //! The name of the last object that used each material.
    core::array<core::stringc> MeshBufferNames;
    //! The mesh buffer each material's faces go to, by material; a buffer is
    //! made only for a material that has none yet.
    core::array<s32> MaterialBuffer;
    core::matrix4 TransformationMatrix;

    SMesh* Mesh = nullptr;
    //! The file being loaded, for the log lines.
    core::stringc LoadingName;
};

} // namespace scene
} // namespace duz
