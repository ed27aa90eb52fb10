// Rows of text cells under a header of named columns, ordered by a column's
// texts, with resizable columns and two scroll bars.
#pragma once

#include "gui/IGUIElement.h"
#include "video/SColor.h"

namespace duz
{
namespace gui
{

// What a click on a column's header does to the rows.
enum EGUI_COLUMN_ORDERING
{
    EGCO_NONE = 0,
    // Only tells the parent.
    EGCO_CUSTOM,
    EGCO_ASCENDING,
    EGCO_DESCENDING,
    // Alternates, starting ascending.
    EGCO_FLIP_ASCENDING_DESCENDING,
    EGCO_COUNT
};

// "none" "custom" "ascend" "descend" "ascend_descend", then a null entry.
extern const c8* const GUIColumnOrderingNames[];

// The ordering last applied to a table's rows.
enum EGUI_ORDERING_MODE
{
    EGOM_NONE = 0,
    EGOM_ASCENDING,
    EGOM_DESCENDING,
    EGOM_COUNT
};

// "none" "ascending" "descending", then a null entry: each mode at its own
// value.
extern const c8* const GUIOrderingModeNames[];

// Draw flags of a table.
enum EGUI_TABLE_DRAW_FLAGS
{
    EGTDF_ROWS = 1,
    EGTDF_COLUMNS = 2,
    EGTDF_ACTIVE_ROW = 4,
    EGTDF_COUNT
};

class IGUITable : public IGUIElement
{
public:
    IGUITable(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle)
        : IGUIElement(EGUIET_TABLE, environment, parent, id, rectangle)
    {
    }
    ~IGUITable() override = default;

    // A negative index or one beyond the last column appends.
    virtual void addColumn(const wchar_t* caption, s32 columnIndex = -1) = 0;
    virtual void removeColumn(u32 columnIndex) = 0;
    virtual s32 getColumnCount() const = 0;
    // With doOrder the rows are ordered as the column's mode says; false for
    // an index out of range.
    virtual bool setActiveColumn(s32 index, bool doOrder = false) = 0;
    virtual s32 getActiveColumn() const = 0;
    virtual EGUI_ORDERING_MODE getActiveColumnOrdering() const = 0;
    // Never below the caption's width and padding.
    virtual void setColumnWidth(u32 columnIndex, u32 width) = 0;
    virtual void setResizableColumns(bool resizable = true) = 0;
    virtual bool hasResizableColumns() const = 0;
    virtual void setColumnOrdering(u32 columnIndex, EGUI_COLUMN_ORDERING mode) = 0;
    virtual s32 getSelected() const = 0;
    virtual s32 getSelectedColumn() const = 0;
    virtual s32 getRowCount() const = 0;
    // Nothing beyond the count; the count appends.
    virtual void addRow(u32 rowIndex) = 0;
    virtual void removeRow(u32 rowIndex) = 0;
    virtual void clearRows() = 0;
    virtual void swapRows(u32 rowIndexA, u32 rowIndexB) = 0;
    // A column of -1 is the active one; the mode must be ascending or
    // descending.
    virtual void orderRows(s32 columnIndex = -1, EGUI_ORDERING_MODE mode = EGOM_NONE) = 0;
    // The row and column under a screen point; nothing is written where
    // there is none.
    virtual void getRowColumn(u32 x, u32 y, s32& row, s32& column) = 0;
    // The cell's colour becomes the skin's button text colour.
    virtual void setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text) = 0;
    virtual void setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text, video::SColor color) = 0;
    // Never dereferenced.
    virtual void setCellData(u32 rowIndex, u32 columnIndex, void* data) = 0;
    virtual void setCellColor(u32 rowIndex, u32 columnIndex, video::SColor color) = 0;
    // The full text; null out of range.
    virtual const wchar_t* getCellText(u32 rowIndex, u32 columnIndex) const = 0;
    virtual void* getCellData(u32 rowIndex, u32 columnIndex) const = 0;
    // Removes every row and column.
    virtual void clear() = 0;
    virtual void setDrawFlags(s32 flags) = 0;
    virtual s32 getDrawFlags() const = 0;
    virtual void setSelectableColumn(bool selectable) = 0;
    virtual bool getSelectableColumn() const = 0;
};

} // namespace gui
} // namespace duz
