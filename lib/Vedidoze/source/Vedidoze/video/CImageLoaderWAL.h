// Loader of WAL wall textures: the full-size mipmap of palette
// indices, coloured through the game's built-in palette. The driver does not
// register it; it is there for those who do.
#pragma once

#include "video/IImageLoader.h"

namespace duz
{
namespace video
{

class CImageLoaderWAL : public IImageLoader
{
public:
    // True when the name contains ".wal" (lower case only).
    bool isALoadableFileExtension(const c8* fileName) const override;
    // Never: the format has no signature to test.
    bool isALoadableFileFormat(io::IReadFile* file) const override;
    IImage* loadImage(io::IReadFile* file) const override;

    // The built-in palette: 256 words 0x00RRGGBB.
    static const int DefaultPaletteQ2[256];
};

IImageLoader* createImageLoaderWAL();

} // namespace video
} // namespace duz
