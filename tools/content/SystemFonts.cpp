/*
 * Binds the two font paths to strings the build supplies as macros.
 */
#include "content/SystemFonts.h"

namespace content
{

const char* const kSansFontFile = ROOKMERE_SANS_FONT_FILE;
const char* const kSansBoldFontFile = ROOKMERE_SANS_BOLD_FONT_FILE;

} // namespace content
