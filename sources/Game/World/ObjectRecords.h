// The typed records that describe world objects, as the objects file of a
// city part and "./metatypes.gmap" hold them: a common head, then the
// fields of the object's kind, all big-endian. Each record reads itself
// field by field from a DataStream; strings are owned by the record and
// freed with it, and a string whose stored length lies reads as null.
//
// Counts inside a record (the path's values, the spawn point's metatypes)
// are checked against the bytes the stream still holds: a count that
// promises more reads nothing more. Readers are handed a stream over one
// record's bytes (RecordTable), so that they cannot wander into the next.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class DataStream;

namespace Structs
{

//! Record type codes (the first int32 of every record).
enum RecordType
{
    TYPE_BASIC = 0,
    TYPE_VEHICLE = 3,
    TYPE_WEAPON = 4,
    TYPE_NPC = 5,
    TYPE_CHECKPOINT = 6,
    TYPE_SCENE_CAMERA = 7,
    TYPE_PLAYER = 8,
    TYPE_SPAWN_POINT = 9,
    TYPE_MARKER = 10,
    TYPE_PARKED_CAR = 11,
    TYPE_ROCKET = 12,
    TYPE_SHOP = 13,
    TYPE_PATH = 14,
    TYPE_ITEM = 15,
    TYPE_PRISONER = 16,
    //! A metatype slot that no name matches.
    TYPE_PLACEHOLDER = -1
};

//! Frees a record's string with the program's allocator.
struct StringFree
{
    void operator()(char* text) const;
};
//! A zero-terminated string read from a record; null when its length lied.
using String = std::unique_ptr<char, StringFree>;

//! A 16.16 fixed-point value as a float.
inline float fixedToFloat(std::int32_t value) { return static_cast<float>(value) * (1.0f / 65536.0f); }

struct SVector3
{
    std::int32_t x = 0, y = 0, z = 0;
    void Read(DataStream& in);
};

//! The head of every record.
struct GameObjectBasic
{
    std::int32_t type = 0;
    //! Its longest matching metatype name gives the object's metatype.
    String name;
    std::int32_t flags = 0;
    //! Object list 0, 1 or 2.
    std::int32_t list = 0;
    //! Read by vehicles only: how near the player must come to get in.
    std::int32_t entryRange = 0;
    //! Map icon, kept as a byte; 255 none.
    std::int32_t icon = 255;
    //! ".bcol" scene; empty or null: no scene.
    String file;
    //! Node inside the file; empty or null: the whole scene.
    String node;
    //! Minimum size of the metatype's scene pool (flag 0x200).
    std::int32_t poolMinimum = 0;
    SVector3 position;
    //! Euler angles in degrees.
    SVector3 rotation;
    //! Percent.
    SVector3 scale;

