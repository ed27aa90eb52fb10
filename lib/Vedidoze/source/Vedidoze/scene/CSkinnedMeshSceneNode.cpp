/*
 * Draws the mesh frame chosen by the current frame number, buffer by buffer, under the node's
 * absolute transformation. One call draws only the buffers whose material fits the pass in
 * progress, so a mesh mixing solid and transparent materials needs a call in both passes to appear
 * whole.
 */
#include "scene/CSkinnedMeshSceneNode.h"

#include "scene/IMeshBuffer.h"
#include "scene/ISceneManager.h"
#include "video/MaterialTransparency.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace scene
{

void CSkinnedMeshSceneNode::render(void* /*renderData*/)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !Mesh)
        return;

    const bool transparentPass = SceneManager->getSceneNodeRenderPass() == ESNRP_TRANSPARENT;
    ++PassCount;
    // A mesh without frames has none to ask for.
    if (Mesh->getFrameCount() == 0 && Mesh->getMeshType() != EAMT_SKINNED)
        return;
    IMesh* m = Mesh->getMesh(static_cast<s32>(getFrameNr()), 255, StartFrame, EndFrame);
    if (!m)
        return;

    // The absolute placement, so that a node under another node lands where
    // its parent puts it.
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    for (u32 i = 0; i < m->getMeshBufferCount(); ++i)
    {
        const IMeshBuffer* buffer = m->getMeshBuffer(i);
        if (!buffer)
            continue;
        const video::SMaterial& material = materialFor(i, buffer);
        const bool transparent = video::isTransparentMaterialType(driver, material.getMaterialType());
        // In the solid pass a transparent buffer is left out, and the other way round, so no
        // buffer is drawn twice.
        if (transparent != transparentPass)
            continue;
        driver->setMaterial(material);
        driver->drawMeshBuffer(buffer);
    }

    // The box is in the mesh's coordinates and relies on the world transformation set above.
    if (DebugDataVisible & 0x01)
    {
        video::SMaterial debugMaterial;
        debugMaterial.setFlag(video::EMF_LIGHTING, false);
        driver->setMaterial(debugMaterial);
        driver->draw3DBox(m->getBoundingBox(), video::SColor(255, 255, 255, 255));
    }
}

} // namespace scene
} // namespace duz
