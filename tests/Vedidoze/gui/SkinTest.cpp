// The skin's looks on the recording driver: the fills of each primitive per
// type, colour mixing, index fallbacks and the attributes.
#include "GUITestFixtures.h"

#include "gui/CGUISkin.h"
#include "gui/CGUISpriteBank.h"
#include "io/CAttributes.h"
#include "support/FakeTexture.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// Draws with skins on a driver that records each call as a line of text, so colours, rectangles,
// clipping and order are compared exactly. The order counts because many edges are made by
// painting a large rectangle first and smaller ones over it. skin() hands out a new skin that the
// test itself must drop, while the fixture keeps its own reference to the driver until the end.
// drawn() returns the calls and empties the record, so it has to follow each drawing whose calls
// must not mix with the next.
class SkinTest : public ::testing::Test
{
protected:
    SkinTest() { Driver = DUZ_NEW testsupport::Recording2DDriver(); }
    ~SkinTest() override { Driver->drop(); }

    CGUISkin* skin(EGUI_SKIN_TYPE type) { return DUZ_NEW CGUISkin(type, Driver); }

    // What one primitive drew, emptied.
    Lines drawn()
    {
        // Swapping with an empty list hands the calls over and clears the driver's list in one
        // step.
        Lines got;
        got.swap(Driver->Calls);
        return got;
    }

    testsupport::Recording2DDriver* Driver = nullptr;
};

TEST_F(SkinTest, ButtonPanesPerType)
{
    const rect<s32> r(0, 0, 80, 30);
    CGUISkin* metallic = skin(EGST_WINDOWS_METALLIC);
    metallic->draw3DButtonPaneStandard(nullptr, r);
    // The first fill covers everything, the second stops one pixel short at the right and bottom,
    // and the third starts one pixel in, which leaves the edges visible. The lower face colour is
    // the face mixed with the dark shadow by 0.4: 210 * 0.6 + 50 * 0.4 = 146, or 0x92.
    EXPECT_EQ((Lines{"rect 0x65323232 (0,0)-(80,30) clip none", "rect 0x65FFFFFF (0,0)-(79,29) clip none",
                     "rect 0x65828282 (1,1)-(79,29) clip none",
                     "gradient 0x65D2D2D2 0x65D2D2D2 0x65929292 0x65929292 (1,1)-(78,28) clip none"}),
              drawn());
    const rect<s32> clip(5, 5, 50, 20);
    // Pressing swaps the first two colours and moves the face by one pixel to the right and down,
    // from (1,1)-(78,28) to (2,2)-(79,29). The clip is handed on with each call; the rectangles
    // themselves are not cut.
    metallic->draw3DButtonPanePressed(nullptr, r, &clip);
    EXPECT_EQ((Lines{"rect 0x65FFFFFF (0,0)-(80,30) clip (5,5)-(50,20)", "rect 0x65323232 (0,0)-(79,29) clip (5,5)-(50,20)",
                     "rect 0x65828282 (1,1)-(79,29) clip (5,5)-(50,20)",
                     "gradient 0x65D2D2D2 0x65D2D2D2 0x65929292 0x65929292 (2,2)-(79,29) clip (5,5)-(50,20)"}),
              drawn());
    metallic->drop();

    CGUISkin* classic = skin(EGST_WINDOWS_CLASSIC);
    classic->draw3DButtonPaneStandard(nullptr, r);
    // Only the face differs from the metallic look: one plain colour in place of the gradient, in
    // the same rectangle.
    EXPECT_EQ("rect 0x65D2D2D2 (1,1)-(78,28) clip none", drawn().back());
    classic->drop();

    // A burning button is a raised sunken pane one pixel larger, its inside
    // "Window" lightened by 0.9.
    CGUISkin* burning = skin(EGST_BURNING_SKIN);
    burning->draw3DButtonPaneStandard(nullptr, r);
    EXPECT_EQ((Lines{"rect 0x40DCCCC7 (-1,-1)-(81,31) clip none", "rect 0x50F1E8E4 (-1,-1)-(80,30) clip none",
                     "rect 0x803A312E (0,0)-(80,30) clip none", "rect 0x60827976 (0,0)-(79,29) clip none",
                     "rect 0xFDFDFDFD (1,1)-(79,29) clip none"}),
              drawn());
    burning->drop();
}

