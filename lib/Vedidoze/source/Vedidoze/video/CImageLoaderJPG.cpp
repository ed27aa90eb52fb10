#include "video/CImageLoaderJPG.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/CImage.h"
#include "video/imageFileUtil.h"
#include "video/jpegErrors.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

// The library's system-dependent memory interface, routed through the
// engine's allocation functions. There is no backing store: the whole image
// is decoded in memory, within a budget (jpeg_mem_available, at the end).
struct backing_store_struct;

extern "C" {

void* jpeg_get_small(j_common_ptr cinfo, size_t sizeofobject)
{
    (void)cinfo;
    return duz_malloc(sizeofobject);
}

void jpeg_free_small(j_common_ptr cinfo, void* object, size_t sizeofobject)
{
    (void)cinfo;
    (void)sizeofobject;
    duz_free(object);
}

void* jpeg_get_large(j_common_ptr cinfo, size_t sizeofobject)
{
    (void)cinfo;
    return duz_malloc(sizeofobject);
}

void jpeg_free_large(j_common_ptr cinfo, void* object, size_t sizeofobject)
{
    (void)cinfo;
    (void)sizeofobject;
    duz_free(object);
}

void jpeg_open_backing_store(j_common_ptr cinfo, backing_store_struct* info, long total_bytes_needed)
{
    (void)info;
    (void)total_bytes_needed;
    ERREXIT(cinfo, JERR_NO_BACKING_STORE);
}

long jpeg_mem_init(j_common_ptr cinfo)
{
    (void)cinfo;
    return 0;
}

void jpeg_mem_term(j_common_ptr cinfo)
{
    (void)cinfo;
}

} // extern "C"

