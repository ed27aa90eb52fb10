// The sprite bank: frame choice from the times, texture list growth and the
// draw call it makes.
#include "GUITestFixtures.h"

#include "gui/CGUISpriteBank.h"
#include "support/CapturingLogger.h"
#include "support/FakeTexture.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Builds small sprite banks and checks what they choose, draws and own. A test fills a bank's
// textures, rectangles and sprites, calls draw2DSprite, and compares the strings the driver
// recorded in Driver->Calls. The frame choice is also checked alone through the static frameAt.
// Banks made with DUZ_NEW belong to the test, which has to drop them, while the last test asks the
// environment for its banks by name.
class SpriteBankTest : public GUIEnvironmentTest
{
protected:
    // A sprite of frameCount frames, frame i on rectangle i of texture 0.
    CGUISpriteBank* bankWithSprite(u32 frameCount, u32 frameTime)
    {
        CGUISpriteBank* bank = DUZ_NEW CGUISpriteBank(Env);
        testsupport::FakeTexture* t = DUZ_NEW testsupport::FakeTexture("sheet");
        bank->addTexture(t);
        // The bank took its own reference in addTexture, so giving up the creator's leaves the
        // bank as the only holder.
        t->drop();
        SGUISprite sprite;
        sprite.frameTime = frameTime;
        for (u32 i = 0; i < frameCount; ++i)
        {
            // The rectangles lie side by side, 10 wide: frame 2 reads (20,0)-(30,10).
            bank->getPositions().push_back(rect<s32>(static_cast<s32>(i) * 10, 0, static_cast<s32>(i) * 10 + 10, 10));
            SGUIFrameRef frame;
            frame.textureNumber = 0;
            frame.rectNumber = i;
            sprite.Frames.push_back(frame);
        }
        bank->getSprites().push_back(sprite);
        return bank;
    }
};

