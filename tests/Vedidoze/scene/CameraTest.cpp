/*
 * Tests the camera node's matrices, frustum, events and attributes, then the scene manager's
 * culling, timed update and frame drawing. Most tests share a fixture holding one active camera
 * over a fake driver, and fake nodes, animators and the driver append text lines to a journal, so
 * call order is checked by comparing string lists. A registration has to come before a test reads
 * the view or the frustum, since that is when the camera rebuilds them. Scene statistics and the
 * timer are static, so tests that touch them put them back.
 */
#include "io/CAttributes.h"
#include "os/os.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CDummyTransformationSceneNode.h"
#include "scene/CEmptySceneNode.h"
#include "support/FakeVideoDriver.h"
#include "support/SceneTestNodes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace duz;
using namespace duz::scene;
using testsupport::FakeVideoDriver;
using testsupport::JournalAnimator;
using testsupport::JournalSceneNode;
using testsupport::SceneJournal;

namespace
{

// Compares all sixteen elements although the caller lists just the nonzero ones: an element
// missing from the list has to be zero, so a stray value fails too. If an index is listed twice,
// the last entry counts.
void expectCameraMatrixElements(const core::matrix4& m, std::initializer_list<std::pair<int, float>> expected)
{
    for (int i = 0; i < 16; ++i)
    {
        float value = 0.0f;
        for (const auto& e : expected)
            if (e.first == i)
                value = e.second;
        EXPECT_NEAR(value, m[i], 1e-6f) << "element " << i;
    }
}

// A scene over the fake driver with a camera at the origin looking along +z.
class CameraSceneTest : public testing::Test
{
protected:
    // After addChild the manager holds the camera, so the test gives up its own reference at once.
    // The raw Camera pointer stays usable for as long as the manager keeps the node.
    void SetUp() override
    {
        // The counters are static and would otherwise carry over from an earlier test in the same
        // process.
        CSceneManager::resetStats();
        Driver = new FakeVideoDriver();
        Manager = new CSceneManager(Driver, nullptr, nullptr);
        Camera = new CCameraSceneNode(-1, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
        Manager->addChild(Camera);
        Manager->setActiveCamera(Camera);
        Camera->drop();
    }
    void TearDown() override
    {
        // The test still owns the references from its two new calls, so both drops are needed. The
        // manager goes first because it was built on the driver.
        Manager->drop();
        Driver->drop();
        CSceneManager::resetStats();
        os::Timer::reset();
    }

    // Outlives the scene, whose nodes and animators note their ends here.
    SceneJournal journal;
    FakeVideoDriver* Driver = nullptr;
    CSceneManager* Manager = nullptr;
    CCameraSceneNode* Camera = nullptr;
};

} // namespace

// ---- camera numbers ----

TEST(CameraNode, UnattachedPerspectiveAndOrthographicProjections)
{
    CCameraSceneNode* camera = new CCameraSceneNode(1);
    // The defaults can be read back from these numbers. Element 5 is cot(fov / 2) = 1.3763819, and
    // element 0 is that divided by the 4:3 aspect, 1.0322864. With near 1 and far 3000, element 10
    // is 3000 / 2999 = 1.0003334, and element 14 is the same value times -near.
    expectCameraMatrixElements(camera->getProjectionMatrix(),
               {{0, 1.0322864f}, {5, 1.3763819f}, {10, 1.0003334f}, {11, 1.0f}, {14, -1.0003334f}});
    EXPECT_FLOAT_EQ(1.3333334f, camera->getAspectRatio());
    EXPECT_EQ(ESNT_CAMERA, camera->getType());
    EXPECT_EQ(nullptr, camera->clone());

    core::matrix4 any;
    any.setTranslation(core::vector3df(5, 5, 5));
    // A matrix handed in is kept exactly as given, here a plain translation; the flag alone makes
    // the camera orthogonal.
    camera->setProjectionMatrix(any, true);
    EXPECT_TRUE(camera->isOrthogonal());
    EXPECT_TRUE(camera->getProjectionMatrix() == any);
    camera->setAspectRatio(1.5f);
    camera->setNearValue(1);
    camera->setFarValue(101);
    camera->setMAG(10);
    // The setters have replaced the supplied matrix by an orthographic one built from the camera's
    // own values: element 5 is 1 / 10 = 0.1, element 0 is 0.1 / 1.5, element 10 is 1 / (101 - 1) =
    // 0.01, and element 14 is -near times that. Element 15 is 1 and element 11 is 0, as there is
    // no perspective divide.
    expectCameraMatrixElements(camera->getProjectionMatrix(), {{0, 0.06666667f}, {5, 0.1f}, {10, 0.01f}, {14, -0.01f}, {15, 1.0f}});
    camera->drop();
}

// The two orientations are asked for at different moments: the projection's when the camera joins
// a scene with a driver, the view's when it registers. The journal is compared after each step, so
// a call made too early or twice would show.
TEST(CameraNode, AttachingTakesTheTargetsAspectAndTheDriversOrientation)
{
    struct Case
    {
        video::E_ORTHO_ORIENTATION orientation;
        const char* projection;
        const char* view;
    };
    const Case cases[] = {{video::EOO_90, "projectionOrientation 1", "viewOrientation 1"},
                          {video::EOO_270, "projectionOrientation 3", "viewOrientation 3"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.projection);
        SceneJournal calls;
        FakeVideoDriver* driver = new FakeVideoDriver();
        // The orientation has to be set before addChild, because attaching the camera already asks
        // the driver for it.
        driver->reportOrientation3D(c.orientation);
        driver->journalCallsIn(&calls);
        CSceneManager* manager = new CSceneManager(driver, nullptr, nullptr);
        CCameraSceneNode* camera = new CCameraSceneNode(1);
        manager->addChild(camera);
        EXPECT_FLOAT_EQ(1.5f, camera->getAspectRatio());
        EXPECT_EQ((SceneJournal{c.projection}), calls);
        // Emptied so that the next comparison sees only what the registration adds.
        calls.clear();
        camera->OnRegisterSceneNode();
        EXPECT_EQ((SceneJournal{c.view}), calls);
        driver->journalCallsIn(nullptr);
        camera->drop();
        manager->drop();
        driver->drop();
    }
}

TEST_F(CameraSceneTest, LandscapeAspectGivesTheProjectionItsWidth)
{
    EXPECT_FLOAT_EQ(1.5f, Camera->getAspectRatio());
    // Only the horizontal scale depends on the aspect: 1.3763819 / 1.5 is about 0.91759, against
    // 1.0322864 for the unattached 4:3 camera.
    EXPECT_NEAR(1.3763819f / 1.5f, Camera->getProjectionMatrix()[0], 1e-6f);
}

// Looking straight down makes the up vector (0, 1, 0) parallel to the view direction, so their
// cross product is zero and gives no x axis. Registration has to tilt the up vector to get a
// usable view.
TEST_F(CameraSceneTest, StraightDownLookTiltsACopyOfTheUpVector)
{
    Camera->setPosition(core::vector3df(0, 10, 0));
    Camera->setTarget(core::vector3df(0, 0, 0));
    // Brings the absolute position up to date before the view is built. The eye's height of 10
    // comes back as element 14 of the expected view matrix.
    Camera->updateAbsolutePosition(false);
    const core::matrix4 before = Camera->getViewMatrix();
    Camera->OnRegisterSceneNode();
    EXPECT_FALSE(before == Camera->getViewMatrix());
    // With the tilted up vector (0.5, 1, 0): x = up x z = (0, 0, -1),
    // y = z x x = (1, 0, 0), z = (0, -1, 0); the screen's top is world +x.
    expectCameraMatrixElements(Camera->getViewMatrix(), {{1, 1.0f}, {6, -1.0f}, {8, -1.0f}, {14, 10.0f}, {15, 1.0f}});
    // The tilt must not be stored: otherwise the camera would stay rolled after it turns away from
    // the vertical.
    EXPECT_TRUE(Camera->getUpVector().equals(core::vector3df(0, 1, 0)));
}

// setTarget only records the new target. Code that reads the view matrix between setTarget and the
// next registration still gets the old view.
TEST_F(CameraSceneTest, TargetTakesEffectAtTheNextRegistration)
{
    Camera->OnRegisterSceneNode();
    const core::matrix4 view = Camera->getViewMatrix();
    Camera->setTarget(core::vector3df(100, 0, 0));
    EXPECT_TRUE(view == Camera->getViewMatrix());
    Camera->OnRegisterSceneNode();
    EXPECT_FALSE(view == Camera->getViewMatrix());
}

TEST_F(CameraSceneTest, FrustumPlanesAndBox)
{
    Camera->OnRegisterSceneNode();
    const SViewFrustum* f = Camera->getViewFrustum();
    // The plane normals point out of the view volume. With Normal * p + D = 0, the near plane (0,
    // 0, -1) with D = 1 lies at z = 1, and the far plane (0, 0, 1) with D = -3000 lies at z =
    // 3000.
    EXPECT_TRUE(f->planes[SViewFrustum::VF_NEAR_PLANE].Normal.equals(core::vector3df(0, 0, -1)));
    EXPECT_NEAR(1.0f, f->planes[SViewFrustum::VF_NEAR_PLANE].D, 1e-5f);
    EXPECT_TRUE(f->planes[SViewFrustum::VF_FAR_PLANE].Normal.equals(core::vector3df(0, 0, 1)));
    EXPECT_NEAR(-3000.0f, f->planes[SViewFrustum::VF_FAR_PLANE].D, 0.5f);
    // The box starts at the eye, z = 0, and not at the near plane, z = 1. The culling table's case
    // touching at the eye depends on this.
    EXPECT_NEAR(0.0f, f->boundingBox.MinEdge.Z, 1e-5f);
    EXPECT_NEAR(3000.0f, f->boundingBox.MaxEdge.Z, 0.5f);
    // Half width at the far plane: 3000 * aspect / cot(fov / 2).
    EXPECT_NEAR(3000.0f * 1.5f / 1.3763819f, f->boundingBox.MaxEdge.X, 1.0f);
    // The half width comes to about 3269.4, and the box is symmetric about the view axis.
    EXPECT_NEAR(-f->boundingBox.MaxEdge.X, f->boundingBox.MinEdge.X, 1e-2f);
    // The camera node's own bounding box is the box of its whole frustum, so it is far larger than
    // a camera would suggest to code that picks or culls by node boxes.
    EXPECT_TRUE(Camera->getBoundingBox() == f->boundingBox);
}

// The manager passes a user event to the active camera, which offers it to its animators in the
// order they were added. Those that do not receive events are passed over, and the first one that
// absorbs the event ends the walk, so "late" is not asked although it listens.
TEST_F(CameraSceneTest, EventsReachTheAnimatorsThatWantThem)
{
    JournalAnimator* deaf = new JournalAnimator("deaf", &journal);
    JournalAnimator* listening = new JournalAnimator("listening", &journal);
    JournalAnimator* absorbing = new JournalAnimator("absorbing", &journal);
    JournalAnimator* late = new JournalAnimator("late", &journal);
    listening->ReceivesEvents = true;
    absorbing->ReceivesEvents = true;
    absorbing->Absorbs = true;
    late->ReceivesEvents = true;
    for (JournalAnimator* a : {deaf, listening, absorbing, late})
    {
        Camera->addAnimator(a);
        a->drop();
    }
    // Leaves only the lines the event itself causes.
    journal.clear();
    SEvent event{};
    event.EventType = EET_MOUSE_INPUT_EVENT;
    EXPECT_TRUE(Manager->postEventFromUser(event));
    EXPECT_EQ((SceneJournal{"listening event", "absorbing event"}), journal);

    journal.clear();
    // With its input receiver off, the camera refuses the event before any animator hears of it,
    // and the manager reports it as unhandled. Having no active camera gives the same answer
    // below.
    Camera->setInputReceiverEnabled(false);
    EXPECT_FALSE(Manager->postEventFromUser(event));
    EXPECT_TRUE(journal.empty());
    Manager->setActiveCamera(nullptr);
    EXPECT_FALSE(Manager->postEventFromUser(event));
}

// The aspect is written out but not read back, because it belongs to the screen the camera is
// attached to. The stored 9.0 is ignored and 1.5 stays, while the changed ZFar of 500 is taken
// over.
TEST_F(CameraSceneTest, AttributesLeaveTheAspectToTheScreen)
{
    Camera->setTarget(core::vector3df(1, 2, 3));
    Camera->setFOV(1.0f);
    io::CAttributes attributes;
    Camera->serializeAttributes(&attributes, nullptr);
    EXPECT_FLOAT_EQ(1.5f, attributes.getAttributeAsFloat("Aspect"));
    attributes.setAttribute("Aspect", 9.0f);
    attributes.setAttribute("ZFar", 500.0f);
    // Moves the target away from the saved value, so that finding (1, 2, 3) later proves it came
    // from the attributes.
    Camera->setTarget(core::vector3df(0, 0, 0));
    Camera->deserializeAttributes(&attributes, nullptr);
    EXPECT_FLOAT_EQ(1.5f, Camera->getAspectRatio());
    EXPECT_FLOAT_EQ(500.0f, Camera->getFarValue());
    EXPECT_FLOAT_EQ(1.0f, Camera->getFOV());
    EXPECT_TRUE(Camera->getTarget().equals(core::vector3df(1, 2, 3)));
}

// ---- culling ----

TEST_F(CameraSceneTest, CullingTable)
{
    // Builds the view frustum that the culling checks below compare against.
    Camera->OnRegisterSceneNode();
    struct Case
    {
        const char* what;
        core::aabbox3d<f32> box;
        // Column t belongs to types[t] below, so the two arrays have to keep the same order.
        bool culled[5]; // types 0, 1, 2, 4, 8
    };
    // EAC_BOX compares with the frustum's bounding box, EAC_FRUSTUM_BOX with its planes. The box
    // to the side shows the difference: at z = 50 the view is only about 54 wide to each side, so
    // x = 999 is outside the planes, yet the bounding box reaches x = 3269. EAC_FRUSTUM_SPHERE
    // culls none of these cases.
    const Case cases[] = {
        {"in front", core::aabbox3d<f32>(-1, -1, 49, 1, 1, 51), {false, false, false, false, false}},
        {"behind", core::aabbox3d<f32>(-1, -1, -51, 1, 1, -49), {false, true, true, false, true}},
        {"beyond the far plane", core::aabbox3d<f32>(-1, -1, 3500, 1, 1, 3600), {false, true, true, false, true}},
        // Inside the frustum's box but right of the right plane.
        {"to the side", core::aabbox3d<f32>(999, -1, 49, 1001, 1, 51), {false, false, true, false, true}},
        // Touching the frustum box at the camera; wholly before the near plane.
        {"touching at the eye", core::aabbox3d<f32>(-1, -1, -2, 1, 1, 0), {false, false, true, false, false}},
    };
    const E_CULLING_TYPE types[5] = {EAC_OFF, EAC_BOX, EAC_FRUSTUM_BOX, EAC_FRUSTUM_SPHERE, EAC_FRUSTUM_BOX_3};
    JournalSceneNode* node = new JournalSceneNode("n", nullptr, Manager);
    for (const Case& c : cases)
    {
        node->Box = c.box;
        node->SetNodeFlags(0x200);
        for (int t = 0; t < 5; ++t)
        {
            SCOPED_TRACE(std::string(c.what) + ", type " + std::to_string(types[t]));
            node->setAutomaticCulling(types[t]);
            EXPECT_EQ(c.culled[t], Manager->isCulled(node));
        }
        // The overload for a bare box agrees with the node overload for the first two types, but
        // under EAC_FRUSTUM_BOX_3 it keeps every box, even those whose node is culled.
        EXPECT_EQ(c.culled[1], Manager->isCulled(c.box, EAC_BOX));
        EXPECT_EQ(c.culled[2], Manager->isCulled(c.box, EAC_FRUSTUM_BOX));
        EXPECT_FALSE(Manager->isCulled(c.box, EAC_FRUSTUM_BOX_3));
    }

    // Culling off: nodes are never culled, boxes still are.
    node->Box = cases[1].box;
    node->SetNodeFlags(0x200);
    node->setAutomaticCulling(EAC_BOX);
    Manager->disableCulling();
    EXPECT_FALSE(Manager->isCullingEnabled());
    EXPECT_FALSE(Manager->isCulled(node));
    EXPECT_TRUE(Manager->isCulled(cases[1].box, EAC_BOX));
    Manager->enableCulling();
    EXPECT_TRUE(Manager->isCulled(node));

    // No active camera: nothing is culled.
    Manager->setActiveCamera(nullptr);
    EXPECT_FALSE(Manager->isCulled(node));
    EXPECT_FALSE(Manager->isCulled(cases[1].box, EAC_BOX));
    node->drop();
}

// ---- update and the flat lists ----

namespace
{

// Opens the manager's protected lists, its stale flag and its clock to the tests. It is built
// without a driver, which update does not need.
class FlatListSceneManager : public CSceneManager
{
public:
    FlatListSceneManager() : CSceneManager(nullptr, nullptr, nullptr) {}
    std::vector<std::string> renderableNames() const
    {
        std::vector<std::string> names;
        for (u32 i = 0; i < RenderableNodeList.size(); ++i)
            names.push_back(RenderableNodeList[i]->getName());
        return names;
    }
    u32 animatedCount() const { return AnimatedNodeList.size(); }
    bool hierarchyChanged() const { return HierarchyChanged; }
    f32 sceneTime() const { return SceneTime; }
};

// A wall clock that stands still, so the timer cannot move on by itself between setTime and an
// update.
u32 fixedWallClock()
{
    return 0;
}

} // namespace

TEST(SceneUpdate, TimerTimeThenStepsAndTruncation)
{
    os::Timer::reset();
    os::Timer::setRealTimeSource(&fixedWallClock);
    os::Timer::setTime(5000);
    SceneJournal journal;
    FlatListSceneManager* manager = new FlatListSceneManager();
    JournalSceneNode* node = new JournalSceneNode("n", &journal, manager);
    JournalAnimator* animator = new JournalAnimator("a", &journal);
    node->addAnimator(animator);
    animator->drop();

    struct Step
    {
        f32 dt;
        bool timesOnly;
        const char* line;
    };
    // The first step is not added to the clock: the scene takes the timer's 5000 instead. The
    // others add up: 5016, then 5016.9, which is cut to 5016 and not rounded, then 5017. The
    // fraction is therefore kept between updates. With timesOnly set, the animator is given the
    // time but does not animate its node.
    const Step steps[] = {{-123456.0f, false, "a animate n 5000"},
                          {16.0f, false, "a animate n 5016"},
                          {0.9f, true, "a time 5016"},
                          {0.1f, true, "a time 5017"}};
    for (const Step& s : steps)
    {
        // Each update has to produce exactly one line, so the journal starts empty for every step.
        journal.clear();
        manager->update(s.dt, s.timesOnly);
        EXPECT_EQ((SceneJournal{s.line}), journal);
    }

    FlatListSceneManager* small = new FlatListSceneManager();
    // On a new manager an ordinary step counts from zero, although the timer still stands at 5000,
    // and the scene time keeps its fraction.
    small->update(2.9f, false);
    EXPECT_FLOAT_EQ(2.9f, small->sceneTime());
    small->drop();

    node->drop();
    manager->drop();
    // The timer is static; without this, later tests would run on the frozen clock.
    os::Timer::reset();
}

// Empty nodes, dummy transformation nodes, COLLADA nodes and nested managers are left out of the
// renderable list, but the walk still goes down through them. Their drawable children appear in
// tree order.
TEST(SceneUpdate, FlatListsSkipGroupingNodesAndFollowTheHierarchy)
{
    FlatListSceneManager* manager = new FlatListSceneManager();
    CEmptySceneNode* empty = new CEmptySceneNode(manager, manager, 1);
    empty->setName("empty");
    JournalSceneNode* underEmpty = new JournalSceneNode("under empty", nullptr, empty);
    CDummyTransformationSceneNode* dummy = new CDummyTransformationSceneNode(2);
    manager->addChild(dummy);
    JournalSceneNode* collada = new JournalSceneNode("collada", nullptr, dummy);
    // Only the reported type changes; it is enough to have this node treated as a grouping node.
    collada->Type = ESNT_COLLADA_NODE;
    JournalSceneNode* underCollada = new JournalSceneNode("under collada", nullptr, collada);
    CSceneManager* nested = new CSceneManager(nullptr, nullptr, nullptr);
    manager->addChild(nested);

    EXPECT_TRUE(manager->hierarchyChanged());
    manager->update(0, false);
    EXPECT_FALSE(manager->hierarchyChanged());
    EXPECT_EQ((std::vector<std::string>{"under empty", "under collada"}), manager->renderableNames());
    EXPECT_EQ(0u, manager->animatedCount());

    // Adding an animator or a child marks the lists stale; the next update
    // rebuilds them before animating.
    JournalAnimator* animator = new JournalAnimator("a", nullptr);
    underEmpty->addAnimator(animator);
    animator->drop();
    JournalSceneNode* late = new JournalSceneNode("late", nullptr, manager);
    EXPECT_TRUE(manager->hierarchyChanged());
    // Even an update that only passes times rebuilds the lists, so "late" appears and the animated
    // count goes from 0 to 1.
    manager->update(0, true);
    EXPECT_EQ((std::vector<std::string>{"under empty", "under collada", "late"}), manager->renderableNames());
    EXPECT_EQ(1u, manager->animatedCount());

    // These drops give up the references the test got from new. The tree still holds its nodes
    // until the manager goes, so the manager is dropped last.
    for (IReferenceCounted* o : std::initializer_list<IReferenceCounted*>{
             empty, underEmpty, dummy, collada, underCollada, nested, late})
        o->drop();
    manager->drop();
}

// ---- drawing a frame ----

TEST_F(CameraSceneTest, FrameDrawsThePassesInOrder)
{
    // With room for one light, only the nearer of the two registered lights may be rendered.
    Driver->setMaximalLightCount(1);
    Camera->setPosition(core::vector3df(0, 0, 0));

    // Adds a node that registers for the given passes. The returned pointer is borrowed: the
    // manager holds the node, the test does not.
    auto add = [&](const char* name, std::initializer_list<E_SCENE_NODE_RENDER_PASS> passes,
                   core::vector3df position) {
        JournalSceneNode* node = new JournalSceneNode(name, &journal, Manager);
        node->RegisterPasses = passes;
        node->setPosition(position);
        node->drop();
        return node;
    };
    add("transparent", {ESNRP_TRANSPARENT}, core::vector3df(0, 0, 50));
    add("farLight", {ESNRP_LIGHT}, core::vector3df(0, 0, 90));
    add("nearLight", {ESNRP_LIGHT}, core::vector3df(0, 0, 10));
    add("shadow", {ESNRP_SHADOW}, core::vector3df(0, 0, 50));
    // Naming the pass twice queues the node twice, and it is then rendered twice.
    add("solid", {ESNRP_SOLID, ESNRP_SOLID}, core::vector3df(0, 0, 50));
    add("behind", {ESNRP_SOLID}, core::vector3df(0, 0, -50));
    add("sky", {ESNRP_SKY_BOX}, core::vector3df(0, 0, 0));
    JournalSceneNode* doomed = add("doomed", {}, core::vector3df(0, 0, 0));
    // Queued nodes live on until the end of the frame: "doomed" still registers, and its
    // destruction is the last line of the journal.
    Manager->addToDeletionQueue(doomed);
    Manager->update(0, false);

    // Driver and nodes write to the same journal, which makes the order between their calls
    // visible. The driver joins only now, so nothing it did during setup is noted.
    Driver->journalCallsIn(&journal);
    Manager->drawAll();
    Driver->journalCallsIn(nullptr);

    // The active camera builds its view first; as a member of the flat list
    // it registers (and builds its view) once more.
    ASSERT_GE(journal.size(), 2u);
    EXPECT_EQ("viewOrientation 0", journal[1]);
    EXPECT_EQ(2, std::count(journal.begin(), journal.end(), "viewOrientation 0"));
    journal.erase(std::remove(journal.begin(), journal.end(), "viewOrientation 0"), journal.end());
    // All nodes register before anything is drawn, and the passes then run as lights, sky, solid,
    // shadow, transparent, whatever the order of adding. "farLight" and "behind" register but do
    // not render: the first exceeds the light limit, the second is culled.
    const SceneJournal expected = {
        "setOption 64 0",
        "transparent register",
        "farLight register",
        "nearLight register",
        "shadow register",
        "solid register",
        "behind register",
        "sky register",
        "doomed register",
        "setTransform 2",
        "setTransform 0",
        "deleteAllDynamicLights",
        "setAmbientLight",
        "nearLight render 1",
        "sky render 2",
        "setOption 256 1",
        "solid render 4",
        "solid render 4",
        "setOption 256 0",
        "shadow render 5",
        "drawStencilShadow",
        "transparent render 6",
        "doomed destroyed",
    };
    EXPECT_EQ(expected, journal);

    io::IAttributes* p = Manager->getParameters();
    // Results are published in the manager's parameters. The calls below also include the
    // transparent node, which makes ten; "doomed" registers for no pass and adds none.
    EXPECT_EQ(2, p->getAttributeAsInt("drawn"));
    // The camera twice, lights, shadow, two solids, the one behind, the sky.
    EXPECT_EQ(10, p->getAttributeAsInt("calls"));
    // The second camera registration and the culled solid.
    EXPECT_EQ(2, p->getAttributeAsInt("culled"));
    // The static counters are back at zero once the frame's figures are published, and outside a
    // frame there is neither a current pass nor a current node.
    EXPECT_EQ(0u, CSceneManager::Stats.Calls);
    EXPECT_EQ(ESNRP_NONE, Manager->getSceneNodeRenderPass());
    EXPECT_EQ(nullptr, Manager->getCurrentRenderedNode());

    // A frame without shadow entries draws no stencil shadow; the option
    // for transparent depth writes follows the parameter.
    journal.clear();
    Manager->getParameters()->setAttribute("Allow_ZWrite_On_Transparent", true);
    Driver->journalCallsIn(&journal);
    Manager->drawAll(Camera);
    Driver->journalCallsIn(nullptr);
    EXPECT_EQ("setOption 64 1", journal.front());
    EXPECT_EQ(journal.end(), std::find(journal.begin(), journal.end(), "drawStencilShadow"));
    EXPECT_NE(journal.end(), std::find(journal.begin(), journal.end(), "setTransform 2"));
    // The figures are replaced with each frame and not summed: the 2 from the first frame becomes
    // 0 here.
    EXPECT_EQ(0, p->getAttributeAsInt("drawn"));
}

// Without a driver, drawAll returns before registration: the node notes nothing, and the frame
// statistics are not even created in the parameters.
TEST(SceneFrame, WithoutADriverNothingHappens)
{
    CSceneManager::resetStats();
    SceneJournal journal;
    CSceneManager* manager = new CSceneManager(nullptr, nullptr, nullptr);
    JournalSceneNode* node = new JournalSceneNode("n", &journal, manager);
    node->RegisterPasses = {ESNRP_SOLID};
    manager->drawAll();
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(manager->getParameters()->existsAttribute("drawn"));
    node->drop();
    manager->drop();
}
