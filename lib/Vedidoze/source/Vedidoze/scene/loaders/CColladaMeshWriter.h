// Saves a static mesh as a COLLADA 1.4.1 document: one material and effect
// per buffer, one geometry whose sources hold every buffer's vertices, one
// triangle list per buffer, and a visual scene that instances the geometry
// with its materials bound, so that other programs find something to show.
#pragma once

#include "core/array.h"
#include "scene/IMeshWriter.h"
#include "video/EVertexTypes.h"

namespace duz
{
namespace io
{
class IFileSystem;
class IXMLWriter;
}
namespace video
{
class IVideoDriver;
}

namespace scene
{

class IMeshBuffer;

class CColladaMeshWriter : public IMeshWriter
{
public:
    CColladaMeshWriter(video::IVideoDriver* driver, io::IFileSystem* fs);
    ~CColladaMeshWriter() override;

    EMESH_WRITER_TYPE getType() const override { return EMWT_COLLADA; }
    bool writeMesh(io::IWriteFile* file, IMesh* mesh, s32 flags = EMWF_NONE) override;

protected:
    //! Only the layout with a second set of texture coordinates.
    bool hasSecondTextureCoordinates(video::E_VERTEX_TYPE type) const;

    void writeAsset();
    void writeMaterials(IMesh* mesh);
    void writeEffects(IMesh* mesh);
    void writeGeometry(IMesh* mesh);
    void writeVisualScene(IMesh* mesh);

    io::IFileSystem* FileSystem;
    video::IVideoDriver* VideoDriver;
    io::IXMLWriter* Writer;
};

} // namespace scene
} // namespace duz
