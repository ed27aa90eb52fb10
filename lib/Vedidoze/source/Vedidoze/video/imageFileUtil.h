// Small helpers shared by the image loaders and writers: byte-order reads of
// header fields, exact reads and bounded skips over a read file, the size
// limits every loader applies before it allocates, and the buffers the images
// adopt.
//
// Image files are hostile input: every count, length and offset taken from
// one is checked against the bytes present before it is used, and sizes are
// computed in 64 bits.
#pragma once

#include "core/byteOrder.h"
#include "core/duzTypes.h"
#include "io/IReadFile.h"
#include "io/IWriteFile.h"
#include "video/EColorFormat.h"

namespace duz
{
namespace video
{
class IImage;

namespace imagefile
{

// The largest image a loader makes: by default 2^28 bytes of pixels, each
// side at most 32768 pixels. Real images of this engine are far smaller;
// anything larger is taken for a lying header.
const u64 DefaultMaxImageBytes = u64(1) << 28;
const s64 MaxImageSide = 32768;
u64 maxImageBytes();
// Changes the cap for every loader (one thread). The fuzz targets lower it:
// a small run-length file can legally describe an image at the cap, whose
// decoding under the sanitizers takes seconds and hides real hangs.
void setMaxImageBytes(u64 bytes);

using core::be16;
using core::be32;
using core::le16;
using core::le32;

inline void putLe16(u8* p, u32 v)
{
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
inline void putLe32(u8* p, u32 v)
{
    putLe16(p, v & 0xFFFF);
    putLe16(p + 2, v >> 16);
}

// Reads exactly count bytes; false when fewer came.
bool readExact(io::IReadFile* file, void* buffer, u64 count);

// Bytes from the current position to the end of the file (0 past the end).
s64 remaining(io::IReadFile* file);

// Moves count bytes forward when that many are present; false otherwise
// (the position is then unchanged).
bool skip(io::IReadFile* file, s64 count);

// True when width and height are positive, each side is at most
// MaxImageSide and width × height × bytesPerPixel is at most MaxImageBytes.
// Otherwise logs "<format>: image size out of range" with the file's name.
bool checkImageSize(s64 width, s64 height, u32 bytesPerPixel, const c8* format, io::IReadFile* file);

// A buffer of count bytes that an image can adopt (freed with array delete);
// null when count is 0, above MaxImageBytes or the heap is exhausted.
u8* allocPixels(u64 count);

// Owns a buffer from allocPixels until released; frees it otherwise.
class ScopedBytes
{
public:
    explicit ScopedBytes(u8* bytes = nullptr) : Bytes(bytes) {}
    ~ScopedBytes() { delete[] Bytes; }
    ScopedBytes(const ScopedBytes&) = delete;
    ScopedBytes& operator=(const ScopedBytes&) = delete;

    u8* get() const { return Bytes; }
    u8* release()
    {
        u8* b = Bytes;
        Bytes = nullptr;
        return b;
    }
    void reset(u8* bytes)
    {
        delete[] Bytes;
        Bytes = bytes;
    }

private:
    u8* Bytes;
};

// An image of the given format and size that adopts pixels (from
// allocPixels); frees them and gives null when the image cannot be made.
IImage* adoptPixels(ECOLOR_FORMAT format, s32 width, s32 height, u8* pixels);

// Logs message with the file's name at the error level.
void logFileError(const c8* message, io::IReadFile* file);

// Writes exactly count bytes; false on a short write.
bool writeExact(io::IWriteFile* file, const void* buffer, u32 count);

// One row of 24-bit pixels turned blue first (the writers' row converter for
// R8G8B8 images).
void convertRowToBlueFirst(const void* src, int count, void* dst);

} // namespace imagefile
} // namespace video
} // namespace duz
