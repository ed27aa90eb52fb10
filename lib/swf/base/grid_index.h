// Uniform-grid spatial indexes for the triangulators: one of points, one of
// boxes. A query may yield more than the items it overlaps, never fewer; the
// callers test the candidates exactly.
#pragma once

#include "base/container.h"

#include <cmath>
#include <type_traits>

namespace swf
{

template <class coord_t>
struct vec2
{
    vec2() : x(0), y(0) {}
    vec2(coord_t px, coord_t py) : x(px), y(py) {}
    bool operator==(const vec2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const vec2& o) const { return !(*this == o); }
    coord_t x, y;
};

template <class coord_t>
struct index_point
{
    index_point() : x(0), y(0) {}
    index_point(coord_t px, coord_t py) : x(px), y(py) {}
    bool operator==(const index_point& o) const { return x == o.x && y == o.y; }
    coord_t x, y;
};

template <class coord_t>
struct index_box
{
    // Both corners start at the origin, so expanding a default box keeps the origin inside; start
    // from a point to avoid that.
    index_box() {}
    explicit index_box(const index_point<coord_t>& p) : min(p), max(p) {}
    // The corners may come in any order, since expanding keeps min at or below max on both axes.
    index_box(const index_point<coord_t>& a, const index_point<coord_t>& b) : min(a), max(a) { expand_to_enclose(b); }

    coord_t get_width() const { return static_cast<coord_t>(max.x - min.x); }
    coord_t get_height() const { return static_cast<coord_t>(max.y - min.y); }
    void expand_to_enclose(const index_point<coord_t>& p)
    {
        if (p.x < min.x)
            min.x = p.x;
        if (p.y < min.y)
            min.y = p.y;
        if (p.x > max.x)
            max.x = p.x;
        if (p.y > max.y)
            max.y = p.y;
    }
    // Edges count as inside, on the max side too.
    bool contains_point(const index_point<coord_t>& p) const
    {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }

    index_point<coord_t> min;
    index_point<coord_t> max;
};

// Cell counts (1 to 256 each) for a grid over bound meant to hold
// item_count items: about item_count × scale² cells, shaped like the bound.
template <class coord_t>
void grid_index_pick_good_grid_size(int* x_cells, int* y_cells, const index_box<coord_t>& bound, int item_count,
                                    float scale)
{
    *x_cells = 1;
    *y_cells = 1;
    // With nothing to hold, the single cell set above is enough.
    if (item_count <= 0)
        return;
    const float w = static_cast<float>(bound.get_width());
    const float h = static_cast<float>(bound.get_height());
    const float area = w * h;
    const float root = std::sqrt(static_cast<float>(item_count));
    // w * w / area is w / h, so the counts follow the shape of the bound and their product is near
    // item_count × scale². For 100 items, scale 1 and a 200 by 50 bound, x gets 10 * 4 = 40 and y
    // 10 * 0.25 = 2.5, cut to 2. A bound without area has no such ratio and is split along one
    // axis.
    if (area > 0)
    {
        *x_cells = static_cast<int>(root * ((w * w / area) * scale));
        *y_cells = static_cast<int>(root * ((h * h / area) * scale));
    }
    else if (w > 0)
    {
        *x_cells = static_cast<int>(scale * scale * item_count);
    }
    else
    {
        *y_cells = static_cast<int>(scale * scale * item_count);
    }
    *x_cells = *x_cells > 255 ? 256 : (*x_cells < 1 ? 1 : *x_cells);
    *y_cells = *y_cells > 255 ? 256 : (*y_cells < 1 ? 1 : *y_cells);
}

// The cell of a point along one axis, clamped into the grid. Integer
// coordinates use integer arithmetic (in 64 bits, so spans cannot wrap the
// product), floats float arithmetic.
template <class coord_t>
int grid_index_cell_of(coord_t value, coord_t lo, coord_t hi, int cells)
{
    int i;
    // A bound with no extent on this axis has one useful cell, and the divisions below would
    // divide by zero.
    if (hi == lo)
        return 0;
    if (std::is_floating_point<coord_t>::value)
    {
        // With lo 0, hi 100 and 8 cells, 25 gives 2.0 and lands in cell 2.
        const float f = (static_cast<float>(value) - static_cast<float>(lo)) * cells /
                        (static_cast<float>(hi) - static_cast<float>(lo));
        // The negated test also catches NaN. Both tests keep the cast below within the range of
        // int, where it is defined.
        if (!(f > -1e9f))
            return 0;
        if (!(f < 1e9f))
            return cells - 1;
        i = static_cast<int>(f);
    }
    else
    {
        const long long span = static_cast<long long>(hi) - static_cast<long long>(lo);
        i = static_cast<int>((static_cast<long long>(value) - static_cast<long long>(lo)) * cells / span);
    }
    // Values outside the bound go to the edge cells instead of being refused. Since a larger value
    // never gets a smaller cell, an item inside a query box always lies between the cells of the
    // box's corners; that is why queries miss nothing.
    if (i < 0)
        i = 0;
    // Also needed inside the bound: value == hi works out to exactly cells, one past the end.
    if (i >= cells)
        i = cells - 1;
    return i;
}

// Files each point in exactly one cell, as an entry in that cell's linked list, so a query meets
// it once. The grid owns the entries and frees them; it only copies and compares the payloads.
template <class coord_t, class payload>
class grid_index_point
{
public:
    typedef index_point<coord_t> point_t;
    typedef index_box<coord_t> box_t;

