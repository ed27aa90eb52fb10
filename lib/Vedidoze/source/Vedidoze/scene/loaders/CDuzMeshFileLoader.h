// Reads the engine's own XML mesh format (".redazud", also ".xml") back
// into a static mesh.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "io/IDuzXMLReader.h"
#include "scene/IMeshLoader.h"
#include "video/S3DVertex.h"

namespace duz
{
namespace io
{
class IFileSystem;
}

namespace scene
{

class ISceneManager;
class IMeshBuffer;
template <class T>
class CMeshBuffer;

class CDuzMeshFileLoader : public IMeshLoader
{
public:
    //! Neither is grabbed: the scene manager owns its loaders.
    CDuzMeshFileLoader(ISceneManager* smgr, io::IFileSystem* fs);

    //! Names containing ".xml" or ".redazud".
    bool isALoadableFileExtension(const c8* filename) const override;
    IAnimatedMesh* createMesh(io::IReadFile* file) override;

protected:
    IAnimatedMesh* readMesh(io::IXMLReader* reader);
    IMeshBuffer* readMeshBuffer(io::IXMLReader* reader);

    void readMeshBuffer(const core::stringc& text, s32 vertexCount, CMeshBuffer<video::S3DVertex>* buffer);
    void readMeshBuffer(const core::stringc& text, s32 vertexCount, CMeshBuffer<video::S3DVertex2TCoords>* buffer);
    void readMeshBuffer(const core::stringc& text, s32 vertexCount, CMeshBuffer<video::S3DVertexTangents>* buffer);
    void readIndices(const core::stringc& text, s32 indexCount, core::array<u16>& indices);
    //! One vertex record: six floats, a color, then FloatCount - 6 floats.
    template <class TVertex, u32 FloatCount>
    void readVertexRecords(const core::stringc& text, s32 vertexCount, CMeshBuffer<TVertex>* buffer);

    void skipSection(io::IXMLReader* reader, bool reportSkipping);

    static f32 readFloat(const c8** p);
    static video::SColor readColor(const c8** p);
    static void findNextNoneWhiteSpace(const c8** p);
    static void skipCurrentNoneWhiteSpace(const c8** p);

    ISceneManager* SceneManager;
    io::IFileSystem* FileSystem;
    //! Set when a buffer's index addresses no vertex of it.
    bool BadIndex = false;
};

} // namespace scene
} // namespace duz
