// The map screen's view of the city picture: centring, scrolling that stops
// one step early, pinch zoom with its bounds, gestures acting from their
// second frame and touches begun outside the view ignored, where world
// points land (north up and, the world being left-handed, east to the left,
// as the player sees the city from above), the picture drawn mirrored under
// the open in-game menu, and a picture or world box that cannot be mapped
// moving and drawing nothing.
#include "MenuFixture.h"

#include "Core/AnimObject.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CHudManager.h"
#include "Interface/Map.h"
#include "Interface/MiniMap.h"
#include "Interface/TargetMarker.h"
#include "World/Item.h"
#include "World/ObjectRecords.h"
#include "World/PlayerTest.h"
#include "World/Transformation.h"
#include "World/ZA3DAdavi.h"
#include "scene/CEmptySceneNode.h"
#include "scene/ISceneManager.h"
#include "device/VedidozeDevice.h"
#include "support/HudBankBuilder.h"

#include <cmath>
#include <functional>

namespace
{

using namespace testsupport;
using namespace menutest;

// A tracked object of the test's kind, place and minimap icon.
class MapTracked : public Transformation
{
public:
    MapTracked(const duz::core::vector3df& at, int icon, int kind, std::uint8_t metatype)
    {
        SetPosition(at);
        m_icon = static_cast<std::uint8_t>(icon);
        setMetatype(metatype);
        s_type[metatype] = static_cast<std::int8_t>(kind);
    }
};

class MenuMapViewTest : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        Map::resetInstance();
        TargetMarker::resetInstance();
    }
    void TearDown() override
    {
        Manager->cleanupMap();
        Map::resetInstance();
        TargetMarker::resetInstance();
        MenuFixture::TearDown();
    }

    // The city's picture, 800 x 800 pixels over x and y -40000..40000:
    // 100 world units a pixel. The view: what the menu's panels leave free
    // of 480 x 320, 240 x 174 at (240, 32); its columns count from the east
    // edge (x 40000).
    Map& cityPicture()
    {
        Driver->addLoadableName("./minimap_map.bmp", {800, 800});
        Map* map = Map::getInstance();
        map->setMap(Map::MAP_CITY);
        Manager->initMap();
        return *map;
    }
    std::vector<int> source() const
    {
        const int* s = Manager->getMapSource();
        return {s[0], s[1], s[2], s[3]};
    }
    static duz::core::vector3df world(float x, float y) { return duz::core::vector3df(x, y, 0); }
};

