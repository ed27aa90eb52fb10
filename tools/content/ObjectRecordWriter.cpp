/*
 * Turns plain descriptions into big-endian record bytes. A kind's function creates its own
 * DataTableWriter, writes the head (or the head plus the marker fields), appends that kind's
 * fields and returns the string, so nothing is shared between calls. The order of the write calls
 * is the record layout: moving one shifts what a reader finds behind it. Finished records then go
 * through table, which puts the count and the sizes around them.
 */
#include "content/ObjectRecordWriter.h"

#include "content/DataTableWriter.h"

#include <cmath>

namespace content
{

namespace
{

void writeHead(DataTableWriter& w, const ObjectHeadDesc& d)
{
    w.i32(d.type);
    // The length and the characters are passed separately, so a description can store a length its
    // name doesn't have. Left alone, "rocket" stores 6; with nameLength 100 the same six
    // characters follow a stored 100. The marker value is the lowest 32-bit integer, which leaves
    // 0 and -1 usable as stored lengths.
    w.str(d.nameLength == kRecordAsWritten ? static_cast<std::int32_t>(d.name.size()) : d.nameLength, d.name);
    w.i32(d.flags).i32(d.list).i32(d.entryRange).i32(d.icon);
    w.str(d.file).str(d.node);
    w.i32(d.poolMinimum);
    for (std::int32_t v : d.position)
        w.i32(v);
    for (std::int32_t v : d.rotation)
        w.i32(v);
    for (std::int32_t v : d.scale)
        w.i32(v);
}

// Markers, checkpoints and items begin with this same prefix, so a change here moves the later
// fields of all three.
void writeMarker(DataTableWriter& w, const MarkerDesc& d)
{
    writeHead(w, d.head);
    w.i32(d.triangleSet).i32(d.triangleIndex);
}

DataTableWriter& fixedField(DataTableWriter& w, float v) { return w.i32(ObjectRecordWriter::fixed(v)); }

} // namespace

// One unit is 65536 steps: 0.75 becomes 49152 and 1.5 becomes 98304. Halves round away from zero.
// The input has to lie from -32768 to just under 32768, or the result doesn't fit in 32 bits.
std::int32_t ObjectRecordWriter::fixed(float v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); }

std::string ObjectRecordWriter::head(const ObjectHeadDesc& d)
{
    DataTableWriter w;
    writeHead(w, d);
    return w.str();
}

std::string ObjectRecordWriter::marker(const MarkerDesc& d)
{
    DataTableWriter w;
    writeMarker(w, d);
    return w.str();
}

std::string ObjectRecordWriter::checkpoint(const CheckpointDesc& d)
{
    DataTableWriter w;
    writeMarker(w, d.marker);
    w.i32(d.storedValue0).i32(d.storedValue1).i32(d.radius).boolean(d.storedFlag);
    return w.str();
}

std::string ObjectRecordWriter::item(const ItemDesc& d)
{
    DataTableWriter w;
    writeMarker(w, d.marker);
    w.i32(d.itemKind).i32(d.value).i32(d.respawnDelay);
    return w.str();
}

std::string ObjectRecordWriter::path(const PathDesc& d)
{
    DataTableWriter w;
    writeHead(w, d.head);
    // The count may differ from the list, but the whole list is written either way. Ten values
    // with the default count store 10 and then the ten numbers.
    w.i32(d.count == kRecordAsWritten ? static_cast<std::int32_t>(d.values.size()) : d.count);
    for (std::int32_t v : d.values)
        w.i32(v);
    return w.str();
}

std::string ObjectRecordWriter::spawnPoint(const SpawnPointDesc& d)
{
    DataTableWriter w;
    writeHead(w, d.head);
    w.i32(d.triangleSet);
    // The count sits in front of a list in the middle of the record. Metatypes {107, 166} give 2,
    // 107, 166 and then spawnKind, so a count that doesn't match makes a reader take the wrong
    // words for the two last fields.
    w.i32(d.count == kRecordAsWritten ? static_cast<std::int32_t>(d.metatypes.size()) : d.count);
    for (std::int32_t m : d.metatypes)
        w.i32(m);
    w.i32(d.spawnKind).i32(d.triangleIndex);
    return w.str();
}

