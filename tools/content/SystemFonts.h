// The font files the content is drawn with: a free sans and its bold, as
// Debian installs them (the build names them: ROOKMERE_SANS_FONT_FILE,
// ROOKMERE_SANS_BOLD_FONT_FILE). The titles' lettering, and the tests' font.
#pragma once

namespace content
{

extern const char* const kSansFontFile;
extern const char* const kSansBoldFontFile;

} // namespace content