TEST_F(MenuMapViewTest, TheViewsArithmetic)
{
    Map& map = cityPicture();
    EXPECT_EQ(240, Manager->getMapViewX());
    EXPECT_EQ(32, Manager->getMapViewY());
    EXPECT_EQ(240, Manager->getMapViewWidth());
    EXPECT_EQ(174, Manager->getMapViewHeight());
    EXPECT_FLOAT_EQ(800.0f / 240.0f, Manager->getMapMaxZoom());
    EXPECT_EQ(duz::core::position2d<int>(240, 32), map.destPos);

    using V = std::vector<int>;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        V source;
        float zoom;
    };
    MenuManager* m = Manager;
    const Step steps[] = {
        {"centred", [&] { m->_positionMapOnPoint(world(0, 0)); }, {280, 313, 520, 487}, 1},
        {"the east edge starts at 0", [&] { m->_positionMapOnPoint(world(39000, 0)); }, {0, 313, 240, 487}, 1},
        {"the west and south edges", [&] { m->_positionMapOnPoint(world(-39000, -39000)); }, {560, 626, 800, 800},
         1},
        {"the north edge", [&] { m->_positionMapOnPoint(world(0, 39900)); }, {280, 0, 520, 174}, 1},
        // Each gesture's first point is taken before the view is centred:
        // the picture follows the finger from there.
        {"a scroll", [&] {
             m->_scrollMap(300, 100);
             m->_positionMapOnPoint(world(0, 0));
             m->_scrollMap(250, 60);
         },
         {330, 353, 570, 527}, 1},
        // From 280, 100 to the left leaves 180; 140 leaves 140, but 140 more
        // would pass the edge: stopped at 0 a step early.
        {"not yet at the edge", [&] {
             m->_scrollMap(200, 100);
             m->_positionMapOnPoint(world(0, 0));
             m->_scrollMap(300, 100);
         },
         {180, 313, 420, 487}, 1},
        {"stopped one step early", [&] {
             m->_scrollMap(200, 100);
             m->_positionMapOnPoint(world(0, 0));
             m->_scrollMap(340, 100);
         },
         {0, 313, 240, 487}, 1},
        {"the far edges a step early", [&] {
             m->_scrollMap(300, 200);
             m->_positionMapOnPoint(world(0, 0));
             m->_scrollMap(140, 40);
         },
         {560, 626, 800, 800}, 1},
        // Pinching in from 100 to 90 at zoom 1: 1.1 about the view's centre.
        {"pinch in", [&] {
             m->_zoomMap(200, 100, 300, 100);
             m->_positionMapOnPoint(world(0, 0));
             m->_zoomMap(200, 100, 290, 100);
         },
         {243, 276, 483, 450}, 1.1f},
        {"capped at the maximum", [&] {
             m->_zoomMap(200, 100, 500, 100);
             m->_positionMapOnPoint(world(0, 0));
             m->_zoomMap(200, 100, 250, 100);
         },
         {0, 33, 240, 207}, 800.0f / 240.0f},
        // Out to 0.55, then 20 pixels more: 0.5, not 0.35.
        {"pinch out to the minimum", [&] {
             m->_zoomMap(200, 100, 300, 100);
             m->_positionMapOnPoint(world(0, 0));
             m->_zoomMap(200, 100, 345, 100);
             EXPECT_NEAR(0.55f, m->getMapZoom(), 1e-5f);
             EXPECT_EQ((V{607, 640, 847, 814}), source());
             m->_zoomMap(200, 100, 365, 100);
         },
         {679, 712, 919, 886}, 0.5f},
    };
    for (const Step& s : steps)
    {
        s.act();
        EXPECT_EQ(s.source, source()) << s.what;
        EXPECT_NEAR(s.zoom, Manager->getMapZoom(), 1e-5f) << s.what;
        EXPECT_NEAR(s.zoom, map.scale, 1e-5f) << s.what;
        const V picture = {map.sourceRect.UpperLeftCorner.X, map.sourceRect.UpperLeftCorner.Y,
                           map.sourceRect.LowerRightCorner.X, map.sourceRect.LowerRightCorner.Y};
        EXPECT_EQ(s.source, picture) << s.what << ": the picture shows the view";
    }
}

TEST_F(MenuMapViewTest, GesturesActFromTheirSecondFrameOnTheViewOnly)
{
    cityPicture();
    Manager->_positionMapOnPoint(world(0, 0));
    const std::vector<int> start = {280, 313, 520, 487};

    // One finger: the first frame records, the next ones scroll.
    down(300, 100, 1);
    Manager->updateMap();
    EXPECT_EQ(1, Manager->getMapMode());
    EXPECT_EQ(start, source());
    move(280, 90, 1);
    Manager->updateMap();
    EXPECT_EQ((std::vector<int>{300, 323, 540, 497}), source());
    // A second finger restarts the gesture: no move this frame, then a pinch.
    down(400, 100, 2);
    Manager->updateMap();
    EXPECT_EQ(2, Manager->getMapMode());
    EXPECT_EQ((std::vector<int>{300, 323, 540, 497}), source());
    EXPECT_FLOAT_EQ(1.0f, Manager->getMapZoom());
    move(390, 100, 2);
    Manager->updateMap();
    EXPECT_NEAR(1.1f, Manager->getMapZoom(), 1e-5f);
    up(390, 100, 2);
    up(280, 90, 1);
    Manager->updateMap();
    EXPECT_EQ(0, Manager->getMapMode());

    // Begun outside the view (on the bar's panel, on the view's left edge,
    // on the title's band, on the objective's and legend's band): no
    // gesture, wherever the finger goes (within the touch screen's restart
    // distance, past which a touch begins again where it is).
    Manager->_positionMapOnPoint(world(0, 0));
    for (const auto& at : {std::make_pair(100, 100), std::make_pair(240, 100), std::make_pair(300, 20),
                           std::make_pair(300, 230)})
    {
        down(at.first, at.second, 3);
        Manager->updateMap();
        move(at.first + 50, at.second + 50, 3);
        Manager->updateMap();
        move(at.first + 100, at.second + 20, 3);
        Manager->updateMap();
        EXPECT_EQ(0, Manager->getMapMode()) << at.first << "," << at.second;
        EXPECT_EQ(start, source()) << at.first << "," << at.second;
        up(300, 120, 3);
        Manager->updateMap();
    }
}

