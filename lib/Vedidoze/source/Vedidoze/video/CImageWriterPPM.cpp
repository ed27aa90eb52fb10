/*
 * Writes an image as plain-text PPM: the P3 header with the size and the maximum value 255, then
 * red, green and blue of each pixel as decimal numbers, row by row. The text goes out through
 * ppmWriteText, and the first failed write ends the job with false.
 */
#include "video/CImageWriterPPM.h"

#include "core/DuzAlloc.h"
#include "video/IImage.h"
#include "video/imageFileUtil.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace duz
{
namespace video
{

namespace
{
// Formats one piece of text into the 70-byte buffer and writes it.
__attribute__((format(printf, 2, 3))) bool ppmWriteText(io::IWriteFile* file, const char* format, ...)
{
    char text[70];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // vsnprintf returns the full length wanted, so 70 or more means the text was cut; nothing is
    // written then.
    if (length < 0 || length >= static_cast<int>(sizeof(text)))
        return false;
    return imagefile::writeExact(file, text, static_cast<u32>(length));
}
} // namespace

bool CImageWriterPPM::isAWriteableFileExtension(const c8* fileName) const
{
    return fileName && std::strstr(fileName, ".ppm");
}

bool CImageWriterPPM::writeImage(io::IWriteFile* file, IImage* image, u32 param) const
{
    (void)param;
    if (!file || !image)
        return false;
    const core::dimension2d<s32> size = image->getDimension();
    if (!ppmWriteText(file, "P3\n") || !ppmWriteText(file, "%d %d\n", size.Width, size.Height) ||
        !ppmWriteText(file, "255\n"))
        return false;

    u32 n = 0;
    for (s32 y = 0; y < size.Height; ++y)
    {
        for (s32 x = 0; x < size.Width; ++x, ++n)
        {
            const SColor c = image->getPixel(static_cast<u32>(x), static_cast<u32>(y));
            // Three padded numbers take 11 characters, so five pixels with four double spaces and
            // a newline make 64. n runs on across rows, so the line breaks need not fall at row
            // ends.
            if (!ppmWriteText(file, "%.3u %.3u %.3u%s", c.getRed(), c.getGreen(), c.getBlue(),
                           (n % 5 == 4) ? "\n" : "  "))
                return false;
        }
    }
    return true;
}

IImageWriter* createImageWriterPPM()
{
    return DUZ_NEW CImageWriterPPM();
}

} // namespace video
} // namespace duz