TEST_F(SkinTest, WindowBackgroundsAndTitleBars)
{
    const rect<s32> r(10, 20, 110, 120);
    CGUISkin* classic = skin(EGST_WINDOWS_CLASSIC);
    // The returned rectangle is the title bar, the same one that the last gradient fills: two
    // pixels inside the window at the left, top and right.
    EXPECT_EQ(rect<s32>(12, 22, 108, 39),
              classic->draw3DWindowBackground(nullptr, true, video::SColor::fromA8R8G8B8(0xC8FFFFFF), r));
    Lines got = drawn();
    // Six fills make the edges, then come the face at index 6 and the title bar at index 7.
    ASSERT_EQ(8u, got.size());
    EXPECT_EQ("rect 0x65D2D2D2 (11,21)-(108,118) clip none", got[6]);
    // The second title colour is the given one mixed with opaque black by 0.2: the alpha is 200 *
    // 0.8 + 255 * 0.2 = 211, or 0xD3, and each colour channel is 255 * 0.8 = 204, or 0xCC.
    EXPECT_EQ("gradient 0xC8FFFFFF 0xD3CCCCCC 0xC8FFFFFF 0xD3CCCCCC (12,22)-(108,39) clip none", got[7]);
    classic->drop();

    CGUISkin* burning = skin(EGST_BURNING_SKIN);
    burning->draw3DWindowBackground(nullptr, false, video::SColor::fromA8R8G8B8(0xFF000000), r);
    got = drawn();
    // Without a title bar the last gradient is missing, so the face is the final call.
    ASSERT_EQ(7u, got.size());
    // The face goes from 0xF0 lightened by 0.9 to the same lightened by 0.8: 240 * 0.2 + 255 * 0.8
    // = 252, or 0xFC.
    EXPECT_EQ("gradient 0xFDFDFDFD 0xFDFDFDFD 0xFCFCFCFC 0xFCFCFCFC (11,21)-(108,118) clip none", got[6]);
    burning->drop();

    CGUISkin* metallic = skin(EGST_WINDOWS_METALLIC);
    metallic->draw3DWindowBackground(nullptr, false, video::SColor(), r);
    EXPECT_EQ("gradient 0x65D2D2D2 0x65D2D2D2 0x65D2D2D2 0x65828282 (11,21)-(108,118) clip none", drawn().back());
    metallic->drop();

    // Without a driver nothing is drawn and the rectangle comes back.
    CGUISkin* blind = DUZ_NEW CGUISkin(EGST_WINDOWS_CLASSIC, nullptr);
    // A title bar is asked for here, yet the full window rectangle is returned and not the smaller
    // title rectangle.
    EXPECT_EQ(r, blind->draw3DWindowBackground(nullptr, true, video::SColor(), r));
    blind->draw3DButtonPaneStandard(nullptr, r);
    EXPECT_EQ(Lines{}, drawn());
    blind->drop();
}

