// The polygon clipper. Each clip builds a local-minima table (the bounds:
// chains of edges rising from a local minimum) and the table of distinct
// vertex heights, then sweeps the plane upwards scanbeam by scanbeam with a
// table of the active edges ordered by x. At every vertex and every edge
// crossing the four quadrants around the point are judged inside or outside
// the result, and the class of the point says what to add to the result:
// contours joined from left and right vertex lists, or triangle strips fed
// from their two sides.
#include "render/pclip.h"

#include "base/ev_types.h"
#include "movie/log.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace swf
{

namespace
{

// ---- the clip heap ----

// The first block holds the working set of one triangle clipped against
// another as strips, with room to spare: with this file's record layouts
// two triangles of six different heights that cross six times take 1,648
// bytes, and the largest of three million random pairs took 1,952. Larger
// clips chain further blocks.
const std::size_t k_pclip_first_block = 4096;
const std::size_t k_pclip_heap_limit = std::size_t(16) << 20;
// Every request is rounded up so that doubles and pointers stay aligned.
const std::size_t k_pclip_align = 8;

struct pclip_chained_block
{
    pclip_chained_block* next;
    std::size_t size;
};

alignas(16) unsigned char s_pclip_first_block[k_pclip_first_block];

struct pclip_heap_t
{
    unsigned char* base = s_pclip_first_block;
    std::size_t size = k_pclip_first_block; // of the block in use
    std::size_t offset = 0;                 // handed out of the block in use
    std::size_t used = 0;                   // handed out of every block
    std::size_t reserved = k_pclip_first_block;
    std::size_t blocks = 1;
    pclip_chained_block* chain = nullptr; // the further blocks, newest first
    // Set when a request was refused; each clip clears it at its start.
    bool exhausted = false;
};

pclip_heap_t s_pclip_heap;

// Null for 0 bytes and when the heap would pass its limit. Blocks never
// move, so what was handed out stays put until the reset.
void* pclip_alloc(std::size_t n)
{
    pclip_heap_t& h = s_pclip_heap;
    if (n == 0)
        return nullptr;
    if (n > k_pclip_heap_limit)
    {
        h.exhausted = true;
        return nullptr;
    }
    n = (n + k_pclip_align - 1) & ~(k_pclip_align - 1);
    if (h.size - h.offset < n)
    {
        const std::size_t room = k_pclip_heap_limit - h.reserved;
        const std::size_t want = std::max(n, std::min(h.size * 2, room));
        if (want > room)
        {
            h.exhausted = true;
            return nullptr;
        }
        void* raw = SwfAlloc(static_cast<unsigned int>(sizeof(pclip_chained_block) + want), MEM_HINT_DEFAULT);
        if (!raw)
        {
            h.exhausted = true;
            return nullptr;
        }
        pclip_chained_block* b = static_cast<pclip_chained_block*>(raw);
        b->next = h.chain;
        b->size = want;
        h.chain = b;
        h.base = reinterpret_cast<unsigned char*>(b + 1);
        h.size = want;
        h.offset = 0;
        h.reserved += want;
        ++h.blocks;
    }
    void* p = h.base + h.offset;
    h.offset += n;
    h.used += n;
    return p;
}

// `count` zeroed records of T, or null (count 0, or the heap is exhausted).
template <class T> T* pclip_new(std::size_t count)
{
    if (count == 0 || count > k_pclip_heap_limit / sizeof(T))
    {
        if (count)
            s_pclip_heap.exhausted = true;
        return nullptr;
    }
    void* p = pclip_alloc(sizeof(T) * count);
    if (p)
        std::memset(p, 0, sizeof(T) * count);
    return static_cast<T*>(p);
}

// ---- records ----

enum
{
    pc_clip = 0,
    pc_subject = 1
};
enum
{
    pc_left = 0,
    pc_right = 1
};
enum
{
    pc_above = 0,
    pc_below = 1
};

// Horizontal-edge state of one polygon at the current boundary.
enum
{
    pc_h_none = 0,
    pc_h_bottom = 1,
    pc_h_top = 2
};

// Bundle state of an edge.
enum
{
    pc_single = 0,
    pc_bundle_head = 1,
    pc_bundle_tail = 2
};

// The class of a point: which of the four quadrants around it (top right 1,
// top left 2, bottom right 4, bottom left 8) lie inside the result.
enum vertex_class
{
    vc_empty = 0,
    vc_external_maximum = 1,
    vc_external_left_intermediate = 2,
    vc_top_edge = 3,
    vc_external_right_intermediate = 4,
    vc_right_edge = 5,
    vc_internal_maximum_and_minimum = 6,
    vc_internal_minimum = 7,
    vc_external_minimum = 8,
    vc_external_maximum_and_minimum = 9,
    vc_left_edge = 10,
    vc_internal_left_intermediate = 11,
    vc_bottom_edge = 12,
    vc_internal_right_intermediate = 13,
    vc_internal_maximum = 14,
    vc_full = 15
};

// Rows: the current state; columns: (exists - 1) * 2 + parity, where exists
// is 1 for an edge going on above the boundary only, 2 below only, 3 both.
const int next_h_state[3][6] = {
    {pc_h_bottom, pc_h_top, pc_h_top, pc_h_bottom, pc_h_none, pc_h_none},
    {pc_h_none, pc_h_none, pc_h_none, pc_h_none, pc_h_top, pc_h_top},
    {pc_h_none, pc_h_none, pc_h_none, pc_h_none, pc_h_bottom, pc_h_bottom},
};

// Coincidence tolerance of the sweep's tests.
const double k_pclip_eps = DBL_EPSILON;

struct output_vertex
{
    double x;
    double y;
    output_vertex* next;
};

// A result contour (its vertices are its proxy's left list; contours merged
// into another point at it as their proxy) or a triangle strip (vertices
// counted in `active`, its two sides in the left and right lists).
struct output_shape
{
    int active;
    int hole;
    output_vertex* v[2];
    output_vertex* strip_end[2]; // a strip's last left and right vertices
    output_shape* next;
    output_shape* proxy;
};

struct edge_shape
{
    pclip_vertex vertex; // staging copy while its contour is read
    pclip_vertex bot;
    pclip_vertex top;
    double xb; // x at the bottom of the current scanbeam
    double xt; // x at its top
    double dx;
    int type;         // pc_clip or pc_subject
    int bundle[2][2]; // [above/below][clip/subject]
    int bside[2];     // per polygon: its interior on this bundle's left (0) or right (1)
    int bstate[2];    // per above/below
    output_shape* outp[2];
    edge_shape* prev;
    edge_shape* next;
    edge_shape* pred;
    edge_shape* succ;
    edge_shape* next_bound;
};

struct lmt_shape
{
    double y;
    edge_shape* first_bound;
    lmt_shape* next;
};

struct intersection_shape
{
    edge_shape* ie[2];
    pclip_vertex point; // x absolute, y from the scanbeam's bottom
    intersection_shape* next;
};

struct sorted_edge_shape
{
    edge_shape* edge;
    double xb;
    double xt;
    double dx;
    sorted_edge_shape* prev;
};

struct contour_bbox
{
    double xmin;
    double ymin;
    double xmax;
    double ymax;
};

static_assert(alignof(edge_shape) <= k_pclip_align && alignof(output_shape) <= k_pclip_align &&
                  alignof(lmt_shape) <= k_pclip_align && alignof(intersection_shape) <= k_pclip_align &&
                  alignof(sorted_edge_shape) <= k_pclip_align && alignof(contour_bbox) <= k_pclip_align &&
                  alignof(output_vertex) <= k_pclip_align && alignof(pclip_vertex_list) <= k_pclip_align,
              "clip heap records need at most the heap's alignment");

// ---- contours and the overlap test ----

inline bool pclip_vertex_kept(const pclip_vertex* v, int i, int n)
{
    const int prev = (i - 1 + n) % n;
    const int next = (i + 1) % n;
    return v[prev].y != v[i].y || v[next].y != v[i].y;
}

contour_bbox* create_contour_bboxes(const pclip_polygon* p)
{
    contour_bbox* box = pclip_new<contour_bbox>(static_cast<std::size_t>(p->count));
    if (!box)
        return nullptr;
    for (int c = 0; c < p->count; ++c)
    {
        box[c].xmin = DBL_MAX;
        box[c].ymin = DBL_MAX;
        box[c].xmax = -DBL_MAX;
        box[c].ymax = -DBL_MAX;
        const pclip_vertex_list& contour = p->contours[c];
        for (int v = 0; v < contour.count; ++v)
        {
            const double x = contour.vertices[v].x;
            const double y = contour.vertices[v].y;
            if (x < box[c].xmin)
                box[c].xmin = x;
            if (y < box[c].ymin)
                box[c].ymin = y;
            if (x > box[c].xmax)
                box[c].xmax = x;
            if (y > box[c].ymax)
                box[c].ymax = y;
        }
    }
    return box;
}

// Contours whose boxes meet no contour of the other polygon take no part:
// clip contours for difference and intersection, subject contours too for
// intersection. They are marked by a negative vertex count, which the
// building of the local-minima table makes positive again.
void minimax_test(pclip_polygon* subject, pclip_polygon* clip, pclip_op op)
{
    const contour_bbox* s_box = create_contour_bboxes(subject);
    const contour_bbox* c_box = create_contour_bboxes(clip);
    const std::size_t pairs = static_cast<std::size_t>(subject->count) * static_cast<std::size_t>(clip->count);
    int* o_table = pclip_new<int>(pairs);
    if (!s_box || !c_box || !o_table)
        return;
    for (int s = 0; s < subject->count; ++s)
        for (int c = 0; c < clip->count; ++c)
            o_table[static_cast<std::size_t>(c) * subject->count + s] =
                !((s_box[s].xmax < c_box[c].xmin) || (s_box[s].xmin > c_box[c].xmax)) &&
                !((s_box[s].ymax < c_box[c].ymin) || (s_box[s].ymin > c_box[c].ymax));

    for (int c = 0; c < clip->count; ++c)
    {
        bool overlap = false;
        for (int s = 0; !overlap && s < subject->count; ++s)
            overlap = o_table[static_cast<std::size_t>(c) * subject->count + s] != 0;
        if (!overlap)
            clip->contours[c].count = -clip->contours[c].count;
    }
    if (op == PCLIP_INT)
    {
        for (int s = 0; s < subject->count; ++s)
        {
            bool overlap = false;
            for (int c = 0; !overlap && c < clip->count; ++c)
                overlap = o_table[static_cast<std::size_t>(c) * subject->count + s] != 0;
            if (!overlap)
                subject->contours[s].count = -subject->contours[s].count;
        }
    }
}

void restore_excluded_contours(pclip_polygon* p)
{
    for (int c = 0; c < p->count; ++c)
        if (p->contours[c].count < 0)
            p->contours[c].count = -p->contours[c].count;
}

// ---- the local-minima and scanbeam tables ----

struct clip_tables
{
    lmt_shape* lmt = nullptr;
    // The vertex heights of both polygons; sorted and made distinct they
    // become the scanbeam table.
    double* sbt = nullptr;
    std::size_t sbt_capacity = 0;
    std::size_t sbt_entries = 0;
};

// The local-minimum node of height y, linked in ascending order when new.
lmt_shape* bound_list(lmt_shape** lmt, double y)
{
    while (*lmt && (*lmt)->y < y)
        lmt = &(*lmt)->next;
    if (*lmt && (*lmt)->y == y)
        return *lmt;
    lmt_shape* node = pclip_new<lmt_shape>(1);
    if (!node)
        return nullptr;
    node->y = y;
    node->next = *lmt;
    *lmt = node;
    return node;
}

// Ordered by bottom x, then slope; an equal bound goes after those there.
void insert_bound(lmt_shape* node, edge_shape* e)
{
    edge_shape** b = &node->first_bound;
    while (*b && !(e->bot.x < (*b)->bot.x || (e->bot.x == (*b)->bot.x && e->dx < (*b)->dx)))
        b = &(*b)->next_bound;
    e->next_bound = *b;
    *b = e;
}

std::size_t count_kept_vertices(const pclip_polygon* p)
{
    std::size_t total = 0;
    for (int c = 0; c < p->count; ++c)
    {
        const pclip_vertex_list& contour = p->contours[c];
        for (int i = 0; i < contour.count; ++i)
            if (pclip_vertex_kept(contour.vertices, i, contour.count))
                ++total;
    }
    return total;
}

// Adds one polygon's bounds to the local-minima table and its kept vertex
// heights to the scanbeam values. Excluded contours get their counts back.
// False when the heap is exhausted.
bool build_lmt(clip_tables& t, pclip_polygon* p, int type, pclip_op op)
{
    const std::size_t total = count_kept_vertices(p);
    edge_shape* edge_table = pclip_new<edge_shape>(total);
    if (total && !edge_table)
    {
        restore_excluded_contours(p);
        return false;
    }
    std::size_t e_index = 0;
    bool ok = true;
    for (int c = 0; c < p->count; ++c)
    {
        pclip_vertex_list& contour = p->contours[c];
        if (contour.count < 0)
        {
            contour.count = -contour.count;
            continue;
        }
        // The kept vertices, staged at the start of the edge array (the
        // bounds written below leave the staging fields alone).
        int n = 0;
        for (int i = 0; i < contour.count; ++i)
            if (pclip_vertex_kept(contour.vertices, i, contour.count))
            {
                edge_table[n].vertex = contour.vertices[i];
                if (t.sbt_entries < t.sbt_capacity)
                    t.sbt[t.sbt_entries++] = contour.vertices[i].y;
                ++n;
            }
        if (!ok)
            continue;

        auto y_of = [&](int i) { return edge_table[i].vertex.y; };
        auto next_of = [n](int i) { return (i + 1) % n; };
        auto prev_of = [n](int i) { return (i - 1 + n) % n; };
        for (int pass = 0; pass < 2; ++pass)
        {
            const bool forward = pass == 0;
            for (int min = 0; min < n; ++min)
            {
                const bool is_min = forward ? (y_of(prev_of(min)) >= y_of(min) && y_of(next_of(min)) > y_of(min))
                                            : (y_of(prev_of(min)) > y_of(min) && y_of(next_of(min)) >= y_of(min));
                if (!is_min)
                    continue;
                // The bound rises from the minimum for as long as the next
                // vertex of the pass is higher.
                std::size_t num_edges = 1;
                int end = forward ? next_of(min) : prev_of(min);
                while (true)
                {
                    const int after = forward ? next_of(end) : prev_of(end);
                    if (!(y_of(after) > y_of(end)))
                        break;
                    ++num_edges;
                    end = after;
                }
                if (e_index + num_edges > total)
                    break;
                edge_shape* e = &edge_table[e_index];
                e_index += num_edges;
                e[0].bstate[pc_below] = pc_single;
                e[0].bundle[pc_below][pc_clip] = 0;
                e[0].bundle[pc_below][pc_subject] = 0;
                int v = min;
                for (std::size_t i = 0; i < num_edges; ++i)
                {
                    e[i].xb = edge_table[v].vertex.x;
                    e[i].bot = edge_table[v].vertex;
                    v = forward ? next_of(v) : prev_of(v);
                    e[i].top = edge_table[v].vertex;
                    // In single precision, as the end points are.
                    const float dx = (e[i].top.x - e[i].bot.x) / (e[i].top.y - e[i].bot.y);
                    e[i].dx = dx;
                    e[i].type = type;
                    e[i].outp[pc_above] = nullptr;
                    e[i].outp[pc_below] = nullptr;
                    e[i].next = nullptr;
                    e[i].prev = nullptr;
                    e[i].succ = (num_edges > 1 && i < num_edges - 1) ? &e[i + 1] : nullptr;
                    e[i].pred = (num_edges > 1 && i > 0) ? &e[i - 1] : nullptr;
                    e[i].next_bound = nullptr;
                    e[i].bside[pc_clip] = op == PCLIP_DIFF ? pc_right : pc_left;
                    e[i].bside[pc_subject] = pc_left;
                }
                lmt_shape* node = bound_list(&t.lmt, edge_table[min].vertex.y);
                if (!node)
                {
                    ok = false;
                    break;
                }
                insert_bound(node, e);
            }
            if (!ok)
                break;
        }
    }
    return ok;
}

// Total order for the heights: a height that is not a number sorts last.
bool pclip_height_less(double a, double b)
{
    return a < b || (!std::isnan(a) && std::isnan(b));
}

// ---- the sweep ----

struct sweep_state
{
    pclip_op op;
    edge_shape* aet = nullptr;
    // Polygons: the contours, newest first. Strips: in creation order.
    output_shape* out = nullptr;
    output_shape* out_tail = nullptr;
    // Every output vertex made, bounding every walk of a vertex list.
    std::size_t vertices = 0;
    // The sorted-edge and crossing nodes of scanbeams done with, for the
    // next ones: the working set grows with the widest scanbeam, not with
    // the number of scanbeams.
    sorted_edge_shape* spare_sorted = nullptr;
    intersection_shape* spare_crossings = nullptr;
};

output_vertex* new_output_vertex(sweep_state& s, double x, double y)
{
    output_vertex* v = pclip_new<output_vertex>(1);
    if (v)
    {
        v->x = x;
        v->y = y;
        v->next = nullptr;
        ++s.vertices;
    }
    return v;
}

void add_edge_to_aet(sweep_state& s, edge_shape* edge)
{
    edge_shape* prev = nullptr;
    edge_shape* cur = s.aet;
    while (cur && !(edge->xb < cur->xb || (edge->xb == cur->xb && edge->dx < cur->dx)))
    {
        prev = cur;
        cur = cur->next;
    }
    edge->prev = prev;
    edge->next = cur;
    if (cur)
        cur->prev = edge;
    if (prev)
        prev->next = edge;
    else
        s.aet = edge;
}

// -- polygon output --

void add_local_min(sweep_state& s, edge_shape* edge, double x, double y)
{
    output_shape* p = pclip_new<output_shape>(1);
    output_vertex* v = new_output_vertex(s, x, y);
    if (!p || !v)
    {
        edge->outp[pc_above] = nullptr;
        return;
    }
    p->proxy = p;
    p->active = 1;
    p->hole = 0;
    p->next = s.out;
    p->v[pc_left] = v;
    p->v[pc_right] = v;
    s.out = p;
    edge->outp[pc_above] = p;
}

// The contour that holds p's vertices now. Merged contours point at the
// one they went into (halving the path on the way), so following a chain
// never costs more than a few steps, however many contours a clip merges.
output_shape* proxy_of(output_shape* p)
{
    while (p->proxy != p)
    {
        p->proxy = p->proxy->proxy;
        p = p->proxy;
    }
    return p;
}

void add_left(sweep_state& s, output_shape* p, double x, double y)
{
    output_vertex* v = new_output_vertex(s, x, y);
    if (!v)
        return;
    output_shape* c = proxy_of(p);
    v->next = c->v[pc_left];
    c->v[pc_left] = v;
}

void add_right(sweep_state& s, output_shape* p, double x, double y)
{
    output_vertex* v = new_output_vertex(s, x, y);
    if (!v)
        return;
    output_shape* c = proxy_of(p);
    c->v[pc_right]->next = v;
    c->v[pc_right] = v;
}

// P's vertices go before Q's: the two sides met at a maximum inside the
// result, so Q now bounds a hole. P takes no further part; whatever named
// it now names Q.
void merge_left(output_shape* p, output_shape* q)
{
    output_shape* pp = proxy_of(p);
    output_shape* qp = proxy_of(q);
    qp->hole = 1;
    if (pp != qp)
    {
        pp->v[pc_right]->next = qp->v[pc_left];
        qp->v[pc_left] = pp->v[pc_left];
        pp->active = 0;
        pp->proxy = qp;
    }
}

// P's vertices go after Q's: the sides met at an external maximum.
void merge_right(output_shape* p, output_shape* q)
{
    output_shape* pp = proxy_of(p);
    output_shape* qp = proxy_of(q);
    qp->hole = 0;
    if (pp != qp)
    {
        qp->v[pc_right]->next = pp->v[pc_left];
        qp->v[pc_right] = pp->v[pc_right];
        pp->active = 0;
        pp->proxy = qp;
    }
}

// An action that names an output which does not exist (zero-area contours,
// a vertex lying on the other polygon's edge) is skipped.
void polygon_boundary_action(sweep_state& s, edge_shape* edge, int vclass, double xb, double yb, output_shape*& cf,
                             double& px)
{
    output_shape*& below = edge->outp[pc_below];
    switch (vclass)
    {
    case vc_external_maximum:
        if (!cf || !below)
            break;
        if (xb != px)
        {
            add_left(s, cf, xb, yb);
            px = xb;
        }
        merge_right(cf, below);
        cf = nullptr;
        break;
    case vc_external_left_intermediate:
        if (!below)
            break;
        add_left(s, below, xb, yb);
        px = xb;
        cf = below;
        break;
    case vc_external_right_intermediate:
        if (!cf)
            break;
        if (xb != px)
        {
            add_right(s, cf, xb, yb);
            px = xb;
        }
        edge->outp[pc_above] = cf;
        cf = nullptr;
        break;
    case vc_right_edge:
        if (edge->bot.y == yb)
        {
            if (!below)
                break;
            add_right(s, below, xb, yb);
        }
        edge->outp[pc_above] = below;
        px = xb;
        break;
    case vc_internal_maximum_and_minimum:
        if (!cf || !below)
            break;
        if (xb != px)
        {
            add_right(s, cf, xb, yb);
            px = xb;
        }
        merge_left(cf, below);
        below = nullptr;
        add_local_min(s, edge, xb, yb);
        cf = edge->outp[pc_above];
        break;
    case vc_internal_minimum:
    case vc_external_minimum:
        add_local_min(s, edge, xb, yb);
        px = xb;
        cf = edge->outp[pc_above];
        break;
    case vc_external_maximum_and_minimum:
        if (!cf || !below)
            break;
        if (xb != px)
        {
            add_left(s, cf, xb, yb);
            px = xb;
        }
        merge_right(cf, below);
        below = nullptr;
        add_local_min(s, edge, xb, yb);
        cf = edge->outp[pc_above];
        break;
    case vc_left_edge:
        if (edge->bot.y == yb)
        {
            if (!below)
                break;
            add_left(s, below, xb, yb);
        }
        edge->outp[pc_above] = below;
        px = xb;
        break;
    case vc_internal_left_intermediate:
        if (!cf)
            break;
        if (xb != px)
        {
            add_left(s, cf, xb, yb);
            px = xb;
        }
        edge->outp[pc_above] = cf;
        cf = nullptr;
        break;
    case vc_internal_right_intermediate:
        if (!below)
            break;
        add_right(s, below, xb, yb);
        px = xb;
        cf = below;
        below = nullptr;
        break;
    case vc_internal_maximum:
        if (!cf || !below)
            break;
        if (xb != px)
        {
            add_right(s, cf, xb, yb);
            px = xb;
        }
        merge_left(cf, below);
        cf = nullptr;
        below = nullptr;
        break;
    default:
        break;
    }
}

void polygon_intersection_action(sweep_state& s, edge_shape* e0, edge_shape* e1, int vclass, double ix, double iy)
{
    output_shape* p = e0->outp[pc_above];
    output_shape* q = e1->outp[pc_above];
    switch (vclass)
    {
    case vc_external_minimum:
    case vc_internal_minimum:
        add_local_min(s, e0, ix, iy);
        e1->outp[pc_above] = e0->outp[pc_above];
        break;
    case vc_external_right_intermediate:
        if (p)
        {
            add_right(s, p, ix, iy);
            e1->outp[pc_above] = p;
            e0->outp[pc_above] = nullptr;
        }
        break;
    case vc_external_left_intermediate:
        if (q)
        {
            add_left(s, q, ix, iy);
            e0->outp[pc_above] = q;
            e1->outp[pc_above] = nullptr;
        }
        break;
    case vc_external_maximum:
        if (p && q)
        {
            add_left(s, p, ix, iy);
            merge_right(p, q);
            e0->outp[pc_above] = nullptr;
            e1->outp[pc_above] = nullptr;
        }
        break;
    case vc_internal_left_intermediate:
        if (p)
        {
            add_left(s, p, ix, iy);
            e1->outp[pc_above] = p;
            e0->outp[pc_above] = nullptr;
        }
        break;
    case vc_internal_right_intermediate:
        if (q)
        {
            add_right(s, q, ix, iy);
            e0->outp[pc_above] = q;
            e1->outp[pc_above] = nullptr;
        }
        break;
    case vc_internal_maximum:
        if (p && q)
        {
            add_right(s, p, ix, iy);
            merge_left(p, q);
            e0->outp[pc_above] = nullptr;
            e1->outp[pc_above] = nullptr;
        }
        break;
    case vc_internal_maximum_and_minimum:
        if (p && q)
        {
            add_right(s, p, ix, iy);
            merge_left(p, q);
            add_local_min(s, e0, ix, iy);
            e1->outp[pc_above] = e0->outp[pc_above];
        }
        break;
    case vc_external_maximum_and_minimum:
        if (p && q)
        {
            add_left(s, p, ix, iy);
            merge_right(p, q);
            add_local_min(s, e0, ix, iy);
            e1->outp[pc_above] = e0->outp[pc_above];
        }
        break;
    default:
        break;
    }
}

// -- strip output --

struct strip_carry
{
    edge_shape* cf = nullptr; // the edge carried along the boundary
    int cft = vc_empty;       // the class of the last left edge, internal left intermediate or internal maximum
};

void new_tristrip(sweep_state& s, edge_shape* edge, double x, double y)
{
    output_shape* t = pclip_new<output_shape>(1);
    output_vertex* v = new_output_vertex(s, x, y);
    if (!t || !v)
    {
        edge->outp[pc_above] = nullptr;
        return;
    }
    t->active = 1;
    t->v[pc_left] = v;
    t->v[pc_right] = nullptr;
    t->strip_end[pc_left] = v;
    t->strip_end[pc_right] = nullptr;
    t->next = nullptr;
    t->proxy = t;
    if (s.out_tail)
        s.out_tail->next = t;
    else
        s.out = t;
    s.out_tail = t;
    edge->outp[pc_above] = t;
}

// Appends to one side of the strip an edge feeds above or below.
void strip_vertex(sweep_state& s, edge_shape* edge, int where, int side, double x, double y)
{
    output_shape* t = edge->outp[where];
    if (!t)
        return;
    output_vertex* v = new_output_vertex(s, x, y);
    if (!v)
        return;
    if (t->strip_end[side])
        t->strip_end[side]->next = v;
    else
        t->v[side] = v;
    t->strip_end[side] = v;
    ++t->active;
}

void strip_boundary_action(sweep_state& s, edge_shape* edge, int vclass, double xb, double yb, strip_carry& k)
{
    edge_shape* cf = k.cf;
    output_shape* below = edge->outp[pc_below];
    switch (vclass)
    {
    case vc_external_minimum:
        new_tristrip(s, edge, xb, yb);
        k.cf = edge;
        break;
    case vc_external_right_intermediate:
        if (!cf || (xb != cf->xb && !cf->outp[pc_above]))
            break;
        edge->outp[pc_above] = cf->outp[pc_above];
        if (xb != cf->xb)
            strip_vertex(s, edge, pc_above, pc_right, xb, yb);
        k.cf = nullptr;
        break;
    case vc_external_left_intermediate:
        if (!below)
            break;
        strip_vertex(s, edge, pc_below, pc_left, xb, yb);
        edge->outp[pc_above] = nullptr;
        k.cf = edge;
        break;
    case vc_external_maximum:
        if (!cf || (xb != cf->xb && !below))
            break;
        if (xb != cf->xb)
            strip_vertex(s, edge, pc_below, pc_right, xb, yb);
        edge->outp[pc_above] = nullptr;
        k.cf = nullptr;
        break;
    case vc_internal_minimum:
        if (!cf)
            break;
        if (k.cft == vc_left_edge)
        {
            if (cf->bot.y != yb && !cf->outp[pc_below])
                break;
            if (cf->bot.y != yb)
                strip_vertex(s, cf, pc_below, pc_left, cf->xb, yb);
            new_tristrip(s, cf, cf->xb, yb);
        }
        if (!cf->outp[pc_above])
            break;
        edge->outp[pc_above] = cf->outp[pc_above];
        strip_vertex(s, edge, pc_above, pc_right, xb, yb);
        break;
    case vc_internal_left_intermediate:
        new_tristrip(s, edge, xb, yb);
        k.cf = edge;
        k.cft = vc_internal_left_intermediate;
        break;
    case vc_internal_right_intermediate:
        if (!below || (k.cft == vc_left_edge && (!cf || (cf->bot.y != yb && !cf->outp[pc_below]))))
            break;
        if (k.cft == vc_left_edge)
        {
            if (cf->bot.y != yb)
                strip_vertex(s, cf, pc_below, pc_left, cf->xb, yb);
            new_tristrip(s, cf, cf->xb, yb);
        }
        strip_vertex(s, edge, pc_below, pc_right, xb, yb);
        edge->outp[pc_above] = nullptr;
        break;
    case vc_internal_maximum:
        if (!below)
            break;
        strip_vertex(s, edge, pc_below, pc_left, xb, yb);
        edge->outp[pc_above] = nullptr;
        k.cft = vc_internal_maximum;
        break;
    case vc_internal_maximum_and_minimum:
        if (!below || !cf || (xb != cf->xb && !cf->outp[pc_above]))
            break;
        strip_vertex(s, edge, pc_below, pc_left, xb, yb);
        edge->outp[pc_above] = cf->outp[pc_above];
        if (xb != cf->xb)
            strip_vertex(s, cf, pc_above, pc_right, xb, yb);
        k.cf = edge;
        break;
    case vc_external_maximum_and_minimum:
        if (!below)
            break;
        strip_vertex(s, edge, pc_below, pc_right, xb, yb);
        edge->outp[pc_above] = nullptr;
        new_tristrip(s, edge, xb, yb);
        k.cf = edge;
        break;
    case vc_left_edge:
        if (edge->bot.y == yb && !below)
            break;
        if (edge->bot.y == yb)
            strip_vertex(s, edge, pc_below, pc_left, xb, yb);
        edge->outp[pc_above] = below;
        k.cf = edge;
        k.cft = vc_left_edge;
        break;
    case vc_right_edge:
    {
        if (!cf)
            break;
        // Which outputs this case writes to, checked before any is.
        bool needs_below = false, needs_cf_below = false, needs_above = false;
        if (k.cft == vc_left_edge)
        {
            if (cf->bot.y == yb)
                needs_below = true;
            else if (edge->bot.y == yb)
                needs_below = needs_cf_below = true;
        }
        else
            needs_below = needs_above = true;
        if ((needs_below && !below) || (needs_cf_below && !cf->outp[pc_below]) ||
            (needs_above && !cf->outp[pc_above]))
            break;
        edge->outp[pc_above] = cf->outp[pc_above];
        if (k.cft == vc_left_edge)
        {
            if (cf->bot.y == yb)
                strip_vertex(s, edge, pc_below, pc_right, xb, yb);
            else if (edge->bot.y == yb)
            {
                strip_vertex(s, cf, pc_below, pc_left, cf->xb, yb);
                strip_vertex(s, edge, pc_below, pc_right, xb, yb);
            }
        }
        else
        {
            strip_vertex(s, edge, pc_below, pc_right, xb, yb);
            strip_vertex(s, edge, pc_above, pc_right, xb, yb);
        }
        k.cf = nullptr;
        break;
    }
    default:
        break;
    }
}

// The nearest edge before e (after e when `forward`) that feeds a strip
// above, and its x at height iy; null when there is none.
edge_shape* feeding_edge(edge_shape* e, bool forward, double iy, double& x)
{
    edge_shape* d = forward ? e->next : e->prev;
    while (d && !d->outp[pc_above])
        d = forward ? d->next : d->prev;
    if (d)
        x = d->bot.x + d->dx * (iy - d->bot.y);
    return d;
}

void strip_intersection_action(sweep_state& s, edge_shape* e0, edge_shape* e1, int vclass, double ix, double iy)
{
    output_shape* p = e0->outp[pc_above];
    output_shape* q = e1->outp[pc_above];
    double px = 0, nx = 0;
    edge_shape* prev_edge = nullptr;
    edge_shape* next_edge = nullptr;
    switch (vclass)
    {
    case vc_external_minimum:
        new_tristrip(s, e1, ix, iy);
        e0->outp[pc_above] = e1->outp[pc_above];
        break;
    case vc_external_right_intermediate:
        if (!p || !(prev_edge = feeding_edge(e0, false, iy, px)))
            break;
        strip_vertex(s, prev_edge, pc_above, pc_left, px, iy);
        strip_vertex(s, e0, pc_above, pc_right, ix, iy);
        e1->outp[pc_above] = e0->outp[pc_above];
        e0->outp[pc_above] = nullptr;
        break;
    case vc_external_left_intermediate:
        if (!q || !(next_edge = feeding_edge(e1, true, iy, nx)))
            break;
        strip_vertex(s, e1, pc_above, pc_left, ix, iy);
        strip_vertex(s, next_edge, pc_above, pc_right, nx, iy);
        e0->outp[pc_above] = e1->outp[pc_above];
        e1->outp[pc_above] = nullptr;
        break;
    case vc_external_maximum:
        if (p && q)
        {
            strip_vertex(s, e0, pc_above, pc_left, ix, iy);
            e0->outp[pc_above] = nullptr;
            e1->outp[pc_above] = nullptr;
        }
        break;
    case vc_internal_minimum:
        prev_edge = feeding_edge(e0, false, iy, px);
        next_edge = feeding_edge(e1, true, iy, nx);
        if (!prev_edge || !next_edge)
            break;
        strip_vertex(s, prev_edge, pc_above, pc_left, px, iy);
        strip_vertex(s, next_edge, pc_above, pc_right, nx, iy);
        new_tristrip(s, prev_edge, px, iy);
        e1->outp[pc_above] = prev_edge->outp[pc_above];
        strip_vertex(s, e1, pc_above, pc_right, ix, iy);
        new_tristrip(s, e0, ix, iy);
        next_edge->outp[pc_above] = e0->outp[pc_above];
        strip_vertex(s, next_edge, pc_above, pc_right, nx, iy);
        break;
    case vc_internal_left_intermediate:
        if (!p || !(next_edge = feeding_edge(e1, true, iy, nx)))
            break;
        strip_vertex(s, e0, pc_above, pc_left, ix, iy);
        strip_vertex(s, next_edge, pc_above, pc_right, nx, iy);
        e1->outp[pc_above] = e0->outp[pc_above];
        e0->outp[pc_above] = nullptr;
        break;
    case vc_internal_right_intermediate:
        if (!q || !(prev_edge = feeding_edge(e0, false, iy, px)))
            break;
        strip_vertex(s, e1, pc_above, pc_right, ix, iy);
        strip_vertex(s, prev_edge, pc_above, pc_left, px, iy);
        e0->outp[pc_above] = e1->outp[pc_above];
        e1->outp[pc_above] = nullptr;
        break;
    case vc_internal_maximum:
        if (!p || !q)
            break;
        prev_edge = feeding_edge(e0, false, iy, px);
        next_edge = feeding_edge(e1, true, iy, nx);
        if (!prev_edge || !next_edge)
            break;
        strip_vertex(s, e0, pc_above, pc_right, ix, iy);
        strip_vertex(s, e1, pc_above, pc_left, ix, iy);
        e0->outp[pc_above] = nullptr;
        e1->outp[pc_above] = nullptr;
        strip_vertex(s, prev_edge, pc_above, pc_left, px, iy);
        new_tristrip(s, prev_edge, px, iy);
        strip_vertex(s, next_edge, pc_above, pc_right, nx, iy);
        next_edge->outp[pc_above] = prev_edge->outp[pc_above];
        strip_vertex(s, next_edge, pc_above, pc_right, nx, iy);
        break;
    case vc_internal_maximum_and_minimum:
        if (!p || !q)
            break;
        prev_edge = feeding_edge(e0, false, iy, px);
        next_edge = feeding_edge(e1, true, iy, nx);
        if (!prev_edge || !next_edge)
            break;
        strip_vertex(s, e0, pc_above, pc_right, ix, iy);
        strip_vertex(s, e1, pc_above, pc_left, ix, iy);
        strip_vertex(s, prev_edge, pc_above, pc_left, px, iy);
        new_tristrip(s, prev_edge, px, iy);
        strip_vertex(s, next_edge, pc_above, pc_right, nx, iy);
        e1->outp[pc_above] = prev_edge->outp[pc_above];
        strip_vertex(s, e1, pc_above, pc_right, ix, iy);
        new_tristrip(s, e0, ix, iy);
        next_edge->outp[pc_above] = e0->outp[pc_above];
        strip_vertex(s, next_edge, pc_above, pc_right, nx, iy);
        break;
    case vc_external_maximum_and_minimum:
        if (p && q)
        {
            strip_vertex(s, e0, pc_above, pc_left, ix, iy);
            new_tristrip(s, e1, ix, iy);
            e0->outp[pc_above] = e1->outp[pc_above];
        }
        break;
    default:
        break;
    }
}

// -- the sweep proper --

// The crossings of one scanbeam in generation order: stable-sorted by
// height afterwards, so crossings of equal height keep that order.
intersection_shape* sort_intersections(intersection_shape* list)
{
    // Bottom-up merge sort of the list: stable, no recursion, no memory.
    std::size_t width = 1;
    while (true)
    {
        intersection_shape* result = nullptr;
        intersection_shape** tail = &result;
        intersection_shape* rest = list;
        std::size_t merges = 0;
        while (rest)
        {
            ++merges;
            intersection_shape* a = rest;
            std::size_t a_len = 0;
            while (rest && a_len < width)
            {
                rest = rest->next;
                ++a_len;
            }
            intersection_shape* b = rest;
            std::size_t b_len = 0;
            while (rest && b_len < width)
            {
                rest = rest->next;
                ++b_len;
            }
            while (a_len || b_len)
            {
                intersection_shape* take;
                if (!b_len || (a_len && !(b->point.y < a->point.y)))
                {
                    take = a;
                    a = a->next;
                    --a_len;
                }
                else
                {
                    take = b;
                    b = b->next;
                    --b_len;
                }
                *tail = take;
                tail = &take->next;
            }
        }
        *tail = nullptr;
        list = result;
        if (merges <= 1)
            return list;
        width *= 2;
    }
}

// The crossings of the active edges within the scanbeam: each edge that
// goes on above the boundary enters a list ordered by descending x at the
// scanbeam's top, crossing every entry it passes.
sorted_edge_shape* take_sorted_edge(sweep_state& s)
{
    if (sorted_edge_shape* n = s.spare_sorted)
    {
        s.spare_sorted = n->prev;
        return n;
    }
    return pclip_new<sorted_edge_shape>(1);
}

intersection_shape* take_crossing(sweep_state& s)
{
    if (intersection_shape* n = s.spare_crossings)
    {
        s.spare_crossings = n->next;
        n->next = nullptr;
        return n;
    }
    return pclip_new<intersection_shape>(1);
}

void spare_crossings(sweep_state& s, intersection_shape* list)
{
    while (list)
    {
        intersection_shape* next = list->next;
        list->next = s.spare_crossings;
        s.spare_crossings = list;
        list = next;
    }
}

intersection_shape* build_intersection_table(sweep_state& s, double dy)
{
    sorted_edge_shape* st = nullptr;
    intersection_shape* first = nullptr;
    intersection_shape** last = &first;
    for (edge_shape* edge = s.aet; edge; edge = edge->next)
    {
        if (!(edge->bstate[pc_above] == pc_bundle_head || edge->bundle[pc_above][pc_clip] ||
              edge->bundle[pc_above][pc_subject]))
            continue;
        sorted_edge_shape** link = &st;
        while (*link)
        {
            sorted_edge_shape* entry = *link;
            const double den = (entry->xt - entry->xb) - (edge->xt - edge->xb);
            if (!(entry->xt > edge->xt) || entry->dx == edge->dx || !(std::fabs(den) > k_pclip_eps))
                break;
            const double r = (edge->xb - entry->xb) / den;
            intersection_shape* node = take_crossing(s);
            if (node)
            {
                node->ie[0] = entry->edge;
                node->ie[1] = edge;
                node->point.x = static_cast<float>(entry->xb + r * (entry->xt - entry->xb));
                node->point.y = static_cast<float>(r * dy);
                *last = node;
                last = &node->next;
            }
            link = &entry->prev;
        }
        sorted_edge_shape* node = take_sorted_edge(s);
        if (!node)
            continue;
        node->edge = edge;
        node->xb = edge->xb;
        node->xt = edge->xt;
        node->dx = edge->dx;
        node->prev = *link;
        *link = node;
    }
    while (st)
    {
        sorted_edge_shape* prev = st->prev;
        st->prev = s.spare_sorted;
        s.spare_sorted = st;
        st = prev;
    }
    *last = nullptr;
    return sort_intersections(first);
}

// e0's bundle (e0 with the bundle tails right before it) and e1's (the
// edges after e0 up to e1) change places. Crossings found from numbers that
// are not finite can name edges out of order; those are left alone.
void swap_bundles(sweep_state& s, edge_shape* e0, edge_shape* e1)
{
    edge_shape* b_first = e0->next;
    edge_shape* walk = b_first;
    while (walk && walk != e1)
        walk = walk->next;
    if (!walk || e0 == e1)
        return;
    edge_shape* a_first = e0;
    if (e0->bstate[pc_above] == pc_bundle_head)
        while (a_first->prev && a_first->prev->bstate[pc_above] == pc_bundle_tail)
            a_first = a_first->prev;
    edge_shape* before = a_first->prev;
    edge_shape* after = e1->next;
    if (before)
        before->next = b_first;
    else
        s.aet = b_first;
    b_first->prev = before;
    e1->next = a_first;
    a_first->prev = e1;
    e0->next = after;
    if (after)
        after->prev = e0;
}

// Which quadrants are inside the result, from whether each polygon's
// interior covers them.
void quadrants(pclip_op op, const int c[4], const int sj[4], int& tr, int& tl, int& br, int& bl)
{
    int* out[4] = {&tr, &tl, &br, &bl};
    for (int i = 0; i < 4; ++i)
    {
        *out[i] = 0;
        switch (op)
        {
        case PCLIP_DIFF:
        case PCLIP_INT:
            *out[i] = c[i] && sj[i];
            break;
        case PCLIP_XOR:
            *out[i] = c[i] ^ sj[i];
            break;
        case PCLIP_UNION:
            *out[i] = c[i] || sj[i];
            break;
        }
    }
}

// Steps 4-8 of a clip over the tables built: the sweep, with the output
// collected in s. False when the heap ran out on the way.
bool run_sweep(sweep_state& s, clip_tables& t, bool strips)
{
    const pclip_op op = s.op;
    int parity[2] = {op == PCLIP_DIFF ? pc_right : pc_left, pc_left};
    lmt_shape* local_min = t.lmt;
    output_shape* cf = nullptr;
    strip_carry carry;
    double yt = 0, dy = 0;

    for (std::size_t scanbeam = 0; scanbeam < t.sbt_entries;)
    {
        if (s_pclip_heap.exhausted)
            return false;
        const double yb = t.sbt[scanbeam++];
        if (scanbeam < t.sbt_entries)
        {
            yt = t.sbt[scanbeam];
            dy = yt - yb;
        }

        // 5. The bounds starting here enter the active edge table.
        if (local_min && local_min->y == yb)
        {
            for (edge_shape* edge = local_min->first_bound; edge; edge = edge->next_bound)
                add_edge_to_aet(s, edge);
            local_min = local_min->next;
        }

        double px = -DBL_MAX;

        // Coincident edges going on above the boundary form bundles, whose
        // head carries what the tails did.
        if (s.aet)
        {
            edge_shape* e0 = s.aet;
            e0->bundle[pc_above][e0->type] = e0->top.y != yb;
            e0->bundle[pc_above][!e0->type] = 0;
            e0->bstate[pc_above] = pc_single;
            for (edge_shape* next_edge = e0->next; next_edge; next_edge = next_edge->next)
            {
                const int own = next_edge->type;
                const int other = !own;
                next_edge->bundle[pc_above][own] = next_edge->top.y != yb;
                next_edge->bundle[pc_above][other] = 0;
                next_edge->bstate[pc_above] = pc_single;
                if (next_edge->bundle[pc_above][own])
                {
                    if (std::fabs(e0->xb - next_edge->xb) <= k_pclip_eps &&
                        std::fabs(e0->dx - next_edge->dx) <= k_pclip_eps && e0->top.y != yb)
                    {
                        next_edge->bundle[pc_above][own] ^= e0->bundle[pc_above][own];
                        next_edge->bundle[pc_above][other] = e0->bundle[pc_above][other];
                        next_edge->bstate[pc_above] = pc_bundle_head;
                        e0->bundle[pc_above][pc_clip] = 0;
                        e0->bundle[pc_above][pc_subject] = 0;
                        e0->bstate[pc_above] = pc_bundle_tail;
                    }
                    e0 = next_edge;
                }
            }
        }

        int horiz[2] = {pc_h_none, pc_h_none};
        for (edge_shape* edge = s.aet; edge; edge = edge->next)
        {
            int exists[2];
            exists[pc_clip] = edge->bundle[pc_above][pc_clip] + (edge->bundle[pc_below][pc_clip] << 1);
            exists[pc_subject] = edge->bundle[pc_above][pc_subject] + (edge->bundle[pc_below][pc_subject] << 1);
            if (!exists[pc_clip] && !exists[pc_subject])
                continue;
            edge->bside[pc_clip] = parity[pc_clip];
            edge->bside[pc_subject] = parity[pc_subject];

            const int pC = parity[pc_clip], pS = parity[pc_subject];
            const int hC = horiz[pc_clip] != pc_h_none, hS = horiz[pc_subject] != pc_h_none;
            const int aC = edge->bundle[pc_above][pc_clip], aS = edge->bundle[pc_above][pc_subject];
            const int bC = edge->bundle[pc_below][pc_clip], bS = edge->bundle[pc_below][pc_subject];
            const int eC = exists[pc_clip] != 0, eS = exists[pc_subject] != 0;
            bool contributing;
            switch (op)
            {
            case PCLIP_DIFF:
            case PCLIP_INT:
                contributing = (eC && (pS || hS)) || (eS && (pC || hC)) || (eC && eS && pC == pS);
                break;
            case PCLIP_XOR:
                contributing = eC || eS;
                break;
            default:
                contributing = (eC && (!pS || hS)) || (eS && (!pC || hC)) || (eC && eS && pC == pS);
                break;
            }
            // Per quadrant (tr, tl, br, bl): inside the clip, inside the subject.
            const int inC[4] = {pC ^ hC, pC ^ hC ^ bC, pC, pC ^ aC};
            const int inS[4] = {pS ^ hS, pS ^ hS ^ bS, pS, pS ^ aS};
            int tr, tl, br, bl;
            quadrants(op, inC, inS, tr, tl, br, bl);

            parity[pc_clip] ^= aC;
            parity[pc_subject] ^= aS;
            for (int pt = 0; pt < 2; ++pt)
                if (exists[pt])
                    horiz[pt] = next_h_state[horiz[pt]][((exists[pt] - 1) << 1) + parity[pt]];

            if (!contributing)
                continue;
            const int vclass = tr + (tl << 1) + (br << 2) + (bl << 3);
            if (strips)
                strip_boundary_action(s, edge, vclass, edge->xb, yb, carry);
            else
                polygon_boundary_action(s, edge, vclass, edge->xb, yb, cf, px);
        }

        // 6. Edges ending here leave; the others get their x at the top.
        for (edge_shape* edge = s.aet; edge; edge = edge->next)
        {
            if (edge->top.y == yb)
            {
                edge_shape* prev_edge = edge->prev;
                edge_shape* next_edge = edge->next;
                if (prev_edge)
                    prev_edge->next = next_edge;
                else
                    s.aet = next_edge;
                if (next_edge)
                    next_edge->prev = prev_edge;
                // A bundle whose head ends here goes on with its tail.
                if (edge->bstate[pc_below] == pc_bundle_head && prev_edge &&
                    prev_edge->bstate[pc_below] == pc_bundle_tail)
                {
                    prev_edge->outp[pc_below] = edge->outp[pc_below];
                    prev_edge->bstate[pc_below] = pc_single;
                    if (prev_edge->prev && prev_edge->prev->bstate[pc_below] == pc_bundle_tail)
                        prev_edge->bstate[pc_below] = pc_bundle_head;
                }
            }
            else if (edge->top.y == yt)
                edge->xt = edge->top.x;
            else
                edge->xt = edge->bot.x + edge->dx * (yt - edge->bot.y);
        }

        if (scanbeam >= t.sbt_entries)
            break;

        // 7. The scanbeam's interior: its crossings in ascending height.
        intersection_shape* crossings = build_intersection_table(s, dy);
        for (intersection_shape* it = crossings; it; it = it->next)
        {
            edge_shape* e0 = it->ie[0];
            edge_shape* e1 = it->ie[1];
            const int a0C = e0->bundle[pc_above][pc_clip], a0S = e0->bundle[pc_above][pc_subject];
            const int a1C = e1->bundle[pc_above][pc_clip], a1S = e1->bundle[pc_above][pc_subject];
            if ((a0C || a0S) && (a1C || a1S))
            {
                const double ix = it->point.x;
                const double iy = it->point.y + yb;
                const int in_c = (a0C && !e0->bside[pc_clip]) || (a1C && e1->bside[pc_clip]) ||
                                 (!a0C && !a1C && e0->bside[pc_clip] && e1->bside[pc_clip]);
                const int in_s = (a0S && !e0->bside[pc_subject]) || (a1S && e1->bside[pc_subject]) ||
                                 (!a0S && !a1S && e0->bside[pc_subject] && e1->bside[pc_subject]);
                const int inC[4] = {in_c, in_c ^ a1C, in_c ^ a0C, in_c ^ a1C ^ a0C};
                const int inS[4] = {in_s, in_s ^ a1S, in_s ^ a0S, in_s ^ a1S ^ a0S};
                int tr, tl, br, bl;
                quadrants(op, inC, inS, tr, tl, br, bl);
                const int vclass = tr + (tl << 1) + (br << 2) + (bl << 3);
                if (strips)
                    strip_intersection_action(s, e0, e1, vclass, ix, iy);
                else
                    polygon_intersection_action(s, e0, e1, vclass, ix, iy);
            }
            // Crossing an edge moves a bundle to the other side of its polygon.
            if (a0C)
                e1->bside[pc_clip] = !e1->bside[pc_clip];
            if (a1C)
                e0->bside[pc_clip] = !e0->bside[pc_clip];
            if (a0S)
                e1->bside[pc_subject] = !e1->bside[pc_subject];
            if (a1S)
                e0->bside[pc_subject] = !e0->bside[pc_subject];
            swap_bundles(s, e0, e1);
        }
        spare_crossings(s, crossings);

        // Ready for the next scanbeam: an edge ending at its top hands over
        // to the next edge of its bound.
        for (edge_shape* edge = s.aet, *next_edge = nullptr; edge; edge = next_edge)
        {
            next_edge = edge->next;
            edge_shape* succ_edge = edge->succ;
            if (edge->top.y == yt && succ_edge)
            {
                succ_edge->outp[pc_below] = edge->outp[pc_above];
                succ_edge->bstate[pc_below] = edge->bstate[pc_above];
                succ_edge->bundle[pc_below][pc_clip] = edge->bundle[pc_above][pc_clip];
                succ_edge->bundle[pc_below][pc_subject] = edge->bundle[pc_above][pc_subject];
                edge_shape* prev_edge = edge->prev;
                if (prev_edge)
                    prev_edge->next = succ_edge;
                else
                    s.aet = succ_edge;
                if (next_edge)
                    next_edge->prev = succ_edge;
                succ_edge->prev = prev_edge;
                succ_edge->next = next_edge;
            }
            else
            {
                edge->outp[pc_below] = edge->outp[pc_above];
                edge->bstate[pc_below] = edge->bstate[pc_above];
                edge->bundle[pc_below][pc_clip] = edge->bundle[pc_above][pc_clip];
                edge->bundle[pc_below][pc_subject] = edge->bundle[pc_above][pc_subject];
                edge->xb = edge->xt;
            }
            edge->outp[pc_above] = nullptr;
        }
    }
    return !s_pclip_heap.exhausted;
}

// ---- the clip's frame ----

void pclip_log_exhausted()
{
    log_error("pclip: a clip needs more than %u MiB of working memory; its result is empty\n",
              static_cast<unsigned>(k_pclip_heap_limit >> 20));
}

bool pclip_trivially_empty(pclip_op op, const pclip_polygon* subject, const pclip_polygon* clip)
{
    return (subject->count == 0 && clip->count == 0) ||
           (subject->count == 0 && (op == PCLIP_INT || op == PCLIP_DIFF)) ||
           (clip->count == 0 && op == PCLIP_INT);
}

// Steps 1-3 and the sweep. False for an empty result (trivially, without
// bounds, or the heap ran out: `failed` says which); `aliased` is cleared
// once its data sits in the tables.
bool pclip_run(pclip_op op, pclip_polygon* subject, pclip_polygon* clip, pclip_polygon* aliased, bool strips,
               sweep_state& s, bool& failed)
{
    failed = false;
    if (pclip_trivially_empty(op, subject, clip))
        return false;
    s_pclip_heap.exhausted = false;
    if ((op == PCLIP_INT || op == PCLIP_DIFF) && subject->count > 0 && clip->count > 0)
        minimax_test(subject, clip, op);

    clip_tables t;
    t.sbt_capacity = count_kept_vertices(subject) + count_kept_vertices(clip);
    t.sbt = pclip_new<double>(t.sbt_capacity);
    if (t.sbt_capacity && !t.sbt)
        t.sbt_capacity = 0;

    bool built = true;
    if (subject->count > 0)
        built = build_lmt(t, subject, pc_subject, op) && built;
    if (clip->count > 0)
        built = build_lmt(t, clip, pc_clip, op) && built;
    restore_excluded_contours(subject);
    restore_excluded_contours(clip);
    if (!built || s_pclip_heap.exhausted)
    {
        failed = true;
        return false;
    }
    if (!t.lmt)
        return false;

    std::sort(t.sbt, t.sbt + t.sbt_entries, pclip_height_less);
    t.sbt_entries = static_cast<std::size_t>(
        std::unique(t.sbt, t.sbt + t.sbt_entries, [](double a, double b) { return a == b; }) - t.sbt);

    if (aliased)
        pclip_free_polygon(aliased);

    s.op = op;
    if (!run_sweep(s, t, strips))
    {
        failed = true;
        return false;
    }
    return true;
}

// Walks at most `limit` vertices of a list.
std::size_t pclip_list_length(const output_vertex* v, std::size_t limit)
{
    std::size_t n = 0;
    for (; v && n < limit; v = v->next)
        ++n;
    return n;
}

// Whether a contour of n vertices encloses any area as it is handed out
// (in floats).
bool pclip_encloses_area(const output_vertex* first, std::size_t n)
{
    if (!first)
        return false;
    const double x0 = static_cast<float>(first->x), y0 = static_cast<float>(first->y);
    double twice = 0;
    double px = 0, py = 0;
    bool started = false;
    std::size_t walked = 1;
    for (const output_vertex* v = first->next; v && walked < n; v = v->next, ++walked)
    {
        const double x = static_cast<double>(static_cast<float>(v->x)) - x0;
        const double y = static_cast<double>(static_cast<float>(v->y)) - y0;
        if (started)
            twice += px * y - x * py;
        px = x;
        py = y;
        started = true;
    }
    return twice != 0;
}

// Whether a strip (as handed out, in single precision) has a triangle of
// some area. Crossings that meet in one point, or edges along one line,
// can build a strip whose every triangle is flat: it covers nothing, and a
// caller turning it into triangles would get only such.
bool pclip_strip_has_area(const pclip_vertex* v, int n)
{
    for (int i = 0; i + 2 < n; ++i)
    {
        const double ax = static_cast<double>(v[i + 1].x) - v[i].x, ay = static_cast<double>(v[i + 1].y) - v[i].y;
        const double bx = static_cast<double>(v[i + 2].x) - v[i].x, by = static_cast<double>(v[i + 2].y) - v[i].y;
        if (ax * by - bx * ay != 0)
            return true;
    }
    return false;
}

} // namespace

// ---- public operations ----

void pclip_reset()
{
    pclip_heap_t& h = s_pclip_heap;
    while (h.chain)
    {
        pclip_chained_block* next = h.chain->next;
        SwfFree(h.chain);
        h.chain = next;
    }
    h.base = s_pclip_first_block;
    h.size = k_pclip_first_block;
    h.offset = 0;
    h.used = 0;
    h.reserved = k_pclip_first_block;
    h.blocks = 1;
    h.exhausted = false;
}

pclip_heap_state pclip_heap()
{
    const pclip_heap_t& h = s_pclip_heap;
    return pclip_heap_state{h.used, h.blocks, k_pclip_first_block, k_pclip_heap_limit};
}

void pclip_free_polygon(pclip_polygon* polygon)
{
    for (int c = 0; c < polygon->count; ++c)
        polygon->contours[c].vertices = nullptr;
    polygon->count = 0;
    polygon->hole = nullptr;
    polygon->contours = nullptr;
}

void pclip_free_tristrip(pclip_tristrip* strips)
{
    for (int s = 0; s < strips->count; ++s)
        strips->strips[s].vertices = nullptr;
    strips->count = 0;
    strips->strips = nullptr;
}

void pclip_polygon_clip(pclip_op op, pclip_polygon* subject, pclip_polygon* clip, pclip_polygon* result)
{
    sweep_state s;
    bool failed = false;
    pclip_polygon* aliased = (result == subject || result == clip) ? result : nullptr;
    if (!pclip_run(op, subject, clip, aliased, false, s, failed))
    {
        if (failed)
            pclip_log_exhausted();
        result->count = 0;
        result->hole = nullptr;
        result->contours = nullptr;
        return;
    }

    // 9. Contours of three vertices or more that enclose some area, newest
    // first. Crossings that meet in one point can close a contour of copies
    // of that point, or of points on one line: it bounds nothing, and a
    // caller filling or triangulating the result would trip over it.
    int contours = 0;
    for (output_shape* p = s.out; p; p = p->next)
    {
        if (!p->active)
            continue;
        const std::size_t n = pclip_list_length(p->v[pc_left], s.vertices);
        if (n > 2 && n <= static_cast<std::size_t>(INT_MAX) && contours < INT_MAX &&
            pclip_encloses_area(p->v[pc_left], n))
        {
            p->active = static_cast<int>(n);
            ++contours;
        }
        else
            p->active = 0;
    }
    result->count = 0;
    result->hole = nullptr;
    result->contours = nullptr;
    if (contours == 0)
        return;
    int* hole = pclip_new<int>(static_cast<std::size_t>(contours));
    pclip_vertex_list* list = pclip_new<pclip_vertex_list>(static_cast<std::size_t>(contours));
    if (!hole || !list)
    {
        pclip_log_exhausted();
        return;
    }
    int c = 0;
    for (output_shape* p = s.out; p; p = p->next)
    {
        if (!p->active)
            continue;
        pclip_vertex* v = pclip_new<pclip_vertex>(static_cast<std::size_t>(p->active));
        if (!v)
        {
            pclip_log_exhausted();
            return;
        }
        hole[c] = p->hole;
        list[c].count = p->active;
        list[c].vertices = v;
        int i = p->active - 1;
        for (const output_vertex* ov = p->v[pc_left]; ov && i >= 0; ov = ov->next, --i)
        {
            v[i].x = static_cast<float>(ov->x);
            v[i].y = static_cast<float>(ov->y);
        }
        ++c;
    }
    result->count = contours;
    result->hole = hole;
    result->contours = list;
}

void pclip_tristrip_clip(pclip_op op, pclip_polygon* subject, pclip_polygon* clip, pclip_tristrip* result)
{
    sweep_state s;
    bool failed = false;
    result->count = 0;
    result->strips = nullptr;
    if (!pclip_run(op, subject, clip, nullptr, true, s, failed))
    {
        if (failed)
            pclip_log_exhausted();
        return;
    }

    int count = 0;
    for (const output_shape* t = s.out; t; t = t->next)
        if (t->active > 2 && count < INT_MAX)
            ++count;
    if (count == 0)
        return;
    pclip_vertex_list* strips = pclip_new<pclip_vertex_list>(static_cast<std::size_t>(count));
    if (!strips)
    {
        pclip_log_exhausted();
        return;
    }
    int k = 0;
    for (const output_shape* t = s.out; t && k < count; t = t->next)
    {
        if (t->active <= 2)
            continue;
        pclip_vertex* v = pclip_new<pclip_vertex>(static_cast<std::size_t>(t->active));
        if (!v)
        {
            pclip_log_exhausted();
            return;
        }
        // The two sides alternately, left first; the longer side's rest last.
        int n = 0;
        const output_vertex* lt = t->v[pc_left];
        const output_vertex* rt = t->v[pc_right];
        while ((lt || rt) && n < t->active)
        {
            if (lt)
            {
                v[n].x = static_cast<float>(lt->x);
                v[n].y = static_cast<float>(lt->y);
                ++n;
                lt = lt->next;
            }
            if (rt && n < t->active)
            {
                v[n].x = static_cast<float>(rt->x);
                v[n].y = static_cast<float>(rt->y);
                ++n;
                rt = rt->next;
            }
        }
        if (!pclip_strip_has_area(v, n))
            continue;
        strips[k].count = n;
        strips[k].vertices = v;
        ++k;
    }
    result->count = k;
    result->strips = k > 0 ? strips : nullptr;
}

void pclip_polygon_to_tristrip(pclip_polygon* polygon, pclip_tristrip* result)
{
    pclip_polygon none = {0, nullptr, nullptr};
    pclip_tristrip_clip(PCLIP_DIFF, polygon, &none, result);
}

void pclip_add_contour(pclip_polygon* polygon, const pclip_vertex_list* contour, int hole)
{
    if (polygon->count == INT_MAX)
        return;
    const std::size_t n = static_cast<std::size_t>(polygon->count) + 1;
    int* new_hole = pclip_new<int>(n);
    pclip_vertex_list* new_contours = pclip_new<pclip_vertex_list>(n);
    pclip_vertex* vertices = nullptr;
    if (new_hole && new_contours && contour->count > 0)
        vertices = pclip_new<pclip_vertex>(static_cast<std::size_t>(contour->count));
    if (!new_hole || !new_contours || (contour->count > 0 && !vertices))
    {
        log_error("pclip: no room for another contour; the polygon is left as it was\n");
        return;
    }
    for (int c = 0; c < polygon->count; ++c)
    {
        new_hole[c] = polygon->hole ? polygon->hole[c] : 0;
        new_contours[c] = polygon->contours[c];
    }
    new_hole[polygon->count] = hole;
    new_contours[polygon->count].count = contour->count;
    new_contours[polygon->count].vertices = vertices;
    if (vertices)
        std::memcpy(vertices, contour->vertices, sizeof(pclip_vertex) * static_cast<std::size_t>(contour->count));
    polygon->hole = new_hole;
    polygon->contours = new_contours;
    polygon->count = static_cast<int>(n);
}

// ---- the text form ----

namespace
{

// The next whitespace-separated word; false at the end of the text or for
// a word too long to be a number.
bool pclip_read_word(std::FILE* in, char* word, std::size_t size)
{
    int ch;
    do
        ch = std::getc(in);
    while (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f');
    if (ch == EOF)
        return false;
    std::size_t n = 0;
    while (ch != EOF && !(ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'))
    {
        if (n + 1 >= size)
            return false;
        word[n++] = static_cast<char>(ch);
        ch = std::getc(in);
    }
    word[n] = '\0';
    if (ch != EOF)
        std::ungetc(ch, in);
    return true;
}

bool pclip_read_int(std::FILE* in, int& value)
{
    char word[64];
    if (!pclip_read_word(in, word, sizeof(word)))
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(word, &end, 10);
    if (errno || end == word || *end || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int>(v);
    return true;
}

bool pclip_read_coordinate(std::FILE* in, float& value)
{
    char word[128];
    if (!pclip_read_word(in, word, sizeof(word)))
        return false;
    char* end = nullptr;
    const double v = std::strtod(word, &end);
    if (end == word || *end || !std::isfinite(v) || std::fabs(v) > FLT_MAX)
        return false;
    value = static_cast<float>(v);
    return true;
}

struct pclip_read_contour
{
    int hole = 0;
    std::vector<pclip_vertex> vertices;
};

} // namespace

void pclip_read_polygon(std::FILE* in, int hole_flags, pclip_polygon* polygon)
{
    polygon->count = 0;
    polygon->hole = nullptr;
    polygon->contours = nullptr;

    // Read whole into ordinary memory first, so a count that lies about
    // the text reserves nothing in the clip heap.
    std::vector<pclip_read_contour> read;
    int contours = 0;
    const char* problem = nullptr;
    if (!in || !pclip_read_int(in, contours))
        problem = "no contour count";
    else if (contours < 0)
        problem = "a negative contour count";
    for (int c = 0; !problem && c < contours; ++c)
    {
        pclip_read_contour contour;
        int vertices = 0;
        if (!pclip_read_int(in, vertices))
            problem = "a missing or malformed vertex count";
        else if (vertices < 0)
            problem = "a negative vertex count";
        else if (hole_flags && !pclip_read_int(in, contour.hole))
            problem = "a missing or malformed hole flag";
        for (int v = 0; !problem && v < vertices; ++v)
        {
            pclip_vertex p;
            if (!pclip_read_coordinate(in, p.x) || !pclip_read_coordinate(in, p.y))
                problem = "a missing, malformed or out-of-range coordinate";
            else
                contour.vertices.push_back(p);
        }
        if (!problem)
            read.push_back(std::move(contour));
    }
    if (problem)
    {
        log_error("pclip: polygon text with %s; read as an empty polygon\n", problem);
        return;
    }
    if (contours == 0)
        return;

    int* hole = pclip_new<int>(read.size());
    pclip_vertex_list* list = pclip_new<pclip_vertex_list>(read.size());
    if (!hole || !list)
    {
        log_error("pclip: polygon text too large for the clip heap; read as an empty polygon\n");
        return;
    }
    for (std::size_t c = 0; c < read.size(); ++c)
    {
        const std::size_t n = read[c].vertices.size();
        pclip_vertex* v = pclip_new<pclip_vertex>(n);
        if (n && !v)
        {
            log_error("pclip: polygon text too large for the clip heap; read as an empty polygon\n");
            return;
        }
        if (n)
            std::memcpy(v, read[c].vertices.data(), sizeof(pclip_vertex) * n);
        hole[c] = read[c].hole;
        list[c].count = static_cast<int>(n);
        list[c].vertices = v;
    }
    polygon->count = contours;
    polygon->hole = hole;
    polygon->contours = list;
}

void pclip_write_polygon(std::FILE* out, int hole_flags, const pclip_polygon* polygon)
{
    std::fprintf(out, "%d\n", polygon->count);
    for (int c = 0; c < polygon->count; ++c)
    {
        const pclip_vertex_list& contour = polygon->contours[c];
        std::fprintf(out, "%d\n", contour.count);
        if (hole_flags)
            std::fprintf(out, "%d\n", polygon->hole ? polygon->hole[c] : 0);
        for (int v = 0; v < contour.count; ++v)
            std::fprintf(out, "% .*f % .*f\n", 15, static_cast<double>(contour.vertices[v].x), 15,
                         static_cast<double>(contour.vertices[v].y));
    }
}

} // namespace swf
