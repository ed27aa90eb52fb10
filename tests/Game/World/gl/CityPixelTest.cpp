// The city on Mesa, through the device the game's factory makes: a test-city
// part compiled into the batch grid draws the pixels the same part draws
// node by node, the sky box seen from its centre fills the view with its
// gradient (its triangles face inward), the test city tools/citygen wrote
// loads with every texture and draws compiled under the sky, the city's
// own cars and people stand lit in its daylight, and the mission's beacon
// and the car's highlight stand out from the street.
#include "Core/Application.h"
#include "Core/CCustomDuzFactory.h"
#include "World/CCustomMaterialRenderer.h"
#include "World/CCustomSceneManager.h"
#include "World/Character.h"
#include "World/CustomSkyBoxSceneNode.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "citygen/CityGenerator.h"
#include "citygen/CityModels.h"
#include "support/CitySceneBuilder.h"
#include "support/TestCityLayout.h"
#include "support/GLApplication.h"
#include "support/GLTestSupport.h"
#include "support/ScratchFolderTest.h"

#include "collada/CColladaDatabase.h"
#include "collada/CMaterial.h"
#include "collada/IRootSceneNode.h"
#include "device/VedidozeDevice.h"
#include "scene/CBatchSceneNode.h"
#include "scene/ICameraSceneNode.h"
#include "scene/IMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "video/CCommonGLDriver.h"
#include "video/EVideoDriverOptions.h"
#include "video/SGLFunctions.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

using namespace duz;
using namespace duz::scene;
using namespace duz::video;

namespace
{

const int kCityPixelWidth = 160;
const int kCityPixelHeight = 120;

class CityPixelTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        testsupport::GLApplicationOptions options;
        options.guiAndScene = true;
        options.factory = &customFactory;
        options.fileSystem = false;
        ASSERT_NO_FATAL_FAILURE(testsupport::openGLApplication(Context, kCityPixelWidth, kCityPixelHeight, options));
        Driver = Application::GetInstance()->getDevice()->getVideoDriver();
        ASSERT_NE(Driver, nullptr);
        City = dynamic_cast<CCustomSceneManager*>(Application::GetInstance()->getDevice()->getSceneManager());
        ASSERT_NE(City, nullptr);
        Application::s_materialRenderer =
            new CCustomMaterialRenderer_VERTEX_COLOR_ALPHA(static_cast<CCommonGLDriver*>(Driver));
        ZA3DAdavi::resetMaterialRendererType();
    }

    void TearDown() override
    {
        Application::ResetInstance();
        if (Application::s_materialRenderer)
            Application::s_materialRenderer->drop();
        Application::s_materialRenderer = nullptr;
        ZA3DAdavi::resetMaterialRendererType();
        testsupport::closeGLApplication(Context);
        ScratchFolderTest::TearDown();
    }

    std::vector<u8> drawFrame()
    {
        Driver->setClearColor(SColor(255, 0, 0, 0));
        Driver->beginScene();
        Driver->clearBuffers(3);
        City->update(0, false);
        City->drawAll(nullptr);
        Driver->endScene();
        return testsupport::readOffscreenPixels(kCityPixelWidth, kCityPixelHeight);
    }

public:
    // A scene file of the working folder, as the game's loader reads it.
    static ISceneNode* load(const std::string& file)
    {
        return collada::CColladaDatabase::constructScene(("./" + file).c_str(), true,
                                                         &collada::CColladaDatabase::DefaultFactory);
    }

    // Channel c of pixel (x, y) from the top left.
    static u32 channel(const std::vector<u8>& pixels, int x, int y, int c)
    {
        return pixels[((kCityPixelHeight - 1 - y) * kCityPixelWidth + x) * 4 + c];
    }

protected:
    std::vector<u8> drawLitModel(ISceneNode* model, const core::vector3df& eye, const core::vector3df& target,
                                 SColor emissive);

    // The city citygen wrote for the tests becomes the working folder (a
    // failure when it cannot); false when CTest has not made it.
    static bool enterTestCity()
    {
        const char* folder = std::getenv("ROOKMERE_TEST_CITY");
        if (!folder)
            return false;
        EXPECT_TRUE(Application::GetInstance()->getDevice()->getFileSystem()->changeWorkingDirectoryTo(folder))
            << folder;
        return true;
    }

    CEGLContext Context;
    IVideoDriver* Driver = nullptr;
    CCustomSceneManager* City = nullptr;
};

#define SKIP_WITHOUT_TEST_CITY()                                                                                      \
    if (!enterTestCity())                                                                                              \
    GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city"

} // namespace

