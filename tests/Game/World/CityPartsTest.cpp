// The city's parts: the list of world descriptors, the World handing each
// part's objects file to the object manager, each part's two scenes as the
// load rewrites them, and the phone's performance selector and profiles.
#include "CityTestDevice.h"

#include "Core/WorldDescriptor.h"
#include "World/CLowResCitySceneManager.h"
#include "World/GameObjectList.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/World.h"

#include "support/CitySceneBuilder.h"
#include "support/DataTableWriter.h"
#include "support/FakeTexture.h"
#include "support/ObjectRecordWriter.h"

#include "core/DuzAlloc.h"
#include "scene/ISceneNode.h"
#include "video/ITexture.h"
#include "video/SMaterial.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace duz;
using testsupport::DataTableWriter;
using testsupport::ObjectHeadDesc;
using testsupport::ObjectRecordWriter;

namespace
{

// The pointer borrows the string's buffer, so the string must outlive the call it is passed to. A
// temporary such as lying.str() does: it lives until the end of the full statement.
const unsigned char* cityBytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
int citySize(const std::string& s) { return static_cast<int>(s.size()); }

// Builds a descriptor file's bytes: flags, the objects file's name, the two scene names, then a
// zero and an empty string. objectsLength replaces just the length written before the objects
// name; the name's bytes stay as they are. That is how a test gets a file claiming 5000 bytes for
// the 14 of "./objects.gmap".
std::string descriptorFile(std::int32_t flags, const std::string& objects, const std::string& visual,
                           const std::string& low, std::int32_t objectsLength = ObjectRecordWriter::AsWritten)
{
    DataTableWriter t;
    t.i32(flags);
    t.str(objectsLength == ObjectRecordWriter::AsWritten ? static_cast<std::int32_t>(objects.size()) : objectsLength,
          objects);
    t.str(visual).str(low).i32(0).str("");
    return t.str();
}

// One profile record: value, distance, suffix.
void profileRecord(DataTableWriter& t, std::int32_t value, std::int32_t distance, const std::string& suffix)
{
    // The begin and end calls wrap the fields in a record with its size, which lets a loader step
    // over a record without understanding its fields.
    t.beginRecord().i32(value).i32(distance).str(suffix).endRecord();
}

// The selector holds one row per profile, each a count of names and then the names, and the row's
// index is the result. "gamma" stands in rows 1 and 2 and gives 1, the earlier; "Gamma" gives 2,
// since case counts; an unknown or empty name falls back to 0.
TEST(PerformanceProfiles, TheSelectorsFirstMatchAndTheChosenRecord)
{
    DataTableWriter selector;
    selector.count(3);
    selector.i32(1).str("alpha");
    selector.i32(2).str("beta").str("gamma");
    selector.i32(2).str("Gamma").str("gamma");
    const std::string s = selector.str();
    struct Case
    {
        const char* device;
        int profile;
    };
    for (const Case& c : {Case{"alpha", 0}, Case{"gamma", 1}, Case{"Gamma", 2}, Case{"delta", 0}, Case{"", 0}})
    {
        // Starts from a value no row can give, so a result of 0 shows that the call wrote it and
        // did not just leave the old setting.
        ZA3DAdavi::s_perfConfig = 9;
        ZA3DAdavi::setPerformanceType(cityBytes(s), citySize(s), c.device);
        EXPECT_EQ(c.profile, ZA3DAdavi::s_perfConfig) << c.device;
    }
    // A selector whose counts lie finds what it can and stops.
    DataTableWriter lying;
    // The second row claims 1000 names and holds one. "beta" would be profile 1 if that row were
    // believed; the expected answer is the 0 of no match.
    lying.count(2).i32(1).str("alpha").i32(1000).str("beta");
    ZA3DAdavi::setPerformanceType(cityBytes(lying.str()), citySize(lying.str()), "beta");
    EXPECT_EQ(0, ZA3DAdavi::s_perfConfig);

    // Profile 2 skips the first two records by their sizes, whatever they
    // hold; an empty suffix is none.
    DataTableWriter profiles;
    profiles.count(3);
    // Record 0 carries 25 bytes, with 0xff bytes where a suffix's length would stand. Parsing it
    // field by field would go astray there; stepping by its size lands on the "_lo" record.
    profiles.beginRecord().i32(1).i32(2).raw(std::string(17, '\xff')).endRecord();
    profileRecord(profiles, 5, 6, "_lo");
    profileRecord(profiles, 7, 25000, "_hi");
    const std::string p = profiles.str();
    // s_perfConfig is the input here: loadPerformanceProfile takes no index and picks the record
    // by this static, so it has to be set before each load.
    ZA3DAdavi::s_perfConfig = 2;
    ASSERT_TRUE(ZA3DAdavi::loadPerformanceProfile(cityBytes(p), citySize(p)));
    EXPECT_EQ(7, ZA3DAdavi::s_phonePerformanceProfile.value);
    EXPECT_EQ(25000, ZA3DAdavi::s_phonePerformanceProfile.cityDistance);
    EXPECT_STREQ("_hi", ZA3DAdavi::getTextureNameSuffix());
    ZA3DAdavi::s_perfConfig = 1;
    ASSERT_TRUE(ZA3DAdavi::loadPerformanceProfile(cityBytes(p), citySize(p)));
    EXPECT_STREQ("_lo", ZA3DAdavi::getTextureNameSuffix());
    // An index past the records takes record 0.
    DataTableWriter two;
    two.count(2);
    profileRecord(two, 1, 15000, "");
    profileRecord(two, 2, 30000, "_x");
    // Two records have indices 0 and 1, so index 2 is one too far and the distance must be record
    // 0's 15000, not the 30000 of the last.
    ZA3DAdavi::s_perfConfig = 2;
    ASSERT_TRUE(ZA3DAdavi::loadPerformanceProfile(cityBytes(two.str()), citySize(two.str())));
    EXPECT_EQ(15000, ZA3DAdavi::s_phonePerformanceProfile.cityDistance);
    EXPECT_EQ(nullptr, ZA3DAdavi::getTextureNameSuffix()) << "an empty suffix is none";

    // Sizes and counts that lie give no profile.
    DataTableWriter cut;
    // Record 0 claims 400 bytes but holds a single number, so stepping over it to reach record 1
    // runs past the end of the data. The failed load must also wipe the profile before it: the
    // distance goes from 15000 to 0 and the suffix is null.
    cut.count(2).beginRecord().i32(1).endRecord(400);
    profileRecord(cut, 3, 3, "_c");
    ZA3DAdavi::s_perfConfig = 1;
    EXPECT_FALSE(ZA3DAdavi::loadPerformanceProfile(cityBytes(cut.str()), citySize(cut.str())));
    EXPECT_EQ(0, ZA3DAdavi::s_phonePerformanceProfile.cityDistance);
    EXPECT_EQ(nullptr, ZA3DAdavi::getTextureNameSuffix());
    const std::string negative = DataTableWriter::intArray({-1});
    EXPECT_FALSE(ZA3DAdavi::loadPerformanceProfile(cityBytes(negative), citySize(negative)));
    // The profile is static and outlives this test, so it is put back for whichever test runs
    // next.
    ZA3DAdavi::resetPerformanceProfile();
}

TEST(CityPartList, NamesAndListsThatLie)
{
    char** names = nullptr;
    const std::string list = DataTableWriter::stringArray({"./part_0_0.desc", "./part_1_0.desc"});
    // The loader allocates the array and returns how many names it holds. The caller keeps that
    // number, because freeCityDesc needs it to release the names before it nulls the pointer.
    ASSERT_EQ(2, ZA3DAdavi::loadCityDesc(cityBytes(list), citySize(list), names));
    EXPECT_STREQ("./part_0_0.desc", names[0]);
    EXPECT_STREQ("./part_1_0.desc", names[1]);
    ZA3DAdavi::freeCityDesc(names, 2);
    EXPECT_EQ(nullptr, names);
    EXPECT_NE(nullptr, World::GetInstance()) << "the list makes sure the World exists";

    DataTableWriter lie;
    // The second name claims 50 bytes where 8 follow. The name read before it is kept, so the
    // result is 1 and the array must be freed with 1, not with the 3 the list declares.
    lie.count(3).str("./a.desc").str(50, "./b.desc");
    EXPECT_EQ(1, ZA3DAdavi::loadCityDesc(cityBytes(lie.str()), citySize(lie.str()), names))
        << "a lying name ends the list";
    ZA3DAdavi::freeCityDesc(names, 1);
    // An impossible count refuses the whole list, though a good name follows it. This differs from
    // a lying name, which keeps the names ahead of it.
    for (std::int32_t count : {-1, 1000000})
    {
        DataTableWriter t;
        t.count(count).str("./a.desc");
        EXPECT_EQ(0, ZA3DAdavi::loadCityDesc(cityBytes(t.str()), citySize(t.str()), names)) << count;
        EXPECT_EQ(nullptr, names);
    }
    // loadCityDesc created the World as a side effect, so it is removed here.
    World::ResetInstance();
}

// Fixture for tests that need a running device, a World and an object manager. It writes the
// object tables into the test folder, then starts the device and the manager, and it clears the
// statics on both sides of a test so that no part or object is carried from one test to another.
class CityPartsTest : public citytest::CityDeviceTest
{
protected:
    void SetUp() override
    {
        CityDeviceTest::SetUp();
        World::ResetInstance();
        LevelObject::setup();
        ZA3DAdavi::city = nullptr;
        ObjectHeadDesc h;
        h.name = "crate";
        put("metatypes.gmap", ObjectRecordWriter::table({{ObjectRecordWriter::head(h)}}));
        // Two crates, so each load of this file adds 2 to objects(). The totals of 2, 4 and 6 in
        // the tests below all rest on that.
        put("objects.gmap", ObjectRecordWriter::table({{ObjectRecordWriter::head(crate("crate_a"))},
                                                        {ObjectRecordWriter::head(crate("crate_b"))}}));
        startDevice();
        GameObjectManager::Setup();
    }
    void TearDown() override
    {
        GameObjectManager::Clear();
        World::ResetInstance();
        LevelObject::setup();
        // The city node hangs under the scene manager's root and this static merely points at it,
        // so it is nulled, not released, before the base class tears down.
        ZA3DAdavi::city = nullptr;
        CityDeviceTest::TearDown();
    }
    static ObjectHeadDesc crate(const std::string& name)
    {
        ObjectHeadDesc h;
        h.name = name;
        h.flags = 0x3;
        return h;
    }
    int objects() { return GameObjectManager::s_gom->getObjectList(0)->Size(); }
    scene::ISceneNode* lowResRoot() { return City->getLowResCitySceneManager()->getRootSceneNode(); }
    // Visits a node before its children, depth first, starting with n itself. The callback must
    // not add or remove siblings of the node it is given, since the loop is still walking that
    // list.
    static void eachNode(scene::ISceneNode* n, const std::function<void(scene::ISceneNode*)>& f)
    {
        f(n);
        for (scene::ISceneNode* c : n->getChildren())
            eachNode(c, f);
    }
};

TEST_F(CityPartsTest, TheWorldLoadsEachDescriptorItIsGiven)
{
    put("part.desc", descriptorFile(0x4, "./objects.gmap", "", ""));
    WorldDescriptor descriptor("./part.desc");
    World* world = World::GetInstance();
    EXPECT_EQ(0, world->getLoaded());
    world->AddFromDescriptor(&descriptor, false);
    EXPECT_EQ(2, objects());
    world->AddFromDescriptor(&descriptor, false);
    EXPECT_EQ(4, objects()) << "added twice, loaded twice";
    // Still 1 after two loads, so getLoaded is a state and not a count of parts.
    EXPECT_EQ(1, world->getLoaded());
    world->AddFromDescriptor(&descriptor, true);
    EXPECT_EQ(4, objects()) << "spawn points only";

    put("other.desc", descriptorFile(0x10, "./objects.gmap", "", ""));
    WorldDescriptor other("./other.desc");
    // Flags gather even when no objects are loaded: 0x4 from the first descriptor and 0x10 from
    // this one make 0x14.
    world->AddFromDescriptor(&other, true);
    EXPECT_EQ(0x14, world->getFlags());
    // Init replaces the gathered flags but leaves the objects already loaded, and it loads its own
    // descriptor's file: 4 and 2 make 6.
    world->Init(&other);
    EXPECT_EQ(0x10, world->getFlags()) << "Init keeps the last descriptor's flags alone";
    EXPECT_EQ(6, objects());
    EXPECT_EQ(0, world->GetGameObjectByName(nullptr, 0, "crate_a"));

    // A lying objects-file length reads as no name: skipped, with a line.
    put("lying.desc", descriptorFile(0x1, "./objects.gmap", "", "", 5000));
    WorldDescriptor lying("./lying.desc");
    EXPECT_EQ(nullptr, lying.objectsFile);
    // Capturing has to start before the call, as the skipped load shows itself by its printed line
    // and by the unchanged count.
    testing::internal::CaptureStdout();
    world->AddFromDescriptor(&lying, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("without an objects file")) << out;
    EXPECT_EQ(6, objects());
    // A descriptor naming a file outside the data folder loads nothing.
    put("escape.desc", descriptorFile(0x1, "../objects.gmap", "", ""));
    WorldDescriptor escape("./escape.desc");
    world->AddFromDescriptor(&escape, false);
    EXPECT_EQ(6, objects());
}

TEST_F(CityPartsTest, APartsScenesGoUnderTheCityAndTheLowResolutionManager)
{
    testsupport::CityPartOptions part;
    part.name = "part_0_0";
    ASSERT_TRUE(testsupport::writeCityPart(Folder, part));
    put("part.desc", descriptorFile(0, "./objects.gmap", "./part_0_0.bcol", "./part_0_0_lo.bcol"));
    // This driver reads no files: the alpha texture waits in its cache
    // under the name the scene asks for.
    auto* props = new testsupport::FakeTexture("props_alpha.tga");
    Driver->addTexture(props);
    // After the drop the driver's cache keeps the texture alive. props is from here on a borrowed
    // pointer, used below to recognise the materials that carry this texture.
    props->drop();
    ASSERT_EQ(props, Driver->getTexture("props_alpha.tga"));
    // The macro takes city by reference, so it is compared after the load has set it, not with the
    // null that SetUp left.
    ASSERT_EQ(ZA3DAdavi::city, ZA3DAdavi::loadCityPart("./part.desc"));
    ASSERT_NE(nullptr, ZA3DAdavi::city);
    EXPECT_EQ(City->getRootSceneNode(), ZA3DAdavi::city->getParent());
    ASSERT_EQ(1u, ZA3DAdavi::city->getChildren().size());
    EXPECT_EQ(2, objects()) << "the whole part in one call";
    EXPECT_EQ(1u, lowResRoot()->getChildren().size());

    int alpha = 0, solid = 0, unlit = 0, notFrustum = 0;
    // The walk starts at the part's own node, the city's first child, so the city node's culling
    // is not part of the check.
    eachNode(*ZA3DAdavi::city->getChildren().begin(), [&](scene::ISceneNode* n) {
        if (n->getAutomaticCulling() != scene::EAC_FRUSTUM_BOX)
            ++notFrustum;
        for (u32 i = 0; i < n->getMaterialCount(); ++i)
        {
            const video::SMaterial& m = n->getMaterial(i);
            if (m.getTexture(0) == props)
                alpha += m.getMaterialType() == video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF ? 1 : -1000;
            else
                solid += m.getMaterialType() == video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF ? -1000 : 1;
            if (!m.getFlag(video::EMF_LIGHTING) || !m.getFlag(video::EMF_FOG_ENABLE))
                ++unlit;
        }
    });
    EXPECT_GT(alpha, 0) << "the alpha textures' materials take type 15";
    EXPECT_GT(solid, 0);
    EXPECT_EQ(0, unlit);
    EXPECT_EQ(0, notFrustum) << "culling 2 on every node";

    // A second part joins the same city node; a part whose visual cannot be
    // built still gives its low-resolution scene.
    put("broken.desc", descriptorFile(0, "./objects.gmap", "./missing.bcol", "./part_0_0_lo.bcol"));
    WorldDescriptor broken("./broken.desc");
    scene::ISceneNode* before = ZA3DAdavi::city;
    // loadCityVisual treats the two scenes apart: the missing visual leaves the city with its 1
    // child, while the low-resolution root grows from 1 to 2, and to 3 when the same descriptor is
    // loaded again.
    ZA3DAdavi::loadCityVisual(&broken);
    EXPECT_EQ(before, ZA3DAdavi::city);
    EXPECT_EQ(1u, ZA3DAdavi::city->getChildren().size());
    EXPECT_EQ(2u, lowResRoot()->getChildren().size());
    ZA3DAdavi::loadCityVisual(&broken);
    EXPECT_EQ(3u, lowResRoot()->getChildren().size());
    // Names that leave the folder, and missing low-resolution scenes, add
    // nothing.
    put("escape.desc", descriptorFile(0, "./objects.gmap", "../part_0_0.bcol", "/part_0_0_lo.bcol"));
    WorldDescriptor escape("./escape.desc");
    ZA3DAdavi::loadCityVisual(&escape);
    EXPECT_EQ(1u, ZA3DAdavi::city->getChildren().size());
    EXPECT_EQ(3u, lowResRoot()->getChildren().size());
    // The three visual loads above added no objects, so the count is still 2 here and this call
    // brings it to 4.
    ZA3DAdavi::loadCityGameObjects(&escape, false);
    EXPECT_EQ(4, objects()) << "its objects file is a sound name";
}

TEST_F(CityPartsTest, TheFirstPartMakesTheCityNodeWhenNoneIsGiven)
{
    testsupport::CityPartOptions part;
    ASSERT_TRUE(testsupport::writeCityPart(Folder, part));
    put("part.desc", descriptorFile(0, "./objects.gmap", "./part_0_0.bcol", "./part_0_0_lo.bcol"));
    WorldDescriptor descriptor("./part.desc");
    scene::ISceneNode* root = nullptr;
    // This overload takes the parent node by reference. A null root is filled with a new node
    // under the scene manager's root, and the static city is left alone.
    ZA3DAdavi::loadCityPart(&descriptor, root);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, ZA3DAdavi::city) << "the node given, not the city's";
    EXPECT_EQ(City->getRootSceneNode(), root->getParent());
    // With root now set, the second call adds its scene to the same node instead of making
    // another, which gives 2 children.
    ZA3DAdavi::loadCityPart(&descriptor, root);
    EXPECT_EQ(2u, root->getChildren().size());
    EXPECT_EQ(0, objects()) << "scenes only";
}

} // namespace
