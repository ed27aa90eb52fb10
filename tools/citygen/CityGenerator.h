// Turns a city described as text into its ground: the height map and the
// navigation file, written through the tests' navigation-mesh builder; and
// beside them a visual city part through the tests' city scene builder.
//
// The text: "#" starts a comment; then these lines, in any order.
//   cell N            world units a map character covers (square)
//   origin X Y        world x, y of the map's first corner
//   step N            world units of one height level
//   map ... end       rows of characters, one cell each (see below)
//   levels ... end    as many rows of digits: each cell's ground level
//   bridge C0 R0 C1 R1 L   cells C0..C1 x R0..R1 are a deck over water of
//                          level L (the map gives the deck's cells)
//   hill C R RADIUS H      a round hill of height H over the park corners
//                          within RADIUS cells of corner (C, R)
// Map characters: > < v ^ road lanes heading +x, -x, +y, -y; + intersection;
// . sidewalk; " park; # building base; C cliff; ~ water; ! death water;
// a space has no ground.
//
// Column c, row r of the map is the cell from (c, r) to (c + 1, r + 1)
// times the cell size: x grows along a row, y from row to row, heights
// along z. Seen from above (looking down -z with -y up the screen, the
// engine being left-handed) the map lies as it is written. A corner's
// height is the highest level of the cells around it; a deck meets the
// ground where the ground around it stands at the deck's own level.
#pragma once

#include "support/NavMeshBuilder.h"

#include <string>
#include <vector>

namespace citygen
{

//! The ground described by the text; false (with the reason) on bad text.
bool parseCity(const std::string& text, testsupport::NavMeshDesc& ground, std::string& error);

//! Writes "santa_monica_heightmap.bcol" and "nav_mesh_arrays.bin" into
//! folder, the object types (writeObjectTypes), and the city's visual part over the map's square ("part_0_0"
//! with its low-resolution scene: blocks with walls along the edges, kerbs
//! along the blocks, a jump ramp across a street, tree billboard groups and
//! a lamp with two levels of detail placed by reference, their models and
//! textures), the sky's textures and the impact effect; false (with the
//! reason) when the text or a write fails.
bool writeCity(const std::string& text, const std::string& folder, std::string& error, std::string* summary = nullptr);

//! The object types of the game, as "./metatypes.gmap" holds them: every
//! metatype the game names by number at its index (its kind, a name that
//! its city objects' names begin with), placeholders of type -1 between.
//! The scene files of their models come with the models.
struct CityMetatype
{
    int id;
    int type;
    const char* name;
};
const std::vector<CityMetatype>& cityMetatypes();
//! "metatypes.gmap", "Highlights.array" and the highlight effects' scenes
//! ("highlight_ring.bcol", "highlight_arrow.bcol") into folder.
bool writeObjectTypes(const std::string& folder);

} // namespace citygen
