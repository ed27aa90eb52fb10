// The object lists' filtered walks and search by name, the object manager
// turning records into objects (lists by flags, every kind, metatype
// instances, lying files) and taking them out again, markers, paths and
// checkpoints, and the faction table.
#include "WorldObjectFixture.h"

#include "Core/EventManager.h"
#include "Core/Events.h"
#include "Interface/CameraManager.h"
#include "Interface/FollowCamera.h"
#include "Interface/Lock.h"
#include "World/Checkpoint.h"
#include "World/Factions.h"
#include "World/Path.h"
#include "World/Shop.h"
#include "World/Transformation.h"

#include "scene/ICameraSceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

using namespace worldobjects;
using testsupport::CheckpointDesc;
using testsupport::MarkerDesc;
using testsupport::PathDesc;

namespace
{

// A world object that records what the lists do to it: its deletion, the milliseconds of its
// updates and, on request, a departure in the middle of a walk.
class NamedObject : public LevelObject
{
public:
    // A null name makes an anonymous object. The counter is optional, but when given it must
    // outlive the object, since the destructor writes to it, possibly as late as when a list is
    // cleared.
    explicit NamedObject(const char* name, int* deleted = nullptr) : Deleted(deleted) { SetName(name); }
    ~NamedObject() override
    {
        if (Deleted)
            ++*Deleted;
    }
    void Update(int ms) override
    {
        Updated += ms;
        // Removing itself clears the object's link to the next one while the list is still
        // walking, so the walk must have taken the successor before it called Update. The object
        // then belongs to no list, and whoever asked for this has to find it a new owner.
        if (LeaveOnUpdate && getList())
            getList()->Remove(this);
    }
    int* Deleted;
    int Updated = 0;
    bool LeaveOnUpdate = false;
};

// Objects whose name begins with a letter.
class InitialCondition : public IterationCondition
{
public:
    explicit InitialCondition(char c) : C(c) {}
    bool IsRespected(LevelObject& o, int value) override
    {
        // Noted before the name is tested, so it shows what the walk passed in even when the
        // object does not match. The starting -1 tells a condition that was never asked from one
        // that was given 0.
        LastValue = value;
        // Anonymous objects have a null name and simply do not match.
        return o.getName() && o.getName()[0] == C;
    }
    char C;
    int LastValue = -1;
};

TEST(GameObjectListWalks, FillListStopsWhenMoreMatchThanFit)
{
    struct Case
    {
        std::vector<const char*> names;
        bool result;
        int count;
    };
    // The limit is 2. With a1, b, a2, a3 the first two matches are kept and the third finds no
    // room, giving false with a count of 2. Exactly two matches still give true, so only the
    // result tells a full answer from a cut one.
    const Case cases[] = {
        {{"a1", "b", "a2", "a3"}, false, 2},
        {{"a1", "b", "a2"}, true, 2},
        {{}, true, 0},
    };
    for (const Case& c : cases)
    {
        GameObjectList list;
        for (const char* n : c.names)
            list.Add(new NamedObject(n));
        InitialCondition a('a');
        LevelObject* out[2] = {nullptr, nullptr};
        // Starts at a wrong value, so the empty list passes only if FillList writes the 0 itself.
        int count = 99;
        EXPECT_EQ(c.result, list.FillList(a, 2, out, count, false)) << c.names.size();
        EXPECT_EQ(c.count, count);
        if (c.count == 2)
        {
            EXPECT_STREQ("a1", out[0]->getName());
            EXPECT_STREQ("a2", out[1]->getName());
        }
        int counted = 0;
        // With a null array nothing is stored, but the limit holds as before, so the result and
        // the count must agree with the filling call above.
        EXPECT_EQ(c.result, list.FillList_wrap(a, 2, nullptr, counted, false)) << "counting only";
        EXPECT_EQ(c.count, counted);
    }
}

TEST(GameObjectListWalks, ConditionsValuesAndInsertion)
{
    GameObjectList list;
    auto* a1 = new NamedObject("a1");
    auto* b = new NamedObject("b");
    auto* a2 = new NamedObject("a2");
    list.Add(a1);
    list.Add(b);
    // The order grows from a1 b to a1 b a2, then to a1 c b a2. The first insertion has to move the
    // tail, and the second has to mend the links on both sides of the new object.
    list.InsertAfter(a2, b);
    EXPECT_EQ(a2, list.GetLast()) << "inserted after the tail";
    auto* c = new NamedObject("c");
    list.InsertAfter(c, a1);
    EXPECT_EQ(c, a1->getNext());
    EXPECT_EQ(a1, c->getPrevious());
    EXPECT_EQ(c, b->getPrevious());

    InitialCondition a('a');
    // The value for the condition goes in by pointer, so that none at all can be told from a
    // number. With a null pointer the condition is handed 0.
    const int seven = 7;
    EXPECT_EQ(a1, list.GetFirst(a, false, &seven));
    EXPECT_EQ(7, a.LastValue);
    // The search begins behind the object it is given: from a1 it passes c and b and stops at a2.
    // Were a1 itself tested again, a loop over GetNext would never end.
    EXPECT_EQ(a2, list.GetNext(a, a1, false, nullptr));
    EXPECT_EQ(0, a.LastValue) << "no value: 0";
    EXPECT_EQ(nullptr, list.GetNext(a, a2, false, nullptr));

    IterationConditionName exact("a2"), otherCase("A2");
    EXPECT_EQ(a2, list.GetFirst(exact, false, nullptr));
    EXPECT_EQ(nullptr, list.GetFirst(otherCase, false, nullptr)) << "names are case-sensitive";
    EXPECT_EQ(a2, list.GetGameObjectByName("a2", true, true)) << "not a vehicle: found unchanged";
    EXPECT_EQ(nullptr, list.GetGameObjectByName("A1", true, false));
    // In no list and never named: the name condition has to answer false for a null name and must
    // not compare it.
    LevelObject nameless;
    EXPECT_FALSE(exact.IsRespected(nameless, 0));

    struct Names : ForEachFunction
    {
        void operator()(LevelObject& o, int value) override
        {
            seen += o.getName();
            values += value;
        }
        std::string seen;
        int values = 0;
    } names;
    list.ForEach(names, false);
    EXPECT_EQ("a1cba2", names.seen);
    // Only the text is cleared. The sum of the values runs on over both walks, so the check for 0
    // at the end covers ForEach and ForEachIf alike.
    names.seen.clear();
    list.ForEachIf(names, a, false);
    EXPECT_EQ("a1a2", names.seen);
    EXPECT_EQ(0, names.values);
}

TEST(GameObjectListWalks, AnObjectMayLeaveDuringItsUpdate)
{
    // The second list is there to take b at the end. A list deletes its objects with itself, and
    // b, having left the first one, would otherwise have no owner.
    GameObjectList list, elsewhere;
    auto* a = new NamedObject("a");
    auto* b = new NamedObject("b");
    auto* c = new NamedObject("c");
    list.Add(a);
    list.Add(b);
    list.Add(c);
    b->LeaveOnUpdate = true;
    // With true the walk passes over these objects, which were given no flags. b is passed over
    // too, since its total of 16 further down leaves room for just one update.
    list.UpdateGameObjects(16, true);
    EXPECT_EQ(0, a->Updated) << "skipped";
    list.UpdateGameObjects(16, false);
    EXPECT_EQ(16, a->Updated);
    EXPECT_EQ(16, b->Updated);
    EXPECT_EQ(16, c->Updated) << "the walk goes on past the object that left";
    EXPECT_EQ(2, list.Size());
    elsewhere.Add(b);
}

// ---- the manager ----

class GameObjectManagerTest : public WorldObjectTest
{
protected:
    GameObjectList* list(int i) { return GameObjectManager::s_gom->getObjectList(i); }
    // Writes a list as one string in its own order, each name followed by a space and an anonymous
    // object shown as "-". The expected strings therefore end in a space, and an empty list gives
    // an empty string.
    static std::string names(GameObjectList* l)
    {
        std::string s;
        for (LevelObject* o = l->GetFirst(); o; o = o->getNext())
            s += std::string(o->getName() ? o->getName() : "-") + " ";
        return s;
    }
    // The shortest record, a head with nothing behind it. The flags and the list number together
    // decide where the object goes, and the type is 0, the plain object, unless a test names
    // another.
    static ObjectRecordWriter::Sized plain(const std::string& name, int flags, int list, int type = 0)
    {
        ObjectHeadDesc h;
        h.type = type;
        h.name = name;
        h.flags = flags;
        h.list = list;
        return {ObjectRecordWriter::head(h)};
    }
    bool load(const std::string& file)
    {
        return GameObjectManager::s_gom->Load(reinterpret_cast<const unsigned char*>(file.data()),
                                              static_cast<int>(file.size()));
    }
};

TEST_F(GameObjectManagerTest, RecordsGoToTheirListsByFlags)
{
    setupManager({"crate", "sign"});
    // The list number counts only when a flag is set, and then only if it is 0 or 1. So crate_a
    // lands in list 2 although it names list 0, and sign_d lands there because 7 is no list.
    const std::string file = ObjectRecordWriter::table({
        plain("crate_a", 0, 0),     // flags 0: list 2 whatever it names
        plain("crate_b", 0x1, 1),   // enabled: the list it names
        plain("sign_c", 0x2, 0),    // shown: likewise
        plain("sign_d", 0x3, 7),    // any other number: list 2
        plain("spawn", 0x3, 0, 9),  // spawn points are not loaded here
    });
    ASSERT_TRUE(load(file));
    EXPECT_EQ("sign_c ", names(list(0)));
    EXPECT_EQ("crate_b ", names(list(1)));
    EXPECT_EQ("crate_a sign_d ", names(list(2)));
    EXPECT_EQ(0, GameObjectManager::s_gom->GetGameObjectCountOfType(0)) << "loading counts nothing";
    EXPECT_EQ(0u, SpawnPoint::s_spawnPoints.size()) << "spawn points are not loaded here";

    // Spawn points alone: they keep themselves, in no object list.
    ASSERT_TRUE(GameObjectManager::s_gom->LoadSpawnPoints(reinterpret_cast<const unsigned char*>(file.data()),
                                                          static_cast<int>(file.size())));
    EXPECT_EQ(1u, SpawnPoint::s_spawnPoints.size());
    // The second reading goes through the same bytes and must pass over the four plain records. If
    // it built them again, the sum would be 8.
    EXPECT_EQ(4, list(0)->Size() + list(1)->Size() + list(2)->Size());
}

TEST_F(GameObjectManagerTest, EveryKindBuilds)
{
    setupManager({"thing"});
    std::vector<ObjectRecordWriter::Sized> records;
    for (std::string r : ObjectRecordWriter::everyKind())
        records.push_back({r});
    ASSERT_TRUE(load(ObjectRecordWriter::table(records)));
    // Every record but the spawn point (which Load does not read) builds
    // its object, shops included.
    int built = 0, shops = 0;
    // All three lists are counted together, because each kind's flags may send it to a different
    // one and only the total matters here.
    for (int l = 0; l < 3; ++l)
        for (LevelObject* o = list(l)->GetFirst(); o; o = o->getNext())
        {
            ++built;
            shops += dynamic_cast<Shop*>(o) ? 1 : 0;
        }
    EXPECT_EQ(static_cast<int>(records.size()) - 1, built);
    EXPECT_EQ(1, shops);
}

TEST_F(GameObjectManagerTest, FilesThatLieEndAtTheirBytes)
{
    setupManager({"crate"});
    // A count of five over two records: both load, then the walk ends.
    ASSERT_TRUE(load(ObjectRecordWriter::table({plain("crate_a", 1, 0), plain("crate_b", 1, 0)}, 5)));
    EXPECT_EQ("crate_a crate_b ", names(list(0)));
    // A negative count loads nothing; a record longer than the file ends it.
    ASSERT_TRUE(load(ObjectRecordWriter::table({plain("crate_c", 1, 0)}, -3)));
    // The stored size says 100000 bytes, far more than the file holds. The walk must stop in front
    // of this record, keep crate_e, which it read before, and still answer true.
    ObjectRecordWriter::Sized lying = plain("crate_d", 1, 0);
    lying.storedSize = 100000;
    ASSERT_TRUE(load(ObjectRecordWriter::table({plain("crate_e", 1, 0), lying})));
    // Load adds to what is there and clears nothing, so the names of the earlier loads stay in
    // front. crate_c, from the table with the negative count, is absent.
    EXPECT_EQ("crate_a crate_b crate_e ", names(list(0)));
    // Names that leave the data folder are refused before any read.
    put("objects.gmap", ObjectRecordWriter::table({plain("crate_f", 1, 0)}));
    EXPECT_FALSE(GameObjectManager::s_gom->Load("../objects.gmap"));
    EXPECT_FALSE(GameObjectManager::s_gom->Load("/etc/passwd"));
    EXPECT_FALSE(GameObjectManager::s_gom->Load("./missing.gmap"));
    // The one name that stays within the data folder and exists. Its object joins the list, which
    // shows that the refusals above came from the names and not from the content.
    EXPECT_TRUE(GameObjectManager::s_gom->Load("./objects.gmap"));
    EXPECT_EQ("crate_a crate_b crate_e crate_f ", names(list(0)));
}

// A kind is kept in a signed byte: a checkpoint retyped to 259 would read
// as a vehicle and the first frame would drive a plain object as a car.
// Types that are no kind are skipped, each with its line; the rest load.
TEST_F(GameObjectManagerTest, RecordsOfUnknownTypesAreSkippedWithALine)
{
    setupManager({"ring"});
    const auto ring = [](const std::string& name, int type) {
        CheckpointDesc c;
        c.marker.head.type = type;
        c.marker.head.name = name;
        c.marker.head.flags = 0x3;
        c.radius = 300;
        return ObjectRecordWriter::Sized{ObjectRecordWriter::checkpoint(c)};
    };
    std::vector<ObjectRecordWriter::Sized> records{ring("ring_a", Structs::TYPE_CHECKPOINT)};
    // Cut to a signed byte, 259 and -253 both become 3, the vehicle kind, 128 becomes -128 and 255
    // becomes -1. The type must therefore be judged at its full width, before it is narrowed.
    const int unknown[] = {259, 17, 128, 255, -1, -253};
    for (int type : unknown)
        records.push_back(ring("ring_" + std::to_string(type), type));
    records.push_back(ring("ring_z", Structs::TYPE_CHECKPOINT));
    testing::internal::CaptureStdout();
    const bool loaded = load(ObjectRecordWriter::table(records));
    // Sends buffered output on its way before the capture is read, as a line still held in the
    // buffer would be missing from the text.
    std::fflush(stdout);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded);
    // Joins all three lists, so a skipped record that still built an object anywhere would show
    // up. ring_z stands last in the table and proves that the walk goes on past the bad records.
    EXPECT_EQ("ring_a ring_z ", names(list(0)) + names(list(1)) + names(list(2)));
    for (int type : unknown)
        EXPECT_NE(std::string::npos, said.find("unknown type " + std::to_string(type))) << said;
    for (LevelObject* o = GameObjectManager::s_gom->GetFirst(0); o; o = o->getNext())
        EXPECT_NE(nullptr, dynamic_cast<Checkpoint*>(o));
}

