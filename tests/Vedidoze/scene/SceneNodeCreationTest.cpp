/*
 * Checks how scene nodes and animators come into being, through the manager's add operations and
 * through registered factories, and how lookups and the deletion queue treat them afterwards. A
 * node that is added belongs to its parent and is merely lent to the caller, so a count of 1 is
 * the normal result. An animator from a factory differs: the caller gets a reference of its own
 * and must drop it. Two small factories that answer to changeable names show which of several
 * registered factories is asked first.
 */
#include "StockNodeScene.h"

#include "scene/CDefaultSceneNodeAnimatorFactory.h"
#include "scene/CDefaultSceneNodeFactory.h"
#include "scene/IBillboardSceneNode.h"
#include "scene/IDummyTransformationSceneNode.h"
#include "scene/ILightSceneNode.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneNodeAnimatorFactory.h"
#include "scene/ISceneNodeFactory.h"
#include "support/SceneTestNodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace duz;
using namespace duz::scene;
using testsupport::JournalAnimator;
using testsupport::SceneJournal;

namespace
{

// Adds nothing to its base, from which the tests take Manager, Camera and drawFrame.
class SceneNodeCreationTest : public testsupport::StockNodeScene
{
};

// A node factory that knows one type under its own name and makes empty
// nodes for it.
class NamingNodeFactory : public ISceneNodeFactory
{
public:
    // The manager is stored without a grab. It holds the factory once that is registered, so a
    // counted reference back would keep both alive forever.
    NamingNodeFactory(ISceneManager* manager, const c8* name) : Manager(manager), Name(name) {}
    ISceneNode* addSceneNode(ESCENE_NODE_TYPE type, ISceneNode* parent) override
    {
        // Asked for a cube, it makes an empty node with id 77, so a test can tell this factory's
        // nodes from stock cubes.
        return type == ESNT_CUBE ? Manager->addEmptySceneNode(parent, 77) : nullptr;
    }
    ISceneNode* addSceneNode(const c8* typeName, ISceneNode* parent) override
    {
        // The null test must come first, since a std::string cannot be compared with a null
        // pointer. The comparison respects case.
        return typeName && Name == typeName ? addSceneNode(ESNT_CUBE, parent) : nullptr;
    }
    u32 getCreatableSceneNodeTypeCount() const override { return 1; }
    ESCENE_NODE_TYPE getCreateableSceneNodeType(u32 index) const override
    {
        // Just index 0 is valid; beyond it the type is unknown and the name is null, the same
        // convention the default factory's table follows.
        return index == 0 ? ESNT_CUBE : ESNT_UNKNOWN;
    }
    const c8* getCreateableSceneNodeTypeName(u32 index) const override { return index == 0 ? Name.c_str() : nullptr; }
    const c8* getCreateableSceneNodeTypeName(ESCENE_NODE_TYPE type) const override
    {
        return type == ESNT_CUBE ? Name.c_str() : nullptr;
    }
    ISceneManager* Manager;
    // Public, and read afresh on each request, so a test can rename the factory after registering
    // it.
    std::string Name;
};

// An animator factory that makes journal animators for the rotation type,
// under its own name, and attaches them as the default factory does.
class JournalAnimatorFactory : public ISceneNodeAnimatorFactory
{
public:
    JournalAnimatorFactory(SceneJournal* journal, const c8* name) : Journal(journal), Name(name) {}
    ISceneNodeAnimator* createSceneNodeAnimator(ESCENE_NODE_ANIMATOR_TYPE type, ISceneNode* target) override
    {
        if (type != ESNAT_ROTATION)
            return nullptr;
        // The new animator starts with one reference, which goes to the caller; attaching it to a
        // target adds a second one for the node. Without a target the caller is the sole holder.
        JournalAnimator* animator = new JournalAnimator("made", Journal);
        if (target)
            target->addAnimator(animator);
        return animator;
    }
    ISceneNodeAnimator* createSceneNodeAnimator(const c8* typeName, ISceneNode* target) override
    {
        return typeName && Name == typeName ? createSceneNodeAnimator(ESNAT_ROTATION, target) : nullptr;
    }
    u32 getCreatableSceneNodeAnimatorTypeCount() const override { return 1; }
    ESCENE_NODE_ANIMATOR_TYPE getCreateableSceneNodeAnimatorType(u32) const override { return ESNAT_ROTATION; }
    const c8* getCreateableSceneNodeAnimatorTypeName(u32 index) const override
    {
        return index == 0 ? Name.c_str() : nullptr;
    }
    const c8* getCreateableSceneNodeAnimatorTypeName(ESCENE_NODE_ANIMATOR_TYPE type) const override
    {
        return type == ESNAT_ROTATION ? Name.c_str() : nullptr;
    }
    SceneJournal* Journal;
    std::string Name;
};

} // namespace

