// Temporary folders for tests, and the content library's whole-file reading
// and writing under the tests' names.
#pragma once

#include "content/Files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

//! A fresh folder under /tmp that lives as long as the object; its
//! destructor removes it with everything in it.
//!
//!     TempDir dir;
//!     const std::string path = dir.write("maps/city.array", bytes);
class TempDir
{
public:
    //! Makes /tmp/rookmere-test-XXXXXX. On failure path() is empty (and the
    //! reason is printed), so a test can ASSERT_FALSE(dir.path().empty()).
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    //! The folder, without a trailing slash.
    const std::string& path() const { return m_path; }

    //! The full path of `relative` inside the folder (nothing is made).
    std::string file(const std::string& relative) const;

    //! Writes a whole file inside the folder, making the folders on its way,
    //! and returns its full path (empty on failure).
    std::string write(const std::string& relative, const std::string& contents) const;
    std::string write(const std::string& relative, const std::vector<std::uint8_t>& contents) const;

    //! Makes a folder (and its parents) inside the folder; returns its path
    //! (empty on failure).
    std::string makeDir(const std::string& relative) const;

private:
    std::string m_path;
};

//! The content library's whole-file reading and writing.
using content::readFile;
using content::writeFile;

} // namespace testsupport
