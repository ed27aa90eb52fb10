/*
 * Turns closed paths into a flat list of triangles by clipping ears. compute_triangulation_impl
 * loads the paths into one vertex array linked by index, records the points that are not convex,
 * sorts, bridges several paths into one loop and sorts again. A scan then asks find_ear_vertex
 * about one vertex at a time and relinks the loop after each ear. The steps share a tristate and
 * depend on their order: path ranges hold only before the first sort, while bridging and the
 * search for coincident vertices need sorted vertices.
 */
#include "base/ear_clip_triangulate.h"

#include "base/grid_index.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace swf
{

namespace
{

template <class coord_t>
struct ear_clip_wrapper
{
    typedef vec2<coord_t> vec;
    typedef index_point<coord_t> ipoint;
    typedef index_box<coord_t> ibox;

    // Links are indices into verts, so they survive growth of the array but must be rewritten
    // whenever vertices change places.
    struct poly_vert
    {
        vec position;
        int next;
        int prev;
        int state; // 0 in the loop, 2 clipped
    };

    // begin_vert and end_vert (one past the last) describe the load order and are not updated by
    // the sort; leftmost_vert is remapped.
    struct path_info
    {
        int begin_vert;
        int end_vert;
        int leftmost_vert;
    };

    struct tristate
    {
        ear_clip_triangulate::ear_clip_array_io<coord_t>* output;
        array<poly_vert> verts;
        array<path_info> input_paths;
        int estimated_vert_count;
        ibox bound;
        int next_scan;
        // Owned by compute_triangulation_impl. It stores positions, not vertex numbers, so sorting
        // and joining leave it valid.
        grid_index_point<coord_t, bool>* reflex_point_index;
        // Counts down once per clipped vertex; starting at zero or below means no halt.
        int debug_halt_step;
        array<coord_t>* debug_edges;
    };

    static bool same_position(const poly_vert& a, const poly_vert& b) { return a.position == b.position; }
    static ipoint to_ipoint(const vec& v) { return ipoint(v.x, v.y); }

    // Orders by x, then y: (1, 5) comes before (2, 0), and (2, 0) before (2, 3). Sorting by it
    // puts equal positions side by side, which find_ear_vertex relies on.
    static bool position_less(const vec& a, const vec& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

    static coord_t centroid_coord(double sum)
    {
        return static_cast<coord_t>(sum / 3.0);
    }

    static void add_segment(array<coord_t>* out, coord_t x0, coord_t y0, coord_t x1, coord_t y1)
    {
        out->push_back(x0);
        out->push_back(y0);
        out->push_back(x1);
        out->push_back(y1);
    }

    // A debugging mark around the centroid of (u, v, w): 0 square, 1 plus, 2 X.
    static void debug_mark(tristate* ts, int kind, int u, int v, int w)
    {
        if (!ts->debug_edges)
            return;
        const vec& a = ts->verts[u].position;
        const vec& b = ts->verts[v].position;
        const vec& c = ts->verts[w].position;
        const double cx = centroid_coord(static_cast<double>(a.x) + b.x + c.x);
        const double cy = centroid_coord(static_cast<double>(a.y) + b.y + c.y);
        const double d = 200;
        auto seg = [&](double x0, double y0, double x1, double y1) {
            add_segment(ts->debug_edges, static_cast<coord_t>(x0), static_cast<coord_t>(y0), static_cast<coord_t>(x1),
                        static_cast<coord_t>(y1));
        };
        if (kind == 0)
        {
            seg(cx - d, cy - d, cx + d, cy - d);
            seg(cx + d, cy - d, cx + d, cy + d);
            seg(cx + d, cy + d, cx - d, cy + d);
            seg(cx - d, cy + d, cx - d, cy - d);
        }
        else if (kind == 1)
        {
            seg(cx, cy - d, cx, cy + d);
            seg(cx - d, cy, cx + d, cy);
        }
        else
        {
            seg(cx - d, cy - d, cx + d, cy + d);
            seg(cx - d, cy + d, cx + d, cy - d);
        }
    }

    // Sorts a list of indices, then inverts it to translate the links. For x = 5, 1, 3 order
    // becomes 1, 2, 0 and old_to_new 2, 0, 1, so a link to old vertex 0 turns into 2.
    static void sort_and_remap(tristate* ts)
    {
        const int n = ts->verts.size();
        array<poly_vert> copy(ts->verts);
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            order[static_cast<size_t>(i)] = i;
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return position_less(copy[a].position, copy[b].position); });
        std::vector<int> old_to_new(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            old_to_new[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
        for (int i = 0; i < n; ++i)
        {
            poly_vert pv = copy[order[static_cast<size_t>(i)]];
            pv.next = old_to_new[static_cast<size_t>(pv.next)];
            pv.prev = old_to_new[static_cast<size_t>(pv.prev)];
            ts->verts[i] = pv;
        }
        for (int i = 0; i < ts->input_paths.size(); ++i)
            if (ts->input_paths[i].leftmost_vert >= 0)
                ts->input_paths[i].leftmost_vert = old_to_new[static_cast<size_t>(ts->input_paths[i].leftmost_vert)];
    }

    static ibox edge_box(const vec& a, const vec& b) { return ibox(to_ipoint(a), to_ipoint(b)); }

    // Tells which diagonal of its box an edge is. (0, 0) to (4, 2) gives 8, the diagonal from min
    // to max; (0, 2) to (4, 0) gives -8, the other one. Level and upright edges give 0, where both
    // diagonals coincide. Double is needed because two 16-bit differences of 65535 multiply past a
    // 32-bit int.
    static bool edge_value(const vec& a, const vec& b)
    {
        return (static_cast<double>(b.x) - a.x) * (static_cast<double>(b.y) - a.y) > 0;
    }

    // Expects sorted vertices. A bridge is walked in both directions and so costs two extra
    // vertices, which are appended at the end; the array must be sorted again afterwards.
    static void join_paths_into_one_poly(tristate* ts)
    {
        std::sort(ts->input_paths.data(), ts->input_paths.data() + ts->input_paths.size(),
                  [](const path_info& a, const path_info& b) { return a.leftmost_vert < b.leftmost_vert; });

        int x_cells, y_cells;
        grid_index_pick_good_grid_size(&x_cells, &y_cells, ts->bound, ts->verts.size(), 0.707f);
        grid_index_box<coord_t, bool> edges(ts->bound, x_cells, y_cells);
        for (int i = 0; i < ts->verts.size(); ++i)
        {
            const vec& a = ts->verts[i].position;
            const vec& b = ts->verts[ts->verts[i].next].position;
            edges.add(edge_box(a, b), edge_value(a, b));
        }

        for (int pi = 1; pi < ts->input_paths.size(); ++pi)
        {
            const int lm = ts->input_paths[pi].leftmost_vert;
            if (lm <= 0)
                continue;
            int chosen = -1;
            // Tries the nearest vertices in sort order first and takes the first whose bridge
            // crosses no known edge.
            for (int j = lm - 1; j >= 0 && chosen < 0; --j)
            {
                const vec lmp = ts->verts[lm].position;
                const vec jp = ts->verts[j].position;
                bool blocked = false;
                edges.query(edge_box(lmp, jp), [&](const typename grid_index_box<coord_t, bool>::grid_entry_box& e) {
                    vec e0, e1;
                    if (e.value)
                    {
                        e0 = vec(e.bound.min.x, e.bound.min.y);
                        e1 = vec(e.bound.max.x, e.bound.max.y);
                    }
                    else
                    {
                        e0 = vec(e.bound.min.x, e.bound.max.y);
                        e1 = vec(e.bound.max.x, e.bound.min.y);
                    }
                    // Blocked when the bridge's ends lie strictly on opposite sides of the edge
                    // and the edge's ends do not lie strictly on one side of the bridge. Edges
                    // that meet lm or j give a 0 in the first product and do not block; an edge
                    // whose end touches the bridge midway does.
                    if (ear_clip_sign(ear_clip_cross(e0, e1, lmp)) * ear_clip_sign(ear_clip_cross(e0, e1, jp)) == -1 &&
                        ear_clip_sign(ear_clip_cross(lmp, jp, e0)) * ear_clip_sign(ear_clip_cross(lmp, jp, e1)) != 1)
                    {
                        blocked = true;
                        return false;
                    }
                    return true;
                });
                if (!blocked)
                    chosen = j;
            }
            // With every candidate blocked, the path is still joined, to the vertex just before
            // it, rather than left out.
            if (chosen < 0)
                chosen = lm - 1;
            const int j = chosen;

            const int old_lm_prev = ts->verts[lm].prev;
            const int old_j_next = ts->verts[j].next;
            const int a = ts->verts.size();
            const int b = a + 1;
            // A loop j, x and a path lm, y become j, lm, y, copy of lm, copy of j, x. The copies
            // keep the old prev of lm and the old next of j, so only their other links need
            // setting.
            poly_vert copy_lm = ts->verts[lm];
            poly_vert copy_j = ts->verts[j];
            ts->verts.push_back(copy_lm);
            ts->verts.push_back(copy_j);
            ts->verts[lm].prev = j;
            ts->verts[j].next = lm;
            ts->verts[a].next = b;
            ts->verts[b].prev = a;
            ts->verts[old_lm_prev].next = a;
            ts->verts[old_j_next].prev = b;
            // Later bridges must not cross this one either. One entry covers both directions, as
            // they share a segment.
            edges.add(edge_box(ts->verts[lm].position, ts->verts[j].position),
                      edge_value(ts->verts[lm].position, ts->verts[j].position));
        }
    }

    // Returns the vertex w that makes u, v, w a clippable ear, or -1. It need not be the next of
    // v: it may follow another vertex at the same position, and the caller then has to relink
    // before clipping.
    static int find_ear_vertex(tristate* ts, int u, int v)
    {
        array<poly_vert>& verts = ts->verts;
        // An edge without length has no direction to test against, so v goes with its own
        // successor, unless only these two are left.
        if (same_position(verts[u], verts[v]))
        {
            const int n = verts[v].next;
            return n == u ? -1 : n;
        }
        // Bridges and touching paths leave several vertices at one position. The corner is judged
        // over the whole run of them.
        int run_begin = v;
        while (run_begin > 0 && same_position(verts[run_begin - 1], verts[v]))
            --run_begin;
        int run_end = v + 1;
        while (run_end < verts.size() && same_position(verts[run_end], verts[v]))
            ++run_end;

        const vec& up = verts[u].position;
        const vec& vp = verts[v].position;
        int w = -1;
        for (int k = run_begin; k < run_end; ++k)
        {
            if (verts[k].state == 2)
                continue;
            const int c = verts[k].next;
            if (verts[c].state == 2 || ear_clip_cross(up, vp, verts[c].position) <= 0)
                continue;
            if (w < 0)
            {
                w = c;
                continue;
            }
            const vec& wp = verts[w].position;
            // Keeps the narrowest left turn at v, so that no other outgoing edge cuts into the
            // corner. With u (0, 0), v (4, 0) and w (6, 4), a candidate (2, 4) gives 16 for v, w,
            // c, so it lies left of v to w and replaces w.
            if (!(ear_clip_sign(ear_clip_cross(up, vp, wp)) == 1 &&
                  ear_clip_sign(ear_clip_cross(vp, wp, verts[c].position)) == -1))
                w = c;
        }
        if (w < 0)
            return -1;
        const vec& wp = verts[w].position;

        for (int k = run_begin; k < run_end; ++k)
        {
            if (verts[k].state == 2)
                continue;
            const int p = verts[k].prev;
            if (verts[p].state == 2 || verts[p].position == up || verts[p].position == wp)
                continue;
            // An incoming edge that arrives from inside the corner also rules the ear out. The
            // strict first test leaves out points on the line through u and v.
            if (ear_clip_cross(up, vp, verts[p].position) > 0 && vertex_in_cone(verts[p].position, up, vp, wp))
            {
                debug_mark(ts, 0, u, v, w);
                return -1;
            }
        }

        // s counts the edges from u to v less those back, t the same for v to w, so a side walked
        // both ways cancels out. With one edge each way s is 0; if t is not positive either, the
        // corner is refused.
        int s = 0, t = 0;
        for (int k = run_begin; k < run_end; ++k)
        {
            if (verts[k].state == 2 || verts[verts[k].prev].state == 2)
                continue;
            const vec& kp = verts[verts[k].prev].position;
            if (kp == wp)
                --t;
            else if (kp == up)
                ++s;
            const vec& kn = verts[verts[k].next].position;
            if (kn == wp)
                ++t;
            else if (kn == up)
                --s;
        }
        if (s <= 0 && t <= 0)
        {
            debug_mark(ts, 2, u, v, w);
            return -1;
        }

        ibox tri(to_ipoint(up), to_ipoint(vp));
        tri.expand_to_enclose(to_ipoint(wp));
        bool reflex_inside = false;
        ts->reflex_point_index->query(tri, [&](const typename grid_index_point<coord_t, bool>::grid_entry_point& e) {
            const vec p(e.location.x, e.location.y);
            // Corners are compared by position, so coincident copies of them do not block the ear.
            if (p == up || p == vp || p == wp || !tri.contains_point(e.location))
                return true;
            // Zero is included, so a point on the triangle's border blocks it as well.
            if (ear_clip_cross(up, vp, p) >= 0 && ear_clip_cross(vp, wp, p) >= 0 && ear_clip_cross(wp, up, p) >= 0)
            {
                reflex_inside = true;
                return false;
            }
            return true;
        });
        if (reflex_inside)
        {
            debug_mark(ts, 1, u, v, w);
            return -1;
        }
        return w;
    }

    static void compute_triangulation_impl(ear_clip_triangulate::ear_clip_array_io<coord_t>* in,
                                           ear_clip_triangulate::ear_clip_array_io<coord_t>* out, int debug_halt_step,
                                           array<coord_t>* debug_edges)
    {
        tristate ts;
        ts.output = out;
        ts.next_scan = 0;
        ts.reflex_point_index = nullptr;
        ts.debug_halt_step = debug_halt_step;
        ts.debug_edges = debug_edges;

        int coords = 0;
        for (int i = 0; i < in->path_count; ++i)
            coords += in->paths[i].size();
        // Two copies for each path after the first: two squares give 16 / 2 + 2 = 10.
        ts.estimated_vert_count = coords / 2 + 2 * (in->path_count > 0 ? in->path_count - 1 : 0);
        if (ts.estimated_vert_count > 0)
            ts.verts.reserve(ts.estimated_vert_count);
        if (in->path_count > 0)
            ts.input_paths.reserve(in->path_count);

        bool have_bound = false;
        for (; in->next_path < in->path_count; ++in->next_path)
        {
            const array<coord_t>& path = in->paths[in->next_path];
            // Whole pairs only: a trailing odd value is no point.
            const int pairs = path.size() / 2;
            if (pairs == 0)
                continue;
            path_info info;
            info.begin_vert = ts.verts.size();
            info.leftmost_vert = -1;
            for (int k = 0; k < pairs; ++k)
            {
                poly_vert pv;
                pv.position = vec(path[2 * k], path[2 * k + 1]);
                // Provisional neighbours in load order; the two ends are corrected after the loop,
                // where a single point becomes linked to itself.
                pv.next = ts.verts.size() + 1;
                pv.prev = ts.verts.size() - 1;
                pv.state = 0;
                const ipoint ip = to_ipoint(pv.position);
                if (!have_bound)
                {
                    ts.bound = ibox(ip);
                    have_bound = true;
                }
                else
                {
                    ts.bound.expand_to_enclose(ip);
                }
                if (info.leftmost_vert < 0 || position_less(pv.position, ts.verts[info.leftmost_vert].position))
                    info.leftmost_vert = ts.verts.size();
                ts.verts.push_back(pv);
            }
            const int last = ts.verts.size() - 1;
            ts.verts[last].next = info.begin_vert;
            ts.verts[info.begin_vert].prev = last;
            info.end_vert = ts.verts.size();
            ts.input_paths.push_back(info);
        }
        // Nothing is allocated yet that needs freeing, and the bound has not been set.
        if (ts.verts.size() == 0)
            return;

        int x_cells, y_cells;
        grid_index_pick_good_grid_size(&x_cells, &y_cells, ts.bound, ts.verts.size() / 2, 0.707f);
        ts.reflex_point_index = new (MEM_HINT_DEFAULT) grid_index_point<coord_t, bool>(ts.bound, x_cells, y_cells);
        // Reads the path ranges, so it has to run before the sort.
        for (int pi = 0; pi < ts.input_paths.size(); ++pi)
        {
            const path_info& info = ts.input_paths[pi];
            if (info.end_vert - info.begin_vert < 3)
                continue;
            for (int c = info.begin_vert; c < info.end_vert; ++c)
            {
                const poly_vert& cv = ts.verts[c];
                // Straight corners are recorded along with right turns. (0, 0), (4, 0), (4, 4)
                // gives 16 and is left out; walked backwards, as in a hole, it gives -16 and is
                // recorded.
                if (ear_clip_cross(ts.verts[cv.prev].position, cv.position, ts.verts[cv.next].position) <= 0)
                    ts.reflex_point_index->add(to_ipoint(cv.position), true);
            }
        }

        sort_and_remap(&ts);
        if (ts.input_paths.size() > 1)
        {
            join_paths_into_one_poly(&ts);
            sort_and_remap(&ts);
        }

        array<coord_t>* result = out->result;
        const int n = ts.verts.size();
        // A loop of n vertices gives n - 2 triangles of six values: 18 for 5 vertices.
        if (n >= 3)
            result->reserve(result->size() + 6 * (n - 2));

        // The loop ends because the scan moves back only after a clip, and a clipped vertex never
        // returns.
        while (n >= 3 && ts.next_scan < n)
        {
            const int v = ts.next_scan++;
            if (ts.verts[v].state == 2 || ts.verts[v].prev == v)
                continue;
            const int u = ts.verts[v].prev;
            const int w = find_ear_vertex(&ts, u, v);
            if (w < 0)
                continue;
            // w follows c, another vertex at the position of v. Exchanging successors turns v, x
            // and c, w into v, w and c, x. This can split a loop in two; both parts are still
            // visited, since the scan runs over the array and not along the links.
            if (ts.verts[w].prev != v)
            {
                const int c = ts.verts[w].prev;
                const int v_next = ts.verts[v].next;
                ts.verts[c].next = v_next;
                ts.verts[v_next].prev = c;
                ts.verts[v].next = w;
                ts.verts[w].prev = v;
            }
            ts.verts[v].state = 2;
            ts.verts[v].next = v;
            ts.verts[v].prev = v;
            ts.verts[u].next = w;
            ts.verts[w].prev = u;

            // The corners at u and w have changed and may now be ears. With u = 7, v = 3, w = 9
            // the scan resumes at 3, or at 2 if vertex 2 shares that position.
            ts.next_scan = std::min(std::min(ts.next_scan, u), std::min(v, w));
            while (ts.next_scan > 0 && same_position(ts.verts[ts.next_scan - 1], ts.verts[ts.next_scan]))
                --ts.next_scan;

            if (u != w && w != v)
            {
                const int tri[3] = {u, v, w};
                for (int k : tri)
                {
                    result->push_back(ts.verts[k].position.x);
                    result->push_back(ts.verts[k].position.y);
                }
            }

            // Draws the links of the live vertices both ways, then leaves before the clearing
            // below.
            if (ts.debug_halt_step > 0 && --ts.debug_halt_step == 0)
            {
                if (ts.debug_edges)
                    for (int k = 0; k < n; ++k)
                    {
                        const poly_vert& pv = ts.verts[k];
                        if (pv.state == 2)
                            continue;
                        add_segment(ts.debug_edges, pv.position.x, pv.position.y, ts.verts[pv.next].position.x,
                                    ts.verts[pv.next].position.y);
                        add_segment(ts.debug_edges, pv.position.x, pv.position.y, ts.verts[pv.prev].position.x,
                                    ts.verts[pv.prev].position.y);
                    }
                break;
            }
            // Only the marks left since the last clipped ear stay.
            if (ts.debug_edges)
                ts.debug_edges->resize(0);
        }
        delete ts.reflex_point_index;
    }
};

template <class coord_t>
void earClipCompute(array<coord_t>* result, int path_count, const array<coord_t> paths[], int debug_halt_step,
                    array<coord_t>* debug_edges)
{
    // One record serves as input and output; next_path starts at 0 and advances as paths are
    // loaded.
    ear_clip_triangulate::ear_clip_array_io<coord_t> io = {result, path_count, paths, 0};
    ear_clip_wrapper<coord_t>::compute_triangulation_impl(&io, &io, debug_halt_step, debug_edges);
}

} // namespace

namespace ear_clip_triangulate
{
void compute(array<float>* result, int path_count, const array<float> paths[], int debug_halt_step,
             array<float>* debug_edges)
{
    earClipCompute(result, path_count, paths, debug_halt_step, debug_edges);
}

void compute(array<std::int16_t>* result, int path_count, const array<std::int16_t> paths[], int debug_halt_step,
             array<std::int16_t>* debug_edges)
{
    earClipCompute(result, path_count, paths, debug_halt_step, debug_edges);
}
} // namespace ear_clip_triangulate

} // namespace swf
