// Engine services for the fuzz targets whose readers reach beyond their own
// file: a file system that answers every name with one block of side bytes
// held in memory (never the disk), and a driver that hands out a texture for
// any name asked for.
#pragma once

#include "core/DuzAlloc.h"
#include "io/CFileSystem.h"
#include "io/IReadFile.h"
#include "support/FakeVideoDriver.h"

#include <cstring>
#include <string>

namespace rookfuzz
{

class FuzzSideFileSystem : public duz::io::CFileSystem
{
public:
    //! Every file opened by name reads these bytes (none: nothing opens).
    void setSideFile(const std::uint8_t* bytes, std::size_t size, bool present)
    {
        Side.assign(reinterpret_cast<const char*>(bytes), size);
        Present = present;
    }

    duz::io::IReadFile* createAndOpenFile(const duz::c8* filename) override
    {
        if (!Present || !filename)
            return nullptr;
        // Exactly sized, so a read past the end is caught.
        duz::u8* copy = DUZ_NEW duz::u8[Side.size() ? Side.size() : 1];
        if (!Side.empty())
            std::memcpy(copy, Side.data(), Side.size());
        return duz::io::createMemoryReadFile(copy, static_cast<duz::s32>(Side.size()), filename, true);
    }
    bool existFile(const duz::c8* filename) const override { return Present && filename; }
    bool existFile(const duz::core::stringc& filename) const override { return Present && filename.size(); }

private:
    std::string Side;
    bool Present = false;
};

class FuzzAnyTextureDriver : public testsupport::FakeVideoDriver
{
public:
    duz::video::ITexture* getTexture(const duz::c8* filename) override
    {
        if (filename && *filename && !findTexture(filename))
            addLoadableName(filename);
        return FakeVideoDriver::getTexture(filename);
    }
    using FakeVideoDriver::getTexture;
};

} // namespace rookfuzz
