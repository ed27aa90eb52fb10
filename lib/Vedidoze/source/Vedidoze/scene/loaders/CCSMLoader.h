// Reads ".csm" levels into a static mesh of light-mapped buffers, one per
// surface; the file's light maps become textures of the driver named after
// the level ("<file>LMAP_<n>"). The file is first read whole into the model
// below, then the mesh is built from it.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "scene/IMeshLoader.h"

namespace duz
{
namespace io
{
class IFileSystem;
}

namespace scene
{

class IMesh;
class ISceneManager;

//! Reads the level's values in file order. A read past the end gives zero
//! values and marks the reader failed, which fails the load.
class BinaryFileReader
{
public:
    //! With autoClose the reader drops the file when destroyed.
    BinaryFileReader(io::IReadFile* file, bool autoClose = false);
    virtual ~BinaryFileReader();

    virtual s32 readBuffer(void* buffer, s32 length);

    s32 readLong();
    f32 readFloat();
    u8 readByte();
    //! Appends bytes up to a zero byte; the end of the file before one fails.
    void readString(core::stringc& str);
    void readVec2f(core::vector2df* v);
    void readVec3f(core::vector3df* v);
    void readColorRGB(struct color_rgb_t* color);

    //! Bytes not read yet.
    s64 remaining() const;
    //! Whether count records of at least recordSize bytes each can still be
    //! there; marks the reader failed when not.
    bool expect(s32 count, s64 recordSize);
    bool failed() const { return Failed; }
    //! Ends the load: the file cannot be what it says.
    void markFailed() { Failed = true; }

private:
    io::IReadFile* File;
    bool AutoClose;
    bool Failed = false;
};

struct color_rgb_t
{
    s32 red = 0, green = 0, blue = 0;
    void clear() { red = green = blue = 0; }
};

class Header
{
public:
    virtual ~Header() = default;
    void clear() { version = 0; }
    void load(BinaryFileReader* reader) { version = reader->readLong(); }
    s32 getVersion() const { return version; }

private:
    s32 version = 0;
};

class Group
{
public:
    virtual ~Group() = default;
    void clear();
    void load(BinaryFileReader* reader);
    s32 getFlags() const { return flags; }
    s32 getParentGroupID() const { return parentGroup; }
    const core::stringc& getProperties() const { return props; }
    const color_rgb_t& getColor() const { return color; }

private:
    s32 flags = 0;
    s32 parentGroup = 0;
    core::stringc props;
    color_rgb_t color;
};

class VisGroup
{
public:
    virtual ~VisGroup() = default;
    void clear();
    void load(BinaryFileReader* reader);
    const core::stringc& getName() const { return name; }
    s32 getFlags() const { return flags; }
    const color_rgb_t& getColor() const { return color; }

private:
    core::stringc name;
    s32 flags = 0;
    color_rgb_t color;
};

class LightMap
{
public:
    virtual ~LightMap() { clear(); }
    void clear();
    //! Refuses a map whose pixels the file cannot hold.
    void load(BinaryFileReader* reader);
    s32 getWidth() const { return width; }
    s32 getHeight() const { return height; }
    const s32* getPixelData() const { return pixelData; }

private:
    s32 width = 0;
    s32 height = 0;
    s32* pixelData = nullptr;
};

struct Triangle
{
    s32 a = 0, b = 0, c = 0;
};

struct Line
{
    s32 a = 0, b = 0;
};

class Vertex
{
public:
    virtual ~Vertex() = default;
    void clear();
    void load(BinaryFileReader* reader);
    const core::vector3df& getPosition() const { return position; }
    const color_rgb_t& getColor() const { return color; }
    const core::vector3df& getTextureCoordinates() const { return texCoords; }
    const core::vector3df& getLightMapCoordinates() const { return lmapCoords; }

private:
    core::vector3df position;
    u32 words[3] = {0, 0, 0};
    color_rgb_t color;
    core::vector3df texCoords;
    core::vector3df lmapCoords;
};

class Surface
{
public:
    virtual ~Surface() { clear(); }
    void clear();
    void load(BinaryFileReader* reader);
    s32 getFlags() const { return flags; }
    const core::stringc& getTextureName() const { return textureName; }
    s32 getLightMapId() const { return lightMapId; }
    u32 getVertexCount() const { return vertices.size(); }
    const Vertex* getVertexAt(u32 index) const { return vertices[index]; }
    u32 getTriangleCount() const { return triangles.size(); }
    const Triangle& getTriangleAt(u32 index) const { return triangles[index]; }
    u32 getLineCount() const { return lines.size(); }

private:
    s32 flags = 0;
    core::stringc textureName;
    s32 lightMapId = 0;
    u32 words[5] = {0, 0, 0, 0, 0};
    core::array<Vertex*> vertices;
    core::array<Triangle> triangles;
    core::array<Line> lines;
};

class Mesh
{
public:
    virtual ~Mesh() { clear(); }
    void clear();
    void load(BinaryFileReader* reader, bool bReadVisGroups);
    s32 getVisgroupID() const { return visgroupId; }
    const core::stringc& getProperties() const { return props; }
    u32 getSurfaceCount() const { return surfaces.size(); }
    const Surface* getSurfaceAt(u32 index) const { return surfaces[index]; }

private:
    s32 flags = 0;
    s32 groupId = 0;
    core::stringc props;
    color_rgb_t color;
    u32 words[3] = {0, 0, 0};
    s32 visgroupId = 0;
    core::array<Surface*> surfaces;
};

class Entity
{
public:
    virtual ~Entity() = default;
    void clear();
    void load(BinaryFileReader* reader);
    const core::stringc& getProperties() const { return props; }

private:
    s32 visgroupId = 0;
    s32 groupId = 0;
    core::stringc props;
    u32 words[3] = {0, 0, 0};
};

class CameraData
{
public:
    virtual ~CameraData() = default;
    void clear();
    void load(BinaryFileReader* reader);

private:
    u32 words[5] = {0, 0, 0, 0, 0};
};

class CSMFile
{
public:
    virtual ~CSMFile() { clear(); }
    void clear();
    //! False when the file is cut short or a count or size lies.
    bool load(BinaryFileReader* reader);

