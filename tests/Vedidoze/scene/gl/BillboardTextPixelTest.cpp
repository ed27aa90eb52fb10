// The billboard text node on Mesa: glyphs cut from a bitmap font's sprite
// bank become quads facing the camera, drawn in the text's colour where the
// glyph is opaque and not at all where it is clear; seen head-on or from an
// angle at the same distance, the text covers the same screen area.
#include "support/GLTestSupport.h"

#include "core/DuzAlloc.h"
#include "gui/CGUISpriteBank.h"
#include "gui/IGUIFontBitmap.h"
#include "scene/CCameraSceneNode.h"
#include "scene/CSceneManager.h"
#include "scene/ITextSceneNode.h"
#include "video/IImage.h"
#include "video/ITexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

using namespace duz;

const int kBillboardTextWidth = 96;
const int kBillboardTextHeight = 64;

// A bitmap font of two glyphs on one texture: 'a' opaque white, 'b' wholly
// clear, each with clear texels around it, so filtering at a quad's edge
// mixes in nothing opaque from a neighbour.
class BillboardPixelFont : public gui::IGUIFontBitmap
{
public:
    explicit BillboardPixelFont(video::IVideoDriver* driver) : Bank(DUZ_NEW gui::CGUISpriteBank(nullptr))
    {
        video::IImage* image = driver->createImage(video::ECF_A8R8G8B8, core::dimension2d<s32>(64, 16));
        for (u32 y = 0; y < 16; ++y)
            for (u32 x = 0; x < 64; ++x)
                image->setPixel(x, y,
                                x >= 8 && x < 16 ? video::SColor(255, 255, 255, 255) : video::SColor(0, 255, 255, 255));
        video::ITexture* t = driver->addTexture("billboard-glyphs", image);
        image->drop();
        Bank->addTexture(t);
        for (s32 g = 0; g < 2; ++g)
        {
            gui::SGUISprite sprite;
            gui::SGUIFrameRef frame;
            frame.textureNumber = 0;
            frame.rectNumber = static_cast<u32>(g);
            sprite.Frames.push_back(frame);
            Bank->getSprites().push_back(sprite);
            Bank->getPositions().push_back(core::rect<s32>(8 + 32 * g, 0, 16 + 32 * g, 16));
        }
    }
    ~BillboardPixelFont() override { Bank->drop(); }

    void draw(const wchar_t*, const core::rect<s32>&, video::SColor, bool, bool, const core::rect<s32>*) override {}
    void draw(const c8*, const core::rect<s32>&, video::SColor, bool, bool, const core::rect<s32>*) override {}
    void drawInTexture(const wchar_t*, video::ITexture*, core::rect<s32>, video::SColor, bool, bool) override {}
    void drawInTexture(const c8*, video::ITexture*, core::rect<s32>, video::SColor, bool, bool) override {}
    core::dimension2d<s32> getDimension(const wchar_t*) const override { return {16, 16}; }
    core::dimension2d<s32> getDimension(const c8*) const override { return {16, 16}; }
    s32 getCharacterFromPos(const wchar_t*, s32) const override { return -1; }
    s32 getType() const override { return gui::EGFT_BITMAP; }
    void setKerningWidth(s32) override {}
    void setKerningHeight(s32) override {}
    void setBorder(u32, video::SColor) override {}
    s32 getKerningWidth(const wchar_t*, const wchar_t*) const override { return 0; }
    s32 getKerningHeight() const override { return 0; }
    void setTracking(s32) override {}
    s32 getTracking() const override { return 0; }
    gui::IGUISpriteBank* getSpriteBank() const override { return Bank; }
    u32 getSpriteNoFromChar(const wchar_t* c) const override { return *c == L'b' ? 1u : 0u; }

    gui::CGUISpriteBank* Bank;
};

class BillboardTextPixelTest : public testsupport::OffscreenSceneTest
{
protected:
    void SetUp() override { openScene(kBillboardTextWidth, kBillboardTextHeight); }

    struct Lit
    {
        int minX, maxX, minY, maxY, count;
    };
    Lit litArea() const
    {
        Lit l{kBillboardTextWidth, -1, kBillboardTextHeight, -1, 0};
        for (int y = 0; y < kBillboardTextHeight; ++y)
            for (int x = 0; x < kBillboardTextWidth; ++x)
                if (channel(x, y, 0) > 200)
                {
                    l.minX = std::min(l.minX, x);
                    l.maxX = std::max(l.maxX, x);
                    l.minY = std::min(l.minY, y);
                    l.maxY = std::max(l.maxY, y);
                    ++l.count;
                }
        return l;
    }
};

