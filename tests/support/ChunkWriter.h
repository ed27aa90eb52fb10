// Chunked files for tests: chunks open with an id and a length that is
// patched when the chunk closes, so nested chunks are written in order.
// 3D Studio chunks have a 16-bit id and a 32-bit length counting the
// header; IFF-style chunks (LightWave) have a four-letter id and a 32-bit
// (or 16-bit) length counting only the payload.
//
//     ChunkWriter c(ByteWriter::LittleEndian);
//     c.begin3ds(0x4D4D);
//     c.begin3ds(0x0002).w.u32(3); c.end();
//     c.end();
#pragma once

#include "support/ByteWriter.h"

#include <string>
#include <vector>

namespace testsupport
{

class ChunkWriter
{
public:
    explicit ChunkWriter(ByteWriter::Order order) : w(order) {}

    //! A 3D Studio chunk: 16-bit id, 32-bit length of the whole chunk.
    ChunkWriter& begin3ds(std::uint16_t id);
    //! An IFF chunk: four-letter id, 32-bit payload length.
    ChunkWriter& beginIff(const std::string& id);
    //! An IFF sub-chunk with a 16-bit payload length.
    ChunkWriter& beginIff16(const std::string& id);
    //! Closes the innermost chunk, patching its length; IFF chunks of odd
    //! length get their pad byte when padOdd is set.
    ChunkWriter& end(bool padOdd = false);

    std::vector<std::uint8_t> take() { return w.take(); }

    ByteWriter w;

private:
    struct Open
    {
        std::size_t at;
        int kind; // 0: 3ds, 1: IFF 32-bit, 2: IFF 16-bit
    };
    std::vector<Open> m_open;
};

} // namespace testsupport
