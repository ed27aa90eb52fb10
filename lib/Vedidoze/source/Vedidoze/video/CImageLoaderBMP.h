// Loader of Windows bitmap files: 1, 4, 8, 16, 24 and 32 bits per pixel,
// uncompressed or run-length (RLE8, RLE4), bottom-up or top-down.
#pragma once

#include "video/IImageLoader.h"

namespace duz
{
namespace video
{

class CImageLoaderBMP : public IImageLoader
{
public:
    // True when the name contains ".bmp" or ".BMP".
    bool isALoadableFileExtension(const c8* fileName) const override;
    // True when the file starts with "BM".
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    IImage* loadImage(io::IReadFile* file) const override;

    // Run-length unpacking into rows of rowBytes bytes (height rows), as the
    // format's escapes direct; stops at the end of either buffer. Out is
    // cleared first. Public for the tests of the escapes.
    static void decompress8BitRLE(const u8* in, u64 inSize, u8* out, u64 rowBytes, u64 height);
    static void decompress4BitRLE(const u8* in, u64 inSize, u8* out, u64 rowBytes, u64 height);
};

IImageLoader* createImageLoaderBMP();

} // namespace video
} // namespace duz
