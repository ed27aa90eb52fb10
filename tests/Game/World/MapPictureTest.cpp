// The map pictures tools/citygen draws for the minimap: raw textures named
// like the shipped pictures, the test city's cells seen from above where
// the city's world rectangle (x and y -40000 to 40000) covers them.
#include "citygen/CityGenerator.h"
#include "support/TexFileBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

std::string mapPictureBytes(const std::string& name)
{
    const char* folder = std::getenv("ROOKMERE_TEST_CITY");
    if (!folder)
        return std::string();
    std::ifstream in(std::string(folder) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

//! The 16-bit word of pixel (x, y) of an RGB565 raw texture.
unsigned mapPictureWord(const std::string& file, int width, int x, int y)
{
    const std::size_t row = testsupport::TexFileBuilder::rowBytes(testsupport::TexFileBuilder::RGB565, width);
    const std::size_t at = 5 + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * 2;
    if (at + 1 >= file.size())
        return 0xFFFFFFFFu;
    return static_cast<unsigned char>(file[at]) | static_cast<unsigned char>(file[at + 1]) << 8;
}

unsigned mapPictureColour(char cell)
{
    const std::uint32_t rgb = citygen::cityMapColour(cell);
    return testsupport::TexFileBuilder::pack565(static_cast<std::uint8_t>(rgb >> 16),
                                                static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb));
}

} // namespace

TEST(CityMapPictures, theCitysPictureShowsItsCellsFromAboveWithPlusYUp)
{
    if (!std::getenv("ROOKMERE_TEST_CITY"))
        GTEST_SKIP() << "ROOKMERE_TEST_CITY is set by CTest after citygen made the city";
    const std::string city = mapPictureBytes("minimap_map.bmp.tex");
    const int size = citygen::MAP_PICTURE_SIZE;
    ASSERT_GE(city.size(), 5u);
    EXPECT_EQ(+testsupport::TexFileBuilder::RGB565, city[0]);
    EXPECT_EQ(size, static_cast<unsigned char>(city[1]) | static_cast<unsigned char>(city[2]) << 8);
    EXPECT_EQ(size, static_cast<unsigned char>(city[3]) | static_cast<unsigned char>(city[4]) << 8);
    ASSERT_EQ(5 + testsupport::TexFileBuilder::rowBytes(testsupport::TexFileBuilder::RGB565, size) * size,
              city.size());

    // Pixel (x + 40000, 40000 - y) / 78.125 shows the world point (x, y):
    // the street of map row 14 at (-4200, 1400), building bases of row 12
    // at (-5400, 600) and (-600, 600), the sidewalk of row 13 at (-6200,
    // 1000), the first street (row 4) at (-4200, -2600) by the player's
    // start and the plateau's park at (5000, 3000); west of the city and in
    // the picture's far corners, no ground.
    struct Case
    {
        float x, y;
        char cell;
    };
    for (const Case& c : {Case{-4200, 1400, '<'}, Case{-5400, 600, '#'}, Case{-600, 600, '#'}, Case{-6200, 1000, '.'},
                          Case{-4200, -2600, '<'}, Case{5000, 3000, '"'}, Case{-30000, 20000, ' '},
                          Case{-39990, 39990, ' '}, Case{39990, -39990, ' '}})
    {
        const int px = static_cast<int>((c.x + 40000) / 78.125f);
        const int py = static_cast<int>((40000 - c.y) / 78.125f);
        EXPECT_EQ(mapPictureColour(c.cell), mapPictureWord(city, size, px, py)) << c.x << ", " << c.y;
    }

    const std::string prison = mapPictureBytes("prison_map.bmp.tex");
    ASSERT_GE(prison.size(), 5u);
    EXPECT_EQ(citygen::PRISON_PICTURE_SIZE, static_cast<unsigned char>(prison[1]) | static_cast<unsigned char>(prison[2]) << 8);
}
