// Reads LightWave objects (".lwo"), in the older form ("LWOB", and its
// layered variant "LWLO") and the newer one ("LWO2"), into one mesh buffer
// per surface. Not a stock loader: an application adds it to the scene
// manager with addExternalMeshLoader. Every chunk, polygon, tag and map is
// checked against what the file holds; a file that lies is refused.
#pragma once

#include "core/array.h"
#include "core/map.h"
#include "core/string.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "scene/CMeshBuffer.h"
#include "scene/IMeshLoader.h"
#include "video/S3DVertex.h"

#include <memory>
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
class ITexture;
}

namespace scene
{

class CBoundedReader;
class ISceneManager;
class SMesh;

class CLWOMeshFileLoader : public IMeshLoader
{
public:
    //! Neither is grabbed.
    CLWOMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs);
    ~CLWOMeshFileLoader() override;

    //! Names containing ".lwo".
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    //! One buffer holds at most this many vertices (16-bit indices).
    static const u32 MaxVerticesPerBuffer = 65536;

    struct tLWOTextureInfo
    {
        core::stringc Type;
        core::stringc Map;
        core::stringc AlphaMap;
        u16 Flags = 0;
        u16 WidthWrap = 2;
        u16 HeightWrap = 2;
        u16 OpacType = 0;
        u16 IParam[3] = {0, 0, 0};
        core::vector3df Size;
        core::vector3df Center;
        core::vector3df Falloff;
        core::vector3df Velocity;
        video::SColor Color = video::SColor(255, 255, 255, 255);
        f32 Value = 0.0f;
        f32 AntiAliasing = 1.0f;
        f32 Opacity = 1.0f;
        f32 FParam[3] = {0, 0, 0};
        //! Index of the bound texture-coordinate list, or -1.
        s32 TCoords = -1;
        bool Active = false;
    };

    struct tLWOMaterial
    {
        tLWOMaterial();
        ~tLWOMaterial();
        tLWOMaterial(const tLWOMaterial&) = delete;
        tLWOMaterial& operator=(const tLWOMaterial&) = delete;

        core::stringc Name;
        CMeshBuffer<video::S3DVertex>* Meshbuffer;
        core::stringc ReflMap;
        u16 TagType = 0; // in use
        u16 Flags = 0;
        u16 ReflMode = 3;
        u16 TranspMode = 3;
        u16 Glow = 0;
        u16 AlphaMode = 2;
        f32 Luminance = 0.0f;
        f32 Diffuse = 1.0f;
        f32 Specular = 0.0f;
        f32 Reflection = 0.0f;
        f32 Transparency = 0.0f;
        f32 Translucency = 0.0f;
        f32 Sharpness = 0.0f;
        f32 ReflSeamAngle = 0.0f;
        f32 ReflBlur = 0.0f;
        f32 RefrIndex = 1.0f;
        f32 TranspBlur = 0.0f;
        f32 SmoothingAngle = 0.0f;
        f32 EdgeTransparency = 0.0f;
        f32 HighlightColor = 0.0f;
        f32 ColorFilter = 0.0f;
        f32 AdditiveTransparency = 0.0f;
        f32 GlowIntensity = 0.0f;
        f32 GlowSize = 0.0f;
        f32 AlphaValue = 0.0f;
        f32 VertexColorIntensity = 0.0f;
        u32 Envelope[23] = {};
        tLWOTextureInfo Texture[7];
    };

    //! The texture of that name, tried as given, by its file name, then
    //! beside the model; null (with a warning) when none exists.
    video::ITexture* loadTexture(const core::stringc& file);

protected:
    bool readFileHeader(CBoundedReader& in);
    bool readChunks(CBoundedReader& in);
    bool readObj1(CBoundedReader& in, s64 end);
    bool readObj2(CBoundedReader& in, s64 end);
    bool readTagMapping(CBoundedReader& in, s64 end);
    bool readVertexMapping(CBoundedReader& in, s64 end);
    bool readMat(CBoundedReader& in, s64 end);
    bool readString(CBoundedReader& in, s64 end, core::stringc& out, u32& bytes);
    bool readVX(CBoundedReader& in, s64 end, u32& out, u32& bytes);
    bool readColor(CBoundedReader& in, s64 end, video::SColor& out, u32& bytes);
    //! Adds one polygon's vertices and fan triangles to the record's buffer.
    bool addPolygon(tLWOMaterial& material, const u32* points, u32 count, s32 tcoords);
    void clearTables();
    bool refuse(const c8* message);

    ISceneManager* SceneManager;
    io::IFileSystem* FileSystem;
    core::stringc FileName;
    SMesh* Mesh = nullptr;

    //! Points of every layer read so far, one numbering: a layer's point
    //! numbers count from its first point.
    std::vector<core::vector3df> Points;
    u32 LayerPointBase = 0;
    //! Second-form polygons and their tag numbers, in step: polygon i holds
    //! the global point numbers of PolygonPoints from PolygonStarts[i] up to
    //! PolygonStarts[i + 1] (one list for all, not a list each); a polygon
    //! chunk's tags count from its first polygon.
    std::vector<u32> PolygonPoints;
    std::vector<u32> PolygonStarts;
    std::vector<u16> MaterialMapping;
    //! The points of the first-form polygon being read.
    std::vector<u32> Scratch;
    u32 ChunkPolygonBase = 0;
    u32 ChunkPolygonCount = 0;
    core::map<core::stringc, u32> TextureCoordinateMap;
    struct TCoordList
    {
        u32 LayerBase;
        std::vector<core::vector2df> Coords;
    };
    std::vector<TCoordList> TCoords;
    std::vector<std::unique_ptr<tLWOMaterial>> Materials;
    //! Per name, the first material in use (TagType 1), for the surface
    //! chunks: a search of every material per chunk grows with the square
    //! of the file. Materials are marked in use through markInUse only.
    std::unordered_map<std::string, size_t> InUseByName;
    void markInUse(size_t index);
    std::vector<core::stringc> Images;
    u8 FormatVersion = 0;
};

} // namespace scene
} // namespace duz