namespace duz
{
namespace video
{

namespace
{

// The shared error manager with what the library may hold at once while
// this loader decodes: the image cap less the output image, so that a decode
// as a whole stays within the cap.
struct JpegLoaderErrors
{
    jpegerror::Manager manager;
    size_t libraryBudget;
};

// The shared error exit under a name of the loader's own, by which the
// memory back end tells the loader's decoders from the writer's encoders.
void jpegLoaderErrorExit(j_common_ptr cinfo)
{
    jpegerror::errorExit(cinfo);
}

void jpegInitSource(j_decompress_ptr cinfo) { (void)cinfo; }

// The whole file is in the buffer, so asking for more means the data ended
// early. As the library's own memory source does, a warning is raised and an
// end-of-image marker handed over, so the decoder stops cleanly with what it
// has instead of reading past the block.
boolean jpegFillInputBuffer(j_decompress_ptr cinfo)
{
    static const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = endOfImage;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void jpegSkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = cinfo->src;
    size_t n = static_cast<size_t>(count);
    if (n > src->bytes_in_buffer)
        n = src->bytes_in_buffer;
    src->next_input_byte += n;
    src->bytes_in_buffer -= n;
}

void jpegTermSource(j_decompress_ptr cinfo) { (void)cinfo; }

// Decodes the block into a new R8G8B8 image; null after a library error.
// Kept apart so that no object with a destructor lives across the jump.
IImage* decodeJpeg(const u8* block, u32 size, io::IReadFile* file)
{
    jpeg_decompress_struct cinfo;
    JpegLoaderErrors errors;
    u8* volatile output = nullptr;
    u8** volatile rows = nullptr;

    cinfo.err = jpeg_std_error(&errors.manager.pub);
    errors.manager.pub.error_exit = jpegLoaderErrorExit;
    errors.manager.pub.output_message = jpegerror::outputMessage;
    errors.libraryBudget = static_cast<size_t>(imagefile::maxImageBytes());
    if (setjmp(errors.manager.setjmpBuffer))
    {
        jpeg_destroy_decompress(&cinfo);
        delete[] rows;
        delete[] output;
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);

    jpeg_source_mgr source;
    source.init_source = jpegInitSource;
    source.fill_input_buffer = jpegFillInputBuffer;
    source.skip_input_data = jpegSkipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = jpegTermSource;
    source.next_input_byte = block;
    source.bytes_in_buffer = size;
    cinfo.src = &source;

    jpeg_read_header(&cinfo, TRUE);
    // A header may claim any size; it is bounded before the decoder sets up.
    if (!imagefile::checkImageSize(cinfo.image_width, cinfo.image_height, 3, "JPEG", file))
    {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    // A file with several scans keeps every coefficient of the frame (two
    // bytes per sample of each component) besides the output: a header of a
    // few bytes claiming a tall frame would cost hundreds of megabytes. The
    // library's arrays must fit in what the output leaves of the cap; a frame
    // that needs more ends as a library error before they are allocated.
    errors.libraryBudget = static_cast<size_t>(
        imagefile::maxImageBytes() - static_cast<u64>(cinfo.image_width) * cinfo.image_height * 3);
    cinfo.out_color_space = JCS_RGB;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.out_color_components = 3;
    jpeg_start_decompress(&cinfo);

    // The row span and the block are sized in 64 bits and bounded before
    // anything is allocated.
    const u64 width = cinfo.output_width;
    const u64 height = cinfo.output_height;
    if (cinfo.output_components != 3 || !imagefile::checkImageSize(static_cast<s64>(width), static_cast<s64>(height), 3, "JPEG", file))
    {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    const u64 span = width * 3;
    output = imagefile::allocPixels(span * height);
    rows = DUZ_NEW u8*[static_cast<size_t>(height)];
    if (!output || !rows)
    {
        imagefile::logFileError("JPEG: out of memory", file);
        jpeg_destroy_decompress(&cinfo);
        delete[] rows;
        delete[] output;
        return nullptr;
    }
    for (u64 y = 0; y < height; ++y)
        rows[y] = output + y * span;

    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, &rows[cinfo.output_scanline], cinfo.output_height - cinfo.output_scanline);

    delete[] rows;
    rows = nullptr;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return imagefile::adoptPixels(ECF_R8G8B8, static_cast<s32>(width), static_cast<s32>(height), output);
}

} // namespace

bool CImageLoaderJPG::isALoadableFileExtension(const c8* fileName) const
{
    return fileName && (std::strstr(fileName, ".jpg") || std::strstr(fileName, ".JPG"));
}

bool CImageLoaderJPG::isALoadableFileFormat(io::IReadFile* file) const
{
    if (!file)
        return false;
    u8 head[10];
    if (!imagefile::readExact(file, head, 10))
        return false;
    return std::memcmp(head + 6, "JFIF", 4) == 0 || std::memcmp(head + 6, "FIFJ", 4) == 0;
}

IImage* CImageLoaderJPG::loadImage(io::IReadFile* file) const
{
    if (!file)
        return nullptr;

    const s64 size = imagefile::remaining(file);
    imagefile::ScopedBytes block(imagefile::allocPixels(static_cast<u64>(size)));
    if (!block.get() || !imagefile::readExact(file, block.get(), static_cast<u64>(size)))
    {
        imagefile::logFileError("JPEG file could not be read", file);
        return nullptr;
    }
    return decodeJpeg(block.get(), static_cast<u32>(size), file);
}

IImageLoader* createImageLoaderJPG()
{
    return DUZ_NEW CImageLoaderJPG();
}

} // namespace video
} // namespace duz

extern "C" size_t jpeg_mem_available(j_common_ptr cinfo, size_t min_bytes_needed, size_t max_bytes_needed,
                                     size_t already_allocated)
{
    (void)min_bytes_needed;
    // Decoders of this loader (known by their error handler) get what is
    // left of their budget; anything else using the library, such as the
    // image writer, gets all it asks for.
    if (!cinfo->err || cinfo->err->error_exit != duz::video::jpegLoaderErrorExit)
        return max_bytes_needed;
    const size_t budget = reinterpret_cast<const duz::video::JpegLoaderErrors*>(cinfo->err)->libraryBudget;
    if (already_allocated >= budget)
        return 0;
    const size_t left = budget - already_allocated;
    return max_bytes_needed < left ? max_bytes_needed : left;
}
