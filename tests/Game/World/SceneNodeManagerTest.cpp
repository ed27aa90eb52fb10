// The scene instance pools: CRC-32 keys (zlib's function) of absolute
// paths, pools found again by another name of the same file, minimum
// sizes, lending and taking back with the lent block kept last, extending
// a pool with instances lent, the owner's setup of new instances and of
// managed ones, reclaiming idle instances on the test clock, the report,
// and a pool whose file cannot be built.
#include "WorldObjectFixture.h"

#include "scene/ISceneManager.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

using namespace worldobjects;

namespace
{

// The lent flags of a pool's instances, in slot order ("i" idle, "L" lent).
std::string poolSlots(int id)
{
    // An id without a pool gives an empty string, so a wrong id shows up as a mismatch rather than
    // a crash.
    const SceneNodeManager::Pool* p = SceneNodeManager::getInstance()->getPool(id);
    std::string out;
    if (p)
        for (const SceneNodeManager::Node* n : p->nodes)
            out += n->idle ? "i" : "L";
    return out;
}

std::string poolAbsolute(const char* name)
{
    // realpath needs room for PATH_MAX bytes, which is 4096 on Linux. It fails for a file that
    // does not exist, and the name then comes back as it was given.
    char path[4096];
    return realpath(name, path) ? std::string(path) : std::string(name);
}

bool poolHolds(int id, const duz::scene::ISceneNode* node)
{
    // The search goes by the node's address, not by its slot, because lending and dropping move
    // instances between slots.
    const SceneNodeManager::Pool* p = SceneNodeManager::getInstance()->getPool(id);
    return p && std::any_of(p->nodes.begin(), p->nodes.end(),
                            [node](const SceneNodeManager::Node* n) { return n->sceneNode == node; });
}

class ScenePoolTest : public WorldObjectTest
{
protected:
    SceneNodeManager* pools() { return SceneNodeManager::getInstance(); }
};

// No fixture is needed, as the key is worked out from the text alone. Null counts as the empty
// text and gives 0.
TEST(ScenePoolCrc, MatchesZlib)
{
    SceneNodeManager* pools = SceneNodeManager::getInstance();
    EXPECT_EQ(0x352441C2u, pools->crc("abc"));
    EXPECT_EQ(0u, pools->crc(""));
    EXPECT_EQ(0u, pools->crc(nullptr));
    // The fixed seed keeps the paths the same from run to run on one C library, so the index
    // printed with a failure leads back to its path.
    std::srand(95);
    for (int i = 0; i < 200; ++i)
    {
        std::string path = "/";
        const int n = 1 + std::rand() % 60;
        // Bytes run from 1 to 255: a zero would end the C string early and give the two functions
        // different lengths. Those above 127 show up a function that treats plain char as signed.
        for (int k = 0; k < n; ++k)
            path += static_cast<char>(1 + std::rand() % 255);
        const auto* bytes = reinterpret_cast<const Bytef*>(path.data());
        EXPECT_EQ(static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(path.size()))),
                  pools->crc(path.c_str()))
            << i;
    }
}

TEST_F(ScenePoolTest, PoolsAreFoundByTheAbsolutePathOfTheirFile)
{
    writeBox("ped");
    // The directory has to exist, because a path through "sub/.." can only be resolved if "sub" is
    // there.
    ASSERT_EQ(0, mkdir("sub", 0755));
    const int id = pools()->findOrCreatePool("./ped.bcol", 2, CGameFactory::getInstance());
    ASSERT_EQ(0, id);
    // Finding a pool again with a smaller minimum, or with a null factory, changes nothing in it,
    // as the checks on the pool below show.
    EXPECT_EQ(id, pools()->findOrCreatePool("ped.bcol", 1, nullptr)) << "another name of the same file";
    EXPECT_EQ(id, pools()->findOrCreatePool("./sub/../ped.bcol", 0, nullptr));
    EXPECT_EQ(id, pools()->getPoolID("ped.bcol"));
    EXPECT_EQ(-1, pools()->getPoolID("car.bcol"));
    EXPECT_EQ(-1, pools()->getPoolID(""));
    const SceneNodeManager::Pool* p = pools()->getPool(id);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(poolAbsolute("ped.bcol"), p->name) << "the pool keeps the absolute path";
    EXPECT_EQ(CGameFactory::getInstance(), p->factory) << "the first call's factory stays";
    EXPECT_EQ(2, p->count());
    EXPECT_EQ(2, p->minimum);
    // This overload takes the CRC of the absolute path as its key; the cast is there because the
    // key is passed as a signed int.
    EXPECT_EQ(id, pools()->getPoolID(static_cast<int>(pools()->crc(p->name))));

    // Every instance hidden under the scene manager's root.
    for (const SceneNodeManager::Node* n : p->nodes)
    {
        EXPECT_EQ(Smgr->getRootSceneNode(), n->sceneNode->getParent());
        EXPECT_FALSE(n->sceneNode->isVisible());
        EXPECT_EQ(nullptr, n->data);
    }

    // A larger minimum builds only what is missing; a smaller builds nothing.
    const duz::scene::ISceneNode* first = p->nodes[0]->sceneNode;
    // The minimum rises from 2 to 5, so three instances are built and the first keeps its slot.
    // Asking for 3 afterwards lowers neither the count nor the minimum.
    EXPECT_EQ(id, pools()->findOrCreatePool("./ped.bcol", 5, nullptr));
    EXPECT_EQ(5, p->count());
    EXPECT_EQ(first, p->nodes[0]->sceneNode);
    EXPECT_EQ(id, pools()->findOrCreatePool("./ped.bcol", 3, nullptr));
    EXPECT_EQ(5, p->count());
    EXPECT_EQ(5, p->minimum);
}

