// The atlas allocator of the glyph atlases: cells of 16 pixels, guillotine
// splits, the choice among free regions, the reuse of the region filled
// longest ago, reset, and the atlas bitmap it makes.
#include "base/geometry.h"
#include "render/render_handler.h"
#include "render/texture_cache.h"
#include "support/RecordingRenderHandler.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using swf::texture_cache;

// Reaches the free list to lay out regions by hand.
class HandLaidTextureCache : public texture_cache
{
public:
    HandLaidTextureCache(int w, int h) : texture_cache(w, h, 1, false) {}
    // Empties the atlas and makes free regions at cells (column, row) of the
    // given sizes in cells, in list order.
    void layFreeRegions(const std::vector<std::vector<int>>& regions)
    {
        m_available.resize(0);
        for (const std::vector<int>& r : regions)
        {
            region& cell = m_regions[r[1] * columns() + r[0]];
            cell.m_width = r[2];
            cell.m_height = r[3];
            cell.m_timestamp = 0;
            m_available.push_back(&cell);
        }
    }
    // What a deriving cache does after finding a region.
    void fill(region* r, std::uint32_t keyWord)
    {
        r->m_timestamp = m_timestamp++;
        m_used.set(key(keyWord, 0, 0, 0), r);
    }
};

swf::rect boundsOf(const texture_cache& cache, const texture_cache::region* r)
{
    swf::rect out;
    cache.get_region_bounds(r, out);
    return out;
}

void expectBounds(const swf::rect& r, float x0, float y0, float x1, float y1)
{
    EXPECT_EQ(r.x_min, x0);
    EXPECT_EQ(r.y_min, y0);
    EXPECT_EQ(r.x_max, x1);
    EXPECT_EQ(r.y_max, y1);
}

TEST(TextureCache, SizeRuleRoundsUpToWholeCellsOfAtLeastOne)
{
    const int cases[][2] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {33, 48}, {-5, 16}, {-40, 16}, {511, 512}};
    for (const auto& c : cases)
    {
        int w = c[0], h = c[0];
        texture_cache::get_region_size_requirement(w, h);
        EXPECT_EQ(w, c[1]) << c[0];
        EXPECT_EQ(h, c[1]) << c[0];
    }
}

TEST(TextureCache, FirstRequestSplitsOffTheRightThenTheLowerPiece)
{
    texture_cache cache(256, 256, 1, false);
    int w = 20, h = 10;
    texture_cache::get_region_size_requirement(w, h);
    texture_cache::region* r = cache.find_available_region(w, h);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(r->m_width, 2);
    EXPECT_EQ(r->m_height, 1);
    expectBounds(boundsOf(cache, r), 0, 0, 32, 16);
    ASSERT_EQ(cache.get_available().size(), 2);
    const texture_cache::region* right = cache.get_available()[0];
    const texture_cache::region* lower = cache.get_available()[1];
    EXPECT_EQ(right->m_width, 14);
    EXPECT_EQ(right->m_height, 1);
    expectBounds(boundsOf(cache, right), 32, 0, 256, 16);
    EXPECT_EQ(lower->m_width, 16);
    EXPECT_EQ(lower->m_height, 15);
    expectBounds(boundsOf(cache, lower), 0, 16, 256, 256);
}

TEST(TextureCache, ALaterRegionWinsWhenNarrowerOrLower)
{
    HandLaidTextureCache cache(256, 256);
    // 4 x 8 cells at (0, 0), then 8 x 2 at (4, 0).
    cache.layFreeRegions({{0, 0, 4, 8}, {4, 0, 8, 2}});
    texture_cache::region* small = cache.find_available_region(32, 32);
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(cache.index_of(small), 4) << "the lower one";

    cache.layFreeRegions({{0, 0, 4, 8}, {4, 0, 8, 2}});
    texture_cache::region* tall = cache.find_available_region(64, 64);
    ASSERT_NE(nullptr, tall);
    EXPECT_EQ(cache.index_of(tall), 0) << "the only one high enough";

    // Narrower but higher still replaces a wider, lower choice.
    cache.layFreeRegions({{0, 0, 8, 2}, {8, 0, 3, 9}});
    texture_cache::region* narrow = cache.find_available_region(32, 32);
    ASSERT_NE(nullptr, narrow);
    EXPECT_EQ(cache.index_of(narrow), 8);
}

