// The game's file system: the engine's, except that absolute paths of
// texture files pick the variant of the phone's performance profile (the
// profile's suffix before the extension) when that file exists.
#pragma once

#include "io/CFileSystem.h"

class CCustomFileSystem : public duz::io::CFileSystem
{
public:
    //! Longest candidate name built, its terminating zero included.
    static const duz::u32 kCandidateBytes = 512;

    //! With a suffix and a ".tga", ".png" or ".bmp" in the name (looked for
    //! in that order, the first occurrence counts), the absolute path of the
    //! name with the suffix before that extension when such a file exists;
    //! else the name's own absolute path; else the name unchanged.
    duz::core::stringc getAbsolutePath(const duz::core::stringc& filename) const override;
};
