/*
 * Makes random star outlines, measures points against them and writes them as shape records.
 * randomStar fills three arrays of equal length, in which entry i describes corner i and the wedge
 * from it to the next corner; starShapeBody relies on that and wraps round from the last entry to
 * the first. insideBy needs the corners alone, so it can judge a rendered point independently of
 * the fills.
 */
#include "support/StarShapes.h"

#include <algorithm>
#include <cmath>

namespace testsupport
{

// A 32-bit output divided by 2^32 is below 1, so hi itself stays out: from 0.4 to 1.0, an output
// of 2147483648 gives 0.7.
double uniformIn(std::mt19937& random, double lo, double hi)
{
    return lo + (hi - lo) * (static_cast<double>(random()) / 4294967296.0);
}

double Star::radius() const
{
    double r = 0;
    for (const auto& c : corners)
        r = std::max(r, std::hypot(static_cast<double>(c.first), static_cast<double>(c.second)));
    return r;
}

// Takes the distance to the nearest edge and gets the sign by counting the edges that a ray
// towards greater x crosses: an odd count means inside.
double Star::insideBy(double x, double y) const
{
    const int n = static_cast<int>(corners.size());
    double nearest = 1e300;
    int crossings = 0;
    for (int i = 0; i < n; ++i)
    {
        const double ax = corners[i].first, ay = corners[i].second;
        const double bx = corners[(i + 1) % n].first, by = corners[(i + 1) % n].second;
        const double dx = bx - ax, dy = by - ay;
        const double length2 = dx * dx + dy * dy;
        double t = length2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / length2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        nearest = std::min(nearest, std::hypot(ax + t * dx - x, ay + t * dy - y));
        // An edge counts only when exactly one end has y above the point's. That skips level
        // edges, so dy is not zero here, and counts a corner shared by two edges once where the
        // outline passes through it.
        if ((ay > y) != (by > y) && x < ax + (y - ay) * dx / dy)
            ++crossings;
    }
    return crossings % 2 ? nearest : -nearest;
}

Star randomStar(std::mt19937& random, int styles)
{
    Star s;
    const int n = 8 + static_cast<int>(random() % 25);
    const double radius = uniformIn(random, 1200, 2600);
    for (int i = 0; i < n; ++i)
    {
        // Corner i stays inside its own nth of the turn, so the angles rise and the outline cannot
        // cross itself. With 8 corners the widest gap is 1.8 * 45 = 81 degrees, which keeps the
        // centre inside.
        const double angle = 2 * M_PI * (i + uniformIn(random, 0.1, 0.9)) / n;
        const double r = radius * uniformIn(random, 0.4, 1.0);
        s.corners.emplace_back(static_cast<std::int32_t>(std::lround(r * std::cos(angle))),
                               static_cast<std::int32_t>(std::lround(r * std::sin(angle))));
        s.spoke.push_back(random() % 3 == 0);
    }
    // Each run of wedges between two spokes is one fill; without spokes the
    // whole outline is.
    int style = 1 + static_cast<int>(random() % static_cast<unsigned>(styles));
    s.wedgeStyle.assign(n, style);
    int first = -1;
    for (int i = 0; i < n; ++i)
        if (s.spoke[i])
        {
            first = i;
            break;
        }
    // Starting at the first spoke keeps the piece that wraps past the end in one style: with 8
    // corners and spokes at 2 and 5, wedges 2 to 4 share one and 5, 6, 7, 0, 1 the other.
    if (first >= 0)
        for (int k = 0; k < n; ++k)
        {
            const int i = (first + k) % n;
            if (s.spoke[i])
                style = 1 + static_cast<int>(random() % static_cast<unsigned>(styles));
            s.wedgeStyle[i] = style;
        }
    return s;
}

std::vector<std::uint8_t> starShapeBody(const Star& s, const std::vector<SwfWriter::FillStyle>& fills, int tagType)
{
    const int n = static_cast<int>(s.corners.size());
    SwfWriter edges;
    // Three bits hold fill indexes up to 7, so wedge styles must not go beyond that, nor beyond
    // the number of fills.
    edges.shapeBitWidths(3, 0);
    // Fill 0 lies right of the direction of travel (y down): the outline
    // runs clockwise with its wedge on fill 0, each spoke runs out from the
    // centre with the wedge after it on fill 0 and the one before on fill 1.
    for (int i = 0; i < n; ++i)
    {
        const auto& from = s.corners[i];
        const auto& to = s.corners[(i + 1) % n];
        SwfWriter::StyleChange c;
        c.moveTo = from;
        c.fill0 = static_cast<std::uint32_t>(s.wedgeStyle[i]);
        c.fill1 = 0;
        edges.shapeStyleChange(c, 3, 0);
        edges.shapeStraightEdge(to.first - from.first, to.second - from.second);
    }
    for (int i = 0; i < n; ++i)
    {
        if (!s.spoke[i])
            continue;
        SwfWriter::StyleChange c;
        c.moveTo = std::make_pair(0, 0);
        c.fill0 = static_cast<std::uint32_t>(s.wedgeStyle[i]);
        c.fill1 = static_cast<std::uint32_t>(s.wedgeStyle[(i + n - 1) % n]);
        edges.shapeStyleChange(c, 3, 0);
        edges.shapeStraightEdge(s.corners[i].first, s.corners[i].second);
    }
    edges.shapeEnd();
    SwfWriter body;
    body.styleArrays(fills, {}, tagType).raw(edges.bytes());
    return body.bytes();
}

} // namespace testsupport
