// Loader of PCX files: run-length images of 8 bits per pixel with the
// 256-colour palette at the end of the file, or of 24 bits per pixel.
#pragma once

#include "video/IImageLoader.h"

namespace duz
{
namespace video
{

class CImageLoaderPCX : public IImageLoader
{
public:
    // True when the name contains ".PCX" or ".pcx".
    bool isALoadableFileExtension(const c8* fileName) const override;
    // True when the first byte is 10.
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    IImage* loadImage(io::IReadFile* file) const override;
};

IImageLoader* createImageLoaderPCX();

} // namespace video
} // namespace duz