TEST_F(CityPixelTest, aCompiledPartDrawsThePixelsOfThePartDrawnNodeByNode)
{
    testsupport::CityPartOptions part;
    ASSERT_TRUE(testsupport::writeCityPart(Folder, part));
    ISceneNode* scene = collada::CColladaDatabase::constructScene(
        ("./" + testsupport::cityPartFile(part)).c_str(), true, &collada::CColladaDatabase::DefaultFactory);
    ASSERT_NE(scene, nullptr);
    // Unlit: the textures are what shows.
    for (collada::CMaterial* m : dynamic_cast<collada::IRootSceneNode*>(scene)->Materials)
        m->getMaterialNoRefresh().setFlag(EMF_LIGHTING, false);
    ISceneNode* city = City->addEmptySceneNode();
    city->addChild(scene);
    scene->drop();

    ICameraSceneNode* camera =
        City->addCameraSceneNode(nullptr, core::vector3df(-600, -900, 1800), core::vector3df(2200, 1800, 0));
    camera->setUpVector(core::vector3df(0, 0, 1));
    camera->setFarValue(13000.0f);
    City->setActiveCamera(camera);
    City->getRootSceneNode()->OnAnimate(0);

    // Node by node: everything listed.
    City->disableCulling();
    City->collectAllNodes();
    City->enableCulling();
    const std::vector<u8> direct = drawFrame();

    // As the in-game load compiles the city.
    City->setBatchRoot(city);
    City->disableCulling();
    City->collectAllNodes();
    City->enableCulling();
    City->compileBatch();
    City->toggleCullBatch();
    City->getRenderableNodeList().set_used(0);
    ASSERT_NE(City->getBatchNode(), nullptr);
    EXPECT_GT(City->getBatchNode()->getBatchMesh()->getBatchCount(), 1u);
    // The baked mesh nodes are gone; the sun's node and the light stay.
    EXPECT_EQ(City->getSceneNodeFromType(static_cast<ESCENE_NODE_TYPE>(makeSceneNodeTypeCode('d', 'a', 'e', 'm'))),
              nullptr);
    EXPECT_NE(City->getSceneNodeFromName("sun_dummy-node"), nullptr);
    EXPECT_NE(City->getSceneNodeFromType(ESNT_LIGHT), nullptr);
    const std::vector<u8> batched = drawFrame();

    u32 lit = 0, different = 0;
    for (int y = 0; y < kCityPixelHeight; ++y)
        for (int x = 0; x < kCityPixelWidth; ++x)
        {
            bool any = false, differs = false;
            for (int c = 0; c < 3; ++c)
            {
                any = any || channel(direct, x, y, c) != 0;
                differs = differs || std::abs(static_cast<int>(channel(direct, x, y, c)) -
                                              static_cast<int>(channel(batched, x, y, c))) > 6;
            }
            lit += any;
            different += differs;
        }
    // The part fills a good share of the view: seen from outside its corner
    // it is a diamond with the dark sky around it, near a third of the view.
    EXPECT_GT(lit, static_cast<u32>(kCityPixelWidth * kCityPixelHeight / 4)) << lit;
    // A few pixels along edges may be rasterised from other vertices.
    EXPECT_LE(different, static_cast<u32>(kCityPixelWidth * kCityPixelHeight / 200));
}

TEST_F(CityPixelTest, theSkySeenFromItsCentreFillsTheViewWithItsGradient)
{
    ASSERT_TRUE(testsupport::writeSkyTextures(Folder));
    ICameraSceneNode* camera = City->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 100));
    camera->setFarValue(20000.0f);
    City->setActiveCamera(camera);
    City->getRootSceneNode()->OnAnimate(0);
    camera->OnRegisterSceneNode();
    // The box's triangles face inward for the camera that keeps world +x
    // right of the centre; a mirroring camera sees only their backs.
    core::vector3df right(1, 0, 0);
    camera->getViewMatrix().rotateVect(right);
    if (right.X < 0.0f)
        GTEST_SKIP() << "the camera mirrors the picture: the sky's front faces are its backs here";

    // The sun behind the camera, out of the view.
    ISceneNode* sun = City->addEmptySceneNode();
    sun->setPosition(core::vector3df(0, 0, -5));
    auto* sky = new CustomSkyBoxSceneNode(Driver->getTexture("./backgroundTex.tga"), sun, 0);
    City->getRootSceneNode()->addChild(sky);
    sky->drop();
    City->getRenderableNodeList().push_back(sky);
    const std::vector<u8> pixels = drawFrame();
    for (int y = 0; y < kCityPixelHeight; ++y)
        for (int x = 0; x < kCityPixelWidth; ++x)
            ASSERT_GT(channel(pixels, x, y, 0) + channel(pixels, x, y, 1) + channel(pixels, x, y, 2), 0u)
                << x << ", " << y;
    // Below the horizon the floor's flat colour, above the skyline the top
    // of the gradient: full red, green between the upper slots' and blue
    // between theirs.
    const int cx = kCityPixelWidth / 2;
    EXPECT_NEAR(channel(pixels, cx, kCityPixelHeight - 2, 0), 0xE1u, 3);
    EXPECT_NEAR(channel(pixels, cx, kCityPixelHeight - 2, 1), 0xB8u, 3);
    EXPECT_NEAR(channel(pixels, cx, kCityPixelHeight - 2, 2), 0x8Cu, 3);
    EXPECT_NEAR(channel(pixels, cx, 1, 0), 0xFFu, 3);
    EXPECT_GE(channel(pixels, cx, 1, 1), 0xEBu - 3);
    EXPECT_LE(channel(pixels, cx, 1, 1), 0xF2u + 3);
    EXPECT_GE(channel(pixels, cx, 1, 2), 0x32u - 3);
    EXPECT_LE(channel(pixels, cx, 1, 2), 0xA0u + 3);
    // The colour changes from the top down: a gradient, not one colour.
    EXPECT_GT(channel(pixels, cx, kCityPixelHeight / 3, 2), channel(pixels, cx, 1, 2));
}

