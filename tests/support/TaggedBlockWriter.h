// Writes files of tagged blocks (little-endian): type, payload length,
// payload. The stored length can lie and the file can be cut anywhere.
//
//     TaggedBlockWriter w;
//     w.version().blockInt(3, 7).blockString(5, "abc").block(9, payload, -4);
//     put("./game.sav", w.cut(w.size() - 2));
#pragma once

#include "support/ByteWriter.h"

#include <cstdint>
#include <string>

namespace testsupport
{

class TaggedBlockWriter
{
public:
    TaggedBlockWriter() : m_bytes(ByteWriter::LittleEndian) {}

    //! The version block: type -1, value 0x10105.
    TaggedBlockWriter& version() { return blockInt(-1, 0x10105); }
    TaggedBlockWriter& blockInt(std::int32_t type, std::int32_t value);
    TaggedBlockWriter& blockIntPair(std::int32_t type, std::int32_t first, std::int32_t second);
    //! A length and the characters, no terminator.
    TaggedBlockWriter& blockString(std::int32_t type, const std::string& text);
    //! Any payload with its true length.
    TaggedBlockWriter& block(std::int32_t type, const std::string& payload);
    //! Any payload behind a stored length that may lie.
    TaggedBlockWriter& block(std::int32_t type, const std::string& payload, std::int32_t storedLength);
    TaggedBlockWriter& raw(const std::string& bytes);

    std::string str() const { return m_bytes.str(); }
    std::size_t size() const { return m_bytes.size(); }
    //! The first n bytes.
    std::string cut(std::size_t n) const { return str().substr(0, n); }

    //! Little-endian int32s, for payloads.
    static std::string ints(std::initializer_list<std::int32_t> values);

private:
    ByteWriter m_bytes;
};

} // namespace testsupport