    struct grid_entry_point
    {
        point_t location;
        payload value;
        // The next entry of the same cell, or null at the end.
        grid_entry_point* next;
    };

    // Counts below 1 are raised to 1, so there is always a cell to clamp into. Each list head must
    // be null before the first add, because walks stop at null.
    grid_index_point(const box_t& bound, int x_cells, int y_cells)
        : m_bound(bound), m_x_cells(x_cells < 1 ? 1 : x_cells), m_y_cells(y_cells < 1 ? 1 : y_cells)
    {
        m_cells.resize(m_x_cells * m_y_cells);
        for (int i = 0; i < m_cells.size(); ++i)
            m_cells[i] = nullptr;
    }

    ~grid_index_point()
    {
        for (int i = 0; i < m_cells.size(); ++i)
        {
            grid_entry_point* e = m_cells[i];
            while (e)
            {
                // Read before the delete, as the entry is gone afterwards.
                grid_entry_point* next = e->next;
                delete e;
                e = next;
            }
        }
    }

    const box_t& get_bound() const { return m_bound; }
    int get_x_cells() const { return m_x_cells; }
    int get_y_cells() const { return m_y_cells; }

    void get_containing_cell_clamped(const point_t& p, int* ix, int* iy) const
    {
        *ix = grid_index_cell_of<coord_t>(p.x, m_bound.min.x, m_bound.max.x, m_x_cells);
        *iy = grid_index_cell_of<coord_t>(p.y, m_bound.min.y, m_bound.max.y, m_y_cells);
    }

    void add(const point_t& location, payload value)
    {
        int ix, iy;
        get_containing_cell_clamped(location, &ix, &iy);
        grid_entry_point* e = new (MEM_HINT_DEFAULT) grid_entry_point;
        e->location = location;
        e->value = value;
        // New entries go to the head of the list, so a query meets the latest first within a cell.
        // Duplicates are kept as separate entries.
        e->next = m_cells[iy * m_x_cells + ix];
        m_cells[iy * m_x_cells + ix] = e;
    }

    // Takes out the first element with this location and value; false when
    // there is none.
    bool remove(const point_t& location, payload value)
    {
        int ix, iy;
        get_containing_cell_clamped(location, &ix, &iy);
        // Walks by the address of the link rather than the entry, so taking out the head of a list
        // needs no special case. Location must equal the one given to add, since it selects the
        // cell as well as the entry.
        grid_entry_point** link = &m_cells[iy * m_x_cells + ix];
        while (*link)
        {
            grid_entry_point* e = *link;
            if (e->location == location && e->value == value)
            {
                *link = e->next;
                delete e;
                return true;
            }
            link = &e->next;
        }
        return false;
    }