// The two lookups of "twin" settle the order between them: with one in list 1 and one in list 2
// the latter wins, and once list 0 has one too, that one is found although it was added last.
TEST_F(GameObjectManagerTest, NamesAreLookedForInLists0Then2Then1)
{
    setupManager({"crate"});
    auto* in1 = new NamedObject("twin");
    auto* in2 = new NamedObject("twin");
    auto* in0 = new NamedObject("solo");
    GameObjectManager::s_gom->Add(in1, 1);
    GameObjectManager::s_gom->Add(in2, 2);
    GameObjectManager::s_gom->Add(in0, 0);
    EXPECT_EQ(in2, GameObjectManager::s_gom->GetGameObjectByName("twin", false));
    EXPECT_EQ(in0, GameObjectManager::s_gom->GetGameObjectByName("solo", true));
    auto* first = new NamedObject("twin");
    GameObjectManager::s_gom->Add(first, 0);
    EXPECT_EQ(first, GameObjectManager::s_gom->GetGameObjectByName("twin", false));
    EXPECT_EQ(nullptr, GameObjectManager::s_gom->GetGameObjectByName("TWIN", false));
}

TEST_F(GameObjectManagerTest, MetatypeInstancesAndSpawning)
{
    ObjectHeadDesc h;
    h.name = "barrel";
    h.list = 1;
    h.flags = 0x3;
    // Copies the head and then changes type and name, so the barrel record keeps its own. The 4 is
    // what GetMatID answers for the object built from metatype 1.
    MarkerDesc marker{h, 4, 9};
    marker.head.type = 10;
    marker.head.name = "marker";
    // A metatype's number is its place in this table: 0 is the barrel, 1 the marker. The file has
    // to be in place before Setup is called.
    put("metatypes.gmap", ObjectRecordWriter::table({{ObjectRecordWriter::head(h)},
                                                     {ObjectRecordWriter::marker(marker)}}));
    GameObjectManager::Setup();
    GameObjectManager* gom = GameObjectManager::s_gom;

    // An object made from a metatype is put in no list, so no list will delete it. That is why it
    // is passed to keep, unlike the spawned one below.
    LevelObject* o = keep(gom->CreateGameObjectFromMetatype(1));
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(1, o->GetMetatype());
    EXPECT_EQ(4, o->GetMatID());
    EXPECT_FALSE(inAList(o)) << "in no list";
    EXPECT_EQ(0, gom->GetGameObjectCountOfType(10));
    // The table has two entries, so 2 is the first number past its end. Numbers on either side of
    // the table give null and build nothing.
    for (int m : {-1, 2, 254, 255, 100000})
        EXPECT_EQ(nullptr, gom->CreateGameObjectFromMetatype(m)) << m;

    // Spawning goes further than creating: it also takes the record's name away and puts the
    // object into a list, here 1, since the barrel's flags are set and its record names that list.
    LevelObject* spawned = gom->SpawnGameObject(0);
    ASSERT_NE(nullptr, spawned);
    EXPECT_EQ(nullptr, spawned->getName()) << "spawned objects are anonymous";
    EXPECT_EQ(spawned, gom->GetFirst(1)) << "the list its record names";
    EXPECT_EQ(0, spawned->GetMetatype());
}

