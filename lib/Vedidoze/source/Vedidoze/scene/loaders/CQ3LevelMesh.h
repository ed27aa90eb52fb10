// Reads a Quake 3 level (".bsp", version 46) into three meshes of
// light-mapped buffers, parses the shader scripts its surfaces name and its
// entity text, and tessellates its curved patches.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "scene/CMeshBuffer.h"
#include "scene/IQ3LevelMesh.h"
#include "video/S3DVertex.h"
#include "video/SColor.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace duz
{
namespace io
{
class IFileSystem;
class IReadFile;
}
namespace video
{
class ITexture;
class IVideoDriver;
}

namespace scene
{

class CBoundedReader;
class ISceneManager;
class SMesh;

class CQ3LevelMesh : public IQ3LevelMesh
{
public:
    //! Lumps of the file, in directory order.
    enum eLumps
    {
        kEntities = 0,
        kTextures,
        kPlanes,
        kNodes,
        kLeafs,
        kLeafFaces,
        kLeafBrushes,
        kModels,
        kBrushes,
        kBrushSides,
        kVertices,
        kMeshVerts,
        kShaders,
        kFaces,
        kLightmaps,
        kLightVolumes,
        kVisData,
        kMaxLumps
    };

    struct tBSPLump
    {
        s32 offset = 0;
        s32 length = 0;
    };

    struct tBSPTexture
    {
        core::stringc strName;
        s32 flags = 0;
        s32 contents = 0;
    };

    struct tBSPVertex
    {
        f32 vPosition[3] = {0, 0, 0};
        f32 vTextureCoord[2] = {0, 0};
        f32 vLightmapCoord[2] = {0, 0};
        f32 vNormal[3] = {0, 0, 0};
        u8 color[4] = {0, 0, 0, 0};
    };

    struct tBSPFace
    {
        s32 textureID = 0;
        s32 effect = 0;
        s32 type = 0;
        s32 vertexIndex = 0;
        s32 numOfVerts = 0;
        s32 meshVertIndex = 0;
        s32 numMeshVerts = 0;
        s32 lightmapID = 0;
        s32 size[2] = {0, 0};
    };

    //! A level's lightmap: 128 x 128 pixels of red, green, blue.
    struct tBSPLightmap
    {
        u8 imageBits[128 * 128 * 3];
    };

    struct STexShader
    {
        video::ITexture* Texture = nullptr;
        s32 ShaderID = -1;
    };

    //! A patch control point in double precision.
    struct S3DVertex2TCoords_64
    {
        core::vector3d<f64> Pos;
        core::vector3d<f64> Normal;
        video::SColorf Color;
        core::vector2d<f64> TCoords;
        core::vector2d<f64> TCoords2;

        S3DVertex2TCoords_64 getInterpolated_quadratic(const S3DVertex2TCoords_64& second,
                                                       const S3DVertex2TCoords_64& third, f64 d) const;
        void copyto(video::S3DVertex2TCoords& dest) const;
    };

    //! Tessellates one 3 x 3 control block into the patch buffer.
    struct SBezier
    {
        CMeshBuffer<video::S3DVertex2TCoords>* Patch = nullptr;
        S3DVertex2TCoords_64 control[9];
        core::array<S3DVertex2TCoords_64> column[3];

        void tesselate(s32 level);
    };

    //! One buffer holds at most this many vertices (16-bit indices).
    static const u32 MaxVerticesPerBuffer = 65536;

    CQ3LevelMesh(io::IFileSystem* fs, ISceneManager* smgr);
    ~CQ3LevelMesh() override;

    //! Reads the level; false (with a log line) for a damaged file.
    bool loadFile(io::IReadFile* file);

    // IMesh: the level answers through its three meshes.
    u32 getMeshBufferCount() const override { return 0; }
    IMeshBuffer* getMeshBuffer(u32) const override { return nullptr; }
    IMeshBuffer* getMeshBuffer(const video::SMaterial&) const override { return nullptr; }
    const core::aabbox3d<f32>& getBoundingBox() const override;
    void setBoundingBox(const core::aabbox3d<f32>& box) override;
    void setMaterialFlag(video::E_MATERIAL_FLAG, bool) override {}

    u32 getFrameCount() const override { return 1; }
    //! Mesh number frame: 0 geometry, 1 shader-driven items, 2 billboards;
    //! null for any other number.
    IMesh* getMesh(s32 frame, s32 detailLevel = 255, s32 startFrameLoop = -1, s32 endFrameLoop = -1) override;
    E_ANIMATED_MESH_TYPE getMeshType() const override { return EAMT_BSP; }

    void releaseMesh(s32 index) override;
    //! The caller's own name: a script named as a file may lie anywhere the
    //! file system reaches (an absolute path too).
    const quake3::SShader* getShader(const c8* name, bool fileNameIsValid = true) override;
    const quake3::SShader* getShader(u32 index) const override;
    quake3::tQ3EntityList* getEntityList() override;

    void setHardwareMappingHint(u32) {}
    void setDirty() {}

    // Script parsing.
    typedef void (CQ3LevelMesh::*tParserCallback)(quake3::SVarGroupList*& list);
    void parser_parse(const void* data, u32 size, tParserCallback callback);
    void parser_nextToken();
    void scriptcallback_shader(quake3::SVarGroupList*& list);
    void scriptcallback_entity(quake3::SVarGroupList*& list);
    void InitShader();
    void ReleaseShader();
    void ReleaseEntity();
    //! The first shader parsed under this name, or null.
    const quake3::SShader* findShader(const core::stringc& name) const;
    //! getShader for a name read from a level file: the script's name must
    //! stay inside the game's folder.
    const quake3::SShader* getShaderNamedByFile(const c8* name, bool fileNameIsValid);
    const quake3::SShader* lookUpShader(const c8* name, bool fileNameIsValid, bool nameFromFile);

    //! Material of face number faceIndex; returns the shader state word.
    s32 setShaderMaterial(video::SMaterial& material, u32 faceIndex) const;
    void copy(S3DVertex2TCoords_64* dest, const tBSPVertex* source, s32 vertexColours) const;
    //! Appends the tessellated patch of one face.
    void createCurvedSurface2(CMeshBuffer<video::S3DVertex2TCoords>* target, s32 faceIndex, s32 level,
                              s32 vertexColours);

    // ---- alternative builders (loadFile does not use them) ----

    //! Fills mesh 0 with the (texture count + 1) x (lightmap count + 1)
    //! light-mapped buffers, from polygon faces (unshared vertices, one per
    //! corner of every triangle) and patch faces (createCurvedSurface).
    void constructMesh();
    //! Loads the textures by name (".jpg", then ".tga") and the lightmaps,
    //! and puts them into the layers of the buffers constructMesh made.
    void loadTextures();
    //! A patch cut into quads at thirds of every 3 x 3 block, straight from
    //! the file's records.
    void createCurvedSurface(CMeshBuffer<video::S3DVertex2TCoords>* target, s32 faceIndex);
    //! A patch drawn as its control grid (level is not used).
    void createCurvedSurface3(CMeshBuffer<video::S3DVertex2TCoords>* target, s32 faceIndex, s32 level,
                              s32 vertexColours);

    //! Number of face records read.
    u32 getFaceCount() const { return static_cast<u32>(Faces.size()); }
    //! Face record number index (below getFaceCount()).
    const tBSPFace& getFace(u32 index) const { return Faces[index]; }

    // Lumps the level does not use; reading them does nothing.
    void loadPlanes(const tBSPLump*, io::IReadFile*) {}
    void loadNodes(const tBSPLump*, io::IReadFile*) {}
    void loadLeafs(const tBSPLump*, io::IReadFile*) {}
    void loadLeafFaces(const tBSPLump*, io::IReadFile*) {}
    void loadVisData(const tBSPLump*, io::IReadFile*) {}
    void loadModels(const tBSPLump*, io::IReadFile*) {}
    void loadBrushes(const tBSPLump*, io::IReadFile*) {}
    void loadBrushSides(const tBSPLump*, io::IReadFile*) {}
    void loadLeafBrushes(const tBSPLump*, io::IReadFile*) {}

    // Token kinds.
    enum eToken
    {
        Q3_TOKEN_UNRESOLVED = 0,
        Q3_TOKEN_EOF = 1,
        Q3_TOKEN_START_LIST = 2,
        Q3_TOKEN_END_LIST = 3,
        Q3_TOKEN_ENTITY = 4,
        Q3_TOKEN_TOKEN = 5,
        Q3_TOKEN_EOL = 6,
        Q3_TOKEN_COMMENT = 7,
        Q3_TOKEN_MATH_DIVIDE = 8
    };
    const core::stringc& parserToken() const { return Token; }
    s32 parserTokenKind() const { return TokenKind; }

private:
    bool refuse(const c8* message);
    bool readLumps(CBoundedReader& in);
    bool checkFaces();
    void loadEntities(const tBSPLump& lump, CBoundedReader& in);
    void loadTextures2();
    bool constructMesh2();
    void cleanMeshes();
    void calcBoundingBoxes();
    //! The buffer of mesh 0 for the slot, continued in a new one when the
    //! face's vertices would not fit.
    CMeshBuffer<video::S3DVertex2TCoords>* slotBuffer(u32 slot, u32 extraVertices, const video::SMaterial& material);
    CMeshBuffer<video::S3DVertex2TCoords>* itemBuffer(u32 extraVertices, const video::SMaterial& material);
    u32 faceVertexNeed(const tBSPFace& face) const;
    //! Whether the face's control grid lies within the vertex table.
    bool patchGridFits(const tBSPFace& face) const;

    core::array<STexShader> Tex;
    core::array<video::ITexture*> Lightmap;
    SBezier Bezier;
    s32 PatchTesselation = 8;
    tBSPLump Lumps[kMaxLumps];
    std::vector<tBSPTexture> Textures;
    std::vector<tBSPLightmap> LightMaps;
    std::vector<tBSPVertex> Vertices;
    std::vector<tBSPFace> Faces;
    std::vector<s32> MeshVerts;
    SMesh* Mesh[3] = {nullptr, nullptr, nullptr};
    //! Per mesh-0 slot, the buffer that faces of that slot go to now.
    std::vector<CMeshBuffer<video::S3DVertex2TCoords>*> SlotBuffers;
    //! The slot of every buffer that continues a full one, in mesh order.
    std::vector<u32> ContinuedSlots;
    video::IVideoDriver* Driver = nullptr;
    core::stringc LevelName;
    io::IFileSystem* FileSystem = nullptr;
    ISceneManager* SceneManager = nullptr;

    const c8* ParserSource = nullptr;
    u32 ParserSize = 0;
    u32 ParserIndex = 0;
    core::stringc Token;
    s32 TokenKind = Q3_TOKEN_UNRESOLVED;

    quake3::tQ3EntityList Entity;
    core::array<quake3::SShader> Shader;
    //! The index of the first shader of each name in Shader, so that a
    //! level naming thousands of textures does not walk the list for each.
    //! Hashed: a lookup reads its name once, where a search tree compares
    //! it, character by character, with a dozen others sharing its folder.
    std::unordered_map<std::string, u32> ShaderIndex;
    //! Names of the script files already tried (found or not). A level's
    //! texture names choose them, so a hostile level names as many as it
    //! likes: a lookup must not cost more as the set grows.
    std::unordered_set<std::string> ShaderFile;
};


} // namespace scene
} // namespace duz
