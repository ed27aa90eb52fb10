// Shared pieces of the image loader and writer tests: loading a fixture from
// memory, reading pixels back as plain colours, and a write file that keeps
// its bytes (or fails after a given number of them).
#pragma once

#include "io/IReadFile.h"
#include "io/IWriteFile.h"
#include "support/ImageFileBuilders.h"
#include "video/IImage.h"
#include "video/IImageLoader.h"
#include "video/IImageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace imgtest
{

using imgfix::Bytes;
using imgfix::Pixel;

// Drops an engine object at the end of a scope.
template <class T>
class Owned
{
public:
    explicit Owned(T* p = nullptr) : P(p) {}
    ~Owned()
    {
        if (P)
            P->drop();
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* get() const { return P; }
    T* operator->() const { return P; }
    explicit operator bool() const { return P != nullptr; }

private:
    T* P;
};

// Loads bytes (kept in a block of exactly their size, so a read past the end
// is caught) through the loader, the file rewound first as the driver does.
inline duz::video::IImage* loadBytes(const duz::video::IImageLoader& loader, const Bytes& bytes,
                                     const char* name = "fixture")
{
    std::vector<duz::u8> block(bytes.begin(), bytes.end());
    duz::io::IReadFile* file =
        duz::io::createMemoryReadFile(block.empty() ? nullptr : block.data(), static_cast<duz::s32>(block.size()), name, false);
    duz::video::IImage* image = loader.loadImage(file);
    file->drop();
    return image;
}

inline bool formatTest(const duz::video::IImageLoader& loader, const Bytes& bytes)
{
    std::vector<duz::u8> block(bytes.begin(), bytes.end());
    duz::io::IReadFile* file =
        duz::io::createMemoryReadFile(block.empty() ? nullptr : block.data(), static_cast<duz::s32>(block.size()), "fixture", false);
    const bool result = loader.isALoadableFileFormat(file);
    file->drop();
    return result;
}

inline Pixel pixelAt(duz::video::IImage* image, unsigned x, unsigned y)
{
    const duz::video::SColor c = image->getPixel(x, y);
    return Pixel{static_cast<std::uint8_t>(c.getRed()), static_cast<std::uint8_t>(c.getGreen()),
                 static_cast<std::uint8_t>(c.getBlue()), static_cast<std::uint8_t>(c.getAlpha())};
}

// All pixels, top row first.
inline std::vector<Pixel> pixelsOf(duz::video::IImage* image)
{
    std::vector<Pixel> out;
    const auto size = image->getDimension();
    for (int y = 0; y < size.Height; ++y)
        for (int x = 0; x < size.Width; ++x)
            out.push_back(pixelAt(image, static_cast<unsigned>(x), static_cast<unsigned>(y)));
    return out;
}

// What a colour reads back as through a 5-bit channel of an A1R5G5B5 image.
inline std::uint8_t five(std::uint8_t v) { return static_cast<std::uint8_t>(((v >> 3) << 3) | (v >> 5)); }
inline Pixel via555(Pixel p, bool opaque = true)
{
    return Pixel{five(p.r), five(p.g), five(p.b), static_cast<std::uint8_t>(opaque ? 255 : 0)};
}

inline bool near(const Pixel& a, const Pixel& b, int tolerance)
{
    auto d = [](int x, int y) { return x > y ? x - y : y - x; };
    return d(a.r, b.r) <= tolerance && d(a.g, b.g) <= tolerance && d(a.b, b.b) <= tolerance &&
           d(a.a, b.a) <= tolerance;
}

inline std::string show(const Pixel& p)
{
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
           std::to_string(p.a) + ")";
}

// A write file over a vector; with a limit it accepts that many bytes in all
// and then writes short, like a full disk.
class VectorWriteFile : public duz::io::IWriteFile
{
public:
    explicit VectorWriteFile(const char* name = "out", long limit = -1) : Name(name), Limit(limit) {}

    duz::s32 write(const void* buffer, duz::u32 sizeToWrite) override
    {
        duz::u32 n = sizeToWrite;
        if (Limit >= 0 && Bytes_.size() + n > static_cast<size_t>(Limit))
            n = static_cast<duz::u32>(static_cast<size_t>(Limit) - Bytes_.size());
        const duz::u8* b = static_cast<const duz::u8*>(buffer);
        Bytes_.insert(Bytes_.end(), b, b + n);
        return static_cast<duz::s32>(n);
    }
    bool seek(duz::s32 finalPos, bool relativeMovement = false) override
    {
        (void)finalPos;
        (void)relativeMovement;
        return false;
    }
    duz::s32 getPos() const override { return static_cast<duz::s32>(Bytes_.size()); }
    const duz::c8* getFileName() const override { return Name.c_str(); }

    const Bytes& bytes() const { return Bytes_; }

private:
    std::string Name;
    long Limit;
    Bytes Bytes_;
};

} // namespace imgtest
