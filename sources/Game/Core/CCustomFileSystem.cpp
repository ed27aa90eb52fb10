/*
 * Resolves a file name to an absolute path, trying the name with the profile's suffix first and
 * falling back step by step to the plain name.
 */
#include "Core/CCustomFileSystem.h"

#include "World/ZA3DAdavi.h"

#include <climits>
#include <cstdlib>
#include <cstring>

duz::core::stringc CCustomFileSystem::getAbsolutePath(const duz::core::stringc& filename) const
{
    char resolved[PATH_MAX];
    const char* name = filename.c_str();
    const char* suffix = ZA3DAdavi::getTextureNameSuffix();
    if (suffix)
    {
        // The search is case-sensitive and matches anywhere in the name, so "a.png.tga" splits
        // before ".tga".
        const char* extension = std::strstr(name, ".tga");
        if (!extension)
            extension = std::strstr(name, ".png");
        if (!extension)
            extension = std::strstr(name, ".bmp");
        if (extension)
        {
            const std::size_t before = static_cast<std::size_t>(extension - name);
            const std::size_t suffixLength = std::strlen(suffix);
            const std::size_t after = std::strlen(extension);
            // A candidate that does not fit is not built: the name itself
            // is resolved instead.
            if (before + suffixLength + after < kCandidateBytes)
            {
                char candidate[kCandidateBytes];
                std::memcpy(candidate, name, before);
                std::memcpy(candidate + before, suffix, suffixLength);
                // The extra byte is the terminating zero, for which the strict size test left
                // room: "wall.tga" with suffix "_lo" takes 4 + 3 + 4 characters plus the zero.
                std::memcpy(candidate + before + suffixLength, extension, after + 1);
                if (realpath(candidate, resolved))
                    return duz::core::stringc(resolved);
            }
        }
    }
    if (realpath(name, resolved))
        return duz::core::stringc(resolved);
    return filename;
}
