// The environment's own element factory: every built-in element type through
// the environment's creators with fixed default arguments.
#pragma once

#include "gui/IGUIElementFactory.h"

namespace duz
{
namespace gui
{

class IGUIEnvironment;

class CDefaultGUIElementFactory : public IGUIElementFactory
{
public:
    // The environment holds the factory, so the factory holds no reference.
    explicit CDefaultGUIElementFactory(IGUIEnvironment* env) : Environment(env) {}

    IGUIElement* addGUIElement(EGUI_ELEMENT_TYPE type, IGUIElement* parent = nullptr) override;
    IGUIElement* addGUIElement(const c8* typeName, IGUIElement* parent = nullptr) override;
    s32 getCreatableGUIElementTypeCount() const override { return EGUIET_WINDOW + 1; }
    EGUI_ELEMENT_TYPE getCreateableGUIElementType(s32 idx) const override;
    const c8* getCreateableGUIElementTypeName(s32 idx) const override;
    const c8* getCreateableGUIElementTypeName(EGUI_ELEMENT_TYPE type) const override;

    // The type whose name is exactly typeName; EGUIET_ELEMENT for none.
    EGUI_ELEMENT_TYPE getTypeFromName(const c8* typeName) const;

private:
    IGUIEnvironment* Environment;
};

} // namespace gui
} // namespace duz