TEST_F(GameObjectManagerTest, DespawnDisablesNamedObjectsAndDeletesAnonymousOnes)
{
    setupManager({"crate"});
    GameObjectManager* gom = GameObjectManager::s_gom;
    int deleted = 0;
    auto* named = new NamedObject("crate_a", &deleted);
    auto* anonymous = new NamedObject(nullptr, &deleted);
    auto* last = new NamedObject("crate_c", &deleted);
    for (LevelObject* o : {static_cast<LevelObject*>(named), static_cast<LevelObject*>(anonymous),
                           static_cast<LevelObject*>(last)})
    {
        // Set by hand so that the check after the despawn can see the flag go.
        o->setFlags(LevelObject::FLAG_ENABLED);
        gom->Add(o, 0);
    }
    // The answer lets a caller remove objects while walking the list. It must be read before the
    // object moves or dies: named gives anonymous, anonymous gives last, and last, being the tail,
    // gives null.
    EXPECT_EQ(anonymous, gom->despawn(named)) << "its successor before it left";
    EXPECT_FALSE(named->isEnabled());
    EXPECT_EQ(named, gom->GetFirst(2)) << "disabled, kept in list 2";
    EXPECT_EQ(last, gom->despawn(anonymous));
    EXPECT_EQ(1, deleted) << "the anonymous object is deleted";
    EXPECT_EQ(nullptr, gom->despawn(last));
    EXPECT_EQ(nullptr, gom->despawn(nullptr));
    // The last object has a name too, so it was moved and not deleted. List 0 ends empty although
    // only one of the three objects is gone.
    EXPECT_EQ(0, gom->getObjectList(0)->Size());
}

