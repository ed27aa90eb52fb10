/*
 * Draws and runs a table of text cells: a header of columns above rows that can be scrolled,
 * selected, sorted and resized with the mouse. Each row holds one cell per column, so adding or
 * removing a column changes the rows too. Changes to the layout end in recalculateHeights or
 * recalculateWidths, which refresh the totals and let checkScrollbars show or hide the bars; draw
 * and the mouse tests then read the scroll offset from those bars. OnEvent turns mouse input into
 * row and column selection, sorting and column drags, and the parent hears of the results through
 * events. A cell keeps its full text beside a cut text made by breakText, which has to run again
 * when the text or the column's width changes.
 */
#include "gui/CGUITable.h"

#include "gui/EGUIEventTypes.h"
#include "gui/GUIElementHold.h"
#include "gui/IGUIEnvironment.h"
#include "gui/IGUIFont.h"
#include "gui/IGUIScrollBar.h"
#include "gui/IGUISkin.h"
#include "io/IAttributes.h"
#include "os/os.h"
#include "video/IVideoDriver.h"

namespace duz
{
namespace gui
{

// deserializeAttributes casts the index of the matched name straight to EGUI_COLUMN_ORDERING, so
// the names must stand in the order of the enum's values. The null pointer ends the list.
const c8* const GUIColumnOrderingNames[] = {"none", "custom", "ascend", "descend", "ascend_descend", nullptr};
// Like the list above, this one is indexed by enum value, here that of EGUI_ORDERING_MODE.
const c8* const GUIOrderingModeNames[] = {"none", "ascending", "descending", nullptr};

// Bounds what deserializeAttributes builds: the number of columns by itself, then rows times
// columns.
s32 CGUITable::MaxCellsFromFile = 100000;

namespace
{

// Character by character by code value; a text that ends first is the
// lesser.
bool tableTextLess(const core::stringw& a, const core::stringw& b)
{
    // Only the length both texts share is compared by character. "ab" against "abc" finds no
    // difference in two characters, so the sizes decide and "ab" is the lesser. Equal texts give
    // false both ways round, which orderRows relies on.
    const u32 n = a.size() < b.size() ? a.size() : b.size();
    for (u32 i = 0; i < n; ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    return a.size() < b.size();
}

// Column edges are summed in 64 bits: a file can give widths whose sum
// passes the range of s32. What reaches a rectangle is held well inside it,
// so the skin's and the font's own arithmetic on it cannot overflow either.
s32 tableScreenCoord(s64 v)
{
    // Values up to 1073741824 either side of zero pass unchanged; 3000000000 comes out as
    // 1073741824.
    const s64 limit = s64(1) << 30;
    return static_cast<s32>(v < -limit ? -limit : (v > limit ? limit : v));
}

// Builds the attribute name of one column's property: "Column", 3 and "width" give "Column3width".
// Writing and reading both go through here, so a change to the pattern makes older files
// unreadable.
core::stringc tableLabel(const c8* stem, s32 index, const c8* word)
{
    core::stringc label(stem);
    label += index;
    label += word;
    return label;
}

// The same for one cell: row 2, cell 0 and "text" give "Row2cell0text".
core::stringc tableCellLabel(s32 row, s32 cell, const c8* word)
{
    core::stringc label("Row");
    label += row;
    label += "cell";
    label += cell;
    label += word;
    return label;
}

} // namespace

// Starts with no rows, no columns and -1 for each index that refers to one. Font and RowHeight
// stay empty until refreshControls at the end of the body fetches the skin's font.
CGUITable::CGUITable(IGUIEnvironment* environment, IGUIElement* parent, s32 id, const core::rect<s32>& rectangle,
                     bool clip, bool drawBack, bool moveOverSelect)
    : IGUITable(environment, parent, id, rectangle), Font(nullptr), VerticalScrollBar(nullptr),
      HorizontalScrollBar(nullptr), Clip(clip), DrawBack(drawBack), MoveOverSelect(moveOverSelect),
      MouseSelecting(false), ResizingColumn(-1), ResizeStartX(0), ResizableColumns(true), SelectableColumn(false),
      RowHeight(0), TotalRowsHeight(0), TotalColumnsWidth(0), SelectedRow(-1), SelectedColumn(-1),
      CellHeightPadding(2), CellWidthPadding(5), ActiveColumn(-1), CurrentOrdering(EGOM_NONE), DrawFlags(7),
      OfferingToScrollBar(false)
{
    // The table takes its own reference to each bar on top of the one held by the element tree, so
    // the pointers stay valid until the destructor drops them.
    VerticalScrollBar = Environment->addScrollBar(false, core::rect<s32>(0, 0, 100, 100), this, -1);
    VerticalScrollBar->grab();
    VerticalScrollBar->setSubElement(true);
    HorizontalScrollBar = Environment->addScrollBar(true, core::rect<s32>(0, 0, 100, 100), this, -1);
    HorizontalScrollBar->grab();
    HorizontalScrollBar->setSubElement(true);
    // Has to come after both bars exist, as checkScrollbars returns at once while either pointer
    // is null.
    refreshControls();
}

// Gives back the references taken by the constructor and by recalculateHeights.
CGUITable::~CGUITable()
{
    if (VerticalScrollBar)
        VerticalScrollBar->drop();
    if (HorizontalScrollBar)
        HorizontalScrollBar->drop();
    if (Font)
        Font->drop();
}

// Without an environment or a skin the result is a fully transparent black.
video::SColor CGUITable::skinColor(s32 which) const
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    return skin ? skin->getColor(static_cast<EGUI_DEFAULT_COLOR>(which)) : video::SColor(0, 0, 0, 0);
}

// The parent handles the event before this call returns, and may change the table meanwhile.
// Callers therefore update their own state first and do not rely on earlier indexes or references
// afterwards. Without a parent the event is dropped.
void CGUITable::sendTableEvent(s32 type)
{
    if (!Parent)
        return;
    SEvent e;
    e.EventType = EET_GUI_EVENT;
    e.GUIEvent.Caller = this;
    e.GUIEvent.Element = nullptr;
    e.GUIEvent.EventType = static_cast<EGUI_EVENT_TYPE>(type);
    Parent->OnEvent(e);
}

// A negative index, or one at or past the end, appends the column; any other index inserts it
// there.
void CGUITable::addColumn(const wchar_t* caption, s32 columnIndex)
{
    Column column;
    column.Name = caption ? caption : L"";
    const s32 captionWidth = Font ? Font->getDimension(column.Name.c_str()).Width : 0;
    // Room for the caption, the padding on both sides and 15 pixels more: a caption 40 wide with a
    // padding of 5 gives 65.
    column.Width = static_cast<u32>(captionWidth + 2 * CellWidthPadding + 15);
    if (Environment && Environment->getSkin())
        column.TextColor = Environment->getSkin()->getColor(EGDC_BUTTON_TEXT);
    column.OrderingMode = EGCO_NONE;

    // Every row gets an empty cell at the same index as the new column. Other methods check an
    // index against Columns.size() alone and then use it on Cells, so the two must keep the same
    // length.
    const Cell empty;
    if (columnIndex < 0 || static_cast<u32>(columnIndex) >= Columns.size())
    {
        Columns.push_back(column);
        for (u32 i = 0; i < Rows.size(); ++i)
            Rows[i].Cells.push_back(empty);
    }
    else
    {
        Columns.insert(column, static_cast<u32>(columnIndex));
        for (u32 i = 0; i < Rows.size(); ++i)
            Rows[i].Cells.insert(empty, static_cast<u32>(columnIndex));
        // A selected column follows its column.
        if (SelectedColumn >= columnIndex)
            ++SelectedColumn;
    }

    // The first column added becomes the active one without any event or sorting.
    if (ActiveColumn == -1)
        ActiveColumn = 0;
    recalculateWidths();
}

// Erases the column and its cell in each row together, which keeps the cells lined up with the
// columns.
void CGUITable::removeColumn(u32 columnIndex)
{
    if (columnIndex < Columns.size())
    {
        Columns.erase(columnIndex);
        for (u32 i = 0; i < Rows.size(); ++i)
            Rows[i].Cells.erase(columnIndex);
        // A selected column that is gone is no longer selected; one behind it
        // follows its column.
        if (SelectedColumn == static_cast<s32>(columnIndex))
            SelectedColumn = -1;
        else if (SelectedColumn > static_cast<s32>(columnIndex))
            --SelectedColumn;
    }
    // Removing the active column or one before it makes the first column active, or none if no
    // column is left. With column 2 active, removing column 1 makes column 0 active, while
    // removing column 3 leaves column 2 active.
    if (static_cast<s32>(columnIndex) <= ActiveColumn)
        ActiveColumn = Columns.size() ? 0 : -1;
    recalculateWidths();
}

// Makes a column the active one and, if asked, sorts by the rule stored in that column. Returns
// false for an index out of range and changes nothing then.
bool CGUITable::setActiveColumn(s32 index, bool doOrder)
{
    if (index < 0 || index >= static_cast<s32>(Columns.size()))
        return false;

    // A column changing hands may make the parent rebuild the table.
    GUIElementHold hold(this);
    const s32 previous = ActiveColumn;
    ActiveColumn = index;
    if (doOrder)
    {
        switch (Columns[static_cast<u32>(index)].OrderingMode)
        {
        case EGCO_NONE:
            CurrentOrdering = EGOM_NONE;
            break;
        // The rows are left to the parent to arrange: it is told here even if the column was
        // already active, and orderRows does nothing for EGOM_NONE.
        case EGCO_CUSTOM:
            CurrentOrdering = EGOM_NONE;
            sendTableEvent(TableColumnChanged);
            break;
        case EGCO_ASCENDING:
            CurrentOrdering = EGOM_ASCENDING;
            break;
        case EGCO_DESCENDING:
            CurrentOrdering = EGOM_DESCENDING;
            break;
        // CurrentOrdering belongs to the whole table, not to one column. From none or descending
        // it becomes ascending, so repeated calls alternate; coming from a column that was sorted
        // ascending, the first sort here is descending.
        case EGCO_FLIP_ASCENDING_DESCENDING:
            CurrentOrdering = CurrentOrdering == EGOM_ASCENDING ? EGOM_DESCENDING : EGOM_ASCENDING;
            break;
        default:
            CurrentOrdering = EGOM_NONE;
            break;
        }
        // The active column is asked for again instead of using index, as the parent may have
        // changed the table during the custom event. orderRows checks the range itself.
        orderRows(getActiveColumn(), CurrentOrdering);
    }
    if (index != previous)
        sendTableEvent(TableColumnChanged);
    return true;
}

// Sets a width no smaller than the caption plus padding: with a caption 40 wide and a padding of
// 5, a request for 30 gives 50. Column drags come through here too, so they stop at the same
// minimum.
void CGUITable::setColumnWidth(u32 columnIndex, u32 width)
{
    if (columnIndex < Columns.size())
    {
        Column& column = Columns[columnIndex];
        const s32 nameWidth = Font ? Font->getDimension(column.Name.c_str()).Width : 0;
        const u32 minimum = static_cast<u32>(nameWidth + 2 * CellWidthPadding);
        column.Width = width >= minimum ? width : minimum;
        // The cut text depends on the width, so each cell in the column is cut again from its full
        // text.
        for (u32 i = 0; i < Rows.size(); ++i)
        {
            Cell& cell = Rows[i].Cells[columnIndex];
            breakText(cell.Text, cell.BrokenText, column.Width);
        }
    }
    recalculateWidths();
}

// Only stores the rule. The rows keep their order until setActiveColumn is next called with
// ordering for this column, as a click on its header does.
void CGUITable::setColumnOrdering(u32 columnIndex, EGUI_COLUMN_ORDERING mode)
{
    if (columnIndex < Columns.size())
        Columns[columnIndex].OrderingMode = mode;
}

// Inserts before rowIndex, or appends if rowIndex equals the number of rows; a larger index is
// ignored. The new row gets an empty cell for each existing column.
void CGUITable::addRow(u32 rowIndex)
{
    if (rowIndex > Rows.size())
        return;
    Row row;
    const Cell empty;
    for (u32 i = 0; i < Columns.size(); ++i)
        row.Cells.push_back(empty);
    if (rowIndex == Rows.size())
        Rows.push_back(row);
    else
        Rows.insert(row, rowIndex);
    // The selection stays on its row.
    if (SelectedRow >= static_cast<s32>(rowIndex))
        ++SelectedRow;
    recalculateHeights();
}

void CGUITable::removeRow(u32 rowIndex)
{
    if (rowIndex >= Rows.size())
        return;
    // The selection stays on its row: a row removed above it moves it up
    // by one, and removing the selected row itself leaves nothing selected.
    if (static_cast<s32>(rowIndex) == SelectedRow)
        SelectedRow = -1;
    else if (static_cast<s32>(rowIndex) < SelectedRow)
        --SelectedRow;
    Rows.erase(rowIndex);
    recalculateHeights();
}

// Keeps the columns, their widths and the active column; only the rows, the row selection and the
// vertical scroll position are reset.
void CGUITable::clearRows()
{
    Rows.clear();
    SelectedRow = -1;
    if (VerticalScrollBar)
        VerticalScrollBar->setPos(0);
    recalculateHeights();
}

// The selection goes with its row, and since orderRows moves rows only through here, the same row
// is still selected after a sort even though its index may differ.
void CGUITable::swapRows(u32 rowIndexA, u32 rowIndexB)
{
    if (rowIndexA >= Rows.size() || rowIndexB >= Rows.size())
        return;
    const Row swap = Rows[rowIndexA];
    Rows[rowIndexA] = Rows[rowIndexB];
    Rows[rowIndexB] = swap;
    if (SelectedRow == static_cast<s32>(rowIndexA))
        SelectedRow = static_cast<s32>(rowIndexB);
    else if (SelectedRow == static_cast<s32>(rowIndexB))
        SelectedRow = static_cast<s32>(rowIndexA);
}

// Sorts by the full cell text, not the cut one. A columnIndex of -1 stands for the active column,
// and any mode other than ascending or descending leaves the rows as they are.
void CGUITable::orderRows(s32 columnIndex, EGUI_ORDERING_MODE mode)
{
    if (columnIndex == -1)
        columnIndex = getActiveColumn();
    if (columnIndex < 0 || columnIndex >= static_cast<s32>(Columns.size()))
        return;
    if (mode != EGOM_ASCENDING && mode != EGOM_DESCENDING)
        return;
    // Must be checked before sorting is worth starting; the cost grows with the square of the
    // count, so 1000 rows take 499500 comparisons.
    const u32 count = Rows.size();
    if (count < 2)
        return;
    const u32 c = static_cast<u32>(columnIndex);
    // A bubble sort: equal texts never trade places.
    for (u32 i = 0; i + 1 < count; ++i)
        for (u32 j = 0; j + 1 < count - i; ++j)
        {
            // Both names refer to texts inside the rows, so the comparison is finished before
            // swapRows changes what they refer to. Descending order uses the same test with its
            // arguments exchanged, and equal texts fail it in either direction. After pass i the
            // last i + 1 rows are in their final place.
            const core::stringw& a = Rows[j].Cells[c].Text;
            const core::stringw& b = Rows[j + 1].Cells[c].Text;
            const bool exchange = mode == EGOM_ASCENDING ? tableTextLess(b, a) : tableTextLess(a, b);
            if (exchange)
                swapRows(j, j + 1);
        }
}

// Gives null for an index out of range. The pointer leads into the cell's own string, so it should
// not be kept across a change to that cell or to the rows.
const wchar_t* CGUITable::getCellText(u32 rowIndex, u32 columnIndex) const
{
    if (rowIndex >= Rows.size() || columnIndex >= Columns.size())
        return nullptr;
    return Rows[rowIndex].Cells[columnIndex].Text.c_str();
}

// The text as draw shows it, cut to the column's width; the same limits on the pointer's life
// apply as for getCellText.
const wchar_t* CGUITable::getBrokenCellText(u32 rowIndex, u32 columnIndex) const
{
    if (rowIndex >= Rows.size() || columnIndex >= Columns.size())
        return nullptr;
    return Rows[rowIndex].Cells[columnIndex].BrokenText.c_str();
}

video::SColor CGUITable::getCellColor(u32 rowIndex, u32 columnIndex) const
{
    if (rowIndex >= Rows.size() || columnIndex >= Columns.size())
        return video::SColor(0, 0, 0, 0);
    return Rows[rowIndex].Cells[columnIndex].Color;
}

// Also sets the cell's color back to the skin's button text color, replacing one set earlier. Use
// the overload with a color to choose it in the same call.
void CGUITable::setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text)
{
    if (rowIndex >= Rows.size() || columnIndex >= Columns.size())
        return;
    Cell& cell = Rows[rowIndex].Cells[columnIndex];
    // A null text empties the cell. The full text is stored before breakText, which reads it to
    // make the cut one.
    cell.Text = text ? text : L"";
    breakText(cell.Text, cell.BrokenText, Columns[columnIndex].Width);
    if (Environment && Environment->getSkin())
        cell.Color = Environment->getSkin()->getColor(EGDC_BUTTON_TEXT);
}

void CGUITable::setCellText(u32 rowIndex, u32 columnIndex, const wchar_t* text, video::SColor color)
{
    if (rowIndex >= Rows.size() || columnIndex >= Columns.size())
        return;
    Cell& cell = Rows[rowIndex].Cells[columnIndex];
    cell.Text = text ? text : L"";
    breakText(cell.Text, cell.BrokenText, Columns[columnIndex].Width);
    cell.Color = color;
}

// The pointer is stored as given and handed back by getCellData. serializeAttributes does not
// write it, so it does not survive a save and load.
void CGUITable::setCellData(u32 rowIndex, u32 columnIndex, void* data)
{
    if (rowIndex < Rows.size() && columnIndex < Columns.size())
        Rows[rowIndex].Cells[columnIndex].Data = data;
}

void* CGUITable::getCellData(u32 rowIndex, u32 columnIndex) const
{
    if (rowIndex >= Rows.size() || columnIndex >= Columns.size())
        return nullptr;
    return Rows[rowIndex].Cells[columnIndex].Data;
}

void CGUITable::setCellColor(u32 rowIndex, u32 columnIndex, video::SColor color)
{
    if (rowIndex < Rows.size() && columnIndex < Columns.size())
        Rows[rowIndex].Cells[columnIndex].Color = color;
}

// Removes columns as well as rows, where clearRows keeps the columns.
void CGUITable::clear()
{
    Rows.clear();
    Columns.clear();
    // Nothing that is gone stays selected or active.
    SelectedRow = -1;
    SelectedColumn = -1;
    ActiveColumn = -1;
    if (VerticalScrollBar)
        VerticalScrollBar->setPos(0);
    if (HorizontalScrollBar)
        HorizontalScrollBar->setPos(0);
    recalculateHeights();
    recalculateWidths();
}

// Makes the text that draw shows from the full text. Without a skin or font there is nothing to
// measure with, and brokenText keeps its former value.
void CGUITable::breakText(const core::stringw& text, core::stringw& brokenText, u32 cellWidth)
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
    if (!skin || !Font || !font)
        return;

