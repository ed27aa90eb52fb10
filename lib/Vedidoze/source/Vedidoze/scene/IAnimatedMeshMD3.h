// A Quake 3 model: key-framed surfaces and tags (named attachment points
// with a position and an orientation per frame). The records below hold
// the file's data as read, field by field; the mesh interpolates between
// key frames on request.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/array.h"
#include "core/quaternion.h"
#include "core/string.h"
#include "core/vector3d.h"
#include "scene/IAnimatedMesh.h"

namespace duz
{
namespace scene
{

//! The 108-byte file header of a ".md3" file.
struct SMD3Header
{
    c8 headerID[4] = {0, 0, 0, 0};
    s32 version = 0;
    c8 fileName[64] = {};
    s32 flags = 0;
    s32 numFrames = 0;
    //! Tags per frame.
    s32 numTags = 0;
    s32 numMeshes = 0;
    s32 numMaxSkins = 0;
    s32 frameStart = 0;
    s32 tagStart = 0;
    //! Offset of the first surface.
    s32 surfaceStart = 0;
    s32 fileSize = 0;
};

//! The 108-byte header of one surface; its offsets count from the start of
//! the surface.
struct SMD3MeshHeader
{
    c8 meshID[4] = {0, 0, 0, 0};
    c8 meshName[64] = {};
    s32 flags = 0;
    //! The surface's own frame count (the model's is used).
    s32 numFrames = 0;
    s32 numShader = 0;
    s32 numVertices = 0;
    s32 numTriangles = 0;
    s32 offset_triangles = 0;
    s32 offset_shaders = 0;
    s32 offset_st = 0;
    s32 vertexStart = 0;
    //! Offset of the next surface.
    s32 offset_end = 0;
};

//! One vertex of one frame: a position in units of 1/64 and a normal in
//! two angle bytes.
struct SMD3Vertex
{
    s16 position[3] = {0, 0, 0};
    u8 normal[2] = {0, 0};
};

struct SMD3TexCoord
{
    f32 u = 0;
    f32 v = 0;
};

//! One surface of the file.
struct SMD3MeshBuffer : public IReferenceCounted
{
    SMD3MeshHeader MeshHeader;
    //! One name per skin record of the surface.
    core::array<core::stringc> Shader;
    //! Three vertex indices per triangle.
    core::array<s32> Indices;
    //! Vertex count × the model's frame count, frame after frame.
    core::array<SMD3Vertex> Vertices;
    core::array<SMD3TexCoord> Tex;
};

//! One tag: where an attached model goes, and how it is turned there (the
//! rotation a scene node applies to take its unit axes onto the tag's).
struct SMD3QuaterionTag
{
    SMD3QuaterionTag() = default;
    explicit SMD3QuaterionTag(const core::stringc& name) : Name(name) {}
    SMD3QuaterionTag(const core::stringc& name, const core::vector3df& pos, const core::quaternion& rot)
        : Name(name), position(pos), rotation(rot)
    {
    }

    bool operator==(const SMD3QuaterionTag& other) const { return Name == other.Name; }

    core::stringc Name;
    core::vector3df position = core::vector3df(0, 0, 0);
    core::quaternion rotation = core::quaternion(0, 0, 0, 1);
};

//! A reference-counted list of tags.
struct SMD3QuaterionTagList : public virtual IReferenceCounted
{
    SMD3QuaterionTagList() = default;
    SMD3QuaterionTagList(const SMD3QuaterionTagList& other) : IReferenceCounted() { Container = other.Container; }
    SMD3QuaterionTagList& operator=(const SMD3QuaterionTagList& other)
    {
        Container = other.Container;
        return *this;
    }
    ~SMD3QuaterionTagList() override = default;

    //! The first tag of that name (same characters, same length), or null.
    SMD3QuaterionTag* get(const core::stringc& name)
    {
        for (u32 i = 0; i < Container.size(); ++i)
            if (Container[i].Name == name)
                return &Container[i];
        return nullptr;
    }

    u32 size() const { return Container.size(); }

    //! Grows with unnamed tags at the origin without rotation, or drops
    //! tags from the end.
    void set_used(u32 count)
    {
        while (Container.size() > count)
            Container.erase(Container.size() - 1);
        if (count > Container.allocated_size())
            Container.reallocate(count);
        while (Container.size() < count)
        {
            const u32 before = Container.size();
            Container.push_back(SMD3QuaterionTag());
            if (Container.size() == before)
                break; // out of memory: keep what is there
        }
    }

    void push_back(const SMD3QuaterionTag& tag) { Container.push_back(tag); }

    SMD3QuaterionTag& operator[](u32 index) { return Container[index]; }
    const SMD3QuaterionTag& operator[](u32 index) const { return Container[index]; }

    core::array<SMD3QuaterionTag> Container;
};

//! The whole file: header, surfaces and the tags of every frame.
struct SMD3Mesh : public IReferenceCounted
{
    SMD3Mesh() = default;
    ~SMD3Mesh() override
    {
        for (u32 i = 0; i < Buffer.size(); ++i)
            Buffer[i]->drop();
    }
    SMD3Mesh(const SMD3Mesh&) = delete;
    SMD3Mesh& operator=(const SMD3Mesh&) = delete;

    SMD3Header MD3Header;
    core::stringc Name;
    //! One per surface, in file order; one reference held on each.
    core::array<SMD3MeshBuffer*> Buffer;
    //! Frame count × tag count tags, frame after frame.
    SMD3QuaterionTagList TagList;
};

class IAnimatedMeshMD3 : public IAnimatedMesh
{
public:
    //! Animation time units per key frame become 2^shift; loopMode not 0
    //! wraps around the loop, 0 holds at its ends.
    virtual void setInterpolationShift(u32 shift, u32 loopMode) = 0;

    //! Brings the mesh to that time (as getMesh does) and returns its tags
    //! there; null without a model. The list belongs to the mesh.
    virtual SMD3QuaterionTagList* getTagList(s32 frame, s32 detailLevel, s32 startFrameLoop, s32 endFrameLoop) = 0;

    //! The file's data as read.
    virtual SMD3Mesh* getOriginalMesh() = 0;
};

} // namespace scene
} // namespace duz
