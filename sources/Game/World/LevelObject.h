// The base of every object that lives in the city: plain decorative
// objects, markers, characters and vehicles, weapons, rockets and scripted
// cameras. An object comes from a typed record (Structs), has a name, a
// metatype (its object type, an index into the tables of
// "./metatypes.gmap") and a word of flags, belongs to one of the object
// manager's three lists and is shown through a scene node that it owns or
// borrows from its metatype's scene pool. Its position and orientation
// are those of the node. It may own PhysicAttributes, which tie it to the
// physics plane and the ground.
//
// The base also answers the spatial questions of the AI, the weapons and
// the controls: on screen, in range, line of sight, whether a path is
// clear (with a point to steer around what blocks it), and a ray cast
// against physics shapes, meshes and the height map.
#pragma once

#include "core/quaternion.h"
#include "core/vector3d.h"

#include <cstdint>

namespace duz
{
namespace scene
{
class ISceneNode;
class ISceneManager;
} // namespace scene
namespace video
{
class IVideoDriver;
}
namespace collada
{
class CColladaFactory;
}
} // namespace duz

namespace Structs
{
struct GameObjectBasic;
}

class Character;
class GameObjectList;
class Item;
class NPC;
class PhysicAttributes;
class Vehicle;
class Weapon;

class LevelObject
{
public:
    //! The flags word.
    enum
    {
        FLAG_ENABLED = 0x1,
        FLAG_SHOWN = 0x2,
        FLAG_ATTACKABLE = 0x4,
        FLAG_PICKABLE = 0x8,
        FLAG_EXPIRED = 0x10,
        FLAG_ON_MINIMAP = 0x20,
        FLAG_SPAWNED = 0x80,
        FLAG_DROPPED = 0x100,
        FLAG_POOLED_SCENE = 0x200,
        FLAG_DISABLE_PENDING = 0x400,
        FLAG_DESPAWN_NOW = 0x800
    };
    enum
    {
        //! No metatype looked up yet; also no icon, no pool.
        NONE = 255,
        //! Most shapes one query looks at.
        QUERY_SHAPES = 100
    };

    //! The record type is not kept; every field starts empty.
    explicit LevelObject(int recordType = 0);
    LevelObject(const LevelObject&) = delete;
    LevelObject& operator=(const LevelObject&) = delete;

    // ---- virtual operations ----

