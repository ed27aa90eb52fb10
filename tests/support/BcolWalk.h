// Visits every record of a loaded COLLADA resource image through the record
// handles, reading every field, string and array, as the builders of the
// engine would: the check that no image, however damaged, is read outside
// its block (under the address sanitizer and in the fuzz target).
#pragma once

#include <cstddef>

namespace duz
{
namespace res
{
class File;
}
namespace collada
{
class CResFile;
}
} // namespace duz

namespace testsupport
{

//! Reads everything reachable from the root; answers how many records were
//! visited (nodes bounded by depth and count so a looping image ends).
std::size_t walkColladaImage(duz::res::File* image);

//! Runs the post-load pass over a loaded file (no device: no textures),
//! then builds every geometry (reading each vertex and index a driver
//! would), material and light, and the whole scene through a recording
//! factory; answers how many objects were built.
std::size_t buildColladaObjects(duz::collada::CResFile* file);

} // namespace testsupport