TEST_F(CityPixelTest, theGeneratedTestCityLoadsTexturedAndDrawsCompiledUnderTheSky)
{
    SKIP_WITHOUT_TEST_CITY();
    const ESCENE_NODE_TYPE meshType = static_cast<ESCENE_NODE_TYPE>(makeSceneNodeTypeCode('d', 'a', 'e', 'm'));

    // The city is z up: under a node turned a quarter about x, as the
    // program's test frame hangs it, for the y-up camera and sky.
    ISceneNode* turn = City->addEmptySceneNode();
    turn->setRotation(core::quaternion(core::PI / 2.0f, 0, 0));
    ISceneNode* city = City->addEmptySceneNode(turn);
    // The test city is 32 by 22 cells, in parts of 16 by 16.
    u32 suns = 0;
    for (const char* name : {"part_0_0", "part_1_0", "part_0_1", "part_1_1"})
    {
        ISceneNode* part = load(testsupport::cityPartFile(name));
        ASSERT_NE(part, nullptr) << name;
        auto* root = dynamic_cast<collada::IRootSceneNode*>(part);
        ASSERT_NE(root, nullptr) << name;
        EXPECT_GE(root->Materials.size(), 3u) << name;
        for (collada::CMaterial* m : root->Materials)
            EXPECT_NE(m->getMaterialNoRefresh().getTexture(0), nullptr) << name;
        core::array<ISceneNode*> meshes;
        part->getSceneNodesFromType(meshType, meshes);
        EXPECT_GE(meshes.size(), 3u) << name << ": ground, roads or sidewalks and buildings";
        suns += part->getSceneNodeFromName("sun_dummy-node") != nullptr;
        city->addChild(part);
        part->drop();

        ISceneNode* lowRes = load(testsupport::cityPartLowResFile(name));
        ASSERT_NE(lowRes, nullptr) << name;
        core::array<ISceneNode*> boxes;
        lowRes->getSceneNodesFromType(meshType, boxes);
        EXPECT_EQ(boxes.size(), 1u) << name;
        lowRes->drop();
    }
    EXPECT_EQ(suns, 1u);
    ISceneNode* impact = load(testsupport::kImpactEffectScene);
    ASSERT_NE(impact, nullptr);
    impact->drop();
    for (const char* texture : {testsupport::kSunTexture, testsupport::kGlowTexture})
        EXPECT_NE(Driver->getTexture((std::string("./") + texture).c_str()), nullptr) << texture;
    City->getRootSceneNode()->OnAnimate(0);
    // As the program's test frame lights it: the parts' lights alone leave
    // most walls dark.
    City->setAmbientLight(SColorf(0.6f, 0.6f, 0.6f, 1.0f));

    // From outside the city's corner, over it.
    ICameraSceneNode* camera =
        City->addCameraSceneNode(nullptr, core::vector3df(-7700, 1900, 5300), core::vector3df(1300, 0, -900));
    camera->setFarValue(13000.0f);
    City->setActiveCamera(camera);
    Driver->setOption(EVDO_CREATE_MIP_MAPS, false);
    ITexture* background = Driver->getTexture((std::string("./") + testsupport::kSkyTexture).c_str());
    Driver->setOption(EVDO_CREATE_MIP_MAPS, true);
    ASSERT_NE(background, nullptr);
    auto* sky = new CustomSkyBoxSceneNode(background, City->getSceneNodeFromName("sun_dummy-node"), 0);
    City->getRootSceneNode()->addChild(sky);
    sky->drop();
    City->getRootSceneNode()->OnAnimate(0);
    City->getRenderableNodeList().set_used(0);
    City->getRenderableNodeList().push_back(sky);
    const std::vector<u8> skyOnly = drawFrame();

    // As the in-game load compiles the city; then each frame lists the sky.
    City->setBatchRoot(city);
    City->disableCulling();
    City->collectAllNodes();
    City->enableCulling();
    City->compileBatch();
    City->toggleCullBatch();
    City->getRenderableNodeList().set_used(0);
    ASSERT_NE(City->getBatchNode(), nullptr);
    EXPECT_GT(City->getBatchNode()->getBatchMesh()->getBatchCount(), 4u);
    EXPECT_EQ(City->getSceneNodeFromType(meshType), nullptr);
    City->getRenderableNodeList().push_back(sky);
    const std::vector<u8> frame = drawFrame();

    // The sky fills the top row; the city covers a good share of the view.
    u32 black = 0, changed = 0;
    for (int y = 0; y < kCityPixelHeight; ++y)
        for (int x = 0; x < kCityPixelWidth; ++x)
        {
            int sum = 0, change = 0;
            for (int c = 0; c < 3; ++c)
            {
                sum += static_cast<int>(channel(frame, x, y, c));
                change += std::abs(static_cast<int>(channel(frame, x, y, c)) -
                                   static_cast<int>(channel(skyOnly, x, y, c)));
            }
            black += sum == 0;
            changed += change > 24;
        }
    for (int x = 0; x < kCityPixelWidth; x += 8)
        EXPECT_GT(channel(frame, x, 0, 0), 0x80u) << x;
    EXPECT_EQ(black, 0u);
    EXPECT_GT(changed, static_cast<u32>(kCityPixelWidth * kCityPixelHeight / 4)) << changed;
}

