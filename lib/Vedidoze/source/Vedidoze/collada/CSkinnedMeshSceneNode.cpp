/*
 * Draws one buffer of a skinned mesh per render() call. The world transformation depends on where
 * the vertices already are: identity for skinned or held buffers, and the node's own
 * transformation, with the bind-shape matrix where needed, for the undeformed source. When
 * skinning is on and no buffers are held, the mesh computes the buffer just before the draw and,
 * if it asks for it, gets the buffer back just after.
 */
#include "collada/CSkinnedMeshSceneNode.h"

#include "collada/CColladaSkinnedMesh.h"
#include "core/IdentityMatrix.h"
#include "scene/IMeshBuffer.h"
#include "scene/ISceneManager.h"
#include "video/IVideoDriver.h"

#include <cstdint>

namespace duz
{
namespace collada
{

CSkinnedMeshSceneNode::CSkinnedMeshSceneNode(scene::IColladaMesh* mesh, IRootSceneNode* root, const SNode& node,
                                             s32 id, const core::vector3df& position,
                                             const core::quaternion& rotation, const core::vector3df& scale)
    : CColladaMeshSceneNode(mesh, root, node, id, position, rotation, scale),
      SkinnedMesh(dynamic_cast<scene::IColladaSkinnedMesh*>(mesh))
{
    setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
}

void CSkinnedMeshSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    scene::ISceneNode::serializeAttributes(out, options);
}

void CSkinnedMeshSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    scene::ISceneNode::deserializeAttributes(in, options);
}

void CSkinnedMeshSceneNode::setIsSkinningEnabled(bool enable)
{
    if (SkinnedMesh)
        SkinnedMesh->setIsSkinningEnabled(enable);
}

void CSkinnedMeshSceneNode::render(void* renderData)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !Mesh)
        return;
    const bool skinning = SkinnedMesh && SkinnedMesh->SkinningEnabled;
    if (skinning || Mesh->ProcessBuffersHeld)
    {
        driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    }
    else
    {
        const auto* skin = Mesh->getType() == scene::IColladaMesh::ET_SKINNED
                               ? dynamic_cast<const scene::CColladaSkinnedMesh*>(Mesh)
                               : nullptr;
        // An undeformed plain skin is still in the space before its bind shape, so the matrix is
        // combined with the node's transformation. An identity matrix spares the product.
        if (skin && !skin->IsBindShapeMatrixIdentity)
        {
            const core::CMatrix4<f32>& bindShape = skin->getBindShapeMatrix();
            driver->setTransform(video::ETS_WORLD, scene::skinAffineProduct(AbsoluteTransformation, bindShape));
        }
        else
        {
            driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
        }
    }
    // renderData is a number carried in a pointer, the buffer index plus one: a value of 3 draws
    // buffer 2.
    const u32 i = static_cast<u32>(reinterpret_cast<std::uintptr_t>(renderData) - 1);
    const bool prepare = skinning && !Mesh->ProcessBuffersHeld;
    scene::IMeshBuffer* b = Mesh->getMeshBuffer(i);
    if (!b)
        return;
    u32 r = 0;
    if (prepare)
        r = Mesh->onPrepareBufferForRendering(scene::IColladaMesh::EPBS_RENDERING, driver, i);
    // Nothing lent (or nothing computed) leaves no positions to draw.
    const auto* arrays = b->getVertexType() == video::EVT_COMPONENT_ARRAYS
                             ? static_cast<const video::S3DVertexComponentArrays*>(b->getVertices())
                             : nullptr;
    // Only component arrays can lack positions here; a buffer of another vertex type leaves arrays
    // null and is drawn.
    if (!arrays || arrays->Position.Data)
    {
        driver->setMaterial(*materialFor(i, b));
        driver->drawMeshBuffer(b);
    }
    // Bit 4 of the prepare answer asks for the process buffer to be released, which must wait
    // until the draw has read it. r stays 0 when nothing was prepared, so held buffers are left
    // alone.
    if (r & 4)
        Mesh->releaseProcessBuffer(driver, i);
}

} // namespace collada
} // namespace duz