TEST_F(GameObjectManagerTest, ADeadVehicleFoundByNameIsReplacedWhenAsked)
{
    // Metatype 0 builds a plain object; metatype 1 is a spawn-point
    // record, which builds no world object. Both are made vehicles'
    // metatypes.
    ObjectHeadDesc plainCar, realCar;
    plainCar.name = "car";
    realCar.type = 9;
    realCar.name = "truck";
    put("metatypes.gmap", ObjectRecordWriter::table({{ObjectRecordWriter::head(plainCar)},
                                                     {ObjectRecordWriter::head(realCar)}}));
    GameObjectManager::Setup();
    GameObjectManager* gom = GameObjectManager::s_gom;
    // s_type is indexed by metatype, not by object, and 3 is the vehicle kind. Names tie objects
    // to metatypes: car_01 is replaced by an object of metatype 0, whose record is called car.
    LevelObject::s_type[0] = 3;
    LevelObject::s_type[1] = 3;
    int deleted = 0;
    auto* dead = new NamedObject("car_01", &deleted);
    gom->Add(dead, 2);
    // The plain lookup comes first and must leave the object alone, which is why the counter still
    // has only one deletion to show after the replacing lookup.
    EXPECT_EQ(dead, gom->GetGameObjectByName("car_01", false)) << "without replacing";
    // From here on the old object is gone. The pointer to it may be compared but no longer
    // followed, and callers that ask for a replacement must use the object they get back.
    LevelObject* fresh = gom->GetGameObjectByName("car_01", true);
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(dead, fresh);
    EXPECT_EQ(1, deleted);
    EXPECT_STREQ("car_01", fresh->getName());
    EXPECT_EQ(fresh, gom->GetFirst(0)) << "the new one in list 0";
    EXPECT_EQ(0, fresh->GetMetatype());

    auto* truck = new NamedObject("truck_01", &deleted);
    gom->Add(truck, 2);
    // The replacement has to be built before the old object is given up. Metatype 1 builds
    // nothing, so the old truck is returned and the counter stays at 1.
    EXPECT_EQ(truck, gom->GetGameObjectByName("truck_01", true)) << "nothing to replace it with: kept";
    EXPECT_EQ(1, deleted);
}

