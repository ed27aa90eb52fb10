// Saves one mesh to an open write file in one file format.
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
    EMWT_DUZ_MESH = makeSceneNodeTypeCode('i', 'r', 'r', 'm'),
    EMWT_COLLADA = makeSceneNodeTypeCode('c', 'o', 'l', 'l'),
    EMWT_STL = makeSceneNodeTypeCode('s', 't', 'l', '\0')
};

class IMeshWriter : public virtual IReferenceCounted
{
public:
    virtual EMESH_WRITER_TYPE getType() const = 0;
    // flags: bits that the writer reads (the STL writer: 2 for binary).
    virtual bool writeMesh(io::IWriteFile* file, IMesh* mesh, s32 flags = 0) = 0;
};

} // namespace scene
} // namespace duz
