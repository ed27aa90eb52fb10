// The in-game state: the game state on top of the stack while the player is
// in the city. Its statics hold the loaded city from load to unload (the
// city node, the octree, the lights, the sky box, the sun glow, the
// tracers, the trail pool, the player, the visibility sets, the performance
// profile); the loading state builds them in fourteen steps, one a frame,
// and each update of the state runs the city's frame. Beside them: the
// screen orientation that the input and the video driver share, the
// registration of the city's own material renderer, and the scene
// utilities with which the load and the world objects rewrite the COLLADA
// scenes they build (user properties, subtree setters, pivot stripping,
// external references, level-of-detail groups and the static collision
// sets made from the scenes' collision quads).
#pragma once

#include "Core/IEvent.h"
#include "States/StateBase.h"
#include "World/OctTreeAABB.h"

#include "core/aabbox3d.h"
#include "core/array.h"
#include "core/duzTypes.h"
#include "scene/ESceneNodeTypes.h"
#include "video/EMaterialFlags.h"
#include "video/EMaterialTypes.h"
#include "video/EOrthoOrientation.h"
#include "video/SColor.h"

#include <cstddef>

namespace duz
{
namespace scene
{
class IBillboardSceneNode;
class ISceneNode;
} // namespace scene
namespace video
{
class IVideoDriver;
class ITexture;
class SMaterial;
} // namespace video
} // namespace duz

namespace phys
{
class Body;
}

class BulletTraceManager;
struct CollisionBodyDef;
class GameObjectManager;
class Item;
class CustomSkyBoxSceneNode;
class LevelObject;
class LODSceneNode;
class PlayerTest;
class SpawnPoint;
class TrailMgr;
class Vehicle;
class WorldDescriptor;

//! The performance profile of the phone the game runs on.
struct PhonePerformanceProfile
{
    duz::s32 value = 0;
    //! World units: near plane of the low-resolution city, centre of the fog.
    duz::s32 cityDistance = 0;
    //! Inserted before the extension of texture file names; null for none.
    char* textureNameSuffix = nullptr;
};

class ZA3DAdavi : public StateBase, public ::IEventReceiver
{
public:
    // ---- the state ----

    //! Made by the loading state once load has answered 14.
    ZA3DAdavi() = default;
    //! Stops listening to event 4.
    ~ZA3DAdavi() override;
    ZA3DAdavi(const ZA3DAdavi&) = delete;
    ZA3DAdavi& operator=(const ZA3DAdavi&) = delete;

    //! The player's ambient sound, the HUD shown, the touches forgotten.
    void ctor(const StateMachine*) override;
    void dtor(const StateMachine*) override {}
    //! Both restart the frame clock (the time away is not simulated) and
    //! forget the touches.
    void resume(const StateMachine*) override;
    void wakeup(const StateMachine*) override;
    //! The city's frame.
    void update(StateMachine* machine) override;
    //! The lock-on marker.
    void draw(const StateMachine*) override;
    //! The side job's clock.
    void draw2d(const StateMachine*) override;
    //! False until the second update.
    bool isDrawable() override { return m_drawable; }
    //! Prints the event's id (and for id 4 "TOUCHSCREEN_PRESS").
    bool onEvent(const IEvent* event, const EventManager* manager) override;

    //! Updates run so far (counted until the state becomes drawable).
    duz::s32 getFrameCounter() const { return m_frameCounter; }

    //! The frame for a given elapsed time (ms, signed) and pool time stamp;
    //! update takes both from the device timer and the machine. In three
    //! parts: the world's update (everything before the walk), the walk
    //! (updateVisibility), and the count that makes the state drawable.
    void frame(duz::s32 dt, duz::s32 poolTime);
    void frameUpdate(duz::s32 dt, duz::s32 poolTime);
    void frameEnd();

