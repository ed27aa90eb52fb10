// A relocatable resource image: one block holding a 32-byte header, a table
// of link fields and records that refer to each other by block offsets.
//
// Links stay offsets here. The image was laid out for a host whose pointers
// were four bytes wide and turned links into pointers in place; ours are
// eight, so a record is reached through a small typed handle {image, offset}
// whose accessors read each field in little-endian order and check every
// offset, count and string against the block before using it. Pointers that
// the runtime attaches to records (textures, handlers) live in a side table
// of the image keyed by the field's offset, never in the block.
#pragma once

#include "core/byteOrder.h"
#include "core/duzTypes.h"
#include "core/map.h"

#include <cstring>

namespace duz
{
namespace res
{

//! The reader copy-mode loading reads a whole image through.
class FileReader
{
public:
    virtual ~FileReader() = default;
    //! Reads up to size bytes; returns how many came.
    virtual s32 read(void* buffer, u32 size) = 0;
    virtual bool seek(long offset, bool relative) = 0;
    virtual s32 getSize() = 0;
};

//! One loaded image and its relocation.
class File
{
public:
    // Header fields.
    static constexpr u32 HeaderSize = 32;
    static constexpr u32 FlagsField = 6;
    static constexpr u32 TableOffsetField = 8;
    static constexpr u32 EntryCountField = 16;
    static constexpr u32 TableField = 20;
    static constexpr u32 RootField = 28;
    static constexpr u16 RelocatedFlag = 0x8000;

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    //! Relocates the Size bytes at Data in place: 0 on success or when the
    //! block was relocated before, -1 when the magic is not "BRES", -2 when
    //! the header or the table does not fit the block (logged). Nothing is
    //! written unless the whole table checks out.
    s32 Init();

    //! Reads the whole image through the reader into a block of its own,
    //! leaving the table out, and relocates it: 0 when the magic was found
    //! and the table checks out, 1 otherwise (Ok false, logged, no block).
    s32 Init(FileReader* reader);

    //! The block (the caller's buffer in place, an own copy by reader).
    u8* Data = nullptr;
    //! Its size in bytes; set by the caller before an in-place Init().
    u32 Size = 0;
    //! True once the block was found to be a sound image.
    bool Ok = false;
    //! A relocation table held outside the block (n little-endian words),
    //! for a block stored without its table; null when the table is inside.
    const u8* Table = nullptr;

    // ---- field access, every read checked against the block ----

    //! Whether [offset, offset + length) lies inside the block.
    bool contains(u64 offset, u64 length) const { return Data && offset + length <= Size; }
    //! Whether count records of recordSize bytes fit at offset.
    bool containsArray(u32 offset, s32 count, u32 recordSize) const
    {
        return count <= 0 || (offset != 0 && contains(offset, static_cast<u64>(count) * recordSize));
    }

