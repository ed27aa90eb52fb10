#include "video/CImageLoaderPNG.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/CImage.h"
#include "video/imageFileUtil.h"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace duz
{
namespace video
{

namespace
{

// The most libpng may allocate for one chunk (or inflate one compressed
// chunk into).
const png_alloc_size_t PngChunkMallocMax = 8u << 20;

// The library's allocations, none above PngChunkMallocMax. The struct made
// before these were set came from the C library's malloc, so these use the
// C library too.
png_voidp pngBoundedMalloc(png_structp png, png_alloc_size_t size)
{
    (void)png;
    return size <= PngChunkMallocMax ? std::malloc(static_cast<size_t>(size)) : nullptr;
}

void pngFree(png_structp png, png_voidp block)
{
    (void)png;
    std::free(block);
}

// libpng reports a fatal error here; the loader's jump point takes over.
void pngFatalError(png_structp png, png_const_charp message)
{
    os::Printer::log("PNG FATAL ERROR", message, ELL_ERROR);
    longjmp(png_jmpbuf(png), 1);
}

// The library's warnings go to the engine's log rather than to standard error.
void pngWarning(png_structp png, png_const_charp message)
{
    (void)png;
    os::Printer::log("PNG WARNING", message, ELL_WARNING);
}

// libpng's reads go through the engine's file; a short read is an error.
void pngReadFromFile(png_structp png, png_bytep data, png_size_t length)
{
    io::IReadFile* file = static_cast<io::IReadFile*>(png_get_io_ptr(png));
    if (length > 0x7FFFFFFF || file->read(data, static_cast<u32>(length)) != static_cast<s32>(length))
        png_error(png, "Read Error");
}

// Reads the image rows into a new image; null after a library error. Kept
// apart from loadImage so that no object with a destructor lives across the
// jump points.
IImage* decodePng(png_structp png, png_infop info, io::IReadFile* file)
{
    if (setjmp(png_jmpbuf(png)))
        return nullptr;

    png_set_read_fn(png, file, pngReadFromFile);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (bitDepth < 8)
    {
        if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_expand_gray_1_2_4_to_8(png);
        else
            png_set_packing(png);
    }
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (transparency)
        png_set_tRNS_to_alpha(png);
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Rows with alpha arrive blue, green, red, alpha: the A8R8G8B8 word.
    // The library takes its transformations before the update, so the
    // outcome of the ones above is foreseen here.
    if ((colorType & PNG_COLOR_MASK_ALPHA) || transparency)
        png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);

    const bool alpha = colorType == PNG_COLOR_TYPE_RGB_ALPHA;
    const u32 bpp = alpha ? 4 : 3;
    if (bitDepth != 8 || (colorType != PNG_COLOR_TYPE_RGB && !alpha) ||
        !imagefile::checkImageSize(width, height, bpp, "LOAD PNG", file) ||
        png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * bpp)
    {
        if (bitDepth != 8 || (colorType != PNG_COLOR_TYPE_RGB && !alpha))
            imagefile::logFileError("LOAD PNG: unexpected pixel layout after conversion\n", file);
        return nullptr;
    }

    u8* pixels = imagefile::allocPixels(static_cast<u64>(width) * height * bpp);
    IImage* image = imagefile::adoptPixels(alpha ? ECF_A8R8G8B8 : ECF_R8G8B8, static_cast<s32>(width),
                                           static_cast<s32>(height), pixels);
    if (!image)
    {
        imagefile::logFileError("LOAD PNG: Internal PNG create image struct failure\n", file);
        return nullptr;
    }
    u8** rows = DUZ_NEW u8*[height];
    if (!rows)
    {
        imagefile::logFileError("LOAD PNG: Internal PNG create row pointers failure\n", file);
        image->drop();
        return nullptr;
    }
    u8* data = static_cast<u8*>(image->lock());
    const u32 pitch = image->getPitch();
    for (u32 y = 0; y < height; ++y)
        rows[y] = data + static_cast<u64>(y) * pitch;

    if (setjmp(png_jmpbuf(png)))
    {
        delete[] rows;
        image->unlock();
        image->drop();
        return nullptr;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    delete[] rows;
    image->unlock();
    return image;
}

} // namespace

bool CImageLoaderPng::isALoadableFileExtension(const c8* fileName) const
{
    if (!fileName)
        return false;
    const c8* dot = std::strrchr(fileName, '.');
    return dot && (std::strcmp(dot, ".png") == 0 || std::strcmp(dot, ".PNG") == 0);
}

bool CImageLoaderPng::isALoadableFileFormat(io::IReadFile* file) const
{
    if (!file)
        return false;
    png_byte signature[8];
    return imagefile::readExact(file, signature, 8) && png_sig_cmp(signature, 0, 8) == 0;
}

IImage* CImageLoaderPng::loadImage(io::IReadFile* file) const
{
    if (!file)
        return nullptr;

    png_byte signature[8];
    if (!imagefile::readExact(file, signature, 8))
    {
        imagefile::logFileError("LOAD PNG: can't read file\n", file);
        return nullptr;
    }
    if (png_sig_cmp(signature, 0, 8) != 0)
    {
        imagefile::logFileError("LOAD PNG: not really a png\n", file);
        return nullptr;
    }

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFatalError, pngWarning);
    if (!png)
    {
        imagefile::logFileError("LOAD PNG: Internal PNG create read struct failure\n", file);
        return nullptr;
    }
    // Debian's libpng comes without limits of its own: an ancillary chunk
    // may claim up to 2^31 - 1 bytes, which the library allocates and clears
    // before it finds the file short. No chunk of a texture comes near a few
    // megabytes, the library's own buffers hold a few rows at most, and no
    // image may pass the loaders' own side limit. A refused chunk buffer
    // makes the library skip the chunk with a warning.
    png_set_mem_fn(png, nullptr, pngBoundedMalloc, pngFree);
    png_set_chunk_malloc_max(png, PngChunkMallocMax);
    png_set_user_limits(png, static_cast<png_uint_32>(imagefile::MaxImageSide),
                        static_cast<png_uint_32>(imagefile::MaxImageSide));
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        imagefile::logFileError("LOAD PNG: Internal PNG create info struct failure\n", file);
        png_destroy_read_struct(&png, nullptr, nullptr);
        return nullptr;
    }

    IImage* image = decodePng(png, info, file);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

IImageLoader* createImageLoaderPNG()
{
    return DUZ_NEW CImageLoaderPng();
}

} // namespace video
} // namespace duz
