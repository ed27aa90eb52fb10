// The Debian fonts the content is drawn with (fonts-dejavu-core): the
// titles' lettering and the stand-in for the game's own font file.
#pragma once

namespace content
{

inline constexpr const char* kDejaVuSansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

} // namespace content
