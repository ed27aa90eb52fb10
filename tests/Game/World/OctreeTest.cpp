// The city octree and the frame's visibility walk: the build (leaves, the
// one-point rule, billboard groups leaving the city, counts on the sets),
// the walk against a leaf-by-leaf walk and a brute-force box test and
// beyond ten levels, and what
// the walk streams: bodies made once and remade after a miss, billboard
// groups shown and hidden, spawn points ticked once per leaf, the renderable
// list in its order.
#include "SceneUtilityFixture.h"

#include "Core/CCustomDuzFactory.h"
#include "Gameplay/Rocket.h"
#include "World/CCustomSceneManager.h"
#include "World/LODSceneNode.h"
#include "World/Character.h"
#include "World/CollisionBodyDef.h"
#include "World/GameObjectManager.h"
#include "World/LevelObject.h"
#include "World/ObjectRecords.h"
#include "World/OctTreeAABB.h"
#include "World/PhysicAttributes.h"
#include "World/Physics/Shape.h"
#include "World/Physics/World.h"
#include "World/SpawnPoint.h"

#include "device/CDuzFactory.h"
#include "os/os.h"
#include "scene/IBillboardSceneNode.h"

#include <random>
#include <set>
#include <string>
#include <vector>

using namespace scenetest;
using namespace duz;
using namespace duz::scene;

namespace
{

using Box = core::aabbox3d<f32>;
using Entry = OctTreeAABB::RootNode;

const ESCENE_NODE_TYPE kMesh = ESNT_COLLADA_MESH;

// A set of n static boxes (1 x 1 physics units).
CollisionBodyDef* newSet(int n)
{
    auto* set = new CollisionBodyDef();
    for (int i = 0; i < n; ++i)
    {
        auto* body = new phys::BodyDef();
        body->position.Set(static_cast<float>(10 * i), 0);
        auto* shape = new phys::PolygonDef();
        shape->SetAsBox(0.5f, 0.5f);
        set->m_bodyDefs.push_back(body);
        set->m_shapeDefs.push_back(shape);
    }
    return set;
}

// Every leaf at or below node.
void leaves(OctTreeAABB::OctTreeAABBNode* node, std::vector<OctTreeAABB::OctTreeAABBNode*>& out)
{
    if (node->entries)
        out.push_back(node);
    for (auto* child : node->children)
        if (child)
            leaves(child, out);
}

int depth(const OctTreeAABB::OctTreeAABBNode* node)
{
    int d = node->level;
    for (auto* child : node->children)
        if (child)
            d = std::max(d, depth(child));
    return d;
}

// The leaves a brute-force test reaches: the leaf and every ancestor meet
// the box.
void reachedLeaves(OctTreeAABB::OctTreeAABBNode* node, const Box& box, std::set<Entry*>& out)
{
    if (!node->box.intersectsWithBox(box))
        return;
    if (node->entries)
        for (u32 i = 0; i < node->entries->size(); ++i)
            out.insert((*node->entries)[i]);
    for (auto* child : node->children)
        if (child)
            reachedLeaves(child, box, out);
}

// The leaf-by-leaf walk: every entry of every leaf whose box and whose
// ancestors' boxes meet the box (a node inside it enters its subtree
// untested), depth first, children in index order.
void leafByLeaf(OctTreeAABB::OctTreeAABBNode* node, const Box& box, bool inside, std::vector<Entry*>& out)
{
    if (!inside && !node->box.intersectsWithBox(box))
        return;
    inside = inside || node->box.isFullInside(box);
    if (node->entries)
        for (u32 i = 0; i < node->entries->size(); ++i)
            out.push_back((*node->entries)[i]);
    for (auto* child : node->children)
        if (child)
            leafByLeaf(child, box, inside, out);
}

// What a frame takes from a walk's visits: the entries without a spawn
// point at their first visit, and every spawn-point visit, in order.
struct Taken
{
    std::vector<Entry*> firsts, spawns;
    explicit Taken(const std::vector<Entry*>& visits)
    {
        std::set<Entry*> seen;
        for (Entry* e : visits)
            if (e->spawnPoint)
                spawns.push_back(e);
            else if (seen.insert(e).second)
                firsts.push_back(e);
    }
};

class OctreeTest : public SceneUtilityTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        resetProcess();
        Application::ResetInstance();
        // The game's scene manager, whose renderable list the walk fills.
        CDuzFactory::s_instance = &customFactory;
        Application::GetInstance()->setDevice(new testsupport::TestDevice(testsupport::nullParams()));
        Device = Application::GetInstance()->getDevice();
        Smgr = Device->getSceneManager();
        Custom = dynamic_cast<CCustomSceneManager*>(Smgr);
        ASSERT_NE(nullptr, Custom);
        CameraManager::clean();
        PhysicAttributes::InitWorld();
        ZA3DAdavi::createVisibilitySets();
        City = node("city", ESNT_EMPTY, Smgr->getRootSceneNode());
    }

    void TearDown() override
    {
        GameObjectManager::Clear();
        SafeDelete(ZA3DAdavi::sceneOcttree);
        ZA3DAdavi::freeGameData(Smgr->getRootSceneNode());
        ZA3DAdavi::deleteVisibilitySets();
        ZA3DAdavi::lightsNodes.clear();
        ZA3DAdavi::sunGlow = nullptr;
        Explosion::s_explosion = nullptr;
        Character::m_bloodSplash = nullptr;
        SpawnPoint::ClearAllSpawnInstances();
        PhysicAttributes::CleanWorld();
        SceneUtilityTest::TearDown();
    }

    // A node under parent (the scene holds it).
    MaterialNode* node(const char* name, ESCENE_NODE_TYPE type, ISceneNode* parent, const Box& box = Box())
    {
        auto* n = new MaterialNode(name, type);
        n->Box = box;
        parent->addChild(n);
        n->drop();
        return n;
    }

    // A mesh node of the city with a box about x, and a set of bodies when
    // bodies > 0.
    MaterialNode* mesh(float x, int bodies = 0, float half = 10)
    {
        MaterialNode* n = node(("mesh" + std::to_string(x)).c_str(), kMesh, City,
                               Box(x - half, -half, -half, x + half, half, half));
        if (bodies > 0)
            n->setGameData(newSet(bodies));
        return n;
    }

    SpawnPoint* spawnPoint(const core::vector3df& at)
    {
        Structs::SpawnPoint record;
        record.position.x = static_cast<s32>(at.X);
        record.position.y = static_cast<s32>(at.Y);
        record.position.z = static_cast<s32>(at.Z);
        auto* point = new SpawnPoint();
        point->Load(record);
        return point;
    }

    void build() { ZA3DAdavi::sceneOcttree = OctTreeAABB::build(City); }

    int bodiesInWorld() const { return PhysicAttributes::s_world->GetBodyCount(); }

    CCustomSceneManager* Custom = nullptr;
    ISceneNode* City = nullptr;
};

