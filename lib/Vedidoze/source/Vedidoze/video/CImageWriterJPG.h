// Writer of JPEG files through libjpeg, with the quality taken from the parameter (75 when it is 0).
#pragma once

#include "video/IImageWriter.h"

namespace duz
{
namespace video
{

class CImageWriterJPG : public IImageWriter
{
public:
    bool isAWriteableFileExtension(const c8* fileName) const override;
    bool writeImage(io::IWriteFile* file, IImage* image, u32 param) const override;
};

IImageWriter* createImageWriterJPG();

} // namespace video
} // namespace duz