    // The pixels left for text: a width of 65 with a padding of 5 leaves 55. A width of 6 leaves
    // -4, which the unsigned comparison below turns into 4294967292, so the limit is not reached.
    const s32 maxLength = static_cast<s32>(cellWidth) - 2 * CellWidthPadding;
    const s32 maxLengthDots = maxLength - font->getDimension(L"...").Width;
    if (text.size() == 0)
    {
        brokenText = L"";
        return;
    }

    core::stringw line;
    core::stringw lineDots;
    u32 size = 0;
    wchar_t single[2] = {0, 0};
    for (u32 i = 0; i < text.size(); ++i)
    {
        const wchar_t c = text[i];
        // A cell shows a single line, so nothing from the first line break on is kept and dots
        // take its place.
        if (c == L'\n')
        {
            brokenText = lineDots;
            brokenText += L"...";
            return;
        }
        single[0] = c;
        // The running size adds the widths of single characters, while the test against
        // maxLengthDots measures the joined string; with a font that kerns, the two can differ.
        size += static_cast<u32>(font->getDimension(single).Width);
        // Compared unsigned: a cell narrower than its padding shows its whole
        // text.
        if (size > static_cast<u32>(maxLength))
        {
            brokenText = lineDots;
            brokenText += L"...";
            return;
        }
        core::stringw longer = line;
        longer += c;
        if (font->getDimension(longer.c_str()).Width > maxLengthDots)
            lineDots = line;
        line = longer;
    }
    // The whole text fitted, so it is kept without dots.
    brokenText = line;
}

