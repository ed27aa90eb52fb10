// Saves a mesh as STL, in the text form or (flag EMWF_WRITE_BINARY) the
// binary form. The mesh's name is the file name the mesh cache knows it by.
#pragma once

#include "core/string.h"
#include "core/vector3d.h"
#include "scene/IMeshWriter.h"

namespace duz
{
namespace scene
{

class ISceneManager;

class CSTLMeshWriter : public IMeshWriter
{
public:
    explicit CSTLMeshWriter(ISceneManager* smgr);
    ~CSTLMeshWriter() override;

    EMESH_WRITER_TYPE getType() const override { return EMWT_STL; }
    bool writeMesh(io::IWriteFile* file, IMesh* mesh, s32 flags = EMWF_NONE) override;

protected:
    bool writeMeshBinary(io::IWriteFile* file, IMesh* mesh, s32 flags);
    bool writeMeshASCII(io::IWriteFile* file, IMesh* mesh, s32 flags);

    void getVectorAsStringLine(const core::vector3df& v, core::stringc& s) const;
    bool writeFace(io::IWriteFile* file, const core::vector3df& v1, const core::vector3df& v2,
                   const core::vector3df& v3);

    ISceneManager* SceneManager;
};

} // namespace scene
} // namespace duz