TEST_F(SpriteBankTest, FrameFollowsTheTimeSinceTheStart)
{
    SGUISprite still;
    // A frame time of 0 means the sprite never advances, so its expected frame is 0 even at 99999.
    still.frameTime = 0;
    SGUISprite four;
    four.frameTime = 100;
    for (u32 i = 0; i < 4; ++i)
    {
        still.Frames.push_back(SGUIFrameRef());
        four.Frames.push_back(SGUIFrameRef());
    }
    const struct
    {
        const SGUISprite* sprite;
        u32 start;
        u32 now;
        bool loop;
        // With 100 ms a frame, 250 ms gives frame 2. At 450 ms the quotient is 4, which looping
        // turns into 4 % 4 = 0 and not looping holds at the last frame, 3.
        u32 want;
    } cases[] = {
        {&still, 0, 99999, true, 0},   {&still, 1000, 1250, false, 0}, {&four, 1000, 1000, true, 0},
        {&four, 1000, 1099, true, 0},  {&four, 1000, 1250, true, 2},   {&four, 1000, 1250, false, 2},
        {&four, 1000, 1450, true, 0},  {&four, 1000, 1450, false, 3},  {&four, 1000, 1399, false, 3},
        // Before the start the difference wraps: some frame by the modulo,
        // the last one without looping.
        {&four, 1000, 999, true, (0xFFFFFFFFu / 100u) % 4u}, {&four, 1000, 999, false, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.want, CGUISpriteBank::frameAt(*c.sprite, c.start, c.now, c.loop))
            << "start " << c.start << " now " << c.now << (c.loop ? " loop" : "");
}

TEST_F(SpriteBankTest, DrawsTheChosenFrameAtThePointOrCentredOnIt)
{
    CGUISpriteBank* bank = bankWithSprite(4, 100);
    const rect<s32> clip(0, 0, 50, 50);
    // 250 ms have passed, so frame 2 is drawn, with its upper left corner on the point.
    bank->draw2DSprite(0, core::position2d<s32>(100, 100), &clip, video::SColor::fromA8R8G8B8(0xFF102030), 1000,
                       1250, true, false);
    // A 15 × 9 rectangle centred on (100, 100) starts at (93, 96).
    bank->getPositions()[1] = rect<s32>(0, 0, 15, 9);
    // 150 ms selects frame 1, the one whose rectangle was just replaced. Halves are cut to whole
    // pixels: 100 - 15 / 2 = 93 and 100 - 9 / 2 = 96.
    bank->draw2DSprite(0, core::position2d<s32>(100, 100), nullptr, video::SColor::fromA8R8G8B8(0xFFFFFFFF), 0, 150,
                       false, true);
    EXPECT_EQ((Lines{"image sheet (100,100) src (20,0)-(30,10) clip (0,0)-(50,50) 0xFF102030 alpha",
                     "image sheet (93,96) src (0,0)-(15,9) clip none 0xFFFFFFFF alpha"}),
              Driver->Calls);
    bank->drop();
}

TEST_F(SpriteBankTest, NothingIsDrawnForMissingParts)
{
    CGUISpriteBank* bank = bankWithSprite(2, 0);
    const video::SColor white = video::SColor::fromA8R8G8B8(0xFFFFFFFF);
    SGUISprite empty;
    bank->getSprites().push_back(empty);
    SGUISprite farTexture;
    // Texture 5 lies past the end of the list, which holds two entries by the time of the draw.
    farTexture.Frames.push_back(SGUIFrameRef{5, 0});
    bank->getSprites().push_back(farTexture);
    SGUISprite farRect;
    farRect.Frames.push_back(SGUIFrameRef{0, 9});
    bank->getSprites().push_back(farRect);
    SGUISprite nullTexture;
    // Texture 1 is in range but null, through the addTexture(nullptr) below.
    nullTexture.Frames.push_back(SGUIFrameRef{1, 0});
    bank->getSprites().push_back(nullTexture);
    bank->addTexture(nullptr);

    // Indices 1 to 4 are the incomplete sprites in the order they were added; 5 is one past the
    // last sprite.
    for (u32 index : {1u, 2u, 3u, 4u, 5u})
        bank->draw2DSprite(index, core::position2d<s32>(0, 0), nullptr, white);
    EXPECT_EQ(Lines{}, Driver->Calls);
    // The count covers the sheet and the null entry: drawing with texture number 5 did not
    // lengthen the list.
    EXPECT_EQ(2u, bank->getTextureCount());
    bank->drop();

    // Without an environment there is no driver to draw with.
    CGUISpriteBank* lonely = DUZ_NEW CGUISpriteBank(nullptr);
    testsupport::FakeTexture* t = DUZ_NEW testsupport::FakeTexture("t");
    lonely->addTexture(t);
    t->drop();
    lonely->getPositions().push_back(rect<s32>(0, 0, 1, 1));
    SGUISprite one;
    one.Frames.push_back(SGUIFrameRef());
    lonely->getSprites().push_back(one);
    lonely->draw2DSprite(0, core::position2d<s32>(0, 0), nullptr, white);
    EXPECT_EQ(Lines{}, Driver->Calls);
    lonely->drop();
}

TEST_F(SpriteBankTest, TextureListGrowsWithNullEntriesAndHoldsOneReferenceEach)
{
    int destroyed = 0;
    CGUISpriteBank* bank = DUZ_NEW CGUISpriteBank(Env);
    testsupport::FakeTexture* t = DUZ_NEW testsupport::FakeTexture("t", &destroyed);
    // Setting entry 3 of an empty list makes four entries, with 0 to 2 left null.
    bank->setTexture(3, t);
    EXPECT_EQ(4u, bank->getTextureCount());
    EXPECT_EQ(nullptr, bank->getTexture(0));
    EXPECT_EQ(t, bank->getTexture(3));
    EXPECT_EQ(nullptr, bank->getTexture(4));
    // Setting the same texture again must not add a reference: one is the test's and one the
    // bank's.
    bank->setTexture(3, t);
    EXPECT_EQ(2, t->getReferenceCount());
    // Null releases the bank's reference but keeps the entry, so the two additions below bring the
    // list from 4 to 6.
    bank->setTexture(3, nullptr);
    EXPECT_EQ(1, t->getReferenceCount());
    bank->addTexture(t);
    bank->addTexture(nullptr);
    EXPECT_EQ(6u, bank->getTextureCount());
    t->drop();
    // The bank's reference alone keeps the texture alive until the bank itself goes.
    EXPECT_EQ(0, destroyed);
    bank->drop();
    EXPECT_EQ(1, destroyed);
}

TEST_F(SpriteBankTest, EnvironmentKeepsBanksByName)
{
    testsupport::CapturingLogger logger;
    IGUISpriteBank* bank = Env->addEmptySpriteBank("Icons");
    ASSERT_NE(nullptr, bank);
    // A name already taken, in the same spelling, gives null instead of the existing bank.
    EXPECT_EQ(nullptr, Env->addEmptySpriteBank("Icons"));
    IGUISpriteBank* lower = Env->addEmptySpriteBank("icons");
    ASSERT_NE(nullptr, lower);
    // Lookups lower-case the name, additions keep it as given.
    EXPECT_EQ(lower, Env->getSpriteBank("ICONS"));
    EXPECT_EQ(lower, Env->getSpriteBank("Icons"));
    // Checked before the failing lookup, so the message found afterwards can only come from that
    // one.
    EXPECT_FALSE(logger.contains("Could not load sprite bank"));
    // Banks are never loaded from files.
    EXPECT_EQ(nullptr, Env->getSpriteBank("missing.bank"));
    EXPECT_TRUE(logger.contains("Could not load sprite bank because the file does not exist"));
}

} // namespace
} // namespace guitest
