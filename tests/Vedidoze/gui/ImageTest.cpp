// The image element: unscaled and stretched draws, the dark fill without a
// texture, references held once, attributes and the two creators.
#include "GUIWidgetFixtures.h"

#include "gui/CGUIImage.h"
#include "io/CAttributes.h"
#include "support/FakeTexture.h"

namespace guitest
{
namespace
{

using core::rect;
using Lines = std::vector<std::string>;

// The fixture owns one reference to the 64 by 32 texture from creation until its destructor, so a
// test that counts references starts from 1 and anything above that belongs to an image.
class ImageTest : public GUIWidgetTest
{
protected:
    ImageTest() { Texture = DUZ_NEW testsupport::FakeTexture("pic", core::dimension2d<s32>(64, 32)); }
    ~ImageTest() override { Texture->drop(); }

    testsupport::FakeTexture* Texture = nullptr;
};

// Skin drawing lands in the log and texture drawing in Driver->Calls, so each step checks one sink
// and, where it matters, that the other stayed empty.
TEST_F(ImageTest, DrawsUnscaledStretchedOrTheDarkFill)
{
    IGUIImage* image = Env->addImage(rect<s32>(10, 20, 110, 120));
    image->draw();
    EXPECT_EQ(Lines{"fill 0x65323232 (10,20)-(110,120) clip (10,20)-(110,120)"}, takeLog());
    EXPECT_TRUE(Driver->Calls.empty());

    image->setImage(Texture);
    image->setColor(video::SColor::fromA8R8G8B8(0x80FF0000));
    image->draw();
    // Unscaled, the picture keeps its 64 by 32 size at the element's corner; the 100 by 100
    // element only supplies the clip.
    EXPECT_EQ(Lines{"image pic (10,20) src (0,0)-(64,32) clip (10,20)-(110,120) 0x80FF0000"}, Driver->Calls);
    EXPECT_EQ(Lines{}, takeLog());

    image->setScaleImage(true);
    image->setUseAlphaChannel(true);
    // takeLog does not empty the driver's calls, so they are cleared by hand before each new draw
    // that is compared.
    Driver->Calls.clear();
    image->draw();
    EXPECT_EQ(Lines{"stretch pic (10,20)-(110,120) src (0,0)-(64,32) clip (10,20)-(110,120) alpha"}, Driver->Calls);

    // Back to the fill without a texture; nothing of the skin's without one.
    image->setImage(nullptr);
    image->draw();
    EXPECT_EQ(Lines{"fill 0x65323232 (10,20)-(110,120) clip (10,20)-(110,120)"}, takeLog());
    Env->setSkin(nullptr);
    image->draw();
    EXPECT_EQ(Lines{}, takeLog());

    image->setVisible(false);
    // The texture is set again so that the empty result can only come from the element being
    // hidden; with neither skin nor texture nothing would be drawn anyway.
    image->setImage(Texture);
    Driver->Calls.clear();
    image->draw();
    EXPECT_TRUE(Driver->Calls.empty());
}

TEST_F(ImageTest, HoldsItsTextureOnce)
{
    IGUIImage* image = Env->addImage(rect<s32>(0, 0, 10, 10));
    image->setImage(Texture);
    image->setImage(Texture);
    // One reference is the fixture's and one the image's; setting the same texture twice must not
    // make it 3.
    EXPECT_EQ(2, Texture->getReferenceCount());
    image->setImage(nullptr);
    EXPECT_EQ(1, Texture->getReferenceCount());
    image->setImage(Texture);
    // Removing the image destroys it, which gives back its texture reference; the pointer must not
    // be used afterwards.
    image->remove();
    EXPECT_EQ(1, Texture->getReferenceCount());
}

TEST_F(ImageTest, AttributesAndTheirDefaults)
{
    IGUIImage* image = Env->addImage(rect<s32>(0, 0, 10, 10));
    image->setImage(Texture);
    image->setScaleImage(true);
    image->setColor(video::SColor::fromA8R8G8B8(0xFF112233));
    io::CAttributes* out = DUZ_NEW io::CAttributes();
    image->serializeAttributes(out);
    EXPECT_EQ(Texture, out->getAttributeAsTexture("Texture"));
    EXPECT_EQ(video::SColor::fromA8R8G8B8(0xFF112233), out->getAttributeAsColor("Color"));
    EXPECT_TRUE(out->getAttributeAsBool("ScaleImage"));
    EXPECT_FALSE(out->getAttributeAsBool("UseAlphaChannel"));

    // Without a colour the texture is drawn in transparent black.
    io::CAttributes* bare = DUZ_NEW io::CAttributes();
    bare->addTexture("Texture", Texture);
    // Visible is supplied because the draw below needs a visible element.
    bare->addBool("Visible", true);
    IGUIImage* copy = Env->addImage(rect<s32>(0, 0, 10, 10));
    copy->deserializeAttributes(bare);
    EXPECT_FALSE(copy->isImageScaled());
    copy->draw();
    // No rectangle was supplied either, so the 10 by 10 element shrinks to 1 by 1, as the clip
    // shows, while the source stays the whole picture.
    EXPECT_EQ(Lines{"image pic (0,0) src (0,0)-(64,32) clip (0,0)-(1,1) 0x00000000"}, Driver->Calls);
    bare->drop();
    out->drop();
}

TEST_F(ImageTest, CreatorsAndFactory)
{
    IGUIImage* sized = Env->addImage(Texture, core::position2d<s32>(5, 6), true, nullptr, 3, L"t");
    // The size comes from the texture: 5 + 64 = 69 and 6 + 32 = 38. Without a texture, as below,
    // the rectangle is empty at the given position.
    EXPECT_EQ(rect<s32>(5, 6, 69, 38), sized->getRelativePosition());
    EXPECT_TRUE(sized->isAlphaChannelUsed());
    EXPECT_EQ(3, sized->getID());
    EXPECT_STREQ(L"t", sized->getText());
    EXPECT_EQ(EGUIET_IMAGE, sized->getType());
    // The single reference is the one held by the GUI tree, so callers of addImage have nothing to
    // drop.
    EXPECT_EQ(1, sized->getReferenceCount());

    IGUIImage* empty = Env->addImage(nullptr, core::position2d<s32>(7, 8), false);
    EXPECT_EQ(rect<s32>(7, 8, 7, 8), empty->getRelativePosition());
    EXPECT_FALSE(empty->isAlphaChannelUsed());

    IGUIElement* made = Env->addGUIElement("image");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(EGUIET_IMAGE, made->getType());
    EXPECT_EQ(rect<s32>(0, 0, 0, 0), made->getRelativePosition());
    // An image made by type name starts with the alpha channel on, whereas addImage takes it from
    // its argument.
    EXPECT_TRUE(static_cast<IGUIImage*>(made)->isAlphaChannelUsed());
}

} // namespace
} // namespace guitest
