// The engine's scene manager. It is at the same time the root node of its
// scene. The game's scene managers derive from it and read and write its
// members, so every member is visible to derived classes.
#pragma once

#include "core/array.h"
#include "core/string.h"
#include "io/CAttributes.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNode.h"

namespace duz
{
namespace io
{
class IFileSystem;
class IWriteFile;
} // namespace io
namespace gui
{
class ICursorControl;
}

namespace scene
{

class ICameraSceneNode;
class ISceneNodeFactory;
class ISceneNodeAnimatorFactory;

// A frame passes through two sets of lists. collectAllNodes flattens the node tree into
// RenderableNodeList and AnimatedNodeList when HierarchyChanged is set. OnRegisterSceneNode then
// lets the renderable nodes register, registerNodeForRendering files them in the pass lists, and
// drawAll draws from those and empties the deletion queue last. Since the object is manager and
// root node in one, a null parent in attachCreatedNode means the object itself. ISceneNode is the
// second base, so the two base pointers can hold different addresses: convert between them with
// normal or static casts, never through a void pointer.
class CSceneManager : public ISceneManager, public ISceneNode
{
public:
    // Entries of the pass lists. They do not grab their node: registration
    // and drawing happen within one frame.
    struct SUnsortedNodeEntry
    {
        // Must stay alive until the list has been drawn. A node freed between registering and
        // drawing would leave a dangling pointer here, which is why nodes that are to vanish
        // during a frame go through addToDeletionQueue.
        ISceneNode* Node;
        // An untyped pointer whose meaning only the registering node knows; render takes a
        // parameter of the same kind. The entry has no destructor, so it neither owns nor frees
        // what this points to.
        void* RenderData;
    };

    // Light entries sort nearest first.
    struct SDistanceNodeEntry
    {
        ISceneNode* Node;
        void* RenderData;
        // Only the order of these values matters to the comparison, so plain and squared distances
        // sort alike: 3 and 4 keep their order as 9 and 16. Do not mix the two kinds in one list.
        f64 Distance;

        // Strictly less, so entries of equal distance count as equivalent, as a sort requires. A
        // light at 2.5 goes before one at 7.0. Distance must not be NaN, which compares false both
        // ways and would break the ordering.
        bool operator<(const SDistanceNodeEntry& other) const { return Distance < other.Distance; }
    };

    // Solid entries sort by material, then by the node's vertex count.
    struct SDefaultNodeEntry
    {
        ISceneNode* Node;
        void* RenderData;
        // A pointer, not a copy. The material must stay alive and unchanged from registration
        // until the list has been sorted and drawn, because the comparison looks at the object
        // behind this pointer.
        const video::SMaterial* Material;

        // The entry does not store the vertex count, so the comparison has to get it through Node,
        // which must still be valid while sorting. Two equal entries must give false in both
        // directions to keep the ordering strict.
        bool operator<(const SDefaultNodeEntry& other) const;
    };

    // Transparent entries sort by higher layer first, then far to near, then
    // by material.
    struct STransparentNodeEntry
    {
        ISceneNode* Node;
        void* RenderData;
        f32 Distance;
        // Takes precedence over Distance in the ordering. It is signed, so a layer below the usual
        // zero can be used to place a node after the others.
        s32 RenderingLayer;
        const video::SMaterial* Material;

        // The layer decides first: a node in layer 1 at distance 5 is drawn before one in layer 0
        // at distance 50, although it is nearer. Within one layer the node at 50 comes before the
        // one at 5, so that nearer surfaces blend over what lies behind them. Material only
        // settles ties.
        bool operator<(const STransparentNodeEntry& other) const;
    };

    // Registration counts of the whole program (all managers), published
    // and reset by each drawAll.
    struct SRegistrationStats
    {
        u32 Calls;
        u32 Refused;
    };
    // Being static, this is one object for all managers. With two managers drawn in turn, the
    // counts published by one drawAll cover the registrations made since the previous drawAll of
    // either manager, not just its own.
    static SRegistrationStats Stats;
    // Assigns a whole new value instead of clearing field by field. A count added at the end of
    // the struct would also become zero here, since aggregate initialization zeroes members that
    // have no initializer.
    static void resetStats() { Stats = SRegistrationStats{0, 0}; }

