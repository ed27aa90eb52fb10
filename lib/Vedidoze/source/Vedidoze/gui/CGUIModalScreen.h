// An invisible element over its whole parent that keeps the focus among its
// own children and ends itself when the last of them leaves.
#pragma once

#include "gui/IGUIElement.h"

namespace duz
{
namespace gui
{

class CGUIModalScreen : public IGUIElement
{
public:
    // parent is required: the screen covers it.
    CGUIModalScreen(IGUIEnvironment* environment, IGUIElement* parent, s32 id);

    bool OnEvent(const SEvent& event) override;
    void draw() override;
    // Hands the new child the focus (null clears it).
    void addChild(IGUIElement* child) override;
    // Removes the screen itself once no child is left.
    void removeChild(IGUIElement* child) override;

    // A modal screen has nothing to keep.
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    u32 getFlashStartTime() const { return FlashStartTime; }

private:
    // The element is the screen or lies below it.
    bool isMyChild(const IGUIElement* element) const;

    u32 FlashStartTime;
};

} // namespace gui
} // namespace duz
