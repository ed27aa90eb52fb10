/*
 * Makes a uniquely named folder and builds paths, subfolders and files below it until the
 * destructor deletes the tree. An empty m_path marks a folder that could not be made.
 */
#include "support/TempDir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace testsupport
{

TempDir::TempDir()
{
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/rookmere-test-XXXXXX";
    if (mkdtemp(pattern))
        m_path = pattern;
    else
        std::fprintf(stderr, "TempDir: cannot make %s: %s\n", pattern, std::strerror(errno));
}

TempDir::~TempDir()
{
    if (m_path.empty())
        return;
    // The error_code form reports a failed removal without throwing from the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
    if (error)
        std::fprintf(stderr, "TempDir: cannot remove %s: %s\n", m_path.c_str(), error.message().c_str());
}

std::string TempDir::file(const std::string& relative) const
{
    if (relative.empty())
        return m_path;
    // A leading slash does not make the path absolute: "/a" and "a" name the same file in the
    // folder.
    return relative.front() == '/' ? m_path + relative : m_path + "/" + relative;
}

std::string TempDir::makeDir(const std::string& relative) const
{
    // Without this check file would turn "maps" into "/maps", outside any temporary folder.
    if (m_path.empty())
        return std::string();
    const std::string full = file(relative);
    std::error_code error;
    std::filesystem::create_directories(full, error);
    return error ? std::string() : full;
}

std::string TempDir::write(const std::string& relative, const std::string& contents) const
{
    if (m_path.empty())
        return std::string();
    const std::string full = file(relative);
    const std::filesystem::path parent = std::filesystem::path(full).parent_path();
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error || !writeFile(full, contents))
        return std::string();
    return full;
}

std::string TempDir::write(const std::string& relative, const std::vector<std::uint8_t>& contents) const
{
    return write(relative, std::string(contents.begin(), contents.end()));
}

} // namespace testsupport
