// Writer for PCX names: it cannot write the format and says so.
#pragma once

#include "video/IImageWriter.h"

namespace duz
{
namespace video
{

class CImageWriterPCX : public IImageWriter
{
public:
    bool isAWriteableFileExtension(const c8* fileName) const override;
    bool writeImage(io::IWriteFile* file, IImage* image, u32 param) const override;
};

IImageWriter* createImageWriterPCX();

} // namespace video
} // namespace duz