namespace
{

// The generated city's daylight (the sun's part carries a directional sun
// and an ambient light; the other parts none) under `world`.
void addCityDaylight(ISceneNode* world)
{
    ISceneNode* part = CityPixelTest::load(testsupport::cityPartFile("part_0_0"));
    ASSERT_NE(part, nullptr);
    core::array<ISceneNode*> lights;
    part->getSceneNodesFromType(ESNT_LIGHT, lights);
    ASSERT_EQ(lights.size(), 2u) << "a sun and an ambient light";
    // Each with the node that turns it: a directional light shines along
    // its node's axis, and the sun's turn is on the node that holds it.
    for (u32 i = 0; i < lights.size(); ++i)
        world->addChild(lights[i]->getParent() != part ? lights[i]->getParent() : lights[i]);
    part->drop();
    for (const char* other : {"part_1_0", "part_0_1", "part_1_1"})
    {
        ISceneNode* p = CityPixelTest::load(testsupport::cityPartFile(other));
        ASSERT_NE(p, nullptr) << other;
        core::array<ISceneNode*> none;
        p->getSceneNodesFromType(ESNT_LIGHT, none);
        EXPECT_EQ(none.size(), 0u) << other << ": one sun lights the whole city";
        p->drop();
    }
}

// What a model drawn over a magenta background shows: the pixels it
// covers, the black ones among them and its shades (grey levels in
// sixteen steps, each counted when at least `least` pixels have it), and
// their mean grey level.
struct Shades
{
    u32 drawn = 0, black = 0, distinct = 0;
    float grey = 0;
};

Shades shadesOverMagenta(const std::vector<u8>& frame, u32 least)
{
    Shades out;
    std::vector<u32> shades(16, 0);
    for (int y = 0; y < kCityPixelHeight; ++y)
        for (int x = 0; x < kCityPixelWidth; ++x)
        {
            const int r = static_cast<int>(CityPixelTest::channel(frame, x, y, 0));
            const int g = static_cast<int>(CityPixelTest::channel(frame, x, y, 1));
            const int b = static_cast<int>(CityPixelTest::channel(frame, x, y, 2));
            if (std::abs(r - 255) + g + std::abs(b - 255) < 60)
                continue;
            ++out.drawn;
            out.black += std::max(r, std::max(g, b)) < 20;
            const int grey = (r * 3 + g * 6 + b) / 10;
            out.grey += static_cast<float>(grey);
            ++shades[static_cast<std::size_t>(grey / 16)];
        }
    for (u32 count : shades)
        out.distinct += count >= least;
    if (out.drawn)
        out.grey /= static_cast<float>(out.drawn);
    return out;
}

} // namespace