    // Any of the five may be null. The manager grabs what it is given and
    // makes a mesh cache of its own when none is given.
    CSceneManager(video::IVideoDriver* driver, io::IFileSystem* fs, gui::ICursorControl* cursorControl,
                  IMeshCache* cache = nullptr, gui::IGUIEnvironment* guiEnvironment = nullptr);
    ~CSceneManager() override;

    // ---- ISceneManager ----
    IAnimatedMesh* getMesh(const c8* filename) override;
    IAnimatedMesh* getMesh(io::IReadFile* file) override;
    ISceneNode* loadColladaScene(const c8* fileName) override;
    ISceneNode* loadColladaScene(io::IReadFile* file) override;
    // Hands out the pointer without a grab. A caller that wants to keep the cache longer than the
    // manager lives has to grab it itself.
    IMeshCache* getMeshCache() override { return MeshCache; }
    // Null when the manager was constructed without a driver, so callers have to check before
    // using it. The pointer is not grabbed for the caller.
    video::IVideoDriver* getVideoDriver() override { return Driver; }
    gui::IGUIEnvironment* getGUIEnvironment() override { return GUIEnvironment; }
    // Default arguments of virtual functions are chosen by the static type at the call. A call
    // through an ISceneManager pointer uses the defaults declared there, not these, so the values
    // in both headers have to be kept equal here and in the other functions that have defaults.
    IAnimatedMesh* addHillPlaneMesh(const c8* name, const core::dimension2d<f32>& tileSize,
                                    const core::dimension2d<u32>& tileCount, video::SMaterial* material = nullptr,
                                    f32 hillHeight = 0.0f,
                                    const core::dimension2d<f32>& countHills = core::dimension2d<f32>(0, 0),
                                    const core::dimension2d<f32>& textureRepeatCount =
                                        core::dimension2d<f32>(1, 1)) override;
    IAnimatedMesh* addTerrainMesh(const c8* name, video::IImage* texture, video::IImage* heightmap,
                                  const core::dimension2d<f32>& stretchSize = core::dimension2d<f32>(10, 10),
                                  f32 maxHeight = 200.0f,
                                  const core::dimension2d<s32>& defaultVertexBlockSize =
                                      core::dimension2d<s32>(64, 64)) override;
    IAnimatedMesh* addArrowMesh(const c8* name, video::SColor vtxColor0 = video::SColor(0xFFFFFFFFu),
                                video::SColor vtxColor1 = video::SColor(0xFFFFFFFFu), u32 tesselationCylinder = 4,
                                u32 tesselationCone = 8, f32 height = 1.0f, f32 cylinderHeight = 0.6f,
                                f32 width0 = 0.05f, f32 width1 = 0.3f) override;
    IAnimatedMesh* addSphereMesh(const c8* name, f32 radius = 5.0f, u32 polyCountX = 16,
                                 u32 polyCountY = 16) override;
    // Never null, as the manager is its own root. The result belongs to the manager's own
    // lifetime, so dropping it without a matching grab would take away a reference that keeps the
    // manager alive.
    ISceneNode* getRootSceneNode() override { return this; }
    // Null until a camera has been set, and again after removeAll has let go of it, so callers
    // must allow for a scene without a camera.
    ICameraSceneNode* getActiveCamera() const override { return ActiveCamera; }
    void setActiveCamera(ICameraSceneNode* camera) override;
    void setShadowColor(video::SColor color) override { ShadowColor = color; }
    video::SColor getShadowColor() const override { return ShadowColor; }
    // The pass lists keep raw pointers, so node, material and renderData must stay valid until the
    // frame has been drawn. In particular, do not pass the address of a local variable of the
    // registering function.
    u32 registerNodeForRendering(ISceneNode* node, const video::SMaterial* material = nullptr,
                                 void* renderData = nullptr,
                                 E_SCENE_NODE_RENDER_PASS pass = ESNRP_AUTOMATIC) override;
    // Only raises a flag, so it is cheap and may be called many times: adding 100 nodes leads to
    // one rebuild by the next collectAllNodes, not to 100. A change of the tree that does not
    // raise it leaves the flat lists with missing nodes or with pointers to removed ones.
    void notifyHierarchyChanged() override { HierarchyChanged = true; }
    // Nodes queued for deletion are released before this returns. A pointer to such a node must
    // not be used afterwards unless the holder has its own reference.
    void drawAll(ISceneNode* start = nullptr) override;
    void update(f32 dt = -123456.0f, bool timesOnly = false) override;
    void enableCulling() override { CullingEnabled = true; }
    // A plain switch, not a counter: after two calls of disableCulling, a single enableCulling
    // turns culling on again. Code that turns it off for a while should remember isCullingEnabled
    // and restore that state.
    void disableCulling() override { CullingEnabled = false; }
    bool isCullingEnabled() const override { return CullingEnabled; }
    ITriangleSelector* createTriangleSelector(IMesh* mesh, ISceneNode* node) override;
    ITriangleSelector* createTriangleSelectorFromBoundingBox(ISceneNode* node) override;
    ITriangleSelector* createOctTreeTriangleSelector(IMesh* mesh, ISceneNode* node,
                                                     s32 minimalPolysPerNode) override;
    IMetaTriangleSelector* createMetaTriangleSelector() override;
    ITriangleSelector* createTerrainTriangleSelector(ITerrainSceneNode* node, s32 LOD = 0) override;
    ISceneNodeAnimatorCollisionResponse* createCollisionResponseAnimator(
        ITriangleSelector* world, ISceneNode* sceneNode,
        const core::vector3df& ellipsoidRadius = core::vector3df(30, 60, 30),
        const core::vector3df& gravityPerSecond = core::vector3df(0, -100.0f, 0),
        const core::vector3df& ellipsoidTranslation = core::vector3df(0, 0, 0),
        f32 slidingValue = 0.0005f) override;
    // The order of adding matters. Loaders are asked from the last added back to the first, so a
    // loader added later gets to see a file before the earlier ones and can take over a format
    // they also handle.
    void addExternalMeshLoader(IMeshLoader* loader) override;
    ISceneCollisionManager* getSceneCollisionManager() override { return CollisionManager; }
    IMeshManipulator* getMeshManipulator() override;
    // Defers the removal instead of doing it at once. The node stays attached until
    // clearDeletionList runs, so a node may be queued while the node lists are being walked
    // without pulling an entry out from under the loop.
    void addToDeletionQueue(ISceneNode* node) override;
    IParticleSystemSceneNode* addParticleSystemSceneNode(
        bool withDefaultEmitter = true, ISceneNode* parent = nullptr, s32 id = -1,
        const core::vector3df& position = core::vector3df(0, 0, 0),
        const core::vector3df& rotation = core::vector3df(0, 0, 0),
        const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f)) override;
    ITerrainSceneNode* addTerrainSceneNode(
        const c8* heightMapFileName, ISceneNode* parent = nullptr, s32 id = -1,
        const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
        const core::vector3df& rotation = core::vector3df(0.0f, 0.0f, 0.0f),
        const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f),
        video::SColor vertexColor = video::SColor(255, 255, 255, 255), s32 maxLOD = 5,
        E_TERRAIN_PATCH_SIZE patchSize = ETPS_17, s32 smoothFactor = 0,
        bool addAlsoIfHeightmapEmpty = false) override;
    ITerrainSceneNode* addTerrainSceneNode(
        io::IReadFile* heightMapFile, ISceneNode* parent = nullptr, s32 id = -1,
        const core::vector3df& position = core::vector3df(0.0f, 0.0f, 0.0f),
        const core::vector3df& rotation = core::vector3df(0.0f, 0.0f, 0.0f),
        const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f),
        video::SColor vertexColor = video::SColor(255, 255, 255, 255), s32 maxLOD = 5,
        E_TERRAIN_PATCH_SIZE patchSize = ETPS_17, s32 smoothFactor = 0,
        bool addAlsoIfHeightmapEmpty = false) override;
    ITextSceneNode* addTextSceneNode(gui::IGUIFont* font, const wchar_t* text,
                                     video::SColor color = video::SColor(100, 255, 255, 255),
                                     ISceneNode* parent = nullptr,
                                     const core::vector3df& position = core::vector3df(0, 0, 0),
                                     s32 id = -1) override;
    ITextSceneNode* addBillboardTextSceneNode(gui::IGUIFont* font, const wchar_t* text, ISceneNode* parent = nullptr,
                                              const core::dimension2d<f32>& size = core::dimension2d<f32>(10.0f, 10.0f),
                                              const core::vector3df& position = core::vector3df(0, 0, 0), s32 id = -1,
                                              video::SColor colorTop = video::SColor(0xFFFFFFFFu),
                                              video::SColor colorBottom = video::SColor(0xFFFFFFFFu)) override;
    ISceneNode* addSkyBoxSceneNode(video::ITexture* top, video::ITexture* bottom, video::ITexture* left,
                                   video::ITexture* right, video::ITexture* front, video::ITexture* back,
                                   ISceneNode* parent = nullptr, s32 id = -1) override;
    ISceneNode* addSkyDomeSceneNode(video::ITexture* texture, u32 horiRes, u32 vertRes, f64 texturePercentage,
                                    f64 spherePercentage, ISceneNode* parent = nullptr, s32 id = -1) override;
    IMeshSceneNode* addWaterSurfaceSceneNode(IMesh* mesh, f32 waveHeight = 2.0f, f32 waveSpeed = 300.0f,
                                             f32 waveLength = 10.0f, ISceneNode* parent = nullptr, s32 id = -1,
                                             const core::vector3df& position = core::vector3df(0, 0, 0),
                                             const core::vector3df& rotation = core::vector3df(0, 0, 0),
                                             const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f)) override;
    IVolumeLightSceneNode* addVolumeLightSceneNode(
        ISceneNode* parent = nullptr, s32 id = -1, u32 subdivU = 32, u32 subdivV = 32,
        video::SColor foot = video::SColor(51, 0, 230, 180), video::SColor tail = video::SColor(0, 0, 0, 0),
        const core::vector3df& position = core::vector3df(0, 0, 0),
        const core::vector3df& rotation = core::vector3df(0, 0, 0),
        const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f)) override;
    bool postEventFromUser(const SEvent& event) override;
    // Forwards to the virtual removeAll, so a derived manager that overrides removeAll changes
    // clear along with it and needs no second override.
    void clear() override { removeAll(); }
    // Points to a member object that lives and dies with the manager. Callers may read and change
    // it but must not delete it or keep the pointer after the manager is gone.
    io::IAttributes* getParameters() override { return &Parameters; }
    E_SCENE_NODE_RENDER_PASS getSceneNodeRenderPass() const override { return CurrentRenderPass; }
    E_SCENE_NODE_RENDER_PASS setSceneNodeRenderPass(E_SCENE_NODE_RENDER_PASS pass) override;
    ISceneManager* createNewSceneManager(bool cloneContent = false) override;
    IMeshWriter* createMeshWriter(EMESH_WRITER_TYPE type) override;
    // Only stores the colour; this call itself does not touch the driver.
    void setAmbientLight(const video::SColorf& ambientColor) override { AmbientLight = ambientColor; }
    // Returns a reference to the member, so a later setAmbientLight changes what the caller sees
    // through it. Copy the value to restore it afterwards.
    const video::SColorf& getAmbientLight() const override { return AmbientLight; }
    // Null as long as no node has been drawn. It is a plain pointer without a reference of its
    // own.
    ISceneNode* getCurrentRenderedNode() override { return CurrentRenderedNode; }

    bool isCulled(const ISceneNode* node) const override;
    bool isCulled(const core::aabbox3d<f32>& box, E_CULLING_TYPE type) const override;

    // ---- node creation ----
    ISceneNode* addEmptySceneNode(ISceneNode* parent = nullptr, s32 id = -1) override;
    IDummyTransformationSceneNode* addDummyTransformationSceneNode(ISceneNode* parent = nullptr,
                                                                   s32 id = -1) override;
    IAnimatedMeshSceneNode* addAnimatedMeshSceneNode(IAnimatedMesh* mesh, ISceneNode* parent = nullptr, s32 id = -1,
                                                     const core::vector3df& position = core::vector3df(0, 0, 0),
                                                     const core::vector3df& rotation = core::vector3df(0, 0, 0),
                                                     const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f),
                                                     bool alsoAddIfMeshPointerZero = false) override;
    IMeshSceneNode* addMeshSceneNode(IMesh* mesh, ISceneNode* parent = nullptr, s32 id = -1,
                                     const core::vector3df& position = core::vector3df(0, 0, 0),
                                     const core::vector3df& rotation = core::vector3df(0, 0, 0),
                                     const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f),
                                     bool alsoAddIfMeshPointerZero = false) override;
    ISceneNode* addOctTreeSceneNode(IMesh* mesh, ISceneNode* parent = nullptr, s32 id = -1,
                                    s32 minimalPolysPerNode = 256, bool alsoAddIfMeshPointerZero = false) override;
    // A literal nullptr as the mesh matches this overload and the one for IMesh equally well and
    // does not compile. Pass a typed null pointer to choose one.
    ISceneNode* addOctTreeSceneNode(IAnimatedMesh* mesh, ISceneNode* parent = nullptr, s32 id = -1,
                                    s32 minimalPolysPerNode = 256, bool alsoAddIfMeshPointerZero = false) override;
    ISceneNode* addQuake3SceneNode(IMeshBuffer* meshBuffer, const quake3::SShader* shader,
                                   ISceneNode* parent = nullptr, s32 id = -1) override;
    ICameraSceneNode* addCameraSceneNode(ISceneNode* parent = nullptr,
                                         const core::vector3df& position = core::vector3df(0, 0, 0),
                                         const core::vector3df& lookat = core::vector3df(0, 0, 100),
                                         s32 id = -1) override;
    ICameraSceneNode* addCameraSceneNodeTargetTraker(ISceneNode* parent = nullptr,
                                                     const core::vector3df& position = core::vector3df(0, 0, 0),
                                                     ISceneNode* targetNode = nullptr, s32 id = -1) override;
    ILightSceneNode* addLightSceneNode(ISceneNode* parent = nullptr,
                                       const core::vector3df& position = core::vector3df(0, 0, 0),
                                       video::SColorf color = video::SColorf(1.0f, 1.0f, 1.0f),
                                       f32 radius = 100.0f, s32 id = -1) override;
    IBillboardSceneNode* addBillboardSceneNode(
        ISceneNode* parent = nullptr, const core::dimension2d<f32>& size = core::dimension2d<f32>(10.0f, 10.0f),
        const core::vector3df& position = core::vector3df(0, 0, 0), s32 id = -1,
        video::SColor colorTop = video::SColor(0xFFFFFFFFu),
        video::SColor colorBottom = video::SColor(0xFFFFFFFFu)) override;
    IMeshSceneNode* addCubeSceneNode(f32 size = 10.0f, ISceneNode* parent = nullptr, s32 id = -1,
                                     const core::vector3df& position = core::vector3df(0, 0, 0),
                                     const core::vector3df& rotation = core::vector3df(0, 0, 0),
                                     const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f)) override;
    IMeshSceneNode* addSphereSceneNode(f32 radius = 5.0f, s32 polyCount = 16, ISceneNode* parent = nullptr,
                                       s32 id = -1, const core::vector3df& position = core::vector3df(0, 0, 0),
                                       const core::vector3df& rotation = core::vector3df(0, 0, 0),
                                       const core::vector3df& scale = core::vector3df(1.0f, 1.0f, 1.0f)) override;

    // ---- lookups ----
    ISceneNode* getSceneNodeFromId(s32 id, ISceneNode* start = nullptr) override;
    ISceneNode* getSceneNodeFromName(const c8* name, ISceneNode* start = nullptr) override;
    ISceneNode* getSceneNodeFromType(ESCENE_NODE_TYPE type, ISceneNode* start = nullptr) override;
    void getSceneNodesFromType(ESCENE_NODE_TYPE type, core::array<ISceneNode*>& outNodes,
                               ISceneNode* start = nullptr) override;
    ISceneNode* getSceneNodeFromUID(const c8* uid, ISceneNode* start = nullptr) override;

    // ---- factories ----
    void registerSceneNodeFactory(ISceneNodeFactory* factory) override;
    // Valid indices for getSceneNodeFactory run from 0 to one less than this: with two factories
    // registered they are 0 and 1.
    u32 getRegisteredSceneNodeFactoryCount() const override { return SceneNodeFactoryList.size(); }
    ISceneNodeFactory* getSceneNodeFactory(u32 index) override;
    // The default is whatever factory stands at index 0, so the order of SceneNodeFactoryList
    // matters. With an empty list the result is the one getSceneNodeFactory gives for an index out
    // of range.
    ISceneNodeFactory* getDefaultSceneNodeFactory() override { return getSceneNodeFactory(0); }
    void registerSceneNodeAnimatorFactory(ISceneNodeAnimatorFactory* factory) override;
    u32 getRegisteredSceneNodeAnimatorFactoryCount() const override { return SceneNodeAnimatorFactoryList.size(); }
    ISceneNodeAnimatorFactory* getSceneNodeAnimatorFactory(u32 index) override;
    // Follows the same rule as the node factories: index 0 of SceneNodeAnimatorFactoryList is the
    // default, so nothing may be put in front of it without changing the default.
    ISceneNodeAnimatorFactory* getDefaultSceneNodeAnimatorFactory() override { return getSceneNodeAnimatorFactory(0); }
    const c8* getSceneNodeTypeName(ESCENE_NODE_TYPE type) override;
    ISceneNode* addSceneNode(const c8* sceneNodeTypeName, ISceneNode* parent = nullptr) override;
    const c8* getAnimatorTypeName(ESCENE_NODE_ANIMATOR_TYPE type) override;

    // ---- cameras with a controller and stock animators ----
    ICameraSceneNode* addCameraSceneNodeMaya(ISceneNode* parent = nullptr, f32 rotateSpeed = -1500.0f,
                                             f32 zoomSpeed = 200.0f, f32 translationSpeed = 1500.0f,
                                             s32 id = -1) override;
    // keyMapArray and keyMapSize belong together: the pointer carries no length, so keyMapSize
    // must be the number of entries in the array, and it stays 0 when the array is null.
    ICameraSceneNode* addCameraSceneNodeFPS(ISceneNode* parent = nullptr, f32 rotateSpeed = 100.0f,
                                            f32 moveSpeed = 500.0f, s32 id = -1, SKeyMap* keyMapArray = nullptr,
                                            s32 keyMapSize = 0, bool noVerticalMovement = false,
                                            f32 jumpSpeed = 0.0f) override;
    ISceneNodeAnimator* createRotationAnimator(const core::vector3df& rotation) override;
    ISceneNodeAnimator* createFlyCircleAnimator(const core::vector3df& center = core::vector3df(0, 0, 0),
                                                f32 radius = 100.0f, f32 speed = 0.001f,
                                                const core::vector3df& direction = core::vector3df(0, 1, 0)) override;
    ISceneNodeAnimator* createFlyStraightAnimator(const core::vector3df& startPoint, const core::vector3df& endPoint,
                                                  u32 timeForWay, bool loop = false) override;
    ISceneNodeAnimator* createTextureAnimator(const core::array<video::ITexture*>& textures, s32 timePerFrame,
                                              bool loop = true) override;
    ISceneNodeAnimator* createDeleteAnimator(u32 timeMs) override;
    ISceneNodeAnimator* createFollowSplineAnimator(s32 startTime, const core::array<core::vector3df>& points,
                                                   f32 speed = 1.0f, f32 tightness = 0.5f) override;

    // ---- XML scene files ----
    bool saveScene(const c8* filename, ISceneUserDataSerializer* userDataSerializer = nullptr) override;
    bool saveScene(io::IWriteFile* file, ISceneUserDataSerializer* userDataSerializer = nullptr) override;
    bool loadScene(const c8* filename, ISceneUserDataSerializer* userDataSerializer = nullptr) override;
    // Reading keeps its progress in members of the manager: the nesting depth, whether a scene
    // element was seen, and the folder of the file. A user data serializer that starts another
    // load on the same manager would work on the same members.
    bool loadScene(io::IReadFile* file, ISceneUserDataSerializer* userDataSerializer = nullptr) override;
    // The manager's own settings: the root node's name and id and the
    // ambient light. Reading them also puts the root node back to its
    // neutral transformation and flags.
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // Rebuilds the flat renderable and animated node lists when the
    // hierarchy changed.
    void collectAllNodes();
    // Appends the subtree of node to the flat lists.
    void collectAllNodes(ISceneNode* node);

    // ---- the root node ----
    // Lets every node of the flat renderable list register itself.
    void OnRegisterSceneNode() override;
    // The root has no geometry, so there is nothing to do here even if the manager itself should
    // be asked to draw.
    void render(void* /*renderData*/) override {}
    // The manager has no box of its own: an empty box at the origin.
    const core::aabbox3d<f32>& getBoundingBox() const override { return RootBox; }
    // Removes every node of the scene and lets go of the active camera.
    void removeAll() override;
    // Lets code that holds only an ISceneNode pointer recognise the manager among ordinary nodes.
    ESCENE_NODE_TYPE getType() const override { return ESNT_SCENE_MANAGER; }
    // The qualified call runs the base version directly. Without the qualification it would be a
    // virtual call back to this very function and recurse without end.
    void onDelete() override { ISceneNode::onDelete(); }

    // Detaches and releases every node queued for deletion and frees the
    // queue. drawAll does it at the end of every frame.
    void clearDeletionList();

