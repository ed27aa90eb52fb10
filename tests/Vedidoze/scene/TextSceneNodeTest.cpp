// The text nodes over the fake driver: the billboard text node's quads from
// a bitmap font's sprite bank (texture coordinates, buffers per texture,
// facing the camera), its refusal of other fonts and of glyphs the bank
// lacks; the text node drawing with its font at its projected point.
#include "StockNodeScene.h"

#include "gui/CGUISpriteBank.h"
#include "gui/IGUIFontBitmap.h"
#include "scene/CMeshBuffer.h"
#include "scene/CTextSceneNode.h"
#include "scene/ISceneCollisionManager.h"
#include "scene/SMesh.h"
#include "support/CapturingLogger.h"
#include "support/FakeTexture.h"
#include "video/EMaterialTypes.h"

#include <map>
#include <sstream>

namespace
{

using namespace duz;
using namespace duz::scene;

// A bitmap font whose glyphs are sprites of a bank the test fills; or, with
// another type, a font the billboard text node must refuse. It writes down
// the draw calls it gets.
class SceneGlyphFont : public gui::IGUIFontBitmap
{
public:
    explicit SceneGlyphFont(s32 type = gui::EGFT_BITMAP) : Type(type), Bank(new gui::CGUISpriteBank(nullptr)) {}
    ~SceneGlyphFont() override { Bank->drop(); }

    // A texture of the size; answers its number.
    u32 addTexture(s32 w, s32 h)
    {
        testsupport::FakeTexture* t = new testsupport::FakeTexture("glyphs", core::dimension2d<s32>(w, h));
        Bank->addTexture(t);
        t->drop();
        return Bank->getTextureCount() - 1;
    }
    // A glyph for c on texture t at rectangle r.
    void addGlyph(wchar_t c, u32 t, const core::rect<s32>& r)
    {
        addGlyphFrame(c, t, Bank->getPositions().size());
        Bank->getPositions().push_back(r);
    }
    // A glyph whose frame names any texture and rectangle numbers.
    void addGlyphFrame(wchar_t c, u32 t, u32 rectNo)
    {
        gui::SGUISprite sprite;
        gui::SGUIFrameRef frame;
        frame.textureNumber = t;
        frame.rectNumber = rectNo;
        sprite.Frames.push_back(frame);
        Sprites[c] = Bank->getSprites().size();
        Bank->getSprites().push_back(sprite);
    }

    void draw(const wchar_t* text, const core::rect<s32>& position, video::SColor color, bool hcenter, bool vcenter,
              const core::rect<s32>* clip) override
    {
        std::ostringstream s;
        s << "draw " << core::stringc(text).c_str() << " (" << position.UpperLeftCorner.X << ","
          << position.UpperLeftCorner.Y << ")-(" << position.LowerRightCorner.X << "," << position.LowerRightCorner.Y
          << ") 0x" << std::hex << color.toA8R8G8B8() << std::dec << " " << hcenter << vcenter << (clip ? " clip" : "");
        Calls.push_back(s.str());
    }
    void draw(const c8*, const core::rect<s32>&, video::SColor, bool, bool, const core::rect<s32>*) override {}
    void drawInTexture(const wchar_t*, video::ITexture*, core::rect<s32>, video::SColor, bool, bool) override {}
    void drawInTexture(const c8*, video::ITexture*, core::rect<s32>, video::SColor, bool, bool) override {}
    core::dimension2d<s32> getDimension(const wchar_t*) const override { return {0, 0}; }
    core::dimension2d<s32> getDimension(const c8*) const override { return {0, 0}; }
    s32 getCharacterFromPos(const wchar_t*, s32) const override { return -1; }
    s32 getType() const override { return Type; }
    void setKerningWidth(s32 k) override { Kerning = k; }
    void setKerningHeight(s32) override {}
    void setBorder(u32, video::SColor) override {}
    s32 getKerningWidth(const wchar_t*, const wchar_t* previous) const override { return previous ? Kerning : 0; }
    s32 getKerningHeight() const override { return 0; }
    void setTracking(s32) override {}
    s32 getTracking() const override { return 0; }
    gui::IGUISpriteBank* getSpriteBank() const override { return Bank; }
    // Characters without a glyph get sprite 0, or what Fallback says.
    u32 getSpriteNoFromChar(const wchar_t* c) const override
    {
        auto it = Sprites.find(*c);
        return it == Sprites.end() ? Fallback : it->second;
    }