// Remembers the objects of the despawn events it hears.
class DespawnListener : public ::IEventReceiver
{
public:
    bool onEvent(const IEvent* event, const EventManager*) override
    {
        // The id is checked before the cast, since only an event with this id is an EvNPCDespawn
        // and has an object to read.
        if (event->getEventID() == EVENT_NPC_DESPAWN)
            Heard.push_back(static_cast<const EvNPCDespawn*>(event)->object);
        return true;
    }
    std::vector<LevelObject*> Heard;
};

TEST_F(GameObjectManagerTest, DespawnUnlocksTheMarkerAndTellsOfCharacters)
{
    setupManager({"ped", "crate"});
    GameObjectManager* gom = GameObjectManager::s_gom;
    // Makes metatype 0, the ped's, the character kind, while the crate's metatype keeps its own.
    // This alone decides which of the two despawns sends an event.
    LevelObject::s_type[0] = 5;
    auto* events = new EventManager();
    Application::GetInstance()->setEventManager(events);
    DespawnListener listener;
    events->attach(EVENT_NPC_DESPAWN, &listener);
    events->refresh();

    auto* ped = new NamedObject("ped_01");
    auto* crate = new NamedObject("crate_01");
    ped->setFlags(LevelObject::FLAG_ENABLED);
    crate->setFlags(LevelObject::FLAG_ENABLED);
    gom->Add(ped, 0);
    gom->Add(crate, 0);
    Lock::getInstance()->setTarget(ped);
    // The crate goes first, while the lock is on the ped. If any despawn cleared the lock, the
    // check after this line would fail.
    gom->despawn(crate);
    EXPECT_EQ(ped, Lock::s_lock->getTarget()) << "another object's despawn keeps the lock";
    gom->despawn(ped);
    EXPECT_EQ(nullptr, Lock::s_lock->getTarget());
    // Read straight after the despawn with no update in between, so the event must have been
    // delivered during the call and not queued for a later frame.
    EXPECT_EQ(std::vector<LevelObject*>{ped}, listener.Heard) << "characters only, at once";
    // The listener lives on this test's stack, so it has to be detached before the test returns,
    // or the event manager would be left with a pointer to a dead object. The lock and the
    // application's event manager are global and are put back for the same reason.
    events->detach(EVENT_NPC_DESPAWN, &listener);
    events->refresh();
    Lock::clean();
    Application::GetInstance()->setEventManager(nullptr);
}

