/*
 * Turns an engine image into a PNG file through libpng. writeImage checks the colour format and
 * size, converts the locked pixels into one packed buffer of 8-bit channels, builds a table of row
 * pointers over it and passes the table and the file to encodePng. libpng calls back into
 * pngWriteToFile for its output and into pngWriterFatalError on an error, which jumps back into
 * encodePng. The buffers and the libpng structures stay with writeImage, which frees them whether
 * or not the encoding worked.
 */
#include "video/CImageWriterPNG.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/CColorConverter.h"
#include "video/IImage.h"
#include "video/imageFileUtil.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace duz
{
namespace video
{

namespace
{

// libpng does not allow its error handler to return, so this leaves by longjmp to the setjmp in
// encodePng, which then returns false.
void pngWriterFatalError(png_structp png, png_const_charp message)
{
    os::Printer::log("PNG FATAL ERROR", message, ELL_ERROR);
    longjmp(png_jmpbuf(png), 1);
}

void pngWriteToFile(png_structp png, png_bytep data, png_size_t length)
{
    io::IWriteFile* file = static_cast<io::IWriteFile*>(png_get_io_ptr(png));
    // The length is checked first because the result of write is compared as s32, and a length
    // above 0x7FFFFFFF would not fit that type. A short write ends the encoding through png_error,
    // which does not return.
    if (length > 0x7FFFFFFF || file->write(data, static_cast<u32>(length)) != static_cast<s32>(length))
        png_error(png, "Write Error");
}

// The engine's files need no flushing; the library's default flush would
// take the file for a C stream.
void pngFlushNothing(png_structp png) { (void)png; }

// Encodes the converted rows; false after a library error. Kept apart so that
// no object with a destructor lives across the jump point.
bool encodePng(png_structp png, png_infop info, io::IWriteFile* file, u8** rows, u32 width, u32 height,
               int colorType, int transforms)
{
    // setjmp gives 0 when it is first called and 1 when pngWriterFatalError jumps here, so it has
    // to stand before the libpng calls below that can fail.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, file, pngWriteToFile, pngFlushNothing);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, transforms, nullptr);
    return true;
}

} // namespace

bool CImageWriterPNG::isAWriteableFileExtension(const c8* fileName) const
{
    return fileName && (std::strstr(fileName, ".png") || std::strstr(fileName, ".PNG"));
}

bool CImageWriterPNG::writeImage(io::IWriteFile* file, IImage* image, u32 param) const
{
    (void)param;
    if (!file || !image)
        return false;

    const ECOLOR_FORMAT format = image->getColorFormat();
    if (format != ECF_A1R5G5B5 && format != ECF_R5G6B5 && format != ECF_R8G8B8 && format != ECF_A8R8G8B8)
    {
        os::Printer::log("PNGWriter: unsupported image format\n", file->getFileName(), ELL_ERROR);
        return false;
    }
    const core::dimension2d<s32> size = image->getDimension();
    if (size.Width <= 0 || size.Height <= 0)
    {
        os::Printer::log("PNGWriter: image size out of range\n", file->getFileName(), ELL_ERROR);
        return false;
    }
    const u32 width = static_cast<u32>(size.Width);
    const u32 height = static_cast<u32>(size.Height);
    const bool alpha = format == ECF_A1R5G5B5 || format == ECF_A8R8G8B8;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngWriterFatalError, nullptr);
    if (!png)
    {
        os::Printer::log("PNGWriter: Internal PNG create write struct failure\n", file->getFileName(), ELL_ERROR);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        os::Printer::log("PNGWriter: Internal PNG create info struct failure\n", file->getFileName(), ELL_ERROR);
        png_destroy_write_struct(&png, nullptr);
        return false;
    }

    // Rows are packed without padding: an RGB row of 100 pixels takes 300 bytes and one with alpha
    // 400. The u64 keeps the product with the height from wrapping at 32 bits.
    const u64 lineWidth = static_cast<u64>(width) * (alpha ? 4 : 3);
    u8* buffer = imagefile::allocPixels(lineWidth * height);
    if (!buffer)
    {
        os::Printer::log("PNGWriter: Internal PNG create image failure\n", file->getFileName(), ELL_ERROR);
        png_destroy_write_struct(&png, &info);
        return false;
    }

    const void* pixels = image->lock();
    if (!pixels)
    {
        delete[] buffer;
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const int count = size.Width * size.Height;
    switch (format)
    {
    case ECF_R8G8B8:
        CColorConverter::convert_R8G8B8toR8G8B8(pixels, count, buffer);
        break;
    case ECF_A8R8G8B8:
        CColorConverter::convert_A8R8G8B8toA8R8G8B8(pixels, count, buffer);
        break;
    case ECF_R5G6B5:
        CColorConverter::convert_R5G6B5toR8G8B8(pixels, count, buffer);
        break;
    // The format check above leaves just A1R5G5B5 for this branch.
    default:
        CColorConverter::convert_A1R5G5B5toA8R8G8B8(pixels, count, buffer);
        break;
    }
    // The encoder reads the converted copy, so the image need not stay locked while the file is
    // written.
    image->unlock();

    u8** rows = DUZ_NEW u8*[height];
    if (!rows)
    {
        os::Printer::log("PNGWriter: Internal PNG create row pointers failure\n", file->getFileName(), ELL_ERROR);
        delete[] buffer;
        png_destroy_write_struct(&png, &info);
        return false;
    }
    for (u32 y = 0; y < height; ++y)
        rows[y] = buffer + y * lineWidth;

    // A8R8G8B8 words lie blue first in memory; the file wants red first.
    const bool written = encodePng(png, info, file, rows, width, height,
                                   alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                                   alpha ? PNG_TRANSFORM_BGR : PNG_TRANSFORM_IDENTITY);
    // Reached after a libpng error too, since encodePng turns the jump into a plain false.
    delete[] rows;
    delete[] buffer;
    png_destroy_write_struct(&png, &info);
    return written;
}

IImageWriter* createImageWriterPNG()
{
    return DUZ_NEW CImageWriterPNG();
}

} // namespace video
} // namespace duz
