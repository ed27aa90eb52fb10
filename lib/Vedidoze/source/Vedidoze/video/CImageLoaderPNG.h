// Loader of PNG files through libpng: every colour type and bit depth comes
// out as 8-bit RGB, or as A8R8G8B8 when the file has alpha or transparency.
#pragma once

#include "video/IImageLoader.h"

namespace duz
{
namespace video
{

class CImageLoaderPng : public IImageLoader
{
public:
    // True when the name's text from its last "." is ".png" or ".PNG".
    bool isALoadableFileExtension(const c8* fileName) const override;
    // True when the file starts with the PNG signature.
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    IImage* loadImage(io::IReadFile* file) const override;
};

IImageLoader* createImageLoaderPNG();

} // namespace video
} // namespace duz
