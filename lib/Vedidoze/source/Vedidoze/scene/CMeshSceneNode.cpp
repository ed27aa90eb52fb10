/*
 * Draws one mesh as a scene graph node and manages its materials, its reference on the mesh and
 * its debug views. In each frame OnRegisterSceneNode decides which passes the node joins and
 * resets PassCount, then render runs once per joined pass and draws the buffers that belong to it.
 * Materials is indexed like the mesh's buffers, so copyMaterials has to run whenever Mesh is
 * replaced. In read-only mode the copies stay in place but are bypassed in favour of the buffers'
 * own materials. The debug drawing relies on the transform and box that render has just set.
 */
#include "scene/CMeshSceneNode.h"

#include "core/DuzAlloc.h"
#include "io/IAttributes.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshCache.h"
#include "scene/ISceneManager.h"
#include "scene/NormalArrow.h"
#include "video/MaterialTransparency.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

CMeshSceneNode::CMeshSceneNode(IMesh* mesh, s32 id, const core::vector3df& position,
                               const core::quaternion& rotation, const core::vector3df& scale)
    : IMeshSceneNode(id, position, rotation, scale), Box(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f)
{
    // A null mesh leaves the node without materials, and a later setMesh can still fill it. Until
    // then render returns early.
    if (mesh)
    {
        Mesh = mesh;
        copyMaterials();
        Mesh->grab();
    }
}

CMeshSceneNode::~CMeshSceneNode()
{
    if (Mesh)
        Mesh->drop();
    Mesh = nullptr;
}

void CMeshSceneNode::copyMaterials()
{
    Materials.clear();
    if (!Mesh)
        return;
    // Declared outside the loop so that its value carries over. Pushing an entry for null buffers
    // too keeps Materials[i] matched to buffer i: with buffers A, null, B the list is A, A, B.
    video::SMaterial working;
    for (u32 i = 0; i < Mesh->getMeshBufferCount(); ++i)
    {
        if (const IMeshBuffer* buffer = Mesh->getMeshBuffer(i))
            working = buffer->getMaterial();
        Materials.push_back(working);
    }
}

void CMeshSceneNode::setMesh(IMesh* mesh)
{
    if (!mesh)
        return;
    // Grabbing before dropping matters when the same mesh is set again. If this node holds the
    // only reference, the count goes 1, 2, 1, whereas dropping first would destroy the mesh before
    // it is stored.
    mesh->grab();
    if (Mesh)
        Mesh->drop();
    Mesh = mesh;
    copyMaterials();
}

u32 CMeshSceneNode::getMaterialCount() const
{
    if (Mesh && ReadOnlyMaterials)
        return Mesh->getMeshBufferCount();
    return Materials.size();
}

video::SMaterial& CMeshSceneNode::getMaterial(u32 i)
{
    if (Mesh && ReadOnlyMaterials && i < Mesh->getMeshBufferCount())
    {
        const IMeshBuffer* buffer = Mesh->getMeshBuffer(i);
        // The caller gets a reference to a scratch copy, so writing to it never changes the mesh.
        // The next read-only call overwrites the same member, so two materials can't be compared
        // through two held references.
        ReadOnlyMaterial = buffer ? buffer->getMaterial() : video::SMaterial();
        return ReadOnlyMaterial;
    }
    if (i < Materials.size())
        return Materials[i];
    return ISceneNode::getMaterial(i);
}

const core::aabbox3d<f32>& CMeshSceneNode::getBoundingBox() const
{
    // Box serves only while there is no mesh. It starts as the cube from -1 to 1.
    return Mesh ? Mesh->getBoundingBox() : Box;
}

