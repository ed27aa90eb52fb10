/*
 * Holds block-compressed pixel data as a plain byte buffer that is adopted, copied from raw bytes
 * or copied from another image. Each constructor fills in the members first and then calls
 * initData, which checks the sizes, derives the block layout and allocates a zeroed buffer if none
 * was adopted.
 */
#include "video/CCompressedImage.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/CImage.h"

#include <cstdio>
#include <cstring>

namespace duz
{
namespace video
{

CCompressedImage::CCompressedImage(ECOLOR_FORMAT format, const core::dimension2d<s32>& size, void* data,
                                   u32 dataSize, u32 extraCount, bool ownForeignMemory, bool deleteMemory)
    : Size(size), ExtraCount(extraCount), DataSize(dataSize), Format(format), DeleteMemory(deleteMemory)
{
    if (ownForeignMemory)
    {
        // Data has to be set before initData runs, because a null Data makes it allocate a buffer.
        Data = static_cast<u8*>(data);
        initData();
        return;
    }
    initData();
    // Data is still null here if initData refused the size or DataSize is 0, so nothing is copied.
    if (Data && data)
        std::memcpy(Data, data, DataSize);
}

CCompressedImage::CCompressedImage(CCompressedImage* other) : Format(ECF_UNKNOWN)
{
    if (!other)
    {
        initData();
        return;
    }
    Format = other->getColorFormat();
    Size = other->getDimension();
    ExtraCount = other->ExtraCount;
    DataSize = other->getImageDataSizeInBytes();
    initData();
    const void* source = other->lock();
    if (Data && source)
        std::memcpy(Data, source, DataSize);
    other->unlock();
}

CCompressedImage::~CCompressedImage()
{
    if (DeleteMemory && Data)
        delete[] Data;
}

u32 CCompressedImage::getBytesPerBlockFromFormat(ECOLOR_FORMAT format)
{
    switch (format)
    {
    case ECF_BLOCK8:
        return 8;
    case ECF_BLOCK16A:
    case ECF_BLOCK16B:
        return 16;
    default:
        return 0;
    }
}

void CCompressedImage::initData()
{
    // A refused image becomes an empty 0 by 0 one; an adopted buffer is freed only if DeleteMemory
    // is set.
    if (Size.Width < 0 || Size.Height < 0 || DataSize > CImage::MaxDataSizeInBytes)
    {
        c8 text[128];
        std::snprintf(text, sizeof(text), "Compressed image of %d x %d pixels, %u bytes refused: size out of range",
                      static_cast<int>(Size.Width), static_cast<int>(Size.Height), DataSize);
        os::Printer::log(text, ELL_ERROR);
        if (DeleteMemory && Data)
            delete[] Data;
        Data = nullptr;
        Size = core::dimension2d<s32>(0, 0);
        DataSize = 0;
    }
    BytesPerBlock = getBytesPerBlockFromFormat(Format);
    // For example, 64 pixels across at 8 bytes per block give 16 * 8 = 128.
    Pitch = BytesPerBlock * static_cast<u32>(Size.Width / 4);
    if (!Data)
    {
        if (DataSize > 0)
        {
            Data = DUZ_NEW u8[DataSize];
            if (Data)
                std::memset(Data, 0, DataSize);
        }
        // Memory allocated here belongs to the image, whatever the caller passed as deleteMemory.
        DeleteMemory = true;
    }
}

} // namespace video
} // namespace duz
