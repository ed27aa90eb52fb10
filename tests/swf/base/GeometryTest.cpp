// Geometry and colour values, read from records the test writer builds.
#include "base/geometry.h"

#include "base/ev_file.h"
#include "movie/stream.h"
#include "support/SwfWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// A stream over the writer's bytes, for as long as the object lives.
struct GeometryRecordReader
{
    explicit GeometryRecordReader(const testsupport::SwfWriter& w)
        : bytes(w.bytes()), file(swf::ev_file::memory_buffer, static_cast<int>(bytes.size()), bytes.data()),
          in(&file)
    {
    }
    // Members are initialised in the order they are declared, whatever the initialiser list says.
    // The file takes its size and pointer from bytes, and the stream takes the file's address, so
    // this order must stay.
    std::vector<std::uint8_t> bytes;
    swf::ev_file file;
    swf::stream in;
};

TEST(SwfGeometryRead, IdentityMatrixConsumesSevenBits)
{
    testsupport::SwfWriter w;
    // Two flags and a five-bit width of 0 make up the seven bits of the record. The final true is
    // not part of the matrix and is read back below, which shows that read leaves the position
    // within the byte.
    w.flag(false).flag(false).ubits(0, 5).flag(true);
    GeometryRecordReader r(w);
    swf::matrix m;
    // A leftover translation shows that read resets the fields for which the record carries no
    // bits.
    m.m_[0][2] = 99;
    m.read(&r.in);
    EXPECT_EQ(m, swf::matrix::identity);
    EXPECT_EQ(r.in.read_uint(1), 1) << "the eighth bit is still there";
}

TEST(SwfGeometryRead, MatrixFieldsOfEveryWidth)
{
    // The width itself is stored in five bits, so 31 is the largest that can be written.
    for (int bits = 2; bits <= 31; ++bits)
    {
        // The most negative and most positive values that fit the width, for example -2 and 1 for
        // 2 bits. They test sign extension at both ends.
        const std::int32_t lo = -(std::int32_t(1) << (bits - 1));
        const std::int32_t hi = static_cast<std::int32_t>((std::int64_t(1) << (bits - 1)) - 1);
        testsupport::SwfWriter::Matrix desc;
        desc.hasScale = true;
        // Each pair gets the low value in one field and the high value in the other, so swapping
        // two fields of a pair would show up. The checks below also pin that rotate0 lands in
        // m_[1][0] and rotate1 in m_[0][1].
        desc.scaleX = lo;
        desc.scaleY = hi;
        desc.scaleBits = bits;
        desc.hasRotate = true;
        desc.rotate0 = hi;
        desc.rotate1 = lo;
        desc.rotateBits = bits;
        desc.translateX = lo;
        desc.translateY = hi;
        desc.translateBits = bits;
        testsupport::SwfWriter w;
        // The extra byte after the matrix is read last and comes out wrong if read consumed too
        // many or too few bytes.
        w.matrix(desc).u8(0xA5);
        GeometryRecordReader r(w);
        swf::matrix m;
        m.read(&r.in);
        // Scale and rotation are fixed point with 16 fraction bits, hence the division by 65536,
        // while translations are taken as whole numbers. Dividing as double and narrowing once
        // gives the float that is compared exactly.
        EXPECT_EQ(m.m_[0][0], static_cast<float>(lo / 65536.0)) << bits;
        EXPECT_EQ(m.m_[1][1], static_cast<float>(hi / 65536.0)) << bits;
        EXPECT_EQ(m.m_[1][0], static_cast<float>(hi / 65536.0)) << bits;
        EXPECT_EQ(m.m_[0][1], static_cast<float>(lo / 65536.0)) << bits;
        EXPECT_EQ(m.m_[0][2], static_cast<float>(lo)) << bits;
        EXPECT_EQ(m.m_[1][2], static_cast<float>(hi)) << bits;
        EXPECT_EQ(r.in.read_u8(), 0xA5) << bits;
    }
    // Only a translation, with a scale of −2.5 on its own.
    testsupport::SwfWriter w;
    testsupport::SwfWriter::Matrix desc = testsupport::SwfWriter::Matrix::translation(-20, 400);
    desc.hasScale = true;
    // 0x28000 is 163840, and 163840 / 65536 = 2.5. The rotation is left out, so its two fields
    // must read as 0.
    desc.scaleX = -0x28000;
    desc.scaleY = 0x10000;
    w.matrix(desc);
    GeometryRecordReader r(w);
    swf::matrix m;
    m.read(&r.in);
    EXPECT_EQ(m.m_[0][0], -2.5f);
    EXPECT_EQ(m.m_[1][1], 1.0f);
    EXPECT_EQ(m.m_[0][1], 0.0f);
    EXPECT_EQ(m.m_[0][2], -20.0f);
    EXPECT_EQ(m.m_[1][2], 400.0f);
}