    //! The object to go on with: object itself when it stays, else what the
    //! object manager's despawn answers for it.
    LevelObject* checkForDespawn(LevelObject* object);
    //! Offers the player the nearest living vehicle in entry range with a
    //! door clear; true when one was offered.
    bool checkVehicleProximity(const duz::core::array<Vehicle*>& vehicles);
    //! Picks up every item within reach (300 around the car while driving,
    //! else 100 around the player).
    void checkPickableProximity(const duz::core::array<LevelObject*>& pickables);
    //! Whether the per-axis reach test holds: every difference, truncated
    //! toward zero, below range.
    static bool withinBox(const duz::core::vector3df& a, const duz::core::vector3df& b, duz::f32 range);

    //! Seconds of physics one frame of dt ms adds: none for a negative dt,
    //! at most 0.25.
    static duz::f32 physicsSeconds(duz::s32 dt);
    //! The fixed step.
    static constexpr duz::f32 kPhysicsStep = 1.0f / 60.0f;

    // ---- load, unload, tear-down ----

    //! Runs load step `step` (0 to 13), adding its entry of LoadingPercents
    //! to percent (step 3 its share of the city parts' percentage instead);
    //! answers the next step, 14 once the city is loaded.
    static duz::s32 load(duz::s32 step, duz::s32& percent);
    //! The part each step adds to the loading percentage.
    static const duz::s32 LoadingPercents[14];
    //! What run `run` (from 0) of step 3 adds when it runs `runs` times (two
    //! a city part): the percentage the other steps leave to 100, spread so
    //! that the runs add up to it exactly; all of it at once for no runs.
    static duz::s32 cityPartPercent(duz::s32 run, duz::s32 runs);
    //! Back to the main menu: the city and the in-game managers' content
    //! released, every static of the loaded city null or empty.
    static void unload();
    //! Program exit: everything released.
    static void tearDown();
    //! How long unload waits for the quit sound (191) to finish, ms of the
    //! device timer.
    static constexpr duz::u32 kQuitSoundWaitMs = 3000;
    //! Keeps the sound manager updating while sound id plays, for at most
    //! boundMs of the device timer; true when the sound ended (or none
    //! played), false when the bound cut the wait short.
    static bool waitForSound(int id, duz::u32 boundMs);

    //! The city node's sun reference; null outside a city (and in a city
    //! without "sun_dummy-node").
    static duz::scene::ISceneNode* sunNode;
    //! The object manager of the loaded city; null outside one.
    static GameObjectManager* gom;
    //! Device timer (ms) at the end of the last frame.
    static duz::u32 lastTime;
    //! The city-part descriptors' file names and their count; the part
    //! step 3 loads next and its pass (0 visuals, 1 spawn points, 2 done).
    static char** s_cityParts;
    static duz::s32 s_cityPartsNum;
    static duz::s32 s_curCityPart;
    static duz::s32 s_curCityStep;
    //! The orientation follows the device's (the menus read and write it).
    static bool b_isAutoOri;

    //! Despawns every despawnable object of the kind (not the player's
    //! three cars), the scripts' hook.
    static void forceDespawn(int kind);
    //! The orientation the driver is given: s_orientation on a portrait
    //! screen; none on a landscape one, which already stands as the player
    //! holds the phone (a desktop window).
    static duz::video::E_ORTHO_ORIENTATION driverOrientation(const duz::video::IVideoDriver* driver);
    //! Keeps the orientation and hands it to the driver.
    static void SetCurrentOrientation(duz::video::E_ORTHO_ORIENTATION orientation);
    //! Debug aid: the body's polygon edges 200 above the player (or its
    //! car) in the colour, and a cross at the body's place.
    static void DrawBody(phys::Body* body, duz::video::SColor colour);

    //! Handed to the video driver; 3 until the menus set another.
    static duz::video::E_ORTHO_ORIENTATION s_orientation;
    //! Puts the start value back (test fixtures).
    static void resetOrientation() { s_orientation = duz::video::EOO_270; }

    //! The tracers of the loaded city's shots; null outside a city (the
    //! in-game load makes it).
    static BulletTraceManager* s_bulletTraceManager;
    static BulletTraceManager* GetBulletManager() { return s_bulletTraceManager; }

    //! The car the player is getting into (the frame hands its driver
    //! over); null when none.
    static Vehicle* s_vehicle;

