// Random star-shaped outlines for tests of filled shapes: corners round a
// centre at random angles and distances, cut by spokes from the centre to
// some corners into pieces of a few fill styles, written as a DefineShape
// body with every edge drawn once (the outline with its piece's fill on
// the inside, the spokes with the pieces on either side). The corners
// without a spoke make the outline's peaks and notches. Seeded, so the same seed
// gives the same shapes with every standard library.
//
//     std::mt19937 random(7);
//     testsupport::Star s = testsupport::randomStar(random, 3);
//     auto body = testsupport::starShapeBody(s, fills, 22);
#pragma once

#include "support/SwfWriter.h"

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace testsupport
{

struct Star
{
    // Corners round (0, 0) in twips, clockwise on screen (y down).
    std::vector<std::pair<std::int32_t, std::int32_t>> corners;
    // Whether a spoke runs from the centre to each corner; the wedges
    // between two spokes are one piece.
    std::vector<bool> spoke;
    // The 1-based fill style of the wedge after each corner.
    std::vector<int> wedgeStyle;

    // The farthest corner's distance from the centre.
    double radius() const;
    // The signed distance from (x, y) to the outline, in the outline's
    // units: positive inside.
    double insideBy(double x, double y) const;
};

// A number in [lo, hi) from the generator's raw output.
double uniformIn(std::mt19937& random, double lo, double hi);

// 8 to 32 corners, 1200 to 2600 twips out at most, a spoke to about one
// corner in three, each piece one of `styles` fills.
Star randomStar(std::mt19937& random, int styles);

// The shape's styles and records (fill bits 3, no line styles), as
// DefineShape `tagType` takes them.
std::vector<std::uint8_t> starShapeBody(const Star& s, const std::vector<SwfWriter::FillStyle>& fills,
                                        int tagType);

} // namespace testsupport