protected:
    // Attaches a node just made under parent (the root when null) and hands
    // the creation reference to the parent.
    // Scene file elements, in the order of their Parts: a node with its
    // attributes, materials, animators, user data and children.
    void writeSceneNode(io::IXMLWriter* writer, ISceneNode* node, ISceneUserDataSerializer* userDataSerializer);
    // Reads the element the reader stands on (a "node" under parent, or
    // "duz_scene" without one) up to its end.
    void readSceneNode(io::IXMLReader* reader, ISceneNode* parent, ISceneUserDataSerializer* userDataSerializer);
    // Like the animator and user data readers, this fills in a node that already exists, so the
    // node must have been created before these parts of its element are read.
    void readMaterials(io::IXMLReader* reader, ISceneNode* node);
    void readAnimators(io::IXMLReader* reader, ISceneNode* node);
    // The load functions take a null serializer by default, so null is an ordinary value here. The
    // element still has to be passed over then, or the reader would stand in the wrong place for
    // what follows.
    void readUserData(io::IXMLReader* reader, ISceneNode* node, ISceneUserDataSerializer* userDataSerializer);

    // Being a template, this gives back the concrete type, so a function that makes a camera can
    // return the result without a cast. The caller gets a pointer without a reference of its own:
    // once the parent lets go of the node, the pointer is dead unless the caller has grabbed it.
    // node must not be null, as it is dereferenced here.
    template <class Node>
    Node* attachCreatedNode(Node* node, ISceneNode* parent)
    {
        (parent ? parent : static_cast<ISceneNode*>(this))->addChild(node);
        // Must come after addChild. A new node starts with one reference, the parent's grab makes
        // it two, and this drop brings it back to one, held by the parent. In the opposite order
        // the count would reach zero and the node would be destroyed before it was attached.
        node->drop();
        return node;
    }

    // This and the next three may be null, because the constructor accepts null for them. Derived
    // classes have to check before use.
    video::IVideoDriver* Driver;
    io::IFileSystem* FileSystem;
    gui::IGUIEnvironment* GUIEnvironment;
    gui::ICursorControl* CursorControl;
    ISceneCollisionManager* CollisionManager = nullptr;

    // SUnsortedNodeEntry has no operator<, so this list and the shadow and sky box lists cannot be
    // sorted the way the light, solid and transparent lists are.
    core::array<SUnsortedNodeEntry> CameraList;
    core::array<SDistanceNodeEntry> LightList;
    core::array<SUnsortedNodeEntry> ShadowNodeList;
    core::array<SUnsortedNodeEntry> SkyBoxList;
    core::array<SDefaultNodeEntry> SolidNodeList;
    core::array<STransparentNodeEntry> TransparentNodeList;
    ISceneNode* CurrentRenderedNode = nullptr;

    // Kept in the order of adding and searched from the back, so inserting a loader elsewhere than
    // at the end changes which one gets a file first.
    core::array<IMeshLoader*> MeshLoaderList;
    core::array<ISceneNode*> DeletionList;
    core::array<ISceneNodeFactory*> SceneNodeFactoryList;
    core::array<ISceneNodeAnimatorFactory*> SceneNodeAnimatorFactoryList;

    ICameraSceneNode* ActiveCamera = nullptr;
    core::vector3df CamWorldPos;
    video::SColor ShadowColor;
    video::SColorf AmbientLight;
    io::CAttributes Parameters;
    // May be shared: when a cache was passed to the constructor, other managers can be using the
    // same one, and removing or renaming a mesh in it affects them too.
    IMeshCache* MeshCache;
    E_SCENE_NODE_RENDER_PASS CurrentRenderPass = ESNRP_NONE;

    // Saving and loading have to agree on this name and the two below. A file written with one set
    // of names is not recognised by a manager that uses another.
    core::stringw SceneElementName;
    core::stringw NodeElementName;
    core::stringw NodeTypeAttributeName;

    bool CullingEnabled = true;
    f32 SceneTime = 0.0f;
    // Plain pointers that are good only while the tree stays as it was when they were collected.
    // Call collectAllNodes before walking this list or the next.
    core::array<ISceneNode*> RenderableNodeList;
    core::array<ISceneNode*> AnimatedNodeList;
    // Starts true so that the first collectAllNodes builds the lists, even if nobody has reported
    // a change yet.
    bool HierarchyChanged = true;