    //! Without a scene pool, or with a node already, the node; otherwise a
    //! node lent by the pool, placed at the origin, lit, fogged and shown
    //! (null when the pool has none to give).
    virtual duz::scene::ISceneNode* grabSceneNode(int dataWords, void*** data);
    //! Gives a pooled node back (its pooled highlight first).
    virtual void dropSceneNode();
    //! Called by the scene pools for each instance they build for this
    //! object's metatype; nothing here.
    virtual void setupSceneNode(int pool, duz::scene::ISceneNode* node, int dataWords, void** data);
    virtual ~LevelObject();
    //! Once, right after loading; nothing here.
    virtual void WarmUp() {}
    //! Enabled and spawned.
    virtual void OnSpawn() { m_flags |= FLAG_ENABLED | FLAG_SPAWNED; }
    virtual void OnDespawn() { m_flags &= ~FLAG_ENABLED; }
    virtual void setSpawnType(int) {}
    //! The kind of the metatype.
    virtual int getSpawnType();
    //! Ground material and triangle of probe 0; 0 without physics.
    virtual std::uint16_t GetMatID() const;
    virtual std::uint16_t GetTriID() const;
    //! Absolute position of the node; (0, 0, 0) without one.
    virtual duz::core::vector3df GetPosition() const;
    //! The node's rotation; identity without a node.
    virtual duz::core::quaternion GetRotation() const;
    //! Row 0 of the node's absolute transformation, negated (identity's
    //! without a node).
    virtual duz::core::vector3df GetRight() const;
    //! Row 1 of it, negated.
    virtual duz::core::vector3df GetFront() const;
    //! Places the node and updates its absolute position; nothing without.
    virtual void SetPosition(const duz::core::vector3df& position);
    //! Euler angles in degrees, as the engine's quaternion turns them,
    //! normalised; nothing without a node.
    virtual void SetRotation(const duz::core::vector3df& degrees);
    virtual void SetRotation(const duz::core::quaternion& rotation);
    virtual int getMaxHealth() const { return 0; }
    virtual int getHealth() const { return 0; }
    virtual bool isDead() { return true; }
    virtual float GetSpeed() const { return 0; }
    //! Characters answer their skinned node.
    virtual duz::scene::ISceneNode* getSkinMesh() { return nullptr; }
    virtual void photographed() {}
    virtual void clearPhotographed() {}
    virtual bool isPhotographed() const { return false; }
    //! Keeps a pooled node in step with flag 0x2.
    virtual void Update(int ms);
    virtual void Stop() {}
    //! Enabled, shown, in list 0 and counted with its kind.
    virtual void enable();
    //! Disabled, hidden (a pooled node given back), in list 2, uncounted.
    virtual void disable();
    virtual void init() {}
    virtual void clean() {}
    virtual void applyDamage(int, LevelObject*, bool) {}
    virtual void setAnimationSpeedMultiplier(int) {}
    virtual bool setAnimation(const char*, int, bool, bool, bool) { return false; }
    virtual bool setAnimation(int, int, bool, bool, bool) { return false; }
    virtual void setNextAnimation(const char*, int, bool, bool, bool) {}
    virtual void setNextAnimation(int, int, bool, bool, bool) {}
    virtual void shooted(int, LevelObject*) {}
    //! The object itself when its class is that one, null otherwise. The
    //! kind is its metatype's, taken from the first record loaded of it: a
    //! later record of the metatype may have made an object of another
    //! class, so code that needs the class asks the object.
    virtual Vehicle* asVehicle() { return nullptr; }
    virtual Character* asCharacter() { return nullptr; }
    virtual NPC* asNPC() { return nullptr; }
    virtual Weapon* asWeapon() { return nullptr; }
    virtual Item* asItem() { return nullptr; }

    // ---- the rest ----

    bool isEnabled() const { return (m_flags & FLAG_ENABLED) != 0; }
    std::int32_t getFlags() const { return m_flags; }
    void setFlags(std::int32_t flags) { m_flags = flags; }

    //! The metatype byte; while it is 255, looked up from the name (which
    //! keeps 255 when nothing matches).
    std::uint8_t GetMetatype();
    void setMetatype(std::uint8_t metatype) { m_metatype = metatype; }
    //! The kind of the object's metatype (-1 unset).
    int getKind() { return s_type[GetMetatype()]; }

    const char* getName() const { return m_name; }
    //! Keeps a copy (null: no name).
    void SetName(const char* name);

    //! Applies the common head of a record (scene from the factory).
    void Load(const Structs::GameObjectBasic& record, duz::collada::CColladaFactory* factory);

    duz::scene::ISceneNode* getSceneNode() const { return m_sceneNode; }
    //! The object holds a reference to node from now on (the one it held
    //! before is released).
    void setSceneNode(duz::scene::ISceneNode* node);
    duz::scene::ISceneNode* getHighlightNode() const { return m_highlightNode; }
    PhysicAttributes* getPhysicAttributes() const { return m_physics; }
    //! The object owns the attributes from now on.
    void setPhysicAttributes(PhysicAttributes* physics);
    //! The list the object belongs to (set by Load before the object
    //! is put into it).
    GameObjectList* getList() const { return m_list; }
    //! The neighbours in that list.
    LevelObject* getPrevious() const { return m_previous; }
    LevelObject* getNext() const { return m_next; }
    std::int8_t getListIndex() const { return m_listIndex; }
    std::uint8_t getIcon() const { return m_icon; }
    std::uint8_t getHighlightPool() const { return m_highlightPool; }
    //! The scene pool of the metatype; -1 for none.
    int getScenePool();

