/*
 * Compresses an image to JPEG through libjpeg, feeding it one RGB row at a time and sending its
 * output to an IWriteFile in blocks of up to 4096 bytes. writeImage chooses the row converter,
 * checks the size and locks the image; encodeJpeg then runs the library. The three destination
 * callbacks share the FileDestination reached through cinfo->dest. Errors raised in the library or
 * in a callback return to the setjmp point in encodeJpeg, which cleans up and reports false, so
 * writeImage still unlocks.
 */
#include "video/CImageWriterJPG.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/CColorConverter.h"
#include "video/IImage.h"
#include "video/imageFileUtil.h"
#include "video/jpegErrors.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace duz
{
namespace video
{

namespace
{

const u32 OutputBufferSize = 4096;

// The library's destination: its public fields, the file and a buffer.
struct FileDestination
{
    // Must stay the first member: the library knows just this part, and the callbacks cast its
    // address back to the whole FileDestination.
    jpeg_destination_mgr pub;
    io::IWriteFile* file;
    JOCTET buffer[OutputBufferSize];
};

// Called by jpeg_start_compress, before any output is produced.
void jpegInitDestination(j_compress_ptr cinfo)
{
    FileDestination* dest = reinterpret_cast<FileDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = OutputBufferSize;
}

// Called when the buffer is full. The whole buffer is written, whatever free_in_buffer says at
// that moment, and both fields are then reset for the next block.
boolean jpegEmptyOutputBuffer(j_compress_ptr cinfo)
{
    FileDestination* dest = reinterpret_cast<FileDestination*>(cinfo->dest);
    if (dest->file->write(dest->buffer, OutputBufferSize) != static_cast<s32>(OutputBufferSize))
        ERREXIT(cinfo, JERR_FILE_WRITE);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = OutputBufferSize;
    return TRUE;
}

// Called by jpeg_finish_compress to write the last, partly filled block: with 3000 bytes free,
// 1096 are written.
void jpegTermDestination(j_compress_ptr cinfo)
{
    FileDestination* dest = reinterpret_cast<FileDestination*>(cinfo->dest);
    const u32 count = OutputBufferSize - static_cast<u32>(dest->pub.free_in_buffer);
    if (count > 0 && dest->file->write(dest->buffer, count) != static_cast<s32>(count))
        ERREXIT(cinfo, JERR_FILE_WRITE);
}

typedef void (*RowConverter)(const void*, int, void*);

// Compresses the image; false after a library error or when the row buffer
// cannot be made. Kept apart so that no object with a destructor lives across
// the jump point.
bool encodeJpeg(io::IWriteFile* file, const u8* pixels, u32 pitch, s32 width, s32 height, RowConverter convert,
                int quality)
{
    jpeg_compress_struct cinfo;
    jpegerror::Manager errors;
    // Assigned after setjmp and read in the handler after a jump back; without volatile its value
    // there would be indeterminate. Null until allocated, so the handler can delete it at any
    // stage.
    u8* volatile row = nullptr;

    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = jpegerror::errorExit;
    errors.pub.output_message = jpegerror::outputMessage;
    // The jump point has to be set before the first library call that may fail,
    // jpeg_create_compress included.
    if (setjmp(errors.setjmpBuffer))
    {
        jpeg_destroy_compress(&cinfo);
        delete[] row;
        return false;
    }
    jpeg_create_compress(&cinfo);

    // Taken from the library's permanent pool, so jpeg_destroy_compress frees it and no delete is
    // needed.
    if (!cinfo.dest)
        cinfo.dest = static_cast<jpeg_destination_mgr*>((*cinfo.mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(FileDestination)));
    FileDestination* dest = reinterpret_cast<FileDestination*>(cinfo.dest);
    dest->pub.init_destination = jpegInitDestination;
    dest->pub.empty_output_buffer = jpegEmptyOutputBuffer;
    dest->pub.term_destination = jpegTermDestination;
    dest->file = file;

    // Size, component count and colour space must be set before jpeg_set_defaults, which derives
    // its settings from the input colour space. Quality comes after, as the defaults would
    // overwrite it.
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    row = DUZ_NEW u8[static_cast<size_t>(width) * 3];
    if (!row)
    {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    while (cinfo.next_scanline < cinfo.image_height)
    {
        // jpeg_write_scanlines advances next_scanline, which so serves both as row index and as
        // loop counter.
        convert(pixels + static_cast<u64>(cinfo.next_scanline) * pitch, width, row);
        JSAMPROW rowPointer = row;
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    // This flushes the last block and can still fail and jump back, so row is deleted afterwards;
    // freeing it earlier would make the handler delete it twice.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    delete[] row;
    return true;
}

} // namespace

bool CImageWriterJPG::isAWriteableFileExtension(const c8* fileName) const
{
    if (!fileName)
        return false;
    // Just the text from the last dot counts, in all lower or all upper case: "a.jpg.bak" and
    // "a.Jpg" are refused.
    const c8* dot = std::strrchr(fileName, '.');
    return dot && (std::strcmp(dot, ".jpg") == 0 || std::strcmp(dot, ".jpeg") == 0 || std::strcmp(dot, ".JPG") == 0 ||
                   std::strcmp(dot, ".JPEG") == 0);
}

bool CImageWriterJPG::writeImage(io::IWriteFile* file, IImage* image, u32 param) const
{
    if (!file || !image)
        return false;

    // Every format becomes 24-bit rows stored red, green, blue.
    RowConverter convert = nullptr;
    switch (image->getColorFormat())
    {
    case ECF_A1R5G5B5:
        convert = CColorConverter::convert_A1R5G5B5toR8G8B8;
        break;
    case ECF_R5G6B5:
        convert = CColorConverter::convert_R5G6B5toR8G8B8;
        break;
    case ECF_R8G8B8:
        convert = CColorConverter::convert_R8G8B8toR8G8B8;
        break;
    case ECF_A8R8G8B8:
        convert = CColorConverter::convert_A8R8G8B8toR8G8B8;
        break;
    default:
        return false;
    }

    const core::dimension2d<s32> size = image->getDimension();
    // Checked before the narrowing to JDIMENSION, and before the image is locked.
    if (size.Width <= 0 || size.Height <= 0 || size.Width > JPEG_MAX_DIMENSION || size.Height > JPEG_MAX_DIMENSION)
    {
        os::Printer::log("JPEG writer: image size out of range", file->getFileName(), ELL_ERROR);
        return false;
    }
    const u8* pixels = static_cast<const u8*>(image->lock());
    if (!pixels)
        return false;
    // Parameter 0 means the library's customary quality.
    const int quality = param == 0 ? 75 : (param > 100 ? 100 : static_cast<int>(param));
    // Quality 0 has become 75 here, 40 stays 40 and 250 is cut to 100.
    const bool written = encodeJpeg(file, pixels, image->getPitch(), size.Width, size.Height, convert, quality);
    image->unlock();
    return written;
}

IImageWriter* createImageWriterJPG()
{
    return DUZ_NEW CImageWriterJPG();
}

} // namespace video
} // namespace duz
