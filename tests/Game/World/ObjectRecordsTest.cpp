// The object records read back field by field for every kind, the counts
// inside records checked against the record's bytes, the walk over a table
// of sized records (readers that stop short or run over land on the next
// record; lying sizes and counts end the walk), and the metatype table with
// its lookup by name.
#include "World/ObjectRecords.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "World/GameObjectManager.h"

#include "support/ObjectRecordWriter.h"
#include "support/ScratchFolderTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace testsupport;

namespace
{

// Parses one record the way the loader's readers do: a stream over the given bytes, then the
// record's own Read. The result is returned by value and examined after the stream is gone.
template <class Record> Record recordsRead(const std::string& bytes)
{
    // The stream is as long as the record and no longer. The tests of lying counts and lengths
    // rest on that limit, because a reader can only compare a count with the bytes it is told
    // about. The const_cast serves the constructor, which takes a mutable pointer.
    BufferStream buffer(0, static_cast<int>(bytes.size()), const_cast<char*>(bytes.data()));
    DataStream in(buffer, DataStream::BIG);
    Record r;
    r.Read(in);
    return r;
}

// Keeps a missing string apart from an empty one: null gives "<null>", a length of 0 gives "".
// Building a std::string from a null pointer would be undefined behaviour, so the test comes
// first.
std::string recordsText(const Structs::String& s) { return s ? std::string(s.get()) : std::string("<null>"); }

// Fills the head that the record kinds share. The numbers set here differ from one another, so two
// fields read in the wrong order show up. Some are negative to check the sign, and 0x203 has two
// different non-zero bytes, so a wrong byte order changes it. recordsExpectHead repeats these
// values as literals; change both together.
ObjectHeadDesc recordsHead(std::int32_t type, const std::string& name)
{
    ObjectHeadDesc h;
    h.type = type;
    h.name = name;
    h.flags = 0x203;
    h.list = 1;
    h.entryRange = 350;
    h.icon = 17;
    h.file = "./car_taxi.bcol";
    h.node = "body-node";
    h.poolMinimum = 4;
    h.position[0] = -1200;
    h.position[1] = 340;
    h.position[2] = 56;
    h.rotation[0] = 10;
    h.rotation[1] = -20;
    h.rotation[2] = 270;
    h.scale[0] = 50;
    h.scale[1] = 100;
    h.scale[2] = 250;
    return h;
}

// The counterpart of recordsHead. It takes the basic record by reference, so marker, vehicle, path
// and the other kinds go through the same checks. EXPECT rather than ASSERT lets one run report
// each field that is off, and a shifted read usually spoils several at once.
void recordsExpectHead(const Structs::GameObjectBasic& r, std::int32_t type, const std::string& name)
{
    EXPECT_EQ(type, r.type);
    EXPECT_EQ(name, recordsText(r.name));
    EXPECT_EQ(0x203, r.flags);
    EXPECT_EQ(1, r.list);
    EXPECT_EQ(350, r.entryRange);
    EXPECT_EQ(17, r.icon);
    EXPECT_EQ("./car_taxi.bcol", recordsText(r.file));
    EXPECT_EQ("body-node", recordsText(r.node));
    EXPECT_EQ(4, r.poolMinimum);
    EXPECT_EQ(-1200, r.position.x);
    EXPECT_EQ(340, r.position.y);
    EXPECT_EQ(56, r.position.z);
    EXPECT_EQ(10, r.rotation.x);
    EXPECT_EQ(-20, r.rotation.y);
    EXPECT_EQ(270, r.rotation.z);
    EXPECT_EQ(50, r.scale.x);
    EXPECT_EQ(100, r.scale.y);
    EXPECT_EQ(250, r.scale.z);
}

TEST(ObjectRecords, HeadAndMarkerKindsReadBackFieldByField)
{
    recordsExpectHead(recordsRead<Structs::GameObjectBasic>(ObjectRecordWriter::head(recordsHead(0, "bench_01"))), 0,
                      "bench_01");

    // The nested braces follow the descriptor: the head first, then triangle set 3 and triangle
    // index 4095. The fields behind the head are right only if the head's three strings were
    // consumed to their exact length.
    const auto marker = recordsRead<Structs::Marker>(ObjectRecordWriter::marker({recordsHead(10, "respawn"), 3, 4095}));
    recordsExpectHead(marker, 10, "respawn");
    EXPECT_EQ(3, marker.triangleSet);
    EXPECT_EQ(4095, marker.triangleIndex);

    // The two stored values have opposite signs, so swapping them or losing the sign is noticed.
    CheckpointDesc c{{recordsHead(6, "cp_race"), 2, 33}, 7, -8, 1500, true};
    // The same bytes are read once as a Checkpoint and once as a CheckpointShop, since the two
    // kinds share one layout.
    for (bool shop : {false, true})
    {
        const std::string bytes = ObjectRecordWriter::checkpoint(c);
        // The shop record is converted to a Checkpoint so that both arms of the conditional have
        // one type and the checks below serve both passes.
        const Structs::Checkpoint r = shop ? Structs::Checkpoint(recordsRead<Structs::CheckpointShop>(bytes))
                                           : recordsRead<Structs::Checkpoint>(bytes);
        recordsExpectHead(r, 6, "cp_race");
        EXPECT_EQ(2, r.triangleSet);
        EXPECT_EQ(33, r.triangleIndex);
        EXPECT_EQ(7, r.storedValue0);
        EXPECT_EQ(-8, r.storedValue1);
        EXPECT_EQ(1500, r.radius);
        EXPECT_TRUE(r.storedFlag);
    }

    // Three levels of braces: the head with set 1 and index 9 form the marker part, then come kind
    // 0, value 250 and delay 30000.
    const auto item =
        recordsRead<Structs::Item>(ObjectRecordWriter::item({{recordsHead(15, "cash"), 1, 9}, 0, 250, 30000}));
    recordsExpectHead(item, 15, "cash");
    EXPECT_EQ(1, item.triangleSet);
    EXPECT_EQ(9, item.triangleIndex);
    EXPECT_EQ(0, item.itemKind);
    EXPECT_EQ(250, item.value);
    EXPECT_EQ(30000, item.respawnDelay);
}

TEST(ObjectRecords, CharacterWeaponCameraRocketReadBack)
{
    NpcDesc n;
    n.head = recordsHead(5, "ped_thug");
    // Gives each value its own number: 100 for i = 0, 201 for i = 1, up to 1110 for i = 10. A
    // mismatch therefore tells which field's value turned up instead.
    for (int i = 0; i < 11; ++i)
        n.values[i] = 100 * (i + 1) + i;
    const auto npc = recordsRead<Structs::NPC>(ObjectRecordWriter::npc(n));
    recordsExpectHead(npc, 5, "ped_thug");
    // The order of this list is part of the test: it pairs each named field with its position in
    // the descriptor's values. Sorting it differently would fail the comparison although the
    // reader is right.
    const std::int32_t got[11] = {npc.aiKind,
                                  npc.animationSet,
                                  npc.cash,
                                  npc.combatVoice,
                                  npc.faction,
                                  npc.voiceSet,
                                  npc.health,
                                  npc.meleeDelayMaximum,
                                  npc.meleeDelayMinimum,
                                  npc.detectionRadius,
                                  npc.weapon};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(n.values[i], got[i]) << "value " << i;

    WeaponDesc w;
    w.head = recordsHead(4, "weapon_pistol");
    w.ammoType = 2;
    w.clipSize = 12;
    w.cone = 5;
    w.damage = 34;
    w.dryShootFrequency = 3;
    w.flash = "./pistol_flash.bcol";
    // One flag is true and the other false, so reading them in swapped order cannot pass.
    w.isDouble = true;
    w.twoHanded = false;
    w.range = 2500;
    w.shootFrequency = 4;
    w.weaponType = 1;
    const auto weapon = recordsRead<Structs::Weapon>(ObjectRecordWriter::weapon(w));
    recordsExpectHead(weapon, 4, "weapon_pistol");
    EXPECT_EQ(2, weapon.ammoType);
    EXPECT_EQ(12, weapon.clipSize);
    EXPECT_EQ(5, weapon.cone);
    EXPECT_EQ(34, weapon.damage);
    EXPECT_EQ(3, weapon.dryShootFrequency);
    EXPECT_EQ("./pistol_flash.bcol", recordsText(weapon.flash));
    EXPECT_TRUE(weapon.isDouble);
    EXPECT_FALSE(weapon.twoHanded);
    EXPECT_EQ(2500, weapon.range);
    EXPECT_EQ(4, weapon.shootFrequency);
    EXPECT_EQ(1, weapon.weaponType);

    SceneCameraDesc s;
    s.head = recordsHead(7, "cam_intro");
    s.storedFlag = true;
    // Each value is a whole number of 1/65536 steps (98304, -16384 and 1), so fixed point holds it
    // without loss and the checks below can compare floats for exact equality.
    s.storedValues[0] = 1.5f;
    s.storedValues[1] = -0.25f;
    s.storedValues[2] = 1.0f / 65536.0f;
    s.lookAt[0] = 10;
    s.lookAt[1] = -20;
    s.lookAt[2] = 30;
    const auto camera = recordsRead<Structs::SceneCamera>(ObjectRecordWriter::sceneCamera(s));
    recordsExpectHead(camera, 7, "cam_intro");
    EXPECT_TRUE(camera.storedFlag);
    EXPECT_EQ(1.5f, camera.storedValues[0]);
    EXPECT_EQ(-0.25f, camera.storedValues[1]);
    EXPECT_EQ(1.0f / 65536.0f, camera.storedValues[2]) << "the smallest step of 16.16";
    EXPECT_EQ(10, camera.lookAt.x);
    EXPECT_EQ(-20, camera.lookAt.y);
    EXPECT_EQ(30, camera.lookAt.z);

    RocketDesc rd;
    rd.head = recordsHead(12, "rocket");
    // Values 11, 22 up to 66, matched by position with the named fields in r6 below; as with the
    // character, the order of that list matters.
    for (int i = 0; i < 6; ++i)
        rd.values[i] = 11 * (i + 1);
    const auto rocket = recordsRead<Structs::Rocket>(ObjectRecordWriter::rocket(rd));
    recordsExpectHead(rocket, 12, "rocket");
    const std::int32_t r6[6] = {rocket.explosionSize, rocket.damage,      rocket.explosionRadius,
                                rocket.bodyRadius,    rocket.launchDelay, rocket.speed};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(rd.values[i], r6[i]) << "value " << i;
}

TEST(ObjectRecords, VehicleReadsItsFiftySevenFields)
{
    // The head accounts for 18 of the 57 fields, counting each vector component, and the
    // assignments below for the other 39. Many plain values equal the field's place in this list,
    // such as 23 for rollingDrag and 57 for sensorWidth, so a wrong number hints at the field it
    // belongs to.
    VehicleDesc v;
    v.head = recordsHead(3, "car_taxi_01");
    v.vehicleKind = 3;
    v.brakePower = 21;
    v.nameText = 1234;
    v.closeDoorAnimation = "close_door";
    v.rollingDrag = 23;
    v.repairPrice = 24;
    v.radioStation = 2;
    v.cameraHeight = 260;
    v.enginePower = 27;
    v.enterAnimation = "enter";
    // The fractions in this record are sums of powers of two, here 1 + 1/4, so they survive
    // conversion exactly and need no tolerance when compared.
    v.enterAnimationSpeed = 1.25f;
    v.exitAnimation = "exit";
    v.doorAnimationSpeed = 0.75f;
    v.gearProfile = 32;
    v.health = 33;
    v.leftDoorAnimation = "./door_l.bcol";
    v.sensorDistance = 35;
    v.cameraTargetDistance = 36;
    v.cameraTargetHeight = 37;
    // Above the signed 32-bit range: read as signed this would be -16 instead of 4294967280.
    v.mass = 0xFFFFFFF0u;
    v.cameraDistance = 39;
    v.maximumHealth = 40;
    v.topSpeed = 180;
    v.cameraMinimumDistance = 42;
    v.reversePower = 43;
    v.rightDoorAnimation = "./door_r.bcol";
    v.engineSound = 3;
    v.springDamping = 46.5f;
    v.maximumExtension = -47.25f;
    v.maximumCompression = 48.125f;
    v.springStiffness = 4900.0f;
    v.steeringSpeedReduction = 0.5f;
    v.steeringFactor = 51.0f;
    v.grip = 0.0625f;
    v.damageFactor = 53.75f;
    v.maximumSteeringAngle = 54;
    // Both the highest and the lowest bit are set. A signed read would turn it negative, and a
    // detour through a float would lose the last bit.
    v.wheelRadius = 0x80000001u;
    v.wheelWidth = 56;
    v.sensorWidth = 57;
    const auto r = recordsRead<Structs::Car>(ObjectRecordWriter::vehicle(v));
    recordsExpectHead(r, 3, "car_taxi_01");
    EXPECT_EQ(3, r.vehicleKind);
    EXPECT_EQ(21, r.brakePower);
    EXPECT_EQ(1234, r.nameText);
    EXPECT_EQ("close_door", recordsText(r.closeDoorAnimation));
    EXPECT_EQ(23, r.rollingDrag);
    EXPECT_EQ(24, r.repairPrice);
    EXPECT_EQ(2, r.radioStation);
    EXPECT_EQ(260, r.cameraHeight);
    EXPECT_EQ(27, r.enginePower);
    EXPECT_EQ("enter", recordsText(r.enterAnimation));
    EXPECT_EQ(1.25f, r.enterAnimationSpeed);
    EXPECT_EQ("exit", recordsText(r.exitAnimation));
    EXPECT_EQ(0.75f, r.doorAnimationSpeed);
    EXPECT_EQ(32, r.gearProfile);
    EXPECT_EQ(33, r.health);
    EXPECT_EQ("./door_l.bcol", recordsText(r.leftDoorAnimation));
    EXPECT_EQ(35, r.sensorDistance);
    EXPECT_EQ(36, r.cameraTargetDistance);
    EXPECT_EQ(37, r.cameraTargetHeight);
    EXPECT_EQ(0xFFFFFFF0u, r.mass) << "unsigned";
    EXPECT_EQ(39, r.cameraDistance);
    EXPECT_EQ(40, r.maximumHealth);
    EXPECT_EQ(180, r.topSpeed);
    EXPECT_EQ(42, r.cameraMinimumDistance);
    EXPECT_EQ(43, r.reversePower);
    EXPECT_EQ("./door_r.bcol", recordsText(r.rightDoorAnimation));
    EXPECT_EQ(3, r.engineSound);
    EXPECT_EQ(46.5f, r.springDamping);
    EXPECT_EQ(-47.25f, r.maximumExtension);
    EXPECT_EQ(48.125f, r.maximumCompression);
    EXPECT_EQ(4900.0f, r.springStiffness);
    EXPECT_EQ(0.5f, r.steeringSpeedReduction);
    EXPECT_EQ(51.0f, r.steeringFactor);
    EXPECT_EQ(0.0625f, r.grip);
    EXPECT_EQ(53.75f, r.damageFactor);
    EXPECT_EQ(54, r.maximumSteeringAngle);
    EXPECT_EQ(0x80000001u, r.wheelRadius) << "unsigned";
    EXPECT_EQ(56, r.wheelWidth);
    EXPECT_EQ(57, r.sensorWidth);
}

TEST(ObjectRecords, PathWaypointsAndSpawnListsAreBoundedByTheRecord)
{
    PathDesc p;
    p.head = recordsHead(14, "path_loop");
    // A waypoint takes three values, so seven values make 7 / 3 = 2 waypoints with one left over.
    // The leftover stays in the list but is not counted.
    p.values = {1, 2, 3, 4, 5, 6, 7};
    const auto path = recordsRead<Structs::Path>(ObjectRecordWriter::path(p));
    recordsExpectHead(path, 14, "path_loop");
    EXPECT_EQ(7u, path.values.size());
    EXPECT_EQ(2, path.waypointCount()) << "the seventh value makes no waypoint";

    SpawnPointDesc s;
    s.head = recordsHead(9, "spawn_civ");
    s.triangleSet = 4;
    // 300 does not fit a byte; the reader keeps its low eight bits, 300 & 0xFF = 44, while 107 and
    // 166 come through unchanged.
    s.metatypes = {107, 166, 300};
    s.spawnKind = 11;
    s.triangleIndex = 6;
    const auto spawn = recordsRead<Structs::SpawnPoint>(ObjectRecordWriter::spawnPoint(s));
    recordsExpectHead(spawn, 9, "spawn_civ");
    EXPECT_EQ(4, spawn.triangleSet);
    EXPECT_EQ((std::vector<std::uint8_t>{107, 166, 300 & 0xFF}), spawn.metatypes) << "kept as bytes";
    EXPECT_EQ(11, spawn.spawnKind);
    EXPECT_EQ(6, spawn.triangleIndex);

    // Counts that promise more values than the record holds (or are
    // negative) read nothing more.
    for (std::int32_t lie : {8, 1000000000, -1})
    {
        testing::internal::CaptureStdout();
        // A count of 8 is one more than the path's seven values. For the spawn point it also
        // exceeds the three metatypes and the two fields behind them taken together; a count of 4
        // or 5 could still be covered by those bytes. A billion four-byte values would overflow a
        // 32-bit size computation, and -1 checks the sign. Both descriptors are reused, so each
        // pass overwrites the count of the one before.
        p.count = lie;
        const auto cut = recordsRead<Structs::Path>(ObjectRecordWriter::path(p));
        s.count = lie;
        const auto cutSpawn = recordsRead<Structs::SpawnPoint>(ObjectRecordWriter::spawnPoint(s));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(cut.values.empty()) << lie;
        EXPECT_EQ(0, cut.waypointCount());
        EXPECT_TRUE(cutSpawn.metatypes.empty()) << lie;
        // The fields behind the list have no known place once the count is disbelieved, so they
        // stay 0 rather than being read from the wrong bytes.
        EXPECT_EQ(0, cutSpawn.spawnKind);
        EXPECT_EQ(0, cutSpawn.triangleIndex);
        EXPECT_NE(std::string::npos, log.find("beyond the record")) << log;
    }
}

TEST(ObjectRecords, EmptyAndLyingStrings)
{
    ObjectHeadDesc h = recordsHead(0, "");
    h.file = "";
    h.node = "";
    const auto empty = recordsRead<Structs::GameObjectBasic>(ObjectRecordWriter::head(h));
    // ASSERT, because the lines below hand these pointers to string comparisons and must not run
    // with a null one.
    ASSERT_TRUE(empty.name && empty.file && empty.node) << "a length of 0 is an empty string, not none";
    EXPECT_STREQ("", empty.name.get());
    EXPECT_STREQ("", empty.file.get());
    EXPECT_EQ(0x203, empty.flags) << "the fields after it in place";
    EXPECT_EQ(250, empty.scale.z);

    // A name whose stored length runs past the record reads as none.
    h = recordsHead(0, "abc");
    // Overrides the length written in front of the name while the name itself stays three
    // characters long, so the record claims far more bytes than it has.
    h.nameLength = 5000;
    testing::internal::CaptureStdout();
    const auto lying = recordsRead<Structs::GameObjectBasic>(ObjectRecordWriter::head(h));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(lying.name);
}

// ---- tables of sized records ----

std::vector<std::pair<std::int32_t, std::string>> recordsWalk(const std::string& file, int* announced = nullptr)
{
    std::vector<std::pair<std::int32_t, std::string>> out;
    // The table walks the caller's bytes, so the file string has to stay alive for the whole loop.
    Structs::RecordTable table(reinterpret_cast<const unsigned char*>(file.data()), static_cast<int>(file.size()),
                               "test table");
    // The count is what the table announces before the walk, which can differ from the number of
    // records the walk then delivers.
    if (announced)
        *announced = table.count();
    const unsigned char* record = nullptr;
    int length = 0;
    // next steps by the size stored in the table, not by how much the reader consumed, so a bad
    // reader cannot shift the records after it.
    while (table.next(record, length))
    {
        // The stream ends where the record ends. A reader that wants more than its record holds
        // therefore cannot reach into the following one.
        BufferStream buffer(0, length, const_cast<unsigned char*>(record));
        DataStream in(buffer, DataStream::BIG);
        // Records are read as markers whatever their type. The name lies in the head they share,
        // and the mismatch in length is what the next test needs: too much is read from a plain
        // head, too little from a checkpoint.
        Structs::Marker m;
        m.Read(in);
        out.push_back({Structs::RecordTable::typeOf(record, length), recordsText(m.name)});
    }
    return out;
}

TEST(ObjectRecords, ReadersThatStopShortOrRunOverLandOnTheNextRecord)
{
    // A marker read over a plain head (the reader runs over its end) and
    // over a checkpoint (it stops short of the end): the next record is
    // read from its own first byte either way.
    const std::string head = ObjectRecordWriter::head(recordsHead(0, "short"));
    const std::string longer = ObjectRecordWriter::checkpoint({{recordsHead(6, "long"), 1, 2}, 3, 4, 5, true});
    const std::string next = ObjectRecordWriter::marker({recordsHead(10, "next"), 7, 8});
    // The fourth record carries bytes behind its fields that no reader asks for. Its stored size
    // covers them, so the fifth record must still be found.
    const std::string file = ObjectRecordWriter::table({{head}, {longer}, {next}, {longer + "trailing bytes"}, {next}});
    const auto got = recordsWalk(file);
    ASSERT_EQ(5u, got.size());
    EXPECT_EQ((std::pair<std::int32_t, std::string>{0, "short"}), got[0]);
    EXPECT_EQ((std::pair<std::int32_t, std::string>{6, "long"}), got[1]);
    EXPECT_EQ((std::pair<std::int32_t, std::string>{10, "next"}), got[2]);
    EXPECT_EQ((std::pair<std::int32_t, std::string>{6, "long"}), got[3]);
    EXPECT_EQ((std::pair<std::int32_t, std::string>{10, "next"}), got[4]);

    // A reader over a record cut short finds zeros, never the next record.
    const std::string cut = next.substr(0, 20);
    // The first record keeps just the first 20 bytes of a marker. What its name reads as is left
    // open here; the check is that the walk still delivers two records and the second one whole.
    const auto afterCut = recordsWalk(ObjectRecordWriter::table({{cut}, {next}}));
    ASSERT_EQ(2u, afterCut.size());
    EXPECT_EQ("next", afterCut[1].second);
}

TEST(ObjectRecords, LyingSizesAndCountsEndTheWalk)
{
    const std::string a = ObjectRecordWriter::marker({recordsHead(10, "a"), 0, 0});
    const std::string b = ObjectRecordWriter::marker({recordsHead(10, "b"), 0, 0});
    // announced is what count() should report and names what the walk should deliver. They are
    // kept apart because a lying count can be reported while the walk stops earlier.
    struct Case
    {
        const char* what;
        std::string file;
        int announced;
        std::vector<std::string> names;
    };
    // A record starts where the sizes before it put it, so a bad size ends the walk: b's size of
    // 100000 still leaves a, while a's size of -4 loses b as well. A count of 1000000 is reported
    // as it stands, yet two records come out; a count of -5 is reported as 0. The last file has
    // two bytes, too few for a count, and needs the explicit length because its content is zeros.
    const std::vector<Case> cases = {
        {"sizes true", ObjectRecordWriter::table({{a}, {b}}), 2, {"a", "b"}},
        {"a size past the end", ObjectRecordWriter::table({{a}, {b, 100000}}), 2, {"a"}},
        {"a negative size", ObjectRecordWriter::table({{a, -4}, {b}}), 2, {}},
        {"a count past the records", ObjectRecordWriter::table({{a}, {b}}, 1000000), 1000000, {"a", "b"}},
        {"a count short of them", ObjectRecordWriter::table({{a}, {b}}, 1), 1, {"a"}},
        {"a negative count", ObjectRecordWriter::table({{a}, {b}}, -5), 0, {}},
        {"no count at all", std::string("\0\0", 2), 0, {}},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStdout();
        // Starts at a value that no case expects, so a count that was never written cannot pass.
        int announced = -1;
        const auto got = recordsWalk(c.file, &announced);
        testing::internal::GetCapturedStdout();
        std::vector<std::string> names;
        for (const auto& r : got)
            names.push_back(r.second);
        EXPECT_EQ(c.names, names) << c.what;
        EXPECT_EQ(c.announced, announced) << c.what;
    }
}

// ---- metatypes ----

std::string recordsMetatype(const std::string& name, std::int32_t type = 0)
{
    // Just the type and the name matter for the lookup; the other fields keep the descriptor's
    // defaults. A type of -1 marks a placeholder.
    ObjectHeadDesc h;
    h.type = type;
    h.name = name;
    return ObjectRecordWriter::head(h);
}

TEST(ObjectRecords, MetatypeLookupByName)
{
    ObjectHeadDesc lying;
    lying.name = "ped";
    lying.nameLength = 900;
    // The position in this table is the metatype number the lookup answers with, so inserting an
    // entry in the middle renumbers the expectations below.
    const std::string file = ObjectRecordWriter::table({
        {recordsMetatype("ped")},            // 0
        {recordsMetatype("ped_cop")},        // 1
        {recordsMetatype("PED_COP")},        // 2: same length, higher index
        {recordsMetatype("car")},            // 3
        {ObjectRecordWriter::placeholder()}, // 4
        {recordsMetatype("hidden", -1)},     // 5: a placeholder with a name
        {recordsMetatype("")},               // 6
        {ObjectRecordWriter::head(lying)},   // 7: its name's length lies
        {std::string("\0\0\0\0\0\0", 6)},    // 8: too short to hold a name
        {recordsMetatype("hidden_x")},       // 9
    });
    GameObjectManager gom(reinterpret_cast<const unsigned char*>(file.data()), static_cast<int>(file.size()));
    // Placeholders, the unnamed record and the two damaged ones are counted too. Dropping them
    // would shift the numbers of the records behind them.
    ASSERT_EQ(10, gom.getMetatypeCount());
    struct Case
    {
        const char* name;
        int metatype;
    };
    // A metatype matches when its name is a prefix of the object's name, ignoring case. The
    // longest match wins, and the lowest index among equals: "ped_cop_07" fits entry 0 with 3
    // characters and entries 1 and 2 with 7, so the answer is 1. For "hidden_x1" entry 5 would fit
    // as well but is a placeholder, which leaves 9.
    for (const Case& c : std::vector<Case>{
             {"ped_cop_07", 1}, // the longer of two prefixes
             {"Ped_Cop", 1},    // case ignored; the lower of equal lengths
             {"ped_civ_03", 0}, // only the shorter prefix matches
             {"PEDESTRIAN", 0},
             {"pe", -1}, // the object's name shorter than every metatype's
             {"car", 3},
             {"hidden", -1}, // placeholders match nothing
             {"hidden_x1", 9},
             {"", -1}, // the empty metatype name matches nothing
             {"zzz", -1},
             {nullptr, -1},
         })
        EXPECT_EQ(c.metatype, gom.GetMetatypeFromName(c.name)) << (c.name ? c.name : "(null)");

    // Preset to -1 so that the 0 below proves the length is written even when there is no record.
    // Index 10 is the first one past the table.
    int length = -1;
    EXPECT_EQ(nullptr, gom.getMetatypeRecord(10, &length));
    EXPECT_EQ(0, length);
    ASSERT_NE(nullptr, gom.getMetatypeRecord(3, &length));
    EXPECT_EQ(static_cast<int>(recordsMetatype("car").size()), length) << "the record kept as its bytes";
}

TEST(ObjectRecords, MetatypesPastTheTwoHundredFiftyFourthAreIgnored)
{
    // 254 and 255 are the player and "not looked up": no record may take them.
    std::vector<ObjectRecordWriter::Sized> records;
    // Six more than the 254 that are kept: indices 0 to 253 stay and 254 to 259 are dropped.
    for (int i = 0; i < 260; ++i)
    {
        char name[8];
        // Three digits give the names equal length, so none is a prefix of another. Without the
        // padding "m1" would also match "m100" and blur the lookups below. The longest name, four
        // characters and its terminator, fits the eight bytes.
        std::snprintf(name, sizeof name, "m%03d", i);
        records.push_back({recordsMetatype(name)});
    }
    const std::string file = ObjectRecordWriter::table(records);
    testing::internal::CaptureStdout();
    GameObjectManager gom(reinterpret_cast<const unsigned char*>(file.data()), static_cast<int>(file.size()));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(254, gom.getMetatypeCount());
    // The last index that is kept; the two lookups after it ask for names whose records were
    // dropped.
    EXPECT_EQ(253, gom.GetMetatypeFromName("m253"));
    EXPECT_EQ(-1, gom.GetMetatypeFromName("m255"));
    EXPECT_EQ(-1, gom.GetMetatypeFromName("m254"));
    EXPECT_NE(std::string::npos, log.find("ignored")) << log;
}

// Runs in a scratch folder, because the manager takes its metatype file by a relative name from
// the current folder.
class MetatypeFileTest : public ScratchFolderTest
{
};

TEST_F(MetatypeFileTest, TheManagerReadsTheMetatypeFileOfTheFolder)
{
    put("metatypes.gmap",
        ObjectRecordWriter::table(
            {{recordsMetatype("car")}, {ObjectRecordWriter::placeholder()}, {recordsMetatype("ped")}}));
    // Setup creates the shared manager in s_gom, so the file has to be in place before this call.
    GameObjectManager::Setup();
    ASSERT_NE(nullptr, GameObjectManager::s_gom);
    EXPECT_EQ(3, GameObjectManager::s_gom->getMetatypeCount());
    EXPECT_EQ(2, GameObjectManager::s_gom->GetMetatypeFromName("ped_01"));
    // Metatypes only describe kinds of objects; loading them leaves the per-kind object counters
    // at 0.
    for (int kind = 0; kind < GameObjectManager::KIND_COUNT; ++kind)
        EXPECT_EQ(0, GameObjectManager::s_gom->GetGameObjectCountOfType(kind));
    // s_gom is static and would otherwise carry this folder's metatypes over into later tests.
    GameObjectManager::Clear();
    EXPECT_EQ(nullptr, GameObjectManager::s_gom);

    // Without the file: no metatypes, and a line saying so.
    std::remove("metatypes.gmap");
    // Capturing starts before the constructor runs, since it is the constructor that looks for the
    // file and prints the line.
    testing::internal::CaptureStdout();
    GameObjectManager missing;
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(0, missing.getMetatypeCount());
    EXPECT_NE(std::string::npos, log.find("metatypes.gmap")) << log;
}

TEST(ObjectRecords, KindCountersIgnoreKindsOutsideTheTable)
{
    // A manager over no bytes at all has no metatypes, but its counters work as usual.
    GameObjectManager gom(nullptr, 0);
    gom.AddGameObjectOfType(3);
    gom.AddGameObjectOfType(3);
    // Kind 16 goes up and down once and must end at 0, next to kind 3, which was raised twice.
    gom.AddGameObjectOfType(16);
    gom.RemoveGameObjectOfType(16);
    // 17 lies just past the highest kind used above and -1 just before the first. Adding to them
    // must do nothing, and asking for their count answers 0.
    for (int outside : {-1, 17, 255})
    {
        gom.AddGameObjectOfType(outside);
        gom.RemoveGameObjectOfType(outside);
        EXPECT_EQ(0, gom.GetGameObjectCountOfType(outside));
    }
    // Checked after the loop on purpose: a write outside the table could have landed in a
    // neighbouring counter, and these two still have to hold 2 and 0.
    EXPECT_EQ(2, gom.GetGameObjectCountOfType(3));
    EXPECT_EQ(0, gom.GetGameObjectCountOfType(16));
}

} // namespace
