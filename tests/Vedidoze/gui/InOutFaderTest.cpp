// The in-out fader on the recording driver with the timer set by the test:
// the colour along a fade, its end, a zero duration, readiness and the
// attributes.
#include "GUITestFixtures.h"

#include "gui/CGUIInOutFader.h"
#include "io/CAttributes.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

class InOutFaderTest : public GUIEnvironmentTest
{
protected:
    // What one drawing at time now puts on the driver: the colour word, or
    // "nothing".
    std::string drawnAt(IGUIInOutFader* fader, u32 now)
    {
        os::Timer::setTime(now);
        Driver->Calls.clear();
        fader->draw();
        if (Driver->Calls.empty())
            return "nothing";
        EXPECT_EQ(1u, Driver->Calls.size());
        return Driver->Calls[0].substr(5, 10);
    }
};

TEST_F(InOutFaderTest, FadesRunFromTheirStartColourToTheirEndColour)
{
    const rect<s32> area(10, 20, 110, 120);
    IGUIInOutFader* fader = Env->addInOutFader(&area);
    fader->setColor(video::SColor::fromA8R8G8B8(0xFF000000));

    os::Timer::setTime(1000);
    fader->fadeIn(1000);
    const struct
    {
        u32 now;
        const char* want;
    } fadeIn[] = {
        {1000, "0xFF000000"}, // covered at the start: the picture comes out of black
        {1500, "0x7F000000"}, // alpha 127.5, truncated
        {2000, "0x00000000"}, // clear at the end
        {2001, "nothing"},    // and then no longer drawn
        {2500, "nothing"},
    };
    for (const auto& s : fadeIn)
        EXPECT_EQ(s.want, drawnAt(fader, s.now)) << "fade in at " << s.now;

    os::Timer::setTime(5000);
    fader->fadeOut(1000);
    const struct
    {
        u32 now;
        const char* want;
    } fadeOut[] = {
        {5000, "0x00000000"},
        {5500, "0x7F000000"},
        {6000, "0xFF000000"},
        {6001, "0xFF000000"}, // stays covered
        {9000, "0xFF000000"},
    };
    for (const auto& s : fadeOut)
        EXPECT_EQ(s.want, drawnAt(fader, s.now)) << "fade out at " << s.now;

    Driver->Calls.clear();
    fader->draw();
    EXPECT_EQ((Lines{"rect 0xFF000000 (10,20)-(110,120) clip (10,20)-(110,120)"}), Driver->Calls);
}

TEST_F(InOutFaderTest, TwoColoursMixPerChannel)
{
    IGUIInOutFader* fader = Env->addInOutFader();
    fader->setColor(video::SColor::fromA8R8G8B8(0xFF20FF40), video::SColor::fromA8R8G8B8(0x40A00010));
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0x40A00010), fader->getColor());
    os::Timer::setTime(0);
    fader->fadeIn(400);
    const struct
    {
        u32 now;
        const char* want;
    } steps[] = {
        {0, "0xFF20FF40"},   // the first colour
        {100, "0xCF40BF34"}, // a quarter of the way to the second
        {200, "0x9F607F28"},
        {400, "0x40A00010"}, // the second colour
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.want, drawnAt(fader, s.now)) << s.now;
}

TEST_F(InOutFaderTest, ZeroDurationAndReadiness)
{
    IGUIInOutFader* fader = Env->addInOutFader();
    fader->setColor(video::SColor::fromA8R8G8B8(0xFF000000));

    os::Timer::setTime(0);
    EXPECT_FALSE(fader->isReady());
    os::Timer::setTime(1);
    EXPECT_TRUE(fader->isReady()); // before any fade once the timer has passed 0

    os::Timer::setTime(3000);
    fader->fadeOut(0);
    EXPECT_EQ("0x00000000", drawnAt(fader, 3000)); // its own millisecond: the start colour
    EXPECT_FALSE(fader->isReady());
    EXPECT_EQ("0xFF000000", drawnAt(fader, 3001));
    EXPECT_TRUE(fader->isReady());

    os::Timer::setTime(4000);
    fader->fadeIn(500);
    for (u32 now : {4000u, 4250u, 4500u})
    {
        os::Timer::setTime(now);
        EXPECT_FALSE(fader->isReady()) << now;
    }
    os::Timer::setTime(4501);
    EXPECT_TRUE(fader->isReady());
}

TEST_F(InOutFaderTest, NothingIsDrawnBeforeAFadeOrWhileHidden)
{
    IGUIInOutFader* fader = Env->addInOutFader();
    EXPECT_EQ(Env->getRootGUIElement()->getAbsolutePosition(), fader->getAbsolutePosition());
    EXPECT_EQ(EGUIET_IN_OUT_FADER, fader->getType());
    EXPECT_STREQ("inOutFader", fader->getTypeName());
    EXPECT_EQ("nothing", drawnAt(fader, 10));
    fader->fadeOut(100);
    fader->setVisible(false);
    EXPECT_EQ("nothing", drawnAt(fader, 50));
}

TEST_F(InOutFaderTest, AttributesCarryTheFadeColoursButStartNoFade)
{
    IGUIInOutFader* fader = Env->addInOutFader();
    fader->setColor(video::SColor::fromA8R8G8B8(0xFF112233));
    fader->fadeOut(100);

    io::CAttributes* attributes = DUZ_NEW io::CAttributes();
    fader->serializeAttributes(attributes);
    EXPECT_EQ(18u, attributes->getAttributeCount());
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0xFF112233), attributes->getAttributeAsColor("FullColor"));
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0x00112233), attributes->getAttributeAsColor("TransColor"));

    IGUIInOutFader* copy = Env->addInOutFader();
    copy->deserializeAttributes(attributes);
    EXPECT_EQ("nothing", drawnAt(copy, 50));
    // The next fade derives its colours from the last setColor again.
    copy->fadeOut(100);
    EXPECT_EQ("0x00000000", drawnAt(copy, 50));
    EXPECT_EQ("0xFF000000", drawnAt(copy, 151));
    attributes->drop();
}

} // namespace
} // namespace guitest