// Hiding both bars first makes checkScrollbars treat a bar that is needed as newly shown, which
// puts it back to position 0. Calling this therefore scrolls the table back to its start.
void CGUITable::refreshControls()
{
    IGUIElement::updateAbsolutePosition();
    if (VerticalScrollBar)
        VerticalScrollBar->setVisible(false);
    if (HorizontalScrollBar)
        HorizontalScrollBar->setVisible(false);
    recalculateHeights();
    recalculateWidths();
}

// Follows the skin's default font and works out the height of all rows. RowHeight is measured only
// when the font differs from the one held, so a change of CellHeightPadding alone has no effect
// until Font is reset, as deserializeAttributes does.
void CGUITable::recalculateHeights()
{
    TotalRowsHeight = 0;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
    if (font != Font)
    {
        if (Font)
            Font->drop();
        Font = font;
        RowHeight = 0;
        if (Font)
        {
            // One height serves each row and the header: a letter 12 high with a padding of 2
            // gives 16.
            RowHeight = Font->getDimension(L"A").Height + 2 * CellHeightPadding;
            Font->grab();
        }
    }
    // Multiplied in 64 bits and then capped at the largest s32 instead of wrapping to a negative
    // height.
    const s64 total = static_cast<s64>(RowHeight) * static_cast<s64>(Rows.size());
    TotalRowsHeight = total > 0x7fffffff ? 0x7fffffff : static_cast<s32>(total);
    checkScrollbars();
}

