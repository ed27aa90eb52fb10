/*
 * Turns the names stored in an archive and the names asked for into the same kind of key: both are
 * folded to lower case on request and, when paths are ignored, cut down to what follows the last
 * separator.
 */
#include "io/archiveUtil.h"

namespace duz
{
namespace io
{
namespace archive
{

void splitStoredName(core::stringc& storedName, core::stringc& simpleName, core::stringc& path, bool ignoreCase,
                     bool ignorePaths)
{
    if (ignoreCase)
        storedName.make_lower();

    const s32 lastSlash = storedName.findLast('/');
    // A slash at index 0 does not split, so "/a.png" stays whole here and in
    // deletePathFromFilename.
    if (lastSlash > 0)
    {
        // With both flags set, "Data/Tex/A.PNG" has its last slash at 8, giving "a.png" and
        // "data/tex/".
        const u32 begin = static_cast<u32>(lastSlash) + 1;
        simpleName = storedName.subString(begin, static_cast<s32>(storedName.size() - begin));
        path = storedName.subString(0, lastSlash + 1);
    }
    else
    {
        simpleName = storedName;
        path = "";
    }

    if (!ignorePaths)
        simpleName = storedName;
}

void deletePathFromFilename(core::stringc& filename)
{
    const s32 slash = filename.findLast('/');
    const s32 backslash = filename.findLast('\\');
    const s32 last = slash > backslash ? slash : backslash;
    if (last > 0)
    {
        const u32 begin = static_cast<u32>(last) + 1;
        filename = filename.subString(begin, static_cast<s32>(filename.size() - begin));
    }
}

core::stringc lookupKey(const c8* filename, bool ignoreCase, bool ignorePaths)
{
    core::stringc key = filename;
    if (ignoreCase)
        key.make_lower();
    if (ignorePaths)
        deletePathFromFilename(key);
    return key;
}

} // namespace archive
} // namespace io
} // namespace duz