// A null parent stands for the manager itself, as the first lines show. The nodes of the table are
// then put under one group, where parent, manager and reference count are checked alike.
TEST_F(SceneNodeCreationTest, AddOperationsAttachAndLendTheirNodes)
{
    ISceneNode* group = Manager->addEmptySceneNode(nullptr, 5);
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(Manager, group->getParent());
    EXPECT_EQ(1, group->getReferenceCount());

    struct Case
    {
        const char* name;
        ISceneNode* node;
        ESCENE_NODE_TYPE type;
    };
    // The nodes are made while this table is being initialised, so the group already has its six
    // children when the loop starts. The final true in the mesh row asks for a node even though
    // there is no mesh.
    const Case cases[] = {
        {"dummy", Manager->addDummyTransformationSceneNode(group, 1), ESNT_DUMMY_TRANSFORMATION},
        {"mesh without a mesh, asked for", Manager->addMeshSceneNode(nullptr, group, 2, {}, {}, {1, 1, 1}, true),
         ESNT_MESH},
        {"light", Manager->addLightSceneNode(group, {0, 0, 5}, video::SColorf(1, 0, 0), 20.0f, 3), ESNT_LIGHT},
        {"billboard", Manager->addBillboardSceneNode(group, {4, 4}, {0, 0, 5}, 4), ESNT_BILLBOARD},
        {"cube", Manager->addCubeSceneNode(2.0f, group, 5), ESNT_CUBE},
        {"sphere", Manager->addSphereSceneNode(3.0f, 12, group, 6), ESNT_SPHERE},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        ASSERT_NE(nullptr, k.node);
        EXPECT_EQ(k.type, k.node->getType());
        EXPECT_EQ(group, k.node->getParent());
        EXPECT_EQ(Manager, k.node->getSceneManager());
        EXPECT_EQ(1, k.node->getReferenceCount());
    }
    // Without that final argument a null mesh yields no node, so the group still counts six
    // children and not seven.
    EXPECT_EQ(nullptr, Manager->addMeshSceneNode(nullptr, group));
    EXPECT_EQ(6u, group->getChildren().size());
}

// The active camera holds one reference on top of the one from its parent. Each new camera takes
// over that extra reference, and the one before it falls back from 2 to 1 but stays in the tree.
TEST_F(SceneNodeCreationTest, ANewCameraBecomesActiveAndTheOldStaysInTheTree)
{
    ICameraSceneNode* first = Camera;
    ICameraSceneNode* second = Manager->addCameraSceneNode(nullptr, {0, 0, -5}, {0, 0, 0}, 9);
    EXPECT_EQ(second, Manager->getActiveCamera());
    EXPECT_EQ(Manager, first->getParent());
    EXPECT_EQ(1, first->getReferenceCount());
    EXPECT_EQ(2, second->getReferenceCount());

    ISceneNode* target = Manager->addEmptySceneNode();
    ICameraSceneNode* tracker = Manager->addCameraSceneNodeTargetTraker(nullptr, {1, 1, 1}, target, 10);
    EXPECT_EQ(tracker, Manager->getActiveCamera());
    EXPECT_EQ(target, tracker->getTargetNode());
    EXPECT_EQ(1, second->getReferenceCount());
}

// The tree has "alpha" (11) with "beta" (12) below it, and an unnamed cube (13) beside "alpha". A
// start node limits a search to itself and its descendants.
TEST_F(SceneNodeCreationTest, LookupsFromTheRootOrAStartNode)
{
    ISceneNode* a = Manager->addEmptySceneNode(nullptr, 11);
    a->setName("alpha");
    ISceneNode* b = Manager->addCubeSceneNode(1.0f, a, 12);
    b->setName("beta");
    ISceneNode* c = Manager->addCubeSceneNode(1.0f, nullptr, 13);

    // Node names match without regard to case, unlike the type names known to the factories.
    EXPECT_EQ(b, Manager->getSceneNodeFromName("BETA"));
    EXPECT_EQ(nullptr, Manager->getSceneNodeFromName("beta", c));
    EXPECT_EQ(b, Manager->getSceneNodeFromId(12));
    EXPECT_EQ(c, Manager->getSceneNodeFromId(13));
    EXPECT_EQ(nullptr, Manager->getSceneNodeFromId(13, a));
    EXPECT_EQ(b, Manager->getSceneNodeFromType(ESNT_CUBE));
    // The start node takes part in its own search, so ESNT_ANY answers it at once; without a start
    // node that is the manager.
    EXPECT_EQ(a, Manager->getSceneNodeFromType(ESNT_ANY, a));
    EXPECT_EQ(Manager, Manager->getSceneNodeFromType(ESNT_ANY));

    core::array<ISceneNode*> cubes;
    // Put in beforehand to show that results are appended to the array and do not replace what it
    // holds: a, then b, then c.
    cubes.push_back(a);
    Manager->getSceneNodesFromType(ESNT_CUBE, cubes);
    ASSERT_EQ(3u, cubes.size());
    EXPECT_EQ(b, cubes[1]);
    EXPECT_EQ(c, cubes[2]);
}