// The model as the game sets every object it places, glowing the emissive
// colour the game gives its kind, its shadow hidden (meant to be dark),
// seen from `eye` towards `target` over magenta.
std::vector<u8> CityPixelTest::drawLitModel(ISceneNode* model, const core::vector3df& eye,
                                            const core::vector3df& target, SColor emissive)
{
    ZA3DAdavi::SetMaterialFlag(model, EMF_LIGHTING, true);
    ZA3DAdavi::SetMaterialFlag(model, EMF_DIFFUSE_FROM_VERTEX, true);
    ZA3DAdavi::SetColor(model, emissive, ZA3DAdavi::COLOR_EMISSIVE);
    if (ISceneNode* shadow = model->getSceneNodeFromName("shadow-node"))
        shadow->setVisible(false);
    ICameraSceneNode* camera = City->addCameraSceneNode(nullptr, eye, target);
    camera->setUpVector(core::vector3df(0, 0, 1));
    City->setActiveCamera(camera);
    City->getRootSceneNode()->OnAnimate(0);
    // The game's manager draws what its list names.
    City->getRenderableNodeList().set_used(0);
    City->disableCulling();
    City->collectAllNodes();
    City->enableCulling();
    Driver->setClearColor(SColor(255, 255, 0, 255));
    Driver->beginScene();
    Driver->clearBuffers(3);
    City->update(0, false);
    City->drawAll(nullptr);
    Driver->endScene();
    camera->remove();
    return testsupport::readOffscreenPixels(kCityPixelWidth, kCityPixelHeight);
}

// The red, green and blue of an alpha, red, green, blue word.
std::array<int, 3> paintChannels(std::uint32_t paint)
{
    return {static_cast<int>((paint >> 16) & 0xFF), static_cast<int>((paint >> 8) & 0xFF),
            static_cast<int>(paint & 0xFF)};
}

// The share of a model's pixels over magenta that read as the colour
// paint (an alpha, red, green, blue word): its strongest channel theirs,
// by a clear margin over their weakest.
float shareReadingAs(const std::vector<u8>& frame, std::uint32_t paint)
{
    const std::array<int, 3> channels = paintChannels(paint);
    const int* want = channels.data();
    const int strongest = static_cast<int>(std::max_element(want, want + 3) - want);
    u32 drawn = 0, reading = 0;
    for (int y = 0; y < kCityPixelHeight; ++y)
        for (int x = 0; x < kCityPixelWidth; ++x)
        {
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = static_cast<int>(CityPixelTest::channel(frame, x, y, k));
            if (std::abs(c[0] - 255) + c[1] + std::abs(c[2] - 255) < 60)
                continue;
            ++drawn;
            const int* top = std::max_element(c, c + 3);
            reading += top - c == strongest && *top - *std::min_element(c, c + 3) >= 0x30;
        }
    return drawn ? static_cast<float>(reading) / static_cast<float>(drawn) : 0.0f;
}

// The generated city's cars under its own daylight: each stands out from
// the background in at least three shades, and no face of it is drawn
// black, whichever side the sun is on. The body of a car painted a clear
// colour reads as that colour, lit as the game lights it (the diffuse
// colour from the vertices, its emissive glow): a paint the drawing never
// uses left it white.
TEST_F(CityPixelTest, theCitysCarsShowSeveralShadesAndNoBlackFaceInDaylight)
{
    SKIP_WITHOUT_TEST_CITY();
    ISceneNode* world = City->addEmptySceneNode();
    ASSERT_NO_FATAL_FAILURE(addCityDaylight(world));

    struct Model
    {
        const char* file;
        float height;
    };
    const Model models[] = {{"car.bcol", 150},        {"car_sport.bcol", 120}, {"car_taxi.bcol", 150},
                            {"car_police.bcol", 150}, {"car_van.bcol", 160},   {"car_ambulance.bcol", 160}};
    // Seen from the front left and from the back right: the lit and the
    // shaded sides.
    const core::vector3df eyes[2] = {core::vector3df(-320, -560, 300), core::vector3df(320, 560, 300)};
    for (const Model& m : models)
        for (const core::vector3df& eye : eyes)
        {
            SCOPED_TRACE(std::string(m.file) + (eye.Y < 0 ? " from the front" : " from the back"));
            ISceneNode* model = load(m.file);
            ASSERT_NE(model, nullptr);
            world->addChild(model);
            model->drop();
            // The paint the city gives the kind.
            const std::uint32_t paint = citygen::cityCarPaint(m.file);
            ASSERT_NE(paint, 0u);
            const std::vector<u8> frame =
                drawLitModel(model, eye, core::vector3df(0, 0, m.height / 2), SColor(Vehicle::SCENE_EMISSIVE));
            const Shades seen = shadesOverMagenta(frame, 12);
            EXPECT_GT(seen.drawn, 300u);
            EXPECT_EQ(seen.black, 0u);
            EXPECT_GE(seen.distinct, 3u);
            // The body alone (the cabin and its roof hidden; its wheels,
            // its underside and its sunlit top are other colours) reads as
            // the paint over a good part of what it shows.
            const std::array<int, 3> channels = paintChannels(paint);
            if (*std::max_element(channels.begin(), channels.end()) -
                    *std::min_element(channels.begin(), channels.end()) >=
                0x60)
            {
                ISceneNode* shell = model->getSceneNodeFromName("car_shell-node");
                ASSERT_NE(shell, nullptr);
                shell->setVisible(false);
                const std::vector<u8> body =
                    drawLitModel(model, eye, core::vector3df(0, 0, m.height / 2), SColor(Vehicle::SCENE_EMISSIVE));
                EXPECT_GT(shareReadingAs(body, paint), 0.3f) << std::hex << "paint 0x" << paint;
            }
            model->remove();
        }
}

