// Builds a city's ground from triangles tagged with their set (material):
// the height-map scene (".bcol": one node, one mesh, a sub-mesh per set over
// one position source) and the navigation file "nav_mesh_arrays.bin" with
// the tables derived from the triangles: neighbours across shared edges,
// walk classes, lane bytes, the cliff maps and the overlap lists.
//
//     NavMeshDesc d;
//     d.vertices = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
//     d.triangles = {{{0, 1, 2}, NavSet::Sidewalk}};
//     NavMeshBuilder b(d);
//     b.file().bytes();             // the navigation file
//     b.heightMapBytes();           // the height map
//
// Triangles run counter-clockwise in x and y: drawn with x to the right and
// y up the page, the inside of each edge lies to its left, and the face
// normal points up (+z). The derived tables are plain data: a test may
// change them, counts included, to write a cut or lying file.
#pragma once

#include "content/BcolBuilder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace content
{

//! The eight materials in their usual set numbers.
namespace NavSet
{
enum : std::uint16_t
{
    Road,
    Sidewalk,
    Park,
    BuildingBase,
    Intersection,
    Cliff,
    Water,
    DeathWater
};
}

struct NavVertex
{
    float x = 0, y = 0, z = 0;
};

struct NavTriangleDesc
{
    std::array<std::uint16_t, 3> v = {0, 0, 0};
    std::uint16_t set = 0;
    //! Walk class; -1: 1 for a triangle without area seen from above, else 0.
    int walkClass = -1;
    //! Direction of travel of a traffic lane (zero: none).
    float dirX = 0, dirY = 0;
    //! Lanes across the triangle's exits (0 counts as 1).
    int lanes = 0;
    //! A lane byte of its own instead of the derived one.
    int laneByte = -1;
};

struct NavMeshDesc
{
    std::vector<NavVertex> vertices;
    std::vector<NavTriangleDesc> triangles;
    int setCount = 8;
    //! Set of each material: road, sidewalk, park, building base,
    //! intersection, cliff, water, death water.
    std::int32_t materials[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    //! Where the height-map node stands.
    float origin[3] = {0, 0, 0};
};

//! The navigation file's contents, written exactly as they stand.
struct NavFile
{
    std::int32_t setCount = 0;
    std::vector<std::uint16_t> indexCounts;
    //! Per set: neighbour triangles and sets across edges 0-2, A* status,
    //! attribute word; one entry a triangle.
    std::vector<std::array<std::vector<std::uint16_t>, 8>> arrays;
    std::vector<std::vector<std::uint8_t>> laneBytes;
    std::int32_t materials[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    //! Pairs (start, count) per vertex.
    std::vector<std::uint16_t> cliffVertexMap;
    std::vector<std::uint16_t> cliffTriMap;
    //! Per set, per triangle, the values of its overlap list (pairs of set
    //! and first index; the count written is the list's length).
    std::vector<std::vector<std::vector<std::uint16_t>>> overlaps;
    //! Counts written in place of the maps' true lengths (-1: the truth).
    int writtenK1 = -1, writtenK2 = -1;

    std::vector<std::uint8_t> bytes() const;
    //! Bytes before the overlap lists.
    std::size_t sizeBeforeOverlaps() const;
};

class NavMeshBuilder
{
public:
    explicit NavMeshBuilder(const NavMeshDesc& desc);

    const NavMeshDesc& desc() const { return m_desc; }
    NavFile& file() { return m_file; }
    const NavFile& file() const { return m_file; }
    //! Where triangle i of the description landed: (set, first index).
    std::pair<std::uint16_t, std::uint16_t> place(std::size_t triangle) const { return m_place[triangle]; }
    //! The index list of a set.
    const std::vector<std::uint16_t>& setIndices(int set) const { return m_indices[static_cast<std::size_t>(set)]; }

    BcolDocument heightMapDocument() const;
    std::vector<std::uint8_t> heightMapBytes() const { return BcolBuilder::write(heightMapDocument()).bytes; }

private:
    void derive();

    NavMeshDesc m_desc;
    NavFile m_file;
    std::vector<std::vector<std::uint16_t>> m_indices;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> m_place;
};

} // namespace content