void CMeshSceneNode::OnRegisterSceneNode()
{
    if (!IsVisible || !SceneManager)
        return;

    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    // Starts the count for this frame; render increments it, and the debug views test it for 1 so
    // that they appear once even when the node is drawn in two passes.
    PassCount = 0;
    u32 solid = 0, transparent = 0;

    if (ReadOnlyMaterials && Mesh)
    {
        // The scan stops as soon as both kinds are found, since only zero or non-zero matters
        // below. A null buffer, or a missing driver, counts as solid.
        for (u32 i = 0; i < Mesh->getMeshBufferCount() && !(solid && transparent); ++i)
        {
            const IMeshBuffer* buffer = Mesh->getMeshBuffer(i);
            if (buffer && driver && video::isTransparentMaterialType(driver, buffer->getMaterial().getMaterialType()))
                ++transparent;
            else
                ++solid;
        }
    }
    else
    {
        for (u32 i = 0; i < Materials.size() && !(solid && transparent); ++i)
        {
            if (driver && video::isTransparentMaterialType(driver, Materials[i].getMaterialType()))
                ++transparent;
            else
                ++solid;
        }
    }

    if (solid)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_SOLID);
    if (transparent)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_TRANSPARENT);

    ISceneNode::OnRegisterSceneNode();
}

const video::SMaterial& CMeshSceneNode::debugMaterialOf(u32 i, const video::SMaterial& own) const
{
    return i < Materials.size() ? Materials[i] : own;
}

void CMeshSceneNode::render(void* /*renderData*/)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !Mesh)
        return;

    const bool transparentPass = SceneManager->getSceneNodeRenderPass() == ESNRP_TRANSPARENT;
    ++PassCount;

    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    // Refreshed here because drawDebugViews draws Box and the mesh's bounds may have changed since
    // the last frame.
    Box = Mesh->getBoundingBox();

    const u32 bufferCount = Mesh->getMeshBufferCount();
    if (DebugDataVisible && PassCount == 1 && (DebugDataVisible & 0x10))
    {
        // Half transparency, once a frame, over whatever pass comes first.
        for (u32 g = 0; g < bufferCount; ++g)
        {
            const IMeshBuffer* buffer = Mesh->getMeshBuffer(g);
            if (!buffer)
                continue;
            // Works on a copy, so the forced material type touches neither the node's materials
            // nor the mesh's.
            video::SMaterial working = debugMaterialOf(g, buffer->getMaterial());
            working.setMaterialType(video::EMT_TRANSPARENT_ADD_COLOR);
            driver->setMaterial(working);
            driver->drawMeshBuffer(buffer);
        }
    }
    else
    {
        for (u32 i = 0; i < bufferCount; ++i)
        {
            const IMeshBuffer* buffer = Mesh->getMeshBuffer(i);
            if (!buffer)
                continue;
            // A mesh that grew since the copies were made draws its new
            // buffers with their own materials.
            const video::SMaterial& material =
                ReadOnlyMaterials || i >= Materials.size() ? buffer->getMaterial() : Materials[i];
            // Both sides are booleans, so a buffer matches exactly one of the two passes: an
            // opaque one gives false == false in the solid pass and is skipped in the transparent
            // one.
            if (video::isTransparentMaterialType(driver, material.getMaterialType()) == transparentPass)
            {
                driver->setMaterial(material);
                driver->drawMeshBuffer(buffer);
            }
        }
    }

    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);

    if (DebugDataVisible && PassCount == 1)
        drawDebugViews();
}