// The city's people under its daylight, each look as the game places a
// pedestrian (lit, its diffuse colour from the vertices, glowing its dark
// grey): the skinned
// figure shows its clothes and skin in at least three shades from the
// front and the back, no face of it is black, and the side the sun stands
// on (behind the figure, high to its left) is the brighter one.
TEST_F(CityPixelTest, theCitysPeopleShowSeveralShadesAndNoBlackFaceInDaylight)
{
    SKIP_WITHOUT_TEST_CITY();
    ISceneNode* world = City->addEmptySceneNode();
    ASSERT_NO_FATAL_FAILURE(addCityDaylight(world));
    for (const char* file : {"char_ped.bcol", "char_ped_b.bcol", "char_ped_c.bcol", "char_police.bcol",
                             "char_pthug.bcol", "char_pthug_jail.bcol"})
    {
        Shades seen[2];
        const core::vector3df eyes[2] = {core::vector3df(-150, -260, 150), core::vector3df(150, 260, 150)};
        for (int side = 0; side < 2; ++side)
        {
            SCOPED_TRACE(std::string(file) + (side == 0 ? " from the front" : " from the back"));
            ISceneNode* model = load(file);
            ASSERT_NE(model, nullptr);
            world->addChild(model);
            model->drop();
            seen[side] = shadesOverMagenta(
                drawLitModel(model, eyes[side], core::vector3df(0, 0, 95), SColor(Character::MODEL_EMISSIVE)), 8);
            EXPECT_GT(seen[side].drawn, 500u);
            EXPECT_EQ(seen[side].black, 0u);
            EXPECT_GE(seen[side].distinct, 3u);
            model->remove();
        }
        // The light each side takes, above the glow of the model's own
        // (which both sides show alike).
        const float glow = static_cast<float>(SColor(Character::MODEL_EMISSIVE).getRed());
        EXPECT_GT(seen[1].grey - glow, (seen[0].grey - glow) * 1.5f) << file << ": the sunny side";
    }
}

