// Loader of JPEG files through libjpeg: every image comes out as R8G8B8
// (grey images with equal red, green and blue).
#pragma once

#include "video/IImageLoader.h"

namespace duz
{
namespace video
{

class CImageLoaderJPG : public IImageLoader
{
public:
    // True when the name contains ".jpg" or ".JPG".
    bool isALoadableFileExtension(const c8* fileName) const override;
    // True when the bytes at offset 6 are "JFIF" (or the same reversed).
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    IImage* loadImage(io::IReadFile* file) const override;
};

IImageLoader* createImageLoaderJPG();

} // namespace video
} // namespace duz