    u32 readU32(u32 offset) const { return contains(offset, 4) ? core::le32(Data + offset) : 0; }
    s32 readS32(u32 offset) const { return static_cast<s32>(readU32(offset)); }
    u16 readU16(u32 offset) const { return contains(offset, 2) ? core::le16(Data + offset) : 0; }
    u8 readU8(u32 offset) const { return contains(offset, 1) ? Data[offset] : 0; }
    f32 readF32(u32 offset) const
    {
        const u32 bits = readU32(offset);
        f32 v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    //! Writes a little-endian word; out of the block it writes nothing.
    void writeU32(u32 offset, u32 value);

    //! The zero-terminated string whose offset the field holds; null for
    //! 0, for an offset outside the block and for a string whose terminator
    //! is missing.
    const c8* readString(u32 field) const;

    //! Block offset of the root record (0 for none).
    u32 getRootOffset() const { return readU32(RootField); }
    bool isRelocated() const { return (readU16(FlagsField) & RelocatedFlag) != 0; }

    // ---- pointers the runtime attaches to fields ----
    //! What a pointer attached to a field is: a damaged image may lay two
    //! records over one another, and a texture slot must never hand out the
    //! handler another record keeps at the same offset.
    enum EPointerKind
    {
        PK_TEXTURE = 0,
        PK_HANDLER = 1
    };
    void setPointer(u32 field, void* p, EPointerKind kind = PK_TEXTURE);
    //! Null when none was set.
    void* getPointer(u32 field, EPointerKind kind = PK_TEXTURE) const;
    //! Calls f(field, pointer) for every pointer of the kind.
    template <class F>
    void forEachPointer(EPointerKind kind, F f) const
    {
        for (auto it = Pointers.getParentFirstIterator(); !it.atEnd(); ++it)
            if ((it.getNode()->getKey() >> 32) == static_cast<u64>(kind))
                f(static_cast<u32>(it.getNode()->getKey()), it.getNode()->getValue());
    }

private:
    // Checks every entry and converted value, then writes. Used by copy
    // mode and by an in-place block with a separate table: every offset at
    // or past limit moves back by cut bytes.
    bool relocateCut(const u8* table, u32 n, u32 limit, u32 cut);
    bool relocateInPlace(u32 tableOffset, u32 n);
    void freeCopy();

    // Keyed by kind << 32 | field.
    core::map<u64, void*> Pointers;
    // Set when Data is a copy this file made.
    bool OwnsData = false;
};

//! A handle on a record of recordSize bytes inside an image: null for
//! offset 0 and for a record that does not fit the block.
class Ref
{
public:
    Ref() = default;
    Ref(File* image, u32 offset, u32 recordSize)
    {
        if (image && offset != 0 && image->contains(offset, recordSize))
        {
            Image = image;
            Offset = offset;
        }
    }

    explicit operator bool() const { return Image != nullptr; }
    bool isNull() const { return Image == nullptr; }
    File* getImage() const { return Image; }
    u32 getOffset() const { return Offset; }
    bool operator==(const Ref& o) const { return Image == o.Image && Offset == o.Offset; }
    bool operator!=(const Ref& o) const { return !(*this == o); }

    // Fields at an offset inside the record (0 on a null handle).
    u32 u32At(u32 field) const { return Image ? Image->readU32(Offset + field) : 0; }
    s32 s32At(u32 field) const { return static_cast<s32>(u32At(field)); }
    u8 u8At(u32 field) const { return Image ? Image->readU8(Offset + field) : 0; }
    f32 f32At(u32 field) const { return Image ? Image->readF32(Offset + field) : 0.0f; }
    const c8* stringAt(u32 field) const { return Image ? Image->readString(Offset + field) : nullptr; }
    void setU32At(u32 field, u32 v) const
    {
        if (Image)
            Image->writeU32(Offset + field, v);
    }
    //! The record a link field leads to.
    template <class T>
    T linkAt(u32 field) const
    {
        return Image ? T(Image, u32At(field)) : T();
    }

protected:
    File* Image = nullptr;
    u32 Offset = 0;
};

//! A string field (4 bytes: the string's offset).
class String : public Ref
{
public:
    static constexpr u32 Size = 4;
    String() = default;
    String(File* image, u32 offset) : Ref(image, offset, Size) {}
    //! Null for a null link or a string without terminator.
    const c8* c_str() const { return stringAt(0); }
};

//! A {count, offset} pair of records of type T: empty when the count is 0
//! or less or when the records overrun the block.
template <class T>
class vector
{
public:
    vector() = default;
    vector(File* image, u32 countField, u32 arrayField)
    {
        if (!image)
            return;
        const s32 count = image->readS32(countField);
        const u32 first = image->readU32(arrayField);
        if (count > 0 && image->containsArray(first, count, T::Size))
        {
            Image = image;
            First = first;
            Count = count;
        }
    }

    s32 size() const { return Count; }
    bool empty() const { return Count == 0; }
    //! Null for an index outside [0, size()).
    T operator[](s32 i) const
    {
        if (i < 0 || i >= Count)
            return T();
        return T(Image, First + static_cast<u32>(i) * T::Size);
    }
    u32 getFirstOffset() const { return First; }

private:
    File* Image = nullptr;
    u32 First = 0;
    s32 Count = 0;
};

} // namespace res
} // namespace duz