// What leads the player, seen from the street in daylight against a pale
// evening sky (the clear colour): the beacon of the mission's checkpoint
// from the next intersection, 4800 units off at eye height, rises as a
// column of its own colour well above the horizon; the arrow hung over the
// mission's car, seen from 1500 units, is a patch of yellow many pixels
// large. Each is drawn lit as the game lights what it places; the side away
// from the sun stays bright.
TEST_F(CityPixelTest, theBeaconAndTheCarsHighlightStandOutFromTheStreetInDaylight)
{
    SKIP_WITHOUT_TEST_CITY();
    ISceneNode* world = City->addEmptySceneNode();
    ASSERT_NO_FATAL_FAILURE(addCityDaylight(world));

    const SColor sky(255, 255, 250, 190);
    struct Case
    {
        const char* file;
        const char* car;
        core::vector3df eye;
        // A pixel counts when it lies above the horizon (the beacon) or
        // anywhere (the arrow) and has the colour the case looks for.
        bool aboveHorizon;
        u32 least;
    };
    const Case cases[] = {
        // The sun's side and the side away from it.
        {"checkpoint_beacon.bcol", nullptr, core::vector3df(-4800, 0, 170), true, 30},
        {"checkpoint_beacon.bcol", nullptr, core::vector3df(4800, 0, 170), true, 30},
        {"highlight_arrow.bcol", "car_sport.bcol", core::vector3df(-1500, -300, 170), false, 40},
        {"highlight_arrow.bcol", "car_sport.bcol", core::vector3df(1500, 300, 170), false, 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + (c.eye.X < 0 ? " from the west" : " from the east"));
        ISceneNode* holder = City->addEmptySceneNode(world);
        for (const char* file : {c.file, c.car})
        {
            if (!file)
                continue;
            ISceneNode* model = load(file);
            ASSERT_NE(model, nullptr) << file;
            holder->addChild(model);
            model->drop();
        }
        // As the game sets every object it places and every highlight.
        ZA3DAdavi::SetMaterialFlag(holder, EMF_LIGHTING, true);
        ZA3DAdavi::SetMaterialFlag(holder, EMF_DIFFUSE_FROM_VERTEX, true);
        if (ISceneNode* shadow = holder->getSceneNodeFromName("shadow-node"))
            shadow->setVisible(false);
        ICameraSceneNode* camera = City->addCameraSceneNode(nullptr, c.eye, core::vector3df(0, 0, c.eye.Z));
        camera->setUpVector(core::vector3df(0, 0, 1));
        camera->setFarValue(20000.0f);
        City->setActiveCamera(camera);
        City->getRootSceneNode()->OnAnimate(0);
        City->getRenderableNodeList().set_used(0);
        City->disableCulling();
        City->collectAllNodes();
        City->enableCulling();
        Driver->setClearColor(sky);
        Driver->beginScene();
        Driver->clearBuffers(3);
        City->update(0, false);
        City->drawAll(nullptr);
        Driver->endScene();
        const std::vector<u8> frame = testsupport::readOffscreenPixels(kCityPixelWidth, kCityPixelHeight);
        u32 found = 0;
        for (int y = 0; y < (c.aboveHorizon ? kCityPixelHeight / 2 - 2 : kCityPixelHeight); ++y)
            for (int x = 0; x < kCityPixelWidth; ++x)
            {
                const int r = static_cast<int>(channel(frame, x, y, 0));
                const int g = static_cast<int>(channel(frame, x, y, 1));
                const int b = static_cast<int>(channel(frame, x, y, 2));
                // The beacon: orange, its red well above its green; the
                // arrow: yellow, red and green well above blue. Neither is
                // the sky.
                const bool apart = std::abs(r - 255) + std::abs(g - 250) + std::abs(b - 190) > 90;
                const bool colour = c.aboveHorizon ? r >= 150 && r - g >= 50 : r >= 150 && g >= 110 && r - b >= 80;
                found += apart && colour;
            }
        EXPECT_GE(found, c.least);
        holder->remove();
        camera->remove();
    }
}

// The city's people and cars read back by the engine's loader: every look
// carries the root bone and the four limbs the clip library swings, with
// the weapon hands and the shadow the game looks for; every car kind the
// nodes a vehicle finds by name.
TEST_F(CityPixelTest, theCitysPeopleAndCarsLoadWithTheNodesTheGameFindsByName)
{
    ASSERT_TRUE(citygen::writeCityPeople(Folder));
    ASSERT_TRUE(citygen::writeCityCars(Folder));
    ASSERT_TRUE(citygen::writeCityTrees(Folder));
    for (const char* file : {"char_pthug.bcol", "char_pthug_jail.bcol", "char_police.bcol", "char_ped.bcol",
                             "char_ped_b.bcol", "char_ped_c.bcol"})
    {
        ISceneNode* figure = load(file);
        ASSERT_NE(figure, nullptr) << file;
        for (const char* node : {"Bip01-node", "Bip01-L-Thigh-node", "Bip01-R-Thigh-node", "Bip01-L-UpperArm-node",
                                 "Bip01-R-UpperArm-node", "r_h_weapon-node", "l_h_weapon-node", "shadow-node"})
            EXPECT_NE(figure->getSceneNodeFromUID(node), nullptr) << file << ": " << node;
        figure->drop();
    }
    for (int metatype : {5, 38, 39, 112, 153, 0})
    {
        const char* file = citygen::cityCarScene(metatype);
        ISceneNode* car = load(file);
        ASSERT_NE(car, nullptr) << file;
        for (const char* node : {"car_body-node", "car_body-mesh-morpher-skin", "interior-node", "shadow-node",
                                 "wheel_front_left-node", "wheel_front_right-node", "wheel_back_left-node",
                                 "wheel_back_right-node", "dummy_door_front_left-node", "dummy_door_front_right-node",
                                 "cop_lights-node"})
            EXPECT_NE(car->getSceneNodeFromUID(node), nullptr) << file << ": " << node;
        car->drop();
    }
    ISceneNode* tree = load(testsupport::kTreeScene);
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(tree->getSceneNodeFromUID("tree_Plane-node"), nullptr) << "its collision quad";
    tree->drop();
}