    //! The loaded city's sky and the texture it was made with; null outside
    //! a city (the in-game load sets both).
    static CustomSkyBoxSceneNode* s_skyBox;
    static duz::video::ITexture* s_skyBoxTexture;
    static CustomSkyBoxSceneNode* getSkyBox() { return s_skyBox; }
    static duz::video::ITexture* getSkyBoxTexture() { return s_skyBoxTexture; }
    //! The sky's colours: the jail's or the city's; nothing without a sky.
    static void setSkyColor(bool jail);

    static PhonePerformanceProfile s_phonePerformanceProfile;
    //! The profile's texture-name suffix; null when it has none.
    static char* getTextureNameSuffix() { return s_phonePerformanceProfile.textureNameSuffix; }
    //! The profile record to use; 0 until setPerformanceType finds the
    //! device.
    static duz::s32 s_perfConfig;

    // ---- city parts and performance profiles ----

    //! The empty node under the scene root that holds every city part's
    //! scene; made by the first part loaded.
    static duz::scene::ISceneNode* city;

    //! Makes sure the World exists and reads the city-part list at path:
    //! names becomes a new array of its descriptor file names (free it with
    //! freeCityDesc). Answers how many; 0 (names null, logged) for a list
    //! that cannot be read or whose count is negative or beyond its bytes.
    //! A name whose length lies ends the list there.
    static duz::s32 loadCityDesc(const char* path, char**& names);
    static duz::s32 loadCityDesc(const unsigned char* bytes, int size, char**& names);
    static void freeCityDesc(char**& names, duz::s32 count);
    //! loadCityPart(descriptor, city).
    static void loadCityVisual(const WorldDescriptor* descriptor);
    //! The World loads the part's objects (only its spawn points).
    static void loadCityGameObjects(const WorldDescriptor* descriptor, bool spawnPointsOnly);
    //! The part's full-detail scene, rewritten for the city (alpha
    //! textures, external references, light and fog, filtering, culling),
    //! under root (made under the scene root when null); its
    //! low-resolution scene under the low-resolution manager's root. Either
    //! scene that cannot be built is skipped. Scene names that leave the
    //! data folder are refused.
    static void loadCityPart(const WorldDescriptor* descriptor, duz::scene::ISceneNode*& root);
    //! A whole part in one call: its descriptor read, its objects loaded,
    //! its scenes under city; answers city.
    static duz::scene::ISceneNode* loadCityPart(const char* name);

    //! The index of the first profile of the selector file whose device
    //! names hold deviceName (exact); 0 when none does.
    static void setPerformanceType(const char* deviceName);
    static void setPerformanceType(const unsigned char* bytes, int size, const char* deviceName);
    //! Reads record s_perfConfig of the profile file (record 0 when the
    //! file holds fewer) into s_phonePerformanceProfile; an empty suffix is
    //! none. False (the profile left empty, logged) when the file cannot
    //! give that record.
    static bool loadPerformanceProfile(const char* path);
    static bool loadPerformanceProfile(const unsigned char* bytes, int size);
    //! Frees the suffix and zeroes the profile (and s_perfConfig).
    static void resetPerformanceProfile();

    //! Hands the application's vertex-colour-alpha renderer to the driver
    //! the first time and answers the material type number the driver gave
    //! it (the same number on later calls, as long as that number still
    //! selects the renderer in this driver). 28, the number the renderer
    //! gets at the first load, when there is no renderer to register.
    static duz::s32 registerMaterialRenderer(duz::video::IVideoDriver* driver);
    //! The number of the last registration; -1 before any.
    static duz::s32 getVertexColorAlphaType() { return s_vertexColorAlphaType; }
    //! Forgets the registration (test fixtures).
    static void resetMaterialRendererType() { s_vertexColorAlphaType = -1; }

    //! Takes the object out of the world at once (the object manager's
    //! despawn; an anonymous object is deleted). Nothing outside a city.
    static void forceDespawn(LevelObject* object);

    //! The pool of trails of the loaded city; null outside one.
    static TrailMgr* GetTrailMgr() { return s_trailMgr; }
    static TrailMgr* s_trailMgr;

    // ---- visibility ----

