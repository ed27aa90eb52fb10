// The city's scene manager and its low-resolution twin over the common GL
// driver and the recording GL: the frame's passes and depth ranges, what
// registers, time, the batch compile (what it keeps and removes, and the
// references it gives back) and the low-resolution draw with the borrowed
// camera.
#include "World/CCustomSceneManager.h"
#include "World/CLowResCitySceneManager.h"

#include "Vedidoze/batch/BatchTestSupport.h"
#include "support/SceneTestNodes.h"

#include "scene/CBatchSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/ILightSceneNode.h"

#include <algorithm>

using namespace duz;
using namespace duz::scene;
using testsupport::JournalSceneNode;
using testsupport::SceneJournal;

namespace
{

typedef std::vector<std::string> CityLines;

class CitySceneFixture : public batchtest::BatchFixture
{
protected:
    void SetUp() override
    {
        BatchFixture::SetUp();
        City = new CCustomSceneManager(driver, nullptr, nullptr, nullptr, nullptr);
        // The batch fixture's helpers make their nodes in Manager, and it
        // drops it.
        Manager = City;
        // The depth-range calls join the nodes' journal, in order.
        rec.setHook([this](const testsupport::GLCall& c) {
            if (c.name == "glDepthRangef")
                Journal.push_back(c.text());
        });
    }
    void TearDown() override
    {
        rec.setHook(nullptr);
        City = nullptr;
        BatchFixture::TearDown();
    }

    // A journalling node under parent (the root when null), registering for
    // the given passes when its turn comes; listed when asked.
    JournalSceneNode* node(const char* name, std::vector<E_SCENE_NODE_RENDER_PASS> passes, ISceneNode* parent = nullptr,
                           bool listed = true)
    {
        JournalSceneNode* n = new JournalSceneNode(name, &Journal);
        n->RegisterPasses = passes;
        (parent ? parent : City->getRootSceneNode())->addChild(n);
        n->drop();
        if (listed)
            City->getRenderableNodeList().push_back(n);
        return n;
    }

    void draw()
    {
        driver->beginScene();
        City->drawAll(nullptr);
        driver->endScene();
    }

    s32 drawn() { return City->getParameters()->getAttributeAsInt("drawn"); }

    // The journal's lines that contain text, in order.
    CityLines lines(const std::string& text) const
    {
        CityLines out;
        for (const std::string& l : Journal)
            if (l.find(text) != std::string::npos)
                out.push_back(l);
        return out;
    }

    CCustomSceneManager* City = nullptr;
    SceneJournal Journal;
};

const std::string kCityDepth = "glDepthRangef(0, 0.8)";
const std::string kSkyDepth = "glDepthRangef(0, 1)";

} // namespace

TEST_F(CitySceneFixture, aFrameDrawsEveryPassWithTheSkyAloneInTheFullDepthRange)
{
    node("glass", {ESNRP_TRANSPARENT});
    node("shade", {ESNRP_SHADOW});
    node("sky", {ESNRP_SKY_BOX});
    node("wall", {ESNRP_SOLID});
    node("lamp", {ESNRP_LIGHT});
    node("eye", {ESNRP_CAMERA});
    Journal.clear();
    draw();
    EXPECT_EQ(Journal, (CityLines{kCityDepth, "glass register", "shade register", "sky register", "wall register",
                                  "lamp register", "eye register", "eye render 0 (not current)",
                                  "lamp render 1 (not current)", "wall render 4 (not current)", kSkyDepth,
                                  "sky render 2 (not current)", kCityDepth, "shade render 5 (not current)",
                                  "glass render 6 (not current)"}));
    // Only solid entries count as drawn; the pass is none again.
    EXPECT_EQ(drawn(), 1);
    EXPECT_EQ(City->getSceneNodeRenderPass(), ESNRP_NONE);
}

TEST_F(CitySceneFixture, onlyListedNodesRegisterAndANodeListedTwiceRegistersTwice)
{
    JournalSceneNode* wall = node("wall", {ESNRP_SOLID});
    node("unlisted", {ESNRP_SOLID}, nullptr, false);
    // A listed node's children do not register through it.
    node("child", {ESNRP_SOLID}, wall, false);
    City->getRenderableNodeList().push_back(wall);
    draw();
    EXPECT_EQ(lines("register"), (CityLines{"wall register", "wall register"}));
    EXPECT_EQ(lines("render").size(), 2u);
    EXPECT_EQ(drawn(), 2);
}