TEST_F(SceneNodeCreationTest, ANodeQueuedTwiceIsRemovedOnceAndDroppedTwice)
{
    ISceneNode* node = Manager->addEmptySceneNode();
    node->grab();
    Manager->addToDeletionQueue(node);
    Manager->addToDeletionQueue(node);
    Manager->addToDeletionQueue(nullptr);
    // One reference from the parent, one from the grab above and one for each of the two queue
    // entries; the null added none.
    EXPECT_EQ(4, node->getReferenceCount());
    Manager->clearDeletionList();
    // Removal gives up the parent's reference and each queue entry drops its own, so 4 falls to 1.
    // The test's grab is what keeps the node readable here.
    EXPECT_EQ(nullptr, node->getParent());
    EXPECT_EQ(1, node->getReferenceCount());
    node->drop();

    // drawAll empties the queue at the end of the frame.
    ISceneNode* other = Manager->addEmptySceneNode();
    Manager->addToDeletionQueue(other);
    drawFrame();
    // This was the last empty node left in the tree, so finding none shows that the frame removed
    // it.
    EXPECT_EQ(nullptr, Manager->getSceneNodeFromType(ESNT_EMPTY));
}

// Fixes the order and spelling of the stock type names, then checks which of them the manager can
// turn into nodes and how a second factory takes precedence.
TEST_F(SceneNodeCreationTest, DefaultNodeFactoryTable)
{
    ASSERT_EQ(1u, Manager->getRegisteredSceneNodeFactoryCount());
    CDefaultSceneNodeFactory* factory = static_cast<CDefaultSceneNodeFactory*>(Manager->getDefaultSceneNodeFactory());
    ASSERT_NE(nullptr, factory);
    const char* names[19] = {"cube",  "sphere", "text",   "waterSurface",        "terrain", "skyBox",
                             "shadowVolume", "octTree", "mesh", "light", "empty", "dummyTransformation",
                             "camera", "billBoard", "animatedMesh", "particleSystem", "cameraMaya", "cameraFPS",
                             "volumeLight"};
    ASSERT_EQ(19u, factory->getCreatableSceneNodeTypeCount());
    for (u32 i = 0; i < 19; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(names[i], factory->getCreateableSceneNodeTypeName(i));
        // Index, type and name must lead to one another in each direction, so an entry added to
        // one table but not the other would show here.
        EXPECT_EQ(factory->getCreateableSceneNodeType(i), factory->getTypeFromName(names[i]));
        EXPECT_STREQ(names[i], factory->getCreateableSceneNodeTypeName(factory->getCreateableSceneNodeType(i)));
    }
    EXPECT_EQ(ESNT_UNKNOWN, factory->getTypeFromName("Cube"));
    // Index 19 is one past the last entry and must be answered without reading beyond the table.
    EXPECT_EQ(ESNT_UNKNOWN, factory->getCreateableSceneNodeType(19));
    EXPECT_EQ(nullptr, factory->getCreateableSceneNodeTypeName(19u));

    // The first three names are in the table and still yield no node when made by name alone;
    // "Cube" fails because case matters.
    for (const char* refused : {"text", "waterSurface", "shadowVolume", "Cube"})
        EXPECT_EQ(nullptr, Manager->addSceneNode(refused)) << refused;
    for (const char* made :
         {"cube", "sphere", "mesh", "light", "empty", "dummyTransformation", "billBoard", "skyBox", "volumeLight"})
    {
        ISceneNode* node = Manager->addSceneNode(made);
        ASSERT_NE(nullptr, node) << made;
        EXPECT_EQ(Manager, node->getParent());
        EXPECT_STREQ(made, Manager->getSceneNodeTypeName(node->getType()));
    }
    // Kept apart from the list above because creating a camera also changes the active one.
    ISceneNode* camera = Manager->addSceneNode("camera");
    EXPECT_EQ(camera, Manager->getActiveCamera());

    // A later factory's name wins; its nodes come first.
    NamingNodeFactory* mine = new NamingNodeFactory(Manager, "cube");
    Manager->registerSceneNodeFactory(mine);
    Manager->registerSceneNodeFactory(nullptr);
    // Renamed after registration: "box" is found below, so the manager asks the factory at each
    // lookup and keeps no copy of its names.
    mine->Name = "box";
    mine->drop();
    // The stock factory and this one; registering null added nothing.
    EXPECT_EQ(2u, Manager->getRegisteredSceneNodeFactoryCount());
    EXPECT_STREQ("box", Manager->getSceneNodeTypeName(ESNT_CUBE));
    // Id 77 proves that the node came from the second factory, as the stock one does not know
    // "box".
    EXPECT_EQ(77, Manager->addSceneNode("box")->getID());
    EXPECT_EQ(nullptr, Manager->getSceneNodeFactory(5));
}

