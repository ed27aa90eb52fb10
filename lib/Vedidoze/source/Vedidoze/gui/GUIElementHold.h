// One reference held on an element for as long as a caller works with it, so
// the element may leave the tree (and lose its last other owner) meanwhile.
#pragma once

#include "gui/IGUIElement.h"

namespace duz
{
namespace gui
{

class GUIElementHold
{
public:
    explicit GUIElementHold(IGUIElement* element) : Element(element)
    {
        if (Element)
            Element->grab();
    }
    ~GUIElementHold()
    {
        if (Element)
            Element->drop();
    }
    GUIElementHold(const GUIElementHold&) = delete;
    GUIElementHold& operator=(const GUIElementHold&) = delete;

private:
    IGUIElement* Element;
};

} // namespace gui
} // namespace duz
