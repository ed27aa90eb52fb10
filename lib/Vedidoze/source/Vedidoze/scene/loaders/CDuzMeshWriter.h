// Saves a static mesh in the engine's own XML mesh format (".redazud"):
// per buffer its box, its material as the driver's material attributes, its
// vertices as text lines and its indices, 25 to a line.
#pragma once

#include "core/aabbox3d.h"
#include "core/string.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "scene/IMeshWriter.h"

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
class SMaterial;
}

namespace scene
{

class IMeshBuffer;

class CDuzMeshWriter : public IMeshWriter
{
public:
    CDuzMeshWriter(video::IVideoDriver* driver, io::IFileSystem* fs);
    ~CDuzMeshWriter() override;

    EMESH_WRITER_TYPE getType() const override { return EMWT_DUZ_MESH; }
    bool writeMesh(io::IWriteFile* file, IMesh* mesh, s32 flags = EMWF_NONE) override;

protected:
    void writeBoundingBox(const core::aabbox3df& box);
    void writeMeshBuffer(const IMeshBuffer* buffer);
    void writeMaterial(const video::SMaterial& material);

    core::stringw getVectorAsStringLine(const core::vector3df& v) const;
    core::stringw getVectorAsStringLine(const core::vector2df& v) const;

    io::IFileSystem* FileSystem;
    video::IVideoDriver* VideoDriver;
    io::IXMLWriter* Writer;
};

} // namespace scene
} // namespace duz