TEST_F(MenuMapViewTest, WorldPointsLandWhereThePictureShowsThem)
{
    cityPicture();
    Manager->_positionMapOnPoint(world(0, 0));
    const struct
    {
        float x, y;
        int sx, sy;
        bool inside;
    } points[] = {
        {0, 0, 360, 119, true},          // the picture's pixel 400, 400
        {-10000, -5000, 460, 169, true}, // west and south: near the view's far corner
        {10000, 0, 260, 119, true},      // east: to the left
        {39000, 0, -30, 119, false},     // east of the view
        {-39000, 0, 750, 119, false},    // west of it
        {0, 40000, 360, -281, false},    // north of it
    };
    for (const auto& p : points)
    {
        int x = 0, y = 0;
        bool inside = false;
        ASSERT_TRUE(Manager->mapToScreen(world(p.x, p.y), x, y, inside));
        EXPECT_EQ(p.sx, x) << p.x << "," << p.y;
        EXPECT_EQ(p.sy, y) << p.x << "," << p.y;
        EXPECT_EQ(p.inside, inside) << p.x << "," << p.y;
    }
    // Without a player the marker has nothing to show; cleaning up shows it
    // again for the minimap.
    Manager->updateMarkers();
    EXPECT_FALSE(TargetMarker::getInstance()->visible);
    Manager->cleanupMap();
    EXPECT_TRUE(TargetMarker::getInstance()->visible);
}

TEST_F(MenuMapViewTest, AFrameWhoseTouchesTheMenusTookLeavesTheMapAlone)
{
    cityPicture();
    // The clips of the widgets still to be built would lie over the panels.
    hideWidgetClips(true);
    Manager->push("Map", true);
    for (int i = 0; i < 3; ++i)
        frame(100);
    Manager->_positionMapOnPoint(world(0, 0));
    down(360, 100, 1);
    frame();
    move(340, 100, 1);
    frame();
    EXPECT_EQ(300, source()[0]) << "the drag scrolls";
    // A second finger onto the objective's button in the frame the first
    // one moves on: the menus take the frame.
    const std::pair<int, int> objective = menumovie::centreOf("widgetObjective.btnObjective");
    down(objective.first, objective.second, 2);
    move(330, 100, 1);
    frame();
    EXPECT_GT(Manager->consumedCursors(), 0);
    EXPECT_EQ(300, source()[0]) << "the map left alone";
    // Once the menus have let go of the second finger, the frames are the
    // map's again, from where the first finger last moved it.
    up(objective.first, objective.second, 2);
    for (int i = 0; i < 5 && Manager->consumedCursors() > 0; ++i)
        frame();
    EXPECT_EQ(310, source()[0]);
    move(310, 100, 1);
    frame();
    EXPECT_EQ(0, Manager->consumedCursors());
    EXPECT_EQ(330, source()[0]);
}

TEST_F(MenuMapViewTest, ThePictureIsDrawnUnderTheOpenInGameMenu)
{
    Map& map = cityPicture();
    Manager->push("Map", true);
    // The screen's focus placed the view (no player: the world's origin,
    // the picture's middle, in the view's middle).
    EXPECT_EQ((std::vector<int>{280, 313, 520, 487}), source());
    Manager->_zoomMap(200, 100, 300, 100);
    Manager->_positionMapOnPoint(world(0, 0));
    Manager->_zoomMap(200, 100, 290, 100);
    Driver->clearRecords();
    Manager->draw(StateMachine::getInstance());
    const auto& drawn = Driver->stretchedImages();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ("./minimap_map.bmp", drawn[0].texture);
    EXPECT_EQ(duz::core::rect<duz::s32>(240, 32, 480, 206), drawn[0].dest);
    EXPECT_EQ(duz::core::rect<duz::s32>(243, 276, 483, 450), drawn[0].source);
    // The texture transform scales by the zoom and mirrors left to right
    // (u -> 1 - 1.1 u), and is put back.
    const auto& transforms = Driver->textureTransforms();
    bool scaled = false;
    for (const auto& t : transforms)
        scaled = scaled || (std::fabs(t[0] + 1.1f) < 1e-5f && std::fabs(t[5] - 1.1f) < 1e-5f && t[1] == 0 &&
                            std::fabs(t[8] - 1.0f) < 1e-5f && t[9] == 0);
    EXPECT_TRUE(scaled);
    ASSERT_FALSE(transforms.empty());
    EXPECT_FLOAT_EQ(1.0f, transforms.back()[0]);
    EXPECT_FLOAT_EQ(0.0f, map.angle);

    // Closed: no picture.
    Manager->popAll(true);
    Driver->clearRecords();
    Manager->draw(StateMachine::getInstance());
    for (const auto& image : Driver->stretchedImages())
        EXPECT_NE("./minimap_map.bmp", image.texture);
}