std::string ObjectRecordWriter::npc(const NpcDesc& d)
{
    DataTableWriter w;
    writeHead(w, d.head);
    // Values go out by array position, so the index alone decides which field a number lands in.
    for (std::int32_t v : d.values)
        w.i32(v);
    return w.str();
}

std::string ObjectRecordWriter::weapon(const WeaponDesc& d)
{
    DataTableWriter w;
    writeHead(w, d.head);
    w.i32(d.ammoType).i32(d.clipSize).i32(d.cone).i32(d.damage).i32(d.dryShootFrequency);
    w.str(d.flash).boolean(d.isDouble).boolean(d.twoHanded);
    w.i32(d.range).i32(d.shootFrequency).i32(d.weaponType);
    return w.str();
}

std::string ObjectRecordWriter::sceneCamera(const SceneCameraDesc& d)
{
    DataTableWriter w;
    writeHead(w, d.head);
    w.boolean(d.storedFlag);
    // These three are converted to 16.16, while lookAt below already holds integers and is stored
    // unscaled.
    for (float v : d.storedValues)
        fixedField(w, v);
    for (std::int32_t v : d.lookAt)
        w.i32(v);
    return w.str();
}

std::string ObjectRecordWriter::rocket(const RocketDesc& d)
{
    DataTableWriter w;
    writeHead(w, d.head);
    for (std::int32_t v : d.values)
        w.i32(v);
    return w.str();
}

std::string ObjectRecordWriter::vehicle(const VehicleDesc& d)
{
    DataTableWriter w;
    writeHead(w, d.head);
    w.i32(d.vehicleKind).i32(d.brakePower).i32(d.nameText).str(d.closeDoorAnimation);
    w.i32(d.rollingDrag).i32(d.repairPrice).i32(d.radioStation).i32(d.cameraHeight).i32(d.enginePower);
    w.str(d.enterAnimation);
    // The default speed of 1 is stored as 65536.
    fixedField(w, d.enterAnimationSpeed);
    w.str(d.exitAnimation);
    fixedField(w, d.doorAnimationSpeed);
    w.i32(d.gearProfile).i32(d.health).str(d.leftDoorAnimation);
    w.i32(d.sensorDistance).i32(d.cameraTargetDistance).i32(d.cameraTargetHeight);
    // The mass is unsigned in the description; the cast only fits it to the signed writer call and
    // keeps the same 32 bits. The wheel radius below is handled alike.
    w.i32(static_cast<std::int32_t>(d.mass)).i32(d.cameraDistance).i32(d.maximumHealth).i32(d.topSpeed);
    w.i32(d.cameraMinimumDistance).i32(d.reversePower).str(d.rightDoorAnimation).i32(d.engineSound);
    // The order inside the braces is the order in the record, not just a grouping.
    for (float v : {d.springDamping, d.maximumExtension, d.maximumCompression, d.springStiffness,
                    d.steeringSpeedReduction, d.steeringFactor, d.grip, d.damageFactor})
        fixedField(w, v);
    w.i32(d.maximumSteeringAngle).i32(static_cast<std::int32_t>(d.wheelRadius)).i32(d.wheelWidth).i32(d.sensorWidth);
    return w.str();
}

// Only a head is written. Flags are cleared because the default is 0x3; the other fields keep
// their defaults, such as icon 255 and scale 100.
std::string ObjectRecordWriter::placeholder()
{
    ObjectHeadDesc d;
    d.type = -1;
    d.flags = 0;
    return head(d);
}

std::string ObjectRecordWriter::table(const std::vector<Sized>& records, std::int32_t count)
{
    DataTableWriter w;
    // The count doesn't limit the loop below: three records with a count of 1 still put three
    // records in the file.
    w.count(count == AsWritten ? static_cast<std::int32_t>(records.size()) : count);
    for (const Sized& r : records)
    {
        w.beginRecord().raw(r.bytes);
        // Without an argument the true size is stored; otherwise the given number goes in front of
        // the unchanged bytes.
        if (r.storedSize == AsWritten)
            w.endRecord();
        else
            w.endRecord(r.storedSize);
    }
    return w.str();
}

