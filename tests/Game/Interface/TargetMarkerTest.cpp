// The map's target marker: shadow and arrow centred on the point, the
// shadow 2 pixels right and down, both turned clockwise on screen about the
// point over the 2D transform that was in force, which comes back.
#include "HudTestSupport.h"

#include "Interface/TargetMarker.h"

using namespace hudtest;
using testsupport::HudBankBuilder;

namespace
{

class TargetMarkerTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        TargetMarker::resetInstance();
        HudBankBuilder hud;
        hud.frame(6, 0, 0, 16, 16).frame(7, 0, 0, 16, 16).frame(8, 0, 0, 10, 6);
        loadBank(hud);
        // The application's sub-pixel offset, as start-up sets it.
        Offset.setTranslation(duz::core::vector3df(-0.375f, -0.375f, 0));
        ASprite::s_global_transform = Offset;
    }
    void TearDown() override
    {
        TargetMarker::resetInstance();
        HudFixture::TearDown();
    }

    static duz::core::vector3df mapped(const duz::core::CMatrix4<float>& m, float x, float y)
    {
        duz::core::vector3df p(x, y, 0);
        m.transformVect(p);
        return p;
    }

    duz::core::CMatrix4<float> Offset;
};

void expectPoint(float x, float y, const duz::core::vector3df& p)
{
    EXPECT_NEAR(x, p.X, 1e-4f);
    EXPECT_NEAR(y, p.Y, 1e-4f);
}

} // namespace

TEST_F(TargetMarkerTest, theArrowAndItsShadowAreCentredOnThePointAndTurnClockwiseAboutIt)
{
    TargetMarker* marker = TargetMarker::getInstance();
    EXPECT_EQ(marker, TargetMarker::getInstance());
    EXPECT_EQ(nullptr, marker->sprite);
    EXPECT_TRUE(marker->visible);
    EXPECT_EQ(0, marker->x);
    marker->draw();
    EXPECT_TRUE(paints().empty()) << "no bank yet";

    marker->init(Bank.get(), 6, 7);
    marker->x = 100;
    marker->y = 50;
    marker->draw();
    ASSERT_EQ(2u, paints().size());
    EXPECT_EQ(duz::core::rect<duz::s32>(94, 44, 110, 60), paints()[0].dest) << "the shadow first";
    EXPECT_EQ(duz::core::rect<duz::s32>(92, 42, 108, 58), paints()[1].dest);
    for (const auto& p : paints())
        expectPoint(100 - 0.375f, 51 - 0.375f, mapped(p.world, 100, 51));
    EXPECT_EQ(Offset, ASprite::s_global_transform) << "the offset comes back";

    // A quarter turn: right of the point goes below it, above it goes right.
    Driver->clearRecords();
    marker->angle = 1.5707963f;
    marker->draw();
    ASSERT_EQ(2u, paints().size());
    for (const auto& p : paints())
    {
        expectPoint(100 - 0.375f, 50 - 0.375f, mapped(p.world, 100, 50));
        expectPoint(100 - 0.375f, 60 - 0.375f, mapped(p.world, 110, 50));
        expectPoint(110 - 0.375f, 50 - 0.375f, mapped(p.world, 100, 40));
    }
    EXPECT_EQ(Offset, ASprite::s_global_transform);

    // Each frame centred by its own first module.
    Driver->clearRecords();
    marker->init(Bank.get(), 8, 7);
    marker->draw();
    ASSERT_EQ(2u, paints().size());
    EXPECT_EQ(duz::core::rect<duz::s32>(95, 47, 105, 53), paints()[1].dest);

    // Invisible: nothing painted, the transform untouched.
    Driver->clearRecords();
    duz::core::CMatrix4<float> odd;
    odd.setTranslation(duz::core::vector3df(7, 8, 9));
    ASprite::s_global_transform = odd;
    marker->visible = false;
    marker->draw();
    EXPECT_TRUE(paints().empty());
    EXPECT_TRUE(Driver->worldTransforms().empty());
    EXPECT_EQ(odd, ASprite::s_global_transform);
}
