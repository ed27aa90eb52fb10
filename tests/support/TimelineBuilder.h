// The tests reach the content library's TimelineBuilder
// (tools/content/TimelineBuilder.h) by their own include path and namespace;
// beside it, a file opener over named byte arrays in memory (what movie
// loading tests register).
#pragma once

#include "content/TimelineBuilder.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace swf
{
class ev_file;
}

namespace testsupport
{
using namespace content;

// A file opener over named byte arrays: open() is what the player's
// register_file_opener_callback takes. Names compare exactly; each open is
// counted.
class MemoryMovieFiles
{
public:
    static void clear();
    static void add(const std::string& name, std::vector<std::uint8_t> bytes);
    static int opens(const std::string& name);
    // Null for a name not added.
    static swf::ev_file* open(const char* name);

private:
    static std::map<std::string, std::vector<std::uint8_t>>& files();
    static std::map<std::string, int>& counts();
};

} // namespace testsupport