const Box kEverywhere(-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f);
const Box kNowhere(5e6f, 5e6f, 5e6f, 6e6f, 6e6f, 6e6f);

} // namespace

TEST_F(OctreeTest, TwentyEntriesGiveOneLeafOnTheOctreesListAndEachSetIsFreedOnce)
{
    std::vector<CollisionBodyDef*> sets;
    for (int i = 0; i < 18; ++i)
        sets.push_back(static_cast<CollisionBodyDef*>(mesh(100.0f * i, i % 2 ? 1 : 0)->getGameData()));
    // A level-of-detail node counts, without what is inside it; the build
    // still gives its inside an entry.
    ISceneNode* lod = node("lod", LODSceneNode::kType, City, Box(0, 0, 0, 5, 5, 5));
    node("inner", kMesh, lod);
    ISceneNodeAnimator* spin = Smgr->createRotationAnimator(core::vector3df(0, 0, 1));
    lod->addAnimator(spin);
    spin->drop();
    build();
    OctTreeAABB* tree = ZA3DAdavi::sceneOcttree;
    ASSERT_NE(nullptr, tree->root);
    EXPECT_EQ(1, tree->nodeCount);
    EXPECT_EQ(1, tree->root->level);
    EXPECT_EQ(tree->entries, tree->root->entries) << "the leaf root keeps the octree's own list";
    ASSERT_EQ(20u, tree->entries->size());
    EXPECT_EQ(19, tree->renderableCount);
    EXPECT_EQ(Box(-10, -10, -10, 1710, 10, 10), tree->root->box);
    for (u32 i = 0; i < 20; ++i)
    {
        const Entry* e = (*tree->entries)[i];
        EXPECT_EQ(nullptr, e->node) << "only billboard groups are shown by the walk";
        EXPECT_EQ(i < 18 ? sets[i] : nullptr, e->bodies);
    }
    for (ISceneNode* n : City->getChildren())
    {
        EXPECT_FALSE(n->isVisible());
        EXPECT_EQ(n != lod, n->GetOption(EOF_FROZEN)) << "frozen unless something animates it";
    }
    for (CollisionBodyDef* set : sets)
        if (set)
        {
            EXPECT_EQ(2, set->m_count) << "the node's count and the entry's";
        }
    // The scene gives its counts back first, then the octree: each set is
    // freed once (ASan sees the rest).
    ZA3DAdavi::freeGameData(City);
    for (CollisionBodyDef* set : sets)
        if (set)
        {
            EXPECT_EQ(1, set->m_count);
        }
    SafeDelete(ZA3DAdavi::sceneOcttree);
    EXPECT_EQ(nullptr, ZA3DAdavi::sceneOcttree);
}

