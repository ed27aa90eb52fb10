// The mesh interface shared by every COLLADA mesh (static, morphing,
// skinned, modular skinned): the material record bound to each buffer and
// the hooks through which the mesh node lets a mesh prepare a buffer before
// it is registered and drawn.
#pragma once

#include "collada/IObject.h"
#include "core/array.h"
#include "scene/IMesh.h"

#include <vector>

namespace duz
{
namespace video
{
class IVideoDriver;
}

namespace scene
{

class ISceneNode;

class IColladaMesh : public IMesh, public collada::IObject
{
public:
    enum E_TYPE
    {
        ET_STATIC = 0,
        ET_MORPHING = 1,
        ET_SKINNED = 2,
        ET_MODULAR_SKINNED = 3
    };
    //! 0: the node registers the buffer; 1: the node is about to draw it.
    enum E_PREPARE_BUFFER_STEP
    {
        EPBS_REGISTRATION = 0,
        EPBS_RENDERING = 1
    };

    explicit IColladaMesh(const collada::CColladaDatabase& database) : collada::IObject(database) {}

    virtual E_TYPE getType() const = 0;
    virtual void onAnimate(u32 /*timeMs*/) {}
    //! At step 0, 16 or 4 let the buffer be registered and 5 only asks for
    //! the mesh's box; at step 1, bit value 4 means the node must give the
    //! driver storage back with releaseProcessBuffer after drawing.
    virtual u32 onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP /*step*/, video::IVideoDriver* /*driver*/,
                                            u32 /*bufferIndex*/)
    {
        return 16;
    }
    virtual void releaseProcessBuffer(video::IVideoDriver* /*driver*/, u32 /*bufferIndex*/) {}
    //! Binds the mesh to the built scene under root (skinned meshes find
    //! their joints there); a static mesh has nothing to bind.
    virtual void attach(ISceneNode* /*root*/) {}

    //! The material record bound to each buffer (null: none bound).
    core::array<collada::SMaterial> BufferMaterials;
    //! Set while the buffers point into storage the driver lent.
    bool ProcessBuffersHeld = false;
    //! Handles on the other files whose material records BufferMaterials
    //! names, so those files stay loaded while the mesh lives.
    std::vector<collada::CColladaDatabase> BoundFiles;
};

} // namespace scene
} // namespace duz