    const Header& getHeader() const { return header; }
    u32 getGroupCount() const { return groups.size(); }
    u32 getVisGroupCount() const { return visgroups.size(); }
    const VisGroup* getVisGroupAt(u32 index) const { return visgroups[index]; }
    u32 getLightMapCount() const { return lightmaps.size(); }
    const LightMap* getLightMapAt(u32 index) const { return lightmaps[index]; }
    u32 getMeshCount() const { return meshes.size(); }
    const Mesh* getMeshAt(u32 index) const { return meshes[index]; }
    u32 getEntityCount() const { return entities.size(); }

private:
    Header header;
    core::array<Group*> groups;
    core::array<VisGroup*> visgroups;
    core::array<LightMap*> lightmaps;
    core::array<Mesh*> meshes;
    core::array<Entity*> entities;
    CameraData cameraData;
};

class CCSMLoader : public IMeshLoader
{
public:
    //! Neither is grabbed: the scene manager owns the loader.
    CCSMLoader(ISceneManager* manager, io::IFileSystem* fs);

    //! Names containing ".csm".
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    //! One buffer holds at most this many vertices (16-bit indices).
    static const u32 MaxVerticesPerBuffer = 65536;

private:
    IMesh* createCSMMesh(io::IReadFile* file);
    IMesh* createVedidozeMesh(const CSMFile* csmFile, const core::stringc& textureRoot, const c8* lmprefix);

    io::IFileSystem* FileSystem;
    ISceneManager* SceneManager;
};

} // namespace scene
} // namespace duz