// The widths are u32, so even two of 3000000000 would wrap a 32-bit sum. The mouse tests use this
// uncapped value to find the right edge of the last column.
s64 CGUITable::columnsWidth() const
{
    s64 total = 0;
    for (u32 i = 0; i < Columns.size(); ++i)
        total += Columns[i].Width;
    return total;
}

void CGUITable::recalculateWidths()
{
    const s64 total = columnsWidth();
    TotalColumnsWidth = total > 0x7fffffff ? 0x7fffffff : static_cast<s32>(total);
    checkScrollbars();
}

// Decides which bars are needed from the two totals and the table's rectangle, then places them.
// Each bar takes space from the other direction, so the order of the tests matters.
void CGUITable::checkScrollbars()
{
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    if (!HorizontalScrollBar || !VerticalScrollBar || !skin)
        return;
    const s32 s = skin->getSize(EGDS_SCROLLBAR_SIZE);
    // Read before both bars are hidden below. A bar that was already showing keeps its position,
    // so adding a row does not throw the user back to the top.
    const bool wasHorizontal = HorizontalScrollBar->isVisible();
    const bool wasVertical = VerticalScrollBar->isVisible();
    HorizontalScrollBar->setVisible(false);
    VerticalScrollBar->setVisible(false);

    const core::rect<s32>& a = AbsoluteRect;
    const s32 w = a.LowerRightCorner.X - (a.UpperLeftCorner.X + 1);
    s32 bottom = a.LowerRightCorner.Y;
    if (TotalColumnsWidth > w)
    {
        HorizontalScrollBar->setVisible(true);
        HorizontalScrollBar->setMax(TotalColumnsWidth - w);
        bottom = a.LowerRightCorner.Y - s;
    }
    // The height left for rows once the header, the borders and a horizontal bar, if shown, are
    // taken off.
    const s32 height = bottom - a.UpperLeftCorner.Y - RowHeight - 2;
    if (TotalRowsHeight > height)
    {
        VerticalScrollBar->setVisible(true);
        VerticalScrollBar->setMax(TotalRowsHeight - height);
        // The vertical bar has just narrowed the view, so columns that fitted before may no longer
        // do so. With w at 199, a bar size of 16 and columns 190 wide, no horizontal bar is needed
        // at first; 190 is more than 183, so one appears with a maximum of 7.
        if (!HorizontalScrollBar->isVisible() && TotalColumnsWidth > w - s)
        {
            HorizontalScrollBar->setVisible(true);
            HorizontalScrollBar->setMax(TotalColumnsWidth - (w - s));
        }
    }

    // The positions are relative to the table's corner, hence the use of its size. Each bar is
    // shortened by s when the other one shows, which keeps them from overlapping in the corner.
    const s32 width = a.getWidth();
    const s32 tableHeight = a.getHeight();
    if (VerticalScrollBar->isVisible())
    {
        if (!wasVertical)
            VerticalScrollBar->setPos(0);
        VerticalScrollBar->setRelativePosition(core::rect<s32>(
            width - s, 1, width - 1, tableHeight - 1 - (HorizontalScrollBar->isVisible() ? s : 0)));
    }
    if (HorizontalScrollBar->isVisible())
    {
        if (!wasHorizontal)
            HorizontalScrollBar->setPos(0);
        HorizontalScrollBar->setRelativePosition(core::rect<s32>(
            1, tableHeight - s, width - 1 - (VerticalScrollBar->isVisible() ? s : 0), tableHeight - 1));
    }
}

