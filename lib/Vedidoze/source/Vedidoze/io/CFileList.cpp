/*
 * Takes a snapshot of the current working directory when the object is built and answers queries
 * by index from it. The constructor finds the path, lists "..", adds what readdir reports with
 * size and kind from stat, and sorts the result. Later changes on disk do not show. Full paths are
 * joined on first request and kept in the entry.
 */
#include "io/CFileList.h"

#include "core/DuzAlloc.h"

#include <climits>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace duz
{
namespace io
{

namespace
{

c8 foldCase(c8 c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<c8>(c + ('a' - 'A')) : c;
}

const u32 FIRST_PATH_BUFFER = 256;
const u32 LAST_PATH_BUFFER = 32768;

} // namespace

// Directories come first, then names with A-Z folded to a-z, so "Beta" follows "alpha". A name
// that is the start of another comes before it, and equal names give false both ways, as sorting
// requires.
bool CFileList::FileEntry::operator<(const FileEntry& other) const
{
    if (isDirectory != other.isDirectory)
        return isDirectory;

    const c8* a = Name.c_str();
    const c8* b = other.Name.c_str();
    for (u32 i = 0;; ++i)
    {
        const c8 ca = foldCase(a[i]);
        const c8 cb = foldCase(b[i]);
        if (ca == 0 || cb == 0)
            return ca == 0 && cb != 0;
        if (ca != cb)
            return ca < cb;
    }
}

CFileList::CFileList()
{
    FileEntry up;
    up.Name = "..";
    up.Size = 0;
    up.isDirectory = true;
    Files.push_back(up);

    // The current directory may be long: ask again with a larger buffer
    // until it fits or the largest buffer is refused too, in which case the
    // path stays empty and only ".." is listed.
    for (u32 size = FIRST_PATH_BUFFER; size <= LAST_PATH_BUFFER; size *= 2)
    {
        c8* buffer = DUZ_NEW c8[size];
        if (!buffer)
            break;
        const bool found = getcwd(buffer, size) != nullptr;
        if (found)
            Path = buffer;
        delete[] buffer;
        if (found)
            break;
    }
    if (Path.size() == 0)
        return;

    DIR* dir = opendir(Path.c_str());
    if (!dir)
        return;

    while (const dirent* d = readdir(dir))
    {
        const core::stringc name(d->d_name);
        if (name == "." || name == "..")
            continue;

        FileEntry entry;
        entry.Name = name;
        entry.Size = 0;
        entry.isDirectory = false;

        struct stat buf;
        // The bare name works because it is resolved against the current directory, the one being
        // read. stat follows links, so a link to a directory counts as a directory.
        if (stat(d->d_name, &buf) == 0)
        {
            entry.Size = buf.st_size > INT_MAX ? INT_MAX : static_cast<s32>(buf.st_size);
            entry.isDirectory = S_ISDIR(buf.st_mode);
        }
        else
        {
            entry.isDirectory = d->d_type == DT_DIR;
        }
        Files.push_back(entry);
    }
    closedir(dir);

    Files.sort();
}

u32 CFileList::getFileCount() const
{
    return Files.size();
}

const c8* CFileList::getFileName(u32 index) const
{
    if (index >= Files.size())
        return nullptr;
    return Files[index].Name.c_str();
}

const c8* CFileList::getFullFileName(u32 index)
{
    if (index >= Files.size())
        return nullptr;

    FileEntry& entry = Files[index];
    // An empty FullName marks a path not built yet. With Path "/tmp" the name "a" gives "/tmp/a";
    // with "/" it gives "/a".
    if (entry.FullName.size() < entry.Name.size())
    {
        // One separator between the directory and the name, whatever the
        // directory's length; the root already ends with one.
        entry.FullName = Path;
        if (Path.size() > 0 && Path[Path.size() - 1] != '/')
            entry.FullName += "/";
        entry.FullName += entry.Name;
    }
    return entry.FullName.c_str();
}

bool CFileList::isDirectory(u32 index) const
{
    if (index >= Files.size())
        return false;
    return Files[index].isDirectory;
}

} // namespace io
} // namespace duz
