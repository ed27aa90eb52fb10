// Writer of 24-bit uncompressed Windows bitmaps, bottom row first.
#pragma once

#include "video/IImageWriter.h"

namespace duz
{
namespace video
{

class CImageWriterBMP : public IImageWriter
{
public:
    bool isAWriteableFileExtension(const c8* fileName) const override;
    bool writeImage(io::IWriteFile* file, IImage* image, u32 param) const override;
};

IImageWriter* createImageWriterBMP();

} // namespace video
} // namespace duz
