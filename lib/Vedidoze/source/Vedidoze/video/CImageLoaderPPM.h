// Loader of the portable bitmap, grey map and pixmap files, in their ASCII
// ("P1" to "P3") and binary ("P4" to "P6") forms.
#pragma once

#include "video/IImageLoader.h"

namespace duz
{
namespace video
{

class CImageLoaderPPM : public IImageLoader
{
public:
    // True when the name contains ".ppm", ".pgm" or ".pbm".
    bool isALoadableFileExtension(const c8* fileName) const override;
    // True when the file starts with "P" and a digit from 1 to 6.
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    IImage* loadImage(io::IReadFile* file) const override;
};

IImageLoader* createImageLoaderPPM();

} // namespace video
} // namespace duz
