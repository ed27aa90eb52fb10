// The map picture and the minimap: the picture's world placement and scale,
// the texture transform that mirrors, turns and scales it, and where the
// minimap puts points and directions: ahead straight up, on the side the
// left-handed view shows them, the rim for what lies beyond the window,
// open shops within the window only, hidden badges, and the list of tracked
// objects.
#include "HudTestSupport.h"

#include "Core/AnimObject.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/Camera.h"
#include "Interface/CameraManager.h"
#include "Interface/Map.h"
#include "Interface/MiniMap.h"
#include "Interface/TargetMarker.h"
#include "World/Item.h"
#include "World/ObjectRecords.h"
#include "World/Shop.h"
#include "World/Transformation.h"

#include <cmath>

using namespace hudtest;
using testsupport::HudBankBuilder;
using duz::core::position2d;
using duz::core::vector3df;

namespace
{

const float kTestPi = 3.14159265358979323846f;

//! An object with a speed, a front and a minimap icon of the test's
//! choosing.
class Tracked : public Transformation
{
public:
    Tracked(const vector3df& at, int icon, int kind = -1, std::uint8_t metatype = 200)
    {
        SetPosition(at);
        m_icon = static_cast<std::uint8_t>(icon);
        setMetatype(metatype);
        if (kind != -1)
            s_type[metatype] = static_cast<std::int8_t>(kind);
    }
    float GetSpeed() const override { return Speed; }
    vector3df GetFront() const override { return Front; }

    float Speed = 0;
    vector3df Front{0, 1, 0};
};

// A shop at a place, with a minimap icon, locked until opened.
class TrackedShop : public Shop
{
public:
    TrackedShop(const vector3df& at, int icon, std::uint8_t metatype)
    {
        SetPosition(at);
        m_icon = static_cast<std::uint8_t>(icon);
        setMetatype(metatype);
        s_type[metatype] = 13;
    }
    void open() { m_flags |= FLAG_ENABLED; }
};

class MinimapTest : public HudFixture
{
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        Map::resetInstance();
        TargetMarker::resetInstance();
        CameraManager::clean();
        WantedLevelManager::tearDown();
        LevelObject::setup();
        // The minimap's frame 5: a 100 x 100 module at (10, 200); arrow 6,
        // shadow 7 and the +y mark 22 small; icon animations 30 and 31.
        HudBankBuilder hud;
        hud.frame(5, 10, 200, 100, 100, 0, 0)
            .frame(6, 0, 0, 8, 8, 100, 0)
            .frame(7, 0, 0, 8, 8, 110, 0)
            .frame(22, 0, 0, 1, 1, 120, 0)
            .frame(40, 0, 0, 1, 1, 130, 0)
            .frame(41, 0, 0, 1, 1, 140, 0)
            .anim(30, {40, 40}, 2)
            .anim(31, {41}, 2);
        loadBank(hud);
    }
    //! The driver loads the two pictures: the city's 800 pixels wide, the
    //! prison's 600.
    void pictures()
    {
        Driver->addLoadableName("./minimap_map.bmp", {800, 800});
        Driver->addLoadableName("./prison_map.bmp", {600, 300});
    }
    void TearDown() override
    {
        for (LevelObject* o : Objects)
            delete o;
        Map::resetInstance();
        TargetMarker::resetInstance();
        CameraManager::clean();
        WantedLevelManager::tearDown();
        LevelObject::setup();
        HudFixture::TearDown();
    }

    //! The camera at from looking at to.
    static void look(const vector3df& from, const vector3df& to)
    {
        Camera* camera = CameraManager::getInstance()->getCurrent();
        camera->setPosition(from);
        camera->setLookAt(to);
    }
    Tracked* tracked(const vector3df& at, int icon, int kind = -1, std::uint8_t metatype = 200)
    {
        auto* t = new Tracked(at, icon, kind, metatype);
        Objects.push_back(t);
        return t;
    }
    //! A minimap on the city's picture, following an object at the origin,
    //! looking along +y, at zoom 1: 0.01 pixels per world unit.
    MiniMap& cityMinimap()
    {
        pictures();
        Map::getInstance()->setMap(Map::MAP_CITY);
        Minimap.reset(new MiniMap(Bank.get(), 5, 6, 7, 22));
        Centre = tracked(vector3df(0, 0, 0), -1);
        Minimap->centreObject = Centre;
        Minimap->zoom = 1;
        look(vector3df(0, 0, 0), vector3df(0, 100, 0));
        return *Minimap;
    }