TEST(TextureCache, UsedRegionOfTheOldestStampIsReusedAndItsKeyForgotten)
{
    HandLaidTextureCache cache(64, 64);
    EXPECT_EQ(nullptr, cache.find_used_region(16, 16));
    // Four 2 x 2 regions fill the atlas, stamped 0 to 3.
    std::vector<texture_cache::region*> filled;
    for (std::uint32_t k = 0; k < 4; ++k)
    {
        texture_cache::region* r = cache.find_available_region(32, 32);
        ASSERT_NE(nullptr, r);
        cache.fill(r, k);
        filled.push_back(r);
    }
    EXPECT_EQ(nullptr, cache.find_available_region(16, 16));
    EXPECT_TRUE(cache.verify_integrity());

    // The oldest, cut down to one cell; its other three cells come free.
    texture_cache::region* reused = cache.find_used_region(16, 16);
    EXPECT_EQ(reused, filled[0]);
    EXPECT_FALSE(cache.get_used().get(texture_cache::key(0, 0, 0, 0), nullptr));
    EXPECT_EQ(cache.get_used().size(), 3);
    EXPECT_EQ(reused->m_width, 1);
    EXPECT_EQ(reused->m_height, 1);
    EXPECT_EQ(cache.get_available().size(), 2);
    cache.fill(reused, 9);
    EXPECT_TRUE(cache.verify_integrity());

    // Next oldest is stamp 1; nothing is larger than the atlas.
    EXPECT_EQ(cache.find_used_region(32, 32), filled[1]);
    EXPECT_EQ(nullptr, cache.find_used_region(80, 16));
    EXPECT_EQ(nullptr, cache.find_available_region(80, 16));
}

TEST(TextureCache, ResetStartsAgainAtTheTopLeftWithNoKeys)
{
    HandLaidTextureCache cache(128, 128);
    for (std::uint32_t k = 0; k < 3; ++k)
        cache.fill(cache.find_available_region(48, 16), k);
    cache.reset();
    EXPECT_EQ(cache.get_used().size(), 0);
    EXPECT_EQ(cache.get_timestamp(), 0u);
    ASSERT_EQ(cache.get_available().size(), 1);
    texture_cache::region* r = cache.find_available_region(16, 16);
    ASSERT_NE(nullptr, r);
    expectBounds(boundsOf(cache, r), 0, 0, 16, 16);
}

TEST(TextureCache, AtlasBitmapComesFromTheHandlerAtTheRoundedSize)
{
    testsupport::RecordingRenderHandler handler;
    swf::set_render_handler(&handler);
    {
        texture_cache alpha(100, 20, 1, false);
        auto* bitmap = static_cast<testsupport::RecordedBitmap*>(alpha.get_bitmap());
        ASSERT_NE(nullptr, bitmap);
        EXPECT_EQ(bitmap->kind, "alpha");
        EXPECT_EQ(bitmap->get_width(), 112);
        EXPECT_EQ(bitmap->get_height(), 32);
        EXPECT_EQ(alpha.get_width(), 112);

        texture_cache rgba(32, 16, 4, false);
        auto* colour = static_cast<testsupport::RecordedBitmap*>(rgba.get_bitmap());
        ASSERT_NE(nullptr, colour);
        EXPECT_EQ(colour->kind, "rgba");
        EXPECT_EQ(colour->pixels, std::vector<std::uint8_t>(32 * 16 * 4, 0));
    }
    swf::set_render_handler(nullptr);
    // Without a handler the allocator still works, over a placeholder
    // bitmap without pixels.
    texture_cache bare(64, 64, 1, false);
    ASSERT_NE(nullptr, bare.get_bitmap());
    EXPECT_EQ(0, bare.get_bitmap()->get_width());
    EXPECT_EQ(nullptr, bare.get_bitmap()->lock());
    EXPECT_NE(nullptr, bare.find_available_region(16, 16));
}

} // namespace