// draw and the mouse tests both take the scroll offset from here and from horizontalOffset, so the
// two agree on how far the table is scrolled.
s32 CGUITable::verticalOffset() const
{
    return VerticalScrollBar && VerticalScrollBar->isVisible() ? VerticalScrollBar->getPos() : 0;
}

s32 CGUITable::horizontalOffset() const
{
    return HorizontalScrollBar && HorizontalScrollBar->isVisible() ? HorizontalScrollBar->getPos() : 0;
}

// Finds the row and column under a point. row and column are left untouched for a point in the
// header or without a skin, and column also when no column lies under x, so the caller must set
// both beforehand.
void CGUITable::getRowColumn(u32 x, u32 y, s32& row, s32& column)
{
    if (!Environment || !Environment->getSkin())
        return;
    const s32 py = static_cast<s32>(y);
    const s32 px = static_cast<s32>(x);
    if (py < AbsoluteRect.UpperLeftCorner.Y + RowHeight)
        return;

    // A hidden bar scrolls nothing, whatever position it kept.
    const u32 offset = static_cast<u32>(py - AbsoluteRect.UpperLeftCorner.Y - RowHeight - 1 + verticalOffset());
    // With the top at 10, a RowHeight of 16 and no scrolling, y = 60 gives offset 33 and row 2. At
    // y = 26 the offset is -1, which as unsigned becomes 4294967295; the resulting row is far past
    // the end and is reported as -1.
    const u32 n = RowHeight != 0 ? offset / static_cast<u32>(RowHeight) : 0;
    const s32 signedRow = static_cast<s32>(n);
    row = signedRow >= 0 && signedRow < static_cast<s32>(Rows.size()) ? signedRow : -1;

    // Searched from the last column to the first.
    s64 right = s64(AbsoluteRect.UpperLeftCorner.X) + 1 - horizontalOffset() + columnsWidth();
    for (s32 i = static_cast<s32>(Columns.size()) - 1; i >= 0; --i)
    {
        const s64 left = right - s64(Columns[static_cast<u32>(i)].Width);
        if (left <= px && px < right)
        {
            column = i;
            return;
        }
        right = left;
    }
}

// Selects the row at a height. A point below the last row selects the last row, and a table
// without rows ends with -1. A point in the header changes nothing and sends no event.
void CGUITable::selectNew(s32 ypos, bool onlyHover)
{
    if (!Environment || !Environment->getSkin())
        return;
    if (ypos < AbsoluteRect.UpperLeftCorner.Y + RowHeight)
        return;
    const s32 old = SelectedRow;
    // Signed here, unlike in getRowColumn: an offset of -1 just under the header divides to 0 and
    // selects the first row.
    if (RowHeight != 0)
        SelectedRow = (ypos - AbsoluteRect.UpperLeftCorner.Y - RowHeight - 1 + verticalOffset()) / RowHeight;
    if (SelectedRow >= static_cast<s32>(Rows.size()))
        SelectedRow = static_cast<s32>(Rows.size()) - 1;
    else if (SelectedRow < 0)
        SelectedRow = 0;
    // Sent last, once SelectedRow holds its final value, so a parent that asks for the selection
    // gets the new one. With onlyHover the row changes silently.
    if (Parent && !onlyHover)
        sendTableEvent(SelectedRow == old ? TableSelectionRepeated : TableSelectionChanged);
}

// Does nothing unless columns are selectable. A point past the last column keeps the former
// selection.
void CGUITable::selectColumn(s32 xpos, bool onlyHover)
{
    if (!SelectableColumn)
        return;
    s64 left = s64(AbsoluteRect.UpperLeftCorner.X) + 1 - horizontalOffset();
    for (u32 i = 0; i < Columns.size(); ++i)
    {
        const s64 right = left + s64(Columns[i].Width);
        // The left edge belongs to the column and the right edge to the next one, so a point on a
        // border matches one column only.
        if (left <= xpos && xpos < right)
        {
            const s32 old = SelectedColumn;
            SelectedColumn = static_cast<s32>(i);
            if (Parent && !onlyHover)
                sendTableEvent(old == SelectedColumn ? TableSelectionRepeated : TableSelectionChanged);
            return;
        }
        left = right;
    }
}

// Handles a click on the header by making the column active and sorting by it. False means that no
// column was hit, and OnEvent then goes on to start a row selection.
bool CGUITable::selectColumnHeader(s32 xpos, s32 ypos)
{
    if (ypos > AbsoluteRect.UpperLeftCorner.Y + RowHeight)
        return false;
    s64 left = s64(AbsoluteRect.UpperLeftCorner.X) + 1 - horizontalOffset();
    for (u32 i = 0; i < Columns.size(); ++i)
    {
        const s64 right = left + s64(Columns[i].Width);
        if (left <= xpos && xpos < right)
        {
            // The loop is left straight after this call, as the parent may have changed Columns
            // while hearing of it.
            setActiveColumn(static_cast<s32>(i), true);
            return true;
        }
        left = right;
    }
    return false;
}

// Starts a resize if the point is in the header near the right edge of a column.
bool CGUITable::dragColumnStart(s32 xpos, s32 ypos)
{
    if (!ResizableColumns || ypos > AbsoluteRect.UpperLeftCorner.Y + RowHeight)
        return false;
    s64 right = s64(AbsoluteRect.UpperLeftCorner.X) + 1 - horizontalOffset() + columnsWidth();
    for (s32 i = static_cast<s32>(Columns.size()) - 1; i >= 0; --i)
    {
        // An edge at x = 100 can be caught from 97 to 102. The search runs from the last column
        // back, so where two edges are both in reach the right-hand one is taken.
        if (right - 3 <= xpos && xpos <= right + 2)
        {
            ResizingColumn = i;
            ResizeStartX = xpos;
            return true;
        }
        right -= s64(Columns[static_cast<u32>(i)].Width);
    }
    return false;
}

