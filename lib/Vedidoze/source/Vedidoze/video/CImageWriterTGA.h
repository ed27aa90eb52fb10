// Writer of TGA files: uncompressed true colour, top row first, with the footer.
#pragma once

#include "video/IImageWriter.h"

namespace duz
{
namespace video
{

class CImageWriterTGA : public IImageWriter
{
public:
    bool isAWriteableFileExtension(const c8* fileName) const override;
    bool writeImage(io::IWriteFile* file, IImage* image, u32 param) const override;
};

IImageWriter* createImageWriterTGA();

} // namespace video
} // namespace duz