    std::vector<LevelObject*> Objects;
    std::unique_ptr<MiniMap> Minimap;
    Tracked* Centre = nullptr;
    //! A 64 x 64 window: points within 45 pixels are inside.
    const duz::core::rect<int> Window{368, 368, 432, 432};
};

} // namespace

TEST_F(MinimapTest, theMapTurnsAndScalesItsPictureAboutTheCentreThroughTheTextureTransform)
{
    pictures();
    float m[16];
    const float a = 0.5f, s = 2, cu = 0.25f, cv = 0.75f;
    Map::textureTransform(a, s, cu, cv, m);
    const float c = std::cos(a), n = std::sin(a);
    EXPECT_FLOAT_EQ(-s * c, m[0]);
    EXPECT_FLOAT_EQ(-s * n, m[1]);
    EXPECT_FLOAT_EQ(-s * n, m[4]);
    EXPECT_FLOAT_EQ(s * c, m[5]);
    EXPECT_FLOAT_EQ(cu + s * (cu * c + cv * n), m[8]);
    EXPECT_FLOAT_EQ(cv + s * (cu * n - cv * c), m[9]);
    EXPECT_FLOAT_EQ(1, m[10]);
    EXPECT_FLOAT_EQ(1, m[15]);
    EXPECT_FLOAT_EQ(0, m[12]);
    // The centre stays where it is: (u, v) -> (u m0 + v m4 + m8, u m1 + v m5 + m9).
    EXPECT_NEAR(cu, cu * m[0] + cv * m[4] + m[8], 1e-6f);
    EXPECT_NEAR(cv, cu * m[1] + cv * m[5] + m[9], 1e-6f);
    // Unturned and unscaled, right of the centre samples the picture left
    // of it (world +x shows left of +y) and above it, above.
    float i[16];
    Map::textureTransform(0, 1, cu, cv, i);
    EXPECT_NEAR(cu - 0.1f, (cu + 0.1f) * i[0] + cv * i[4] + i[8], 1e-6f);
    EXPECT_NEAR(cv, (cu + 0.1f) * i[1] + cv * i[5] + i[9], 1e-6f);
    EXPECT_NEAR(cv - 0.1f, cu * i[1] + (cv - 0.1f) * i[5] + i[9], 1e-6f);

    Map* map = Map::getInstance();
    map->angle = a;
    map->scale = s;
    map->centre[0] = cu;
    map->centre[1] = cv;
    map->sourceRect = duz::core::rect<int>(100, 50, 164, 114);
    map->destPos = duz::core::position2d<int>(28, 218);
    Driver->clearRecords();
    map->draw();
    ASSERT_EQ(2u, Driver->textureTransforms().size());
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(m[i], Driver->textureTransforms()[0][i]) << i;
    }
    EXPECT_TRUE(Driver->textureTransforms()[1].isIdentity()) << "set back";
    ASSERT_EQ(1u, paints().size());
    const auto& p = paints()[0];
    EXPECT_EQ("./prison_map.bmp", p.texture);
    EXPECT_EQ(duz::core::rect<duz::s32>(28, 218, 92, 282), p.dest);
    EXPECT_EQ(duz::core::rect<duz::s32>(100, 50, 164, 114), p.source);
    EXPECT_FALSE(p.clipped);
    EXPECT_TRUE(p.alpha);
    EXPECT_EQ(duz::video::SColor(0xFFFFFFFF), p.colors[0]);
    EXPECT_TRUE(p.world.isIdentity());
}