TEST(AmbientCharacters, TheTableByGroupRollAndDraw)
{
    struct Case
    {
        int group, roll, d, metatype;
    };
    // Many cases stand on both sides of a border: roll 70 and 71, then draws 69 and 70, 24 and 25,
    // 49 and 50, 34 and 35, 84 and 85. In group 0, for example, roll 70 with draw 69 gives 107,
    // and one more on the draw gives 166.
    const Case cases[] = {
        {0, 70, 69, 107}, {0, 70, 70, 166}, {0, 0, 99, 166}, {0, 71, 0, 56},   {0, 71, 24, 56},  {0, 71, 25, 60},
        {0, 99, 55, 63},  {0, 99, 65, 64},  {0, 99, 75, 57}, {0, 99, 85, 58},  {0, 99, 99, 59},  {1, 0, 49, 108},
        {1, 0, 50, 167},  {1, 70, 75, 168}, {1, 80, 34, 54}, {1, 80, 35, 55},  {1, 80, 84, 95},  {1, 80, 85, 96},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.metatype, GameObjectManager::ambientNPCMetatype(c.group, c.roll, c.d))
            << c.group << " " << c.roll << " " << c.d;
}

TEST_F(GameObjectManagerTest, SpawnedCharactersAreDrawnAnonymousAndCounted)
{
    // Every metatype up to 168 a plain object, so that each draw builds.
    std::vector<std::string> names;
    // The closing x keeps one name from being the beginning of another: "type1" begins "type10",
    // but "type1x" does not begin "type10x".
    for (int m = 0; m <= 168; ++m)
        names.push_back("type" + std::to_string(m) + "x");
    setupManager(names);
    GameObjectManager* gom = GameObjectManager::s_gom;
    // A fixed seed makes the 200 draws below the same on each run with the same library, so the
    // set of metatypes found does not change by chance.
    std::srand(7);
    std::set<int> drawn;
    for (int i = 0; i < 200; ++i)
    {
        // The -1 asks for a draw. Group 1 with a roll of 80 leaves only the last number open, and
        // the table test above shows the four metatypes it can lead to: 54, 55, 95 and 96.
        LevelObject* o = gom->spawnNPC(-1, 1, 80);
        ASSERT_NE(nullptr, o);
        EXPECT_EQ(nullptr, o->getName());
        drawn.insert(o->GetMetatype());
    }
    EXPECT_EQ((std::set<int>{54, 55, 95, 96}), drawn);
    EXPECT_EQ(200, gom->getObjectList(0)->Size());
    EXPECT_EQ(0, gom->GetGameObjectCountOfType(0)) << "spawning alone counts nothing";

    LevelObject* placed = gom->spawnNPC(60, 0, vector3df(100, 200, 0), 1, 2);
    ASSERT_NE(nullptr, placed);
    EXPECT_EQ(60, placed->GetMetatype());
    // The mask 0x81 picks out the enabled and the spawned flag. Both must be set, while the other
    // flags, such as the shown one, are left unchecked.
    EXPECT_EQ(LevelObject::FLAG_ENABLED | LevelObject::FLAG_SPAWNED, placed->getFlags() & 0x81);
    EXPECT_EQ(1, gom->GetGameObjectCountOfType(0)) << "the placed one is counted with its kind";
    // The table ends at 168, so 500 names no metatype and nothing is spawned.
    EXPECT_EQ(nullptr, gom->spawnNPC(500, 0, 0));
}