// Idle instances fill the front of the slot list and lent ones the back. The slot strings check
// this after lending, extending, dropping and lending again.
TEST_F(ScenePoolTest, LendingKeepsTheLentBlockLastAndExtendingKeepsItThere)
{
    writeBox("car");
    const int id = pools()->findOrCreatePool("./car.bcol", 3, CGameFactory::getInstance());
    SetupRecordingObject owner;
    std::vector<duz::scene::ISceneNode*> lent;
    // Three instances exist already, so the fourth turn finds none idle and has to build one.
    for (int i = 0; i < 4; ++i)
    {
        void** data = reinterpret_cast<void**>(&owner);
        lent.push_back(pools()->grab(id, &owner, 3, &data));
        ASSERT_NE(nullptr, lent.back());
        ASSERT_NE(nullptr, data) << "a block of words for each instance";
        // A word that nobody has written reads as null, so the block is handed over cleared.
        EXPECT_EQ(nullptr, data[1]);
    }
    EXPECT_EQ("LLLL", poolSlots(id));
    ASSERT_EQ(1u, owner.Setups.size()) << "only the fourth, built on demand, is set up";
    EXPECT_EQ(lent[3], owner.Setups[0].node);
    EXPECT_EQ(3, owner.Setups[0].words);
    EXPECT_EQ(3, pools()->getPool(id)->minimum) << "grab leaves the minimum";

    // Four instances against a minimum of 6 leave two to build. They have to go in front: added at
    // the end they would sit behind the lent ones and break the block.
    pools()->findOrCreatePool("./car.bcol", 6, nullptr);
    EXPECT_EQ("iiLLLL", poolSlots(id)) << "two new idle ones in front of the four lent";
    for (duz::scene::ISceneNode* n : lent)
        EXPECT_TRUE(poolHolds(id, n));

    // Dropping: true once, then false; the instance joins the idle ones.
    EXPECT_TRUE(pools()->drop(id, lent[1]));
    // The instance is idle by now, so a second drop has nothing to take back. An instance dropped
    // twice must not be counted twice.
    EXPECT_FALSE(pools()->drop(id, lent[1]));
    EXPECT_EQ("iiiLLL", poolSlots(id));
    EXPECT_FALSE(pools()->drop(id, nullptr));
    EXPECT_FALSE(pools()->drop(7, lent[0]));
    EXPECT_FALSE(pools()->drop(-1, lent[0]));
    // Pool 0 is the only one, so 1 is the first id past the end; like -1, it is refused with null.
    EXPECT_EQ(nullptr, pools()->grab(1, &owner, 0, nullptr));
    EXPECT_EQ(nullptr, pools()->grab(-1, &owner, 0, nullptr));

    // Lending again takes slot 0 and keeps the block whole.
    void** again = nullptr;
    duz::scene::ISceneNode* reused = pools()->grab(id, &owner, 3, &again);
    EXPECT_TRUE(reused != nullptr && poolHolds(id, reused));
    EXPECT_EQ("iiLLLL", poolSlots(id));
    EXPECT_EQ(1u, owner.Setups.size()) << "a reused instance is not set up again";
}