// Applies one mouse move to the column being dragged. If that column no longer exists or resizing
// was turned off, the drag ends. Both paths return false, and OnEvent does not use the result.
bool CGUITable::dragColumnUpdate(s32 xpos)
{
    if (!ResizableColumns || ResizingColumn < 0 || ResizingColumn >= static_cast<s32>(Columns.size()))
    {
        ResizingColumn = -1;
        return false;
    }
    // Only the distance since the last move is added: a width of 80 with the pointer going from
    // 120 to 130 gives 90. ResizeStartX is then moved along, or the next move would count the same
    // distance again.
    s64 width = static_cast<s64>(Columns[static_cast<u32>(ResizingColumn)].Width) + xpos - ResizeStartX;
    // A negative width would become a huge one in the cast to u32 below, so it is held at 0;
    // setColumnWidth then raises it to the column's minimum.
    if (width < 0)
        width = 0;
    setColumnWidth(static_cast<u32>(ResizingColumn), static_cast<u32>(width));
    ResizeStartX = xpos;
    return false;
}

// Passes a mouse event to a bar if the bar is visible, lies under the pointer and the table has
// the focus. Returns whether the bar took the event.
bool CGUITable::offerToScrollBar(IGUIScrollBar* bar, const SEvent& event)
{
    if (!bar || !bar->isVisible() || !Environment || !Environment->hasFocus(this))
        return false;
    const core::position2d<s32> p(event.MouseInput.X, event.MouseInput.Y);
    if (!bar->getAbsolutePosition().isPointInside(p))
        return false;
    // A bar that is not held passes a release or a move on to its parent,
    // the table, which would offer it to the bar again without end.
    OfferingToScrollBar = true;
    const bool absorbed = bar->OnEvent(event);
    OfferingToScrollBar = false;
    return absorbed;
}

