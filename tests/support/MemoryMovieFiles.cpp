/*
 * Keeps movie files in memory by name, hands them out as ev_file objects and counts the requests.
 * Both maps are static and last as long as the program, so a test calls clear to drop what earlier
 * ones left.
 */
#include "support/TimelineBuilder.h"

#include "base/ev_file.h"

#include <utility>

namespace testsupport
{

std::map<std::string, std::vector<std::uint8_t>>& MemoryMovieFiles::files()
{
    static std::map<std::string, std::vector<std::uint8_t>> stored;
    return stored;
}

std::map<std::string, int>& MemoryMovieFiles::counts()
{
    static std::map<std::string, int> opened;
    return opened;
}

void MemoryMovieFiles::clear()
{
    files().clear();
    counts().clear();
}

void MemoryMovieFiles::add(const std::string& name, std::vector<std::uint8_t> bytes)
{
    files()[name] = std::move(bytes);
}

int MemoryMovieFiles::opens(const std::string& name)
{
    // Looks up with find, so asking does not add an entry.
    const auto it = counts().find(name);
    return it == counts().end() ? 0 : it->second;
}

swf::ev_file* MemoryMovieFiles::open(const char* name)
{
    // Counted before the lookup, so a failed open counts too.
    ++counts()[name ? name : ""];
    const auto it = files().find(name ? name : "");
    if (it == files().end())
        return nullptr;
    std::vector<std::uint8_t>& bytes = it->second;
    return new swf::ev_file(swf::ev_file::memory_buffer, static_cast<int>(bytes.size()), bytes.data());
}

} // namespace testsupport