TEST_F(OctreeTest, SplittingAndEntriesAtOnePoint)
{
    struct Case
    {
        const char* what;
        std::vector<Box> points;
        int nodes;
        u32 rootEntries;
    };
    std::vector<Box> same(50, Box(core::vector3df(7, 7, 7)));
    std::vector<Box> corners;
    for (int i = 0; i < 21; ++i)
        corners.push_back(Box(i % 2 ? core::vector3df(100, 100, 100) : core::vector3df(0, 0, 0)));
    // Without a stop these two run to boxes of nothing: 8 or 4 nodes more
    // a level, some forty levels deep.
    std::vector<Box> overlapping(21, Box(0, 0, 0, 100, 100, 100));
    overlapping.push_back(Box(core::vector3df(10, 10, 10)));
    std::vector<Box> faceToFace(21, Box(0, 0, 0, 50, 100, 100));
    faceToFace.push_back(Box(core::vector3df(100, 100, 100)));
    // 22 points at two spots a float's step apart along x: the boxes
    // holding them stop shrinking in x at that step (the centre rounds to
    // one end), never become boxes of nothing, and never part them.
    std::vector<Box> floatSteps{Box(core::vector3df(0, 0, 0)), Box(core::vector3df(100, 100, 100))};
    for (int i = 0; i < 22; ++i)
        floatSteps.push_back(Box(core::vector3df(i % 2 ? std::nextafter(50.0f, 100.0f) : 50.0f, 50, 50)));
    const Case cases[] = {
        {"fifty at one point stay in one leaf", same, 1, 50},
        {"21 at two points split into the two children holding them", corners, 3, 0},
        {"21 boxes over the whole region: no split leaves any out", overlapping, 1, 22},
        {"21 boxes meeting the other half along a face stop at the node limit", faceToFace, -1, 0},
        {"points a float's step apart stop at the level limit", floatSteps, -2, 0},
    };
    for (const Case& c : cases)
    {
        auto* list = new core::array<Entry*>();
        Box box(c.points[0]);
        for (const auto& p : c.points)
        {
            auto* e = new Entry();
            e->box = p;
            list->push_back(e);
            box.addInternalBox(p);
        }
        s32 count = 0;
        // Level 1 would keep the list as the octree's own: build one below.
        auto* root = new OctTreeAABB::OctTreeAABBNode(count, 1, list, 20, box);
        if (c.nodes == -2)
        {
            // The eight nodes meeting at the centre each hold them, a few
            // nodes a level: stopped by depth, well before the node limit.
            EXPECT_GE(count, 32) << c.what;
            EXPECT_LE(count, 16384) << c.what;
        }
        else if (c.nodes < 0)
        {
            // The nodes begun when the limit is reached are finished as leaves.
            EXPECT_GE(count, 65536) << c.what;
            EXPECT_LE(count, 65536 + 7 * 32) << c.what;
        }
        else
        {
            EXPECT_EQ(c.nodes, count) << c.what;
        }
        EXPECT_EQ(c.rootEntries, root->entries ? root->entries->size() : 0u) << c.what;
        std::vector<OctTreeAABB::OctTreeAABBNode*> found;
        leaves(root, found);
        u32 held = 0;
        for (auto* leaf : found)
            held += leaf->entries->size();
        if (c.nodes > 0)
        {
            EXPECT_EQ(c.points.size(), held) << c.what;
        }
        std::set<Entry*> all;
        for (auto* leaf : found)
            for (u32 i = 0; i < leaf->entries->size(); ++i)
                all.insert((*leaf->entries)[i]);
        delete root;
        for (Entry* e : all)
            delete e;
    }
}

