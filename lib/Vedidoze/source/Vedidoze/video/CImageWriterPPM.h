// Writer of ASCII pixmaps ("P3").
#pragma once

#include "video/IImageWriter.h"

namespace duz
{
namespace video
{

class CImageWriterPPM : public IImageWriter
{
public:
    bool isAWriteableFileExtension(const c8* fileName) const override;
    bool writeImage(io::IWriteFile* file, IImage* image, u32 param) const override;
};

IImageWriter* createImageWriterPPM();

} // namespace video
} // namespace duz
