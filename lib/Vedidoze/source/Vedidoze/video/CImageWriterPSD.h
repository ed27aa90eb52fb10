// Writer for PSD names: it cannot write the format and says so.
#pragma once

#include "video/IImageWriter.h"

namespace duz
{
namespace video
{

class CImageWriterPSD : public IImageWriter
{
public:
    bool isAWriteableFileExtension(const c8* fileName) const override;
    bool writeImage(io::IWriteFile* file, IImage* image, u32 param) const override;
};

IImageWriter* createImageWriterPSD();

} // namespace video
} // namespace duz
