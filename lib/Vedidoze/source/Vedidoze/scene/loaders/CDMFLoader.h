// Reads ".dmf" map files (text; first field "DeleD Map File") into a static
// mesh with one light-mapped buffer per material, and sets the scene's
// ambient light from the map. The file is a list of lines split into
// fields; the small parser below turns the lines into records.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "scene/IMeshLoader.h"
#include "video/SColor.h"

namespace duz
{
namespace io
{
class IFileSystem;
}

namespace scene
{

class ISceneManager;

//! Lines of a map, or the fields of a line.
class StringList
{
public:
    void Add(const core::stringc& s) { Items.push_back(s); }
    u32 size() const { return Items.size(); }
    //! The item, or an empty string past the end (the parser never reads
    //! outside what the file has).
    const core::stringc& operator[](u32 index) const;

private:
    core::array<core::stringc> Items;
};

struct dmfHeader
{
    core::stringc name;
    f32 version = 0.0f;
    u8 ambient[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    f32 ambientStrength = 0.0f;
    s32 numObjects = 0;
    s32 numMaterials = 0;
    s32 numVertices = 0;
    s32 numFaces = 0;
    s32 numLights = 0;
    s32 numWaterVertices = 0;
    s32 numWaterFaces = 0;
};

struct dmfMaterial
{
    u32 materialID = 0;
    u32 auxNumber = 0;
    u32 textureFlag = 0;
    u32 lightmapFlag = 0;
    u32 textureBlend = 0;
    core::stringc textureName;
    core::stringc lightmapName;
};

struct dmfVert
{
    core::vector3df pos;
    core::vector2df tc;
    core::vector2df lc;
};

struct dmfFace
{
    u32 firstVert = 0;
    u32 numVerts = 0;
    u32 materialID = 0;
};

struct dmfLight
{
    core::vector3df pos;
    video::SColorf diffuseColor;
    video::SColorf specularColor;
    f32 radius = 0.0f;
};

struct dmfWaterPlane
{
    u32 waterID = 0;
    u32 numFaces = 0;
    u32 firstFace = 0;
    s32 tileCountX = 0;
    s32 tileCountY = 0;
    f32 waveHeight = 0.0f;
    f32 waveSpeed = 0.0f;
    f32 waveLength = 0.0f;
};

//! The fields of s between the first character of sep, each trimmed; a
//! separator ending the text adds no empty field after it.
StringList SubdivideString(const core::stringc& s, const core::stringc& sep);
//! Hexadecimal text as a number; 0 without hexadecimal digits.
int axtoi(const char* text);

//! Fills the header; false when the file is no map or older than 0.91.
bool GetDMFHeader(const StringList& lines, dmfHeader& header);
//! Appends one record per material line.
bool GetDMFMaterials(const StringList& lines, core::array<dmfMaterial>& materials, s32 count,
                     bool useMaterialDirs = false);
//! The vertices and faces of every object that is not water.
bool GetDMFVerticesFaces(const StringList& lines, core::array<dmfVert>& vertices, core::array<dmfFace>& faces);
//! Rewrites the first count material records for water use.
bool GetDMFWaterMaterials(const StringList& lines, core::array<dmfMaterial>& materials, s32 count);
//! The dynamic lights of the map.
bool GetDMFLights(const StringList& lines, core::array<dmfLight>& lights);
//! The water objects: a plane each, with their vertices and faces.
bool GetDMFWaterPlanes(const StringList& lines, core::array<dmfWaterPlane>& planes, core::array<dmfVert>& vertices,
                       core::array<dmfFace>& faces);

class CDMFLoader : public IMeshLoader
{
public:
    //! Neither is grabbed: the scene manager owns the loader.
    CDMFLoader(ISceneManager* smgr, io::IFileSystem* fs);

    //! Names containing ".dmf".
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    //! One buffer holds at most this many vertices (16-bit indices).
    static const u32 MaxVerticesPerBuffer = 65536;

private:
    ISceneManager* SceneManager;
    io::IFileSystem* FileSystem;
};

} // namespace scene
} // namespace duz