    s32 Type;
    s32 Kerning = 0;
    u32 Fallback = 0;
    gui::CGUISpriteBank* Bank;
    std::map<wchar_t, u32> Sprites;
    std::vector<std::string> Calls;
};

class TextSceneNodeTest : public testsupport::StockNodeScene
{
protected:
    void SetUp() override
    {
        StockNodeScene::SetUp();
        Font = new SceneGlyphFont();
    }
    void TearDown() override
    {
        Font->drop();
        StockNodeScene::TearDown();
    }

    CBillboardTextSceneNode* billboard(const wchar_t* text, core::dimension2d<f32> size = {4.0f, 2.0f})
    {
        ITextSceneNode* node = Manager->addBillboardTextSceneNode(Font, text, nullptr, size,
                                                                  core::vector3df(0, 0, 0), 7);
        return static_cast<CBillboardTextSceneNode*>(node);
    }

    static const video::S3DVertex* verticesOf(CBillboardTextSceneNode* node, u32 buffer)
    {
        return static_cast<const video::S3DVertex*>(node->getMesh()->getMeshBuffer(buffer)->getVertices());
    }

    SceneGlyphFont* Font = nullptr;
};

::testing::AssertionResult nearVector(const core::vector3df& got, f32 x, f32 y, f32 z)
{
    if (std::fabs(got.X - x) < 1e-5f && std::fabs(got.Y - y) < 1e-5f && std::fabs(got.Z - z) < 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.X << ", " << got.Y << ", " << got.Z << ") want (" << x << ", "
                                         << y << ", " << z << ")";
}

// Camera at (0,0,-10) looking at the origin, up (0,1,0); size 4 × 2; two
// symbols 10 wide without kerning. view × up = (-1,0,0) points to the
// screen's left, so the pen runs along (1,0,0) from x = -2, and Vh =
// (0,-1,0).
TEST_F(TextSceneNodeTest, QuadsFaceTheCameraAndSpanTheWidth)
{
    const u32 t = Font->addTexture(64, 64);
    Font->addGlyph(L'a', t, core::rect<s32>(0, 0, 10, 16));
    Font->addGlyph(L'b', t, core::rect<s32>(10, 0, 20, 16));
    CBillboardTextSceneNode* node = billboard(L"ab");
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(ESNT_TEXT, node->getType());
    EXPECT_EQ(EAC_BOX, node->getAutomaticCulling());
    Camera->setPosition(core::vector3df(0, 0, -10));
    Camera->setTarget(core::vector3df(0, 0, 0));
    Camera->setUpVector(core::vector3df(0, 1, 0));
    drawFrame();

    ASSERT_EQ(2u, node->getSymbols().size());
    const video::S3DVertex* v = verticesOf(node, 0);
    const f32 want[8][3] = {{0, -1, 0}, {0, 1, 0}, {-2, 1, 0}, {-2, -1, 0},
                            {2, -1, 0}, {2, 1, 0}, {0, 1, 0}, {0, -1, 0}};
    for (u32 i = 0; i < 8; ++i)
    {
        EXPECT_TRUE(nearVector(v[i].Pos, want[i][0], want[i][1], want[i][2])) << "vertex " << i;
        EXPECT_TRUE(nearVector(v[i].Normal, 0, 0, -1)) << "vertex " << i;
    }
    const u16* ind = static_cast<const u16*>(node->getMesh()->getMeshBuffer(0)->getIndices());
    const u16 wantInd[12] = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
    for (u32 i = 0; i < 12; ++i)
        EXPECT_EQ(wantInd[i], ind[i]);
    // Every glyph turns clockwise on screen: a front face.
    for (u32 i = 0; i < 12; i += 3)
        EXPECT_LT((v[ind[i + 1]].Pos - v[ind[i]].Pos).crossProduct(v[ind[i + 2]].Pos - v[ind[i]].Pos).Z, 0.0f) << i;
    EXPECT_TRUE(nearVector(node->getBoundingBox().MinEdge, -2, -1, 0));
    EXPECT_TRUE(nearVector(node->getBoundingBox().MaxEdge, 2, 1, 0));

    // One draw of the buffer in world coordinates, with the glyph material.
    const std::vector<testsupport::FakeVideoDriver::DrawRecord> draws = drawsOf("drawMeshBuffer");
    ASSERT_EQ(1u, draws.size());
    EXPECT_TRUE(draws[0].world.isIdentity());
    EXPECT_EQ(static_cast<u32>(video::EMT_TRANSPARENT_ALPHA_CHANNEL), draws[0].material.getMaterialType());
    EXPECT_FLOAT_EQ(1.0f / 255.0f, draws[0].material.getParam(0));
    EXPECT_FALSE(draws[0].material.getFlag(video::EMF_LIGHTING));
    EXPECT_FALSE(draws[0].material.getFlag(video::EMF_ZWRITE_ENABLE));
    EXPECT_FALSE(draws[0].material.getFlag(video::EMF_BACK_FACE_CULLING));
    EXPECT_TRUE(draws[0].material.getFlag(video::EMF_ZBUFFER));
}

// Glyphs all of width 0 (and no kerning) give a total of 0: the quads
// collapse on the text's left edge instead of becoming NaN.
TEST_F(TextSceneNodeTest, GlyphsOfWidthZeroGiveFiniteQuads)
{
    const u32 t = Font->addTexture(64, 64);
    Font->addGlyph(L' ', t, core::rect<s32>(0, 0, 0, 16));
    CBillboardTextSceneNode* node = billboard(L"  ");
    ASSERT_NE(nullptr, node);
    Camera->setPosition(core::vector3df(0, 0, -10));
    Camera->setTarget(core::vector3df(0, 0, 0));
    Camera->setUpVector(core::vector3df(0, 1, 0));
    drawFrame();

    ASSERT_EQ(2u, node->getSymbols().size());
    const video::S3DVertex* v = verticesOf(node, 0);
    for (u32 i = 0; i < 8; ++i)
        EXPECT_TRUE(nearVector(v[i].Pos, -2, i % 4 == 0 || i % 4 == 3 ? -1.0f : 1.0f, 0)) << "vertex " << i;
    EXPECT_TRUE(nearVector(node->getBoundingBox().MinEdge, -2, -1, 0));
    EXPECT_TRUE(nearVector(node->getBoundingBox().MaxEdge, -2, 1, 0));
}

TEST_F(TextSceneNodeTest, TextureCoordinatesWidenTheRectangleByHalfATexel)
{
    const u32 t = Font->addTexture(64, 64);
    Font->addGlyph(L'x', t, core::rect<s32>(0, 0, 8, 16));
    CBillboardTextSceneNode* node = billboard(L"x");
    ASSERT_EQ(1u, node->getSymbols().size());
    EXPECT_EQ(8.0f, node->getSymbols()[0].Width);
    const video::S3DVertex* v = verticesOf(node, 0);
    EXPECT_FLOAT_EQ(0.1328125f, v[0].TCoords.X);
    EXPECT_FLOAT_EQ(0.2578125f, v[0].TCoords.Y);
    EXPECT_FLOAT_EQ(0.1328125f, v[1].TCoords.X);
    EXPECT_FLOAT_EQ(-0.0078125f, v[1].TCoords.Y);
    EXPECT_FLOAT_EQ(-0.0078125f, v[2].TCoords.X);
    EXPECT_FLOAT_EQ(-0.0078125f, v[2].TCoords.Y);
    EXPECT_FLOAT_EQ(-0.0078125f, v[3].TCoords.X);
    EXPECT_FLOAT_EQ(0.2578125f, v[3].TCoords.Y);

    // Colours: bottom on 0 and 3, top on 1 and 2; the overall colour leaves
    // the stored pair alone.
    node->setColor(video::SColor(255, 255, 0, 0), video::SColor(255, 0, 0, 255));
    EXPECT_EQ(video::SColor(255, 0, 0, 255), v[0].Color);
    EXPECT_EQ(video::SColor(255, 255, 0, 0), v[1].Color);
    node->setColor(video::SColor(255, 0, 255, 0));
    EXPECT_EQ(video::SColor(255, 0, 255, 0), v[3].Color);
    video::SColor top, bottom;
    node->getColor(top, bottom);
    EXPECT_EQ(video::SColor(255, 255, 0, 0), top);
    EXPECT_EQ(video::SColor(255, 0, 0, 255), bottom);

    // Size parts of 0 become 1; the node's own text pointer rebuilds.
    node->setSize(core::dimension2d<f32>(0.0f, 5.0f));
    EXPECT_EQ(core::dimension2d<f32>(1.0f, 5.0f), node->getSize());
    node->setText(node->getText().c_str());
    EXPECT_EQ(1u, node->getSymbols().size());
    node->setText(nullptr);
    EXPECT_EQ(0u, node->getSymbols().size());
    EXPECT_EQ(0u, node->getMesh()->getMeshBuffer(0)->getVertexCount());
}

// Glyphs of the second texture go to buffer 1 with their own first index
// and vertex; the pen still advances in text order; kerning counts.
TEST_F(TextSceneNodeTest, GlyphsOfASecondTextureLandInBufferOne)
{
    const u32 t0 = Font->addTexture(32, 32);
    const u32 t1 = Font->addTexture(32, 32);
    Font->addGlyph(L'a', t0, core::rect<s32>(0, 0, 4, 8));
    Font->addGlyph(L'b', t1, core::rect<s32>(0, 0, 6, 8));
    Font->Kerning = 1;
    CBillboardTextSceneNode* node = billboard(L"aba");
    ASSERT_EQ(2u, node->getMaterialCount());
    const core::array<CBillboardTextSceneNode::SSymbolInfo>& s = node->getSymbols();
    ASSERT_EQ(3u, s.size());
    EXPECT_EQ(0u, s[0].bufNo);
    EXPECT_EQ(1u, s[1].bufNo);
    EXPECT_EQ(0u, s[1].firstVert);
    EXPECT_EQ(0u, s[1].firstInd);
    EXPECT_EQ(0u, s[2].bufNo);
    EXPECT_EQ(4u, s[2].firstVert);
    EXPECT_EQ(6u, s[2].firstInd);
    EXPECT_EQ(0.0f, s[0].Kerning);
    EXPECT_EQ(1.0f, s[1].Kerning);
    EXPECT_EQ(Font->Bank->getTexture(1), node->getMaterial(1).getTexture(0));

    drawFrame();
    // Looking along +z with up +y the pen runs along +x, left to right on
    // screen. L = 4 + 6 + 4 widths + 0 + 1 + 1 kernings = 16 over a width
    // of 4: "a" spans x -2 to -1, its kerning share (0) moves nothing, so
    // "b" spans -1 to 0.5; then its kerning share 0.25 moves the pen to 0.75
    // for the last "a". Corner 0 is a glyph's bottom right, 2 its top left.
    const video::S3DVertex* b = verticesOf(node, 1);
    EXPECT_TRUE(nearVector(b[0].Pos, 0.5f, -1, 0));
    EXPECT_TRUE(nearVector(b[2].Pos, -1.0f, 1, 0));
    const video::S3DVertex* a = verticesOf(node, 0);
    EXPECT_TRUE(nearVector(a[4].Pos, 1.75f, -1, 0));
    EXPECT_TRUE(nearVector(a[6].Pos, 0.75f, 1, 0));
    EXPECT_EQ(2u, drawsOf("drawMeshBuffer").size());
}

// A glyph whose frame names a texture or rectangle the bank lacks, or a
// sprite number past the bank's sprites, is skipped, not indexed past.
TEST_F(TextSceneNodeTest, GlyphsTheBankLacksAreSkipped)
{
    const u32 t = Font->addTexture(32, 32);
    Font->addGlyph(L'a', t, core::rect<s32>(0, 0, 4, 8));
    Font->addGlyphFrame(L'T', 5, 0);
    Font->addGlyphFrame(L'R', t, 40);
    Font->Fallback = 99;
    CBillboardTextSceneNode* node = billboard(L"aTR?a");
    EXPECT_EQ(2u, node->getSymbols().size());
    EXPECT_EQ(8u, node->getMesh()->getMeshBuffer(0)->getVertexCount());
    drawFrame();
}

TEST_F(TextSceneNodeTest, OnlyBitmapFontsMakeQuads)
{
    testsupport::CapturingLogger logger;
    SceneGlyphFont* other = new SceneGlyphFont(gui::EGFT_CUSTOM);
    other->addTexture(32, 32);
    ITextSceneNode* node = Manager->addBillboardTextSceneNode(other, L"abc");
    other->drop();
    ASSERT_NE(nullptr, node);
    EXPECT_TRUE(logger.contains("Sorry, CBillboardTextSceneNode does not support this font type"));
    CBillboardTextSceneNode* b = static_cast<CBillboardTextSceneNode*>(node);
    EXPECT_EQ(0u, b->getMaterialCount());
    EXPECT_EQ(nullptr, b->getMesh());
    EXPECT_EQ(b->getMaterial(0).getMaterialType(), static_cast<u32>(video::EMT_TRANSPARENT_ALPHA_CHANNEL));
    b->setColor(video::SColor(1, 2, 3, 4), video::SColor(5, 6, 7, 8));
    video::SColor top, bottom;
    b->getColor(top, bottom);
    EXPECT_EQ(video::SColor(1, 2, 3, 4), top);
    drawFrame();
    EXPECT_TRUE(drawsOf("drawMeshBuffer").empty());

    EXPECT_EQ(nullptr, Manager->addBillboardTextSceneNode(nullptr, L"x"));
    EXPECT_EQ(nullptr, Manager->addTextSceneNode(nullptr, L"x"));
    EXPECT_EQ(nullptr, Manager->addSceneNode("text"));
}

// The text node draws its text centred on its projected pixel, in the
// transparent pass, never culled.
TEST_F(TextSceneNodeTest, TextNodeDrawsCentredOnItsProjectedPoint)
{
    ITextSceneNode* node = Manager->addTextSceneNode(Font, L"hello", video::SColor(200, 10, 20, 30), nullptr,
                                                     core::vector3df(3, -2, 50), 4);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(ESNT_TEXT, node->getType());
    EXPECT_EQ(EAC_OFF, node->getAutomaticCulling());
    drawFrame();
    const core::position2d<s32> p =
        Manager->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(core::vector3df(3, -2, 50), Camera);
    std::ostringstream want;
    want << "draw hello (" << p.X << "," << p.Y << ")-(" << p.X + 1 << "," << p.Y + 1 << ") 0xc80a141e 11";
    ASSERT_EQ(1u, Font->Calls.size());
    EXPECT_EQ(want.str(), Font->Calls[0]);

    node->setText(nullptr);
    node->setTextColor(video::SColor(255, 1, 2, 3));
    node->setVisible(false);
    Font->Calls.clear();
    drawFrame();
    EXPECT_TRUE(Font->Calls.empty());
    node->setVisible(true);
    drawFrame();
    ASSERT_EQ(1u, Font->Calls.size());
    EXPECT_EQ(0u, Font->Calls[0].find("draw  ("));
}

} // namespace
