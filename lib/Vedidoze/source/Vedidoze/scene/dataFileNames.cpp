/*
 * Checks file names taken from data files as plain text and turns the accepted ones into textures.
 * getDataTexture puts a name through the check before it asks the file system about it, first
 * beside the model and then as given; dataBaseName offers callers a second try with the last part
 * of a refused name.
 */
#include "scene/dataFileNames.h"

#include "io/IFileSystem.h"
#include "os/os.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace scene
{

bool dataNameStaysInFolder(const core::stringc& name)
{
    const c8* p = name.c_str();
    if (!p[0] || p[0] == '/' || p[0] == '\\')
        return false;
    // "c:" and the like name a drive on the machine that wrote the file.
    if (((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z')) && p[1] == ':')
        return false;
    while (*p)
    {
        // Each pass takes one part between separators, so "a/../b" is refused at its second part
        // while "a..b" and "..." pass: the part must be exactly two dots.
        const c8* end = p;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p = *end ? end + 1 : end;
    }
    return true;
}

bool acceptDataName(const core::stringc& name, const c8* what)
{
    if (dataNameStaysInFolder(name))
        return true;
    // An empty name names nothing: refused without a word.
    if (name.size() == 0)
        return false;
    core::stringc message = what;
    message += " leaves its folder: refused";
    os::Printer::log(message.c_str(), name.c_str(), ELL_ERROR);
    return false;
}

core::stringc dataBaseName(const core::stringc& name)
{
    // Both separators count, whichever comes last: "maps\wood/oak.png" gives "oak.png". With
    // neither, cut is negative and the whole name is the base.
    s32 cut = name.findLast('/');
    const s32 back = name.findLast('\\');
    if (back > cut)
        cut = back;
    const core::stringc base =
        cut < 0 ? name : name.subString(static_cast<u32>(cut) + 1, static_cast<s32>(name.size()) - cut - 1);
    return base == ".." ? core::stringc() : base;
}

video::ITexture* getDataTexture(video::IVideoDriver* driver, io::IFileSystem* fileSystem,
                                const core::stringc& folder, const core::stringc& name, const c8* what)
{
    if (!driver || !fileSystem)
        return nullptr;
    if (what ? !acceptDataName(name, what) : !dataNameStaysInFolder(name))
        return nullptr;
    if (folder.size())
    {
        const core::stringc beside = folder + "/" + name;
        if (fileSystem->existFile(beside))
            return driver->getTexture(beside);
    }
    if (fileSystem->existFile(name))
        return driver->getTexture(name);
    return nullptr;
}

} // namespace scene
} // namespace duz