// The city's buildings read back by the engine's loader: each stands where
// its base is, at one of several heights, its walls under the window
// texture and its roof ringed by an edge (a cornice standing out from the
// walls and a parapet above the roof line) in a material of its own.
TEST_F(CityPixelTest, theCitysBuildingsStandAtSeveralHeightsWithWindowsAndARoofEdge)
{
    SKIP_WITHOUT_TEST_CITY();
    std::vector<testsupport::CityPartLayout> parts;
    std::string error;
    ASSERT_TRUE(testsupport::layoutTestCity(parts, error)) << error;

    std::set<int> heights;
    u32 buildings = 0;
    for (const testsupport::CityPartLayout& layout : parts)
    {
        ISceneNode* part = load(testsupport::cityPartFile(layout.name));
        ASSERT_NE(part, nullptr) << layout.name;
        for (std::size_t i = 0; i < layout.buildings.size(); ++i)
        {
            const testsupport::CityBuilding& b = layout.buildings[i];
            const std::string id = layout.name + "_building_" + std::to_string(i) + "-node";
            SCOPED_TRACE(id);
            ISceneNode* node = part->getSceneNodeFromUID(id.c_str());
            ASSERT_NE(node, nullptr);
            auto* meshNode = dynamic_cast<IMeshSceneNode*>(node);
            if (!meshNode && !node->getChildren().empty())
                meshNode = dynamic_cast<IMeshSceneNode*>(*node->getChildren().begin());
            ASSERT_NE(meshNode, nullptr);
            const IMesh* mesh = meshNode->getMesh();
            ASSERT_NE(mesh, nullptr);
            // The walls (and a sign), then the roof with its edge (and a
            // place's doorway and the board over it).
            static const testsupport::CityBuildingLook plain;
            const testsupport::CityBuildingLook& look = i < layout.looks.size() ? layout.looks[i] : plain;
            const u32 roofBuffer = b.sign ? 2u : 1u;
            ASSERT_EQ(mesh->getMeshBufferCount(), roofBuffer + 1 + (look.door >= 0 ? 2u : 0u));
            ASSERT_EQ(meshNode->getMaterialCount(), mesh->getMeshBufferCount());
            const ITexture* wall = meshNode->getMaterial(0).getTexture(0);
            const ITexture* roof = meshNode->getMaterial(roofBuffer).getTexture(0);
            ASSERT_NE(wall, nullptr);
            ASSERT_NE(roof, nullptr);
            EXPECT_NE(wall, roof);
            EXPECT_GE(wall->getOriginalSize().Width, 64) << "room for windows";
            // The cornice stands out on every side; the parapet rises
            // above the roof line; nothing reaches below the base.
            // (The district's roof edge scales the cornice and parapet.)
            const float scale = std::max(look.roofEdge, 0.05f);
            const core::aabbox3d<f32> box = mesh->getBoundingBox();
            // (A sign stands 4 off the -y wall, a doorway 3 off its own.)
            const auto out = [&](int side) {
                const float cornice = 14 * scale;
                const float off = std::max(side == 0 && b.sign ? 4.0f : 0.0f, look.door == side ? 3.0f : 0.0f);
                return std::max(cornice, off);
            };
            EXPECT_NEAR(box.MinEdge.X, b.lo[0] - out(2), 1);
            EXPECT_NEAR(box.MinEdge.Y, b.lo[1] - out(0), 1);
            EXPECT_NEAR(box.MaxEdge.X, b.hi[0] + out(3), 1);
            EXPECT_NEAR(box.MaxEdge.Y, b.hi[1] + out(1), 1);
            EXPECT_NEAR(box.MinEdge.Z, b.lo[2], 1);
            EXPECT_NEAR(box.MaxEdge.Z, b.hi[2] + 44 * scale, 1);
            // The roof's own box: the edge from below the roof line to the
            // parapet's top.
            const core::aabbox3d<f32> edge = mesh->getMeshBuffer(roofBuffer)->getBoundingBox();
            if (scale >= 1.0f)
            {
                EXPECT_LT(edge.MinEdge.Z, b.hi[2] - 20);
                EXPECT_GT(edge.MaxEdge.Z, b.hi[2] + 30);
            }
            heights.insert(static_cast<int>((b.hi[2] - b.lo[2]) / 100));
            ++buildings;
        }
        part->drop();
    }
    EXPECT_GE(buildings, 8u);
    EXPECT_GE(heights.size(), 4u) << "several heights";
}
