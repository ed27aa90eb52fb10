// Option bits of IVideoDriver::getOption and setOption. Bits 1, 2, 4 and 8
// form an exclusive group: switching one on clears the other three.
#pragma once

namespace duz
{
namespace video
{

enum E_VIDEO_DRIVER_OPTION
{
    // 24- and 32-bit images become 16-bit textures.
    EVDO_ALWAYS_16_BIT = 1,
    // 16-bit images become 32-bit textures.
    EVDO_ALWAYS_32_BIT = 2,
    // Fourth member of the exclusive group; stored, read by nobody.
    EVDO_GROUP_4 = 4,
    // 24- and 32-bit images become 16-bit textures, as with bit 1.
    EVDO_PREFER_16_BIT = 8,
    // New textures get mip-map levels.
    EVDO_CREATE_MIP_MAPS = 16,
    // Texture formats lose their alpha channel.
    EVDO_NO_ALPHA_CHANNEL = 32,
    // Depth writes stay on for transparent materials.
    EVDO_ZWRITE_ON_TRANSPARENT = 64,
    // Draw calls are collected into batches.
    EVDO_BATCHING = 128,
    // While batching, a draw that cannot be batched does not flush first.
    EVDO_NO_FLUSH_BEFORE_UNBATCHABLE = 256
};

// The exclusive group of texture depths.
const unsigned int EVDO_TEXTURE_DEPTH_GROUP = 1 | 2 | 4 | 8;
// Options of a new driver: 32-bit textures with mip-maps.
const unsigned int EVDO_DEFAULT = EVDO_ALWAYS_32_BIT | EVDO_CREATE_MIP_MAPS;

} // namespace video
} // namespace duz
