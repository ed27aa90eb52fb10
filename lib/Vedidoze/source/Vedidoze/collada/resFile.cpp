/*
 * Turns a raw BRES image into a block whose links are checked block offsets. One Init() works on
 * the caller's buffer, with the relocation table inside the block or held apart in Table; the
 * other reads a file into an owned block and drops the table. Both validate each table entry
 * before any link is rewritten, then set the relocated flag in the header, so that a later Init()
 * does not move links twice. Links in a block stored without its table mean nothing until this has
 * succeeded.
 */
#include "collada/resFile.h"

#include "core/DuzAlloc.h"
#include "os/os.h"

#include <vector>

namespace duz
{
namespace res
{

namespace
{

bool resImageHasMagic(const u8* p) { return p[0] == 'B' && p[1] == 'R' && p[2] == 'E' && p[3] == 'S'; }

void resImageRefuse(const c8* why) { os::Printer::log("Resource image refused", why, ELL_ERROR); }

// Tracks which 4-byte fields of a block already have a table entry, so that
// no field is converted twice.
class ResFieldSet
{
public:
    // One flag per 4-byte word, so a 40-byte block gets 11 flags and its last field, at offset 36,
    // uses index 9.
    explicit ResFieldSet(u32 blockSize) : Seen(blockSize / 4 + 1, false) {}
    // A field a table entry may name: aligned, inside the block, past the
    // header except the header's table and root fields, and named once.
    bool take(u32 field, u32 blockSize)
    {
        // The sum is done in 64 bits so that a field near the top of the u32 range cannot wrap
        // round and pass.
        if ((field & 3) != 0 || static_cast<u64>(field) + 4 > blockSize)
            return false;
        if (field < File::HeaderSize && field != File::TableField && field != File::RootField)
            return false;
        if (Seen[field / 4])
            return false;
        Seen[field / 4] = true;
        return true;
    }

private:
    std::vector<bool> Seen;
};

} // namespace

File::~File() { freeCopy(); }

// Leaves Data and Size as they are, so a caller that keeps using the object must clear them
// afterwards, as Init(reader) does. A buffer supplied by the caller is not deleted.
void File::freeCopy()
{
    if (OwnsData)
        delete[] Data;
    OwnsData = false;
}

void File::writeU32(u32 offset, u32 value)
{
    if (!contains(offset, 4))
        return;
    // Byte by byte, so the stored order is little-endian on any host: 0x12345678 becomes 78 56 34
    // 12.
    u8* p = Data + offset;
    p[0] = static_cast<u8>(value);
    p[1] = static_cast<u8>(value >> 8);
    p[2] = static_cast<u8>(value >> 16);
    p[3] = static_cast<u8>(value >> 24);
}

const c8* File::readString(u32 field) const
{
    const u32 at = readU32(field);
    if (at == 0 || at >= Size)
        return nullptr;
    // The search stops at the block's end; at < Size was checked above, so the length is at least
    // 1.
    if (!std::memchr(Data + at, 0, Size - at))
        return nullptr;
    return reinterpret_cast<const c8*>(Data + at);
}

void File::setPointer(u32 field, void* p, EPointerKind kind)
{
    // The kind fills the high 32 bits: a handler at field 0x40 has the key 0x100000040, a texture
    // there 0x40. The pointer is stored raw and File never deletes it.
    Pointers[(static_cast<u64>(kind) << 32) | field] = p;
}

void* File::getPointer(u32 field, EPointerKind kind) const
{
    auto* node = Pointers.find((static_cast<u64>(kind) << 32) | field);
    return node ? node->getValue() : nullptr;
}

bool File::relocateInPlace(u32 tableOffset, u32 n)
{
    const u64 tableEnd = static_cast<u64>(tableOffset) + static_cast<u64>(n) * 4;
    if (tableOffset < HeaderSize || (tableOffset & 3) != 0 || tableEnd > Size)
    {
        resImageRefuse("relocation table outside the block");
        return false;
    }
    // Links stay block offsets, so relocating in place writes no field: it
    // only proves that every entry and every link lies inside the block.
    ResFieldSet fields(Size);
    for (u32 i = 0; i < n; ++i)
    {
        const u32 field = core::le32(Data + tableOffset + 4 * i);
        // An entry may not name a word of the table itself either.
        if (!fields.take(field, Size) || (field >= tableOffset && field < tableEnd))
        {
            resImageRefuse("relocation entry outside the block, unaligned, repeated or in the header");
            return false;
        }
        // The first entry's field is checked, but its value is not treated as a link. A link equal
        // to Size, the block's end, is accepted.
        if (i > 0 && readU32(field) > Size)
        {
            resImageRefuse("link outside the block");
            return false;
        }
    }
    return true;
}

bool File::relocateCut(const u8* table, u32 n, u32 limit, u32 cut)
{
    // Offsets at or past the table's end moved back by the table's size
    // when the table was cut out; offsets inside the table mean nothing.
    const s64 tableStart = static_cast<s64>(limit) - cut;
    bool inTable = false;
    auto convert = [&](u32 v) -> s64 {
        // With the table at 32 and three entries, limit is 44 and cut 12: 60 becomes 48, 28 stays,
        // and 36 lies in the table and is refused. Both callers keep limit within 0x7fffffff so
        // that the signed comparison holds.
        if (static_cast<s32>(v) >= static_cast<s32>(limit))
            return static_cast<s64>(v) - cut;
        if (v >= HeaderSize && static_cast<s64>(v) >= tableStart)
            inTable = true;
        return static_cast<s64>(v);
    };

    // Converted results wait here, so a refusal halfway through leaves the block untouched.
    std::vector<u32> fields(n);
    std::vector<u32> values(n);
    ResFieldSet seen(Size);
    for (u32 i = 0; i < n; ++i)
    {
        const s64 field = convert(core::le32(table + 4 * i));
        // The range tests come before the cast to u32, and take() then requires the whole 4-byte
        // field to fit.
        if (inTable || field < 0 || field > Size || !seen.take(static_cast<u32>(field), Size))
        {
            resImageRefuse("relocation entry outside the block, unaligned, repeated or in the header");
            return false;
        }
        fields[i] = static_cast<u32>(field);
        if (i == 0)
            continue;
        const s64 value = convert(readU32(fields[i]));
        if (inTable || value < 0 || value > Size)
        {
            resImageRefuse("link outside the block");
            return false;
        }
        values[i] = static_cast<u32>(value);
    }
    // The whole table checked out: now write.
    for (u32 i = 1; i < n; ++i)
        writeU32(fields[i], values[i]);
    return true;
}

s32 File::Init()
{
    Ok = false;
    if (!Data || Size < 4 || !resImageHasMagic(Data))
    {
        resImageRefuse("not a BRES image");
        return -1;
    }
    if (Size < HeaderSize)
    {
        resImageRefuse("header cut short");
        return -2;
    }
    // Converting again would subtract the cut from links that have already moved.
    if (isRelocated())
    {
        Ok = true;
        return 0;
    }
    const u32 n = readU32(EntryCountField);
    bool relocated;
    if (Table)
    {
        const u64 limit = static_cast<u64>(readU32(TableOffsetField)) + static_cast<u64>(n) * 4;
        // The limit test comes first because relocateCut takes a u32 and compares it as signed. It
        // logs its own refusals, so the overflow case is logged separately below.
        relocated = limit <= 0x7fffffffu && relocateCut(Table, n, static_cast<u32>(limit), n * 4);
        if (limit > 0x7fffffffu)
            resImageRefuse("relocation table outside the block");
    }
    else
    {
        relocated = relocateInPlace(readU32(TableField), n);
    }
    if (!relocated)
        return -2;
    // Set after the links are converted, so a refused block is not marked. The flag is in the high
    // byte, which lands at offset 7.
    const u16 flags = static_cast<u16>(readU16(FlagsField) | RelocatedFlag);
    Data[FlagsField] = static_cast<u8>(flags);
    Data[FlagsField + 1] = static_cast<u8>(flags >> 8);
    Ok = true;
    return 0;
}

s32 File::Init(FileReader* reader)
{
    freeCopy();
    Data = nullptr;
    Size = 0;
    Ok = false;
    if (!reader)
        return 1;

    const s32 size = reader->getSize();
    u8 header[HeaderSize];
    // The header, the table and the remaining bytes are read in sequence with no further seek, so
    // the table has to follow the header directly in the file.
    reader->seek(0, false);
    if (size < static_cast<s32>(HeaderSize) || reader->read(header, HeaderSize) != static_cast<s32>(HeaderSize))
    {
        resImageRefuse("header cut short");
        return 1;
    }
    if (!resImageHasMagic(header))
    {
        resImageRefuse("not a BRES image");
        return 1;
    }
    const u32 n = core::le32(header + EntryCountField);
    const u64 tableBytes = static_cast<u64>(n) * 4;
    // Also guarantees that blockSize below is at least HeaderSize, so rest cannot wrap below zero.
    if (HeaderSize + tableBytes > static_cast<u64>(size))
    {
        resImageRefuse("relocation table longer than the file");
        return 1;
    }
    std::vector<u8> table(static_cast<size_t>(tableBytes));
    if (n > 0 && reader->read(table.data(), static_cast<u32>(tableBytes)) != static_cast<s32>(tableBytes))
    {
        resImageRefuse("file shorter than its size");
        return 1;
    }

    // A 100-byte file with three entries gives an 88-byte block: the 32-byte header and 56 bytes
    // of records.
    const u32 blockSize = static_cast<u32>(size - tableBytes);
    u8* block = DUZ_NEW u8[blockSize];
    std::memcpy(block, header, HeaderSize);
    const u32 rest = blockSize - HeaderSize;
    if (rest > 0 && reader->read(block + HeaderSize, rest) != static_cast<s32>(rest))
    {
        delete[] block;
        resImageRefuse("file shorter than its size");
        return 1;
    }
    // Set before relocating, because the field accessors and relocateCut work on Data and Size;
    // OwnsData lets freeCopy() release the block if the table is refused.
    Data = block;
    Size = blockSize;
    OwnsData = true;

    // A file already flagged keeps its links as stored, though its table is still left out of the
    // block.
    if (!isRelocated())
    {
        const u64 limit = static_cast<u64>(core::le32(header + TableOffsetField)) + tableBytes;
        if (limit > 0x7fffffffu)
            resImageRefuse("relocation table outside the block");
        if (limit > 0x7fffffffu || !relocateCut(table.data(), n, static_cast<u32>(limit), static_cast<u32>(tableBytes)))
        {
            freeCopy();
            Data = nullptr;
            Size = 0;
            return 1;
        }
        const u16 flags = static_cast<u16>(readU16(FlagsField) | RelocatedFlag);
        Data[FlagsField] = static_cast<u8>(flags);
        Data[FlagsField + 1] = static_cast<u8>(flags >> 8);
    }
    Ok = true;
    return 0;
}

} // namespace res
} // namespace duz