// A disabled table leaves all events to the base class. Cases that end in break also reach the
// base class at the bottom, while those that return true have used up the event.
bool CGUITable::OnEvent(const SEvent& event)
{
    // Set only while offerToScrollBar waits for a bar, so an event arriving now has come back from
    // that bar and is stopped here.
    if (OfferingToScrollBar)
        return true;
    if (!IsEnabled)
        return IGUIElement::OnEvent(event);

    // The parent may remove the table while it hears of a selection.
    GUIElementHold hold(this);
    switch (event.EventType)
    {
    // Losing the focus ends a selection or column drag in progress, since the release of the
    // button may not reach the table. Position changes of the table's own bars need no work, as
    // draw and the mouse tests read the bars each time.
    case EET_GUI_EVENT:
        if (event.GUIEvent.EventType == FocusLeaving)
        {
            MouseSelecting = false;
            ResizingColumn = -1;
        }
        else if (event.GUIEvent.EventType == ScrollPositionChanged &&
                 (event.GUIEvent.Caller == VerticalScrollBar || event.GUIEvent.Caller == HorizontalScrollBar))
            return true;
        break;

    case EET_MOUSE_INPUT_EVENT:
    {
        const s32 x = event.MouseInput.X;
        const s32 y = event.MouseInput.Y;
        const core::position2d<s32> p(x, y);
        switch (event.MouseInput.Event)
        {
        // Wheel is cut to a whole number before it is multiplied, and a positive value scrolls up:
        // from position 40, a wheel of 1 goes to 30.
        case EMIE_MOUSE_WHEEL:
            if (VerticalScrollBar)
                VerticalScrollBar->setPos(VerticalScrollBar->getPos() +
                                          static_cast<s32>(event.MouseInput.Wheel) * -10);
            return true;

        // A column drag goes on even if the pointer leaves the table, while rows are selected only
        // inside it. The parent gets an event for each move over the rows, a repeated one if the
        // row is the same.
        case EMIE_MOUSE_MOVED:
            if (ResizingColumn >= 0)
                dragColumnUpdate(x);
            if ((MouseSelecting || MoveOverSelect) && AbsoluteRect.isPointInside(p))
            {
                selectNew(y, false);
                return true;
            }
            break;

        // The order of the tests decides who gets the press: a scroll bar first, then a column
        // edge, then the header, then the rows. The edge must come before the header, or a press
        // meant to resize would sort the column.
        case EMIE_LMOUSE_PRESSED_DOWN:
            if (offerToScrollBar(VerticalScrollBar, event) || offerToScrollBar(HorizontalScrollBar, event))
                return true;
            if (dragColumnStart(x, y))
            {
                Environment->setFocus(this);
                return true;
            }
            if (selectColumnHeader(x, y))
                return true;
            // A press on the rows only starts the selection; the row is chosen when the mouse
            // moves or the button is released.
            MouseSelecting = true;
            Environment->setFocus(this);
            return true;

        // Both drags are ended before anything can return, so no later move continues them.
        case EMIE_LMOUSE_LEFT_UP:
            ResizingColumn = -1;
            MouseSelecting = false;
            if (!AbsoluteRect.isPointInside(p))
                Environment->removeFocus(this);
            if (offerToScrollBar(VerticalScrollBar, event) || offerToScrollBar(HorizontalScrollBar, event))
                return true;
            // A plain click selects its row here. In the header selectNew does nothing, yet
            // selectColumn may still select the column, as it looks at x alone. If the parent
            // removes the table on the first event, the hold above keeps it alive for the second
            // call.
            selectNew(y, false);
            selectColumn(x, false);
            return true;

        default:
            break;
        }
        break;
    }

    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

// Paints from back to front: the sunken pane, the rows, the headers and column lines, then the
// child elements. Without a skin or font nothing is drawn; without a driver only the lines and
// highlights are left out.
void CGUITable::draw()
{
    if (!IsVisible)
        return;
    IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    IGUIFont* font = skin ? skin->getFont(EGDF_DEFAULT) : nullptr;
    if (!skin || !font)
        return;
    video::IVideoDriver* driver = Environment->getVideoDriver();

    const core::rect<s32>& a = AbsoluteRect;
    const s32 s = skin->getSize(EGDS_SCROLLBAR_SIZE);
    core::rect<s32> tableRect(a.UpperLeftCorner.X + 1, a.UpperLeftCorner.Y + 1, a.LowerRightCorner.X,
                              a.LowerRightCorner.Y);
    if (VerticalScrollBar && VerticalScrollBar->isVisible())
        tableRect.LowerRightCorner.X -= s;
    if (HorizontalScrollBar && HorizontalScrollBar->isVisible())
        tableRect.LowerRightCorner.Y -= s;
    const s32 headerBottom = tableRect.UpperLeftCorner.Y + RowHeight;
    // Starts below the header, so a row scrolled halfway out is cut off there instead of showing
    // over the captions.
    const core::rect<s32> rowsClip(tableRect.UpperLeftCorner.X, headerBottom + 1, tableRect.LowerRightCorner.X,
                                   tableRect.LowerRightCorner.Y);

    skin->draw3DSunkenPane(this, skin->getColor(EGDC_3D_HIGH_LIGHT), true, DrawBack, a,
                           Clip ? &AbsoluteClippingRect : nullptr);

    // Kept in 64 bits, as are the column edges derived from it; they are narrowed by
    // tableScreenCoord only when a rectangle is made.
    const s64 x0 = s64(a.UpperLeftCorner.X) + 1 - horizontalOffset();
    const s32 v = verticalOffset();
    core::rect<s32> rowRect(tableScreenCoord(x0), headerBottom + 1 - v, tableScreenCoord(x0 + TotalColumnsWidth),
                            headerBottom + 1 - v + RowHeight);
    const video::SColor shadow = skin->getColor(EGDC_3D_SHADOW);
    for (u32 i = 0; i < Rows.size(); ++i)
    {
        // Rows wholly above or below the table are skipped, but the rectangle below still moves on
        // for each of them, or the visible rows would be drawn too high.
        if (rowRect.LowerRightCorner.Y >= a.UpperLeftCorner.Y && rowRect.UpperLeftCorner.Y <= a.LowerRightCorner.Y)
        {
            if ((DrawFlags & EGTDF_ROWS) && driver)
                driver->draw2DRectangle(shadow,
                                        core::rect<s32>(rowRect.UpperLeftCorner.X, rowRect.LowerRightCorner.Y - 1,
                                                        rowRect.LowerRightCorner.X, rowRect.LowerRightCorner.Y),
                                        &rowsClip);
            const bool selected = static_cast<s32>(i) == SelectedRow;
            if (selected && (DrawFlags & EGTDF_ACTIVE_ROW) && driver)
                driver->draw2DRectangle(skin->getColor(EGDC_HIGH_LIGHT), rowRect, &rowsClip);

            s64 left = x0;
            for (u32 c = 0; c < Columns.size(); ++c)
            {
                const s64 width = s64(Columns[c].Width);
                const core::rect<s32> textRect(tableScreenCoord(left + CellWidthPadding), rowRect.UpperLeftCorner.Y,
                                               tableScreenCoord(left + width - CellWidthPadding),
                                               rowRect.LowerRightCorner.Y);
                // A selected row shows the highlight text color in place of the cells' own colors,
                // and a disabled table shows gray in place of both.
                video::SColor color = selected ? skin->getColor(EGDC_HIGH_LIGHT_TEXT) : Rows[i].Cells[c].Color;
                if (!IsEnabled)
                    color = skin->getColor(EGDC_GRAY_TEXT);
                font->draw(Rows[i].Cells[c].BrokenText.c_str(), textRect, color, false, true, &rowsClip);
                left += width;
            }
        }
        rowRect.UpperLeftCorner.Y += RowHeight;
        rowRect.LowerRightCorner.Y += RowHeight;
    }

    // A second walk over the columns, starting again from the scrolled left edge, so headers move
    // sideways with their cells but not up or down.
    s64 columnLeft = x0;
    for (u32 c = 0; c < Columns.size(); ++c)
    {
        const s64 columnRight = columnLeft + s64(Columns[c].Width);
        const s32 left = tableScreenCoord(columnLeft);
        const s32 right = tableScreenCoord(columnRight);
        skin->draw3DButtonPaneStandard(this, core::rect<s32>(left, tableRect.UpperLeftCorner.Y, right, headerBottom),
                                       &tableRect);
        if ((DrawFlags & EGTDF_COLUMNS) && driver)
            driver->draw2DRectangle(
                shadow, core::rect<s32>(left, rowsClip.UpperLeftCorner.Y, left + 1, rowsClip.LowerRightCorner.Y),
                &tableRect);
        // The highlight covers the column from the header to the bottom of the table. It comes
        // after the header pane and before the caption, which is therefore drawn on top of it.
        if (SelectableColumn && static_cast<s32>(c) == SelectedColumn && driver)
            driver->draw2DRectangle(skin->getColor(EGDC_HIGH_LIGHT),
                                    core::rect<s32>(left, tableRect.UpperLeftCorner.Y, right,
                                                    tableRect.LowerRightCorner.Y),
                                    &tableRect);
        font->draw(Columns[c].Name.c_str(),
                   core::rect<s32>(left + CellWidthPadding, tableRect.UpperLeftCorner.Y, right, headerBottom),
                   skin->getColor(IsEnabled ? EGDC_BUTTON_TEXT : EGDC_GRAY_TEXT), false, true, &tableRect);
        // Only the active column carries an icon. Up stands for ascending; descending and no
        // ordering both show down.
        if (static_cast<s32>(c) == ActiveColumn)
            skin->drawIcon(this, CurrentOrdering == EGOM_ASCENDING ? EGDI_CURSOR_UP : EGDI_CURSOR_DOWN,
                           core::position2d<s32>(right - 5 - CellWidthPadding, tableRect.UpperLeftCorner.Y + 7), 0, 0,
                           false, &tableRect);
        columnLeft = columnRight;
    }
    // Continues the header from the right edge of the last column to the right side of the table.
    skin->draw3DButtonPaneStandard(this,
                                   core::rect<s32>(tableScreenCoord(columnLeft), tableRect.UpperLeftCorner.Y,
                                                   tableRect.LowerRightCorner.X, headerBottom),
                                   &tableRect);

    // Draws the children, the scroll bars among them, over the table.
    IGUIElement::draw();
}

// Writes columns, cells and settings under the names that deserializeAttributes looks up; a new
// setting has to be added to both. The selection, the active column and the scroll positions are
// not written here.
void CGUITable::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    IGUITable::serializeAttributes(out, options);
    out->addInt("ColumnCount", static_cast<s32>(Columns.size()), false);
    for (u32 i = 0; i < Columns.size(); ++i)
    {
        const s32 n = static_cast<s32>(i);
        out->addString(tableLabel("Column", n, "name").c_str(), Columns[i].Name.c_str(), false);
        out->addColor(tableLabel("Column", n, "color").c_str(), Columns[i].TextColor, false);
        out->addInt(tableLabel("Column", n, "width").c_str(), static_cast<s32>(Columns[i].Width), false);
        out->addEnum(tableLabel("Column", n, "OrderingMode").c_str(), Columns[i].OrderingMode, GUIColumnOrderingNames,
                     false);
    }
    out->addInt("RowCount", static_cast<s32>(Rows.size()), false);
    for (u32 i = 0; i < Rows.size(); ++i)
        for (u32 k = 0; k < Rows[i].Cells.size(); ++k)
        {
            const Cell& cell = Rows[i].Cells[k];
            out->addString(tableCellLabel(static_cast<s32>(i), static_cast<s32>(k), "text").c_str(), cell.Text.c_str(),
                           false);
            out->addColor(tableCellLabel(static_cast<s32>(i), static_cast<s32>(k), "color").c_str(), cell.Color,
                          false);
        }
    out->addBool("Clip", Clip, false);
    out->addBool("DrawBack", DrawBack, false);
    out->addBool("MoveOverSelect", MoveOverSelect, false);
    out->addBool("ResizableColumns", ResizableColumns, false);
    out->addInt("CellWidthPadding", CellWidthPadding, false);
    out->addInt("CellHeightPadding", CellHeightPadding, false);
    out->addEnum("CurrentOrdering", CurrentOrdering, GUIOrderingModeNames, false);
    out->addInt("DrawFlags", DrawFlags, false);
}

// Replaces the whole content of the table. Columns are read before rows, because each cell's text
// is cut to the width of its column.
void CGUITable::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    IGUITable::deserializeAttributes(in, options);

    Columns.clear();
    s32 columnCount = in->getAttributeAsInt("ColumnCount");
    if (columnCount < 0)
        columnCount = 0;
    if (columnCount > MaxCellsFromFile)
    {
        os::Printer::log("Table: too many columns in the file; the rest are not read", ELL_ERROR);
        columnCount = MaxCellsFromFile;
    }
    for (s32 i = 0; i < columnCount; ++i)
    {
        Column column;
        column.Name = in->getAttributeAsStringW(tableLabel("Column", i, "name").c_str());
        column.TextColor = in->getAttributeAsColor(tableLabel("Column", i, "color").c_str());
        column.Width = static_cast<u32>(in->getAttributeAsInt(tableLabel("Column", i, "width").c_str()));
        const s32 mode =
            in->getAttributeAsEnumeration(tableLabel("Column", i, "OrderingMode").c_str(), GUIColumnOrderingNames);
        // Only an index above 0 is cast to the enum, so a result of 0 or less ends as EGCO_NONE.
        column.OrderingMode = mode > 0 ? static_cast<EGUI_COLUMN_ORDERING>(mode) : EGCO_NONE;
        Columns.push_back(column);
    }

    Rows.clear();
    s32 rowCount = in->getAttributeAsInt("RowCount");
    if (rowCount < 0)
        rowCount = 0;
    // Rows times columns is what a file costs: both are capped together.
    const s64 cells = static_cast<s64>(rowCount) * (columnCount > 0 ? columnCount : 1);
    // With 3 columns and 50000 rows the file asks for 150000 cells; against a limit of 100000 the
    // rows are cut to 33333. Counting at least one column bounds rows without cells too and keeps
    // the division from being by zero.
    if (cells > MaxCellsFromFile)
    {
        os::Printer::log("Table: too many cells in the file; the rest are not read", ELL_ERROR);
        rowCount = MaxCellsFromFile / (columnCount > 0 ? columnCount : 1);
    }
    for (s32 j = 0; j < rowCount; ++j)
    {
        Row row;
        for (s32 k = 0; k < columnCount; ++k)
        {
            Cell cell;
            cell.Text = in->getAttributeAsStringW(tableCellLabel(j, k, "text").c_str());
            breakText(cell.Text, cell.BrokenText, Columns[static_cast<u32>(k)].Width);
            cell.Color = in->getAttributeAsColor(tableCellLabel(j, k, "color").c_str());
            row.Cells.push_back(cell);
        }
        Rows.push_back(row);
    }

    // Letting go of the font makes recalculateHeights see a change and measure RowHeight again
    // with the padding read below. If Font were kept, an unchanged skin font would leave RowHeight
    // at 0.
    RowHeight = 0;
    TotalRowsHeight = 0;
    TotalColumnsWidth = 0;
    if (Font)
        Font->drop();
    Font = nullptr;

    Clip = in->getAttributeAsBool("Clip");
    DrawBack = in->getAttributeAsBool("DrawBack");
    MoveOverSelect = in->getAttributeAsBool("MoveOverSelect");
    ResizingColumn = -1;
    ResizeStartX = 0;
    ResizableColumns = in->getAttributeAsBool("ResizableColumns");
    // The former indexes referred to rows and columns that have been replaced.
    SelectedRow = -1;
    SelectedColumn = -1;
    // A padding is a few pixels; held to 0..65535 so that doubling it and
    // adding it to the font's sizes stays inside s32.
    const auto padding = [in](const c8* name) {
        const s32 value = in->getAttributeAsInt(name);
        return value < 0 ? 0 : (value > 65535 ? 65535 : value);
    };
    CellWidthPadding = padding("CellWidthPadding");
    CellHeightPadding = padding("CellHeightPadding");
    ActiveColumn = -1;
    MouseSelecting = false;
    // The value is checked against the enum's range before the cast. It is only restored, not
    // applied: the rows stay in the order of the file, and the next flip starts from this
    // direction.
    const s32 ordering = in->getAttributeAsEnumeration("CurrentOrdering", GUIOrderingModeNames);
    CurrentOrdering = ordering >= EGOM_NONE && ordering < EGOM_COUNT ? static_cast<EGUI_ORDERING_MODE>(ordering)
                                                                      : EGOM_NONE;
    DrawFlags = in->getAttributeAsInt("DrawFlags");

    // Comes last, as it needs the new rows, columns and paddings to fetch the font, work out the
    // totals and place the bars.
    refreshControls();
}

} // namespace gui
} // namespace duz