TEST_F(MenuMapViewTest, APictureOrWorldBoxThatCannotBeMappedMovesAndDrawsNothing)
{
    // No picture at all: the prison's did not load.
    Map& map = *Map::getInstance();
    ASSERT_EQ(nullptr, map.texture);
    const struct
    {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"no texture", [] {}},
        {"a world box without width",
         [&] {
             Driver->addLoadableName("./minimap_map.bmp", {800, 800});
             map.setMap(Map::MAP_CITY);
             map.worldRect = duz::core::rect<float>(-80000, -80000, -80000, 0);
         }},
        {"a world box without height",
         [&] { map.worldRect = duz::core::rect<float>(-80000, -5, 0, -5); }},
    };
    for (const auto& c : cases)
    {
        c.prepare();
        map.sourceRect = duz::core::rect<int>(1, 2, 3, 4);
        Manager->initMap();
        Manager->_positionMapOnPoint(world(0, 0));
        Manager->_scrollMap(10, 10);
        Manager->_zoomMap(0, 0, 50, 0);
        down(300, 100, 1);
        Manager->updateMap();
        move(250, 100, 1);
        Manager->updateMap();
        up(250, 100, 1);
        Manager->updateMarkers();
        int x, y;
        bool inside;
        EXPECT_FALSE(Manager->mapToScreen(world(0, 0), x, y, inside)) << c.what;
        EXPECT_EQ(duz::core::rect<int>(1, 2, 3, 4), map.sourceRect) << c.what;
        EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), source()) << c.what;
        Manager->push("Map", true);
        Driver->clearRecords();
        Manager->draw(StateMachine::getInstance());
        EXPECT_TRUE(Driver->stretchedImages().empty() ||
                    Driver->stretchedImages()[0].texture != "./minimap_map.bmp")
            << c.what;
        Manager->popAll(true);
    }
}

} // namespace

namespace
{

// The markers over the HUD's minimap list: the HUD's bank, its tracked
// objects and the player.
class MenuMapMarkersTest : public MenuMapViewTest
{
protected:
    void SetUp() override
    {
        MenuMapViewTest::SetUp();
        Driver->addLoadableName("./huds.png");
        HudBankBuilder bank;
        bank.landscape();
        put("huds.bsprite", bank.bank());
        Hud.reset(new CHudManager());
        CHudManager::setInstance(Hud.get());
        WantedLevelManager::tearDown();
    }
    void TearDown() override
    {
        ZA3DAdavi::playerTest = nullptr;
        for (LevelObject* o : Objects)
            delete o;
        Objects.clear();
        CHudManager::setInstance(nullptr);
        Hud.reset();
        WantedLevelManager::tearDown();
        LevelObject::setup();
        MenuMapViewTest::TearDown();
    }
    // Which tracked objects _drawMap placed, by their markers' x.
    std::vector<int> drawnAt()
    {
        for (const MiniMap::TrackableObject& t : Hud->miniMap->getTrackedObjects())
            t.icon->x = -1;
        Manager->_drawMap();
        std::vector<int> xs;
        for (const MiniMap::TrackableObject& t : Hud->miniMap->getTrackedObjects())
            xs.push_back(static_cast<int>(t.icon->x));
        return xs;
    }

