// The SWF text tests' font of fixed advances: a DefineFont2 of embedded
// square outlines with a layout table and one kerning pair, so that laid-out
// positions are round numbers. At text height 240 letters, digits, '*', é
// and Ω advance 120 twips (512 units), the space 60 (256), and the pair
// "AV" is kerned by -30 (-128 units); ascent 1024, descent and leading 0.
#pragma once

#include "support/SwfWriter.h"

#include <cstdint>

namespace testsupport
{

const std::uint16_t kFixedWidthFontId = 1;
const char* const kFixedWidthFontName = "Fixed";

SwfWriter::Font2 fixedWidthFont();

} // namespace testsupport
