/*
 * Appends tagged blocks to one little-endian buffer. The typed methods build their payload with
 * ints and hand it to block, which adds the length; the overload with a stored length does the
 * writing. Each returns the writer, so calls chain in file order.
 */
#include "support/TaggedBlockWriter.h"

namespace testsupport
{

TaggedBlockWriter& TaggedBlockWriter::blockInt(std::int32_t type, std::int32_t value)
{
    return block(type, ints({value}));
}

TaggedBlockWriter& TaggedBlockWriter::blockIntPair(std::int32_t type, std::int32_t first, std::int32_t second)
{
    return block(type, ints({first, second}));
}

TaggedBlockWriter& TaggedBlockWriter::blockString(std::int32_t type, const std::string& text)
{
    // The text's own length is part of the payload: "abc" gives a block length of 7 and an inner
    // length of 3.
    return block(type, ints({static_cast<std::int32_t>(text.size())}) + text);
}

TaggedBlockWriter& TaggedBlockWriter::block(std::int32_t type, const std::string& payload)
{
    return block(type, payload, static_cast<std::int32_t>(payload.size()));
}

TaggedBlockWriter& TaggedBlockWriter::block(std::int32_t type, const std::string& payload, std::int32_t storedLength)
{
    m_bytes.s32(type).s32(storedLength).bytes(payload);
    return *this;
}

TaggedBlockWriter& TaggedBlockWriter::raw(const std::string& bytes)
{
    m_bytes.bytes(bytes);
    return *this;
}

std::string TaggedBlockWriter::ints(std::initializer_list<std::int32_t> values)
{
    ByteWriter w(ByteWriter::LittleEndian);
    for (std::int32_t v : values)
        w.s32(v);
    return w.str();
}

} // namespace testsupport