    // Calls visit(entry) for every element in the cells the box covers;
    // visit returns false to stop early.
    template <class Visitor>
    void query(const box_t& box, Visitor visit) const
    {
        int x0, y0, x1, y1;
        get_containing_cell_clamped(box.min, &x0, &y0);
        get_containing_cell_clamped(box.max, &x1, &y1);
        // box.min must not exceed box.max, or the loops may cover nothing. Entries are not tested
        // against the box itself, only by cell. The link is read after visit returns, so visit
        // must not remove the entry it is given.
        for (int iy = y0; iy <= y1; ++iy)
            for (int ix = x0; ix <= x1; ++ix)
                for (const grid_entry_point* e = m_cells[iy * m_x_cells + ix]; e; e = e->next)
                    if (!visit(*e))
                        return;
    }

private:
    // Not copyable: two grids holding the same entry pointers would both delete them.
    grid_index_point(const grid_index_point&) = delete;
    grid_index_point& operator=(const grid_index_point&) = delete;

    // Fixed at construction; adding a point outside does not widen it.
    box_t m_bound;
    int m_x_cells;
    int m_y_cells;
    // List heads row by row: cell (ix, iy) is at iy * m_x_cells + ix.
    array<grid_entry_point*> m_cells;
};

// Files each box in every cell its bound touches, so one entry is shared by several cells. Queries
// stamp entries with a running id to report each once. The grid owns the entries, and the pointer
// add returns is the handle for remove.
template <class coord_t, class payload>
class grid_index_box
{
public:
    typedef index_point<coord_t> point_t;
    typedef index_box<coord_t> box_t;

    struct grid_entry_box
    {
        // Must not change while the entry is filed: remove and the destructor work out its cells
        // from it again.
        box_t bound;
        payload value;
        // Id of the last query that reached this entry. 0 means none, as no running query has id
        // 0.
        int last_query_id;
    };

    grid_index_box(const box_t& bound, int x_cells, int y_cells)
        : m_bound(bound), m_x_cells(x_cells < 1 ? 1 : x_cells), m_y_cells(y_cells < 1 ? 1 : y_cells), m_query_id(0)
    {
        m_cells.resize(m_x_cells * m_y_cells);
    }

    ~grid_index_box()
    {
        // An entry sits in several cells; it is deleted at the last of them
        // in visiting order (the cell of its max corner), so no later cell
        // reads it.
        for (int iy = 0; iy < m_y_cells; ++iy)
            for (int ix = 0; ix < m_x_cells; ++ix)
            {
                array<grid_entry_box*>& cell = m_cells[iy * m_x_cells + ix];
                for (int i = 0; i < cell.size(); ++i)
                {
                    int fx, fy;
                    get_containing_cell_clamped(cell[i]->bound.max, &fx, &fy);
                    if (fx == ix && fy == iy)
                        delete cell[i];
                }
            }
    }

    const box_t& get_bound() const { return m_bound; }
    int get_x_cells() const { return m_x_cells; }
    int get_y_cells() const { return m_y_cells; }
    int get_query_id() const { return m_query_id; }
    // For tests: the counter just before it wraps.
    void set_query_id(int id) { m_query_id = id; }

    void get_containing_cell_clamped(const point_t& p, int* ix, int* iy) const
    {
        *ix = grid_index_cell_of<coord_t>(p.x, m_bound.min.x, m_bound.max.x, m_x_cells);
        *iy = grid_index_cell_of<coord_t>(p.y, m_bound.min.y, m_bound.max.y, m_y_cells);
    }

