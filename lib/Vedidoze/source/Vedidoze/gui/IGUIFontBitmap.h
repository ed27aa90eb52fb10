// A font whose glyphs are sprites of a sprite bank.
#pragma once

#include "gui/IGUIFont.h"

namespace duz
{
namespace gui
{

class IGUISpriteBank;

class IGUIFontBitmap : public IGUIFont
{
public:
    s32 getType() const override { return EGFT_BITMAP; }
    ~IGUIFontBitmap() override = default;
    // No reference is added.
    virtual IGUISpriteBank* getSpriteBank() const = 0;
    virtual u32 getSpriteNoFromChar(const wchar_t* c) const = 0;
};

} // namespace gui
} // namespace duz