// ---- markers, paths, checkpoints ----

TEST_F(GameObjectManagerTest, MarkersKeepTheirOwnPlace)
{
    setupManager({"marker"});
    MarkerDesc m;
    m.head = objectHead("marker_a", writeBox("post"), 0x3, 10);
    m.head.position[0] = 100;
    m.head.position[1] = 200;
    m.head.rotation[2] = 90;
    // One digit more than 16 bits can hold: of 0x12345 the low four digits, 0x2345, remain.
    m.triangleSet = 0x12345;
    m.triangleIndex = 7;
    const auto record = readObjectRecord<Structs::Marker>(ObjectRecordWriter::marker(m));
    auto* t = keep(new Transformation(10));
    t->Load(record, nullptr);
    EXPECT_EQ(vector3df(100, 200, 0), t->GetPosition());
    EXPECT_EQ(0x2345, t->GetMatID()) << "kept as 16 bits";
    EXPECT_EQ(7, t->GetTriID());
    // The marker does have a node, and its place is still kept apart from it. Code that wants a
    // marker's position must ask the marker, since the node stays at the origin even after
    // SetPosition.
    ASSERT_NE(nullptr, t->getSceneNode());
    EXPECT_EQ(vector3df(0, 0, 0), t->getSceneNode()->getAbsolutePosition()) << "the node is not moved";
    t->SetPosition(vector3df(5, 6, 7));
    EXPECT_EQ(vector3df(5, 6, 7), t->GetPosition());
    EXPECT_EQ(vector3df(0, 0, 0), t->getSceneNode()->getAbsolutePosition());

    // The front and right rows of the stored quaternion agree with those of
    // a node turned by the same quaternion.
    const duz::core::quaternion turns[] = {
        duz::core::quaternion(),
        duz::core::quaternion(0, 0, 0.70710678f, 0.70710678f),
        duz::core::quaternion(0.3f, -0.2f, 0.5f, 0.7f).normalize(),
        duz::core::quaternion(0.9f, 0.1f, -0.3f, 0.2f).normalize(),
    };
    // A plain object takes its directions from its scene node, so it serves as the measure for the
    // marker, which works them out from its stored quaternion.
    LevelObject* node = loadObject(objectHead("marker_node", writeBox("post2")));
    for (const duz::core::quaternion& q : turns)
    {
        t->SetRotation(q);
        EXPECT_EQ(q, t->GetRotation());
        node->SetPosition(vector3df(0, 0, 0));
        node->SetRotation(q);
        // Without a scene pass the node's absolute transformation would still hold the turn of the
        // round before, and the two objects would be compared at different rotations.
        node->getSceneNode()->updateAbsolutePosition();
        EXPECT_TRUE(t->GetFront().equals(node->GetFront(), 1e-5f)) << q.X << " " << q.Y << " " << q.Z;
        EXPECT_TRUE(t->GetRight().equals(node->GetRight(), 1e-5f)) << q.X << " " << q.Y << " " << q.Z;
    }
    // Identity: the front is -y and the right -x, as a plain object's.
    t->SetRotation(duz::core::quaternion());
    EXPECT_EQ(vector3df(0, -1, 0), t->GetFront());
    EXPECT_EQ(vector3df(-1, 0, 0), t->GetRight());
}

TEST_F(GameObjectManagerTest, PathWaypoints)
{
    setupManager({"path"});
    PathDesc p;
    p.head = objectHead("path_a", "", 0x3, 14);
    // Seven numbers make two waypoints, (1, 2, 3) and (-4, -5, -6). The seventh begins a triple
    // that is never completed and is left out.
    p.values = {1, 2, 3, -4, -5, -6, 7};
    const auto record = readObjectRecord<Structs::Path>(ObjectRecordWriter::path(p));
    auto* path = keep(new Path(14));
    path->Load(record, nullptr);
    ASSERT_EQ(2, path->getSize()) << "whole triples only";
    vector3df w(9, 9, 9);
    EXPECT_TRUE(path->getWaypoint(1, w));
    EXPECT_EQ(vector3df(-4, -5, -6), w);
    // Set back to a known value, because the successful call wrote to it. The refused calls for 2,
    // one past the end, and -1 must leave these nines standing.
    w = vector3df(9, 9, 9);
    EXPECT_FALSE(path->getWaypoint(2, w));
    EXPECT_FALSE(path->getWaypoint(-1, w));
    EXPECT_EQ(vector3df(9, 9, 9), w) << "untouched";
}

