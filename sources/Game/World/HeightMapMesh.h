// Reading the bound height map and the navigation tables with every index
// checked: the ground code asks through these and never indexes a buffer
// or a table it has not checked.
#pragma once

#include "core/vector3d.h"

#include <cstdint>

namespace duz
{
namespace scene
{
class ISceneNode;
}
} // namespace duz

namespace heightmap
{

//! The triangle's vertex indices and world corners in the node's mesh
//! buffer set; false when the node has no such triangle.
bool triangle(duz::scene::ISceneNode* node, std::uint16_t set, std::uint16_t firstIndex, std::uint16_t vertices[3],
              duz::core::vector3df corners[3]);
//! The same with the vertices' own positions (no node position added).
bool meshTriangle(duz::scene::ISceneNode* node, std::uint16_t set, std::uint16_t firstIndex,
                  std::uint16_t vertices[3], duz::core::vector3df positions[3]);
//! normalize((c2 - c1) x (c0 - c1)).
duz::core::vector3df faceNormal(const duz::core::vector3df corners[3]);
//! Whether p lies inside or on the triangle, in x and y.
bool insideXY(const duz::core::vector3df corners[3], const duz::core::vector3df& p);

//! The navigation tables are loaded.
bool tablesLoaded();
//! A triangle the tables describe.
bool navTriangle(std::uint16_t set, std::uint16_t firstIndex);
//! The neighbour across edge k; false when there is none.
bool neighbour(std::uint16_t set, std::uint16_t firstIndex, int edge, std::uint16_t& nTriangle,
               std::uint16_t& nSet);
//! Walk class 0 or 3 (a triangle without tables counts as class 0).
bool walkable(std::uint16_t set, std::uint16_t firstIndex);
bool stamped(std::uint16_t set, std::uint16_t firstIndex);
void stamp(std::uint16_t set, std::uint16_t firstIndex);
//! The next walk stamp; every stamp is cleared when the counter wraps.
void nextStamp();

} // namespace heightmap
