// The static text element.
#pragma once

#include "core/array.h"
#include "gui/IGUIStaticText.h"

namespace duz
{
namespace gui
{

// A label that holds its text whole and, under word wrap, also as broken lines. A new setter that
// affects the text, the width or the font has to call breakText, or the lines no longer match.
class CGUIStaticText : public IGUIStaticText
{
public:
    CGUIStaticText(const wchar_t* text, bool border, IGUIEnvironment* environment, IGUIElement* parent, s32 id,
                   const core::rect<s32>& rectangle, bool background = false);
    ~CGUIStaticText() override;

    void draw() override;
    void setText(const wchar_t* text) override;
    void updateAbsolutePosition() override;

    void setOverrideFont(IGUIFont* font = nullptr) override;
    IGUIFont* getOverrideFont() const override { return OverrideFont; }
    void setOverrideColor(video::SColor color) override;
    const video::SColor& getOverrideColor() const override { return OverrideColor; }
    // Enabled without a colour having been set, the constructor's default override colour is used.
    void enableOverrideColor(bool enable) override { OverrideColorEnabled = enable; }
    bool isOverrideColorEnabled() const override { return OverrideColorEnabled; }
    void setBackgroundColor(video::SColor color) override;
    void setDrawBackground(bool draw) override { Background = draw; }
    void setDrawBorder(bool draw) override { Border = draw; }
    void setTextAlignment(EGUI_ALIGNMENT horizontal, EGUI_ALIGNMENT vertical) override;
    void setWordWrap(bool enable) override;
    bool isWordWrapEnabled() const override { return WordWrap; }
    // With word wrap on, both measuring methods use the lines of the last break and do not break
    // again themselves.
    s32 getTextHeight() const override;
    s32 getTextWidth() const override;

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // The lines of the last word wrap.
    const core::array<core::stringw>& getBrokenLines() const { return BrokenLines; }

private:
    // Breaks the text into lines that fit the width.
    void breakText();
    // The override font, else the skin's default font; null without either.
    IGUIFont* activeFont() const;

    // Derived from the text, the active font and the relative width; refreshed only while WordWrap
    // is true.
    core::array<core::stringw> BrokenLines;
    bool Border;
    EGUI_ALIGNMENT HTextAlign;
    EGUI_ALIGNMENT VTextAlign;
    bool OverrideColorEnabled;
    bool WordWrap;
    bool Background;
    video::SColor OverrideColor;
    video::SColor BackgroundColor;
    // An owned reference, dropped on replacement and in the destructor; null selects the skin's
    // font.
    IGUIFont* OverrideFont;
    // Not owned: it is only compared with the active font, never called through.
    IGUIFont* BreakFont;
};

} // namespace gui
} // namespace duz
