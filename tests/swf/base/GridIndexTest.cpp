// The uniform-grid indexes of points and boxes.
#include "base/grid_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace
{

TEST(SwfGridIndex, GridSizing)
{
    typedef swf::index_box<float> box;
    // In these cases counts stay between 1 and 256, and an axis without extent gets a single cell.
    // The square bound with 10000 items fits √10000 · 0.707 = 70.7, cut to 70. A million items
    // would give 707 and stop at 256.
    const struct
    {
        box bound;
        int items;
        float scale;
        int x_cells, y_cells;
    } cases[] = {
        {box(swf::index_point<float>(0, 0), swf::index_point<float>(100, 100)), 0, 0.707f, 1, 1},
        {box(swf::index_point<float>(0, 0), swf::index_point<float>(0, 10)), 100, 0.707f, 1, 49},
        {box(swf::index_point<float>(0, 0), swf::index_point<float>(50, 0)), 100, 0.707f, 49, 1},
        {box(swf::index_point<float>(0, 0), swf::index_point<float>(1000, 1000)), 10000, 0.707f, 70, 70},
        {box(swf::index_point<float>(0, 0), swf::index_point<float>(1000, 1000)), 1000000, 0.707f, 256, 256},
        {box(swf::index_point<float>(0, 0), swf::index_point<float>(1000, 1)), 4, 0.707f, 256, 1},
        {box(swf::index_point<float>(0, 0), swf::index_point<float>(1, 1)), 1, 0.1f, 1, 1},
        {box(swf::index_point<float>(0, 0), swf::index_point<float>(1000, 1000)), 10000, 0.70710677f, 70, 70},
    };
    for (const auto& c : cases)
    {
        int x = 0, y = 0;
        swf::grid_index_pick_good_grid_size(&x, &y, c.bound, c.items, c.scale);
        EXPECT_EQ(x, c.x_cells) << c.items;
        EXPECT_EQ(y, c.y_cells) << c.items;
    }
}

TEST(SwfGridIndex, PointsOutsideTheBoundFallInTheEdgeCells)
{
    const swf::index_box<std::int32_t> bound(swf::index_point<std::int32_t>(0, 0),
                                             swf::index_point<std::int32_t>(100, 100));
    // Cells are 10 units wide, so (55, 12) falls in cell (5, 1). A point on the upper edge, 100,
    // would compute as cell 10 and is held to 9. The values near the 32-bit limits matter because
    // multiplying them by the cell count would overflow an int.
    swf::grid_index_point<std::int32_t, int> index(bound, 10, 10);
    const struct
    {
        int x, y, ix, iy;
    } cases[] = {{-5, -5, 0, 0}, {0, 0, 0, 0}, {99, 99, 9, 9}, {100, 100, 9, 9}, {1000, -1000, 9, 0},
                 {55, 12, 5, 1}, {2147483647, -2147483647, 9, 0}};
    for (const auto& c : cases)
    {
        int ix, iy;
        index.get_containing_cell_clamped(swf::index_point<std::int32_t>(c.x, c.y), &ix, &iy);
        EXPECT_EQ(ix, c.ix) << c.x;
        EXPECT_EQ(iy, c.iy) << c.y;
    }
    // An axis of no extent puts everything in its cell 0.
    swf::grid_index_point<float, int> flat(
        swf::index_box<float>(swf::index_point<float>(0, 5), swf::index_point<float>(10, 5)), 4, 4);
    int ix, iy;
    // The x axis gives 7 / 10 · 4 = 2.8, hence cell 2. The y extent is 0, so dividing by it has to
    // be avoided and the cell is 0.
    flat.get_containing_cell_clamped(swf::index_point<float>(7, 9), &ix, &iy);
    EXPECT_EQ(ix, 2);
    EXPECT_EQ(iy, 0);
}

TEST(SwfGridIndex, PointQueryFindsEveryPointInTheBoxAndRemovalWorks)
{
    std::mt19937 random(3);
    const swf::index_box<float> bound(swf::index_point<float>(0, 0), swf::index_point<float>(1000, 500));
    swf::grid_index_point<float, int> index(bound, 17, 9);
    std::vector<swf::index_point<float>> points;
    for (int i = 0; i < 500; ++i)
    {
        // The points reach up to 100 units beyond the bound in x and 50 in y, so many land in edge
        // cells. The cast to float comes before the subtraction because the generator's unsigned
        // result would wrap below zero.
        points.push_back(swf::index_point<float>(static_cast<float>(random() % 1200) - 100, static_cast<float>(random() % 600) - 50));
        index.add(points.back(), i);
    }
    EXPECT_TRUE(index.remove(points[7], 7));
    // Removing the same entry again finds nothing and reports false.
    EXPECT_FALSE(index.remove(points[7], 7));
    for (int q = 0; q < 50; ++q)
    {
        const float x = static_cast<float>(random() % 1000), y = static_cast<float>(random() % 500);
        const swf::index_box<float> box(swf::index_point<float>(x, y), swf::index_point<float>(x + 120, y + 60));
        std::map<int, int> seen;
        // Counting visits per value reveals both lost and repeated entries. The query may also
        // report points outside the box; the test accepts these as long as each comes once.
        index.query(box, [&](const swf::grid_index_point<float, int>::grid_entry_point& e) {
            ++seen[e.value];
            return true;
        });
        for (int i = 0; i < 500; ++i)
        {
            if (i == 7)
            {
                // Uses count because seen[7] would insert an entry with value 0 and upset the loop
                // after this one.
                EXPECT_EQ(seen.count(7), 0u);
                continue;
            }
            if (box.contains_point(points[static_cast<size_t>(i)]))
            {
                EXPECT_EQ(seen[i], 1) << "point " << i;
            }
        }
        for (const auto& s : seen)
            EXPECT_EQ(s.second, 1);
    }
}

TEST(SwfGridIndex, BoxQueryYieldsEachEntryOnceAlsoAfterTheCounterWraps)
{
    const swf::index_box<std::int16_t> bound(swf::index_point<std::int16_t>(0, 0),
                                             swf::index_point<std::int16_t>(1000, 1000));
    swf::grid_index_box<std::int16_t, int> index(bound, 20, 20);
    typedef swf::index_point<std::int16_t> pt;
    // This box covers the whole bound and so lies in every one of the 20 by 20 cells. A query
    // crossing many cells meets it again and again but must report it once.
    auto* wide = index.add(swf::index_box<std::int16_t>(pt(0, 0), pt(1000, 1000)), 1);
    index.add(swf::index_box<std::int16_t>(pt(100, 100), pt(300, 120)), 2);
    index.add(swf::index_box<std::int16_t>(pt(900, 900), pt(950, 950)), 3);
    const swf::index_box<std::int16_t> query(pt(50, 50), pt(600, 600));

    auto run = [&]() {
        std::map<int, int> seen;
        index.query(query, [&](const swf::grid_index_box<std::int16_t, int>::grid_entry_box& e) {
            ++seen[e.value];
            return true;
        });
        return seen;
    };
    // Three queries starting from 2147483646 take the counter past the largest int, and those from
    // -1 take it through 0. Duplicates must still be recognised at both points.
    for (int id : {0, 2147483646, -1})
    {
        index.set_query_id(id);
        for (int repeat = 0; repeat < 3; ++repeat)
        {
            const std::map<int, int> seen = run();
            EXPECT_EQ(seen.size(), 2u) << id;
            EXPECT_EQ(seen.at(1), 1) << id;
            EXPECT_EQ(seen.at(2), 1) << id;
        }
    }
    // The lookup needs both the position and the value to match: at (10, 10) it finds value 1,
    // whose box covers the point, but not value 3.
    EXPECT_EQ(index.find_payload_from_point(pt(910, 910), 3)->value, 3);
    EXPECT_EQ(index.find_payload_from_point(pt(10, 10), 3), nullptr);
    EXPECT_EQ(index.find_payload_from_point(pt(10, 10), 1), wide);
    // The pointer returned by add identifies the entry for removal, so it is not used again
    // afterwards.
    index.remove(wide);
    const std::map<int, int> seen = run();
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.count(1), 0u);
}

} // namespace
