/*
 * Creates built-in GUI elements from a type value or a type name by calling the environment's add
 * methods with placeholder arguments. A name is turned into a type by its position in
 * GUIElementTypeNames, so that table must stay in the same order as EGUI_ELEMENT_TYPE.
 * EGUIET_ELEMENT is the answer for an unknown name or index, and as the creation switch has no
 * case for it, such a request ends in null.
 */
#include "gui/CDefaultGUIElementFactory.h"

#include "gui/IGUIButton.h"
#include "gui/IGUICheckBox.h"
#include "gui/IGUIColorSelectDialog.h"
#include "gui/IGUIComboBox.h"
#include "gui/IGUIContextMenu.h"
#include "gui/IGUIEditBox.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFileOpenDialog.h"
#include "gui/IGUIImage.h"
#include "gui/IGUIInOutFader.h"
#include "gui/IGUIListBox.h"
#include "gui/IGUIMeshViewer.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUISpinBox.h"
#include "gui/IGUIStaticText.h"
#include "gui/IGUITabControl.h"
#include "gui/IGUITable.h"
#include "gui/IGUIToolBar.h"
#include "gui/IGUIWindow.h"

#include <cstring>

namespace duz
{
namespace gui
{

IGUIElement* CDefaultGUIElementFactory::addGUIElement(EGUI_ELEMENT_TYPE type, IGUIElement* parent)
{
    // A placeholder of 100 by 100, since the caller gives no size. Types whose add method takes no
    // rectangle, such as the menu or the tool bar, do not use it.
    const core::rect<s32> area(0, 0, 100, 100);
    switch (type)
    {
    case EGUIET_BUTTON:
        return Environment->addButton(area, parent, -1, nullptr, nullptr);
    case EGUIET_IMAGE:
        return Environment->addImage(nullptr, core::position2d<s32>(0, 0), true, parent, -1, nullptr);
    case EGUIET_MESSAGE_BOX:
        return Environment->addMessageBox(nullptr, nullptr, false, 0, parent, -1);
    case EGUIET_MODAL_SCREEN:
        return Environment->addModalScreen(parent);
    case EGUIET_WINDOW:
        return Environment->addWindow(area, false, nullptr, parent, -1);
    case EGUIET_IN_OUT_FADER:
        return Environment->addInOutFader(nullptr, parent, -1);
    case EGUIET_STATIC_TEXT:
        return Environment->addStaticText(nullptr, area, false, true, parent, -1, false);
    case EGUIET_EDIT_BOX:
        return Environment->addEditBox(nullptr, area, true, parent, -1);
    case EGUIET_SPIN_BOX:
        // Starts with a number as its text, where the edit box above starts with none.
        return Environment->addSpinBox(L"0.0", area, parent, -1);
    case EGUIET_CONTEXT_MENU:
        return Environment->addContextMenu(area, parent, -1);
    case EGUIET_MENU:
        return Environment->addMenu(parent, -1);
    case EGUIET_TOOL_BAR:
        return Environment->addToolBar(parent, -1);
    case EGUIET_SCROLL_BAR:
        return Environment->addScrollBar(false, area, parent, -1);
    case EGUIET_CHECK_BOX:
        return Environment->addCheckBox(false, area, parent, -1, nullptr);
    case EGUIET_LIST_BOX:
        return Environment->addListBox(area, parent, -1, false);
    case EGUIET_COMBO_BOX:
        return Environment->addComboBox(area, parent, -1);
    case EGUIET_TAB:
        return Environment->addTab(area, parent, -1);
    case EGUIET_TAB_CONTROL:
        return Environment->addTabControl(area, parent, false, true, -1);
    case EGUIET_TABLE:
        return Environment->addTable(area, parent, -1, false);
    case EGUIET_MESH_VIEWER:
        return Environment->addMeshViewer(area, parent, -1, nullptr);
    case EGUIET_COLOR_SELECT_DIALOG:
        return Environment->addColorSelectDialog(nullptr, true, parent, -1);
    case EGUIET_FILE_OPEN_DIALOG:
        return Environment->addFileOpenDialog(nullptr, true, parent, -1);
    default:
        // The other types come with their elements.
        return nullptr;
    }
}

IGUIElement* CDefaultGUIElementFactory::addGUIElement(const c8* typeName, IGUIElement* parent)
{
    return addGUIElement(getTypeFromName(typeName), parent);
}

EGUI_ELEMENT_TYPE CDefaultGUIElementFactory::getCreateableGUIElementType(s32 idx) const
{
    // Valid indexes run from 0 to EGUIET_WINDOW inclusive, which agrees with the count of
    // EGUIET_WINDOW + 1 in the header. The index is itself the type value, so a new type placed
    // after EGUIET_WINDOW would need both bounds moved.
    return idx >= 0 && idx <= EGUIET_WINDOW ? static_cast<EGUI_ELEMENT_TYPE>(idx) : EGUIET_ELEMENT;
}

const c8* CDefaultGUIElementFactory::getCreateableGUIElementTypeName(s32 idx) const
{
    // The range is tested before the table is indexed, so -1 or EGUIET_WINDOW + 1 gives null, not
    // a read outside it.
    return idx >= 0 && idx <= EGUIET_WINDOW ? GUIElementTypeNames[idx] : nullptr;
}

const c8* CDefaultGUIElementFactory::getCreateableGUIElementTypeName(EGUI_ELEMENT_TYPE type) const
{
    // The cast picks the index overload, so a type out of range gives null as well.
    return getCreateableGUIElementTypeName(static_cast<s32>(type));
}

EGUI_ELEMENT_TYPE CDefaultGUIElementFactory::getTypeFromName(const c8* typeName) const
{
    if (!typeName)
        return EGUIET_ELEMENT;
    // A null entry ends the table and stops the search. The position of the match is the type: a
    // name found at index 3 gives the type with value 3. Case matters in the comparison.
    for (s32 i = 0; GUIElementTypeNames[i]; ++i)
        if (std::strcmp(typeName, GUIElementTypeNames[i]) == 0)
            return static_cast<EGUI_ELEMENT_TYPE>(i);
    return EGUIET_ELEMENT;
}

} // namespace gui
} // namespace duz
