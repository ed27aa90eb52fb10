// A write file that keeps what it is given in memory, and can be told to
// take only so many bytes in all, as a disk that fills up part-way.
#pragma once

#include "io/IWriteFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

class MemoryWriteFile : public duz::io::IWriteFile
{
public:
    explicit MemoryWriteFile(std::string name = "memory") : Name(std::move(name)) {}

    duz::s32 write(const void* buffer, duz::u32 sizeToWrite) override
    {
        std::size_t take = sizeToWrite;
        if (Limit >= 0 && Data.size() + take > static_cast<std::size_t>(Limit))
            take = static_cast<std::size_t>(Limit) > Data.size() ? static_cast<std::size_t>(Limit) - Data.size() : 0;
        const std::uint8_t* p = static_cast<const std::uint8_t*>(buffer);
        Data.insert(Data.end(), p, p + take);
        return static_cast<duz::s32>(take);
    }
    bool seek(duz::s32, bool) override { return false; }
    duz::s32 getPos() const override { return static_cast<duz::s32>(Data.size()); }
    const duz::c8* getFileName() const override { return Name.c_str(); }

    //! Takes at most this many bytes in all (negative: no limit).
    void limitTo(long long bytes) { Limit = bytes; }

    //! The bytes as 32-bit little-endian characters after a byte-order
    //! mark (as the XML writer writes them), narrowed to 8 bits; empty when
    //! there is no such mark.
    std::string wideText() const
    {
        std::string out;
        if (Data.size() < 4 || Data[0] != 0xFF || Data[1] != 0xFE || Data[2] != 0 || Data[3] != 0)
            return out;
        for (std::size_t i = 4; i + 3 < Data.size(); i += 4)
            out.push_back(static_cast<char>(Data[i]));
        return out;
    }
    std::string text() const { return std::string(Data.begin(), Data.end()); }

    std::vector<std::uint8_t> Data;
    std::string Name;
    long long Limit = -1;
};

} // namespace testsupport