    //! Highlight number h on the object; h < 0 takes it away.
    void showHighlight(int h);
    //! Reads the highlight table: its effects become scene pools.
    static bool loadHighlights(const char* path);
    static bool loadHighlights(const unsigned char* bytes, int size);
    static void freeHighlights();
    static int getHighlightCount() { return s_highlightCount; }
    static int getHighlightIconCount() { return s_highlightIconCount; }

    // ---- spatial queries ----

    //! A character's skinned node inside the camera's view frustum.
    bool isVisibleOnScreen();
    //! Within r of the camera (3D).
    bool isWithinRange(float r);
    //! Nothing between the two objects (shapes in their height ranges, the
    //! ground between their eyes); hit is where the sight ends.
    bool canSeeLevelObject(LevelObject* other, duz::core::vector3df& hit);
    //! How far along from -> to the camera's sight line runs clear, as a
    //! fraction (1: all the way): walls and trunks within their height
    //! ranges, vehicles within their boxes and the ground stop it; people
    //! (the player, pedestrians), sensors and the object's own shapes do
    //! not.
    float cameraSight(const duz::core::vector3df& from, const duz::core::vector3df& to);
    //! Nothing blocks the straight way to target.
    bool canGoToPoint(const duz::core::vector3df& target);
    //! The same for the object's width; when something blocks, avoid is a
    //! point beside it to steer for, and hit where the way ends.
    bool canGoToPoint(const duz::core::vector3df& target, duz::core::vector3df& hit, duz::core::vector3df& avoid);
    //! Shapes (precisely by their meshes with meshTest) and the ground
    //! along origin to origin + dir: true when nothing is met.
    bool CastRay(const duz::core::vector3df& origin, const duz::core::vector3df& dir, duz::core::vector3df& hitPoint,
                 duz::core::vector3df& hitNormal, LevelObject*& hitObject, bool meshTest);
    //! Nothing here.
    void debug(duz::video::IVideoDriver*) {}

    // ---- per metatype ----

    //! Object kind of each metatype (the record type of its first object);
    //! -1 unset.
    static std::int8_t s_type[256];
    //! Scene pool of each metatype; 255 none (objects own their node).
    static std::uint8_t s_nodePoolID[256];
    //! Minimum size of that pool, from the record.
    static std::uint8_t s_nodePoolMinimumSize[256];
    //! Per highlight number: its scene pool and its map icon.
    static std::uint8_t* s_highlights;
    static std::uint8_t* s_highlightsIcons;
    //! Kinds unset, no pools, minimum sizes 0.
    static void setup();

protected:
    std::int32_t m_flags = 0;
    duz::scene::ISceneNode* m_sceneNode = nullptr;
    duz::scene::ISceneNode* m_highlightNode = nullptr;
    PhysicAttributes* m_physics = nullptr;
    char* m_name = nullptr;
    std::uint8_t m_metatype = NONE;
    std::int8_t m_listIndex = -1;
    std::uint8_t m_icon = NONE;
    std::uint8_t m_highlightPool = NONE;

private:
    friend class GameObjectList;

    //! The player, or the player's vehicle.
    bool isPlayerSide();
    //! The collision group of the object's pool slot (0 without physics).
    int physicsGroup() const;

    LevelObject* m_previous = nullptr;
    LevelObject* m_next = nullptr;
    GameObjectList* m_list = nullptr;
    //! The node is the object's own (holding a reference), not a pool's.
    bool m_ownsNode = false;

    static int s_highlightCount;
    static int s_highlightIconCount;
};

//! A drawing hook of a game object: the object, and the scene manager and
//! video driver of the device at its making. Nothing makes one.
class RenderObject
{
public:
    explicit RenderObject(LevelObject* object);
    virtual ~RenderObject() = default;
    virtual void Render() {}

protected:
    LevelObject* m_object;
    duz::scene::ISceneManager* m_sceneManager;
    duz::video::IVideoDriver* m_driver;
};