    //! The octree over the loaded city; null outside one.
    static OctTreeAABB* sceneOcttree;
    static OctTreeAABB* getSceneOctTree() { return sceneOcttree; }
    //! The city's lights, under the scene root.
    static duz::core::array<duz::scene::ISceneNode*> lightsNodes;
    //! The player of the loaded city; null outside one.
    static PlayerTest* playerTest;
    //! The sun's glow, a child of the active camera; null outside a city.
    static duz::scene::IBillboardSceneNode* sunGlow;
    //! What the walk reached in the previous and in the current frame
    //! (collision sets, scene nodes, spawn points); null outside a city.
    static duz::core::array<CollisionBodyDef*>* LastVisibleNodes;
    static duz::core::array<CollisionBodyDef*>* VisibleNodes;
    static duz::core::array<duz::scene::ISceneNode*>* LastVisibleSceneNodes;
    static duz::core::array<duz::scene::ISceneNode*>* VisibleSceneNodes;
    static duz::core::array<SpawnPoint*>* VisibleSpawnPoint;
    //! The five arrays, empty (the load makes them after the physics world).
    static void createVisibilitySets();
    //! Deletes the five arrays and nulls them.
    static void deleteVisibilitySets();

    //! The frame's last step: walks the octree against the box of the
    //! camera manager's camera's view frustum, shows and hides billboard
    //! groups, ticks the spawn points reached, destroys the static bodies of
    //! the sets left behind and makes those of the sets reached, and refills
    //! the scene manager's renderable list with everything the frame draws.
    static void updateVisibility(int dt);
    //! The same against a given box (no camera: nothing is reached).
    static void updateVisibility(int dt, const duz::core::aabbox3d<duz::f32>* frustumBox);
    // The walk's three steps: the last frame's sets kept and the current
    // ones emptied; each entry the walk reaches; then the nodes shown and
    // hidden, the spawn points ticked, the bodies made and destroyed and
    // the renderable list filled.
    static void beginVisibility();
    static void reachEntry(OctTreeAABB::RootNode* entry);
    static void applyVisibility(int dt);
    //! Appends to list every node at or below node of the type; with any_
    //! every node of the subtree, each made visible. Nothing for null.
    static void AddRenderables(duz::scene::ISceneNode* node, duz::core::array<duz::scene::ISceneNode*>& list,
                               duz::scene::ESCENE_NODE_TYPE type);

    // ---- scene utilities ----

    //! Which material colour SetColor and SetAlpha change.
    enum eColorType
    {
        COLOR_DIFFUSE = 0,
        COLOR_AMBIENT = 1,
        COLOR_SPECULAR = 2,
        COLOR_EMISSIVE = 3
    };

    //! The value of key in a user-property text of key=value entries
    //! separated by ";" or line breaks. The key is found by a plain search
    //! ("lod" is found inside "lodmax"); the value runs from the first "="
    //! after it to the entry's end, and is cut to fit capacity bytes with
    //! its terminator. False for a null text or buffer, a key not there, or
    //! an entry without "=".
    static bool getProperty(const char* userProperty, const char* key, char* out, std::size_t capacity);

    // Setters over a subtree, the node first, then its descendants depth
    // first. Nodes without materials are passed through.
    static void SetVisibility(duz::scene::ISceneNode* node, bool visible);
    //! Every node, materials or not.
    static void SetCulling(duz::scene::ISceneNode* node, duz::scene::E_CULLING_TYPE culling);
    static void SetMaterialType(duz::scene::ISceneNode* node, duz::video::E_MATERIAL_TYPE type);
    static void SetMaterialTexture(duz::scene::ISceneNode* node, duz::video::ITexture* texture);
    static void SetMaterialFlag(duz::scene::ISceneNode* node, duz::video::E_MATERIAL_FLAG flag, bool value);
    //! Every material becomes a copy of material.
    static void SetMaterial(duz::scene::ISceneNode* node, const duz::video::SMaterial& material);
    //! The materials whose layer-0 texture is texture (never a null one)
    //! take the type.
    static void SetMaterialTypeCondition(duz::scene::ISceneNode* node, duz::video::E_MATERIAL_TYPE type,
                                         duz::video::ITexture* texture);
    //! Sampling of every material's layer-0 texture: linear with the
    //! nearest mip-map (filtering), nearest (neither), or linear between
    //! mip-maps with a level-of-detail bias of -3 (lodBias alone).
    static void SetMaterialFiltering(duz::scene::ISceneNode* node, bool filtering, bool lodBias);
    //! Material 0 of each mesh node at or below node, not looking below a
    //! mesh node; written only when it differs.
    static void SetColor(duz::scene::ISceneNode* node, duz::video::SColor color, eColorType type);
    //! The diffuse alpha of those materials (other colour types: nothing).
    static void SetAlpha(duz::scene::ISceneNode* node, duz::u8 alpha, eColorType type);

