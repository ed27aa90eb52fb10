// A font rendered from a font file at a pixel size, from which fonts of
// other sizes are derived.
#pragma once

#include "gui/IGUIFont.h"

namespace duz
{
namespace gui
{

class IGUIFontVector : public IGUIFont
{
public:
    s32 getType() const override { return EGFT_VECTOR; }
    ~IGUIFontVector() override = default;
    // A new font of the same file at another pixel size, owned by the
    // caller; null for (0, 0), for this font's own size or when the file
    // cannot be opened at that size.
    virtual IGUIFontVector* getNewSizeFont(u32 width, u32 height) = 0;
};

} // namespace gui
} // namespace duz