TEST_F(ScenePoolTest, AnInstanceKeepsItsDataAcrossLoans)
{
    writeBox("pickup");
    const int id = pools()->findOrCreatePool("./pickup.bcol", 1, nullptr);
    SetupRecordingObject owner;
    // manage sets up instances before they are lent. The grab that follows finds the block there
    // and runs no second setup.
    EXPECT_TRUE(pools()->manage(id, &owner, 2));
    ASSERT_EQ(1u, owner.Setups.size());
    EXPECT_EQ(2, owner.Setups[0].words);
    void** data = nullptr;
    duz::scene::ISceneNode* node = pools()->grab(id, &owner, 2, &data);
    ASSERT_EQ(owner.Setups[0].data, data) << "the managed block";
    EXPECT_EQ(node, data[0]) << "what setup stored";
    EXPECT_TRUE(pools()->drop(id, node));
    void** second = nullptr;
    // The owner may be null here, because the instance still has its block from the first loan;
    // drop does not free it.
    EXPECT_EQ(node, pools()->grab(id, nullptr, 2, &second));
    EXPECT_EQ(data, second);
    EXPECT_EQ(node, second[0]);

    // Managing again touches only instances without data; bad calls fail.
    EXPECT_TRUE(pools()->manage(id, &owner, 2));
    EXPECT_EQ(1u, owner.Setups.size());
    EXPECT_TRUE(pools()->manage(id, &owner, 0));
    EXPECT_FALSE(pools()->manage(id, nullptr, 2));
    EXPECT_FALSE(pools()->manage(5, &owner, 2));

    // Without words an instance gets no data.
    void** none = reinterpret_cast<void**>(&owner);
    // The pool's one instance is still lent, so this builds another. The pointer starts out as
    // something other than null, to prove that grab itself writes the null.
    ASSERT_NE(nullptr, pools()->grab(id, &owner, 0, &none));
    EXPECT_EQ(nullptr, none);
}

TEST_F(ScenePoolTest, ReclaimingTakesOnlyLongIdleInstancesAboveTheMinimum)
{
    writeBox("smoke");
    const int id = pools()->findOrCreatePool("./smoke.bcol", 2, nullptr);
    std::vector<duz::scene::ISceneNode*> lent;
    for (int i = 0; i < 5; ++i)
        lent.push_back(pools()->grab(id, nullptr, 0, nullptr));
    // The clock is set before the drops, so the four instances count as idle from 5000. The fifth
    // stays lent.
    s_now = 5000;
    for (int i = 0; i < 4; ++i)
        pools()->drop(id, lent[static_cast<std::size_t>(i)]);
    EXPECT_EQ("iiiiL", poolSlots(id));

    s_now = 5000 + 60000;
    pools()->reclaimGarbage();
    EXPECT_EQ(5, pools()->getPool(id)->count()) << "idle for exactly a minute: kept";

    // One millisecond past the minute, three of the four idle instances go. The lent one counts
    // towards the minimum of 2, so a single idle one remains: 5 - 3 = 2.
    s_now = 5000 + 60001;
    pools()->reclaimGarbage();
    EXPECT_EQ("iL", poolSlots(id)) << "down to the minimum, the lent one untouched";
    EXPECT_TRUE(poolHolds(id, lent[4]));

    // A pool dropped into within the last minute is left alone.
    pools()->drop(id, lent[4]);
    EXPECT_EQ(2, pools()->getPool(id)->count());
    pools()->findOrCreatePool("./smoke.bcol", 1, nullptr);
    s_now += 120000;
    // Two instances have been idle for two minutes. Three grabs use both and build a third, and
    // dropping the first again restarts its pool's minute. So 3 instances stay, although the
    // minimum is 2.
    duz::scene::ISceneNode* extra = pools()->grab(id, nullptr, 0, nullptr);
    pools()->grab(id, nullptr, 0, nullptr);
    pools()->grab(id, nullptr, 0, nullptr);
    pools()->drop(id, extra);
    pools()->reclaimGarbage();
    EXPECT_EQ(3, pools()->getPool(id)->count());
}

// The countdown may rest at exactly 0; it starts over only when it falls below. From 0, update(1)
// gives -1, which becomes the full 10000 with nothing carried over.
TEST_F(ScenePoolTest, UpdateOnlyCountsDown)
{
    EXPECT_EQ(10000, pools()->getReclaimCountdown());
    pools()->update(4000);
    EXPECT_EQ(6000, pools()->getReclaimCountdown());
    pools()->update(6000);
    EXPECT_EQ(0, pools()->getReclaimCountdown());
    pools()->update(1);
    EXPECT_EQ(10000, pools()->getReclaimCountdown()) << "below 0: back to the period";
}

