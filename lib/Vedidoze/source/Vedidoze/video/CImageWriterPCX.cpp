/*
 * Claims names containing ".pcx" but writes nothing: writeImage logs a warning and returns false
 * without touching the file or the image, so a caller sees an ordinary failed write.
 */
#include "video/CImageWriterPCX.h"

#include "core/DuzAlloc.h"
#include "os/os.h"

#include <cstring>

namespace duz
{
namespace video
{

bool CImageWriterPCX::isAWriteableFileExtension(const c8* fileName) const
{
    return fileName && (std::strstr(fileName, ".pcx"));
}

bool CImageWriterPCX::writeImage(io::IWriteFile* file, IImage* image, u32 param) const
{
    (void)file;
    (void)image;
    (void)param;
    os::Printer::log("PCX writer not yet implemented. Image not written.", ELL_WARNING);
    return false;
}

IImageWriter* createImageWriterPCX()
{
    return DUZ_NEW CImageWriterPCX();
}

} // namespace video
} // namespace duz
