// Reads Wavefront OBJ meshes and the material libraries they name into one
// static mesh: a buffer per material and group that received faces.
#pragma once

#include "core/array.h"
#include "core/map.h"
#include "core/string.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "scene/CMeshBuffer.h"
#include "scene/IMeshLoader.h"
#include "video/S3DVertex.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace duz
{
namespace io
{
class IFileSystem;
}

namespace scene
{

class ISceneManager;

class COBJMeshFileLoader : public IMeshLoader
{
public:
    //! The file system is grabbed, the scene manager (which owns the
    //! loader) is not.
    COBJMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs);
    ~COBJMeshFileLoader() override;

    //! Names containing ".obj".
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

    //! One buffer holds at most this many vertices; a record that would
    //! grow past it goes on in a new buffer with the same material.
    static const u32 MaxVerticesPerBuffer = 65536;

    //! One material (and group) of the load in progress.
    struct SObjMtl
    {
        SObjMtl();
        //! A record of the same material for another group (or the
        //! continuation of a full buffer): same name, group and settings,
        //! a new buffer with a copy of the material, no vertices.
        explicit SObjMtl(const SObjMtl& o);
        ~SObjMtl();
        SObjMtl& operator=(const SObjMtl&) = delete;

        core::map<video::S3DVertex, s32> VertMap;
        CMeshBuffer<video::S3DVertex>* Meshbuffer;
        core::stringc Name;
        core::stringc Group;
        f32 Bumpiness;
        u8 Illumination;
        bool RecalculateNormals;
        //! Set once the buffer took its last vertex; lookups pass it by.
        bool Full;
    };

protected:
    void readMTL(const c8* fileName, const core::stringc& relativePath);
    const c8* readTextures(const c8* p, const c8* end, SObjMtl* record, const core::stringc& relativePath);
    SObjMtl* findMtl(const core::stringc& materialName, const core::stringc& groupName);
    //! False when a corner index is outside its list.
    bool retrieveVertexIndices(const core::stringc& word, s32 idx[3], u32 positionCount, u32 texCoordCount,
                               u32 normalCount) const;
    void cleanUp();

    ISceneManager* SceneManager;
    io::IFileSystem* FileSystem;
    core::array<SObjMtl*> Materials;

private:
    //! The records of one name and group, by their place in Materials,
    //! oldest first. Records that filled up stay until they reach either
    //! end, where lookups pass them by for good (a full record never takes
    //! faces again).
    struct MtlSlot
    {
        std::vector<u32> Places;
        size_t First = 0;
    };
    //! Every record of Materials by name and group, so that a `usemtl` costs
    //! the same however many materials and groups came before it (a search
    //! of every record per statement grows with the square of the file).
    //! Records join as findMtl next looks, in their order in Materials.
    std::unordered_map<std::string, MtlSlot> MtlIndex;
    u32 MtlIndexed = 0;
    MtlSlot* mtlSlot(const core::stringc& materialName, const core::stringc& groupName);
};

} // namespace scene
} // namespace duz