TEST_F(ScenePoolTest, APoolWhoseFileCannotBeBuiltLendsNothing)
{
    testing::internal::CaptureStdout();
    const int id = pools()->findOrCreatePool("./missing.bcol", 3, nullptr);
    SetupRecordingObject owner;
    // With no instance in the pool, grab tries to build one and fails as well. The owner must not
    // be asked to set up a node that does not exist.
    EXPECT_EQ(nullptr, pools()->grab(id, &owner, 2, nullptr));
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(0, id) << "the pool exists";
    EXPECT_EQ(0, pools()->getPool(id)->count()) << "no slot stored";
    EXPECT_EQ(0, pools()->getPool(id)->used);
    EXPECT_TRUE(owner.Setups.empty());
    EXPECT_NE(std::string::npos, log.find("missing.bcol")) << log;
    // A missing file still gets a pool, but an empty or null name gets none, and so no id.
    EXPECT_EQ(-1, pools()->findOrCreatePool("", 1, nullptr));
    EXPECT_EQ(-1, pools()->findOrCreatePool(nullptr, 1, nullptr));
}

TEST_F(ScenePoolTest, ReportPrintsThePoolTable)
{
    testing::internal::CaptureStdout();
    pools()->report();
    // Without pools the percentage and the average have nothing to divide by, and both must print
    // as 0.
    EXPECT_EQ("+-- SceneNodeManager Report - BEGIN --------------------------------------------\n"
              "| Pool    Nodes   Minimum Usage   Idle    Mesh\n"
              "+---- TOTALS -------------------------------------------------------------------\n"
              "| Pools   Nodes   Minimum Usage   IdleAVG\n"
              "| 0000    0000    0000      0%      0s\n"
              "+-- SceneNodeManager Report - END ----------------------------------------------\n\n",
              testing::internal::GetCapturedStdout());

    writeBox("a");
    writeBox("b");
    const int a = pools()->findOrCreatePool("./a.bcol", 4, nullptr);
    const int b = pools()->findOrCreatePool("./b.bcol", 2, nullptr);
    pools()->grab(a, nullptr, 0, nullptr);
    duz::scene::ISceneNode* back = pools()->grab(a, nullptr, 0, nullptr);
    pools()->grab(b, nullptr, 0, nullptr);
    pools()->grab(b, nullptr, 0, nullptr);
    s_now = 3000;
    pools()->drop(a, back);
    // 45.5 seconds after the drop the table must show 45, so part seconds are cut off, not
    // rounded.
    s_now = 3000 + 45500;
    testing::internal::CaptureStdout();
    pools()->report();
    const std::string report = testing::internal::GetCapturedStdout();
    // a: 4 instances, 1 lent (25%), idle 45 s; b: both lent, no idle time.
    EXPECT_NE(std::string::npos,
              report.find("| 0000    0004    0004     25%     45s    " + poolAbsolute("a.bcol") + "\n"))
        << report;
    EXPECT_NE(std::string::npos,
              report.find("| 0001    0002    0002    100%      0s    " + poolAbsolute("b.bcol") + "\n"))
        << report;
    // Totals: 3 lent of 6 (50%), 45 idle seconds over 6 instances (7).
    EXPECT_NE(std::string::npos, report.find("| 0002    0006    0006     50%      7s\n")) << report;
}

TEST_F(ScenePoolTest, TearDownDestroysEveryInstance)
{
    writeBox("fire");
    const int id = pools()->findOrCreatePool("./fire.bcol", 2, nullptr);
    duz::scene::ISceneNode* lent = pools()->grab(id, nullptr, 0, nullptr);
    // This is the node's own reference count, not a loan from the pool. It keeps the node alive
    // through tearDown, so that its parent can still be asked for; the drop at the end gives the
    // reference back.
    lent->grab();
    const std::size_t children = Smgr->getRootSceneNode()->getChildren().size();
    pools()->tearDown();
    EXPECT_EQ(0, pools()->getPoolCount());
    EXPECT_EQ(-1, pools()->getPoolID("./fire.bcol"));
    // Both instances leave the root, the idle one and the lent one, hence two children fewer.
    EXPECT_EQ(children - 2, Smgr->getRootSceneNode()->getChildren().size());
    EXPECT_EQ(nullptr, lent->getParent()) << "lent ones too";
    lent->drop();
}

} // namespace
