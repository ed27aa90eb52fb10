// The scene manager interface: the node tree, mesh loading and drawing of
// the 3D scene.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/aabbox3d.h"
#include "core/array.h"
#include "core/dimension2d.h"
#include "core/vector3d.h"
#include "scene/ESceneNodeTypes.h"
#include "scene/ETerrainElements.h"
#include "scene/IMeshWriter.h"
#include "scene/ISceneNodeAnimator.h"
#include "video/SColor.h"
#include "scene/SKeyMap.h"

namespace duz
{
struct SEvent;

namespace io
{
class IAttributes;
class IReadFile;
class IWriteFile;
} // namespace io
namespace video
{
class IImage;
class ITexture;
class IVideoDriver;
class SMaterial;
} // namespace video
namespace gui
{
class IGUIEnvironment;
class IGUIFont;
}

namespace scene
{

class IAnimatedMesh;
class IAnimatedMeshSceneNode;
class ICameraSceneNode;
class IMeshBuffer;
namespace quake3
{
struct SShader;
}
class IMesh;
class IMeshCache;
class IMeshLoader;
class IMetaTriangleSelector;
class IMeshManipulator;
class ISceneCollisionManager;
class ISceneNode;
class IParticleSystemSceneNode;
class ITerrainSceneNode;
class ISceneNodeAnimatorCollisionResponse;
class ITriangleSelector;
class ISceneNodeAnimatorFactory;
class ISceneNodeFactory;
class IBillboardSceneNode;
class ILightSceneNode;
class IMeshSceneNode;
class IDummyTransformationSceneNode;
class ITextSceneNode;
class IVolumeLightSceneNode;
class ISceneUserDataSerializer;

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
    // The scene of a ".bcol" resource file (its animator attached), owned
    // by the caller and hung under no parent; null, logged, otherwise.
    virtual ISceneNode* loadColladaScene(const c8* fileName) = 0;
    // The same from an open file, which stays the caller's.
    virtual ISceneNode* loadColladaScene(io::IReadFile* file) = 0;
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
    // The terrain's triangles at one level of detail (-1: each patch's
    // current one); null for a null node.
    virtual ITriangleSelector* createTerrainTriangleSelector(ITerrainSceneNode* node, s32 LOD = 0) = 0;
    // Keeps node out of the world's triangles, sliding and falling (gravity
    // per second); the caller owns it and usually adds it to the node.
    virtual ISceneNodeAnimatorCollisionResponse* createCollisionResponseAnimator(
        ITriangleSelector* world, ISceneNode* sceneNode,
        const core::vector3df& ellipsoidRadius = core::vector3df(30, 60, 30),
        const core::vector3df& gravityPerSecond = core::vector3df(0, -100.0f, 0),
        const core::vector3df& ellipsoidTranslation = core::vector3df(0, 0, 0), f32 slidingValue = 0.0005f) = 0;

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

