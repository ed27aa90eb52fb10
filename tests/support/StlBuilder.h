// STL files for tests, in the binary form (header, facet count, 50-byte
// records) or the text form.
//
//     StlBuilder stl;
//     stl.facet({0, 0, 1}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 0x8000);
//     std::vector<uint8_t> bytes = stl.binary("solid name");
//     std::string text = stl.text("cube");
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class StlBuilder
{
public:
    struct Vec
    {
        float x, y, z;
    };
    struct Facet
    {
        Vec normal;
        std::array<Vec, 3> corners;
        std::uint16_t attribute;
    };

    StlBuilder& facet(Vec normal, std::array<Vec, 3> corners, std::uint16_t attribute = 0)
    {
        Facets.push_back(Facet{normal, corners, attribute});
        return *this;
    }
    const std::vector<Facet>& facets() const { return Facets; }

    //! 80-byte header starting with `header` (zero-padded), the count as
    //! given (default: the real count), then the records.
    std::vector<std::uint8_t> binary(const std::string& header = "", long long countField = -1) const;
    //! "solid name", the facets, "endsolid name"; numbers as "%g".
    std::string text(const std::string& name = "", bool withEnd = true) const;

private:
    std::vector<Facet> Facets;
};

} // namespace testsupport
