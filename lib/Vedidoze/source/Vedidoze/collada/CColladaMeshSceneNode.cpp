/*
 * Registers and draws the buffers of a COLLADA mesh one at a time. prepareMaterial fills a list of
 * runtime materials that runs parallel to the mesh's buffers, and onMaterialChanged derives a
 * transparency flag for each buffer from it when the dirty flag is set. Registration lets the mesh
 * prepare each buffer and passes index + 1 as render data, from which render finds the buffer
 * again. Preparation happens at registration or at drawing, depending on what the mesh reports
 * through ProcessBuffersHeld.
 */
#include "collada/CColladaMeshSceneNode.h"

#include "collada/CMaterial.h"
#include "collada/IColladaMesh.h"
#include "collada/IRootSceneNode.h"
#include "scene/IMeshBuffer.h"
#include "scene/ISceneManager.h"
#include "video/IMaterialRenderer.h"
#include "video/IVideoDriver.h"
#include "video/S3DVertexComponentArrays.h"

#include <cstring>
#include <cstdint>

namespace duz
{
namespace scene
{

namespace
{

bool meshNodeRendersTransparent(video::IVideoDriver* driver, u32 type)
{
    // Without a driver, or with a type that has no renderer, the material counts as solid.
    video::IMaterialRenderer* r = driver ? driver->getMaterialRenderer(type) : nullptr;
    return r && r->isTransparent();
}

// A component-array buffer whose positions are missing has nothing to draw
// (a computed mesh that got no storage this frame).
bool meshNodeHasPositions(const IMeshBuffer* b)
{
    // Other vertex formats have no separate position stream to test, so they are taken as
    // drawable.
    if (b->getVertexType() != video::EVT_COMPONENT_ARRAYS)
        return true;
    const auto* v = static_cast<const video::S3DVertexComponentArrays*>(b->getVertices());
    return v && v->Position.Data;
}

// The handle, among the mesh's own and the files it holds, whose image
// holds the record.
const collada::CColladaDatabase* meshNodeFileOf(const IColladaMesh* mesh, const collada::SMaterial& record)
{
    // Files are told apart by their image, because the same id may occur in more than one of them.
    // Null means that neither the mesh's file nor a bound one holds the record.
    if (mesh->getDatabase().getResImage() == record.getImage())
        return &mesh->getDatabase();
    for (const collada::CColladaDatabase& db : mesh->BoundFiles)
        if (db.getResImage() == record.getImage())
            return &db;
    return nullptr;
}

} // namespace

CColladaMeshSceneNode::CColladaMeshSceneNode(IColladaMesh* mesh, collada::IRootSceneNode* root,
                                             const collada::SNode& node, s32 id, const core::vector3df& position,
                                             const core::quaternion& rotation, const core::vector3df& scale)
    : IMeshSceneNode(id, position, rotation, scale), Node(node), Mesh(mesh), Root(root)
{
    if (Mesh)
        Mesh->grab();
}

CColladaMeshSceneNode::~CColladaMeshSceneNode()
{
    if (Mesh)
        Mesh->drop();
    dropMaterials();
}

void CColladaMeshSceneNode::dropMaterials()
{
    for (u32 i = 0; i < Materials.size(); ++i)
        if (Materials[i])
            Materials[i]->drop();
    // The entries may have lost their last reference above, so the list must not keep them. Until
    // it is refilled, buffers fall back to their own material.
    Materials.clear();
}

IMesh* CColladaMeshSceneNode::getMesh() { return Mesh; }

IMeshBuffer* CColladaMeshSceneNode::getMeshBuffer(u32 i) { return Mesh ? Mesh->getMeshBuffer(i) : nullptr; }

const c8* CColladaMeshSceneNode::getUID() const
{
    // A record without an id answers an empty string; it does not fall through to the mesh's id.
    if (Node)
        return Node.getId() ? Node.getId() : "";
    return Mesh ? Mesh->getId() : "";
}

const core::aabbox3d<f32>& CColladaMeshSceneNode::getBoundingBox() const
{
    // Static because a reference is returned, which must stay valid after the call.
    static const core::aabbox3d<f32> none;
    return Mesh ? Mesh->getBoundingBox() : none;
}

s32 CColladaMeshSceneNode::getRenderVertexCount(void* renderData)
{
    // Undoes the + 1 added at registration: buffer 0 travels as 1, so its render data is never a
    // null pointer.
    const u32 i = static_cast<u32>(reinterpret_cast<std::uintptr_t>(renderData) - 1);
    IMeshBuffer* b = Mesh ? Mesh->getMeshBuffer(i) : nullptr;
    return b ? static_cast<s32>(b->getVertexCount()) : 0;
}

video::SMaterial& CColladaMeshSceneNode::getMaterial(u32 i)
{
    if (i < Materials.size() && Materials[i])
        return Materials[i]->getMaterial();
    IMeshBuffer* b = Mesh ? Mesh->getMeshBuffer(i) : nullptr;
    return b ? b->getMaterial() : ISceneNode::getMaterial(i);
}

const video::SMaterial* CColladaMeshSceneNode::materialFor(u32 i, IMeshBuffer* buffer)
{
    // Unlike getMaterial, this respects the read-only setting. The caller must have checked the
    // buffer for null.
    if (!ReadOnlyMaterials && i < Materials.size() && Materials[i])
        return &Materials[i]->getMaterial();
    return &buffer->getMaterial();
}

void CColladaMeshSceneNode::prepareMaterial()
{
    dropMaterials();
    // The transparency flags were derived from the old materials, so they must be worked out again
    // before the next registration.
    notifyMaterialChanged();
    if (!Mesh)
        return;
    const u32 n = Mesh->getMeshBufferCount();
    Materials.reallocate(n);
    for (u32 i = 0; i < n; ++i)
    {
        // A mesh may bind fewer records than it has buffers. The empty record then gives a null
        // entry, which keeps entry i in step with buffer i.
        const collada::SMaterial record = i < Mesh->BufferMaterials.size() ? Mesh->BufferMaterials[i] : collada::SMaterial();
        collada::CMaterial* material = (Root && record) ? Root->findMaterial(record.getId()) : nullptr;
        if (!material && record)
        {
            // Built with the handle of the record's own file (the mesh's,
            // or another file a binding named), never by id in the wrong
            // file.
            const collada::CColladaDatabase* db = meshNodeFileOf(Mesh, record);
            material = db ? db->constructMaterial(record, Root) : nullptr;
            if (material && Root)
                Root->addMaterial(material);
            else if (material)
            {
                // No root to share it: this node's reference is the
                // creation one.
                Materials.push_back(material);
                // Skips the grab below; with it this node would hold two references, while
                // dropMaterials gives back only one.
                continue;
            }
        }
        if (material)
            material->grab();
        // A null entry draws with the buffer's own material.
        Materials.push_back(material);
    }
}

void CColladaMeshSceneNode::onMaterialChanged()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    const u32 n = Mesh ? Mesh->getMeshBufferCount() : 0;
    TransparentBuffers.set_used(n);
    for (u32 i = 0; i < n; ++i)
    {
        IMeshBuffer* b = Mesh->getMeshBuffer(i);
        const video::SMaterial* m = b ? materialFor(i, b) : nullptr;
        // Goes through materialFor, so the pass is chosen by the same material that render will
        // set.
        TransparentBuffers[i] = (m && meshNodeRendersTransparent(driver, m->getMaterialType())) ? 1 : 0;
    }
}

void CColladaMeshSceneNode::clearBufferVisibility()
{
    const u32 n = Mesh ? Mesh->getMeshBufferCount() : 0;
    for (u32 i = 0; i < n; ++i)
        if (IMeshBuffer* b = Mesh->getMeshBuffer(i))
            b->IsVisible = false;
}

void CColladaMeshSceneNode::OnRegisterSceneNode()
{
    if (!IsVisible || !Mesh)
        return;
    if (MaterialsDirty)
    {
        onMaterialChanged();
        MaterialsDirty = false;
    }
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    if (SceneManager->isCulled(this))
    {
        clearBufferVisibility();
    }
    else
    {
        // Each buffer is accepted at once: the node itself passed culling.
        const E_CULLING_TYPE culling = AutomaticCullingState;
        AutomaticCullingState = EAC_OFF;
        const u32 n = Mesh->getMeshBufferCount();
        for (u32 i = 0; i < n; ++i)
        {
            IMeshBuffer* b = getMeshBuffer(i);
            if (!b)
                continue;
            b->IsVisible = true;
            const video::SMaterial* m = materialFor(i, b);
            // Answers 16 and 4 lead to registration. An 8, which the modular mesh gives when it
            // has no such buffer or no driver, registers nothing.
            const u32 r = Mesh->onPrepareBufferForRendering(IColladaMesh::EPBS_REGISTRATION, driver, i);
            if (r == 16 || r == 4)
            {
                const bool transparent = i < TransparentBuffers.size() && TransparentBuffers[i] != 0;
                SceneManager->registerNodeForRendering(this, m, reinterpret_cast<void*>(static_cast<std::uintptr_t>(i) + 1),
                                                       transparent ? ESNRP_TRANSPARENT : ESNRP_SOLID);
            }
            else if (r == 5)
            {
                // A 5 registers nothing either; asking for the box only brings a lazily computed
                // one up to date.
                Mesh->getBoundingBox();
            }
        }
        // Put back so that the next isCulled test works with the node's real setting.
        AutomaticCullingState = culling;
    }
    // Reached for a culled node as well, since culling speaks only for this node's own buffers.
    ISceneNode::OnRegisterSceneNode();
}

void CColladaMeshSceneNode::OnAnimate(u32 timeMs)
{
    if (!IsVisible)
    {
        // As the base does for a hidden node: passed over until shown.
        Quiet = !animatesItself();
        return;
    }
    ISceneNode::OnAnimate(timeMs);
    if (Mesh)
        Mesh->onAnimate(timeMs);
}

bool CColladaMeshSceneNode::animatesItself() const
{
    // The test is for not being static, so every other mesh type counts as animating itself.
    return Mesh && Mesh->getType() != IColladaMesh::ET_STATIC;
}

void CColladaMeshSceneNode::render(void* renderData)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver || !Mesh)
        return;
    const u32 i = static_cast<u32>(reinterpret_cast<std::uintptr_t>(renderData) - 1);
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    IMeshBuffer* b = Mesh->getMeshBuffer(i);
    if (!b)
        return;
    bool release = false;
    // When the mesh holds its buffers since registration they are drawn as they are. Otherwise the
    // buffer is prepared now, and bit 4 tells that memory was handed out: 4 and 5 ask for a
    // release after the draw, 16 does not.
    if (!Mesh->ProcessBuffersHeld)
        release = (Mesh->onPrepareBufferForRendering(IColladaMesh::EPBS_RENDERING, driver, i) & 4) != 0;
    if (meshNodeHasPositions(b))
    {
        driver->setMaterial(*materialFor(i, b));
        driver->drawMeshBuffer(b);
    }
    // Runs even if the draw was skipped for missing positions, because the memory was still handed
    // out.
    if (release)
        Mesh->releaseProcessBuffer(driver, i);
}

void CColladaMeshSceneNode::setVisible(bool visible)
{
    IMeshSceneNode::setVisible(visible);
    // Showing the node sets no buffer flag here; the next registration that passes culling does.
    if (!visible)
        clearBufferVisibility();
}

void CColladaMeshSceneNode::notifyVisibilityChanged(bool parentVisible)
{
    IMeshSceneNode::notifyVisibilityChanged(parentVisible);
    if (!parentVisible)
        clearBufferVisibility();
}

} // namespace scene
} // namespace duz
