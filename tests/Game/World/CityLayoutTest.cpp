// The city parts tools/citygen lays out on a city's map: the ground of each
// part's cells by kind, buildings on the building bases, the models placed
// by reference on the cells they belong on, one sun. (The test city it
// writes is loaded and drawn by the GL tests, CityPixelTest.)
#include "citygen/CityGenerator.h"
#include "support/CitySceneBuilder.h"
#include "support/TestCityLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <iterator>
#include <string>
#include <vector>

using namespace citygen;

namespace
{

// Four by four cells of 100 units from (1000, 2000), in two by two parts:
// a building base three cells long over a pair of lanes, a short one below.
const char* const kSmallCity = "cell 100\n"
                               "origin 1000 2000\n"
                               "step 10\n"
                               "part 2\n"
                               "map\n"
                               ".###\n"
                               "<<<.\n"
                               ">>>.\n"
                               ".##.\n"
                               "end\n"
                               "levels\n"
                               "1111\n"
                               "1111\n"
                               "1111\n"
                               "1111\n"
                               "end\n";

const testsupport::CityPartLayout* partNamed(const std::vector<testsupport::CityPartLayout>& parts,
                                             const std::string& name)
{
    for (const testsupport::CityPartLayout& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

} // namespace

TEST(CityLayoutTest, eachPartHasTheGroundOfItsCellsAndTheBuildingsOnItsBases)
{
    std::vector<testsupport::CityPartLayout> parts;
    std::string error;
    ASSERT_TRUE(citygen::layoutCity(kSmallCity, parts, error)) << error;
    ASSERT_EQ(parts.size(), 4u);
    std::size_t triangles = 0, suns = 0;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
        {
            const std::string name = "part_" + std::to_string(i) + "_" + std::to_string(j);
            const testsupport::CityPartLayout* part = partNamed(parts, name);
            ASSERT_NE(part, nullptr) << name;
            suns += part->sun;
            // Two triangles a cell, all inside the part's square of two by
            // two cells.
            EXPECT_EQ(part->ground.size(), 8u) << name;
            triangles += part->ground.size();
            for (const testsupport::CityGroundTriangle& t : part->ground)
                for (const auto& p : t.position)
                {
                    EXPECT_GE(p[0], 1000.0f + 200.0f * i) << name;
                    EXPECT_LE(p[0], 1200.0f + 200.0f * i) << name;
                    EXPECT_GE(p[1], 2000.0f + 200.0f * j) << name;
                    EXPECT_LE(p[1], 2200.0f + 200.0f * j) << name;
                    EXPECT_FLOAT_EQ(p[2], 10.0f) << name;
                }
        }
    EXPECT_EQ(triangles, 32u);
    EXPECT_EQ(suns, 1u);
    EXPECT_TRUE(partNamed(parts, "part_0_0")->sun);

    // The top base, three cells, is cut into two buildings, each in the
    // part of its first cell; the bottom one is a single building. They
    // stand on the ground (level 1, 10 units) a little inside their cells.
    struct Expected
    {
        const char* part;
        float x0, y0, x1, y1;
    };
    const Expected expected[] = {{"part_0_0", 1105, 2005, 1295, 2095},
                                 {"part_1_0", 1305, 2005, 1395, 2095},
                                 {"part_0_1", 1105, 2305, 1295, 2395}};
    std::size_t buildings = 0;
    for (const testsupport::CityPartLayout& p : parts)
        buildings += p.buildings.size();
    EXPECT_EQ(buildings, 3u);
    for (const Expected& e : expected)
    {
        const testsupport::CityPartLayout* part = partNamed(parts, e.part);
        ASSERT_EQ(part->buildings.size(), 1u) << e.part;
        const testsupport::CityBuilding& b = part->buildings[0];
        EXPECT_FLOAT_EQ(b.lo[0], e.x0) << e.part;
        EXPECT_FLOAT_EQ(b.lo[1], e.y0) << e.part;
        EXPECT_FLOAT_EQ(b.hi[0], e.x1) << e.part;
        EXPECT_FLOAT_EQ(b.hi[1], e.y1) << e.part;
        EXPECT_FLOAT_EQ(b.lo[2], 10.0f) << e.part;
        EXPECT_GE(b.hi[2], 10.0f + 150.0f) << e.part;
        EXPECT_LE(b.hi[2], 10.0f + 450.0f) << e.part;
    }
}

TEST(CityLayoutTest, theTwoLanesOfAStreetShowTheRoadsLineAlongTheEdgeTheyShare)
{
    std::vector<testsupport::CityPartLayout> parts;
    std::string error;
    ASSERT_TRUE(citygen::layoutCity(kSmallCity, parts, error)) << error;
    std::size_t roads = 0;
    for (const testsupport::CityPartLayout& part : parts)
        for (const testsupport::CityGroundTriangle& t : part.ground)
        {
            if (t.surface != testsupport::CitySurface::Road)
                continue;
            ++roads;
            for (int k = 0; k < 3; ++k)
            {
                // The line is u from 0.5 on; it lies where the lanes of rows 1
                // and 2 meet (y = 2200) and nowhere else.
                const bool shared = t.position[k][1] == 2200.0f;
                EXPECT_NEAR(t.uv[k][0], shared ? 0.53f : 0.0f, 1e-5f) << t.position[k][0] << ", " << t.position[k][1];
                // Along the lane, one texture a cell.
                EXPECT_FLOAT_EQ(t.uv[k][1], (t.position[k][0] - 1000.0f) / 100.0f);
            }
        }
    EXPECT_EQ(roads, 12u);
}

TEST(CityLayoutTest, aPartSizeOfNoCellsIsRefused)
{
    std::vector<testsupport::CityPartLayout> parts;
    std::string error;
    std::string text = kSmallCity;
    text.replace(text.find("part 2"), 6, "part 0");
    EXPECT_FALSE(citygen::layoutCity(text, parts, error));
    EXPECT_NE(error.find("bad values for \"part\""), std::string::npos) << error;
}

TEST(CityLayoutTest, modelsStandWhereTheMapPutsThemInThePartOfTheirCell)
{
    // Four by four cells of 400 from (1000, 2000), ground at 10, in two by
    // two parts: a building base along the left, a street down column 2
    // meeting one along row 3 at an intersection, a park cell.
    const char* const text = "cell 400\n"
                             "origin 1000 2000\n"
                             "step 10\n"
                             "part 2\n"
                             "map\n"
                             "#.v.\n"
                             "#.v\"\n"
                             "#.v\"\n"
                             ".<+<\n"
                             "end\n"
                             "levels\n"
                             "1111\n"
                             "1111\n"
                             "1111\n"
                             "1111\n"
                             "end\n";
    std::vector<testsupport::CityPartLayout> parts;
    std::string error;
    ASSERT_TRUE(citygen::layoutCity(text, parts, error)) << error;
    struct Expected
    {
        const char* part;
        const char* file;
        float x, y, degrees;
    };
    using testsupport::kKerbScene;
    using testsupport::kLampScene;
    using testsupport::kRampScene;
    using testsupport::kTreeScene;
    using testsupport::kWallScene;
    const Expected expected[] = {
        // Walls with their outer face on the base's edge, where the base
        // meets the map's edge, the sidewalk or the road; none between two
        // base cells.
        {"part_0_0", kWallScene, 1200, 2020, 0},
        {"part_0_0", kWallScene, 1020, 2200, 90},
        {"part_0_0", kWallScene, 1380, 2200, 270},
        {"part_0_0", kWallScene, 1020, 2600, 90},
        {"part_0_0", kWallScene, 1380, 2600, 270},
        {"part_0_1", kWallScene, 1200, 3180, 180},
        {"part_0_1", kWallScene, 1020, 3000, 90},
        {"part_0_1", kWallScene, 1380, 3000, 270},
        // Walls along the map's edge round the other cells, which closes
        // the city.
        {"part_0_0", kWallScene, 1600, 2020, 0},
        {"part_1_0", kWallScene, 2000, 2020, 0},
        {"part_1_0", kWallScene, 2400, 2020, 0},
        {"part_0_1", kWallScene, 1200, 3580, 180},
        {"part_0_1", kWallScene, 1600, 3580, 180},
        {"part_1_1", kWallScene, 2000, 3580, 180},
        {"part_1_1", kWallScene, 2400, 3580, 180},
        {"part_0_1", kWallScene, 1020, 3400, 90},
        {"part_1_0", kWallScene, 2580, 2200, 270},
        {"part_1_0", kWallScene, 2580, 2600, 270},
        {"part_1_1", kWallScene, 2580, 3000, 270},
        {"part_1_1", kWallScene, 2580, 3400, 270},
        // Kerbs on the sidewalk's side at the road.
        {"part_0_0", kKerbScene, 1785, 2200, 270},
        {"part_1_0", kKerbScene, 2215, 2200, 90},
        {"part_0_0", kKerbScene, 1785, 2600, 270},
        {"part_0_1", kKerbScene, 1600, 3185, 180},
        {"part_0_1", kKerbScene, 1785, 3000, 270},
        {"part_0_1", kKerbScene, 1385, 3400, 270},
        // The ramp in the one lane cell with its lane before and after it,
        // rising along +y across the cell's middle.
        {"part_1_0", kRampScene, 2000, 2450, 0},
        // The lamp on the corner across from the intersection.
        {"part_0_1", kLampScene, 1730, 3130, 0},
        // A tree behind the kerb of an even sidewalk cell by the lane.
        {"part_0_0", kTreeScene, 1710, 2600, 0},
    };
    std::size_t placed = 0;
    for (const testsupport::CityPartLayout& part : parts)
        for (const testsupport::CityPlacedModel& m : part.models)
        {
            ++placed;
            EXPECT_FLOAT_EQ(m.position[2], 10.0f) << part.name << " " << m.file;
        }
    EXPECT_EQ(placed, std::size(expected) + 1);
    for (const Expected& e : expected)
    {
        const testsupport::CityPartLayout* part = partNamed(parts, e.part);
        ASSERT_NE(part, nullptr);
        bool found = false;
        for (const testsupport::CityPlacedModel& m : part->models)
            found = found || (std::string(m.file) == e.file && std::fabs(m.position[0] - e.x) < 0.01f &&
                              std::fabs(m.position[1] - e.y) < 0.01f && m.degrees == e.degrees);
        EXPECT_TRUE(found) << e.part << ": " << e.file << " at " << e.x << ", " << e.y << " turned " << e.degrees;
    }
    // The park cell's tree, somewhere round its middle.
    const testsupport::CityPartLayout* park = partNamed(parts, "part_1_0");
    std::size_t trees = 0;
    for (const testsupport::CityPlacedModel& m : park->models)
        if (std::string(m.file) == kTreeScene)
        {
            ++trees;
            EXPECT_GE(m.position[0], 2320.0f);
            EXPECT_LE(m.position[0], 2480.0f);
            EXPECT_GE(m.position[1], 2520.0f);
            EXPECT_LE(m.position[1], 2680.0f);
        }
    EXPECT_EQ(trees, 1u);

    // The part's scene names each model by an external reference under
    // "<name>_references", where the model stands.
    const testsupport::BcolDocument doc = testsupport::cityPartScene(*park);
    const testsupport::BcolNodeDesc* group = nullptr;
    for (const testsupport::BcolNodeDesc& node : doc.visualScenes.at(0).nodes)
        if (node.id == "part_1_0_references")
            group = &node;
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->children.size(), park->models.size());
    for (std::size_t i = 0; i < park->models.size(); ++i)
    {
        const testsupport::BcolNodeDesc& node = group->children[i];
        ASSERT_EQ(node.instances.size(), 1u);
        EXPECT_EQ(node.instances[0].type, 3u);
        EXPECT_EQ(node.instances[0].url, park->models[i].file);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(node.position[k], park->models[i].position[k]);
    }
}

// The test city's districts look apart from the street: downtown's glass
// towers stand taller than anything of brick or plaster, the industrial
// sheds low with no trees by them, every wall look is in use, and each
// named place is one building with its door and the board of its kind.
TEST(CityLayoutTest, theTestCitysDistrictsAndPlacesLookApart)
{
    std::vector<testsupport::CityPartLayout> parts;
    std::string error;
    ASSERT_TRUE(testsupport::layoutTestCity(parts, error)) << error;
    std::map<std::string, float> lowest, tallest;
    std::map<std::string, int> walls, signs;
    int doors = 0;
    for (const testsupport::CityPartLayout& part : parts)
    {
        ASSERT_EQ(part.buildings.size(), part.looks.size()) << part.name;
        for (std::size_t i = 0; i < part.buildings.size(); ++i)
        {
            const testsupport::CityBuildingLook& look = part.looks[i];
            ++walls[look.wallTexture];
            if (look.door >= 0)
            {
                ++doors;
                ++signs[look.doorSign];
                continue;
            }
            const float h = part.buildings[i].hi[2] - part.buildings[i].lo[2];
            if (!lowest.count(look.wallTexture) || h < lowest[look.wallTexture])
                lowest[look.wallTexture] = h;
            tallest[look.wallTexture] = std::max(tallest[look.wallTexture], h);
        }
    }
    for (const char* wall : testsupport::kCityWallTextures)
        EXPECT_GE(walls[wall], 10) << wall;
    const std::string glass = testsupport::kCityWallTextures[2], shed = testsupport::kCityWallTextures[3];
    for (const std::string& other : {std::string(testsupport::kCityWallTextures[0]),
                                    std::string(testsupport::kCityWallTextures[1])})
        EXPECT_GT(lowest[glass], tallest[other]) << other;
    EXPECT_LE(tallest[shed], 2.5f * 400.0f) << "sheds, the stadium's stands the tallest";
    // One door for each place, the board of its kind over it.
    EXPECT_EQ(static_cast<int>(cityTables().places.size()), doors);
    EXPECT_EQ(2, signs["sign_hospital.tga"]);
    EXPECT_EQ(2, signs["sign_police.tga"]);
    EXPECT_EQ(2, signs["sign_rental.tga"]);
    EXPECT_EQ(2, signs["sign_repair.tga"]);
    EXPECT_EQ(3, signs["sign_weapons.tga"]);
    EXPECT_EQ(2, signs["sign_depot.tga"]);
    EXPECT_EQ(1, signs["sign_jail.tga"]);
}