// Called only from render, which has already checked SceneManager, the driver and Mesh, so none of
// them is tested again. Each bit of DebugDataVisible switches its own view, and several can be on
// together.
void CMeshSceneNode::drawDebugViews()
{
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    video::SMaterial debugMaterial;
    debugMaterial.setFlag(video::EMF_LIGHTING, false);
    driver->setMaterial(debugMaterial);

    const u32 bufferCount = Mesh->getMeshBufferCount();
    if (DebugDataVisible & 0x01)
        driver->draw3DBox(Box, video::SColor(255, 255, 255, 255));

    if (DebugDataVisible & 0x20)
        for (u32 i = 0; i < bufferCount; ++i)
            if (const IMeshBuffer* buffer = Mesh->getMeshBuffer(i))
                driver->draw3DBox(buffer->getBoundingBox(), video::SColor(255, 190, 128, 128));

    if (DebugDataVisible & 0x02)
    {
        IAnimatedMesh* arrow = SceneManager->addArrowMesh("__debugnormal", video::SColor(255, 236, 236, 0),
                                                          video::SColor(255, 153, 153, 0), 4, 8, 1.0f, 0.6f,
                                                          0.05f, 0.3f);
        // If no arrow mesh comes back from the add call, one is looked up under the same name.
        if (!arrow)
            arrow = SceneManager->getMesh("__debugnormal");
        IMesh* arrowMesh = arrow ? arrow->getMesh(0, 255, -1, -1) : nullptr;
        if (arrowMesh)
        {
            // Positions and normals through the buffer's accessors, so every
            // vertex layout (the batch buffers' too) is read right.
            for (u32 i = 0; i < bufferCount; ++i)
            {
                const IMeshBuffer* buffer = Mesh->getMeshBuffer(i);
                if (!buffer)
                    continue;
                for (u32 v = 0; v < buffer->getVertexCount(); ++v)
                {
                    // Every vertex gets its own transform and its own draws, so this view is
                    // costly: 1000 vertices and an arrow of 2 buffers mean 2000 draw calls.
                    driver->setTransform(video::ETS_WORLD,
                                         normalArrowMatrix(buffer->getNormal(v), buffer->getPosition(v)) *
                                             AbsoluteTransformation);
                    for (u32 a = 0; a < arrowMesh->getMeshBufferCount(); ++a)
                        driver->drawMeshBuffer(arrowMesh->getMeshBuffer(a));
                }
            }
            // The loop leaves the last arrow's transform on the driver. Without this reset the
            // wireframe below would be drawn at that arrow's place.
            driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
        }
    }

    if (DebugDataVisible & 0x08)
    {
        // The flag changes only the local material, so it must be handed to the driver again
        // before drawing.
        debugMaterial.setFlag(video::EMF_WIREFRAME, true);
        driver->setMaterial(debugMaterial);
        for (u32 i = 0; i < bufferCount; ++i)
            if (const IMeshBuffer* buffer = Mesh->getMeshBuffer(i))
                driver->drawMeshBuffer(buffer);
    }
}

ISceneNode* CMeshSceneNode::clone()
{
    CMeshSceneNode* copy = DUZ_NEW CMeshSceneNode(Mesh, ID, RelativeTranslation, RelativeRotation, RelativeScale);
    copy->cloneMembers(this);
    copy->ReadOnlyMaterials = ReadOnlyMaterials;
    // The constructor has filled the list from the mesh's buffers. Overwriting it carries over the
    // changes made to this node's own materials.
    copy->Materials = Materials;
    return copy;
}

void CMeshSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    const c8* name = nullptr;
    if (SceneManager && SceneManager->getMeshCache() && Mesh)
        name = SceneManager->getMeshCache()->getMeshFilename(Mesh);
    out->addString("Mesh", name ? name : "");
    out->addBool("ReadOnlyMaterials", ReadOnlyMaterials);
}

void CMeshSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    core::stringc oldName;
    if (SceneManager && SceneManager->getMeshCache() && Mesh)
        if (const c8* name = SceneManager->getMeshCache()->getMeshFilename(Mesh))
            oldName = name;
    const core::stringc newName = in->getAttributeAsString("Mesh");
    ReadOnlyMaterials = in->getAttributeAsBool("ReadOnlyMaterials");

    // Reloading only on a changed name protects the material copies, because setMesh rebuilds them
    // from the buffers. If the new mesh can't be loaded, the current one stays.
    if (newName.size() && newName != oldName && SceneManager)
    {
        if (IAnimatedMesh* animated = SceneManager->getMesh(newName.c_str()))
            if (IMesh* mesh = animated->getMesh(0, 255, -1, -1))
                setMesh(mesh);
    }

    ISceneNode::deserializeAttributes(in, options);
}

} // namespace scene
} // namespace duz