// Does for animators what the test before does for nodes, and then follows the ownership of an
// animator made for a target.
TEST_F(SceneNodeCreationTest, DefaultAnimatorFactoryTableAndAttachingThroughAFactory)
{
    CDefaultSceneNodeAnimatorFactory* factory =
        static_cast<CDefaultSceneNodeAnimatorFactory*>(Manager->getDefaultSceneNodeAnimatorFactory());
    ASSERT_NE(nullptr, factory);
    const char* names[9] = {"flyCircle", "flyStraight",       "followSpline", "rotation", "texture",
                            "deletion",  "collisionResponse", "cameraFPS",    "cameraMaya"};
    ASSERT_EQ(9u, factory->getCreatableSceneNodeAnimatorTypeCount());
    for (u32 i = 0; i < 9; ++i)
    {
        EXPECT_STREQ(names[i], factory->getCreateableSceneNodeAnimatorTypeName(i));
        // The position in the table equals the numeric value of the type, so names and enum values
        // must be kept in the same order.
        EXPECT_EQ(static_cast<ESCENE_NODE_ANIMATOR_TYPE>(i), factory->getTypeFromName(names[i]));
    }
    EXPECT_EQ(ESNAT_UNKNOWN, factory->getCreateableSceneNodeAnimatorType(9));
    EXPECT_EQ(nullptr, factory->getCreateableSceneNodeAnimatorTypeName(9u));
    EXPECT_EQ(ESNAT_UNKNOWN, factory->getTypeFromName("Rotation"));

    ISceneNode* node = Manager->addEmptySceneNode();
    EXPECT_EQ(nullptr, factory->createSceneNodeAnimator("Rotation", node));
    EXPECT_EQ(nullptr, factory->createSceneNodeAnimator(static_cast<ESCENE_NODE_ANIMATOR_TYPE>(9), node));
    // Neither refused request may leave anything attached to the node.
    EXPECT_TRUE(node->getAnimators().empty());

    // The first registered factory names a type; a factory's animator is
    // attached to its target and also handed to the caller.
    SceneJournal journal;
    JournalAnimatorFactory* mine = new JournalAnimatorFactory(&journal, "spin");
    Manager->registerSceneNodeAnimatorFactory(mine);
    mine->drop();
    // The stock name is answered although a later factory calls the type "spin". For nodes it is
    // the other way round, where the later "box" wins.
    EXPECT_STREQ("rotation", Manager->getAnimatorTypeName(ESNAT_ROTATION));
    // Index 0 is the stock factory, so the one just registered is at 1.
    ISceneNodeAnimator* animator = Manager->getSceneNodeAnimatorFactory(1)->createSceneNodeAnimator("spin", node);
    ASSERT_NE(nullptr, animator);
    // One reference belongs to the node and one to the caller, who gives it up two lines below.
    EXPECT_EQ(2, animator->getReferenceCount());
    EXPECT_EQ(1u, node->getAnimators().size());
    animator->drop();
    // The animator was given the address of the local journal, so the node that holds it is
    // removed while the journal still exists.
    node->remove();
}

namespace
{

// Shows how much storage the deletion queue holds.
class DeletionQueueManager : public CSceneManager
{
public:
    DeletionQueueManager() : CSceneManager(nullptr, nullptr, nullptr) {}
    // Storage reserved by the array, as opposed to the number of entries in use, which queueLength
    // gives.
    u32 queueCapacity() const { return DeletionList.allocated_size(); }
    u32 queueLength() const { return DeletionList.size(); }
};

} // namespace

// Clearing must free the queue's memory and not merely set its length to zero, so that one large
// batch of deletions does not keep its storage.
TEST(SceneDeletionQueue, ClearingReleasesTheQueuesStorage)
{
    DeletionQueueManager* manager = new DeletionQueueManager();
    for (int i = 0; i < 40; ++i)
        manager->addToDeletionQueue(manager->addEmptySceneNode());
    EXPECT_EQ(40u, manager->queueLength());
    // At least 40 and not exactly 40, because a growing array may reserve more than it needs.
    EXPECT_GE(manager->queueCapacity(), 40u);
    manager->clearDeletionList();
    EXPECT_EQ(0u, manager->queueLength());
    EXPECT_EQ(0u, manager->queueCapacity());
    // The nodes themselves have left the tree too, so the queue was carried out and not just
    // discarded.
    EXPECT_TRUE(manager->getChildren().empty());
    manager->drop();
}
