// The GUI's one skin implementation, in four looks.
#pragma once

#include "core/string.h"
#include "gui/IGUISkin.h"

namespace duz
{
namespace video
{
// Only declared here, since the class holds nothing but a pointer to the driver; a source file
// that calls through Driver needs the full definition.
class IVideoDriver;
}

namespace gui
{

// Keeps the skin's state in flat tables, one slot per enumerator, which the getters and setters
// address by colour, size, text, font or icon.
class CGUISkin : public IGUISkin
{
public:
    // Keeps the driver without a reference.
    CGUISkin(EGUI_SKIN_TYPE type, video::IVideoDriver* driver);

    // Sizes read from a GUI file lie within 0 and this.
    static constexpr s32 MaxSkinSizeFromFile = 65536;
    // Member destruction frees the strings in Texts but releases nothing behind the raw pointers
    // in Fonts and SpriteBank, so a reference held on those has to be given up here.
    ~CGUISkin() override;

    video::SColor getColor(EGUI_DEFAULT_COLOR color) const override;
    void setColor(EGUI_DEFAULT_COLOR which, video::SColor newColor) override;
    // The spin box takes the width of its buttons from here, with EGDS_SCROLLBAR_SIZE.
    s32 getSize(EGUI_DEFAULT_SIZE size) const override;
    void setSize(EGUI_DEFAULT_SIZE which, s32 size) override;
    // The result is a bare pointer, so one into a stored text must not be kept across a
    // setDefaultText for the same entry.
    const wchar_t* getDefaultText(EGUI_DEFAULT_TEXT text) const override;
    void setDefaultText(EGUI_DEFAULT_TEXT which, const wchar_t* newText) override;
    // Default arguments follow the static type of the call, not the override that runs, so this
    // one must stay equal to the one in IGUISkin.
    IGUIFont* getFont(EGUI_DEFAULT_FONT which = EGDF_DEFAULT) const override;
    void setFont(IGUIFont* font, EGUI_DEFAULT_FONT which = EGDF_DEFAULT) override;
    // Hands out the stored pointer without taking a reference for the caller. Callers must expect
    // null: the spin box then labels its buttons with text instead of sprites.
    IGUISpriteBank* getSpriteBank() const override { return SpriteBank; }
    void setSpriteBank(IGUISpriteBank* bank) override;
    u32 getIcon(EGUI_DEFAULT_ICON icon) const override;
    void setIcon(EGUI_DEFAULT_ICON icon, u32 index) override;

    void draw3DButtonPaneStandard(IGUIElement* element, const core::rect<s32>& rect,
                                  const core::rect<s32>* clip = nullptr) override;
    void draw3DButtonPanePressed(IGUIElement* element, const core::rect<s32>& rect,
                                 const core::rect<s32>* clip = nullptr) override;
    void draw3DSunkenPane(IGUIElement* element, video::SColor bgcolor, bool flat, bool fillBackGround,
                          const core::rect<s32>& rect, const core::rect<s32>* clip = nullptr) override;
    // The one drawing call here with a result, a rectangle returned by value.
    core::rect<s32> draw3DWindowBackground(IGUIElement* element, bool drawTitleBar, video::SColor titleBarColor,
                                           const core::rect<s32>& rect, const core::rect<s32>* clip = nullptr) override;
    void draw3DMenuPane(IGUIElement* element, const core::rect<s32>& rect,
                        const core::rect<s32>* clip = nullptr) override;
    void draw3DToolBar(IGUIElement* element, const core::rect<s32>& rect,
                       const core::rect<s32>* clip = nullptr) override;
    void draw3DTabButton(IGUIElement* element, bool active, const core::rect<s32>& rect,
                         const core::rect<s32>* clip = nullptr, EGUI_ALIGNMENT alignment = EGUIA_UPPERLEFT) override;
    void draw3DTabBody(IGUIElement* element, bool border, bool background, const core::rect<s32>& rect,
                       const core::rect<s32>* clip = nullptr, s32 tabHeight = -1,
                       EGUI_ALIGNMENT alignment = EGUIA_UPPERLEFT) override;
    void drawIcon(IGUIElement* element, EGUI_DEFAULT_ICON icon, const core::position2d<s32> position,
                  u32 starttime = 0, u32 currenttime = 0, bool loop = false,
                  const core::rect<s32>* clip = nullptr) override;
    void draw2DRectangle(IGUIElement* element, const video::SColor& color, const core::rect<s32>& pos,
                         const core::rect<s32>* clip = nullptr) override;
    EGUI_SKIN_TYPE getType() const override { return Type; }

    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // Each channel of a moved toward b by t, clamped to 0..255.
    static video::SColor mix(video::SColor a, video::SColor b, f32 t);

private:
    void fill(video::SColor color, const core::rect<s32>& r, const core::rect<s32>* clip);
    // Shades between upper and lower colours from top to bottom.
    void fillVertical(video::SColor top, video::SColor bottom, const core::rect<s32>& r, const core::rect<s32>* clip);
    // The standard and pressed panes' face.
    void drawButtonFace(const core::rect<s32>& face, const core::rect<s32>* clip);
    // The frame of a window background and a menu pane.
    void drawWindowFrame(const core::rect<s32>& r, const core::rect<s32>* clip);

    // Valid indexes run from 0 to the count enumerator minus one. A new enumerator before the
    // count lengthens its table by itself, but plain slots such as those of Sizes and Icons hold
    // no defined value until one is assigned.
    video::SColor Colors[EGDC_COUNT];
    s32 Sizes[EGDS_COUNT];
    u32 Icons[EGDI_COUNT];
    IGUIFont* Fonts[EGDF_COUNT];
    IGUISpriteBank* SpriteBank;
    core::stringw Texts[EGDT_COUNT];
    video::IVideoDriver* Driver;
    bool UseGradient;
    // Members are initialised in declaration order, so an initialiser for UseGradient must read
    // the constructor's type parameter and not this field, which is set later.
    EGUI_SKIN_TYPE Type;
};

} // namespace gui
} // namespace duz
