// Saves one mesh to an open write file in one file format. The scene
// manager makes writers by their type code.
#pragma once

#include "core/IReferenceCounted.h"
#include "scene/ESceneNodeTypes.h"

namespace duz
{
namespace io
{
class IWriteFile;
}

namespace scene
{

class IMesh;

// Four characters packed like the node type codes.
enum EMESH_WRITER_TYPE : u32
{
    // The engine's XML mesh format, which its mesh loader reads back.
    EMWT_DUZ_MESH = makeSceneNodeTypeCode('r', 'd', 'z', 'm'),
    EMWT_COLLADA = makeSceneNodeTypeCode('c', 'o', 'l', 'l'),
    EMWT_STL = makeSceneNodeTypeCode('s', 't', 'l', '\0')
};

// Flags of writeMesh; only the STL writer reads one.
enum E_MESH_WRITER_FLAGS
{
    EMWF_NONE = 0,
    EMWF_WRITE_COMPRESSED = 1,
    // STL: the binary form instead of the text form.
    EMWF_WRITE_BINARY = 2
};

class IMeshWriter : public virtual IReferenceCounted
{
public:
    ~IMeshWriter() override = default;

    virtual EMESH_WRITER_TYPE getType() const = 0;

    //! Writes the mesh from the file's current position. False for a null
    //! file and whenever the file took fewer bytes than it was given; the
    //! caller keeps both file and mesh.
    virtual bool writeMesh(io::IWriteFile* file, IMesh* mesh, s32 flags = EMWF_NONE) = 0;
};

} // namespace scene
} // namespace duz