TEST(SwfGeometryRead, ColourTransformsWithAndWithoutTerms)
{
    const struct
    {
        bool alpha, mult, add;
    } cases[] = {{false, false, false}, {false, true, false}, {false, false, true}, {false, true, true},
                 {true, false, false},  {true, true, false},  {true, false, true},  {true, true, true}};
    for (const auto& c : cases)
    {
        testsupport::SwfWriter::Cxform desc;
        desc.hasMult = c.mult;
        desc.hasAdd = c.add;
        // Multipliers have 8 fraction bits: 256, -128, 512 and 64 stand for 1, -0.5, 2 and 0.25.
        // Added terms are plain whole numbers.
        const std::int32_t mult[4] = {256, -128, 512, 64};
        const std::int32_t add[4] = {-255, 10, 0, 100};
        for (int i = 0; i < 4; ++i)
        {
            desc.mult[i] = mult[i];
            desc.add[i] = add[i];
        }
        testsupport::SwfWriter w;
        if (c.alpha)
            w.cxformWithAlpha(desc);
        else
            w.cxform(desc);
        w.u8(0x77);
        GeometryRecordReader r(w);
        swf::cxform cx;
        // The alpha term starts out dirty. It must become 0 in the cases that carry no alpha too,
        // so read_rgb has to reset the channel it does not read.
        cx.m_[3][1] = 42;
        if (c.alpha)
            cx.read_rgba(&r.in);
        else
            cx.read_rgb(&r.in);
        const int channels = c.alpha ? 4 : 3;
        for (int i = 0; i < 4; ++i)
        {
            // A channel takes the written value only if the term is present and the record covers
            // that channel. Otherwise the multiplier is 1 and the added term 0, which leaves a
            // colour unchanged.
            const bool written = i < channels;
            EXPECT_EQ(cx.m_[i][0], c.mult && written ? mult[i] / 256.0f : 1.0f) << c.alpha << c.mult << c.add << i;
            EXPECT_EQ(cx.m_[i][1], c.add && written ? static_cast<float>(add[i]) : 0.0f)
                << c.alpha << c.mult << c.add << i;
        }
        EXPECT_EQ(r.in.read_u8(), 0x77);
    }
}

TEST(SwfGeometryRead, RectAndColours)
{
    testsupport::SwfWriter w;
    // The rectangle's last value is below its third on purpose: read keeps y_min = 5 and y_max =
    // -7 as they are and does not sort them.
    w.rect(-100, 2000, 5, -7).rgb(1, 2, 3).rgba(4, 5, 6, 7).rgb(8, 9, 10).rgba(11, 12, 13, 14);
    GeometryRecordReader r(w);
    swf::rect rc;
    rc.read(&r.in);
    EXPECT_EQ(rc.x_min, -100.0f);
    EXPECT_EQ(rc.x_max, 2000.0f);
    EXPECT_EQ(rc.y_min, 5.0f);
    EXPECT_EQ(rc.y_max, -7.0f);
    swf::rgba c;
    // The second argument selects the layout: 22 reads three bytes and sets alpha to 255, while 32
    // reads alpha as a fourth byte.
    c.read(&r.in, 22);
    EXPECT_EQ(c, swf::rgba(1, 2, 3, 255));
    c.read(&r.in, 32);
    EXPECT_EQ(c, swf::rgba(4, 5, 6, 7));
    c.read_rgb(&r.in);
    EXPECT_EQ(c, swf::rgba(8, 9, 10, 255));
    c.read_rgba(&r.in);
    EXPECT_EQ(c, swf::rgba(11, 12, 13, 14));
}