TEST_F(GameObjectManagerTest, CheckpointsShowWithin10000OfTheCamera)
{
    setupManager({"checkpoint"});
    CheckpointDesc c;
    c.marker.head = objectHead("checkpoint_a", "", 0x1, 6);
    c.marker.head.list = 1;
    c.marker.head.position[0] = 10000;
    c.storedValue0 = 11;
    c.storedValue1 = 22;
    // The checkpoint's own radius, which has no part in when it is shown. The distance that
    // matters below is the 10000 between its X and the camera.
    c.radius = 300;
    c.storedFlag = true;
    ASSERT_TRUE(load(ObjectRecordWriter::table({{ObjectRecordWriter::checkpoint(c)}})));
    auto* cp = dynamic_cast<Checkpoint*>(GameObjectManager::s_gom->GetFirst(1));
    ASSERT_NE(nullptr, cp);
    EXPECT_EQ(300, cp->getRadius());
    EXPECT_EQ(11, cp->getFirstStoredValue());
    EXPECT_EQ(22, cp->getSecondStoredValue());
    EXPECT_TRUE(cp->getStoredFlag());

    // The distance is from the current camera kind's viewpoint.
    FollowCamera* camera = CameraManager::getInstance()->getFollowCamera();
    ASSERT_NE(nullptr, camera);
    camera->setPosition(vector3df(0, 0, 0));
    // The distance is judged in Update, not when something moves. Being shown and the list go
    // together: at 10000 or less the checkpoint sits in list 0 with the flag set, beyond that in
    // list 1 without it.
    cp->Update(16);
    EXPECT_TRUE(cp->getFlags() & LevelObject::FLAG_SHOWN) << "exactly 10000 away";
    EXPECT_EQ(cp, GameObjectManager::s_gom->GetFirst(0));
    // One unit back makes the distance 10001, the first whole number past the limit, so the
    // checkpoint is hidden and returns to list 1.
    camera->setPosition(vector3df(-1, 0, 0));
    cp->Update(16);
    EXPECT_FALSE(cp->getFlags() & LevelObject::FLAG_SHOWN);
    EXPECT_EQ(cp, GameObjectManager::s_gom->GetFirst(1));
    EXPECT_TRUE(cp->isEnabled()) << "flag 0x1 is not touched";
    // Now the checkpoint moves and the camera stays: from -1 to 5000 is 5001, well inside the
    // limit, so it returns to list 0. The change works both ways and as often as needed.
    cp->SetPosition(vector3df(5000, 0, 0));
    cp->Update(16);
    EXPECT_EQ(cp, GameObjectManager::s_gom->GetFirst(0));
}

// ---- factions ----

TEST(Factions, TheTableAfterInitAndAnEnemyMade)
{
    Factions::init();
    // The stored numbers stand for the attitude: 0 is neutral, 1 friendly and 2 an enemy. After
    // init, factions 0, 1 and 2 happen to hold their own number, and the other three are neutral.
    const int expected[] = {0, 1, 2, 0, 0, 0};
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(expected[f], Factions::s_factions[f]) << f;
    EXPECT_TRUE(Factions::isFactionNeutral(0));
    EXPECT_TRUE(Factions::isFactionFriendly(1));
    EXPECT_TRUE(Factions::isFactionEnemy(2));
    Factions::setFactionAsEnemy(1);
    EXPECT_FALSE(Factions::isFactionFriendly(1));
    EXPECT_TRUE(Factions::isFactionEnemy(1));
    // Ids beyond the table read as neutral and write nothing.
    Factions::setFactionAsEnemy(6);
    // The table has six entries, so 6 is just past its end and -1 just before it. Neither call may
    // change a neighbour, and both ids go on reading as neutral.
    Factions::setFactionAsFriendly(-1);
    EXPECT_TRUE(Factions::isFactionNeutral(6));
    EXPECT_TRUE(Factions::isFactionNeutral(-1));
    EXPECT_TRUE(Factions::isFactionNeutral(3));
    Factions::setFactionAsNeutral(1);
    EXPECT_TRUE(Factions::isFactionNeutral(1));
    // The table is static and outlives the test, and faction 1 was changed above. Filling it anew
    // keeps that from reaching other tests in the same process.
    Factions::init();
}

} // namespace
