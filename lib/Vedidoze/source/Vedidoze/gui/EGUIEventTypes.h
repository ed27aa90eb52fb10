// The GUI event types, carried in the GUI record of the engine's event.
#pragma once

namespace duz
{
namespace gui
{

enum EGUI_EVENT_TYPE
{
    // To the element about to lose the focus; a true answer keeps it there.
    FocusLeaving = 0,
    // To the element about to get the focus; a true answer refuses it.
    FocusArriving,
    HoverEntered,
    // Sent before the next element's HoverEntered.
    HoverLeft,
    CloseRequested,
    ButtonClicked,
    ScrollPositionChanged,
    CheckBoxToggled,
    ListSelectionChanged,
    ListSelectionRepeated,
    DialogConfirmed,
    DialogCancelled,
    MessageBoxYesPressed,
    MessageBoxNoPressed,
    MessageBoxOkayPressed,
    MessageBoxCancelPressed,
    EditBoxReturn,
    TabChanged,
    MenuItemChosen,
    ComboSelectionChanged,
    SpinValueChanged,
    TableSelectionChanged,
    TableColumnChanged,
    TableSelectionRepeated
};

} // namespace gui
} // namespace duz
