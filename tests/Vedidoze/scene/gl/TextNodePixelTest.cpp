// The text node on Mesa: its string, drawn with a TrueType font, is centred
// on the pixel its position projects to, wherever the camera puts it.
#include "support/GLTestSupport.h"

#include "core/DuzAlloc.h"
#include "gui/CGUITTFont.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/ISceneCollisionManager.h"
#include "scene/ITextSceneNode.h"
#include "support/TestFontFiles.h"

#include <gtest/gtest.h>

namespace
{

using namespace duz;

const int kTextNodeWidth = 160;
const int kTextNodeHeight = 120;

class TextNodePixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kTextNodeWidth, kTextNodeHeight); }
};

TEST_F(TextNodePixelTest, StringIsCentredOnItsProjectedPoint)
{
    gui::CGUITTFace* face = DUZ_NEW gui::CGUITTFace();
    ASSERT_TRUE(face->load(testsupport::kSansFontFile));
    gui::CGUITTFont* font = DUZ_NEW gui::CGUITTFont(driver);
    // The 16 here is the font size that the height check at the end of the test relies on.
    ASSERT_TRUE(font->attach(face, 16, 0, video::SColor(0)));
    face->drop();
    scene::ITextSceneNode* node =
        manager->addTextSceneNode(font, L"HH", video::SColor(255, 255, 255, 255), nullptr, core::vector3df(0, 0, 50));
    font->drop();
    ASSERT_NE(nullptr, node);

    // The second point is off centre and at another depth, so text pinned to the middle of the
    // screen would fail there.
    for (const core::vector3df& at : {core::vector3df(0, 0, 50), core::vector3df(-12, 8, 60)})
    {
        node->setPosition(at);
        drawFrame();
        const core::position2d<s32> p =
            manager->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(at, camera);
        // The box starts inside out, so the first bright pixel sets all four edges; if none is
        // found, maxX stays -1 and the assertion below stops the test.
        int minX = kTextNodeWidth, maxX = -1, minY = kTextNodeHeight, maxY = -1;
        for (int y = 0; y < kTextNodeHeight; ++y)
            for (int x = 0; x < kTextNodeWidth; ++x)
                if (channel(x, y, 0) > 128)
                {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        ASSERT_GE(maxX, 0) << "the text was drawn";
        // Dividing by 2.0 keeps the half pixel: columns 70 to 89 have their middle at 79.5.
        EXPECT_NEAR((minX + maxX) / 2.0, p.X, 2.5) << at.X;
        // Vertically the box need only straddle the point, with one pixel of slack at the top.
        EXPECT_LE(minY, p.Y + 1);
        EXPECT_GE(maxY, p.Y);
        // The difference is one less than the rows covered, so up to 17 rows pass.
        EXPECT_LE(maxY - minY, 16);
    }
}

} // namespace