TEST_F(BillboardTextPixelTest, OpaqueGlyphDrawnInTheTextColourFacingTheCamera)
{
    BillboardPixelFont* font = new BillboardPixelFont(driver);
    const video::SColor orange(255, 255, 160, 0);
    scene::ITextSceneNode* node = manager->addBillboardTextSceneNode(
        font, L"ab", nullptr, core::dimension2d<f32>(4.0f, 2.0f), core::vector3df(0, 0, 4), -1, orange, orange);
    font->drop();
    ASSERT_NE(nullptr, node);

    // Head-on from 4 units: the text 4 by 2 sits in the middle; only the
    // opaque glyph, one half of it, is drawn.
    drawFrame(3);
    const Lit ahead = litArea();
    const int cx = kBillboardTextWidth / 2, cy = kBillboardTextHeight / 2;
    const bool glyphOnTheLeft = ahead.maxX < cx + 1;
    EXPECT_TRUE(glyphOnTheLeft ? ahead.maxX <= cx : ahead.minX >= cx - 1);
    EXPECT_NEAR(cy, (ahead.minY + ahead.maxY) / 2.0, 1.5);
    const int w = ahead.maxX - ahead.minX + 1, h = ahead.maxY - ahead.minY + 1;
    // Each glyph 2 by 2 units: a square, lit but for the filtered fringe at
    // its sides, under a texel (an eighth of the glyph) each.
    EXPECT_LE(w, h);
    EXPECT_GE(w, h - h / 4);
    EXPECT_GT(ahead.count, w * h * 9 / 10);
    const int gx = (ahead.minX + ahead.maxX) / 2, gy = (ahead.minY + ahead.maxY) / 2;
    EXPECT_NEAR(255.0, channel(gx, gy, 0), 3.0);
    EXPECT_NEAR(160.0, channel(gx, gy, 1), 3.0);
    EXPECT_NEAR(0.0, channel(gx, gy, 2), 3.0);
    // The clear glyph leaves the background black.
    const int other = glyphOnTheLeft ? ahead.maxX + w / 2 + 1 : ahead.minX - w / 2 - 1;
    EXPECT_EQ(0u, channel(other, gy, 0) + channel(other, gy, 1) + channel(other, gy, 2));

    // From 45 degrees aside at the same distance, looking at the text: the
    // quads turn to the camera, so the picture is the same.
    const f32 d = 4.0f * std::sqrt(0.5f);
    camera->setPosition(core::vector3df(-d, 0, 4.0f - d));
    camera->setTarget(core::vector3df(0, 0, 4));
    camera->updateAbsolutePosition();
    drawFrame(3);
    const Lit aside = litArea();
    EXPECT_NEAR(ahead.minX, aside.minX, 1);
    EXPECT_NEAR(ahead.maxX, aside.maxX, 1);
    EXPECT_NEAR(ahead.minY, aside.minY, 1);
    EXPECT_NEAR(ahead.maxY, aside.maxY, 1);
}

// Seen from any side with back faces culled, the text faces the camera and
// reads left to right: the first glyph, the opaque one, lies left of the
// centre.
TEST_F(BillboardTextPixelTest, TextReadsLeftToRightFromEverySide)
{
    BillboardPixelFont* font = new BillboardPixelFont(driver);
    const video::SColor orange(255, 255, 160, 0);
    scene::ITextSceneNode* node = manager->addBillboardTextSceneNode(
        font, L"ab", nullptr, core::dimension2d<f32>(4.0f, 2.0f), core::vector3df(0, 0, 0), -1, orange, orange);
    font->drop();
    ASSERT_NE(nullptr, node);
    for (u32 i = 0; i < node->getMaterialCount(); ++i)
        node->getMaterial(i).setFlag(video::EMF_BACK_FACE_CULLING, true);

    const struct
    {
        core::vector3df from, up;
    } sides[] = {{{0, 0, -4}, {0, 1, 0}}, {{0, 0, 4}, {0, 1, 0}}, {{4, 0, 0}, {0, 1, 0}},
                 {{-4, 0, 0}, {0, 1, 0}}, {{0, 4, 0}, {0, 0, 1}}, {{0, -4, 0}, {0, 0, 1}}};
    const int cx = kBillboardTextWidth / 2, cy = kBillboardTextHeight / 2;
    for (const auto& side : sides)
    {
        SCOPED_TRACE(testing::Message() << side.from.X << ", " << side.from.Y << ", " << side.from.Z);
        camera->setPosition(side.from);
        camera->setTarget(core::vector3df(0, 0, 0));
        camera->setUpVector(side.up);
        camera->updateAbsolutePosition();
        drawFrame(3);
        const Lit seen = litArea();
        EXPECT_GT(seen.count, 50);
        EXPECT_LE(seen.maxX, cx);
        EXPECT_LT(seen.minX, cx - 4);
        EXPECT_NEAR(cy, (seen.minY + seen.maxY) / 2.0, 1.5);
    }
}

} // namespace
