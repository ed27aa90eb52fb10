// Reads ".lmts" light-mapped triangle files into a static mesh with one
// light-mapped buffer per subset, each given its texture and light map from
// the file's texture table.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "scene/IMeshLoader.h"

namespace duz
{
namespace io
{
class IAttributes;
class IFileSystem;
}
namespace video
{
class IVideoDriver;
}

namespace scene
{

class CBoundedReader;
class SMesh;

class CLMTSMeshFileLoader : public IMeshLoader
{
public:
    //! The driver and file system are grabbed; the parameters (the scene
    //! manager's, which owns the loader) are not.
    CLMTSMeshFileLoader(io::IFileSystem* fs, video::IVideoDriver* driver, io::IAttributes* parameters);
    ~CLMTSMeshFileLoader() override;

    //! Names containing ".lmts".
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    //! One buffer holds at most this many vertices (16-bit indices).
    static const u32 MaxVerticesPerBuffer = 65536;

    struct SLMTSHeader
    {
        u32 MagicID = 0;
        u32 Version = 0;
        u32 HeaderSize = 0;
        u16 TextureCount = 0;
        u16 SubsetCount = 0;
        u32 TriangleCount = 0;
        u16 SubsetSize = 0;
        u16 VertexSize = 0;
    };

    struct SLMTSTextureInfoEntry
    {
        core::stringc Filename;
        u16 Flags = 0;
    };

    struct SLMTSSubsetInfoEntry
    {
        u32 Offset = 0;
        u32 Count = 0;
        u16 TextID1 = 0;
        u16 TextID2 = 0;
    };

    struct SLMTSVertex
    {
        f32 X = 0, Y = 0, Z = 0;
        f32 U1 = 0, V1 = 0;
        f32 U2 = 0, V2 = 0;
    };

protected:
    void constructMesh(SMesh* mesh);
    void loadTextures(SMesh* mesh, u32 textureCount, u32 lightMapCount, const core::array<u32>& numbers);
    //! Frees the tables of the load.
    void cleanup();

    SLMTSHeader Header;
    core::array<SLMTSTextureInfoEntry> Textures;
    core::array<SLMTSSubsetInfoEntry> Subsets;
    //! Three vertices per triangle.
    core::array<SLMTSVertex> Triangles;

private:
    bool readTables(CBoundedReader& in, core::array<u32>& numbers, u32& textureCount, u32& lightMapCount);

    io::IAttributes* Parameters;
    video::IVideoDriver* Driver;
    io::IFileSystem* FileSystem;
};

} // namespace scene
} // namespace duz