    std::unique_ptr<CHudManager> Hud;
    std::vector<LevelObject*> Objects;
};

TEST_F(MenuMapMarkersTest, ShopsLockedAndBadgesOutOfTheChaseShowNoMarker)
{
    cityPicture();
    Manager->_positionMapOnPoint(world(0, 0));
    auto* place = new MapTracked(world(0, 0), 0, 6, 200);
    auto* shop = new MapTracked(world(-10000, 0), 0, 13, 201);
    Structs::Item record;
    record.itemKind = Item::KIND_BADGE;
    record.respawnDelay = 1000;
    record.icon = 0;
    record.type = 15;
    auto* badge = new Item();
    badge->setMetatype(202);
    badge->Load(record);
    badge->SetPosition(world(-5000, 0));
    auto* away = new MapTracked(world(39000, 0), 0, 6, 203);
    Objects = {place, shop, badge, away};
    for (LevelObject* o : Objects)
        Hud->miniMap->registerForMapTracking(o, false);
    ASSERT_EQ(4u, Hud->miniMap->getTrackedObjects().size());

    // Screen x = 240 - 280 + the mirrored picture's column (100 world units
    // each from x 40000).
    EXPECT_EQ((std::vector<int>{360, -1, -1, -1}), drawnAt()) << "no chase: no badge; a locked shop never";
    WantedLevelManager::getInstance()->level = 1;
    EXPECT_EQ((std::vector<int>{360, -1, -1, -1}), drawnAt()) << "wanted, but the badge is locked";
    badge->unlock();
    EXPECT_EQ((std::vector<int>{360, -1, 410, -1}), drawnAt()) << "outside the shown part: none";

    // Drawn by the menus' draw only while the map screen is on top.
    Manager->push("Map", true);
    Manager->_positionMapOnPoint(world(0, 0));
    screen("Over");
    Manager->push("Over", true);
    place->SetPosition(world(0, 0));
    for (const MiniMap::TrackableObject& t : Hud->miniMap->getTrackedObjects())
        t.icon->x = -1;
    Manager->draw(StateMachine::getInstance());
    EXPECT_EQ(-1, static_cast<int>(Hud->miniMap->getTrackedObjects()[0].icon->x));
    Manager->pop(true);
    Manager->_positionMapOnPoint(world(0, 0));
    Manager->draw(StateMachine::getInstance());
    EXPECT_EQ(360, static_cast<int>(Hud->miniMap->getTrackedObjects()[0].icon->x));
}

TEST_F(MenuMapMarkersTest, ThePlayerMarkerFollowsThePlayerAndHidesOutsideTheView)
{
    PlayerTest player;
    duz::scene::ISceneManager* smgr = Application::GetInstance()->getDevice()->getSceneManager();
    duz::scene::ISceneNode* node = new duz::scene::CEmptySceneNode(smgr->getRootSceneNode(), smgr, -1);
    player.setSceneNode(node);
    node->drop();
    player.SetPosition(world(0, 0));
    ZA3DAdavi::playerTest = &player;
    cityPicture();
    EXPECT_EQ((std::vector<int>{280, 313, 520, 487}), source()) << "the player in the view's middle";
    TargetMarker* marker = TargetMarker::getInstance();
    Manager->updateMarkers();
    EXPECT_TRUE(marker->visible);
    EXPECT_EQ(360, marker->x);
    EXPECT_EQ(119, marker->y);
    player.SetPosition(world(-5000, 0));
    Manager->updateMarkers();
    EXPECT_TRUE(marker->visible);
    EXPECT_EQ(410, marker->x) << "west is to the right";
    player.SetPosition(world(25000, 0));
    Manager->updateMarkers();
    EXPECT_FALSE(marker->visible) << "east of the shown part";
    Manager->cleanupMap();
    EXPECT_TRUE(marker->visible) << "the minimap's again";

    // The arrow points the way the player faces on the view: south down,
    // east to the left (a quarter turn anticlockwise), west to the right.
    player.SetPosition(world(0, 0));
    const struct
    {
        float degrees;
        float x, y;
        float angle;
    } headings[] = {{0, 0, -1, 3.14159265f}, {-90, 1, 0, -1.57079633f}, {90, -1, 0, 1.57079633f}};
    for (const auto& h : headings)
    {
        player.SetRotation(duz::core::vector3df(0, 0, h.degrees));
        node->updateAbsolutePosition();
        const duz::core::vector3df f = player.GetFront();
        ASSERT_NEAR(h.x, f.X, 1e-4f) << h.degrees;
        ASSERT_NEAR(h.y, f.Y, 1e-4f) << h.degrees;
        Manager->initMap();
        EXPECT_NEAR(h.angle, marker->angle, 1e-4f) << h.degrees;
    }
}

} // namespace
