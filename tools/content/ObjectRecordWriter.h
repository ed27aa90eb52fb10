// Writes the world's object records, big-endian, field by field as the
// records lay them out: the 18-field head of every record, then the fields
// of its kind (marker, checkpoint, pickup, path, spawn point, character,
// weapon, scene camera, rocket, vehicle). Whole files: the objects file of
// a city part and "./metatypes.gmap" (a count, then sized records; sizes
// and counts may lie) and "./Highlights.array".
//
//     ObjectHeadDesc head;
//     head.type = 10;
//     head.name = "marker_respawn";
//     MarkerDesc marker{head, 2, 33};
//     std::string file = ObjectRecordWriter::table({{ObjectRecordWriter::marker(marker)}});
//
// It shares no code with the readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

//! A stored count or size left to the writer: the true one.
constexpr std::int32_t kRecordAsWritten = -2147483647 - 1;

struct ObjectHeadDesc
{
    std::int32_t type = 0;
    std::string name;
    //! The name's stored length (any value).
    std::int32_t nameLength = kRecordAsWritten;
    std::int32_t flags = 0x3;
    std::int32_t list = 0;
    std::int32_t entryRange = 0;
    std::int32_t icon = 255;
    std::string file;
    std::string node;
    std::int32_t poolMinimum = 0;
    std::int32_t position[3] = {0, 0, 0};
    std::int32_t rotation[3] = {0, 0, 0};
    std::int32_t scale[3] = {100, 100, 100};
};

struct MarkerDesc
{
    ObjectHeadDesc head;
    std::int32_t triangleSet = 0;
    std::int32_t triangleIndex = 0;
};

struct CheckpointDesc
{
    MarkerDesc marker;
    std::int32_t storedValue0 = 0;
    std::int32_t storedValue1 = 0;
    std::int32_t radius = 0;
    bool storedFlag = false;
};

struct ItemDesc
{
    MarkerDesc marker;
    std::int32_t itemKind = 0;
    std::int32_t value = 0;
    std::int32_t respawnDelay = 0;
};

struct PathDesc
{
    ObjectHeadDesc head;
    std::vector<std::int32_t> values;
    //! The stored count (any value).
    std::int32_t count = kRecordAsWritten;
};

struct SpawnPointDesc
{
    ObjectHeadDesc head;
    std::int32_t triangleSet = 0;
    std::vector<std::int32_t> metatypes;
    //! The stored count (any value).
    std::int32_t count = kRecordAsWritten;
    std::int32_t spawnKind = 0;
    std::int32_t triangleIndex = 0;
};

//! The character's eleven values in record order: AI kind, animation set,
//! cash, combat voice, faction, voice set, health, melee delay maximum and
//! minimum, detection radius, weapon.
struct NpcDesc
{
    ObjectHeadDesc head;
    std::int32_t values[11] = {0, 0, 0, 0, 0, 0, 100, 1500, 500, 250000, 0};
};

struct WeaponDesc
{
    ObjectHeadDesc head;
    std::int32_t ammoType = 0;
    std::int32_t clipSize = 0;
    std::int32_t cone = 0;
    std::int32_t damage = 0;
    std::int32_t dryShootFrequency = 0;
    std::string flash;
    bool isDouble = false;
    bool twoHanded = false;
    std::int32_t range = 0;
    std::int32_t shootFrequency = 0;
    std::int32_t weaponType = 0;
};

struct SceneCameraDesc
{
    ObjectHeadDesc head;
    bool storedFlag = false;
    //! Written as 16.16 fixed point.
    float storedValues[3] = {0, 0, 0};
    std::int32_t lookAt[3] = {0, 0, 0};
};

//! Explosion size, damage, explosion radius, body radius, launch delay,
//! speed.
struct RocketDesc
{
    ObjectHeadDesc head;
    std::int32_t values[6] = {0, 0, 0, 0, 0, 0};
};

//! The vehicle's fields in record order; floats are written as 16.16.
struct VehicleDesc
{
    ObjectHeadDesc head;
    std::int32_t vehicleKind = 0;
    std::int32_t brakePower = 0;
    std::int32_t nameText = 0;
    std::string closeDoorAnimation;
    std::int32_t rollingDrag = 0;
    std::int32_t repairPrice = 0;
    std::int32_t radioStation = 0;
    std::int32_t cameraHeight = 0;
    std::int32_t enginePower = 0;
    std::string enterAnimation;
    float enterAnimationSpeed = 1;
    std::string exitAnimation;
    float doorAnimationSpeed = 1;
    std::int32_t gearProfile = 0;
    std::int32_t health = 0;
    std::string leftDoorAnimation;
    std::int32_t sensorDistance = 0;
    std::int32_t cameraTargetDistance = 0;
    std::int32_t cameraTargetHeight = 0;
    std::uint32_t mass = 0;
    std::int32_t cameraDistance = 0;
    std::int32_t maximumHealth = 0;
    std::int32_t topSpeed = 0;
    std::int32_t cameraMinimumDistance = 0;
    std::int32_t reversePower = 0;
    std::string rightDoorAnimation;
    std::int32_t engineSound = 0;
    float springDamping = 0;
    float maximumExtension = 0;
    float maximumCompression = 0;
    float springStiffness = 0;
    float steeringSpeedReduction = 0;
    float steeringFactor = 0;
    float grip = 0;
    float damageFactor = 0;
    std::int32_t maximumSteeringAngle = 0;
    std::uint32_t wheelRadius = 0;
    std::int32_t wheelWidth = 0;
    std::int32_t sensorWidth = 0;
};

class ObjectRecordWriter
{
public:
    //! One record's bytes (no size in front).
    static std::string head(const ObjectHeadDesc& d);
    static std::string marker(const MarkerDesc& d);
    static std::string checkpoint(const CheckpointDesc& d);
    static std::string item(const ItemDesc& d);
    static std::string path(const PathDesc& d);
    static std::string spawnPoint(const SpawnPointDesc& d);
    static std::string npc(const NpcDesc& d);
    static std::string weapon(const WeaponDesc& d);
    static std::string sceneCamera(const SceneCameraDesc& d);
    static std::string rocket(const RocketDesc& d);
    static std::string vehicle(const VehicleDesc& d);
    //! A metatype slot that names nothing: type -1, no name.
    static std::string placeholder();

    static constexpr std::int32_t AsWritten = kRecordAsWritten;
    //! A record of a table and the size stored in front of it.
    struct Sized
    {
        std::string bytes;
        std::int32_t storedSize = AsWritten;
    };
    //! An objects file or "./metatypes.gmap": the count (any value, lies
    //! and negative ones included), then each record behind its size.
    static std::string table(const std::vector<Sized>& records, std::int32_t count = AsWritten);
    //! "./Highlights.array": the effects' scene files, then the map icons.
    static std::string highlights(const std::vector<std::string>& scenes, const std::vector<std::int32_t>& icons);

    //! A float as 16.16 fixed point (rounded to the nearest).
    static std::int32_t fixed(float v);

    //! One record of every kind, with every field set (fuzz seeds).
    static std::vector<std::string> everyKind();
};

} // namespace content
