// The table element: its data (columns, rows, cells, ordering, shortening of
// texts) and its layout, input and drawing.
#pragma once

#include "core/array.h"
#include "gui/IGUITable.h"

namespace duz
{
namespace gui
{

class IGUIFont;
class IGUIScrollBar;

class CGUITable : public IGUITable
{
public:
    CGUITable(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle,
              bool clip = true, bool drawBack = false, bool moveOverSelect = false);
    ~CGUITable() override;

    void addColumn(const wchar_t* caption, s32 columnIndex = -1) override;
    void removeColumn(u32 columnIndex) override;
    s32 getColumnCount() const override { return static_cast<s32>(Columns.size()); }
    bool setActiveColumn(s32 index, bool doOrder = false) override;
    s32 getActiveColumn() const override { return ActiveColumn; }
    EGUI_ORDERING_MODE getActiveColumnOrdering() const override { return CurrentOrdering; }
    void setColumnWidth(u32 columnIndex, u32 width) override;
    void setResizableColumns(bool resizable = true) override { ResizableColumns = resizable; }
    bool hasResizableColumns() const override { return ResizableColumns; }
    void setColumnOrdering(u32 columnIndex, EGUI_COLUMN_ORDERING mode) override;
    s32 getSelected() const override { return SelectedRow; }
    s32 getSelectedColumn() const override { return SelectedColumn; }
    s32 getRowCount() const override { return static_cast<s32>(Rows.size()); }
    void addRow(u32 rowIndex) override;
    void removeRow(u32 rowIndex) override;
    void clearRows() override;
    void swapRows(u32 rowIndexA, u32 rowIndexB) override;
    void orderRows(s32 columnIndex = -1, EGUI_ORDERING_MODE mode = EGOM_NONE) override;
    void getRowColumn(u32 x, u32 y, s32& row, s32& column) override;
    void setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text) override;
    void setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text, video::SColor color) override;
    void setCellData(u32 rowIndex, u32 columnIndex, void* data) override;
    void setCellColor(u32 rowIndex, u32 columnIndex, video::SColor color) override;
    const wchar_t* getCellText(u32 rowIndex, u32 columnIndex) const override;
    void* getCellData(u32 rowIndex, u32 columnIndex) const override;
    void clear() override;
    void setDrawFlags(s32 flags) override { DrawFlags = flags; }
    s32 getDrawFlags() const override { return DrawFlags; }
    void setSelectableColumn(bool selectable) override { SelectableColumn = selectable; }
    bool getSelectableColumn() const override { return SelectableColumn; }

    bool OnEvent(const SEvent& event) override;
    void draw() override;
    void serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options = nullptr) override;

    // Lays the table out anew: rectangles, scroll bars, heights and widths.
    void refreshControls();
    // Shows, sizes and places the scroll bars for the current content.
    void checkScrollbars();

    // The text shortened with "..." to fit a cell of that width.
    void breakText(const core::stringw& text, core::stringw& brokenText, u32 cellWidth);

    IGUIScrollBar* getVerticalScrollBar() const { return VerticalScrollBar; }
    IGUIScrollBar* getHorizontalScrollBar() const { return HorizontalScrollBar; }
    u32 getColumnWidth(u32 columnIndex) const { return columnIndex < Columns.size() ? Columns[columnIndex].Width : 0; }
    EGUI_COLUMN_ORDERING getColumnOrdering(u32 columnIndex) const
    {
        return columnIndex < Columns.size() ? Columns[columnIndex].OrderingMode : EGCO_NONE;
    }
    const wchar_t* getColumnName(u32 columnIndex) const
    {
        return columnIndex < Columns.size() ? Columns[columnIndex].Name.c_str() : nullptr;
    }
    // The text as drawn; null out of range.
    const wchar_t* getBrokenCellText(u32 rowIndex, u32 columnIndex) const;
    video::SColor getCellColor(u32 rowIndex, u32 columnIndex) const;
    s32 getRowHeight() const { return RowHeight; }
    s32 getResizingColumn() const { return ResizingColumn; }

    // Cells that a GUI file may hold at most (100,000 by default); the rest
    // is skipped with a log line.
    static s32 MaxCellsFromFile;

private:
    struct Cell
    {
        core::stringw Text;
        core::stringw BrokenText;
        video::SColor Color = video::SColor(0, 0, 0, 0);
        void* Data = nullptr;
    };

    struct Row
    {
        core::array<Cell> Cells;
    };

    struct Column
    {
        core::stringw Name;
        video::SColor TextColor = video::SColor(0, 0, 0, 0);
        u32 Width = 0;
        EGUI_COLUMN_ORDERING OrderingMode = EGCO_NONE;
    };

    void recalculateHeights();
    // The columns' widths summed whole: TotalColumnsWidth is held to s32.
    s64 columnsWidth() const;
    void recalculateWidths();
    void selectNew(s32 ypos, bool onlyHover = false);
    void selectColumn(s32 xpos, bool onlyHover = false);
    bool selectColumnHeader(s32 xpos, s32 ypos);
    bool dragColumnStart(s32 xpos, s32 ypos);
    bool dragColumnUpdate(s32 xpos);
    void sendTableEvent(s32 type);
    // The scroll offsets: the bar's position while it is shown, else 0.
    s32 verticalOffset() const;
    s32 horizontalOffset() const;
    // Offers a mouse event to a shown scroll bar under the point.
    bool offerToScrollBar(IGUIScrollBar* bar, const SEvent& event);
    video::SColor skinColor(s32 which) const;

    core::array<Column> Columns;
    core::array<Row> Rows;
    IGUIFont* Font;
    IGUIScrollBar* VerticalScrollBar;
    IGUIScrollBar* HorizontalScrollBar;
    bool Clip;
    bool DrawBack;
    bool MoveOverSelect;
    bool MouseSelecting;
    s32 ResizingColumn;
    s32 ResizeStartX;
    bool ResizableColumns;
    bool SelectableColumn;
    s32 RowHeight;
    s32 TotalRowsHeight;
    s32 TotalColumnsWidth;
    s32 SelectedRow;
    s32 SelectedColumn;
    s32 CellHeightPadding;
    s32 CellWidthPadding;
    s32 ActiveColumn;
    EGUI_ORDERING_MODE CurrentOrdering;
    s32 DrawFlags;
    // Set while a scroll bar is offered a mouse event: what the bar passes
    // back to its parent then is absorbed instead of offered to it again.
    bool OfferingToScrollBar;
};

} // namespace gui
} // namespace duz
