// A file system over files held in memory (texture and mesh loading tests), whose
// absolute paths are the names under "/res/" (the stock file system falls
// back on the name itself for files not on disk, so keys and file names
// would look alike). Like the game's file system it derives the engine's and
// replaces only what it must. It records every name it was asked to open.
#pragma once

#include "core/DuzAlloc.h"
#include "io/CFileSystem.h"
#include "io/IReadFile.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace testsupport
{

class MemoryFileSystem : public duz::io::CFileSystem
{
public:
    void put(const std::string& name, const std::string& bytes) { Files[name] = bytes; }

    duz::io::IReadFile* createAndOpenFile(const duz::c8* filename) override
    {
        Opened.push_back(filename);
        auto it = Files.find(filename);
        if (it == Files.end())
            return nullptr;
        const std::string& bytes = it->second;
        duz::u8* copy = DUZ_NEW duz::u8[bytes.size() + 1];
        std::copy(bytes.begin(), bytes.end(), copy);
        return duz::io::createMemoryReadFile(copy, static_cast<duz::s32>(bytes.size()), filename, true);
    }

    duz::core::stringc getAbsolutePath(const duz::core::stringc& filename) const override
    {
        return duz::core::stringc("/res/") + filename;
    }

    std::map<std::string, std::string> Files;
    std::vector<std::string> Opened;
};

} // namespace testsupport
