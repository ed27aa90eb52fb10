#include "scene/CSceneManager.h"

#include "core/DuzAlloc.h"
#include "gui/ICursorControl.h"
#include "gui/IGUIEnvironment.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CMeshCache.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMeshLoader.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneNodeFactory.h"
#include "video/IMaterialRenderer.h"
#include "video/IVideoDriver.h"
#include "video/SMaterial.h"

namespace duz
{
namespace scene
{

CSceneManager::SRegistrationStats CSceneManager::Stats = {0, 0};

// ---- entry orders ----

bool CSceneManager::SDefaultNodeEntry::operator<(const SDefaultNodeEntry& other) const
{
    if (!Material || !other.Material)
        return false;
    if (*Material != *other.Material)
        return *Material < *other.Material;
    return Node->getRenderVertexCount(RenderData) < other.Node->getRenderVertexCount(other.RenderData);
}

bool CSceneManager::STransparentNodeEntry::operator<(const STransparentNodeEntry& other) const
{
    if (RenderingLayer != other.RenderingLayer)
        return RenderingLayer > other.RenderingLayer;
    if (Distance != other.Distance)
        return Distance > other.Distance;
    if (Material && other.Material)
        return *Material < *other.Material;
    return false;
}

// ---- life cycle ----

CSceneManager::CSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs, gui::ICursorControl* cursorControl,
                             IMeshCache* cache, gui::IGUIEnvironment* guiEnvironment)
    : ISceneNode(-1, core::vector3df(0, 0, 0), core::quaternion(0, 0, 0, 1), core::vector3df(1.0f, 1.0f, 1.0f)),
      Driver(driver), FileSystem(fs), GUIEnvironment(guiEnvironment), CursorControl(cursorControl),
      ShadowColor(150, 0, 0, 0), AmbientLight(0.0f, 0.0f, 0.0f, 0.0f), Parameters(nullptr), MeshCache(cache),
      SceneElementName(L"duz_scene"), NodeElementName(L"node"), NodeTypeAttributeName(L"type"),
      RootBox(0, 0, 0, 0, 0, 0)
{
    ISceneNode::SceneManager = this;

    if (Driver)
        Driver->grab();
    if (FileSystem)
        FileSystem->grab();
    if (CursorControl)
        CursorControl->grab();
    if (GUIEnvironment)
        GUIEnvironment->grab();

    if (MeshCache)
        MeshCache->grab();
    else
        MeshCache = DUZ_NEW CMeshCache();

    CollisionManager = DUZ_NEW CSceneCollisionManager(this, Driver);

    // The built-in mesh loaders and the default node and animator factories
    // join these lists as they are built; external loaders follow them.
}

CSceneManager::~CSceneManager()
{
    clearDeletionList();

    if (FileSystem)
        FileSystem->drop();
    if (CursorControl)
        CursorControl->drop();
    if (CollisionManager)
        CollisionManager->drop();
    if (GUIEnvironment)
        GUIEnvironment->drop();

    for (u32 i = 0; i < MeshLoaderList.size(); ++i)
        MeshLoaderList[i]->drop();

    if (MeshCache)
        MeshCache->drop();

    for (u32 i = 0; i < SceneNodeFactoryList.size(); ++i)
        SceneNodeFactoryList[i]->drop();
    for (u32 i = 0; i < SceneNodeAnimatorFactoryList.size(); ++i)
        SceneNodeAnimatorFactoryList[i]->drop();

    removeAll();
    removeAnimators();

    RenderableNodeList.clear();
    if (Driver)
        Driver->drop();

    // The root node part is destroyed after this manager: it must not
    // report its own destruction to it.
    ISceneNode::SceneManager = nullptr;
}

void CSceneManager::removeAll()
{
    ISceneNode::removeAll();
}

void CSceneManager::clearDeletionList()
{
    if (DeletionList.empty())
        return;
    for (u32 i = 0; i < DeletionList.size(); ++i)
    {
        DeletionList[i]->remove();
        DeletionList[i]->drop();
    }
    DeletionList.clear();
}

// ---- services ----

IMeshManipulator* CSceneManager::getMeshManipulator()
{
    return Driver ? Driver->getMeshManipulator() : nullptr;
}

bool CSceneManager::postEventFromUser(const SEvent& /*event*/)
{
    // Events go to the active camera; none can be made active yet.
    return false;
}

E_SCENE_NODE_RENDER_PASS CSceneManager::setSceneNodeRenderPass(E_SCENE_NODE_RENDER_PASS pass)
{
    const E_SCENE_NODE_RENDER_PASS previous = CurrentRenderPass;
    CurrentRenderPass = pass;
    return previous;
}

void CSceneManager::addExternalMeshLoader(IMeshLoader* loader)
{
    if (!loader)
        return;
    loader->grab();
    MeshLoaderList.push_back(loader);
}

IMeshWriter* CSceneManager::createMeshWriter(EMESH_WRITER_TYPE /*type*/)
{
    // No mesh writer is built yet: every format answers null.
    return nullptr;
}

ISceneManager* CSceneManager::createNewSceneManager(bool cloneContent)
{
    CSceneManager* manager = DUZ_NEW CSceneManager(Driver, FileSystem, CursorControl, MeshCache, GUIEnvironment);
    if (cloneContent)
    {
        manager->cloneMembers(this);
        // cloneMembers leaves the copy without a manager; the new root is its
        // own manager, and the cloned nodes belong to it.
        manager->ISceneNode::SceneManager = manager;
        for (ISceneNode* child : manager->getChildren())
            child->setSceneManager(manager);
        manager->notifyHierarchyChanged();
    }
    return manager;
}

// ---- mesh loading ----

IAnimatedMesh* CSceneManager::loadMeshThroughLoaders(io::IReadFile* file, const c8* cacheName)
{
    core::stringc lowerName = file->getFileName();
    lowerName.make_lower();

    for (u32 i = MeshLoaderList.size(); i-- > 0;)
    {
        IMeshLoader* loader = MeshLoaderList[i];
        if (!loader->isALoadableFileExtension(lowerName.c_str()))
            continue;
        file->seek(0, false);
        IAnimatedMesh* mesh = loader->createMesh(file);
        if (!mesh)
            continue;
        MeshCache->addMesh(cacheName, mesh);
        mesh->drop();
        return mesh;
    }
    return nullptr;
}

IAnimatedMesh* CSceneManager::getMesh(const c8* filename)
{
    if (!filename)
        return nullptr;
    if (IAnimatedMesh* cached = MeshCache->getMeshByFilename(filename))
        return cached;

    io::IReadFile* file = FileSystem ? FileSystem->createAndOpenFile(filename) : nullptr;
    if (!file)
    {
        os::Printer::log("Could not load mesh, because file could not be opened.", filename, ELL_ERROR);
        return nullptr;
    }

    IAnimatedMesh* mesh = loadMeshThroughLoaders(file, filename);
    file->drop();

    if (mesh)
        os::Printer::log("Loaded mesh", filename, ELL_INFORMATION);
    else
        os::Printer::log("Could not load mesh, file format seems to be unsupported", filename, ELL_ERROR);
    return mesh;
}

IAnimatedMesh* CSceneManager::getMesh(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    const c8* name = file->getFileName();
    if (IAnimatedMesh* cached = MeshCache->getMeshByFilename(name))
        return cached;

    IAnimatedMesh* mesh = loadMeshThroughLoaders(file, name);
    if (mesh)
        os::Printer::log("Loaded mesh", name, ELL_INFORMATION);
    else
        os::Printer::log("Could not load mesh, file format seems to be unsupported", name, ELL_ERROR);
    return mesh;
}

// ---- registration ----

bool CSceneManager::isCulled(const ISceneNode* /*node*/) const
{
    // Culling needs an active camera, which nothing can set yet.
    return false;
}

u32 CSceneManager::registerNodeForRendering(ISceneNode* node, const video::SMaterial* material, void* renderData,
                                            E_SCENE_NODE_RENDER_PASS pass)
{
    ++Stats.Calls;
    bool accepted = false;

    switch (pass)
    {
    case ESNRP_CAMERA:
    {
        accepted = true;
        for (u32 i = 0; i < CameraList.size(); ++i)
            if (CameraList[i].Node == node)
            {
                accepted = false;
                break;
            }
        if (accepted)
            CameraList.push_back(SUnsortedNodeEntry{node, renderData});
        break;
    }
    case ESNRP_LIGHT:
    {
        // Squared distances in single precision, their combination in double.
        const core::vector3df position = node->getAbsoluteTransformation().getTranslation();
        const f32 distanceSq = static_cast<f32>(position.getDistanceFromSQ(CamWorldPos));
        const core::aabbox3d<f32>& box = node->getBoundingBox();
        const core::vector3df extent = box.MaxEdge - box.MinEdge;
        const f32 diagonalSq = extent.X * extent.X + extent.Y * extent.Y + extent.Z * extent.Z;
        const f64 key = static_cast<f64>(distanceSq) - 0.5 * static_cast<f64>(diagonalSq);
        LightList.push_back(SDistanceNodeEntry{node, renderData, key});
        accepted = true;
        break;
    }
    case ESNRP_SKY_BOX:
        SkyBoxList.push_back(SUnsortedNodeEntry{node, renderData});
        accepted = true;
        break;
    case ESNRP_AUTOMATIC:
    case ESNRP_TRANSPARENT:
    {
        if (isCulled(node))
            break;
        bool transparent = pass == ESNRP_TRANSPARENT;
        if (!transparent && material && Driver)
        {
            video::IMaterialRenderer* renderer = Driver->getMaterialRenderer(material->getMaterialType());
            transparent = renderer && renderer->isTransparent();
        }
        if (transparent)
        {
            const core::vector3df position = node->getAbsoluteTransformation().getTranslation();
            const f32 key = static_cast<f32>(position.getDistanceFromSQ(CamWorldPos)) + node->getCameraOffset();
            TransparentNodeList.push_back(
                STransparentNodeEntry{node, renderData, key, node->getRenderingLayer(), material});
        }
        else
        {
            SolidNodeList.push_back(SDefaultNodeEntry{node, renderData, material});
        }
        accepted = true;
        break;
    }
    case ESNRP_SOLID:
        if (isCulled(node))
            break;
        SolidNodeList.push_back(SDefaultNodeEntry{node, renderData, material});
        accepted = true;
        break;
    case ESNRP_SHADOW:
        if (isCulled(node))
            break;
        ShadowNodeList.push_back(SUnsortedNodeEntry{node, renderData});
        accepted = true;
        break;
    default:
        break;
    }

    if (!accepted)
        ++Stats.Refused;
    return accepted ? 1u : 0u;
}

} // namespace scene
} // namespace duz