TEST_F(CitySceneFixture, anEmptyListStillRunsTheCameraPassAndSetsDrawnToNothing)
{
    node("wall", {ESNRP_SOLID});
    draw();
    ASSERT_EQ(drawn(), 1);
    City->getRenderableNodeList().set_used(0);
    ICameraSceneNode* camera = City->addCameraSceneNode(nullptr, core::vector3df(5, 6, 7), core::vector3df(5, 6, 100));
    City->getRootSceneNode()->OnAnimate(0);
    Journal.clear();
    draw();
    EXPECT_EQ(drawn(), 0);
    // The sky's depth range is set even when there is no sky.
    EXPECT_EQ(Journal, (CityLines{kCityDepth, kSkyDepth, kCityDepth}));
    // The camera pass handed the camera's matrices to the driver.
    EXPECT_EQ(driver->getTransform(video::ETS_VIEW), camera->getViewMatrix());
    EXPECT_EQ(driver->getTransform(video::ETS_PROJECTION), camera->getProjectionMatrix());
}

TEST_F(CitySceneFixture, solidEntriesAreSortedByMaterialThenByVertexCount)
{
    video::SMaterial shiny = batchMaterial(video::EMT_SOLID, 5.0f);
    video::SMaterial plain = batchMaterial(video::EMT_SOLID, 0.0f);
    JournalSceneNode* big = node("big", {ESNRP_SOLID});
    JournalSceneNode* bright = node("bright", {ESNRP_SOLID});
    JournalSceneNode* small = node("small", {ESNRP_SOLID});
    big->Material = &plain;
    big->VertexCount = 90;
    bright->Material = &shiny;
    small->Material = &plain;
    small->VertexCount = 10;
    draw();
    const bool shinyFirst = shiny < plain;
    EXPECT_EQ(lines("render"), shinyFirst ? (CityLines{"bright render 4 (not current)", "small render 4 (not current)",
                                                       "big render 4 (not current)"})
                                          : (CityLines{"small render 4 (not current)", "big render 4 (not current)",
                                                       "bright render 4 (not current)"}));
}

TEST_F(CitySceneFixture, updateAnimatesFromTheRootAndNeverRebuildsTheList)
{
    JournalSceneNode* a = node("a", {ESNRP_SOLID}, nullptr, false);
    auto* animator = new testsupport::JournalAnimator("spin", &Journal);
    a->addAnimator(animator);
    animator->drop();

    struct Step
    {
        const char* what;
        f32 dt;
        bool skip;
        const char* journal; // empty: nothing animated
    };
    os::Timer::setTime(5000);
    const Step steps[] = {{"the engine's time", -123456.0f, false, "spin animate a 5000"},
                          {"a step added", 250.0f, false, "spin animate a 5250"},
                          {"time only", 100.0f, true, ""},
                          {"after the skipped step", 0.0f, false, "spin animate a 5350"}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        Journal.clear();
        City->update(s.dt, s.skip);
        EXPECT_EQ(lines("animate"), *s.journal ? CityLines{s.journal} : CityLines{});
    }
    EXPECT_TRUE(City->getRenderableNodeList().empty());
}

// ---- the batch compile ----

namespace
{

class CityCompileTest : public CitySceneFixture
{
protected:
    // Every node of the scene listed, as the in-game load does.
    void listEverything()
    {
        City->disableCulling();
        City->collectAllNodes();
        City->enableCulling();
    }
    bool destroyed(const char* name) const
    {
        return std::find(Journal.begin(), Journal.end(), std::string(name) + " destroyed") != Journal.end();
    }
    bool isChildOf(const ISceneNode* n, const ISceneNode* parent) const
    {
        for (const ISceneNode* c : parent->getChildren())
            if (c == n)
                return true;
        return false;
    }
};

} // namespace

