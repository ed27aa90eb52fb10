// The scene manager interface: the node tree, mesh loading and drawing of
// the 3D scene.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/aabbox3d.h"
#include "core/dimension2d.h"
#include "scene/ESceneNodeTypes.h"
#include "scene/IMeshWriter.h"
#include "video/SColor.h"

namespace duz
{
struct SEvent;

namespace io
{
class IAttributes;
class IReadFile;
} // namespace io
namespace video
{
class IImage;
class IVideoDriver;
class SMaterial;
} // namespace video
namespace gui
{
class IGUIEnvironment;
}

namespace scene
{

class IAnimatedMesh;
class ICameraSceneNode;
class IMesh;
class IMeshCache;
class IMeshLoader;
class IMetaTriangleSelector;
class IMeshManipulator;
class ISceneCollisionManager;
class ISceneNode;
class ITriangleSelector;

// The render passes a node registers for, in the order a frame draws them
// (3, automatic, picks solid or transparent by the material).
enum E_SCENE_NODE_RENDER_PASS : s32
{
    ESNRP_CAMERA = 0,
    ESNRP_LIGHT = 1,
    ESNRP_SKY_BOX = 2,
    ESNRP_AUTOMATIC = 3,
    ESNRP_SOLID = 4,
    ESNRP_SHADOW = 5,
    ESNRP_TRANSPARENT = 6,
    // The current pass outside drawing.
    ESNRP_NONE = 7
};

class ISceneManager : public virtual IReferenceCounted
{
public:
    ~ISceneManager() override = default;

    // The mesh of a file, loaded once and then kept by the mesh cache (not
    // grabbed for the caller); null when it cannot be loaded.
    virtual IAnimatedMesh* getMesh(const c8* filename) = 0;
    // The same for a file the caller opened and keeps.
    virtual IAnimatedMesh* getMesh(io::IReadFile* file) = 0;
    virtual IMeshCache* getMeshCache() = 0;
    virtual video::IVideoDriver* getVideoDriver() = 0;
    virtual gui::IGUIEnvironment* getGUIEnvironment() = 0;

    // Each of the four builds a mesh with the geometry creator and keeps it
    // in the mesh cache under name, or answers the mesh already cached there
    // (whatever the other arguments); null for a null name or a failed build.
    // The cache holds the mesh; the caller does not own it.
    virtual IAnimatedMesh* addHillPlaneMesh(const c8* name, const core::dimension2d<f32>& tileSize,
                                            const core::dimension2d<u32>& tileCount,
                                            video::SMaterial* material = nullptr, f32 hillHeight = 0.0f,
                                            const core::dimension2d<f32>& countHills = core::dimension2d<f32>(0, 0),
                                            const core::dimension2d<f32>& textureRepeatCount =
                                                core::dimension2d<f32>(1, 1)) = 0;
    virtual IAnimatedMesh* addTerrainMesh(const c8* name, video::IImage* texture, video::IImage* heightmap,
                                          const core::dimension2d<f32>& stretchSize = core::dimension2d<f32>(10, 10),
                                          f32 maxHeight = 200.0f,
                                          const core::dimension2d<s32>& defaultVertexBlockSize =
                                              core::dimension2d<s32>(64, 64)) = 0;
    virtual IAnimatedMesh* addArrowMesh(const c8* name, video::SColor vtxColor0 = video::SColor(0xFFFFFFFFu),
                                        video::SColor vtxColor1 = video::SColor(0xFFFFFFFFu),
                                        u32 tesselationCylinder = 4, u32 tesselationCone = 8, f32 height = 1.0f,
                                        f32 cylinderHeight = 0.6f, f32 width0 = 0.05f, f32 width1 = 0.3f) = 0;
    virtual IAnimatedMesh* addSphereMesh(const c8* name, f32 radius = 5.0f, u32 polyCountX = 16,
                                         u32 polyCountY = 16) = 0;

    // The node under which every other node hangs.
    virtual ISceneNode* getRootSceneNode() = 0;
    // The camera the scene is drawn and culled with; held with a reference.
    virtual ICameraSceneNode* getActiveCamera() const = 0;
    virtual void setActiveCamera(ICameraSceneNode* camera) = 0;
    virtual void setShadowColor(video::SColor color) = 0;
    virtual video::SColor getShadowColor() const = 0;