    grid_entry_box* add(const box_t& bound, payload value)
    {
        grid_entry_box* e = new (MEM_HINT_DEFAULT) grid_entry_box;
        e->bound = bound;
        e->value = value;
        e->last_query_id = 0;
        // With a bound of 0..100 and 10 cells on each axis, a box of x 15..32, y 5..8 covers
        // columns 1 to 3 of row 0 and is filed three times.
        int x0, y0, x1, y1;
        get_containing_cell_clamped(bound.min, &x0, &y0);
        get_containing_cell_clamped(bound.max, &x1, &y1);
        for (int iy = y0; iy <= y1; ++iy)
            for (int ix = x0; ix <= x1; ++ix)
                m_cells[iy * m_x_cells + ix].push_back(e);
        return e;
    }

    // e must belong to this grid and is deleted here, so the caller's pointer is dead afterwards.
    void remove(grid_entry_box* e)
    {
        int x0, y0, x1, y1;
        get_containing_cell_clamped(e->bound.min, &x0, &y0);
        get_containing_cell_clamped(e->bound.max, &x1, &y1);
        for (int iy = y0; iy <= y1; ++iy)
            for (int ix = x0; ix <= x1; ++ix)
            {
                array<grid_entry_box*>& cell = m_cells[iy * m_x_cells + ix];
                for (int i = 0; i < cell.size(); ++i)
                    if (cell[i] == e)
                    {
                        cell.remove(i);
                        // add files an entry at most once per cell, so the search can stop at the
                        // first hit.
                        break;
                    }
            }
        delete e;
    }

    // The entry with this value filed in the cell of p, or null.
    grid_entry_box* find_payload_from_point(const point_t& p, payload value) const
    {
        // Looks in a single cell, so p has to fall in one that the entry's bound covers. p is not
        // tested against the bound, and with equal values the first in the cell is returned.
        int ix, iy;
        get_containing_cell_clamped(p, &ix, &iy);
        const array<grid_entry_box*>& cell = m_cells[iy * m_x_cells + ix];
        for (int i = 0; i < cell.size(); ++i)
            if (cell[i]->value == value)
                return cell[i];
        return nullptr;
    }

    // Calls visit(entry) once for every entry filed in the cells the box
    // covers; visit returns false to stop early.
    template <class Visitor>
    void query(const box_t& box, Visitor visit)
    {
        // The counter wraps through the negative values back to 0 (no
        // signed overflow); then every stamp is cleared.
        m_query_id = static_cast<int>(static_cast<unsigned int>(m_query_id) + 1u);
        // After a wrap the ids are used again, and an old stamp equal to a new id would hide its
        // entry from that query. Counting restarts at 1 because 0 is the stamp of a fresh entry.
        if (m_query_id == 0)
        {
            for (int c = 0; c < m_cells.size(); ++c)
                for (int i = 0; i < m_cells[c].size(); ++i)
                    m_cells[c][i]->last_query_id = 0;
            m_query_id = 1;
        }
        int x0, y0, x1, y1;
        get_containing_cell_clamped(box.min, &x0, &y0);
        get_containing_cell_clamped(box.max, &x1, &y1);
        for (int iy = y0; iy <= y1; ++iy)
            for (int ix = x0; ix <= x1; ++ix)
            {
                array<grid_entry_box*>& cell = m_cells[iy * m_x_cells + ix];
                for (int i = 0; i < cell.size(); ++i)
                {
                    grid_entry_box* e = cell[i];
                    // Already met in an earlier cell of this query.
                    if (e->last_query_id == m_query_id)
                        continue;
                    // visit must not start another query on this grid: that would advance
                    // m_query_id, and entries stamped by the inner query would be skipped by this
                    // one. Adding or removing entries from visit would change the cells being
                    // walked.
                    e->last_query_id = m_query_id;
                    if (!visit(*e))
                        return;
                }
            }
    }

private:
    grid_index_box(const grid_index_box&) = delete;
    grid_index_box& operator=(const grid_index_box&) = delete;

    box_t m_bound;
    int m_x_cells;
    int m_y_cells;
    // Raised before each query is run, so the first one has id 1.
    int m_query_id;
    array<array<grid_entry_box*>> m_cells;
};

} // namespace swf
