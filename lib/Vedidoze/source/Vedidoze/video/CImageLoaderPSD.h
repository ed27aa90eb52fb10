// Loader of PSD files: 8-bit RGB documents, raw or run-length, of which the
// merged image is read (red, green, blue and, where the file has it, alpha).
#pragma once

#include "video/IImageLoader.h"

namespace duz
{
namespace video
{

class CImageLoaderPSD : public IImageLoader
{
public:
    // True when the name contains ".psd" or ".PSD".
    bool isALoadableFileExtension(const c8* fileName) const override;
    // True when the file starts with "8BPS".
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    IImage* loadImage(io::IReadFile* file) const override;
};

IImageLoader* createImageLoaderPSD();

} // namespace video
} // namespace duz
