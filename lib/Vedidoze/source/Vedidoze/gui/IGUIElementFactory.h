// Makes GUI elements by type or type name; the environment asks its
// registered factories in turn.
#pragma once

#include "core/IReferenceCounted.h"
#include "gui/EGUIElementTypes.h"

namespace duz
{
namespace gui
{

class IGUIElement;

class IGUIElementFactory : public virtual IReferenceCounted
{
public:
    // A new element under parent (the root for null), owned by the parent;
    // null for a type this factory cannot make.
    virtual IGUIElement* addGUIElement(EGUI_ELEMENT_TYPE type, IGUIElement* parent = nullptr) = 0;
    virtual IGUIElement* addGUIElement(const c8* typeName, IGUIElement* parent = nullptr) = 0;
    virtual s32 getCreatableGUIElementTypeCount() const = 0;
    virtual EGUI_ELEMENT_TYPE getCreateableGUIElementType(s32 idx) const = 0;
    virtual const c8* getCreateableGUIElementTypeName(s32 idx) const = 0;
    virtual const c8* getCreateableGUIElementTypeName(EGUI_ELEMENT_TYPE type) const = 0;
    ~IGUIElementFactory() override = default;
};

} // namespace gui
} // namespace duz
