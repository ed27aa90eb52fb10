/*
 * Serialises strings for a text pack; a negative count means the list's real size, and zero or
 * more is written as given.
 */
#include "content/TextPackWriter.h"

#include "content/ByteWriter.h"

namespace content
{

std::string buildTextPack(const std::vector<std::string>& strings, int count)
{
    ByteWriter w(ByteWriter::LittleEndian);
    w.u16(static_cast<std::uint16_t>(count >= 0 ? count : static_cast<int>(strings.size())));
    for (const std::string& s : strings)
        w.u16(static_cast<std::uint16_t>(s.size())).text(s);
    return w.str();
}

} // namespace content
