// Colour keys and normal maps: rewriting a texture's pixels in place through
// its CPU copy. Only the two formats with an alpha channel are accepted.
#include "video/CNullDriver.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/ITexture.h"

#include <cmath>
#include <cstring>

namespace duz
{
namespace video
{

namespace
{

bool hasAlphaFormat(ECOLOR_FORMAT format)
{
    return format == ECF_A1R5G5B5 || format == ECF_A8R8G8B8;
}

// The texture's pixels, locked for keying; null (and logged) when its format
// has no alpha channel or it cannot be locked.
void* lockForColorKey(ITexture* texture)
{
    if (!hasAlphaFormat(texture->getColorFormat()))
    {
        os::Printer::log("Error: Unsupported texture color format for making color key channel.", ELL_ERROR);
        return nullptr;
    }

    void* data = texture->lock(false);
    if (!data)
        os::Printer::log("Could not lock texture for making color key channel.", ELL_ERROR);
    return data;
}

// Every pixel equal to the key (alpha ignored) becomes 0, every other pixel
// fully opaque. All pixels of each row are processed, also those past the
// width.
void applyColorKey(ITexture* texture, void* data, u32 key)
{
    const u32 pitch = texture->getPitch();
    const u32 rows = (u32)texture->getSize().Height;

    if (texture->getColorFormat() == ECF_A1R5G5B5)
    {
        u16* p = (u16*)data;
        const u32 count = (pitch / 2) * rows;
        const u16 k = (u16)(key | 0x8000);
        for (u32 i = 0; i < count; ++i)
        {
            const u16 px = (u16)(p[i] | 0x8000);
            p[i] = (px == k) ? 0 : px;
        }
    }
    else
    {
        u32* p = (u32*)data;
        const u32 count = (pitch / 4) * rows;
        const u32 k = key | 0xFF000000;
        for (u32 i = 0; i < count; ++i)
        {
            const u32 px = p[i] | 0xFF000000;
            p[i] = (px == k) ? 0 : px;
        }
    }
}

} // namespace

void CNullDriver::makeColorKeyTexture(ITexture* texture, SColor color) const
{
    if (!texture)
        return;

    void* data = lockForColorKey(texture);
    if (!data)
        return;

    const u32 key = (texture->getColorFormat() == ECF_A1R5G5B5) ? (u32)color.toA1R5G5B5() : color.toA8R8G8B8();
    applyColorKey(texture, data, key);

    texture->unlock();
}

void CNullDriver::makeColorKeyTexture(ITexture* texture, core::position2d<s32> colorKeyPixelPos) const
{
    if (!texture)
        return;

    void* data = lockForColorKey(texture);
    if (!data)
        return;

    // The locked data is rows of the pitch, which may hold more pixels than
    // the image is wide, so the key pixel is found by the pitch. A position
    // outside the image keys nothing.
    const s32 width = texture->getSize().Width;
    const s32 height = texture->getSize().Height;
    const bool is16 = texture->getColorFormat() == ECF_A1R5G5B5;
    const s64 rowPixels = texture->getPitch() / (is16 ? 2u : 4u);
    if (colorKeyPixelPos.X < 0 || colorKeyPixelPos.Y < 0 || colorKeyPixelPos.X >= width ||
        colorKeyPixelPos.Y >= height || colorKeyPixelPos.X >= rowPixels)
    {
        os::Printer::log("Color key pixel lies outside the texture.", ELL_ERROR);
        texture->unlock();
        return;
    }
    const s64 index = (s64)colorKeyPixelPos.Y * rowPixels + colorKeyPixelPos.X;

    const u32 key = is16 ? (u32)((const u16*)data)[index] : ((const u32*)data)[index];
    applyColorKey(texture, data, key);

    texture->unlock();
}

void CNullDriver::makeNormalMapTexture(ITexture* texture, f32 amplitude) const
{
    if (!texture)
        return;

    const ECOLOR_FORMAT format = texture->getColorFormat();
    if (!hasAlphaFormat(format))
    {
        os::Printer::log("Error: Unsupported texture color format for making normal map.", ELL_ERROR);
        return;
    }

    const core::dimension2d<s32> dim = texture->getSize();
    amplitude = amplitude / 255.0f;
    const f32 vh = (f32)dim.Height / (f32)dim.Width;
    const f32 hh = (f32)dim.Width / (f32)dim.Height;

    void* data = texture->lock(false);
    if (!data)
    {
        os::Printer::log("Could not lock texture for making normal map.", ELL_ERROR);
        return;
    }

    const bool is32 = format == ECF_A8R8G8B8;
    const s32 pitch = (s32)(texture->getPitch() / (is32 ? 4u : 2u));
    const s32 rows = dim.Height;
    // An empty texture has no pixel to rewrite (and no ratio of its sides).
    if (pitch <= 0 || rows <= 0 || dim.Width <= 0)
    {
        texture->unlock();
        return;
    }

    // Reads come from a copy, since every pixel is rewritten in place.
    const u32 count = (u32)pitch * (u32)rows;
    const u32 bytes = count * (is32 ? 4u : 2u);
    u8* copy = DUZ_NEW u8[bytes];
    if (!copy)
    {
        texture->unlock();
        return;
    }
    std::memcpy(copy, data, bytes);

    // Coordinates wrap by one pixel on every side.
    auto wrapX = [pitch](s32 x) { return x < 0 ? pitch - 1 : (x >= pitch ? 0 : x); };
    auto wrapY = [rows](s32 y) { return y < 0 ? rows - 1 : (y >= rows ? 0 : y); };

    auto height = [&](s32 x, s32 y) -> f32 {
        const u32 i = (u32)(wrapY(y) * pitch + wrapX(x));
        if (is32)
            return (f32)((((const u32*)copy)[i] >> 16) & 0xFF);
        const u16 c = ((const u16*)copy)[i];
        const s32 r = ((c >> 10) & 0x1F) << 3;
        const s32 g = ((c >> 5) & 0x1F) << 3;
        const s32 b = (c & 0x1F) << 3;
        return (f32)((r + g + b) / 3);
    };

    for (s32 x = 0; x < pitch; ++x)
    {
        for (s32 y = 0; y < rows; ++y)
        {
            const f32 hx0 = hh * (f32)(x - 1);
            const f32 hx1 = hh * (f32)(x + 1);
            const f32 hX = hh * (f32)x;
            const f32 vY = vh * (f32)y;

            const f32 h0 = amplitude * height(x - 1, y) - amplitude * height(x + 1, y);
            const f32 hZ = vY - vY;

            // 16-bit textures store the vertical difference reversed.
            const f32 d = is32 ? amplitude * height(x, y + 1) - amplitude * height(x, y - 1)
                               : amplitude * height(x, y - 1) - amplitude * height(x, y + 1);

            const f32 hvX = hx0 - hx1;
            const f32 vX = hX - hX;
            const f32 vZ = vh * (f32)(y - 1) - vh * (f32)(y + 1);

            // n = h x v
            f32 nx = h0 * vZ - hZ * d;
            f32 ny = hZ * vX - hvX * vZ;
            f32 nz = hvX * d - h0 * vX;

            const f32 len2 = nx * nx + ny * ny + nz * nz;
            if (len2 != 0.0f)
            {
                const f32 inv = 1.0f / std::sqrt(len2);
                nx *= inv;
                ny *= inv;
                nz *= inv;
            }

            const s32 r = (s32)((0.5f + 0.5f * nx) * 255.0f);
            const s32 g = (s32)((0.5f + 0.5f * nz) * 255.0f);
            const s32 b = (s32)((0.5f + 0.5f * ny) * 255.0f);

            const u32 i = (u32)(y * pitch + x);
            if (is32)
            {
                const u32 a = (u32)height(x, y);
                ((u32*)data)[i] = (a << 24) | (((u32)r & 0xFF) << 16) | (((u32)g & 0xFF) << 8) | ((u32)b & 0xFF);
            }
            else
            {
                ((u16*)data)[i] = (u16)(0x8000 | ((((u32)r >> 3) & 0x1F) << 10) | ((((u32)g >> 3) & 0x1F) << 5) |
                                        (((u32)b >> 3) & 0x1F));
            }
        }
    }

    delete[] copy;
    texture->unlock();
    texture->regenerateMipMapLevels();
}

} // namespace video
} // namespace duz