TEST_F(OctreeTest, TheWalkGivesWhatTheLeafByLeafWalkGivesAndMissesNothingOnRandomFrusta)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> at(-5000, 5000), size(0, 800);
    for (int i = 0; i < 400; ++i)
    {
        const core::vector3df p(at(rng), at(rng), at(rng) / 10);
        if (i % 4 == 0)
            spawnPoint(p);
        else
            node("m", kMesh, City, Box(p, p + core::vector3df(size(rng), size(rng), size(rng) / 4)));
    }
    build();
    OctTreeAABB* tree = ZA3DAdavi::sceneOcttree;
    ASSERT_NE(nullptr, tree->root);
    EXPECT_GT(tree->nodeCount, 8);
    for (int q = 0; q < 300; ++q)
    {
        core::vector3df a(at(rng) * 1.3f, at(rng) * 1.3f, at(rng) / 8), b(at(rng) * 1.3f, at(rng) * 1.3f, at(rng) / 8);
        Box frustum(a);
        frustum.addInternalPoint(b);
        if (q == 0)
            frustum = kEverywhere;
        else if (q % 3 == 0)
        {
            // Big boxes: whole subtrees inside, others partly.
            frustum.MinEdge -= core::vector3df(3000, 3000, 500);
            frustum.MaxEdge += core::vector3df(3000, 3000, 500);
        }
        std::vector<Entry*> walked;
        tree->walk(frustum, [&walked](Entry* e) { walked.push_back(e); });
        std::set<Entry*> leafWise;
        reachedLeaves(tree->root, frustum, leafWise);
        // What the frame takes is the leaf-by-leaf walk's, in its order;
        // inside the box the flattened lists spare the repeated visits.
        std::vector<Entry*> reference;
        leafByLeaf(tree->root, frustum, false, reference);
        const Taken got(walked), expected(reference);
        EXPECT_EQ(expected.firsts, got.firsts) << "query " << q;
        EXPECT_EQ(expected.spawns, got.spawns) << "query " << q;
        EXPECT_LE(walked.size(), reference.size()) << "query " << q;
        if (q == 0)
        {
            EXPECT_EQ(expected.firsts.size() + expected.spawns.size(), walked.size()) << "no entry visited twice";
            EXPECT_LT(walked.size(), reference.size()) << "entries sit in several leaves";
        }
        // No entry that meets the box is missed.
        for (u32 i = 0; i < tree->entries->size(); ++i)
        {
            Entry* e = (*tree->entries)[i];
            if (e->box.intersectsWithBox(frustum))
            {
                EXPECT_TRUE(leafWise.count(e)) << "query " << q << " entry " << i;
            }
        }
        if (q == 0)
        {
            EXPECT_EQ(tree->entries->size(), leafWise.size());
        }
    }
}

TEST_F(OctreeTest, TheWalkGoesDeeperThanElevenLevels)
{
    // 21 points packed near one corner and one far away: every split keeps
    // the pack in child 0 until it is a few millionths wide.
    for (int i = 0; i < 21; ++i)
        node("p", kMesh, City, Box(core::vector3df(0.00002f * static_cast<float>(i), 0, 0)));
    node("far", kMesh, City, Box(core::vector3df(1, 1, 1)));
    build();
    OctTreeAABB* tree = ZA3DAdavi::sceneOcttree;
    ASSERT_NE(nullptr, tree->root);
    EXPECT_GT(depth(tree->root), 12) << "more levels than a stack of ten would walk";
    std::set<Entry*> walked;
    tree->walk(kEverywhere, [&walked](Entry* e) { walked.insert(e); });
    EXPECT_EQ(22u, walked.size());
    walked.clear();
    tree->walk(Box(0.00039f, -1, -1, 0.00041f, 1, 1), [&walked](Entry* e) { walked.insert(e); });
    EXPECT_EQ(1u, walked.count((*tree->entries)[20]));
    EXPECT_EQ(0u, walked.count((*tree->entries)[21]));
}