TEST_F(MinimapTest, theMapHoldsOnePictureAndItsScaleComesFromItsWidth)
{
    pictures();
    Map* map = Map::getInstance();
    ASSERT_NE(nullptr, map->texture) << "the prison's, at first";
    EXPECT_EQ(duz::core::rect<float>(184700, 6000, 190700, 12000), map->worldRect);
    EXPECT_FLOAT_EQ(0.1f, map->pixelsPerUnit);
    EXPECT_FLOAT_EQ(10, map->unitsPerPixel);

    map->setMap(Map::MAP_CITY);
    EXPECT_EQ(std::vector<std::string>{"./prison_map.bmp"}, Driver->removedTextures());
    EXPECT_EQ(nullptr, Driver->findTexture("./prison_map.bmp")) << "only the city's picture is held";
    EXPECT_STREQ("./minimap_map.bmp", map->texture->getName().c_str());
    EXPECT_EQ(duz::core::rect<float>(-40000, -40000, 40000, 40000), map->worldRect);
    EXPECT_FLOAT_EQ(-40000, map->worldOrigin[0]);
    EXPECT_FLOAT_EQ(-40000, map->worldOrigin[1]);
    EXPECT_FLOAT_EQ(800.0f / 80000, map->pixelsPerUnit);
    EXPECT_FLOAT_EQ(100, map->unitsPerPixel);

    // Another type keeps picture and rectangle.
    duz::video::ITexture* city = map->texture;
    map->setMap(static_cast<Map::eMapType>(2));
    EXPECT_EQ(city, map->texture);
    EXPECT_FLOAT_EQ(0.01f, map->pixelsPerUnit);

    // clean lets the picture go; the next setMap loads one again.
    map->clean();
    EXPECT_EQ(nullptr, map->texture);
    EXPECT_EQ(nullptr, Driver->findTexture("./minimap_map.bmp"));
    map->setMap(Map::MAP_PRISON);
    EXPECT_NE(nullptr, map->texture);
}

TEST_F(MinimapTest, aMapPictureThatDoesNotLoadLeavesNoPictureAndNothingDrawn)
{
    // The driver knows neither picture.
    Map* map = Map::getInstance();
    EXPECT_EQ(nullptr, map->texture);
    EXPECT_EQ(0, map->pixelsPerUnit);
    EXPECT_EQ(0, map->unitsPerPixel);
    map->setMap(Map::MAP_CITY);
    EXPECT_EQ(nullptr, map->texture);
    EXPECT_EQ(duz::core::rect<float>(-40000, -40000, 40000, 40000), map->worldRect);
    map->draw();
    EXPECT_TRUE(paints().empty());
    EXPECT_TRUE(Driver->textureTransforms().empty());

    // The minimap draws its frame, mark and arrow and puts every point at
    // the centre (no scale to place it by) rather than dividing by zero.
    MiniMap minimap(Bank.get(), 5, 6, 7, 22);
    Tracked centre(vector3df(0, 0, 0), -1);
    minimap.centreObject = &centre;
    minimap.show();
    minimap.draw2d();
    EXPECT_EQ(4u, paints().size());
    EXPECT_EQ((position2d<int>{60, 250}), minimap._calculateXYOffset({0, 2000, 0}, Window, false, false));
}

TEST_F(MinimapTest, theMinimapIsTheMenuButtonWithItsTouchRegionInsideTheMargin)
{
    MiniMap minimap(Bank.get(), 5, 6, 7, 22);
    EXPECT_EQ(EvVButton::ButtonType::BT_MENU, minimap.getButtonType());
    EXPECT_EQ(duz::core::rect<float>(28, 218, 92, 282), minimap.getTouchRegion());
    EXPECT_NE(0u, minimap.getFlags() & HudElement::HUD_TRANSLUCENT_IDLE);
    EXPECT_EQ(Bank.get(), TargetMarker::getInstance()->sprite);
    EXPECT_EQ(6, TargetMarker::getInstance()->arrowFrame);
    EXPECT_EQ(7, TargetMarker::getInstance()->shadowFrame);
    EXPECT_EQ(1.0f, minimap.zoom);
    EXPECT_EQ(18, minimap.margin);

    // A tap raises button type 7.
    minimap.show();
    play(testsupport::TouchScript("b0 60 250 / e0 60 250"), minimap);
    EXPECT_EQ("PRESSED RELEASED", Log.phases(EvVButton::ButtonType::BT_MENU));
}

TEST_F(MinimapTest, theZoomGoesFromOneAndAHalfAt30ToTwoAndAHalfAt100)
{
    MiniMap& minimap = cityMinimap();
    minimap.update(16);
    EXPECT_EQ(1.0f, minimap.zoom) << "hidden";
    minimap.show();
    struct Case
    {
        float speed, zoom;
    };
    for (const Case& c : {Case{0, 1.5f}, Case{30, 1.5f}, Case{65, 2.0f}, Case{100, 2.5f}, Case{150, 2.5f},
                          Case{47.5f, 1.75f}})
    {
        Centre->Speed = c.speed;
        minimap.update(16);
        EXPECT_FLOAT_EQ(c.zoom, minimap.zoom) << c.speed;
    }
    minimap.centreObject = nullptr;
    minimap.zoom = 3;
    minimap.update(16);
    EXPECT_EQ(3.0f, minimap.zoom) << "nothing followed";
}

