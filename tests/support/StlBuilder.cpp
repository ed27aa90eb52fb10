/*
 * Serialises the collected facets, in the order they were added, as STL bytes or text without
 * changing the builder, so one builder can give both forms.
 */
#include "support/StlBuilder.h"

#include "support/ByteWriter.h"

#include <cstdio>

namespace testsupport
{

std::vector<std::uint8_t> StlBuilder::binary(const std::string& header, long long countField) const
{
    ByteWriter w(ByteWriter::LittleEndian);
    // Cutting or filling the header to 80 bytes keeps the count at byte 80 and the first record at
    // byte 84; two facets make 84 + 2 * 50 = 184 bytes.
    std::string h = header.substr(0, 80);
    w.text(h).fill(80 - h.size());
    w.u32(static_cast<std::uint32_t>(countField < 0 ? static_cast<long long>(Facets.size()) : countField));
    for (const Facet& f : Facets)
    {
        w.f32(f.normal.x).f32(f.normal.y).f32(f.normal.z);
        for (const Vec& c : f.corners)
            w.f32(c.x).f32(c.y).f32(c.z);
        w.u16(f.attribute);
    }
    return w.take();
}

std::string StlBuilder::text(const std::string& name, bool withEnd) const
{
    auto vec = [](const Vec& v) {
        // "%g" keeps six significant digits, so 0.1234567 is written as 0.123457.
        char s[128];
        std::snprintf(s, sizeof(s), "%g %g %g", static_cast<double>(v.x), static_cast<double>(v.y),
                      static_cast<double>(v.z));
        return std::string(s);
    };
    std::string out = "solid " + name + "\n";
    for (const Facet& f : Facets)
    {
        out += " facet normal " + vec(f.normal) + "\n  outer loop\n";
        for (const Vec& c : f.corners)
            out += "   vertex " + vec(c) + "\n";
        out += "  endloop\n endfacet\n";
    }
    if (withEnd)
        out += "endsolid " + name + "\n";
    return out;
}

} // namespace testsupport
