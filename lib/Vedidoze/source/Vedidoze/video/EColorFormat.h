// Pixel formats of images and textures. Their word layouts are described in
// video/README.md.
#pragma once

namespace duz
{
namespace video
{

enum ECOLOR_FORMAT
{
    // 16-bit word: alpha bit 15, red 10-14, green 5-9, blue 0-4.
    ECF_A1R5G5B5 = 0,
    // 16-bit word: red 11-15, green 5-10, blue 0-4; no alpha.
    ECF_R5G6B5 = 1,
    // Three bytes in memory: red, green, blue.
    ECF_R8G8B8 = 2,
    // 32-bit word: alpha 24-31, red 16-23, green 8-15, blue 0-7.
    ECF_A8R8G8B8 = 3,
    // One alpha byte.
    ECF_A8 = 4,
    // Block-compressed: 8 bytes per 4x4 block.
    ECF_BLOCK8 = 5,
    // Block-compressed format without a block size (0 bytes per block).
    ECF_BLOCK_NONE = 6,
    // Block-compressed: 16 bytes per 4x4 block.
    ECF_BLOCK16A = 7,
    // Block-compressed: 16 bytes per 4x4 block.
    ECF_BLOCK16B = 8,
    // A texture whose GL format matches none of the above.
    ECF_UNKNOWN = 9
};

} // namespace video
} // namespace duz