    // Puts the node into a pass list for this frame; 1 when an entry was
    // added, 0 when it was refused (culled, a camera already listed, or no
    // such pass).
    virtual u32 registerNodeForRendering(ISceneNode* node, const video::SMaterial* material = nullptr,
                                         void* renderData = nullptr,
                                         E_SCENE_NODE_RENDER_PASS pass = ESNRP_AUTOMATIC) = 0;
    // The node tree or a node's animator list changed: the flat node lists
    // are rebuilt before they are next used.
    virtual void notifyHierarchyChanged() = 0;
    // Draws one frame of the scene between the driver's scene begin and end;
    // with a start node, only what that node registers (and the active
    // camera).
    virtual void drawAll(ISceneNode* start = nullptr) = 0;
    // Advances the scene's clock by dt milliseconds (-123456 takes the
    // timer's time) and animates the scene; timesOnly hands the time to the
    // animators without moving the nodes.
    virtual void update(f32 dt = -123456.0f, bool timesOnly = false) = 0;
    virtual void enableCulling() = 0;
    virtual void disableCulling() = 0;
    virtual bool isCullingEnabled() const = 0;

    // Triangle selectors, owned by the caller (who drops them after handing
    // them to a node). The mesh selector copies the mesh's triangles and
    // places them by the node; null when either is null.
    virtual ITriangleSelector* createTriangleSelector(IMesh* mesh, ISceneNode* node) = 0;
    // The twelve triangles of the node's bounding box; null for a null node.
    virtual ITriangleSelector* createTriangleSelectorFromBoundingBox(ISceneNode* node) = 0;
    // A mesh selector sorted into an oct-tree for box and line queries; null
    // when mesh or node is null.
    virtual ITriangleSelector* createOctTreeTriangleSelector(IMesh* mesh, ISceneNode* node,
                                                             s32 minimalPolysPerNode) = 0;
    // An empty selector that shares its queries out among those added to it.
    virtual IMetaTriangleSelector* createMetaTriangleSelector() = 0;

    // The loader is asked before every loader added earlier.
    virtual void addExternalMeshLoader(IMeshLoader* loader) = 0;
    virtual ISceneCollisionManager* getSceneCollisionManager() = 0;
    virtual IMeshManipulator* getMeshManipulator() = 0;
    // Keeps the node (grabbed) until the end of the frame, then detaches and
    // releases it.
    virtual void addToDeletionQueue(ISceneNode* node) = 0;

    // Offers an engine event to the scene (its active camera); true when it
    // was absorbed.
    virtual bool postEventFromUser(const SEvent& event) = 0;
    // Removes every node of the scene.
    virtual void clear() = 0;
    // Named settings and the statistics of the last frame.
    virtual io::IAttributes* getParameters() = 0;
    virtual E_SCENE_NODE_RENDER_PASS getSceneNodeRenderPass() const = 0;
    // Returns the previous pass.
    virtual E_SCENE_NODE_RENDER_PASS setSceneNodeRenderPass(E_SCENE_NODE_RENDER_PASS pass) = 0;

    // A new manager over the same services and mesh cache, owned by the
    // caller; with cloneContent, holding a copy of this scene.
    virtual ISceneManager* createNewSceneManager(bool cloneContent = false) = 0;
    // A new writer of that format, owned by the caller; null for a format
    // without a writer.
    virtual IMeshWriter* createMeshWriter(EMESH_WRITER_TYPE type) = 0;
    virtual void setAmbientLight(const video::SColorf& ambientColor) = 0;
    virtual const video::SColorf& getAmbientLight() const = 0;
    // Whether the node is outside the active camera's view (false with
    // culling off or without an active camera).
    virtual bool isCulled(const ISceneNode* node) const = 0;
    // The same for a world-space box and culling type 1 or 2; it does not
    // look at whether culling is on.
    virtual bool isCulled(const core::aabbox3d<f32>& box, E_CULLING_TYPE type) const = 0;
    // The node whose render runs now; null between passes.
    virtual ISceneNode* getCurrentRenderedNode() = 0;
};

} // namespace scene
} // namespace duz
