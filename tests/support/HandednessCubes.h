// A cube of side 10 about the origin written in each mesh format our
// builders know, in that format's own conventions: the right-handed formats
// (OBJ, 3D Studio, Milkshape) with their axes and counter-clockwise front
// faces, the left-handed ones (DirectX, Blitz3D) and the engine-native STL
// with clockwise front faces, Quake 2 with its axes z up. Loaded into the
// engine every one is the same cube, and its face at z = -5 (the one a
// camera on the -z side sees) is marked: its texture coordinates point at
// the left texel of a two-texel texture (u = 0.25, the others 0.75), and in
// STL, which has no texture coordinates, its facets are red, the rest blue.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

struct HandednessCube
{
    std::string what;
    //! The file name the loaders pick the format by.
    std::string fileName;
    std::vector<std::uint8_t> bytes;
};

//! The cube as OBJ, 3DS, X (text and 32-bit binary), B3D, MS3D, MD2 and
//! binary STL.
std::vector<HandednessCube> handednessCubes();

} // namespace testsupport