    // ---- node creation ----
    // Each add operation puts the new node under parent (the root when
    // null); the parent holds it, the returned pointer is borrowed.
    // Rotations are Euler angles in radians.
    virtual ISceneNode* addEmptySceneNode(ISceneNode* parent = nullptr, s32 id = -1) = 0;
    virtual IDummyTransformationSceneNode* addDummyTransformationSceneNode(ISceneNode* parent = nullptr,
                                                                           s32 id = -1) = 0;
    // Null for a null mesh unless alsoAddIfMeshPointerZero.
    virtual IAnimatedMeshSceneNode* addAnimatedMeshSceneNode(
        IAnimatedMesh* mesh, ISceneNode* parent = nullptr, s32 id = -1,
        const core::vector3df& position = core::vector3df(0, 0, 0),
        const core::vector3df& rotation = core::vector3df(0, 0, 0),
        const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f), bool alsoAddIfMeshPointerZero = false) = 0;
    // Null for a null mesh unless alsoAddIfMeshPointerZero.
    virtual IMeshSceneNode* addMeshSceneNode(IMesh* mesh, ISceneNode* parent = nullptr, s32 id = -1,
                                             const core::vector3df& position = core::vector3df(0, 0, 0),
                                             const core::vector3df& rotation = core::vector3df(0, 0, 0),
                                             const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f),
                                             bool alsoAddIfMeshPointerZero = false) = 0;
    // A static mesh drawn through an oct-tree whose nodes split above
    // minimalPolysPerNode indices; null for a null mesh unless
    // alsoAddIfMeshPointerZero. The animated form takes frame 0 and gives no
    // node for a mesh without frames unless alsoAddIfMeshPointerZero.
    virtual ISceneNode* addOctTreeSceneNode(IMesh* mesh, ISceneNode* parent = nullptr, s32 id = -1,
                                            s32 minimalPolysPerNode = 256,
                                            bool alsoAddIfMeshPointerZero = false) = 0;
    virtual ISceneNode* addOctTreeSceneNode(IAnimatedMesh* mesh, ISceneNode* parent = nullptr, s32 id = -1,
                                            s32 minimalPolysPerNode = 256,
                                            bool alsoAddIfMeshPointerZero = false) = 0;
    // One buffer of a Quake 3 level drawn stage by stage with the shader
    // (borrowed: it must outlive the node). Null for a null shader, and for a
    // buffer that is null or not of two-texture-coordinate vertices with
    // 16-bit indices.
    virtual ISceneNode* addQuake3SceneNode(IMeshBuffer* meshBuffer, const quake3::SShader* shader,
                                           ISceneNode* parent = nullptr, s32 id = -1) = 0;
    // The new camera becomes the active one.
    virtual ICameraSceneNode* addCameraSceneNode(ISceneNode* parent = nullptr,
                                                 const core::vector3df& position = core::vector3df(0, 0, 0),
                                                 const core::vector3df& lookat = core::vector3df(0, 0, 100),
                                                 s32 id = -1) = 0;
    // A camera that looks at targetNode (may be null); becomes the active one.
    virtual ICameraSceneNode* addCameraSceneNodeTargetTraker(ISceneNode* parent = nullptr,
                                                             const core::vector3df& position = core::vector3df(0, 0,
                                                                                                               0),
                                                             ISceneNode* targetNode = nullptr, s32 id = -1) = 0;
    virtual ILightSceneNode* addLightSceneNode(ISceneNode* parent = nullptr,
                                               const core::vector3df& position = core::vector3df(0, 0, 0),
                                               video::SColorf color = video::SColorf(1.0f, 1.0f, 1.0f),
                                               f32 radius = 100.0f, s32 id = -1) = 0;
    virtual IBillboardSceneNode* addBillboardSceneNode(
        ISceneNode* parent = nullptr, const core::dimension2d<f32>& size = core::dimension2d<f32>(10.0f, 10.0f),
        const core::vector3df& position = core::vector3df(0, 0, 0), s32 id = -1,
        video::SColor colorTop = video::SColor(0xFFFFFFFFu), video::SColor colorBottom = video::SColor(0xFFFFFFFFu)) = 0;
    virtual IMeshSceneNode* addCubeSceneNode(f32 size = 10.0f, ISceneNode* parent = nullptr, s32 id = -1,
                                             const core::vector3df& position = core::vector3df(0, 0, 0),
                                             const core::vector3df& rotation = core::vector3df(0, 0, 0),
                                             const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f)) = 0;
    // One polygon count for both directions.
    virtual IMeshSceneNode* addSphereSceneNode(f32 radius = 5.0f, s32 polyCount = 16, ISceneNode* parent = nullptr,
                                               s32 id = -1, const core::vector3df& position = core::vector3df(0, 0, 0),
                                               const core::vector3df& rotation = core::vector3df(0, 0, 0),
                                               const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f)) = 0;

    // ---- lookups: from start (the root when null), the start first, then
    // each child subtree depth first; the first match ----
    virtual ISceneNode* getSceneNodeFromId(s32 id, ISceneNode* start = nullptr) = 0;
    // Without regard to letter case.
    virtual ISceneNode* getSceneNodeFromName(const c8* name, ISceneNode* start = nullptr) = 0;
    // "any_" matches every node.
    virtual ISceneNode* getSceneNodeFromType(ESCENE_NODE_TYPE type, ISceneNode* start = nullptr) = 0;
    // Appends every match of the subtree to outNodes.
    virtual void getSceneNodesFromType(ESCENE_NODE_TYPE type, core::array<ISceneNode*>& outNodes,
                                       ISceneNode* start = nullptr) = 0;
    virtual ISceneNode* getSceneNodeFromUID(const c8* uid, ISceneNode* start = nullptr) = 0;

    // ---- factories ----
    // Null is ignored; the manager grabs the factory.
    virtual void registerSceneNodeFactory(ISceneNodeFactory* factory) = 0;
    virtual u32 getRegisteredSceneNodeFactoryCount() const = 0;
    // Null past the end.
    virtual ISceneNodeFactory* getSceneNodeFactory(u32 index) = 0;
    // The factory registered first (the manager's own).
    virtual ISceneNodeFactory* getDefaultSceneNodeFactory() = 0;
    virtual void registerSceneNodeAnimatorFactory(ISceneNodeAnimatorFactory* factory) = 0;
    virtual u32 getRegisteredSceneNodeAnimatorFactoryCount() const = 0;
    virtual ISceneNodeAnimatorFactory* getSceneNodeAnimatorFactory(u32 index) = 0;
    virtual ISceneNodeAnimatorFactory* getDefaultSceneNodeAnimatorFactory() = 0;
    // The name the latest registered factory that knows the type gives.
    virtual const c8* getSceneNodeTypeName(ESCENE_NODE_TYPE type) = 0;
    // The node the latest registered factory that can make it makes.
    virtual ISceneNode* addSceneNode(const c8* sceneNodeTypeName, ISceneNode* parent = nullptr) = 0;
    // The name the first registered factory that knows the type gives.
    virtual const c8* getAnimatorTypeName(ESCENE_NODE_ANIMATOR_TYPE type) = 0;

    // A particle system under parent (the root when null), with a box
    // emitter when withDefaultEmitter; rotation in radians. The parent holds
    // the node; the caller does not own it.
    virtual IParticleSystemSceneNode* addParticleSystemSceneNode(
        bool withDefaultEmitter = true, ISceneNode* parent = nullptr, s32 id = -1,
        const core::vector3df& position = core::vector3df(0, 0, 0),
        const core::vector3df& rotation = core::vector3df(0, 0, 0),
        const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f)) = 0;

    // A terrain under parent (the root when null) from the height map in the
    // named file or the open file, rotation in radians. Without a height map
    // the node is made only with addAlsoIfHeightmapEmpty. The parent holds
    // the node; the caller does not own it.
    virtual ITerrainSceneNode* addTerrainSceneNode(
        const c8* heightMapFileName, ISceneNode* parent = nullptr, s32 id = -1,
        const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
        const core::vector3df& rotation = core::vector3df(0.0f, 0.0f, 0.0f),
        const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f),
        video::SColor vertexColor = video::SColor(255, 255, 255, 255), s32 maxLOD = 5,
        E_TERRAIN_PATCH_SIZE patchSize = ETPS_17, s32 smoothFactor = 0, bool addAlsoIfHeightmapEmpty = false) = 0;
    virtual ITerrainSceneNode* addTerrainSceneNode(
        io::IReadFile* heightMapFile, ISceneNode* parent = nullptr, s32 id = -1,
        const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
        const core::vector3df& rotation = core::vector3df(0.0f, 0.0f, 0.0f),
        const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f),
        video::SColor vertexColor = video::SColor(255, 255, 255, 255), s32 maxLOD = 5,
        E_TERRAIN_PATCH_SIZE patchSize = ETPS_17, s32 smoothFactor = 0, bool addAlsoIfHeightmapEmpty = false) = 0;

    // Text drawn with the font at the node's projected point, under parent
    // (the root when null); null without a font.
    virtual ITextSceneNode* addTextSceneNode(gui::IGUIFont* font, const wchar_t* text,
                                             video::SColor color = video::SColor(100, 255, 255, 255),
                                             ISceneNode* parent = nullptr,
                                             const core::vector3df& position = core::vector3df(0, 0, 0),
                                             s32 id = -1) = 0;
    // Text of camera-facing quads cut from a bitmap font's sprite bank;
    // null without a font.
    virtual ITextSceneNode* addBillboardTextSceneNode(
        gui::IGUIFont* font, const wchar_t* text, ISceneNode* parent = nullptr,
        const core::dimension2d<f32>& size = core::dimension2d<f32>(10.0f, 10.0f),
        const core::vector3df& position = core::vector3df(0, 0, 0), s32 id = -1,
        video::SColor colorTop = video::SColor(0xFFFFFFFFu), video::SColor colorBottom = video::SColor(0xFFFFFFFFu)) = 0;
    // A textured cube around the camera under parent (the root when null);
    // any texture may be null.
    virtual ISceneNode* addSkyBoxSceneNode(video::ITexture* top, video::ITexture* bottom, video::ITexture* left,
                                           video::ITexture* right, video::ITexture* front, video::ITexture* back,
                                           ISceneNode* parent = nullptr, s32 id = -1) = 0;
    // A textured dome around the camera (see CSkyDomeSceneNode) under
    // parent (the root when null).
    virtual ISceneNode* addSkyDomeSceneNode(video::ITexture* texture, u32 horiRes, u32 vertRes,
                                            f64 texturePercentage, f64 spherePercentage,
                                            ISceneNode* parent = nullptr, s32 id = -1) = 0;
    // The mesh as water moving in waves under parent (the root when null);
    // null without a mesh. Rotation in radians.
    virtual IMeshSceneNode* addWaterSurfaceSceneNode(IMesh* mesh, f32 waveHeight = 2.0f, f32 waveSpeed = 300.0f,
                                                     f32 waveLength = 10.0f, ISceneNode* parent = nullptr,
                                                     s32 id = -1,
                                                     const core::vector3df& position = core::vector3df(0, 0, 0),
                                                     const core::vector3df& rotation = core::vector3df(0, 0, 0),
                                                     const core::vector3df& scale = core::vector3df(1.0f, 1.0f,
                                                                                                    1.0f)) = 0;
    // A faked beam of light under parent (the root when null); rotation in
    // radians.
    virtual IVolumeLightSceneNode* addVolumeLightSceneNode(
        ISceneNode* parent = nullptr, s32 id = -1, u32 subdivU = 32, u32 subdivV = 32,
        video::SColor foot = video::SColor(51, 0, 230, 180), video::SColor tail = video::SColor(0, 0, 0, 0),
        const core::vector3df& position = core::vector3df(0, 0, 0),
        const core::vector3df& rotation = core::vector3df(0, 0, 0),
        const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f)) = 0;
    // ---- cameras with a controller ----
    // A camera steered by the orbit controller (left drag rotates, right
    // drag pans, middle or both buttons zoom); becomes the active one.
    virtual ICameraSceneNode* addCameraSceneNodeMaya(ISceneNode* parent = nullptr, f32 rotateSpeed = -1500.0f,
                                                     f32 zoomSpeed = 200.0f, f32 translationSpeed = 1500.0f,
                                                     s32 id = -1) = 0;
    // A camera steered by the first-person controller (the mouse turns it,
    // the key map walks, strafes and jumps; speeds per second); becomes the
    // active one.
    virtual ICameraSceneNode* addCameraSceneNodeFPS(ISceneNode* parent = nullptr, f32 rotateSpeed = 100.0f,
                                                    f32 moveSpeed = 500.0f, s32 id = -1, SKeyMap* keyMapArray = nullptr,
                                                    s32 keyMapSize = 0, bool noVerticalMovement = false,
                                                    f32 jumpSpeed = 0.0f) = 0;

    // ---- stock animators, owned by the caller; those that take no start
    // time start at the timer's time ----
    // Turns by the Euler angles (radians) every 10 ms.
    virtual ISceneNodeAnimator* createRotationAnimator(const core::vector3df& rotation) = 0;
    // Speed in radians per millisecond; direction is the circle's normal.
    virtual ISceneNodeAnimator* createFlyCircleAnimator(const core::vector3df& center = core::vector3df(0, 0, 0),
                                                        f32 radius = 100.0f, f32 speed = 0.001f,
                                                        const core::vector3df& direction = core::vector3df(0, 1, 0)) = 0;
    virtual ISceneNodeAnimator* createFlyStraightAnimator(const core::vector3df& startPoint,
                                                          const core::vector3df& endPoint, u32 timeForWay,
                                                          bool loop = false) = 0;
    virtual ISceneNodeAnimator* createTextureAnimator(const core::array<video::ITexture*>& textures,
                                                      s32 timePerFrame, bool loop = true) = 0;
    // Queues the node for deletion once the time has passed.
    virtual ISceneNodeAnimator* createDeleteAnimator(u32 timeMs) = 0;
    // Control points passed per second.
    virtual ISceneNodeAnimator* createFollowSplineAnimator(s32 startTime, const core::array<core::vector3df>& points,
                                                           f32 speed = 1.0f, f32 tightness = 0.5f) = 0;

    // ---- XML scene files ----
    // Writes the whole node tree (debug objects and what hangs under them
    // left out) as an XML scene file; false when the file cannot be made.
    virtual bool saveScene(const c8* filename, ISceneUserDataSerializer* userDataSerializer = nullptr) = 0;
    virtual bool saveScene(io::IWriteFile* file, ISceneUserDataSerializer* userDataSerializer = nullptr) = 0;
    // Adds the nodes of an XML scene file under the existing scene (the
    // file's own root settings go to the root node); false with a log line
    // when the file cannot be opened, is not XML or holds no scene.
    virtual bool loadScene(const c8* filename, ISceneUserDataSerializer* userDataSerializer = nullptr) = 0;
    virtual bool loadScene(io::IReadFile* file, ISceneUserDataSerializer* userDataSerializer = nullptr) = 0;
};

} // namespace scene
} // namespace duz