TEST_F(SkinTest, PanesBarsAndTabs)
{
    const rect<s32> r(0, 0, 40, 60);
    CGUISkin* classic = skin(EGST_WINDOWS_CLASSIC);
    const struct
    {
        const char* what;
        // The functions hold the skin and the rectangle by reference, so the skin may be dropped
        // only after the loop has run them all. In the tab body cases, the default button height
        // of 30 plus 2 puts the upper edge at 32, and a height of 10 below puts the lower edge at
        // 60 - 10 - 2 = 48.
        std::function<void()> draw;
        Lines want;
    } cases[] = {
        {"flat sunken pane",
         [&] { classic->draw3DSunkenPane(nullptr, video::SColor::fromA8R8G8B8(0xFF123456), true, true, r); },
         {"rect 0xFF123456 (0,0)-(40,60) clip none", "rect 0x65828282 (0,0)-(40,1) clip none",
          "rect 0x65828282 (0,0)-(1,60) clip none", "rect 0x65FFFFFF (39,0)-(40,60) clip none",
          "rect 0x65FFFFFF (0,59)-(40,60) clip none"}},
        {"raised sunken pane without background",
         [&] { classic->draw3DSunkenPane(nullptr, video::SColor::fromA8R8G8B8(0xFF123456), false, false, r); },
         {"rect 0x65828282 (0,0)-(39,59) clip none", "rect 0x65D2D2D2 (1,1)-(39,59) clip none",
          "rect 0x65323232 (1,1)-(38,58) clip none", "rect 0xFF123456 (2,2)-(38,58) clip none"}},
        {"tool bar", [&] { classic->draw3DToolBar(nullptr, r); },
         {"rect 0x65828282 (0,59)-(40,60) clip none", "rect 0x65D2D2D2 (0,0)-(40,59) clip none"}},
        {"tab button above", [&] { classic->draw3DTabButton(nullptr, true, r); },
         {"rect 0x65FFFFFF (1,0)-(38,1) clip none", "rect 0x65FFFFFF (0,1)-(1,60) clip none",
          "rect 0x65D2D2D2 (1,1)-(38,60) clip none", "rect 0x65828282 (38,1)-(39,60) clip none",
          "rect 0x65323232 (39,2)-(40,60) clip none"}},
        {"tab body with the button height", [&] { classic->draw3DTabBody(nullptr, true, true, r); },
         {"rect 0x65FFFFFF (0,32)-(1,60) clip none", "rect 0x65828282 (39,32)-(40,60) clip none",
          "rect 0x65828282 (0,59)-(40,60) clip none", "rect 0x65D2D2D2 (1,32)-(39,59) clip none"}},
        {"tab body below", [&] { classic->draw3DTabBody(nullptr, false, true, r, nullptr, 10, EGUIA_LOWERRIGHT); },
         {"rect 0x65D2D2D2 (1,-1)-(39,48) clip none"}},
        {"menu pane face", [&] { classic->draw3DMenuPane(nullptr, r); },
         {"rect 0x65FFFFFF (0,0)-(40,1) clip none", "rect 0x65FFFFFF (0,0)-(1,60) clip none",
          "rect 0x65323232 (39,0)-(40,60) clip none", "rect 0x65828282 (38,1)-(39,59) clip none",
          "rect 0x65323232 (0,59)-(40,60) clip none", "rect 0x65828282 (1,58)-(39,59) clip none",
          "rect 0x65D2D2D2 (1,1)-(38,58) clip none"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.draw();
        EXPECT_EQ(c.want, drawn());
    }
    classic->drop();

    CGUISkin* burning = skin(EGST_BURNING_SKIN);
    burning->draw3DToolBar(nullptr, r);
    // The gradient covers the full height and so paints over the bottom line, while the classic
    // tool bar stops one pixel above it.
    EXPECT_EQ((Lines{"rect 0x50F1E8E4 (0,59)-(40,60) clip none",
                     "gradient 0xF0D9D2CB 0xF0F1E8E4 0xF0D9D2CB 0xF0F1E8E4 (0,0)-(40,60) clip none"}),
              drawn());
    burning->draw3DMenuPane(nullptr, r);
    // The outermost fill reaches one pixel beyond the pane at the sides and bottom, but four at
    // the top.
    EXPECT_EQ("rect 0x40DCCCC7 (-1,-4)-(41,61) clip none", drawn().front());
    burning->drop();
}

TEST_F(SkinTest, MixingIsClampedPerChannel)
{
    const struct
    {
        u32 a, b;
        f32 t;
        // A channel is a * (1 - t) + b * t, cut to a whole number: 240 * 0.1 + 255 * 0.9 = 253.5
        // gives 0xFD. The limit is on the result and not on t: with t = -1 the red is 2 * 255 - 0,
        // held at 255, and the alpha is 2 * 16 - 255, held at 0. Limiting t would have returned
        // the first colour unchanged.
        u32 want;
    } cases[] = {
        {0x65D2D2D2, 0x65323232, 0.4f, 0x65929292}, {0xF0F0F0F0, 0xFFFFFFFF, 0.9f, 0xFDFDFDFD},
        {0x10FF0080, 0xFF000000, 2.0f, 0xFF000000}, {0x10FF0080, 0xFF00FF00, -1.0f, 0x00FF00FF},
        {0x12345678, 0x12345678, 0.5f, 0x12345678},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.want, CGUISkin::mix(video::SColor::fromA8R8G8B8(c.a), video::SColor::fromA8R8G8B8(c.b), c.t)
                              .toA8R8G8B8())
            << std::hex << c.a << " " << c.b << " " << c.t;
}

TEST_F(SkinTest, IndicesOutsideTheirRangesFallBack)
{
    CGUISkin* s = skin(EGST_WINDOWS_CLASSIC);
    const video::SColor face = s->getColor(EGDC_3D_FACE);
    // 21 is the first index past the colours, as 10 is for the sizes and 23 for the icons. Writing
    // there is ignored; reading gives 0 for a size or an icon and the first text for a text.
    s->setColor(static_cast<EGUI_DEFAULT_COLOR>(21), video::SColor::fromA8R8G8B8(0xFF00FF00));
    EXPECT_EQ(face, s->getColor(EGDC_3D_FACE));
    s->setSize(static_cast<EGUI_DEFAULT_SIZE>(10), 5);
    EXPECT_EQ(0, s->getSize(static_cast<EGUI_DEFAULT_SIZE>(10)));
    EXPECT_EQ(30, s->getSize(EGDS_BUTTON_HEIGHT));
    // A null text is stored as an empty one, so the reader still gets a valid pointer.
    s->setDefaultText(EGDT_WINDOW_CLOSE, nullptr);
    EXPECT_STREQ(L"", s->getDefaultText(EGDT_WINDOW_CLOSE));
    EXPECT_STREQ(L"OK", s->getDefaultText(static_cast<EGUI_DEFAULT_TEXT>(9)));
    EXPECT_EQ(0u, s->getIcon(static_cast<EGUI_DEFAULT_ICON>(23)));
    EXPECT_EQ(232u, s->getIcon(EGDI_MENU_MORE));

    // Fonts: the default stands in for unset and unknown uses.
    FixedCellFont* font = DUZ_NEW FixedCellFont();
    EXPECT_EQ(nullptr, s->getFont(EGDF_MENU));
    s->setFont(font);
    // Setting the same font again must not add a reference: the count stays at 2, one for the test
    // and one for the skin.
    s->setFont(font);
    EXPECT_EQ(2, font->getReferenceCount());
    EXPECT_EQ(static_cast<IGUIFont*>(font), s->getFont(EGDF_MENU));
    EXPECT_EQ(static_cast<IGUIFont*>(font), s->getFont(static_cast<EGUI_DEFAULT_FONT>(7)));
    s->setFont(font, static_cast<EGUI_DEFAULT_FONT>(5));
    EXPECT_EQ(2, font->getReferenceCount());

    // Icons need a bank; with one they are drawn centred in black.
    s->drawIcon(nullptr, EGDI_WINDOW_CLOSE, core::position2d<s32>(10, 10));
    EXPECT_EQ(Lines{}, drawn());
    s->drop();
    // The skin gives its reference back when it goes. The test can still read the count because it
    // holds its own reference until the next line.
    EXPECT_EQ(1, font->getReferenceCount());
    font->drop();
}

TEST_F(SkinTest, AttributesCopyEverythingButTheType)
{
    CGUISkin* burning = skin(EGST_BURNING_SKIN);
    burning->setIcon(EGDI_FILE, 7);
    burning->setDefaultText(EGDT_MSG_BOX_OK, L"Fine");
    io::CAttributes* attributes = DUZ_NEW io::CAttributes();
    burning->serializeAttributes(attributes);
    // 21 colours, 10 sizes, 8 texts and 23 icons make 62, written in that order. The sections
    // therefore start at 0, 21, 31 and 39, and a new entry in one of them shifts the names after
    // it.
    EXPECT_EQ(62u, attributes->getAttributeCount());
    EXPECT_STREQ("3DDarkShadow", attributes->getAttributeName(0));
    EXPECT_STREQ("ScrollBarSize", attributes->getAttributeName(21));
    EXPECT_STREQ("MessageBoxOkay", attributes->getAttributeName(31));
    EXPECT_STREQ("windowMaximize", attributes->getAttributeName(39));

    CGUISkin* classic = skin(EGST_WINDOWS_CLASSIC);
    classic->deserializeAttributes(attributes);
    for (u32 i = 0; i < EGDC_COUNT; ++i)
        EXPECT_EQ(burning->getColor(static_cast<EGUI_DEFAULT_COLOR>(i)), classic->getColor(static_cast<EGUI_DEFAULT_COLOR>(i)));
    EXPECT_EQ(48, classic->getSize(EGDS_MENU_HEIGHT));
    EXPECT_STREQ(L"Fine", classic->getDefaultText(EGDT_MSG_BOX_OK));
    EXPECT_EQ(7u, classic->getIcon(EGDI_FILE));
    EXPECT_EQ(EGST_WINDOWS_CLASSIC, classic->getType());
    // The type still decides the drawing: no burning button.
    classic->draw3DButtonPaneStandard(nullptr, rect<s32>(0, 0, 10, 10));
    // The classic button takes four fills, the burning one five.
    EXPECT_EQ(4u, drawn().size());

    // Reading from nothing stores the container's answers.
    io::CAttributes* empty = DUZ_NEW io::CAttributes();
    // Values already set are not kept: an attribute that is not found overwrites them with zero,
    // so the button height of the copied skin is lost as well.
    classic->deserializeAttributes(empty);
    EXPECT_EQ(0, classic->getSize(EGDS_BUTTON_HEIGHT));
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0), classic->getColor(EGDC_WINDOW));
    empty->drop();
    attributes->drop();
    classic->drop();
    burning->drop();
}

} // namespace
} // namespace guitest
