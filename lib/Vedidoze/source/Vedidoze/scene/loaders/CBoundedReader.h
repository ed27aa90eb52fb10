// Field-by-field reading of a mesh file for the loaders: every read and
// every allocation a loader sizes from the file is checked against the bytes
// that are still there first, in 64 bits, so a lying count or length ends
// the load with a clear failure instead of a read past the end.
//
// A file held in memory is read where it lies; any other file is read in
// blocks of up to 64 KiB and the fields are taken from there, so a loader's
// thousands of 2- and 4-byte fields cost a copy each rather than a seek and
// a read of the file each.
#pragma once

#include "core/byteOrder.h"
#include "core/duzTypes.h"
#include "io/IReadFile.h"

#include <cstring>
#include <vector>

namespace duz
{
namespace scene
{

class CBoundedReader
{
public:
    //! Reads from the file's current position up to its size. The file
    //! stays owned by the caller.
    explicit CBoundedReader(io::IReadFile* file, bool bigEndian = false)
        : File(file), BigEndian(bigEndian), Start(0), Pos(0), End(0), Failed(file == nullptr)
    {
        if (File)
        {
            Start = File->getPos() < 0 ? 0 : File->getPos();
            const s64 size = File->getSize();
            End = size > Start ? size : Start;
            Pos = Start;
            if (File->isAllInMemory())
                if (const void* bytes = File->getBuffer())
                {
                    Bytes = static_cast<const u8*>(bytes);
                    BytesStart = 0;
                    BytesEnd = End;
                    Moved = true;
                }
        }
    }

    //! Leaves the file where the reading stopped, as reading it field by
    //! field would have.
    ~CBoundedReader()
    {
        if (File && Moved && Pos <= 0x7FFFFFFF && File->getPos() != Pos)
            File->seek(static_cast<s32>(Pos));
    }

    CBoundedReader(const CBoundedReader&) = delete;
    CBoundedReader& operator=(const CBoundedReader&) = delete;

    void setBigEndian(bool on) { BigEndian = on; }

    //! Absolute position in the file.
    s64 tell() const { return Pos; }
    s64 size() const { return End; }
    s64 remaining() const { return End - Pos; }
    bool atEnd() const { return Pos >= End; }
    //! True once any read or seek was refused; it stays set.
    bool failed() const { return Failed; }

    //! Whether count records of recordSize bytes are still there; false
    //! (without failing) for a negative count or an overflow.
    bool canRead(s64 count, s64 recordSize = 1) const
    {
        if (count < 0 || recordSize < 0)
            return false;
        if (recordSize != 0 && count > remaining() / recordSize)
            return false;
        return true;
    }

    //! Copies count bytes, or fails and leaves the target untouched.
    bool readBytes(void* target, s64 count)
    {
        if (const u8* at = take(count))
        {
            std::memcpy(target, at, static_cast<size_t>(count));
            return true;
        }
        if (Failed || !canRead(count))
            return fail();
        if (count == 0)
            return true;
        return readFromFile(target, count);
    }

    bool skip(s64 count)
    {
        if (Failed || !canRead(count))
            return fail();
        Pos += count;
        return true;
    }

    //! Moves to an absolute position between the start and the end.
    bool seek(s64 position)
    {
        if (Failed || position < Start || position > End)
            return fail();
        Pos = position;
        return true;
    }

    bool readU8(u8& out)
    {
        const u8* b = field(1);
        if (!b)
            return false;
        out = *b;
        return true;
    }

    bool readU16(u16& out)
    {
        const u8* b = field(2);
        if (!b)
            return false;
        out = BigEndian ? core::be16(b) : core::le16(b);
        return true;
    }

    bool readU32(u32& out)
    {
        const u8* b = field(4);
        if (!b)
            return false;
        out = BigEndian ? core::be32(b) : core::le32(b);
        return true;
    }


    bool readS16(s16& out)
    {
        u16 v;
        if (!readU16(v))
            return false;
        out = static_cast<s16>(v);
        return true;
    }

    bool readS32(s32& out)
    {
        u32 v;
        if (!readU32(v))
            return false;
        out = static_cast<s32>(v);
        return true;
    }

    bool readF32(f32& out)
    {
        u32 v;
        if (!readU32(v))
            return false;
        std::memcpy(&out, &v, 4);
        return true;
    }

    //! A fixed-width text field, cut at its first zero byte.
    template <class String>
    bool readFixedString(String& out, s64 width)
    {
        out = "";
        for (s64 i = 0; i < width; ++i)
        {
            u8 c;
            if (!readU8(c))
                return false;
            if (c == 0)
                return skip(width - i - 1);
            out.append(static_cast<char>(c));
        }
        return true;
    }

    //! Text up to and including a zero byte, or to the given end position;
    //! false when neither comes before the end.
    template <class String>
    bool readZeroTerminated(String& out, s64 limit = -1)
    {
        out = "";
        const s64 stop = (limit < 0 || limit > End) ? End : limit;
        while (Pos < stop)
        {
            u8 c;
            if (!readU8(c))
                return false;
            if (c == 0)
                return true;
            out.append(static_cast<char>(c));
        }
        return fail();
    }

private:
    // Bytes of the file read at a time; reads at least this long go
    // straight to their target.
    static const s64 BlockSize = 64 * 1024;

    bool fail()
    {
        Failed = true;
        return false;
    }

    // The next count bytes where they lie in memory, passed over; null when
    // they are not all at hand (or reading has failed), nothing passed.
    const u8* take(s64 count)
    {
        if (Failed || Pos < BytesStart || count > BytesEnd - Pos || count <= 0)
            return nullptr;
        const u8* at = Bytes + (Pos - BytesStart);
        Pos += count;
        return at;
    }

    // A field of at most 8 bytes: in place when it is at hand, else read
    // from the file into Field.
    const u8* field(s64 count)
    {
        if (const u8* at = take(count))
            return at;
        return readBytes(Field, count) ? Field : nullptr;
    }

    // A read the bytes at hand do not hold: the block moves to the read
    // position (the file's own position is not trusted, other code may move
    // it), or a long read goes to its target directly. count is known to be
    // there by the file's size.
    bool readFromFile(void* target, s64 count)
    {
        if (File->getPos() != Pos && (Pos > 0x7FFFFFFF || !File->seek(static_cast<s32>(Pos))))
            return fail();
        Moved = true;
        if (count >= BlockSize)
        {
            if (File->read(target, static_cast<u32>(count)) != static_cast<s32>(count))
                return fail();
            Pos += count;
            return true;
        }
        const s64 want = remaining() < BlockSize ? remaining() : BlockSize;
        if (Block.size() < static_cast<size_t>(want))
            Block.resize(static_cast<size_t>(want));
        const s32 got = File->read(Block.data(), static_cast<u32>(want));
        Bytes = Block.data();
        BytesStart = Pos;
        BytesEnd = Pos + (got > 0 ? got : 0);
        if (got < count)
            return fail();
        std::memcpy(target, Bytes, static_cast<size_t>(count));
        Pos += count;
        return true;
    }

    io::IReadFile* File;
    bool BigEndian;
    s64 Start;
    s64 Pos;
    s64 End;
    bool Failed;
    //! Whether the file's position may differ from where reading stopped.
    bool Moved = false;
    //! The bytes of the file from BytesStart up to BytesEnd: the file's own
    //! memory, or Block.
    const u8* Bytes = nullptr;
    s64 BytesStart = 0;
    s64 BytesEnd = 0;
    std::vector<u8> Block;
    u8 Field[8];
};

} // namespace scene
} // namespace duz
