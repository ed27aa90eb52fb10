/*
 * Claims names containing ".psd" or ".PSD" but writes nothing: writeImage logs a warning and
 * returns false without touching the file or the image, so a caller sees an ordinary failed write.
 */
#include "video/CImageWriterPSD.h"

#include "core/DuzAlloc.h"
#include "os/os.h"

#include <cstring>

namespace duz
{
namespace video
{

bool CImageWriterPSD::isAWriteableFileExtension(const c8* fileName) const
{
    return fileName && (std::strstr(fileName, ".psd") || std::strstr(fileName, ".PSD"));
}

bool CImageWriterPSD::writeImage(io::IWriteFile* file, IImage* image, u32 param) const
{
    (void)file;
    (void)image;
    (void)param;
    os::Printer::log("PSD writer not yet implemented. Image not written.", ELL_WARNING);
    return false;
}

IImageWriter* createImageWriterPSD()
{
    return DUZ_NEW CImageWriterPSD();
}

} // namespace video
} // namespace duz