private:
    // The cached mesh of name, or null when none is cached.
    IAnimatedMesh* cachedMeshNamed(const c8* name);
    // Wraps a built mesh (dropping it) in an animated mesh kept by the cache
    // under name; null for a null mesh.
    IAnimatedMesh* cacheBuiltMesh(const c8* name, IMesh* mesh);

    // Asks the loaders, last added first, for a mesh of the open file and
    // caches it under cacheName.
    IAnimatedMesh* loadMeshThroughLoaders(io::IReadFile* file, const c8* cacheName);

    // Has to be a member because getBoundingBox returns a reference, which must stay valid after
    // the call. It does not grow with the scene, so it cannot serve as the scene's extent.
    core::aabbox3d<f32> RootBox;

    // Scene file reading: how many node elements are open now (nesting
    // beyond the limit is skipped, not recursed into), and whether the
    // file had a scene element at all.
    static const u32 MaxSceneNodeDepth = 256;
    // Counts open elements, not nodes read: 300 siblings never come near the limit of 256, since
    // each closes before the next opens, while 300 nodes nested in each other exceed it. Every way
    // out of an element that was counted must lower it again, or later siblings would be skipped
    // as too deep. The limit bounds the call stack, as children are read by recursion.
    u32 SceneReadDepth = 0;
    // Tells a file without any scene element from one whose scene is merely empty. It has to be
    // false again at the start of each load, or the result of an earlier file would count for the
    // next.
    bool SceneRootRead = false;
    // The folder of the scene file being read or written: the files its
    // nodes name are kept relative to it.
    core::stringc SceneFileFolder;
    // Reads past the rest of the element the reader stands on, nested
    // elements included, without recursion.
    static void skipSceneElement(io::IXMLReader* reader);
};

} // namespace scene
} // namespace duz