TEST(SwfMatrix, ConcatenationAppliesTheArgumentFirst)
{
    swf::matrix scale;
    scale.concatenate_scale(2);
    swf::matrix move;
    move.concatenate_translation(10, 0);

    swf::matrix scale_then_move = move;
    scale_then_move.concatenate(scale); // scale first, then move
    swf::point p;
    scale_then_move.transform(&p, swf::point(1, 1));
    // (1, 1) is doubled to (2, 2) and then moved by 10 to (12, 2). In the opposite order below, (1
    // + 10) · 2 gives 22.
    EXPECT_EQ(p, swf::point(12, 2));

    swf::matrix move_then_scale = scale;
    move_then_scale.concatenate(move);
    move_then_scale.transform(&p, swf::point(1, 1));
    EXPECT_EQ(p, swf::point(22, 2));

    swf::matrix rotated;
    // A quarter turn puts the x scale into m_[1][0] and the y scale, negated, into m_[0][1], so
    // (1, 0) goes to (0, 2). Tolerances are needed because the float nearest to π/2 does not give
    // a cosine of exactly 0.
    rotated.set_scale_rotation(2, 3, static_cast<float>(M_PI / 2));
    rotated.transform_vector(&p, swf::point(1, 0));
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 2, 1e-6);
    EXPECT_NEAR(rotated.get_rotation(), M_PI / 2, 1e-6);
    EXPECT_NEAR(rotated.get_max_scale(), 3, 1e-6);
    // The scales are the norms of the rows, which a quarter turn exchanges.
    EXPECT_NEAR(rotated.get_x_scale(), 3, 1e-6);
    swf::matrix unturned;
    unturned.set_scale_rotation(2, 3, 0);
    EXPECT_EQ(unturned.get_x_scale(), 2.0f);
    EXPECT_EQ(unturned.get_y_scale(), 3.0f);

    swf::matrix flipped;
    // The mirror is reported through the negative x scale and not as half a turn, which is why the
    // rotation stays 0.
    flipped.m_[0][0] = -1;
    EXPECT_TRUE(flipped.does_flip());
    EXPECT_EQ(flipped.get_x_scale(), -1.0f);
    EXPECT_EQ(flipped.get_rotation(), 0.0f);
}

TEST(SwfMatrix, NonFiniteResultsAreStoredAsZero)
{
    swf::matrix big;
    // 3e38 is just below the largest float, so one further multiplication by anything above about
    // 1.13 overflows to infinity.
    big.m_[0][0] = 3e38f;
    big.m_[0][2] = 1;
    swf::matrix also_big;
    also_big.m_[0][0] = 3e38f;
    big.concatenate(also_big);
    EXPECT_EQ(big.m_[0][0], 0.0f) << "3e38 × 3e38 overflows";
    EXPECT_EQ(big.m_[1][1], 1.0f);
    // The translation is 3e38 · 0 + 1 = 1. Only the element that overflowed is replaced; its
    // neighbours keep their results.
    EXPECT_EQ(big.m_[0][2], 1.0f);

    swf::matrix m;
    m.concatenate_scale(std::numeric_limits<float>::infinity());
    EXPECT_EQ(m.m_[0][0], 0.0f);
    m.set_identity();
    m.set_scale_rotation(std::nanf(""), 1, 0);
    EXPECT_EQ(m.m_[0][0], 0.0f);
    EXPECT_EQ(m.m_[1][1], 1.0f);

    swf::cxform c;
    c.m_[0][0] = 3e38f;
    swf::cxform d;
    d.m_[0][0] = 10;
    d.m_[0][1] = 3e38f;
    // The multiplier 3e38 · 10 and the added term 3e38 · 3e38 both overflow, so both are stored as
    // 0.
    c.concatenate(d);
    EXPECT_EQ(c.m_[0][1], 0.0f);
    EXPECT_EQ(c.m_[0][0], 0.0f);
}

TEST(SwfMatrix, InverseAndItsSingularCase)
{
    swf::matrix singular;
    singular.m_[0][0] = 2;
    singular.m_[0][1] = 4;
    singular.m_[1][0] = 1;
    singular.m_[1][1] = 2;
    singular.m_[0][2] = 100;
    singular.m_[1][2] = -40;
    swf::matrix inv;
    // The determinant is 2 · 2 - 4 · 1 = 0, so no inverse exists. The result is then an unscaled
    // move by the negated translation, and callers get no error.
    inv.set_inverse(singular);
    swf::matrix expected;
    expected.m_[0][2] = -100;
    expected.m_[1][2] = 40;
    EXPECT_EQ(inv, expected);

    swf::matrix m;
    m.set_scale_rotation(2, 0.5f, 0.3f);
    m.concatenate_translation(30, -7);
    swf::point there, back;
    m.transform(&there, swf::point(5, 9));
    m.transform_by_inverse(&back, there);
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 9, 1e-4);

    swf::rect r(0, 10, 0, 20);
    swf::matrix rot;
    rot.set_scale_rotation(1, 1, static_cast<float>(M_PI / 2));
    // A quarter turn sends (x, y) to (-y, x), so y from 0 to 20 becomes x from -20 to 0. The box
    // stays aligned with the axes, so the inverse below can restore it.
    rot.transform(&r);
    EXPECT_NEAR(r.x_min, -20, 1e-4);
    EXPECT_NEAR(r.x_max, 0, 1e-4);
    EXPECT_NEAR(r.y_min, 0, 1e-4);
    EXPECT_NEAR(r.y_max, 10, 1e-4);
    rot.transform_by_inverse(&r);
    EXPECT_NEAR(r.x_max, 10, 1e-4);
    EXPECT_NEAR(r.y_max, 20, 1e-4);
}