TEST_F(MinimapTest, pointsLieAheadUpwardsBySideOfTheCrossProductAndOnTheRimBeyondTheWindow)
{
    MiniMap& minimap = cityMinimap();
    // The module at (10, 200), 100 x 100, margin 18: the centre (60, 250).
    struct Case
    {
        vector3df at;
        bool hideOutside;
        position2d<int> expected;
        const char* what;
    };
    const Case cases[] = {
        {{0, 2000, 0}, false, {60, 230}, "ahead: straight above the centre"},
        {{2000, 0, 0}, false, {40, 250}, "cross product below 0: left of the centre"},
        {{-2000, 0, 0}, false, {80, 250}, "cross product above 0: right"},
        {{0, -2000, 0}, false, {60, 270}, "behind: below"},
        {{0, 0, 0}, false, {60, 250}, "at the followed object: the centre"},
        {{0, 100000, 0}, false, {60, 218}, "far ahead: the top of the rim"},
        {{100000, 0, 0}, false, {28, 250}, "far to +x: the middle of the left edge"},
        {{0, -100000, 0}, false, {60, 282}, "far behind: the bottom's middle"},
        {{4000, 1000, 0}, false, {28, 240}, "inside the reach but beyond the inset square"},
        {{4000, 1000, 0}, true, {-1, -1}, "hidden outside"},
        {{2000, 0, 0}, true, {40, 250}, "inside, shown either way"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, minimap._calculateXYOffset(c.at, Window, false, c.hideOutside)) << c.what;
    }
    // Zoomed out twice as far, the same point comes half as far out.
    minimap.zoom = 2;
    EXPECT_EQ((position2d<int>{60, 240}), minimap._calculateXYOffset({0, 2000, 0}, Window, false, false));

    // Directions: +y while looking along +y is the top middle; looking
    // along +x it is on the right, along -x on the left.
    EXPECT_EQ((position2d<int>{60, 218}), minimap._calculateXYOffset({0, 1, 0}, Window, true, false));
    look(vector3df(0, 0, 0), vector3df(100, 0, 0));
    EXPECT_EQ((position2d<int>{92, 250}), minimap._calculateXYOffset({0, 1, 0}, Window, true, false));
    look(vector3df(0, 0, 0), vector3df(-100, 0, 50));
    EXPECT_EQ((position2d<int>{28, 250}), minimap._calculateXYOffset({0, 1, 0}, Window, true, false));
    // A camera looking straight down keeps the last direction.
    look(vector3df(0, 0, 500), vector3df(0, 0, 0));
    EXPECT_EQ((position2d<int>{28, 250}), minimap._calculateXYOffset({0, 1, 0}, Window, true, false));
}

TEST_F(MinimapTest, whatTheViewShowsRightOfItsCentreTheMinimapShowsRightOfItsCentre)
{
    MiniMap& minimap = cityMinimap();
    // The camera's screen right is up x forward, as its view matrix builds
    // it (the world is left-handed).
    const vector3df up(0, 0, 1);
    const vector3df views[] = {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {3, 4, 0}, {-2, 1, 0}};
    const vector3df offsets[] = {{1500, 0, 0}, {-1500, 0, 0}, {0, 1500, 0}, {0, -1500, 0}, {900, 1200, 0},
                                 {-1200, 700, 0}, {800, -1100, 0}};
    for (const vector3df& d : views)
    {
        look(vector3df(0, 0, 300), d * 100 + vector3df(0, 0, 300));
        const vector3df right = up.crossProduct(d);
        for (const vector3df& e : offsets)
        {
            const position2d<int> q = minimap._calculateXYOffset(e, Window, false, false);
            const float side = e.dotProduct(right);
            const float ahead = e.dotProduct(d);
            if (std::fabs(side) > 1)
            {
                EXPECT_EQ(side > 0, q.X > 60) << "view " << d.X << "," << d.Y << " offset " << e.X << "," << e.Y;
            }
            if (std::fabs(ahead) > 1)
            {
                EXPECT_EQ(ahead > 0, q.Y < 250) << "view " << d.X << "," << d.Y << " offset " << e.X << "," << e.Y;
            }
        }
        // The +y mark and the arrow of an object facing +x agree with it.
        const position2d<int> north = minimap._calculateXYOffset({0, 1, 0}, Window, true, false);
        if (std::fabs(right.Y) > 0.01f)
        {
            EXPECT_EQ(right.Y > 0, north.X > 60) << "view " << d.X << "," << d.Y;
        }
    }
}