    //! Removes every node named "..._PIVOT..." left without children,
    //! children before their parents.
    static void CleanNode(duz::scene::ISceneNode* node);
    //! The first drawn mesh node at or below node: a mesh whose id holds
    //! neither "Plane" nor "Jump" (those are collision quads); null for none.
    static duz::scene::ISceneNode* FindAMesh(duz::scene::ISceneNode* node);
    //! Groups the nodes carrying "lod" or "lodmax" into lod, made by the
    //! first of them when null; answers the group (the caller's reference)
    //! or null when no node carries either.
    static LODSceneNode* parseSceneNodeForLOD(duz::scene::ISceneNode* node, LODSceneNode* lod);
    //! Replaces each COLLADA node's external scene references (instances
    //! naming a ".bcol" file) by those scenes, built with the game's
    //! factory, their level-of-detail groups reduced to the first level,
    //! and their collision quads made into collision sets.
    static void AddXRef(duz::scene::ISceneNode* node);
    //! Moves every mesh and octree node of the subtree under parent at its
    //! world place, children first, each losing what children it still has.
    static void AddToSceneMgr(duz::scene::ISceneNode* node, duz::scene::ISceneNode* parent);
    //! Debug aid on standard output; answers how many group nodes (empty,
    //! dummy, COLLADA and scene-manager nodes) it visited.
    static duz::s32 PrintNodeProperties(duz::scene::ISceneNode* node, bool recurse, duz::s32 depth);
    static void OptimizeHierarchy(duz::scene::ISceneNode*) {}

    // ---- static collision sets ----

    //! Turns the collision quads below node ("Plane" walls, "Jump" ramps,
    //! "CrownPlane" crowns that only the camera's sight line meets) into
    //! definitions filed in holder's collision set, and removes them from
    //! the scene. reference is the model's visible mesh: its transformation
    //! places ramp corners and its box gives wall heights (a crown's from
    //! its quad's own height up).
    //! origin is not used.
    static void CreateStaticBodies(duz::scene::ISceneNode* node, duz::scene::ISceneNode* holder,
                                   duz::scene::ISceneNode* reference, duz::scene::ISceneNode* origin);
    //! Every node at or below node gives back its collision set's count and
    //! forgets it; the node before its children.
    static void freeGameData(duz::scene::ISceneNode* node);
    //! The id the next ramp gets; it runs from 0 for each city loaded.
    static duz::u8 getNextJumpId() { return s_nextJumpId; }
    //! Back to 0 (the city's unload and tear-down, test fixtures).
    static void resetJumpIds() { s_nextJumpId = 0; }

private:
    static void resetPerformanceProfileFields();
    //! Each load step; the load's dispatch calls them in order.
    static void loadStep0();
    static void loadStep1();
    static void loadStep2();
    static bool loadStep3();
    static void loadStep4();
    static void loadStep5();
    static void loadStep6();
    static void loadStep7();
    static void loadStep8();
    static void loadStep9();
    static void loadStep10();
    static void loadStep11();
    static void loadStep12();
    static void loadStep13();
    //! What unload and tearDown both release, in their shared order.
    static void releaseLights();

    duz::s32 m_frameCounter = 0;
    bool m_drawable = false;

    static duz::s32 s_vertexColorAlphaType;
    static duz::u8 s_nextJumpId;
};
