// Image loaders through the driver's createImageFromFile on a memory file:
// the file is named with one loader's extension, so that loader reads it
// first and then every loader tries it by content, as a texture named in a
// resource folder is read. A loaded image has every byte of its pixels read.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "video/CImageLoaderWAL.h"
#include "video/CNullDriver.h"
#include "video/imageFileUtil.h"
#include "video/IImage.h"

namespace rookfuzz
{

namespace
{

// One driver for the whole run: making one registers every loader, more
// work than most inputs take. The WAL loader is no driver default, so its
// target has a driver of its own with it added.
duz::video::IVideoDriver* fuzzImageDriver(bool withWal)
{
    static duz::video::IVideoDriver* plain = nullptr;
    static duz::video::IVideoDriver* wal = nullptr;
    duz::video::IVideoDriver*& driver = withWal ? wal : plain;
    if (!driver)
    {
        // 1 MiB of pixels at most: a few bytes of run-length data can
        // legally describe an image at the engine's cap, whose decoding
        // under the sanitizers would take seconds per input.
        duz::video::imagefile::setMaxImageBytes(duz::u64(1) << 20);
        driver = duz::video::createNullDriver(nullptr, duz::core::dimension2d<duz::s32>(480, 320));
        if (withWal)
        {
            duz::video::IImageLoader* loader = duz::video::createImageLoaderWAL();
            driver->addExternalImageLoader(loader);
            loader->drop();
        }
    }
    return driver;
}

int loadFuzzImage(const std::uint8_t* data, std::size_t size, const char* name, bool withWal = false)
{
    FuzzMemoryFile file(data, size, name);
    duz::video::IImage* image = fuzzImageDriver(withWal)->createImageFromFile(file.get());
    if (image)
    {
        // Every byte of a small image; the two ends of a large one, which
        // is enough to show a buffer shorter than the image says (a whole
        // cap-size image would take seconds under the sanitizers).
        const auto* pixels = static_cast<const std::uint8_t*>(image->lock());
        const std::size_t bytes = image->getImageDataSizeInBytes();
        const std::size_t whole = 4u << 20;
        if (pixels && bytes <= whole)
            fuzzTouchBytes(pixels, bytes);
        else if (pixels)
        {
            fuzzTouchBytes(pixels, whole / 2);
            fuzzTouchBytes(pixels + bytes - whole / 2, whole / 2);
        }
        image->unlock();
        image->drop();
    }
    return 0;
}

} // namespace

int fuzzImageTga(const std::uint8_t* data, std::size_t size)
{
    return loadFuzzImage(data, size, "fuzz.tga");
}

int fuzzImagePsd(const std::uint8_t* data, std::size_t size)
{
    return loadFuzzImage(data, size, "fuzz.psd");
}

int fuzzImagePpm(const std::uint8_t* data, std::size_t size)
{
    return loadFuzzImage(data, size, "fuzz.ppm");
}

int fuzzImagePcx(const std::uint8_t* data, std::size_t size)
{
    return loadFuzzImage(data, size, "fuzz.pcx");
}

int fuzzImageBmp(const std::uint8_t* data, std::size_t size)
{
    return loadFuzzImage(data, size, "fuzz.bmp");
}

int fuzzImageWal(const std::uint8_t* data, std::size_t size)
{
    return loadFuzzImage(data, size, "fuzz.wal", true);
}

int fuzzImagePng(const std::uint8_t* data, std::size_t size)
{
    return loadFuzzImage(data, size, "fuzz.png");
}

int fuzzImageJpeg(const std::uint8_t* data, std::size_t size)
{
    return loadFuzzImage(data, size, "fuzz.jpg");
}

} // namespace rookfuzz