TEST_F(CityCompileTest, compileTakesOutWhatOnlyItsParentHoldsAndLeavesTheRest)
{
    ISceneNode* root = City->getRootSceneNode();
    // An emptied branch: a group whose one node goes.
    JournalSceneNode* group = node("group", {}, nullptr, false);
    group->Type = ESNT_UNKNOWN;
    node("baked", {ESNRP_AUTOMATIC}, group, false);
    // A node held elsewhere as well.
    JournalSceneNode* held = node("held", {ESNRP_SOLID}, nullptr, false);
    held->grab();
    // A node registered twice in the solid pass.
    node("twice", {ESNRP_SOLID, ESNRP_SOLID}, nullptr, false);
    // A solid node carrying a transparent one: the parent's entry is drawn
    // first, the child's is still waiting.
    JournalSceneNode* sign = node("sign", {ESNRP_SOLID}, nullptr, false);
    node("decal", {ESNRP_TRANSPARENT}, sign, false);
    // A solid node carrying a light: it stays with what it carries.
    JournalSceneNode* post = node("post", {ESNRP_SOLID}, nullptr, false);
    ILightSceneNode* lamp = City->addLightSceneNode(post);
    // What draws nothing into the batch stays.
    IMeshSceneNode* hidden = addBoxNode(keep(batchtest::boxBuffer(core::vector3df(3, 0, 5))));
    hidden->setVisible(false);
    ICameraSceneNode* camera = City->addCameraSceneNode();
    ILightSceneNode* light = City->addLightSceneNode();
    // One real mesh, so that the batch has something in it.
    IMeshSceneNode* box = addBoxNode(keep(batchtest::boxBuffer(core::vector3df(0, 0, 5))));

    listEverything();
    City->compileBatch();

    EXPECT_FALSE(City->isCompiling());
    EXPECT_TRUE(City->isCullingEnabled());
    CCustomSceneManager::BatchNode* batch = City->getBatchNode();
    ASSERT_NE(batch, nullptr);
    EXPECT_TRUE(isChildOf(batch, root));
    EXPECT_TRUE(batch->isVisible());
    EXPECT_EQ(batch->getAutomaticCulling(), EAC_FRUSTUM_BOX);
    EXPECT_EQ(batch->getGridWidth(), 16u);
    EXPECT_EQ(batch->getGridHeight(), 16u);
    EXPECT_EQ(batch->getUpAxis(), 2);
    EXPECT_TRUE(batch->getRegisterSolidBatchesOnce());
    ASSERT_NE(batch->getBatchMesh(), nullptr);
    EXPECT_EQ(batch->getBatchMesh()->getBatchCount(), 1u);

    for (const char* gone : {"baked", "group", "twice", "sign", "decal"})
        EXPECT_TRUE(destroyed(gone)) << gone;
    EXPECT_FALSE(destroyed("held"));
    EXPECT_FALSE(destroyed("post"));
    EXPECT_EQ(held->getReferenceCount(), 2);
    EXPECT_EQ(post->getReferenceCount(), 1);
    EXPECT_TRUE(isChildOf(held, root));
    EXPECT_TRUE(isChildOf(post, root));
    EXPECT_TRUE(isChildOf(lamp, post));
    EXPECT_TRUE(isChildOf(hidden, root));
    EXPECT_TRUE(isChildOf(camera, root));
    EXPECT_TRUE(isChildOf(light, root));
    EXPECT_FALSE(isChildOf(box, root));
    // Each entry was drawn before anything went: the twice-registered node
    // after its second entry, the carrying node after its child's.
    const auto at = [this](const std::string& l) { return std::find(Journal.begin(), Journal.end(), l) - Journal.begin(); };
    EXPECT_EQ(lines("twice render").size(), 2u);
    EXPECT_LT(at("decal render 6 (not current)"), at("sign destroyed"));
    EXPECT_LT(at("decal render 6 (not current)"), at("decal destroyed"));
    // No entry of a removed node is left in the list.
    const core::array<ISceneNode*>& list = City->getRenderableNodeList();
    for (u32 i = 0; i < list.size(); ++i)
        EXPECT_TRUE(list[i] == held || list[i] == post || list[i] == lamp || list[i] == hidden ||
                    list[i] == camera || list[i] == light)
            << i;
    EXPECT_EQ(City->getRenderableNodeList().size(), 6u);
    // Every node that registered is in the compile list once.
    EXPECT_EQ(City->getCompileList().size(), 7u);

    // clean drops the scene's extra references and forgets the batch (an
    // unload has let go of the camera by then).
    City->setActiveCamera(nullptr);
    City->clean();
    EXPECT_EQ(held->getReferenceCount(), 1);
    EXPECT_EQ(City->getBatchNode(), nullptr);
    EXPECT_TRUE(City->getCompileList().empty());
}