    void Read(DataStream& in);
};

struct Marker : GameObjectBasic
{
    //! Navigation triangle set (ground material) and the triangle in it.
    std::int32_t triangleSet = 0;
    std::int32_t triangleIndex = 0;
    void Read(DataStream& in);
};

struct Checkpoint : Marker
{
    std::int32_t storedValue0 = 0;
    std::int32_t storedValue1 = 0;
    //! Trigger radius, world units.
    std::int32_t radius = 0;
    bool storedFlag = false;
    void Read(DataStream& in);
};

//! A shop is a checkpoint record.
struct CheckpointShop : Checkpoint
{
};

struct Item : Marker
{
    //! 0 cash, 1 armour, 2 health, 3 badge, 4-9 weapons.
    std::int32_t itemKind = 0;
    std::int32_t value = 0;
    //! Milliseconds until the pickup is available again.
    std::int32_t respawnDelay = 0;
    void Read(DataStream& in);
};

struct Path : GameObjectBasic
{
    //! x, y, z of each waypoint, world units.
    std::vector<std::int32_t> values;
    //! Whole triples only: a seventh value makes no third waypoint.
    int waypointCount() const { return static_cast<int>(values.size() / 3); }
    void Read(DataStream& in);
};

struct SpawnPoint : GameObjectBasic
{
    std::int32_t triangleSet = 0;
    //! The metatypes that may spawn here, each kept as a byte.
    std::vector<std::uint8_t> metatypes;
    //! 11 parked car, 16 prisoner, 3 car, anything else civilian.
    std::int32_t spawnKind = 0;
    std::int32_t triangleIndex = 0;
    void Read(DataStream& in);
};

struct NPC : GameObjectBasic
{
    std::int32_t aiKind = 0;
    std::int32_t animationSet = 0;
    std::int32_t cash = 0;
    std::int32_t combatVoice = 0;
    std::int32_t faction = 0;
    std::int32_t voiceSet = 0;
    std::int32_t health = 0;
    std::int32_t meleeDelayMaximum = 0;
    std::int32_t meleeDelayMinimum = 0;
    //! Squared world units.
    std::int32_t detectionRadius = 0;
    std::int32_t weapon = 0;
    void Read(DataStream& in);
};

struct Weapon : GameObjectBasic
{
    std::int32_t ammoType = 0;
    std::int32_t clipSize = 0;
    std::int32_t cone = 0;
    std::int32_t damage = 0;
    std::int32_t dryShootFrequency = 0;
    String flash;
    bool isDouble = false;
    bool twoHanded = false;
    std::int32_t range = 0;
    std::int32_t shootFrequency = 0;
    std::int32_t weaponType = 0;
    void Read(DataStream& in);
};

struct SceneCamera : GameObjectBasic
{
    bool storedFlag = false;
    float storedValues[3] = {0, 0, 0};
    SVector3 lookAt;
    void Read(DataStream& in);
};

struct Rocket : GameObjectBasic
{
    std::int32_t explosionSize = 0;
    std::int32_t damage = 0;
    std::int32_t explosionRadius = 0;
    std::int32_t bodyRadius = 0;
    std::int32_t launchDelay = 0;
    std::int32_t speed = 0;
    void Read(DataStream& in);
};

struct Vehicle : GameObjectBasic
{
    //! 0 traffic, 3 police, 6 parked.
    std::int32_t vehicleKind = 0;
    std::int32_t brakePower = 0;
    std::int32_t nameText = 0;
    String closeDoorAnimation;
    std::int32_t rollingDrag = 0;
    std::int32_t repairPrice = 0;
    std::int32_t radioStation = 0;
    std::int32_t cameraHeight = 0;
    std::int32_t enginePower = 0;
    String enterAnimation;
    float enterAnimationSpeed = 0;
    String exitAnimation;
    float doorAnimationSpeed = 0;
    std::int32_t gearProfile = 0;
    std::int32_t health = 0;
    String leftDoorAnimation;
    std::int32_t sensorDistance = 0;
    std::int32_t cameraTargetDistance = 0;
    std::int32_t cameraTargetHeight = 0;
    std::uint32_t mass = 0;
    std::int32_t cameraDistance = 0;
    std::int32_t maximumHealth = 0;
    //! km/h.
    std::int32_t topSpeed = 0;
    std::int32_t cameraMinimumDistance = 0;
    std::int32_t reversePower = 0;
    String rightDoorAnimation;
    //! 0 four-cylinder, 1 V6, 2 V6 turbo, 3 V8.
    std::int32_t engineSound = 0;
    float springDamping = 0;
    float maximumExtension = 0;
    float maximumCompression = 0;
    float springStiffness = 0;
    float steeringSpeedReduction = 0;
    float steeringFactor = 0;
    float grip = 0;
    //! Collision damage per 100 km/h of impact.
    float damageFactor = 0;
    //! Degrees.
    std::int32_t maximumSteeringAngle = 0;
    std::uint32_t wheelRadius = 0;
    std::int32_t wheelWidth = 0;
    std::int32_t sensorWidth = 0;
    void Read(DataStream& in);
};

//! The vehicle record as the vehicle applies it.
using Car = Vehicle;

//! The sized records of a ".gmap" table held in memory (an objects file,
//! "./metatypes.gmap"): an int32 count, then each record behind its int32
//! byte length. A negative count gives no record; a count beyond the bytes,
//! or a length that is negative or runs past them, ends the walk there
//! (logged with the table's name).
class RecordTable
{
public:
    RecordTable(const unsigned char* bytes, int size, const char* what);

    //! The count the table announces (0 when refused).
    int count() const { return m_count; }
    //! The next record's bytes; false when the walk is over.
    bool next(const unsigned char*& record, int& length);

    //! The type code of a record (its first int32), -1 when it is shorter.
    static std::int32_t typeOf(const unsigned char* record, int length);

private:
    const unsigned char* m_bytes;
    int m_size;
    int m_at = 4;
    int m_count = 0;
    int m_read = 0;
    bool m_ended = false;
    const char* m_what;
};

} // namespace Structs