TEST_F(MinimapTest, theRimPutsTheExactCornerAndMidEdgeAnglesOnTheirPoints)
{
    MiniMap& minimap = cityMinimap();
    const int w = 100, h = 100;
    struct Case
    {
        float a;
        position2d<int> expected;
    };
    const Case cases[] = {
        {0, {50, 18}},
        {kTestPi / 4, {82, 18}},
        {kTestPi / 2, {82, 50}},
        {3 * kTestPi / 4, {82, 82}},
        {kTestPi, {50, 82}},
        {-kTestPi, {50, 82}},
        {-3 * kTestPi / 4, {18, 82}},
        {-kTestPi / 2, {18, 50}},
        {-kTestPi / 4, {18, 18}},
        // Between them, clockwise from the top.
        {0.5f, {70, 18}},
        {1.0f, {82, 26}},
        {2.8f, {63, 82}},
        {-2.8f, {36, 82}},
        {-1.0f, {18, 26}},
        {-0.5f, {29, 18}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.expected, minimap.rimPosition(c.a, w, h)) << c.a;
    }
}

TEST_F(MinimapTest, drawingFollowsTheObjectTurnsTheMapAndPlacesTheMarkAndTheArrow)
{
    MiniMap& minimap = cityMinimap();
    Centre->SetPosition(vector3df(0, 0, 0));
    Centre->Front = vector3df(1, 0, 0);
    minimap.draw2d();
    EXPECT_TRUE(paints().empty()) << "hidden";
    minimap.show();
    minimap.draw2d();

    Map* map = Map::getInstance();
    EXPECT_FLOAT_EQ(0, map->angle);
    EXPECT_FLOAT_EQ(0.5f, map->centre[0]);
    EXPECT_FLOAT_EQ(0.5f, map->centre[1]);
    EXPECT_FLOAT_EQ(1, map->scale);
    EXPECT_EQ(Window, map->sourceRect);
    EXPECT_EQ((duz::core::position2d<int>{28, 218}), map->destPos);
    // The picture, the frame, the +y mark at the top middle, the arrow's
    // shadow and the arrow at the centre, turned a quarter anticlockwise:
    // the object faces +x, which the view looking along +y shows on its
    // left.
    ASSERT_EQ(5u, paints().size());
    EXPECT_EQ("./minimap_map.bmp", paints()[0].texture);
    EXPECT_EQ(duz::core::rect<duz::s32>(28, 218, 92, 282), paints()[0].dest);
    EXPECT_EQ(0, paints()[1].source.UpperLeftCorner.X);
    EXPECT_EQ(120, paints()[2].source.UpperLeftCorner.X);
    EXPECT_EQ((duz::core::position2d<int>{60, 218}), paints()[2].dest.UpperLeftCorner);
    TargetMarker* marker = TargetMarker::getInstance();
    EXPECT_EQ(60, marker->x);
    EXPECT_EQ(250, marker->y);
    EXPECT_FLOAT_EQ(-kTestPi / 2, marker->angle);

    // Looking along +x the map turns a quarter, the object now faces
    // straight up and +y is on the right.
    look(vector3df(0, 0, 0), vector3df(1000, 0, 0));
    Driver->clearRecords();
    minimap.draw2d();
    EXPECT_FLOAT_EQ(kTestPi / 2, map->angle);
    EXPECT_FLOAT_EQ(0, marker->angle);
    EXPECT_EQ((duz::core::position2d<int>{92, 250}), paints()[2].dest.UpperLeftCorner);
    // Looking along -x the angle is negative.
    look(vector3df(0, 0, 0), vector3df(-1000, 0, 0));
    minimap.draw2d();
    EXPECT_FLOAT_EQ(-kTestPi / 2, map->angle);
    EXPECT_FLOAT_EQ(kTestPi, std::fabs(marker->angle));

    // Straight down, and an object without a front: the last angles stay,
    // nothing becomes NaN.
    look(vector3df(0, 0, 500), vector3df(0, 0, 0));
    Centre->Front = vector3df(0, 0, 0);
    minimap.draw2d();
    EXPECT_FLOAT_EQ(-kTestPi / 2, map->angle);
    EXPECT_FLOAT_EQ(kTestPi, std::fabs(marker->angle));

    // Without a picture the frame, mark and arrow are still drawn.
    map->clean();
    Driver->clearRecords();
    minimap.draw2d();
    EXPECT_EQ(4u, paints().size());
}