TEST_F(CityCompileTest, compilingSkipsTheSkyAndLeavesItsEntryForTheNextFrame)
{
    node("sky", {ESNRP_SKY_BOX});
    City->compileBatch();
    EXPECT_TRUE(lines("sky render").empty());
    EXPECT_TRUE(lines(kSkyDepth).empty());
    EXPECT_FALSE(lines(kCityDepth).empty());
    Journal.clear();
    draw();
    EXPECT_EQ(lines("sky render").size(), 2u);
}

TEST_F(CityCompileTest, theDrawFlagBeforeTheFirstCompileIsOnlyAFlag)
{
    City->toggleDrawBatch();
    EXPECT_FALSE(City->getDrawBatch());
    EXPECT_EQ(City->getBatchNode(), nullptr);
    City->compileBatch();
    ASSERT_NE(City->getBatchNode(), nullptr);
    EXPECT_FALSE(City->getBatchNode()->isVisible());
    City->toggleDrawBatch();
    EXPECT_TRUE(City->getBatchNode()->isVisible());
    City->toggleCullBatch();
    EXPECT_TRUE(City->getCullBatch());
}

TEST_F(CityCompileTest, cleanParentsTakesEveryEmptiedNodeUpToTheTop)
{
    JournalSceneNode* top = node("top", {}, nullptr, false);
    JournalSceneNode* keepsChild = node("keeps", {}, top, false);
    node("sibling", {}, keepsChild, false);
    JournalSceneNode* middle = node("middle", {}, keepsChild, false);
    JournalSceneNode* leaf = node("leaf", {}, middle, false);
    leaf->grab();
    leaf->remove();
    CCustomSceneManager::CleanParents(middle);
    EXPECT_TRUE(destroyed("middle"));
    EXPECT_FALSE(destroyed("keeps"));
    EXPECT_FALSE(destroyed("top"));
    leaf->drop();
}

// ---- the low-resolution city ----

namespace
{

// Notes the camera it is drawn with: its near and far values and whether
// the main manager still has it.
class CityCameraProbe : public JournalSceneNode
{
public:
    CityCameraProbe(SceneJournal* journal, ISceneManager* main) : JournalSceneNode("probe", journal), Main(main)
    {
        RegisterPasses = {ESNRP_SOLID};
        // Drawn wherever the borrowed camera looks.
        setAutomaticCulling(EAC_OFF);
    }
    void render(void*) override
    {
        ICameraSceneNode* camera = SceneManager->getActiveCamera();
        note("near " + std::to_string(static_cast<int>(camera->getNearValue())) + " far " +
             std::to_string(static_cast<int>(camera->getFarValue())) +
             (Main->getActiveCamera() ? " main has it" : " main has none"));
    }
    ISceneManager* Main;
};

} // namespace

TEST_F(CitySceneFixture, aNewLowResolutionManagerStandsAt20000)
{
    CLowResCitySceneManager* lowRes = City->getLowResCitySceneManager();
    ASSERT_NE(lowRes, nullptr);
    EXPECT_EQ(lowRes, City->getLowResCitySceneManager());
    EXPECT_EQ(lowRes->getNearPlane(), 20000.0f);
    lowRes->setNearPlane(12345.5f);
    EXPECT_EQ(lowRes->getNearPlane(), 12345.5f);
    EXPECT_EQ(lowRes->getVideoDriver(), driver);
    EXPECT_EQ(lowRes->getMeshCache(), City->getMeshCache());
}

