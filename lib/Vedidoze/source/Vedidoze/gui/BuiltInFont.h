// The built-in GUI font: a bitmap-font image (a 4-bit BMP) carried in the
// program's own data, made at build time by tools/builtinfont.
#pragma once

#include "core/duzTypes.h"

namespace duz
{
namespace gui
{

extern const u8 BuiltInFontData[];
extern const u32 BuiltInFontDataSize;

} // namespace gui
} // namespace duz
