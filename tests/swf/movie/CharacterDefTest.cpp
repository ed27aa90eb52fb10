// The defaults of a character definition and the bitmap character's extent.
#include "movie/character_def.h"

#include "base/geometry.h"

#include <gtest/gtest.h>

namespace
{

TEST(CharacterDefinition, NewDefinitionHasTheDefaults)
{
    swf::smart_ptr<swf::character_def> def = new swf::character_def(nullptr);
    EXPECT_EQ(-1, def->get_id());
    EXPECT_TRUE(def->is(9));
    EXPECT_FALSE(def->is(1));
    EXPECT_EQ(nullptr, def->get_player());
    EXPECT_EQ(nullptr, def->instanciate_class(nullptr));
    // Points before, at and beyond the origin all miss, as the base definition has no area to hit.
    for (float x : {-1.0f, 0.0f, 100.0f})
        EXPECT_FALSE(def->point_test_local(x, x));
    // Four different values, so that any write by get_bound would show. The base version must
    // leave the rectangle as it was.
    swf::rect r(1, 2, 3, 4);
    def->get_bound(&r);
    EXPECT_EQ(1, r.x_min);
    EXPECT_EQ(2, r.x_max);
    EXPECT_EQ(3, r.y_min);
    EXPECT_EQ(4, r.y_max);
}

// A pixel is 20 twips, so 16 by 8 pixels give 320 by 160.
TEST(CharacterDefinition, BitmapBoundsAreItsPixelsInTwips)
{
    swf::smart_ptr<swf::bitmap_character> bitmap =
        new swf::bitmap_character(nullptr, new swf::bitmap_info(16, 8));
    swf::rect r(-5, -5, -5, -5);
    bitmap->get_bound(&r);
    EXPECT_EQ(0, r.x_min);
    EXPECT_EQ(320, r.x_max);
    EXPECT_EQ(0, r.y_min);
    EXPECT_EQ(160, r.y_max);

    struct Probe
    {
        float x, y;
        bool inside;
    };
    // The edges belong to the bitmap: (0,0) and (320,160) hit, while half a twip past a side
    // misses.
    const Probe probes[] = {{0, 0, true},      {320, 160, true}, {320.5f, 0, false},
                            {160, -0.5f, false}, {-0.1f, 5, false}, {100, 160.5f, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(p.inside, bitmap->point_test_local(p.x, p.y)) << p.x << ", " << p.y;
}

// A null bitmap zeroes the rectangle. The point (0,0) still misses, although inclusive edges would
// let an empty rectangle at the origin contain it.
TEST(CharacterDefinition, BitmapCharacterWithoutBitmapHasNoExtent)
{
    // What a tool gets when no render handler makes bitmaps.
    swf::smart_ptr<swf::bitmap_character> bitmap = new swf::bitmap_character(nullptr, nullptr);
    EXPECT_EQ(nullptr, bitmap->get_bitmap_info());
    swf::rect r(1, 2, 3, 4);
    bitmap->get_bound(&r);
    EXPECT_EQ(0, r.x_min);
    EXPECT_EQ(0, r.x_max);
    EXPECT_EQ(0, r.y_min);
    EXPECT_EQ(0, r.y_max);
    EXPECT_FALSE(bitmap->point_test_local(0, 0));
    // A null rectangle must be accepted; returning at all is the check.
    bitmap->get_bound(nullptr);
}

TEST(CharacterDefinition, FclampKeepsValuesInRange)
{
    struct ClampCase
    {
        float v, lo, hi, expected;
    };
    // Covers a value above, below, inside and exactly on a limit, and a range that lies wholly
    // below zero.
    const ClampCase cases[] = {{5, 0, 1, 1}, {-1, 0, 1, 0}, {0.5f, 0, 1, 0.5f}, {1, 0, 1, 1}, {-3, -4, -2, -3}};
    for (const ClampCase& c : cases)
        EXPECT_FLOAT_EQ(c.expected, swf::fclamp(c.v, c.lo, c.hi));
}

} // namespace