std::string ObjectRecordWriter::highlights(const std::vector<std::string>& scenes,
                                           const std::vector<std::int32_t>& icons)
{
    // The two arrays simply follow each other, so scenes must stay ahead of icons.
    return DataTableWriter::stringArray(scenes) + DataTableWriter::intArray(icons);
}

// Returns twelve bare records without sizes; they need table around them to form a file.
// Checkpoints appear twice, as types 6 and 13, because both types share that layout.
std::vector<std::string> ObjectRecordWriter::everyKind()
{
    // Derives most head fields from the type so the records differ from one another: type 10 gets
    // list 1, icon 10 and x position 1000. Only type 0 names a node, and only type 5 has 0x200
    // added to its flags.
    const auto headOf = [](std::int32_t type, const char* name)
    {
        ObjectHeadDesc h;
        h.type = type;
        h.name = name;
        h.file = "./model.bcol";
        h.node = type == 0 ? "body-node" : "";
        h.flags = type == 5 ? 0x203 : 0x3;
        h.list = type % 3;
        h.icon = type;
        h.poolMinimum = 2;
        h.position[0] = 100 * type;
        h.rotation[2] = 90;
        return h;
    };
    std::vector<std::string> out;
    out.push_back(head(headOf(0, "bench_01")));
    // The nested braces fill members by position: head, triangle set 2, triangle index 33.
    // Reordering members in the description structs would silently move these numbers.
    out.push_back(marker({headOf(10, "marker_respawn"), 2, 33}));
    out.push_back(checkpoint({{headOf(6, "checkpoint_race"), 1, 6}, 7, 8, 1500, true}));
    out.push_back(checkpoint({{headOf(13, "shop_guns"), 1, 9}, 3, 0, 800, false}));
    out.push_back(item({{headOf(15, "pickup_cash"), 0, 3}, 0, 250, 30000}));
    PathDesc p;
    p.head = headOf(14, "path_loop");
    p.values = {0, 0, 0, 400, 0, 0, 400, 400, 0, 7};
    out.push_back(path(p));
    SpawnPointDesc sp;
    sp.head = headOf(9, "spawn_civ");
    sp.triangleSet = 1;
    sp.metatypes = {107, 166};
    sp.spawnKind = 3;
    sp.triangleIndex = 12;
    out.push_back(spawnPoint(sp));
    NpcDesc n;
    n.head = headOf(5, "ped_thug");
    out.push_back(npc(n));
    WeaponDesc w;
    w.head = headOf(4, "weapon_pistol");
    w.clipSize = 12;
    w.flash = "./pistol_flash.bcol";
    w.isDouble = true;
    w.range = 2500;
    w.shootFrequency = 4;
    w.weaponType = 1;
    out.push_back(weapon(w));
    SceneCameraDesc c;
    c.head = headOf(7, "camera_intro");
    c.storedFlag = true;
    c.storedValues[0] = 1.5f;
    c.lookAt[1] = 300;
    out.push_back(sceneCamera(c));
    RocketDesc r;
    r.head = headOf(12, "rocket");
    // Gives 10, 20, up to 60, so two swapped fields show up in the output.
    for (int i = 0; i < 6; ++i)
        r.values[i] = 10 * (i + 1);
    out.push_back(rocket(r));
    VehicleDesc v;
    v.head = headOf(3, "car_taxi");
    v.closeDoorAnimation = "close";
    v.enterAnimation = "enter";
    v.exitAnimation = "exit";
    v.leftDoorAnimation = "./door_l.bcol";
    v.rightDoorAnimation = "./door_r.bcol";
    v.mass = 1200;
    v.topSpeed = 160;
    v.grip = 0.75f;
    v.wheelRadius = 35;
    out.push_back(vehicle(v));
    return out;
}

} // namespace content
