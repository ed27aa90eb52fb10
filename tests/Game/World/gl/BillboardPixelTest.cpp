// The tree billboard group on Mesa, seen through the camera manager's camera
// from four headings and from above: it always turns its front to the
// camera (its back faces are culled), its texture reading left to right as
// it does seen straight on, never mirrored.
#include "Core/Application.h"
#include "Core/CCustomDuzFactory.h"
#include "Interface/CameraManager.h"
#include "World/CCustomSceneManager.h"
#include "World/CGameFactory.h"
#include "World/CustomBillboardSceneNode.h"
#include "World/ZA3DAdavi.h"

#include "support/CitySceneBuilder.h"
#include "support/GLApplication.h"
#include "support/GLTestSupport.h"
#include "support/ScratchFolderTest.h"

#include "collada/CColladaDatabase.h"
#include "device/VedidozeDevice.h"
#include "scene/ICameraSceneNode.h"
#include "video/SGLFunctions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace duz;
using namespace duz::scene;
using namespace duz::video;

namespace
{

// Renders one tree model offscreen from five camera positions and judges each frame by two pixels,
// one on each side of the image's centre. The fixture opens a GL application whose scene manager
// must be a CCustomSceneManager, and the test hangs the loaded scene under its root. Each pass
// then moves the one camera, has drawFrame() draw and read back a fresh image, and picks the
// samples with pixel(). Green must come out on the left and yellow on the right, so a missing or
// mirrored tree fails.
const int kBillboardPixelWidth = 160;
const int kBillboardPixelHeight = 120;

class BillboardPixelTest : public testsupport::ScratchFolderTest
{
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        CameraManager::clean();
        testsupport::GLApplicationOptions options;
        options.guiAndScene = true;
        options.factory = &customFactory;
        options.fileSystem = false;
        // A fatal assertion inside the helper leaves only the helper; the wrapper makes SetUp()
        // return too, before the device is used.
        ASSERT_NO_FATAL_FAILURE(
            testsupport::openGLApplication(Context, kBillboardPixelWidth, kBillboardPixelHeight, options));
        Driver = Application::GetInstance()->getDevice()->getVideoDriver();
        ASSERT_NE(Driver, nullptr);
        City = dynamic_cast<CCustomSceneManager*>(Application::GetInstance()->getDevice()->getSceneManager());
        ASSERT_NE(City, nullptr);
    }
    void TearDown() override
    {
        // GoogleTest runs this even after a failed SetUp(). The camera manager is cleaned while
        // the application is still open.
        CameraManager::clean();
        testsupport::closeGLApplication(Context);
        ScratchFolderTest::TearDown();
    }

    //! One frame: the scene animated, the group's nodes listed as the
    //! visibility pass lists a billboard group in view, then drawn.
    std::vector<u8> drawFrame(ISceneNode* group)
    {
        City->update(0, false);
        core::array<ISceneNode*>& list = City->getRenderableNodeList();
        // Emptied first, so that nodes listed for an earlier frame are not drawn along with this
        // group.
        list.set_used(0);
        core::array<ISceneNode*> nodes;
        group->getSceneNodesFromType(ESNT_ANY, nodes);
        for (u32 i = 0; i < nodes.size(); ++i)
            list.push_back(nodes[i]);
        Driver->setClearColor(SColor(255, 0, 0, 0));
        Driver->beginScene();
        Driver->clearBuffers(3);
        City->drawAll(nullptr);
        Driver->endScene();
        return testsupport::readOffscreenPixels(kBillboardPixelWidth, kBillboardPixelHeight);
    }
    static SColor pixel(const std::vector<u8>& pixels, int x, int y)
    {
        // Rows are stored bottom up with four bytes to a pixel, while y counts from the top. For x
        // = 68, y = 60 the row is 120 - 1 - 60 = 59 and the byte offset (59 * 160 + 68) * 4 =
        // 38032.
        const u8* p = &pixels[static_cast<std::size_t>(((kBillboardPixelHeight - 1 - y) * kBillboardPixelWidth + x) * 4)];
        return SColor(255, p[0], p[1], p[2]);
    }

    CEGLContext Context;
    IVideoDriver* Driver = nullptr;
    CCustomSceneManager* City = nullptr;
};

// No colour passes both tests, since red must be below 90 here and above 150 for yellow. The black
// clear colour passes neither, so an empty frame fails on both sides.
bool billboardGreen(SColor c) { return c.getGreen() > 100 && c.getRed() < 90; }
bool billboardYellow(SColor c) { return c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() < 120; }

} // namespace

TEST_F(BillboardPixelTest, aTreeShowsItsFrontUnmirroredFromEveryHeading)
{
    ASSERT_TRUE(testsupport::writeReferencedModels(Folder));
    ISceneNode* scene = collada::CColladaDatabase::constructScene("./tree.bcol", CGameFactory::getInstance());
    ASSERT_NE(nullptr, scene);
    City->getRootSceneNode()->addChild(scene);
    scene->drop();
    auto* tree = dynamic_cast<CustomBillboardSceneNode*>(scene->getSceneNodeFromName("tree"));
    ASSERT_NE(nullptr, tree);
    ZA3DAdavi::SetMaterialFlag(scene, EMF_LIGHTING, false);
    // Shown by its owner, as the visibility pass shows a group in view.
    tree->setVisible(true);

    ICameraSceneNode* camera = CameraManager::getInstance()->getCamera();
    ASSERT_NE(nullptr, camera);
    const core::vector3df crown(0, 0, 200);
    const int left = kBillboardPixelWidth / 2 - 12, right = kBillboardPixelWidth / 2 + 12;
    const int middle = kBillboardPixelHeight / 2;
    // Offsets from the crown, level with it. Four lie 700 units away along an axis and the
    // diagonal about 707 (500 times the root of 2), so the tree keeps nearly the same size and the
    // same two sample columns serve every view.
    const struct
    {
        const char* heading;
        core::vector3df from;
    } views[] = {
        {"looking along +y", {0, -700, 0}}, {"looking along -x", {700, 0, 0}},   {"looking along -y", {0, 700, 0}},
        {"looking along +x", {-700, 0, 0}}, {"looking along +x+y", {-500, -500, 0}},
    };
    for (const auto& v : views)
    {
        // Placed as the camera manager places it before the frame.
        camera->setPosition(crown + v.from);
        camera->setTarget(crown);
        camera->updateAbsolutePosition();
        const std::vector<u8> pixels = drawFrame(scene);
        const SColor l = pixel(pixels, left, middle), r = pixel(pixels, right, middle);

        EXPECT_TRUE(billboardGreen(l)) << v.heading << ": left " << l.getRed() << "," << l.getGreen() << ","
                                       << l.getBlue();
        EXPECT_TRUE(billboardYellow(r)) << v.heading << ": right " << r.getRed() << "," << r.getGreen() << ","
                                        << r.getBlue();
    }
}
