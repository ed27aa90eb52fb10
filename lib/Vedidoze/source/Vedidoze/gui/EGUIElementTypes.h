// The type of every GUI element, with the names the GUI files and the
// element factory use.
#pragma once

namespace duz
{
namespace gui
{

enum EGUI_ELEMENT_TYPE
{
    EGUIET_BUTTON = 0,
    EGUIET_CHECK_BOX,
    EGUIET_COMBO_BOX,
    EGUIET_CONTEXT_MENU,
    EGUIET_MENU,
    EGUIET_EDIT_BOX,
    EGUIET_FILE_OPEN_DIALOG,
    EGUIET_COLOR_SELECT_DIALOG,
    EGUIET_IN_OUT_FADER,
    EGUIET_IMAGE,
    EGUIET_LIST_BOX,
    EGUIET_MESH_VIEWER,
    EGUIET_MESSAGE_BOX,
    EGUIET_MODAL_SCREEN,
    EGUIET_SCROLL_BAR,
    EGUIET_SPIN_BOX,
    EGUIET_STATIC_TEXT,
    EGUIET_TAB,
    EGUIET_TAB_CONTROL,
    EGUIET_TABLE,
    EGUIET_TOOL_BAR,
    EGUIET_WINDOW,
    // 22 is not used.
    // A plain element of no listed type: the environment's root, and the
    // factory's answer for a name it does not know. It has no name.
    EGUIET_ELEMENT = 23
};

// The names of types 0 to 21, then a null entry.
extern const char* const GUIElementTypeNames[];

// How an element's edge follows a change of its parent's size.
enum EGUI_ALIGNMENT
{
    // Keeps its distance from the parent's left or top edge.
    EGUIA_UPPERLEFT = 0,
    // Keeps its distance from the parent's right or bottom edge.
    EGUIA_LOWERRIGHT,
    // Moves by half the change.
    EGUIA_CENTER,
    // Keeps its place as a fraction of the parent's width or height.
    EGUIA_SCALE
};

// "upperLeft" "lowerRight" "center" "scale", then a null entry.
extern const char* const GUIAlignmentNames[];

} // namespace gui
} // namespace duz