TEST_F(OctreeTest, NoEntriesNoTreeAndNoWalk)
{
    build();
    OctTreeAABB* tree = ZA3DAdavi::sceneOcttree;
    EXPECT_EQ(nullptr, tree->root);
    EXPECT_EQ(nullptr, tree->entries);
    EXPECT_EQ(0, tree->nodeCount);
    ISceneNode* light = node("light", ESNT_LIGHT, Smgr->getRootSceneNode());
    ZA3DAdavi::lightsNodes.push_back(light);
    ZA3DAdavi::updateVisibility(16, &kEverywhere);
    EXPECT_TRUE(ZA3DAdavi::VisibleNodes->empty());
    ASSERT_EQ(1u, Custom->getRenderableNodeList().size()) << "the frame's own renderables still come";
    EXPECT_EQ(light, Custom->getRenderableNodeList()[0]);
    // The camera manager's camera gives the box when none is passed.
    ZA3DAdavi::updateVisibility(16);
    EXPECT_EQ(1u, Custom->getRenderableNodeList().size());
}

TEST_F(OctreeTest, ASetInSeveralLeavesGetsItsBodiesOnceAndAgainAfterAMiss)
{
    for (int i = 0; i < 21; ++i)
        mesh(100.0f * static_cast<float>(i));
    // Straddles the middle of the row: it sits in several leaves.
    MaterialNode* wide = mesh(1000, 3, 300);
    CollisionBodyDef* set = static_cast<CollisionBodyDef*>(wide->getGameData());
    build();
    int holding = 0;
    std::vector<OctTreeAABB::OctTreeAABBNode*> all;
    leaves(ZA3DAdavi::sceneOcttree->root, all);
    for (auto* leaf : all)
        for (u32 i = 0; i < leaf->entries->size(); ++i)
            holding += (*leaf->entries)[i]->bodies == set;
    EXPECT_GE(holding, 2);

    const int before = bodiesInWorld();
    struct Frame
    {
        const Box* box;
        bool created;
        int bodies;
    };
    const Frame frames[] = {{&kEverywhere, true, 3}, {&kEverywhere, true, 3}, {&kNowhere, false, 0},
                            {&kNowhere, false, 0},    {&kEverywhere, true, 3}};
    int n = 0;
    for (const Frame& f : frames)
    {
        ZA3DAdavi::updateVisibility(16, f.box);
        EXPECT_EQ(f.created, set->m_bodiesCreated) << "frame " << n;
        EXPECT_EQ(static_cast<u32>(f.bodies), set->m_bodies.size()) << "frame " << n;
        EXPECT_EQ(before + f.bodies, bodiesInWorld()) << "frame " << n;
        EXPECT_EQ(f.bodies ? 1u : 0u, ZA3DAdavi::VisibleNodes->size()) << "frame " << n;
        ++n;
    }
}

TEST_F(OctreeTest, ABillboardGroupIsHiddenOnItsFirstMissAndShownWithItsSubtree)
{
    ISceneNode* street = node("street", ESNT_EMPTY, City);
    // Along the whole row, so in several leaves: still drawn once.
    MaterialNode* group = node("trees", ESNT_EMPTY, street, Box(0, 0, 0, 2000, 5, 5));
    group->Property = "lod=3;billboard=1";
    MaterialNode* tree = node("tree", kMesh, group, Box(0, 0, 0, 10, 10, 10));
    for (int i = 0; i <= 20; ++i)
        mesh(100.0f * static_cast<float>(i));
    build();
    ASSERT_EQ(nullptr, ZA3DAdavi::sceneOcttree->root->entries);
    EXPECT_EQ(Smgr->getRootSceneNode(), group->getParent()) << "the group left the city";
    for (ISceneNode* n : City->getChildren())
    {
        EXPECT_NE(street, n) << "its empty parent is gone";
    }
    EXPECT_EQ(22u, ZA3DAdavi::sceneOcttree->entries->size()) << "the group's children travel with it";
    EXPECT_EQ(group, (*ZA3DAdavi::sceneOcttree->entries)[0]->node);
    EXPECT_FALSE(group->isVisible());
    tree->setVisible(false);

    ZA3DAdavi::updateVisibility(16, &kEverywhere);
    EXPECT_TRUE(group->isVisible());
    EXPECT_TRUE(tree->isVisible());
    const auto& list = Custom->getRenderableNodeList();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(group, list[0]);
    EXPECT_EQ(tree, list[1]);

    ZA3DAdavi::updateVisibility(16, &kNowhere);
    EXPECT_FALSE(group->isVisible()) << "hidden on the first frame that misses it";
    EXPECT_TRUE(Custom->getRenderableNodeList().empty());
    ZA3DAdavi::updateVisibility(16, &kEverywhere);
    EXPECT_TRUE(group->isVisible());
}