TEST(SwfColourValues, TransformClampLerpAndConcatenate)
{
    swf::cxform c;
    c.m_[0][0] = 1.5f;
    c.m_[1][0] = 0;
    c.m_[1][1] = -10;
    c.m_[2][1] = 0.9f;
    // Each channel is multiplied, added to and clamped: 200 · 1.5 = 300 becomes 255, and 50 · 0 -
    // 10 becomes 0. Fractions are cut off, so 3 + 0.9 stays 3.
    const swf::rgba out = c.transform(swf::rgba(200, 50, 3, 128));
    EXPECT_EQ(out, swf::rgba(255, 0, 3, 128));

    swf::cxform first;
    first.m_[0][1] = 10;
    swf::cxform then;
    then.m_[0][0] = 2;
    then.m_[0][1] = 1;
    then.concatenate(first); // first applies first: (x + 10) × 2 + 1
    EXPECT_EQ(then.m_[0][0], 2.0f);
    EXPECT_EQ(then.m_[0][1], 21.0f);

    swf::cxform wild;
    wild.m_[0][0] = 3;
    wild.m_[1][0] = -1;
    wild.m_[2][1] = 400;
    wild.m_[3][1] = -300;
    // Multipliers are limited to 0 to 1 and added terms to -255 to 255, so a legitimate doubling
    // or inversion is lost as well.
    wild.clamp();
    EXPECT_EQ(wild.m_[0][0], 1.0f);
    EXPECT_EQ(wild.m_[1][0], 0.0f);
    EXPECT_EQ(wild.m_[2][1], 255.0f);
    EXPECT_EQ(wild.m_[3][1], -255.0f);

    swf::rgba mix;
    // Unlike transform, the mix rounds to nearest: 127.5 becomes 128 and the alpha 10.5 becomes
    // 11.
    mix.set_lerp(swf::rgba(0, 100, 255, 10), swf::rgba(255, 0, 0, 11), 0.5f);
    EXPECT_EQ(mix, swf::rgba(128, 50, 128, 11));
}

TEST(SwfRect, TestsCornersAndExpansion)
{
    // The constructor takes x_min, x_max, y_min, y_max. Corners are numbered around the rectangle
    // from (x_min, y_min), with x changing first.
    const swf::rect r(1, 2, 3, 4);
    EXPECT_EQ(r.get_corner(0), swf::point(1, 3));
    EXPECT_EQ(r.get_corner(1), swf::point(2, 3));
    EXPECT_EQ(r.get_corner(2), swf::point(2, 4));
    EXPECT_EQ(r.get_corner(3), swf::point(1, 4));
    EXPECT_TRUE(r.point_test(1, 4));
    EXPECT_FALSE(r.point_test(0.9f, 4));
    EXPECT_TRUE(r.bound_test(swf::rect(2, 5, 4, 9))) << "touching rectangles overlap";
    EXPECT_FALSE(r.bound_test(swf::rect(2.5f, 5, 0, 9)));

    const float big = std::numeric_limits<float>::max();
    // An inside-out rectangle is the empty start for growing: the first point is below each
    // minimum and above each maximum, so it sets all four sides.
    swf::rect grow(big, -big, big, -big);
    grow.expand_to_point(5, -5);
    EXPECT_EQ(grow.x_min, 5.0f);
    EXPECT_EQ(grow.x_max, 5.0f);
    // Comparisons with NaN are false, so x stays at 5, while the valid y of the same point still
    // raises y_max to 7.
    grow.expand_to_point(std::nanf(""), 7);
    EXPECT_EQ(grow.x_min, 5.0f) << "a NaN operand is ignored";
    EXPECT_EQ(grow.y_max, 7.0f);
    grow.expand_to_rect(swf::rect(-1, 0, 0, 100));
    EXPECT_EQ(grow.x_min, -1.0f);
    EXPECT_EQ(grow.y_max, 100.0f);

    swf::rect px(20, 40, -20, 60);
    // A pixel is 20 twips, so 40 becomes 2 and the way back restores 60.
    px.twips_to_pixels();
    EXPECT_EQ(px.x_max, 2.0f);
    px.pixels_to_twips();
    EXPECT_EQ(px.y_max, 60.0f);

    swf::point a(1, 2), b(1, 2);
    EXPECT_TRUE(a.bitwise_equal(b));
    // 0.0 and -0.0 compare equal as numbers but differ in the sign bit, which is what a bitwise
    // comparison sees.
    EXPECT_FALSE(swf::point(0.0f, 0).bitwise_equal(swf::point(-0.0f, 0)));
    EXPECT_EQ(swf::point(3, 4).get_length(), 5.0f);
}

} // namespace