TEST_F(MinimapTest, iconsAreTrackedOnceOpenShopsNearbyAndBadgesOnlyWhileWantedAndUnlocked)
{
    MiniMap& minimap = cityMinimap();
    minimap.show();
    Tracked* car = tracked({0, 2000, 0}, 30);
    auto* shop = new TrackedShop({2000, 0, 0}, 31, 201);
    Objects.push_back(shop);
    Tracked* nothing = tracked({0, -2000, 0}, -1);

    minimap.registerForMapTracking(car, true);
    minimap.registerForMapTracking(car, false);
    minimap.registerForMapTracking(shop, false);
    minimap.registerForMapTracking(nothing, true);
    ASSERT_EQ(2u, minimap.trackedObjects.size()) << "once each; never without an icon";
    EXPECT_TRUE(minimap.trackedObjects[0].animated);
    EXPECT_EQ(30, minimap.trackedObjects[0].icon->GetAnim());
    EXPECT_EQ(31, minimap.trackedObjects[1].icon->GetAnim());

    // Only the animated icon advances.
    minimap.update(16);
    EXPECT_EQ(0.5f, minimap.trackedObjects[0].icon->GetTime());
    EXPECT_EQ(0.0f, minimap.trackedObjects[1].icon->GetTime());

    // A badge: kind 15, item kind 3, drawn beyond the window not at all.
    Structs::Item record;
    record.itemKind = Item::KIND_BADGE;
    record.respawnDelay = 1000;
    record.icon = 31;
    record.type = 15;
    auto* badge = new Item();
    Objects.push_back(badge);
    badge->setMetatype(202);
    badge->Load(record);
    badge->SetPosition(vector3df(-2000, 0, 0));
    minimap.registerForMapTracking(badge, false);
    ASSERT_EQ(3u, minimap.trackedObjects.size());

    auto iconPaints = [&]() {
        Driver->clearRecords();
        minimap.draw2d();
        std::string out;
        for (const auto& p : paints())
        {
            if (p.source.UpperLeftCorner.X == 130 || p.source.UpperLeftCorner.X == 140)
                out += std::to_string(p.source.UpperLeftCorner.X) + "@" + std::to_string(p.dest.UpperLeftCorner.X) +
                       "," + std::to_string(p.dest.UpperLeftCorner.Y) + " ";
        }
        return out;
    };
    // At zoom 1.5 (standing still): the car straight ahead; the shop not
    // while it is locked; the badge not at level 0.
    EXPECT_EQ(1.5f, minimap.zoom);
    EXPECT_EQ("130@60,237 ", iconPaints());
    WantedLevelManager::getInstance()->level = 2;
    EXPECT_EQ("130@60,237 ", iconPaints()) << "wanted, but the badge is locked";
    badge->unlock();
    EXPECT_EQ("130@60,237 140@73,250 ", iconPaints()) << "-x is right while looking along +y";
    shop->open();
    EXPECT_EQ("130@60,237 140@47,250 140@73,250 ", iconPaints()) << "an open shop, +x left";
    badge->SetPosition(vector3df(-100000, 0, 0));
    shop->SetPosition(vector3df(100000, 0, 0));
    EXPECT_EQ("130@60,237 ", iconPaints()) << "beyond the window a badge or a shop is hidden";
    car->SetPosition(vector3df(0, 100000, 0));
    EXPECT_EQ("130@60,218 ", iconPaints()) << "anything else goes to the rim";

    // Deregistering: an untracked object changes nothing.
    minimap.deregisterForMapTracking(nothing);
    minimap.deregisterForMapTracking(tracked({0, 0, 0}, 30));
    EXPECT_EQ(3u, minimap.trackedObjects.size());
    minimap.deregisterForMapTracking(shop);
    ASSERT_EQ(2u, minimap.trackedObjects.size());
    EXPECT_EQ(car, minimap.trackedObjects[0].object);

    // An object deleted while tracked leaves the list.
    Objects.erase(std::find(Objects.begin(), Objects.end(), car));
    delete car;
    ASSERT_EQ(1u, minimap.trackedObjects.size());
    EXPECT_EQ(badge, minimap.trackedObjects[0].object);
    // So does the followed object: the minimap then draws nothing.
    Objects.erase(std::find(Objects.begin(), Objects.end(), Centre));
    delete Centre;
    EXPECT_EQ(nullptr, minimap.centreObject);

    minimap.deregisterAllForMapTracking();
    EXPECT_TRUE(minimap.trackedObjects.empty());
}
