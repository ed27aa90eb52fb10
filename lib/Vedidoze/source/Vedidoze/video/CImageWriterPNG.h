// Writer of PNG files through libpng: RGB, or RGB with alpha for images that have alpha.
#pragma once

#include "video/IImageWriter.h"

namespace duz
{
namespace video
{

class CImageWriterPNG : public IImageWriter
{
public:
    bool isAWriteableFileExtension(const c8* fileName) const override;
    bool writeImage(io::IWriteFile* file, IImage* image, u32 param) const override;
};

IImageWriter* createImageWriterPNG();

} // namespace video
} // namespace duz