TEST_F(OctreeTest, ASpawnPointOnABoundaryTicksOncePerLeaf)
{
    for (int i = 0; i <= 20; ++i)
        mesh(100.0f * static_cast<float>(i), 0, 1);
    node("tall", kMesh, City, Box(0, 0, 0, 1, 10, 10));
    // x on the root's middle (the row spans -1 to 2001), y and z inside one
    // half (-1 to 10): two leaves.
    SpawnPoint* edge = spawnPoint(core::vector3df(1000, 0, 0));
    SpawnPoint* inside = spawnPoint(core::vector3df(300, 0, 0));
    build();
    ASSERT_NE(nullptr, ZA3DAdavi::sceneOcttree->root);
    ASSERT_EQ(nullptr, ZA3DAdavi::sceneOcttree->root->entries);
    const int edgeStart = edge->getCountdown(), insideStart = inside->getCountdown();
    ASSERT_GT(insideStart, 100);
    ZA3DAdavi::updateVisibility(7, &kEverywhere);
    EXPECT_EQ(edgeStart - 14, edge->getCountdown());
    EXPECT_EQ(insideStart - 7, inside->getCountdown());
    ZA3DAdavi::updateVisibility(7, &kNowhere);
    EXPECT_EQ(edgeStart - 14, edge->getCountdown());
}

TEST_F(OctreeTest, TheRenderableListIsRefilledInItsOrder)
{
    MaterialNode* group = node("group", ESNT_EMPTY, City, Box(0, 0, 0, 10, 10, 10));
    group->Property = "billboard=1";
    MaterialNode* leaf = node("leaf", ESNT_BILLBOARD, group);
    // Effects: the explosion and the blood, each a node with a mesh below.
    MaterialNode* explosion = node("explosion", ESNT_EMPTY, Smgr->getRootSceneNode());
    MaterialNode* blast = node("blast", kMesh, explosion);
    MaterialNode* flame = node("flame", ESNT_BILLBOARD, explosion);
    MaterialNode* blood = node("blood", kMesh, Smgr->getRootSceneNode());
    Explosion::s_explosion = explosion;
    Character::m_bloodSplash = blood;
    IBillboardSceneNode* glow = Smgr->addBillboardSceneNode(nullptr);
    ZA3DAdavi::sunGlow = glow;
    ISceneNode* lamp = node("lamp", ESNT_LIGHT, Smgr->getRootSceneNode());
    ZA3DAdavi::lightsNodes.push_back(lamp);
    // Objects in play: a plain one gives its meshes; a hidden one nothing.
    GameObjectManager::Setup();
    const char* objectNames[] = {"car", "hidden"};
    for (const char* name : objectNames)
    {
        ISceneNode* scene = node(name, ESNT_EMPTY, Smgr->getRootSceneNode());
        node((std::string(name) + " body").c_str(), kMesh, scene);
        node((std::string(name) + " sign").c_str(), ESNT_BILLBOARD, scene);
        scene->setVisible(std::string(name) == "car");
        auto* object = new LevelObject();
        object->setSceneNode(scene);
        GameObjectManager::s_gom->Add(object, 0);
    }
    build();

    Custom->getRenderableNodeList().push_back(lamp); // last frame's
    ZA3DAdavi::updateVisibility(16, &kEverywhere);
    std::vector<std::string> journal;
    for (u32 i = 0; i < Custom->getRenderableNodeList().size(); ++i)
    {
        ISceneNode* n = Custom->getRenderableNodeList()[i];
        journal.push_back(n == glow ? std::string("sun glow") : std::string(n->getName()));
    }
    const std::vector<std::string> expected = {"group",    "leaf",  "explosion", "blast", "flame", "blood",
                                               "car body", "sun glow", "blast", "blood", "lamp"};
    EXPECT_EQ(expected, journal);
    EXPECT_TRUE(leaf->isVisible());

    // Hidden effects add nothing.
    explosion->setVisible(false);
    blood->setVisible(false);
    ZA3DAdavi::updateVisibility(16, &kNowhere);
    journal.clear();
    for (u32 i = 0; i < Custom->getRenderableNodeList().size(); ++i)
    {
        ISceneNode* n = Custom->getRenderableNodeList()[i];
        journal.push_back(n == glow ? std::string("sun glow") : std::string(n->getName()));
    }
    EXPECT_EQ((std::vector<std::string>{"car body", "sun glow", "lamp"}), journal);
    (void)blast;
    (void)flame;
}
