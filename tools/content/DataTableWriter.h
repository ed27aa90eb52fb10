// Writes the game's big-endian data tables:
//
//   ".gmap": an int32 record count, then records each prefixed by its int32
//   byte length, back-patched when the record ends (or set to a lie);
//   ".array": an int32 count, then int32 values or length-prefixed strings.
//
//     DataTableWriter t;
//     t.count(2);
//     t.beginRecord().i32(7).str("car").endRecord();
//     t.beginRecord().i32(8).endRecord(99);   // a length that lies
//     put("./cars.gmap", t.str());
//
// It shares no code with the readers: lengths and orders are its own.
#pragma once

#include "content/ByteWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace content
{

class DataTableWriter
{
public:
    DataTableWriter() : m_bytes(ByteWriter::BigEndian) {}

    //! A count (records, elements); any value, lies included.
    DataTableWriter& count(std::int32_t n) { return i32(n); }

    //! Opens a ".gmap" record: its length is written by endRecord.
    DataTableWriter& beginRecord();
    //! Patches the open record's length with its true size.
    DataTableWriter& endRecord();
    //! Patches it with a given length instead.
    DataTableWriter& endRecord(std::int32_t storedLength);

    // Fields.
    DataTableWriter& i32(std::int32_t v);
    DataTableWriter& i16(std::int16_t v);
    DataTableWriter& u8(std::uint8_t v);
    DataTableWriter& f32(float v);
    DataTableWriter& boolean(bool v) { return u8(v ? 1 : 0); }
    //! An int32 length and the characters, no terminator.
    DataTableWriter& str(const std::string& s);
    //! A stored length with whatever bytes follow (a lie when they differ).
    DataTableWriter& str(std::int32_t storedLength, const std::string& bytes);
    DataTableWriter& raw(const std::string& bytes);

    std::string str() const { return m_bytes.str(); }
    std::size_t size() const { return m_bytes.size(); }

    // Whole ".array" files.
    static std::string intArray(const std::vector<std::int32_t>& values);
    static std::string stringArray(const std::vector<std::string>& values);
    //! "./Res.array": (DVD name, short name) pairs.
    static std::string resourceIndex(const std::vector<std::pair<std::string, std::string>>& entries);

private:
    ByteWriter m_bytes;
    std::vector<std::size_t> m_open;
};

} // namespace content
