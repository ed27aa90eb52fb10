/*
 * Runs a 3D scene: creates nodes and meshes, finds nodes, culls, and draws each frame in fixed
 * passes. The manager is itself the root node of its tree, and collectAllNodes flattens that tree
 * into lists whenever the hierarchy has changed. In drawAll the nodes' OnRegisterSceneNode calls
 * come back through registerNodeForRendering, which sorts them into one list per pass, and drawAll
 * then renders and empties those lists in order. Meshes loaded from files or built from parameters
 * go through the shared MeshCache, keyed by name. Objects are reference counted: the manager grabs
 * what it keeps, and many pointers it returns are held alive by the tree or the cache rather than
 * by the caller.
 */
#include "scene/CSceneManager.h"

#include "collada/CColladaDatabase.h"
#include "core/DuzAlloc.h"
#include "gui/ICursorControl.h"
#include "gui/IGUIEnvironment.h"
#include "io/IFileSystem.h"
#include "io/IReadFile.h"
#include "os/os.h"
#include "scene/CBillboardSceneNode.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CCameraTargetTrackerSceneNode.h"
#include "scene/CCubeSceneNode.h"
#include "scene/CDefaultSceneNodeAnimatorFactory.h"
#include "scene/CDefaultSceneNodeFactory.h"
#include "scene/CDummyTransformationSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "scene/CGeometryCreator.h"
#include "scene/CLightSceneNode.h"
#include "scene/CMeshSceneNode.h"
#include "scene/CAnimatedMeshSceneNode.h"
#include "scene/CSkyBoxSceneNode.h"
#include "scene/CSkyDomeSceneNode.h"
#include "scene/CVolumeLightSceneNode.h"
#include "scene/CWaterSurfaceSceneNode.h"
#include "scene/CSphereSceneNode.h"
#include "scene/CTextSceneNode.h"
#include "scene/CMeshCache.h"
#include "scene/CParticleSystemSceneNode.h"
#include "scene/CTerrainSceneNode.h"
#include "scene/CTerrainTriangleSelector.h"
#include "scene/CSceneNodeAnimatorCollisionResponse.h"
#include "scene/ICameraSceneNode.h"
#include "scene/CMetaTriangleSelector.h"
#include "scene/COctTreeSceneNode.h"
#include "scene/CQuake3ShaderSceneNode.h"
#include "scene/COctTreeTriangleSelector.h"
#include "scene/CSceneCollisionManager.h"
#include "scene/CTriangleBBSelector.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMeshLoader.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneNodeFactory.h"
#include "scene/SAnimatedMesh.h"
#include "scene/loaders/CColladaBinaryFileLoader.h"
#include "scene/loaders/CColladaMeshWriter.h"
#include "scene/loaders/C3DSMeshFileLoader.h"
#include "scene/loaders/CBSPMeshFileLoader.h"
#include "scene/loaders/CCSMLoader.h"
#include "scene/loaders/CDMFLoader.h"
#include "scene/loaders/CDuzMeshFileLoader.h"
#include "scene/loaders/CLMTSMeshFileLoader.h"
#include "scene/loaders/CMD2MeshFileLoader.h"
#include "scene/loaders/CMD3MeshFileLoader.h"
#include "scene/loaders/CMS3DMeshFileLoader.h"
#include "scene/loaders/CMY3DMeshFileLoader.h"
#include "scene/loaders/CDuzMeshWriter.h"
#include "scene/loaders/CB3DMeshFileLoader.h"
#include "scene/loaders/COBJMeshFileLoader.h"
#include "scene/loaders/COCTLoader.h"
#include "scene/loaders/COgreMeshFileLoader.h"
#include "scene/loaders/CSTLMeshFileLoader.h"
#include "scene/loaders/CXMeshFileLoader.h"
#include "scene/loaders/CSTLMeshWriter.h"
#include "video/IMaterialRenderer.h"
#include "video/IVideoDriver.h"
#include "video/EVideoDriverOptions.h"
#include "video/SMaterial.h"

#include <cstring>

namespace duz
{
namespace scene
{

// Static, so scene managers share one pair of counters. registerNodeForRendering adds to it, and
// drawAll publishes the totals as attributes at the end of a frame and then resets them.
CSceneManager::SRegistrationStats CSceneManager::Stats = {0, 0};

// ---- entry orders ----

bool CSceneManager::SDefaultNodeEntry::operator<(const SDefaultNodeEntry& other) const
{
    // Without a material on both sides there is nothing to compare, so neither entry is put before
    // the other.
    if (!Material || !other.Material)
        return false;
    // Entries with equal materials end up side by side, which spares the driver state changes
    // between draws.
    if (*Material != *other.Material)
        return *Material < *other.Material;
    // Within one material, the entry with fewer vertices goes first. RenderData is handed back to
    // the node because one node may register several parts, each with its own count.
    return Node->getRenderVertexCount(RenderData) < other.Node->getRenderVertexCount(other.RenderData);
}

// Blending needs back-to-front order, so this order runs downwards: higher rendering layer first,
// then greater distance key. The layer outweighs distance: an entry in layer 2 with key 10 is
// drawn before one in layer 1 with key 500.
bool CSceneManager::STransparentNodeEntry::operator<(const STransparentNodeEntry& other) const
{
    if (RenderingLayer != other.RenderingLayer)
        return RenderingLayer > other.RenderingLayer;
    if (Distance != other.Distance)
        return Distance > other.Distance;
    // Reached only when layer and distance key are equal, for example for several parts of one
    // node. Sorting these by material groups them without disturbing the depth order.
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
    // The manager's node part must name a manager like any other node, and as the root of the
    // scene that manager is itself.
    ISceneNode::SceneManager = this;

    if (Driver)
        Driver->grab();
    if (FileSystem)
        FileSystem->grab();
    if (CursorControl)
        CursorControl->grab();
    if (GUIEnvironment)
        GUIEnvironment->grab();

    // Either way the manager ends up with exactly one reference to the cache: grabbed when it was
    // passed in, or the creation reference of a new one. The destructor can therefore drop it
    // without knowing which case applied.
    if (MeshCache)
        MeshCache->grab();
    else
        MeshCache = DUZ_NEW CMeshCache();

    CollisionManager = DUZ_NEW CSceneCollisionManager(this, Driver);

    // The stock mesh loaders, asked from the last to the first, so that STL
    // goes first and the engine's own XML mesh last. The full order is XML
    // mesh, BSP, MD2, MS3D, 3DS, X, OCT, CSM, LMTS, MY3D, BCOL, DMF, Ogre,
    // OBJ, MD3, B3D, STL. The LightWave loader is not stock: applications
    // add it themselves.
    // External loaders follow the stock ones.
    MeshLoaderList.push_back(DUZ_NEW CDuzMeshFileLoader(this, FileSystem));
    MeshLoaderList.push_back(DUZ_NEW CBSPMeshFileLoader(this, FileSystem));
    MeshLoaderList.push_back(DUZ_NEW CMD2MeshFileLoader());
    MeshLoaderList.push_back(DUZ_NEW CMS3DMeshFileLoader(Driver));
    MeshLoaderList.push_back(DUZ_NEW C3DSMeshFileLoader(this, FileSystem));
    MeshLoaderList.push_back(DUZ_NEW CXMeshFileLoader(this, FileSystem));
    MeshLoaderList.push_back(DUZ_NEW COCTLoader(this, FileSystem));
    MeshLoaderList.push_back(DUZ_NEW CCSMLoader(this, FileSystem));
    MeshLoaderList.push_back(DUZ_NEW CLMTSMeshFileLoader(FileSystem, Driver, &Parameters));
    MeshLoaderList.push_back(DUZ_NEW CMY3DMeshFileLoader(this, FileSystem));
    MeshLoaderList.push_back(DUZ_NEW CColladaBinaryFileLoader(this, FileSystem));
    MeshLoaderList.push_back(DUZ_NEW CDMFLoader(this, FileSystem));
    MeshLoaderList.push_back(DUZ_NEW COgreMeshFileLoader(FileSystem, Driver));
    MeshLoaderList.push_back(DUZ_NEW COBJMeshFileLoader(this, FileSystem));
    MeshLoaderList.push_back(DUZ_NEW CMD3MeshFileLoader());
    MeshLoaderList.push_back(DUZ_NEW CB3DMeshFileLoader(this));
    MeshLoaderList.push_back(DUZ_NEW CSTLMeshFileLoader());

    // The default factories come first: the scene files ask the factories
    // registered later before them.
    ISceneNodeFactory* nodeFactory = DUZ_NEW CDefaultSceneNodeFactory(this);
    // Registration grabs the factory, so the creation reference is dropped straight after it and
    // the list is left as the holder on this side.
    registerSceneNodeFactory(nodeFactory);
    nodeFactory->drop();
    ISceneNodeAnimatorFactory* animatorFactory = DUZ_NEW CDefaultSceneNodeAnimatorFactory(this, CursorControl);
    registerSceneNodeAnimatorFactory(animatorFactory);
    animatorFactory->drop();
}

// Releases what the constructor took, starting with the deletion queue while the services are
// still held. The driver goes last, after nodes, loaders and cached meshes, so that it is still
// referenced here while they release what they hold.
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