TEST_F(CitySceneFixture, theLowResolutionDrawBorrowsTheMainCameraAndGivesEverythingBack)
{
    struct Case
    {
        const char* what;
        bool camera;
        bool batching;
        f32 nearPlane;
    };
    const Case cases[] = {{"camera, batching on", true, true, 20000.0f},
                          {"camera, batching off", true, false, 20000.0f},
                          {"near plane below the far value", true, true, 500.0f},
                          {"no camera", false, true, 20000.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        City->removeAll();
        Journal.clear();
        CLowResCitySceneManager* lowRes = City->getLowResCitySceneManager();
        lowRes->setNearPlane(c.nearPlane);
        auto* probe = new CityCameraProbe(&Journal, City);
        lowRes->getRootSceneNode()->addChild(probe);
        probe->drop();
        lowRes->getRenderableNodeList().push_back(probe);
        ICameraSceneNode* camera = nullptr;
        if (c.camera)
        {
            camera = City->addCameraSceneNode();
            camera->setNearValue(10.0f);
            camera->setFarValue(13000.0f);
        }
        driver->setOption(video::EVDO_BATCHING, c.batching);

        lowRes->drawAll(static_cast<ISceneManager*>(City));

        if (c.camera)
        {
            EXPECT_EQ(lines("probe near"), (CityLines{"probe near 13000 far " +
                                                      std::to_string(static_cast<int>(c.nearPlane)) +
                                                      " main has none"}));
            EXPECT_EQ(camera->getNearValue(), 10.0f);
            EXPECT_EQ(camera->getFarValue(), 13000.0f);
            EXPECT_EQ(City->getActiveCamera(), camera);
            EXPECT_EQ(driver->getTransform(video::ETS_PROJECTION), camera->getProjectionMatrix());
        }
        else
        {
            EXPECT_TRUE(lines("probe near").empty());
            EXPECT_EQ(City->getActiveCamera(), nullptr);
        }
        EXPECT_EQ(driver->getOption(video::EVDO_BATCHING), c.batching);
    }
}

TEST_F(CitySceneFixture, withADetailDistanceTheLowResolutionCityIsDrawnBehindTheFullOneBeforeTheSky)
{
    node("wall", {ESNRP_SOLID});
    node("sky", {ESNRP_SKY_BOX});
    node("glass", {ESNRP_TRANSPARENT});
    CLowResCitySceneManager* lowRes = City->getLowResCitySceneManager();
    lowRes->setNearPlane(20000.0f);
    auto* probe = new CityCameraProbe(&Journal, City);
    // Its transparent entries are not the low-resolution city's to draw.
    probe->RegisterPasses = {ESNRP_SOLID, ESNRP_TRANSPARENT};
    lowRes->getRootSceneNode()->addChild(probe);
    probe->drop();
    lowRes->getRenderableNodeList().push_back(probe);
    ICameraSceneNode* camera = City->addCameraSceneNode();
    camera->setNearValue(10.0f);
    camera->setFarValue(13000.0f);

    // Without a detail distance, as before: the low-resolution city is not drawn.
    draw();
    EXPECT_TRUE(lines("probe near").empty());

    City->setDetailDistance(4000.0f);
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        Journal.clear();
        draw();
        // The low-resolution city's solids after the full city's, from a
        // little short of the detail distance to its near plane, behind the
        // full city's depth and before the sky's; its transparent entry is
        // not drawn.
        EXPECT_EQ(lines(" render"), (CityLines{"wall render 4 (not current)", "sky render 2 (not current)",
                                               "glass render 6 (not current)"}));
        EXPECT_EQ(lines("probe near"), (CityLines{"probe near 2400 far 20000 main has none"}));
        const CityLines order = lines("");
        const auto at = [&](const std::string& line) { return std::find(order.begin(), order.end(), line) - order.begin(); };
        EXPECT_LT(at("wall render 4 (not current)"), at("probe near 2400 far 20000 main has none"));
        EXPECT_LT(at("probe near 2400 far 20000 main has none"), at("sky render 2 (not current)"));
        EXPECT_EQ(lines("glDepthRangef"),
                  (CityLines{kCityDepth, "glDepthRangef(0, 0.7)", "glDepthRangef(0.7, 0.8)", "glDepthRangef(0, 0.7)",
                             kSkyDepth, "glDepthRangef(0, 0.7)"}));
        EXPECT_EQ(camera->getNearValue(), 10.0f);
        EXPECT_EQ(camera->getFarValue(), 13000.0f);
        EXPECT_EQ(City->getActiveCamera(), camera);
        EXPECT_EQ(driver->getTransform(video::ETS_PROJECTION), camera->getProjectionMatrix());
    }
}

TEST_F(CitySceneFixture, removeAllReleasesTheLowResolutionManagerAndTheListedNodes)
{
    City->setLowResCity(new JournalSceneNode("far city", &Journal));
    City->getLowResCity()->drop();
    node("wall", {ESNRP_SOLID});
    City->removeAll();
    EXPECT_TRUE(City->getRenderableNodeList().empty());
    EXPECT_NE(std::find(Journal.begin(), Journal.end(), "far city destroyed"), Journal.end());
    EXPECT_NE(std::find(Journal.begin(), Journal.end(), "wall destroyed"), Journal.end());
    Journal.clear();
    draw();
    EXPECT_EQ(Journal, (CityLines{kCityDepth, kSkyDepth, kCityDepth}));
}
