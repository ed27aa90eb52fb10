// Loader of TGA files: uncompressed and run-length true-colour images of 16,
// 24 and 32 bits per pixel, stored top or bottom row first.
#pragma once

#include "video/IImageLoader.h"

namespace duz
{
namespace video
{

class CImageLoaderTGA : public IImageLoader
{
public:
    // True when the name contains ".tga" or ".TGA".
    bool isALoadableFileExtension(const c8* fileName) const override;
    // True when the file ends in a TGA footer with its signature.
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    IImage* loadImage(io::IReadFile* file) const override;
};

IImageLoader* createImageLoaderTGA();

} // namespace video
} // namespace duz