    // One drop per entry fits both kinds of loader: a stock loader was stored with its creation
    // reference, and an external one was grabbed by addExternalMeshLoader.
    for (u32 i = 0; i < MeshLoaderList.size(); ++i)
        MeshLoaderList[i]->drop();

    if (ActiveCamera)
        ActiveCamera->drop();
    // Cleared at once, because the later setActiveCamera(nullptr) would otherwise drop the same
    // camera a second time.
    ActiveCamera = nullptr;

    if (MeshCache)
        MeshCache->drop();

    for (u32 i = 0; i < SceneNodeFactoryList.size(); ++i)
        SceneNodeFactoryList[i]->drop();
    for (u32 i = 0; i < SceneNodeAnimatorFactoryList.size(); ++i)
        SceneNodeAnimatorFactoryList[i]->drop();

    ISceneNode::removeAll();
    setActiveCamera(nullptr);
    removeAnimators();

    RenderableNodeList.clear();
    if (Driver)
        Driver->drop();

    // The root node part is destroyed after this manager: it must not
    // report its own destruction to it.
    ISceneNode::SceneManager = nullptr;
}

// Besides emptying the tree, gives up the active camera. The manager holds its own reference to
// that camera, so removing the nodes alone would leave a detached camera active.
void CSceneManager::removeAll()
{
    ISceneNode::removeAll();
    setActiveCamera(nullptr);
}

void CSceneManager::setActiveCamera(ICameraSceneNode* camera)
{
    // The new camera is grabbed before the old one is dropped, since both may be the same object.
    // With a count of 1, grab and drop go 1, 2, 1; the other way round the count would reach 0 and
    // the camera would be destroyed while being set.
    if (camera)
        camera->grab();
    if (ActiveCamera)
        ActiveCamera->drop();
    ActiveCamera = camera;
}

IParticleSystemSceneNode* CSceneManager::addParticleSystemSceneNode(bool withDefaultEmitter, ISceneNode* parent,
                                                                   s32 id, const core::vector3df& position,
                                                                   const core::vector3df& rotation,
                                                                   const core::vector3df& scale)
{
    if (!parent)
        parent = getRootSceneNode();
    CParticleSystemSceneNode* node = DUZ_NEW CParticleSystemSceneNode(withDefaultEmitter, id, position, rotation, scale);
    parent->addChild(node);
    // The parent now keeps the node alive, so the creation reference is given up. The returned
    // pointer is borrowed: a caller that wants to keep it beyond the node's removal must grab it.
    node->drop();
    return node;
}

// Creates the node, attaches it and then loads the heights. With addAlsoIfHeightmapEmpty set the
// node is kept whatever the load returns, even for a null file; otherwise a failed load detaches
// and releases it and null is returned. The file stays the caller's to drop.
ITerrainSceneNode* CSceneManager::addTerrainSceneNode(io::IReadFile* heightMapFile, ISceneNode* parent, s32 id,
                                                     const core::vector3df& position,
                                                     const core::vector3df& rotation,
                                                     const core::vector3df& scale, video::SColor vertexColor,
                                                     s32 maxLOD, E_TERRAIN_PATCH_SIZE patchSize, s32 smoothFactor,
                                                     bool addAlsoIfHeightmapEmpty)
{
    if (!heightMapFile && !addAlsoIfHeightmapEmpty)
    {
        os::Printer::log("Could not load terrain, because file could not be opened.", ELL_ERROR);
        return nullptr;
    }
    if (!parent)
        parent = getRootSceneNode();
    // The rotation arrives as three angles while the terrain node takes a quaternion, which is
    // normalized so that it describes a pure rotation.
    core::quaternion q(rotation);
    q.normalize();
    CTerrainSceneNode* node = DUZ_NEW CTerrainSceneNode(FileSystem, id, maxLOD, patchSize, position, q, scale);
    parent->addChild(node);
    if (node->loadHeightMap(heightMapFile, vertexColor, smoothFactor) || addAlsoIfHeightmapEmpty)
    {
        node->drop();
        return node;
    }
    // Undoes both steps of the creation: remove takes the node out of its parent, and drop gives
    // up the creation reference.
    node->remove();
    node->drop();
    return nullptr;
}

// Opens the file and passes it to the overload above. A null or empty name, or a manager without a
// file system, counts as a file that could not be opened, which is an error only when
// addAlsoIfHeightmapEmpty is false.
ITerrainSceneNode* CSceneManager::addTerrainSceneNode(const c8* heightMapFileName, ISceneNode* parent, s32 id,
                                                     const core::vector3df& position,
                                                     const core::vector3df& rotation,
                                                     const core::vector3df& scale, video::SColor vertexColor,
                                                     s32 maxLOD, E_TERRAIN_PATCH_SIZE patchSize, s32 smoothFactor,
                                                     bool addAlsoIfHeightmapEmpty)
{
    io::IReadFile* file =
        FileSystem && heightMapFileName && *heightMapFileName ? FileSystem->createAndOpenFile(heightMapFileName)
                                                              : nullptr;
    if (!file && !addAlsoIfHeightmapEmpty)
    {
        os::Printer::log("Could not load terrain, because file could not be opened.",
                         heightMapFileName ? heightMapFileName : "", ELL_ERROR);
        return nullptr;
    }
    ITerrainSceneNode* node = addTerrainSceneNode(file, parent, id, position, rotation, scale, vertexColor, maxLOD,
                                                  patchSize, smoothFactor, addAlsoIfHeightmapEmpty);
    // The file was opened here, so it is released here, whether or not the terrain was created.
    if (file)
        file->drop();
    return node;
}

// Defers a removal to clearDeletionList, which drawAll calls after its last pass. This lets a node
// ask for its own removal while it is still being animated or rendered.
void CSceneManager::addToDeletionQueue(ISceneNode* node)
{
    if (!node)
        return;
    // The queue's own reference keeps the node alive until the list is worked off, even if someone
    // else removes it first. A node queued twice is grabbed twice, which matches the two drops
    // later.
    node->grab();
    DeletionList.push_back(node);
}

void CSceneManager::clearDeletionList()
{
    if (DeletionList.empty())
        return;
    // The size is read again on each turn, so nodes queued as a result of a remove are handled in
    // the same run.
    for (u32 i = 0; i < DeletionList.size(); ++i)
    {
        // Remove comes before drop: detaching may release the parent's reference, and the queue's
        // reference keeps the node alive until that call has returned.
        DeletionList[i]->remove();
        DeletionList[i]->drop();
    }
    DeletionList.clear();
}

// ---- node creation ----

ISceneNode* CSceneManager::addEmptySceneNode(ISceneNode* parent, s32 id)
{
    return attachCreatedNode(DUZ_NEW CEmptySceneNode(id), parent);
}

IDummyTransformationSceneNode* CSceneManager::addDummyTransformationSceneNode(ISceneNode* parent, s32 id)
{
    return attachCreatedNode(DUZ_NEW CDummyTransformationSceneNode(id), parent);
}

IAnimatedMeshSceneNode* CSceneManager::addAnimatedMeshSceneNode(IAnimatedMesh* mesh, ISceneNode* parent, s32 id,
                                                                const core::vector3df& position,
                                                                const core::vector3df& rotation,
                                                                const core::vector3df& scale, bool alsoAddIfMeshPointerZero)
{
    // A null mesh is refused unless the caller explicitly asks for a node without one, for example
    // to assign the mesh later.
    if (!mesh && !alsoAddIfMeshPointerZero)
        return nullptr;
    return attachCreatedNode(DUZ_NEW CAnimatedMeshSceneNode(mesh, id, position, core::quaternion(rotation), scale),
                             parent);
}

IMeshSceneNode* CSceneManager::addMeshSceneNode(IMesh* mesh, ISceneNode* parent, s32 id,
                                                const core::vector3df& position, const core::vector3df& rotation,
                                                const core::vector3df& scale, bool alsoAddIfMeshPointerZero)
{
    if (!mesh && !alsoAddIfMeshPointerZero)
        return nullptr;
    return attachCreatedNode(DUZ_NEW CMeshSceneNode(mesh, id, position, core::quaternion(rotation), scale), parent);
}

ISceneNode* CSceneManager::addOctTreeSceneNode(IMesh* mesh, ISceneNode* parent, s32 id, s32 minimalPolysPerNode,
                                              bool alsoAddIfMeshPointerZero)
{
    if (!mesh && !alsoAddIfMeshPointerZero)
        return nullptr;
    COctTreeSceneNode* node = DUZ_NEW COctTreeSceneNode(id, minimalPolysPerNode);
    // Attached first, so the tree learns the mesh's cached name.
    attachCreatedNode(node, parent);
    // Without a mesh, which gets here only with alsoAddIfMeshPointerZero set, the node is attached
    // but no tree is built.
    if (mesh)
        node->createTree(mesh);
    return node;
}

// Builds the tree from frame 0 only, since an octree describes fixed geometry. A mesh without
// frames is treated like a null one: refused, or passed on as a null frame when
// alsoAddIfMeshPointerZero is set.
ISceneNode* CSceneManager::addOctTreeSceneNode(IAnimatedMesh* mesh, ISceneNode* parent, s32 id,
                                              s32 minimalPolysPerNode, bool alsoAddIfMeshPointerZero)
{
    if (!alsoAddIfMeshPointerZero && (!mesh || !mesh->getFrameCount()))
        return nullptr;
    IMesh* frame = mesh && mesh->getFrameCount() ? mesh->getMesh(0, 255, -1, -1) : nullptr;
    return addOctTreeSceneNode(frame, parent, id, minimalPolysPerNode, alsoAddIfMeshPointerZero);
}

ISceneNode* CSceneManager::addQuake3SceneNode(IMeshBuffer* meshBuffer, const quake3::SShader* shader,
                                             ISceneNode* parent, s32 id)
{
    // The node reads the buffer as level geometry: two texture-coordinate
    // sets (the second for the lightmap) and 16-bit indices.
    if (!shader || !meshBuffer || meshBuffer->getVertexType() != video::EVT_2TCOORDS ||
        meshBuffer->getIndexType() != video::EIT_16BIT)
        return nullptr;
    // The constructor receives the resolved parent and this manager directly, so attachCreatedNode
    // is not used. The drop that follows gives up only the creation reference.
    CQuake3ShaderSceneNode* node = DUZ_NEW CQuake3ShaderSceneNode(
        parent ? parent : static_cast<ISceneNode*>(this), this, id, FileSystem, meshBuffer, shader);
    node->drop();
    return node;
}

// Creating a camera also makes it the active one, replacing the camera set before. To add a camera
// without switching the view, the caller must read the active camera beforehand and set it again
// afterwards.
ICameraSceneNode* CSceneManager::addCameraSceneNode(ISceneNode* parent, const core::vector3df& position,
                                                    const core::vector3df& lookat, s32 id)
{
    ICameraSceneNode* camera = attachCreatedNode(DUZ_NEW CCameraSceneNode(id, position, lookat), parent);
    setActiveCamera(camera);
    return camera;
}

ICameraSceneNode* CSceneManager::addCameraSceneNodeTargetTraker(ISceneNode* parent, const core::vector3df& position,
                                                                ISceneNode* targetNode, s32 id)
{
    ICameraSceneNode* camera =
        attachCreatedNode(DUZ_NEW CCameraTargetTrackerSceneNode(targetNode, id, position), parent);
    // As with the plain camera, creation switches the view to the new node.
    setActiveCamera(camera);
    return camera;
}

ILightSceneNode* CSceneManager::addLightSceneNode(ISceneNode* parent, const core::vector3df& position,
                                                  video::SColorf color, f32 radius, s32 id)
{
    return attachCreatedNode(DUZ_NEW CLightSceneNode(id, position, color, radius), parent);
}

IBillboardSceneNode* CSceneManager::addBillboardSceneNode(ISceneNode* parent, const core::dimension2d<f32>& size,
                                                          const core::vector3df& position, s32 id,
                                                          video::SColor colorTop, video::SColor colorBottom)
{
    return attachCreatedNode(DUZ_NEW CBillboardSceneNode(id, position, size, colorTop, colorBottom), parent);
}

IMeshSceneNode* CSceneManager::addCubeSceneNode(f32 size, ISceneNode* parent, s32 id,
                                                const core::vector3df& position, const core::vector3df& rotation,
                                                const core::vector3df& scale)
{
    return attachCreatedNode(DUZ_NEW CCubeSceneNode(size, id, position, rotation, scale), parent);
}

IMeshSceneNode* CSceneManager::addSphereSceneNode(f32 radius, s32 polyCount, ISceneNode* parent, s32 id,
                                                  const core::vector3df& position, const core::vector3df& rotation,
                                                  const core::vector3df& scale)
{
    // One count serves for both directions of the sphere. It must not be negative, because the
    // cast would turn -1 into 4294967295.
    const u32 count = static_cast<u32>(polyCount);
    return attachCreatedNode(
        DUZ_NEW CSphereSceneNode(radius, count, count, parent, this, id, position, rotation, scale), parent);
}

ITextSceneNode* CSceneManager::addTextSceneNode(gui::IGUIFont* font, const wchar_t* text, video::SColor color,
                                                ISceneNode* parent, const core::vector3df& position, s32 id)
{
    if (!font)
        return nullptr;
    return attachCreatedNode(DUZ_NEW CTextSceneNode(id, font, CollisionManager, position, text, color), parent);
}

ITextSceneNode* CSceneManager::addBillboardTextSceneNode(gui::IGUIFont* font, const wchar_t* text, ISceneNode* parent,
                                                         const core::dimension2d<f32>& size,
                                                         const core::vector3df& position, s32 id,
                                                         video::SColor colorTop, video::SColor colorBottom)
{
    if (!font)
        return nullptr;
    return attachCreatedNode(
        DUZ_NEW CBillboardTextSceneNode(id, font, text, position, size, colorTop, colorBottom), parent);
}

ISceneNode* CSceneManager::addSkyBoxSceneNode(video::ITexture* top, video::ITexture* bottom, video::ITexture* left,
                                             video::ITexture* right, video::ITexture* front, video::ITexture* back,
                                             ISceneNode* parent, s32 id)
{
    return attachCreatedNode(DUZ_NEW CSkyBoxSceneNode(top, bottom, left, right, front, back, id), parent);
}

ISceneNode* CSceneManager::addSkyDomeSceneNode(video::ITexture* texture, u32 horiRes, u32 vertRes,
                                              f64 texturePercentage, f64 spherePercentage, ISceneNode* parent,
                                              s32 id)
{
    return attachCreatedNode(
        DUZ_NEW CSkyDomeSceneNode(texture, horiRes, vertRes, texturePercentage, spherePercentage, id), parent);
}

IMeshSceneNode* CSceneManager::addWaterSurfaceSceneNode(IMesh* mesh, f32 waveHeight, f32 waveSpeed, f32 waveLength,
                                                       ISceneNode* parent, s32 id, const core::vector3df& position,
                                                       const core::vector3df& rotation, const core::vector3df& scale)
{
    if (!mesh)
        return nullptr;
    // This node also takes its parent and manager in the constructor, with the manager itself
    // standing in for a null parent, so only the creation reference is left to drop.
    CWaterSurfaceSceneNode* node = DUZ_NEW CWaterSurfaceSceneNode(
        waveHeight, waveSpeed, waveLength, mesh, parent ? parent : static_cast<ISceneNode*>(this), this, id,
        position, rotation, scale);
    node->drop();
    return node;
}

IVolumeLightSceneNode* CSceneManager::addVolumeLightSceneNode(ISceneNode* parent, s32 id, u32 subdivU, u32 subdivV,
                                                             video::SColor foot, video::SColor tail,
                                                             const core::vector3df& position,
                                                             const core::vector3df& rotation,
                                                             const core::vector3df& scale)
{
    return attachCreatedNode(
        DUZ_NEW CVolumeLightSceneNode(id, subdivU, subdivV, foot, tail, position, rotation, scale), parent);
}

// ---- lookups ----

ISceneNode* CSceneManager::getSceneNodeFromId(s32 id, ISceneNode* start)
{
    if (!start)
        start = getRootSceneNode();
    if (start->getID() == id)
        return start;
    for (ISceneNode* child : start->getChildren())
        if (ISceneNode* found = getSceneNodeFromId(id, child))
            return found;
    return nullptr;
}

// Same depth-first walk as the search by id, comparing names without regard to case, so \"Door\"
// also finds \"door\". A null name finds nothing.
ISceneNode* CSceneManager::getSceneNodeFromName(const c8* name, ISceneNode* start)
{
    if (!start)
        start = getRootSceneNode();
    if (!name)
        return nullptr;
    if (core::stringc(start->getName()).equals_ignore_case(core::stringc(name)))
        return start;
    for (ISceneNode* child : start->getChildren())
        if (ISceneNode* found = getSceneNodeFromName(name, child))
            return found;
    return nullptr;
}

ISceneNode* CSceneManager::getSceneNodeFromType(ESCENE_NODE_TYPE type, ISceneNode* start)
{
    if (!start)
        start = getRootSceneNode();
    // ESNT_ANY matches whatever node is looked at first, so it returns start itself.
    if (type == ESNT_ANY || start->getType() == type)
        return start;
    for (ISceneNode* child : start->getChildren())
        if (ISceneNode* found = getSceneNodeFromType(type, child))
            return found;
    return nullptr;
}

// Appends matches to outNodes in depth-first order, a parent before its children. The array is not
// cleared first, so results of several calls can be gathered in one array.
void CSceneManager::getSceneNodesFromType(ESCENE_NODE_TYPE type, core::array<ISceneNode*>& outNodes,
                                          ISceneNode* start)
{
    if (!start)
        start = getRootSceneNode();
    if (type == ESNT_ANY || start->getType() == type)
        outNodes.push_back(start);
    for (ISceneNode* child : start->getChildren())
        getSceneNodesFromType(type, outNodes, child);
}

ISceneNode* CSceneManager::getSceneNodeFromUID(const c8* uid, ISceneNode* start)
{
    if (!start)
        start = getRootSceneNode();
    return start->getSceneNodeFromUID(uid);
}

// ---- factories ----

void CSceneManager::registerSceneNodeFactory(ISceneNodeFactory* factory)
{
    if (!factory)
        return;
    factory->grab();
    SceneNodeFactoryList.push_back(factory);
}

// Index 0 is the default factory registered by the constructor. An index past the end gives null,
// and the returned pointer is not grabbed for the caller.
ISceneNodeFactory* CSceneManager::getSceneNodeFactory(u32 index)
{
    return index < SceneNodeFactoryList.size() ? SceneNodeFactoryList[index] : nullptr;
}

void CSceneManager::registerSceneNodeAnimatorFactory(ISceneNodeAnimatorFactory* factory)
{
    if (!factory)
        return;
    factory->grab();
    SceneNodeAnimatorFactoryList.push_back(factory);
}

ISceneNodeAnimatorFactory* CSceneManager::getSceneNodeAnimatorFactory(u32 index)
{
    return index < SceneNodeAnimatorFactoryList.size() ? SceneNodeAnimatorFactoryList[index] : nullptr;
}

const c8* CSceneManager::getSceneNodeTypeName(ESCENE_NODE_TYPE type)
{
    // Walks from the last index down to 0, so a factory registered later can override the default
    // one. The decrement sits inside the condition because an unsigned index can never become less
    // than 0.
    for (u32 i = SceneNodeFactoryList.size(); i-- > 0;)
        if (const c8* name = SceneNodeFactoryList[i]->getCreateableSceneNodeTypeName(type))
            return name;
    return nullptr;
}

// Asks the factories from the newest to the oldest and stops at the first that creates a node. The
// parent is passed on as given, null included.
ISceneNode* CSceneManager::addSceneNode(const c8* sceneNodeTypeName, ISceneNode* parent)
{
    for (u32 i = SceneNodeFactoryList.size(); i-- > 0;)
        if (ISceneNode* node = SceneNodeFactoryList[i]->addSceneNode(sceneNodeTypeName, parent))
            return node;
    return nullptr;
}

const c8* CSceneManager::getAnimatorTypeName(ESCENE_NODE_ANIMATOR_TYPE type)
{
    // Here the walk runs from the oldest factory to the newest, so for a type that several
    // factories know, the name given by the first registered one is returned.
    for (u32 i = 0; i < SceneNodeAnimatorFactoryList.size(); ++i)
        if (const c8* name = SceneNodeAnimatorFactoryList[i]->getCreateableSceneNodeAnimatorTypeName(type))
            return name;
    return nullptr;
}

// ---- services ----

IMeshManipulator* CSceneManager::getMeshManipulator()
{
    return Driver ? Driver->getMeshManipulator() : nullptr;
}

// Only the active camera is offered the event. The result is the camera's own answer, or false
// when no camera is active.
bool CSceneManager::postEventFromUser(const SEvent& event)
{
    return ActiveCamera ? ActiveCamera->OnEvent(event) : false;
}

// Returns the pass that was set before, so that a caller can switch temporarily and restore it.
// drawAll sets the pass itself at each stage and leaves it at ESNRP_NONE.
E_SCENE_NODE_RENDER_PASS CSceneManager::setSceneNodeRenderPass(E_SCENE_NODE_RENDER_PASS pass)
{
    const E_SCENE_NODE_RENDER_PASS previous = CurrentRenderPass;
    CurrentRenderPass = pass;
    return previous;
}

// The selector is returned with its creation reference, so the caller owns it and must drop it.
// The same holds for the other create methods below.
ITriangleSelector* CSceneManager::createTriangleSelector(IMesh* mesh, ISceneNode* node)
{
    if (!mesh || !node)
        return nullptr;
    return DUZ_NEW CTriangleSelector(mesh, node);
}

ITriangleSelector* CSceneManager::createTriangleSelectorFromBoundingBox(ISceneNode* node)
{
    if (!node)
        return nullptr;
    return DUZ_NEW CTriangleBBSelector(node);
}

ITriangleSelector* CSceneManager::createOctTreeTriangleSelector(IMesh* mesh, ISceneNode* node,
                                                                s32 minimalPolysPerNode)
{
    if (!mesh || !node)
        return nullptr;
    return DUZ_NEW COctTreeTriangleSelector(mesh, node, minimalPolysPerNode);
}

IMetaTriangleSelector* CSceneManager::createMetaTriangleSelector()
{
    return DUZ_NEW CMetaTriangleSelector();
}

ITriangleSelector* CSceneManager::createTerrainTriangleSelector(ITerrainSceneNode* node, s32 LOD)
{
    if (!node)
        return nullptr;
    return DUZ_NEW CTerrainTriangleSelector(node, LOD);
}

ISceneNodeAnimatorCollisionResponse* CSceneManager::createCollisionResponseAnimator(
    ITriangleSelector* world, ISceneNode* sceneNode, const core::vector3df& ellipsoidRadius,
    const core::vector3df& gravityPerSecond, const core::vector3df& ellipsoidTranslation, f32 slidingValue)
{
    return DUZ_NEW CSceneNodeAnimatorCollisionResponse(this, world, sceneNode, ellipsoidRadius, gravityPerSecond,
                                                       ellipsoidTranslation, slidingValue);
}

void CSceneManager::addExternalMeshLoader(IMeshLoader* loader)
{
    if (!loader)
        return;
    // The caller keeps its own reference and may drop it after this call. Being last in the list,
    // the loader is asked before the stock loaders and before external ones added earlier.
    loader->grab();
    MeshLoaderList.push_back(loader);
}

// The writer belongs to the caller, who must drop it. A type without a writer here gives null, so
// the result has to be checked.
IMeshWriter* CSceneManager::createMeshWriter(EMESH_WRITER_TYPE type)
{
    switch (type)
    {
    case EMWT_STL:
        return DUZ_NEW CSTLMeshWriter(this);
    case EMWT_DUZ_MESH:
        return DUZ_NEW CDuzMeshWriter(Driver, FileSystem);
    case EMWT_COLLADA:
        return DUZ_NEW CColladaMeshWriter(Driver, FileSystem);
    default:
        return nullptr;
    }
}

ISceneManager* CSceneManager::createNewSceneManager(bool cloneContent)
{
    // The new manager grabs the same driver, file system, cursor control, mesh cache and GUI
    // environment. A mesh loaded through one manager is therefore found in the cache by the other.
    // The caller owns the returned manager.
    CSceneManager* manager = DUZ_NEW CSceneManager(Driver, FileSystem, CursorControl, MeshCache, GUIEnvironment);
    if (cloneContent)
    {
        manager->cloneMembers(this);
        // cloneMembers leaves the copy without a manager; the new root is its
        // own manager, and the cloned nodes belong to it.
        manager->ISceneNode::SceneManager = manager;
        // The cloned children have to be moved over one by one, because they would otherwise not
        // refer to the manager that now draws them.
        for (ISceneNode* child : manager->getChildren())
            child->setSceneManager(manager);
        // The copied tree was not gathered into the flat lists, so they have to be rebuilt before
        // the next update or draw.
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
        // An earlier loader may have read part of the file before giving up, so each attempt
        // starts again from the beginning.
        file->seek(0, false);
        IAnimatedMesh* mesh = loader->createMesh(file);
        if (!mesh)
            continue;
        MeshCache->addMesh(cacheName, mesh);
        // After this drop the cache's reference is what keeps the mesh alive, so the returned
        // pointer is valid only as long as the mesh stays cached, unless the caller grabs it.
        mesh->drop();
        return mesh;
    }
    return nullptr;
}

IAnimatedMesh* CSceneManager::getMesh(const c8* filename)
{
    if (!filename)
        return nullptr;
    // The cache is asked before the file is opened, so a repeated request costs no file access,
    // and a cached mesh is returned even if its file no longer exists.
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

// Opens the file, lets the overload below do the work, and drops the file again whatever the
// outcome.
ISceneNode* CSceneManager::loadColladaScene(const c8* fileName)
{
    io::IReadFile* file = (FileSystem && fileName) ? FileSystem->createAndOpenFile(fileName) : nullptr;
    if (!file)
    {
        os::Printer::log("Could not load mesh, because file could not be opened.", fileName ? fileName : "",
                         ELL_ERROR);
        return nullptr;
    }
    ISceneNode* scene = loadColladaScene(file);
    file->drop();
    return scene;
}

ISceneNode* CSceneManager::loadColladaScene(io::IReadFile* file)
{
    if (!file)
        return nullptr;
    core::stringc lowerName = file->getFileName();
    lowerName.make_lower();
    // The test runs on the lower-cased name, so \"Level.BCOL\" is accepted too. A name without
    // .bcol goes straight to the error message without the content being read.
    if (std::strstr(lowerName.c_str(), ".bcol"))
    {
        // The scene goes straight back to the caller: unlike getMesh, this method puts nothing
        // into the mesh cache, so a second call constructs the scene again.
        ISceneNode* scene =
            collada::CColladaDatabase::constructScene(file, true, &collada::CColladaDatabase::DefaultFactory);
        if (scene)
        {
            os::Printer::log("Loaded mesh", file->getFileName(), ELL_INFORMATION);
            return scene;
        }
    }
    os::Printer::log("Could not load mesh, file format seems to be unsupported", file->getFileName(), ELL_ERROR);
    return nullptr;
}

// Works like the overload by name, with the file's own name as the cache key. On a cache hit the
// file is not read at all, so different content under a name already cached is not noticed. The
// file stays open and remains the caller's to drop.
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

// ---- built meshes ----

IAnimatedMesh* CSceneManager::cachedMeshNamed(const c8* name)
{
    return MeshCache->isMeshLoaded(name) ? MeshCache->getMeshByFilename(name) : nullptr;
}

// Wraps a freshly built mesh as a one-frame animated mesh and caches it under name. It takes over
// the caller's reference to mesh, so the caller must not drop it. A null mesh, meaning the
// building failed, gives null and caches nothing.
IAnimatedMesh* CSceneManager::cacheBuiltMesh(const c8* name, IMesh* mesh)
{
    if (!mesh)
        return nullptr;
    SAnimatedMesh* animated = DUZ_NEW SAnimatedMesh();
    animated->addMesh(mesh);
    mesh->drop();
    // The wrapper's box has to be computed after its frame was added and before others can fetch
    // it from the cache.
    animated->recalculateBoundingBox();
    MeshCache->addMesh(name, animated);
    // From here on the cache holds the mesh, and the returned pointer is borrowed from it.
    animated->drop();
    return animated;
}

IAnimatedMesh* CSceneManager::addHillPlaneMesh(const c8* name, const core::dimension2d<f32>& tileSize,
                                               const core::dimension2d<u32>& tileCount, video::SMaterial* material,
                                               f32 hillHeight, const core::dimension2d<f32>& countHills,
                                               const core::dimension2d<f32>& textureRepeatCount)
{
    if (!name)
        return nullptr;
    // The name alone decides: if it is already cached, that mesh is returned and the remaining
    // arguments are ignored. The other add...Mesh methods do the same, so addSphereMesh with
    // \"ball\" and radius 5, then \"ball\" and radius 10, returns the radius 5 sphere both times.
    if (IAnimatedMesh* cached = cachedMeshNamed(name))
        return cached;
    return cacheBuiltMesh(name, CGeometryCreator::createHillPlaneMesh(tileSize, tileCount, material, hillHeight,
                                                                       countHills, textureRepeatCount));
}

IAnimatedMesh* CSceneManager::addTerrainMesh(const c8* name, video::IImage* texture, video::IImage* heightmap,
                                             const core::dimension2d<f32>& stretchSize, f32 maxHeight,
                                             const core::dimension2d<s32>& defaultVertexBlockSize)
{
    if (!name)
        return nullptr;
    if (IAnimatedMesh* cached = cachedMeshNamed(name))
        return cached;
    return cacheBuiltMesh(name, CGeometryCreator::createTerrainMesh(texture, heightmap, stretchSize, maxHeight,
                                                                     getVideoDriver(), defaultVertexBlockSize, false));
}

IAnimatedMesh* CSceneManager::addArrowMesh(const c8* name, video::SColor vtxColor0, video::SColor vtxColor1,
                                           u32 tesselationCylinder, u32 tesselationCone, f32 height,
                                           f32 cylinderHeight, f32 width0, f32 width1)
{
    if (!name)
        return nullptr;
    if (IAnimatedMesh* cached = cachedMeshNamed(name))
        return cached;
    return cacheBuiltMesh(name, CGeometryCreator::createArrowMesh(tesselationCylinder, tesselationCone, height,
                                                                   cylinderHeight, width0, width1, vtxColor0,
                                                                   vtxColor1));
}

IAnimatedMesh* CSceneManager::addSphereMesh(const c8* name, f32 radius, u32 polyCountX, u32 polyCountY)
{
    if (!name)
        return nullptr;
    if (IAnimatedMesh* cached = cachedMeshNamed(name))
        return cached;
    return cacheBuiltMesh(name, CGeometryCreator::createSphereMesh(radius, polyCountX, polyCountY));
}

// ---- registration ----

// ---- culling ----

bool CSceneManager::isCulled(const ISceneNode* node) const
{
    if (!CullingEnabled)
        return false;
    const ICameraSceneNode* camera = getActiveCamera();
    if (!camera)
        return false;

    // The box is the transformed one, because the frustum's box and planes lie in world space and
    // the node's own box does not.
    const core::aabbox3d<f32> box = node->getTransformedBoundingBox();
    const SViewFrustum* frustum = camera->getViewFrustum();
    switch (node->getAutomaticCulling())
    {
    case EAC_BOX:
        // Cheapest test: it compares against the box around the frustum, which is larger than the
        // frustum, so some nodes outside the view still pass.
        return !SViewFrustum::boxesOverlap(box, frustum->boundingBox);
    case EAC_FRUSTUM_BOX:
        return !frustum->intersects(box);
    case EAC_FRUSTUM_BOX_3:
    {
        // The coarse box test comes first, since it rejects distant nodes before the planes have
        // to be looked at.
        if (!SViewFrustum::boxesOverlap(box, frustum->boundingBox))
            return true;
        // The side planes and the far plane decide; near and top/bottom are
        // left to the frustum box.
        const u32 planes[3] = {SViewFrustum::VF_LEFT_PLANE, SViewFrustum::VF_RIGHT_PLANE,
                               SViewFrustum::VF_FAR_PLANE};
        // Being wholly outside a single plane is enough to be culled. A box that straddles a plane
        // does not count as outside it.
        for (u32 plane : planes)
            if (SViewFrustum::isBoxOutsidePlane(box, frustum->planes[plane]))
                return true;
        return false;
    }
    default:
        return false;
    }
}

// For callers that have a box but no node. The box must already be in world space, as it is
// compared with the frustum without any transformation. Only the two types listed are tested;
// another type, EAC_FRUSTUM_BOX_3 included, leaves the box visible.
bool CSceneManager::isCulled(const core::aabbox3d<f32>& box, E_CULLING_TYPE type) const
{
    const ICameraSceneNode* camera = getActiveCamera();
    if (!camera)
        return false;
    const SViewFrustum* frustum = camera->getViewFrustum();
    switch (type)
    {
    case EAC_BOX:
        return !SViewFrustum::boxesOverlap(box, frustum->boundingBox);
    case EAC_FRUSTUM_BOX:
        return !frustum->intersects(box);
    default:
        return false;
    }
}

// ---- flat lists and update ----

void CSceneManager::collectAllNodes()
{
    // Calling this is cheap while the tree is unchanged, which is why update, drawAll and
    // OnRegisterSceneNode can each call it. The lists hold bare node pointers, so any change to
    // the tree has to set HierarchyChanged before they are used again.
    if (!HierarchyChanged)
        return;
    RenderableNodeList.set_used(0);
    AnimatedNodeList.set_used(0);
    collectAllNodes(this);
    HierarchyChanged = false;
}

void CSceneManager::collectAllNodes(ISceneNode* node)
{
    // Depth-first, so in both lists a parent stands before its children. Nodes that only group or
    // transform others draw nothing themselves and are left out of the renderable list, but their
    // children are still visited.
    const ESCENE_NODE_TYPE type = node->getType();
    if (type != ESNT_EMPTY && type != ESNT_DUMMY_TRANSFORMATION && type != ESNT_COLLADA_NODE &&
        type != ESNT_SCENE_MANAGER)
        RenderableNodeList.push_back(node);
    // This does not depend on the type test above: an empty or dummy node with animators, or the
    // manager itself, still needs its time updated.
    if (!node->getAnimators().empty())
        AnimatedNodeList.push_back(node);
    for (ISceneNode* child : node->getChildren())
        collectAllNodes(child);
}

// Registers the scene by walking the flat list instead of recursing through the tree. Each node
// then decides what to hand to registerNodeForRendering.
void CSceneManager::OnRegisterSceneNode()
{
    collectAllNodes();
    for (u32 i = 0; i < RenderableNodeList.size(); ++i)
        RenderableNodeList[i]->OnRegisterSceneNode();
}

// Advances the scene clock and brings the nodes up to that time. With timesOnly set, only nodes
// that have animators get OnUpdateTime; otherwise OnAnimate runs from the root.
void CSceneManager::update(f32 dt, bool timesOnly)
{
    // This exact value is a signal, not a time step: it sets the clock from the system timer
    // instead of adding to it. The comparison is reliable because a 32-bit float holds the number
    // exactly.
    if (dt == -123456.0f)
        SceneTime = static_cast<f32>(os::Timer::getTime());
    else
        SceneTime += dt;
    // Nodes get whole units, while SceneTime keeps the fraction, so nothing is lost over several
    // steps. Two steps of 16.75 from zero give 16 and then 33, where adding truncated steps would
    // give 32.
    const u32 time = static_cast<u32>(SceneTime);

    collectAllNodes();

    if (!timesOnly)
    {
        OnAnimate(time);
        return;
    }
    for (u32 i = 0; i < AnimatedNodeList.size(); ++i)
        AnimatedNodeList[i]->OnUpdateTime(time);
}

// ---- drawing a frame ----

void CSceneManager::drawAll(ISceneNode* start)
{
    video::IVideoDriver* driver = getVideoDriver();
    if (!driver)
        return;

    Parameters.setAttribute("drawn", 0);
    // Read from the parameters each frame, so a change to the attribute takes effect with the next
    // drawAll.
    driver->setOption(video::EVDO_ZWRITE_ON_TRANSPARENT, Parameters.getAttributeAsBool("Allow_ZWrite_On_Transparent"));

    collectAllNodes();

    // The light and transparent keys are distances from this point, so it has to be set before the
    // scene registers. Without an active camera they are measured from the origin.
    CamWorldPos.set(0, 0, 0);
    if (ActiveCamera)
    {
        // The active camera registers on its own, ahead of the scene, so it takes part even if it
        // lies outside start's subtree or is not in the tree at all.
        ActiveCamera->OnRegisterSceneNode();
        CamWorldPos = ActiveCamera->getAbsolutePosition();
    }

    if (start)
        start->OnRegisterSceneNode();
    else
        OnRegisterSceneNode();

    // Camera pass.
    CurrentRenderPass = ESNRP_CAMERA;
    for (u32 i = 0; i < CameraList.size(); ++i)
    {
        // Nodes can ask the manager which node and pass are being drawn, so both are set before
        // render is called, and the node is cleared after the pass.
        CurrentRenderedNode = CameraList[i].Node;
        CameraList[i].Node->render(CameraList[i].RenderData);
    }
    CameraList.set_used(0);
    CurrentRenderedNode = nullptr;

    // Light pass: only the nearest lights the driver can take.
    CurrentRenderPass = ESNRP_LIGHT;
    // The driver keeps its lights from one frame to the next. Without this, last frame's lights
    // would stay and use up the places of the ones added below.
    driver->deleteAllDynamicLights();
    driver->setAmbientLight(AmbientLight);
    LightList.sort();
    // Sorting first makes the cut meaningful: with 12 registered lights and a driver limit of 8,
    // the first 8 in sorted order are rendered and the other 4 have no effect this frame.
    const u32 lightCount = core::min_(driver->getMaximalDynamicLightAmount(), LightList.size());
    for (u32 i = 0; i < lightCount; ++i)
    {
        CurrentRenderedNode = LightList[i].Node;
        LightList[i].Node->render(LightList[i].RenderData);
    }
    CurrentRenderedNode = nullptr;
    CurrentRenderPass = ESNRP_SKY_BOX;
    LightList.set_used(0);

    // Sky-box pass.
    for (u32 i = 0; i < SkyBoxList.size(); ++i)
    {
        CurrentRenderedNode = SkyBoxList[i].Node;
        SkyBoxList[i].Node->render(SkyBoxList[i].RenderData);
    }
    SkyBoxList.set_used(0);
    CurrentRenderedNode = nullptr;

    // Solid pass: the driver keeps its pending batch across these draws.
    driver->setOption(video::EVDO_NO_FLUSH_BEFORE_UNBATCHABLE, true);
    // The pass is set before rendering because a node that registered for several passes has one
    // render method and can tell them apart only by this value.
    CurrentRenderPass = ESNRP_SOLID;
    SolidNodeList.sort();
    for (u32 i = 0; i < SolidNodeList.size(); ++i)
    {
        CurrentRenderedNode = SolidNodeList[i].Node;
        SolidNodeList[i].Node->render(SolidNodeList[i].RenderData);
    }
    CurrentRenderedNode = nullptr;
    // Counts solid entries only, and counts entries rather than nodes, since a node may register
    // several parts. It has to be read before the list is emptied.
    Parameters.setAttribute("drawn", static_cast<s32>(SolidNodeList.size()));
    SolidNodeList.set_used(0);
    // Switched off again so that the shadow and transparent passes get the driver's usual
    // flushing.
    driver->setOption(video::EVDO_NO_FLUSH_BEFORE_UNBATCHABLE, false);

    // Shadow pass.
    CurrentRenderPass = ESNRP_SHADOW;
    for (u32 i = 0; i < ShadowNodeList.size(); ++i)
    {
        CurrentRenderedNode = ShadowNodeList[i].Node;
        ShadowNodeList[i].Node->render(ShadowNodeList[i].RenderData);
    }
    CurrentRenderedNode = nullptr;
    // The shadow nodes have only prepared the stencil buffer; this call darkens the marked pixels
    // with ShadowColor. It is skipped when no shadow was registered, and the test must come before
    // the list is emptied. As it runs before the transparent pass, transparent surfaces are not
    // darkened by it.
    if (!ShadowNodeList.empty())
        driver->drawStencilShadow(true, ShadowColor, ShadowColor, ShadowColor, ShadowColor);
    ShadowNodeList.set_used(0);

    // Transparent pass.
    CurrentRenderPass = ESNRP_TRANSPARENT;
    TransparentNodeList.sort();
    for (u32 i = 0; i < TransparentNodeList.size(); ++i)
    {
        CurrentRenderedNode = TransparentNodeList[i].Node;
        TransparentNodeList[i].Node->render(TransparentNodeList[i].RenderData);
    }
    CurrentRenderedNode = nullptr;
    TransparentNodeList.set_used(0);

    // Only now has each pass list been emptied, so no entry can still point to a node that is
    // destroyed here.
    clearDeletionList();

    CurrentRenderPass = ESNRP_NONE;
    Parameters.setAttribute("calls", static_cast<s32>(Stats.Calls));
    // Refused counts more than culled nodes: a camera registered twice or a pass that takes no
    // nodes adds to it as well.
    Parameters.setAttribute("culled", static_cast<s32>(Stats.Refused));
    resetStats();
}

// Files the node under the list for its pass and returns 1, or returns 0 if it was culled or
// refused. The node, renderData and material pointers are stored as they are until drawAll has run
// the pass, so they must stay valid that long. renderData is handed back unchanged to render,
// which lets a node register several parts.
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
        // The active camera can arrive twice in one frame, once directly from drawAll and once
        // through the scene, so a camera already listed is refused.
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
        // Half the squared diagonal of the light's box is taken off, so larger lights rank as
        // nearer. At distance 10 a light with a 2 by 2 by 2 box gets 100 - 0.5 * 12 = 94 and so
        // ranks nearer than a light without extent at distance 9.8, whose key is about 96. Near a
        // large light the key can be negative, which does no harm to the order.
        const f64 key = static_cast<f64>(distanceSq) - 0.5 * static_cast<f64>(diagonalSq);
        LightList.push_back(SDistanceNodeEntry{node, renderData, key});
        accepted = true;
        break;
    }
    case ESNRP_SKY_BOX:
        // Sky boxes are not culled: they surround the viewer, so a test of their box would say
        // nothing useful.
        SkyBoxList.push_back(SUnsortedNodeEntry{node, renderData});
        accepted = true;
        break;
    case ESNRP_AUTOMATIC:
    case ESNRP_TRANSPARENT:
    {
        // The culling test comes before the material lookup, so nodes out of view cost no renderer
        // query.
        if (isCulled(node))
            break;
        // ESNRP_TRANSPARENT is taken at its word. For ESNRP_AUTOMATIC the material's renderer
        // decides, and if the material, driver or renderer is missing the node counts as solid.
        bool transparent = pass == ESNRP_TRANSPARENT;
        if (!transparent && material && Driver)
        {
            video::IMaterialRenderer* renderer = Driver->getMaterialRenderer(material->getMaterialType());
            transparent = renderer && renderer->isTransparent();
        }
        if (transparent)
        {
            const core::vector3df position = node->getAbsoluteTransformation().getTranslation();
            // The camera offset is added to the squared distance, not to the distance itself. A
            // node 10 units away with an offset of 21 gets 100 + 21 = 121 and sorts level with a
            // node 11 units away without an offset.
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
        // The caller has already settled that the node is solid, so only culling can refuse it.
        // The material is used for sorting, not to check the pass.
        if (isCulled(node))
            break;
        SolidNodeList.push_back(SDefaultNodeEntry{node, renderData, material});
        accepted = true;
        break;
    case ESNRP_SHADOW:
        // A shadow is culled by the box of the registering node, so that box has to enclose the
        // shadow as well if it is to appear while its caster is out of view.
        if (isCulled(node))
            break;
        ShadowNodeList.push_back(SUnsortedNodeEntry{node, renderData});
        accepted = true;
        break;
    default:
        break;
    }

    // Counting in one place covers each way of being refused: culled, already listed, or a pass
    // without a list.
    if (!accepted)
        ++Stats.Refused;
    return accepted ? 1u : 0u;
}

} // namespace scene
} // namespace duz
