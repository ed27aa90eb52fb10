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
} // namespace duz

namespace testsupport
{

//! Reads everything reachable from the root; answers how many records were
//! visited (nodes bounded by depth and count so a looping image ends).
std::size_t walkColladaImage(duz::res::File* image);

} // namespace testsupport
