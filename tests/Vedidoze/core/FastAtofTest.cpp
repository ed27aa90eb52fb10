// Text to number: one table for fast_atof and fast_atof_move.
#include "core/fast_atof.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

TEST(FastAtof, Table)
{
    struct Case
    {
        const char* text;
        float value;
        int used; // characters consumed
    };
    const Case cases[] = {
        {"12.5", 12.5f, 4},
        {"-0.25", -0.25f, 5},
        {"1.5e2", 150.f, 5},
        {"1.5e-1", 0.15f, 6},
        {"1e2", 1.f, 1},      // no fraction, so no exponent
        {"7.", 7.f, 2},
        {"+3", 0.f, 0},       // "+" is not accepted
        {".5", 0.5f, 2},
        {"3.25 4", 3.25f, 4},
        {"1.5E2", 1.5f, 3},   // only a lowercase e
        {"1.5e+2", 1.5f, 4},  // "+" is not skipped: exponent 0
        {"1..5", 1.f, 2},
        {"", 0.f, 0},
        {"abc", 0.f, 0},
        {" 1", 0.f, 0},       // no leading blanks skipped
        {"0.000001", 0.000001f, 8},
        {"2.e1", 20.f, 4},
        {"4294967296", 4294967296.f, 10},                           // no wrap of the integer part
        {"12345678901.5", 12345678901.5f, 13},
        {"0.123456789012345678901234", 0.123456789f, 26},          // digits past the table are read over
        {"1.00000000000000000001e1", 10.f, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const float tolerance = std::fabs(c.value) * 1e-6f;
        EXPECT_NEAR(duz::core::fast_atof(c.text), c.value, tolerance);
        float out = -99.f;
        const char* end = duz::core::fast_atof_move(c.text, out);
        EXPECT_NEAR(out, c.value, tolerance);
        EXPECT_EQ(end - c.text, c.used);
    }
}

TEST(FastAtof, MinusAloneIsNegativeZero)
{
    const float v = duz::core::fast_atof("-");
    EXPECT_EQ(v, 0.f);
    EXPECT_TRUE(std::signbit(v));
    EXPECT_FALSE(std::signbit(duz::core::fast_atof("x")));
}

TEST(FastAtof, TableEntries)
{
    EXPECT_EQ(duz::core::fast_atof_table[0], 0.f);
    for (int n = 1; n < 16; ++n)
        EXPECT_FLOAT_EQ(duz::core::fast_atof_table[n], static_cast<float>(std::pow(10.0, -n))) << n;
}

TEST(FastAtof, MutableTextGivesMutablePosition)
{
    char text[] = "6.5,7";
    float v;
    char* next = duz::core::fast_atof_move(text, v);
    EXPECT_EQ(next, text + 3);
    EXPECT_EQ(v, 6.5f);
}

} // namespace
