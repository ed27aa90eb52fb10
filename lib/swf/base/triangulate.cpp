/*
 * Cuts closed outlines into triangles, for float or 32-bit integer coordinates. poly_env::init
 * copies the points into one array sorted by x, then y; join_paths_into_one_poly splices the loops
 * into one; triangulateCompute then alternates build_ear_list with emit_and_remove_ear until three
 * vertices remain. Loops are index links into that shared array, so whatever renumbers it must
 * also renumber the links, each poly's loop and leftmost_vert, and the edge index payloads. The
 * edge index serves the joining; the reflex-point index exists only once init_for_ear_clipping has
 * run.
 */
#include "base/triangulate.h"

#include "base/ear_clip_triangulate.h"
#include "base/ev_timer.h"
#include "base/grid_index.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace swf
{

namespace
{

// Passed to the grid sizing of both the edge index and the reflex-point index, so a change here
// alters the cell counts of both.
const float kTriangulateGridScale = 0.70710677f;

template <class coord_t>
struct poly;

template <class coord_t>
struct poly_vert
{
    vec2<coord_t> position;
    int my_index;
    // Indexes into the shared vertex array, -1 once the vertex has been clipped or unlinked. The
    // dead slot stays in the array, so the indexes of the other vertices remain valid.
    int next;
    int prev;
    // Sign of the turn from prev through this vertex to next: 1 convex, 0 straight or folded back,
    // -1 reflex. It holds 0 until init_for_ear_clipping fills it in.
    signed char convex_result;
    bool is_ear;
    // Null after removal; scans and queries compare it with their own poly to skip dead vertices.
    poly<coord_t>* poly_owner;
};

// Orders by x, then y, so vertices at one position end up next to each other in the sorted array.
// has_other_vertex_here and the search for a bridge both rely on that.
template <class coord_t>
bool polyVertLess(const poly_vert<coord_t>& a, const poly_vert<coord_t>& b)
{
    return a.position.x < b.position.x || (a.position.x == b.position.x && a.position.y < b.position.y);
}

// One loop, entered at loop and walked through next for vertex_count steps. ear_count must equal
// the number of its vertices flagged is_ear: triangulateCompute searches for a flagged vertex
// whenever the count is positive and would circle forever if there were none.
template <class coord_t>
struct poly
{
    typedef poly_vert<coord_t> vert;
    typedef array<vert> verts_t;
    typedef index_point<coord_t> ipoint;
    typedef index_box<coord_t> ibox;

    poly() : loop(-1), leftmost_vert(-1), vertex_count(0), ear_count(0), edge_index(nullptr), reflex_point_index(nullptr) {}
    ~poly()
    {
        delete edge_index;
        delete reflex_point_index;
    }

    static ipoint ip(const vert& v) { return ipoint(v.position.x, v.position.y); }
    static double cross(const verts_t& sv, int a, int b, int c)
    {
        return ear_clip_cross(sv[a].position, sv[b].position, sv[c].position);
    }
    static bool same(const verts_t& sv, int a, int b) { return sv[a].position == sv[b].position; }

    void init_edge_index(const verts_t& sv, const ibox& bound)
    {
        int xc, yc;
        grid_index_pick_good_grid_size(&xc, &yc, bound, sv.size(), kTriangulateGridScale);
        edge_index = new (MEM_HINT_DEFAULT) grid_index_box<coord_t, int>(bound, xc, yc);
        int vi = loop;
        for (int i = 0; i < vertex_count; ++i)
        {
            add_edge(sv, vi);
            vi = sv[vi].next;
        }
    }

    // An edge is filed under the index of its start vertex; the end is read through next, so the
    // links must be final before this call.
    void add_edge(const verts_t& sv, int vi)
    {
        edge_index->add(ibox(ip(sv[vi]), ip(sv[sv[vi].next])), vi);
    }

    // The entry is found by the start vertex's position together with its payload, so after a
    // renumbering the payloads have to be brought up to date before this is called. An edge that
    // is not found is ignored.
    void remove_edge(const verts_t& sv, int vi)
    {
        auto* e = edge_index->find_payload_from_point(ip(sv[vi]), vi);
        if (e)
            edge_index->remove(e);
    }

    static bool edges_intersect(const verts_t& sv, int e0v0, int e0v1, int e1v0, int e1v1)
    {
        const vec2<coord_t>& a0 = sv[e0v0].position;
        const vec2<coord_t>& a1 = sv[e0v1].position;
        const vec2<coord_t>& b0 = sv[e1v0].position;
        const vec2<coord_t>& b1 = sv[e1v1].position;
        // Edges that share just their starts, or just their ends, do not count as crossing;
        // without this a bridge would be blocked by the edge that arrives at its own target
        // vertex.
        if ((a0 == b0 && a1 != b1) || (a1 == b1 && a0 != b0))
            return false;
        // Likewise for edges that touch head to tail at exactly one end.
        if ((b0 == a1) != (a0 == b1))
            return false;
        if (a0 == a1 && b0 == b1)
            return a0 == b0;
        // Only two ends strictly on the same side rule out a crossing. A zero product passes, so
        // touching counts: for (0,0)-(4,0) and (2,0)-(2,3) this product is 0, the next one is
        // negative, and the answer is true.
        if (ear_clip_cross(a0, a1, b0) * ear_clip_cross(a0, a1, b1) > 0)
            return false;
        if (ear_clip_cross(b0, b1, a0) * ear_clip_cross(b0, b1, a1) > 0)
            return false;
        return true;
    }

    // The score of point x against the cone of corner k.
    static int cone_score(const verts_t& sv, int k, const vec2<coord_t>& x)
    {
        const vec2<coord_t>& P = sv[sv[k].prev].position;
        const vec2<coord_t>& K = sv[k].position;
        const vec2<coord_t>& N = sv[sv[k].next].position;
        // Each sign is -1, 0 or 1, so the score runs from -2 to 2, and 2 means strictly left of
        // both edges. With P (0,0), K (1,0), N (1,1), the point (0,1) scores 2 and (2,1) scores 1
        // - 1 = 0.
        if (ear_clip_cross(P, K, N) >= 0)
            return ear_clip_sign(ear_clip_cross(P, K, x)) + ear_clip_sign(ear_clip_cross(K, N, x));
        // At a reflex corner the edges are taken in reverse, so the cone is the wedge narrower
        // than a half turn that lies on the outer side, and 2 means strictly inside that wedge.
        return ear_clip_sign(ear_clip_cross(N, K, x)) + ear_clip_sign(ear_clip_cross(K, P, x));
    }

    // Whether x lies strictly inside the polygon's material at corner k
    // (material on the left of every edge): left of both edges at a convex
    // corner, left of either at a reflex corner or where the loop turns back
    // on itself.
    static bool inside_corner(const verts_t& sv, int k, const vec2<coord_t>& x)
    {
        const vec2<coord_t>& P = sv[sv[k].prev].position;
        const vec2<coord_t>& K = sv[k].position;
        const vec2<coord_t>& N = sv[sv[k].next].position;
        const bool left_of_in = ear_clip_cross(P, K, x) > 0;
        const bool left_of_out = ear_clip_cross(K, N, x) > 0;
        const double turn = ear_clip_cross(P, K, N);
        const double ahead = (static_cast<double>(K.x) - P.x) * (static_cast<double>(N.x) - K.x) +
                             (static_cast<double>(K.y) - P.y) * (static_cast<double>(N.y) - K.y);
        if (turn > 0 || (turn == 0 && ahead > 0))
            return left_of_in && left_of_out;
        return left_of_in || left_of_out;
    }

    // Whether a bridge from v may end at a, where b is another vertex at
    // a's position (an earlier bridge left two copies of it there). A
    // bridge arriving from elsewhere runs inside the material of exactly
    // one copy: it belongs to a when it leaves a into a's corner. Scoring
    // the copies' neighbours against each other cannot tell them apart
    // when both point away from v, and then no copy would take the bridge.
    static bool vert_can_see_cone_a(const verts_t& sv, int v, int a, int b)
    {
        if (!(sv[v].position == sv[a].position))
            return inside_corner(sv, a, sv[v].position);
        // J scores both neighbours of a against b's cone and O those of b against a's cone. Each
        // is a sum of two cone scores, from -4 to 4; 4 means that both neighbours lie strictly
        // inside the other cone.
        const int J = cone_score(sv, b, sv[sv[a].prev].position) + cone_score(sv, b, sv[sv[a].next].position);
        const int O = cone_score(sv, a, sv[sv[b].prev].position) + cone_score(sv, a, sv[sv[b].next].position);
        const bool v_in_a = cone_score(sv, a, sv[v].position) == 2;
        const bool v_not_in_b = cone_score(sv, b, sv[v].position) != 2;
        if (J == 4)
            return v_in_a;
        if (J == 3)
            return O > 2 ? false : v_in_a;
        if (J == -4)
            return v_not_in_b;
        if (J == -3)
            return O < -2 ? false : v_not_in_b;
        if (O == 3 || O == 4)
            return v_not_in_b;
        if (O == -3 || O == -4)
            return v_in_a;
        return false;
    }

    // Tests the bridge from ext to my against the edges the index returns for the bridge's box.
    // The callback returns true to go on and false to stop, so the first obstacle ends the query
    // and blocked keeps its verdict.
    bool any_edge_intersection(const verts_t& sv, int ext, int my)
    {
        bool blocked = false;
        edge_index->query(ibox(ip(sv[ext]), ip(sv[my])), [&](const typename grid_index_box<coord_t, int>::grid_entry_box& e) {
            const int h = e.value;
            if (h == my)
                return true;
            // An edge that starts at another copy of the target touches the bridge's end in any
            // case, so the corner decides here instead of the segment test.
            if (same(sv, h, my))
                blocked = !vert_can_see_cone_a(sv, ext, my, h);
            else
                blocked = edges_intersect(sv, h, sv[h].next, ext, my);
            return !blocked;
        });
        return blocked;
    }

    // Run once all bridges are in place: the edge index is dropped, as clipping does not use it.
    // The first pass stores each vertex's turn and measures the box and number of the reflex ones,
    // which the grid needs before it can be built; the second pass fills the grid.
    void init_for_ear_clipping(verts_t& sv)
    {
        delete edge_index;
        edge_index = nullptr;
        leftmost_vert = -1;
        int reflex = 0;
        ibox box;
        int vi = loop;
        for (int i = 0; i < vertex_count; ++i)
        {
            vert& v = sv[vi];
            v.convex_result = static_cast<signed char>(ear_clip_sign(cross(sv, v.prev, vi, v.next)));
            if (v.convex_result < 0)
            {
                // The first reflex vertex replaces the box instead of expanding it, so the default
                // box does not influence the bounds.
                if (reflex == 0)
                    box = ibox(ip(v));
                else
                    box.expand_to_enclose(ip(v));
                ++reflex;
            }
            vi = v.next;
        }
        int xc = 1, yc = 1;
        if (reflex > 0)
            grid_index_pick_good_grid_size(&xc, &yc, box, reflex, kTriangulateGridScale);
        reflex_point_index = new (MEM_HINT_DEFAULT) grid_index_point<coord_t, int>(box, xc, yc);
        vi = loop;
        for (int i = 0; i < vertex_count; ++i)
        {
            if (sv[vi].convex_result < 0)
                reflex_point_index->add(ip(sv[vi]), vi);
            vi = sv[vi].next;
        }
    }

    // Looking at reflex vertices is enough: if any vertex of a simple loop lies inside the
    // triangle of a convex corner, a reflex one does too.
    bool ear_contains_reflex_vertex(const verts_t& sv, int a, int b, int c)
    {
        ibox box(ip(sv[a]), ip(sv[b]));
        box.expand_to_enclose(ip(sv[c]));
        bool invalid = false;
        reflex_point_index->query(box, [&](const typename grid_index_point<coord_t, int>::grid_entry_point& e) {
            const int k = e.value;
            // The query may return points from outside the box, as it works by grid cells, hence
            // the exact test on the location.
            if (sv[k].poly_owner != this || k == a || k == b || k == c || !box.contains_point(e.location))
                return true;
            // A reflex vertex at the ear's own tip is another pass of the loop through that point.
            // Position alone says nothing then, so its neighbours decide: the ear is refused if
            // one lies strictly inside the tip's cone, or if the two lie along the lines of the
            // ear's two sides.
            if (same(sv, k, b))
            {
                const int P = sv[k].prev, Q = sv[k].next;
                if ((cross(sv, a, b, P) > 0 && cross(sv, b, c, P) > 0) ||
                    (cross(sv, a, b, Q) > 0 && cross(sv, b, c, Q) > 0) ||
                    (cross(sv, b, c, Q) == 0 && cross(sv, a, b, P) == 0) ||
                    (cross(sv, b, c, P) == 0 && cross(sv, a, b, Q) == 0))
                    invalid = true;
            }
            else if (!same(sv, k, a) && !same(sv, k, c))
            {
                // A point on the triangle's border blocks the ear as well. For (0,0), (4,0), (0,4)
                // a reflex vertex at (2,0) gives the signs 0, 1, 1, none of them -1. Copies of the
                // corners a and c were let through above.
                if (ear_clip_sign(cross(sv, a, b, k)) != -1 && ear_clip_sign(cross(sv, b, c, k)) != -1 &&
                    ear_clip_sign(cross(sv, c, a, k)) != -1)
                    invalid = true;
            }
            return !invalid;
        });
        return invalid;
    }

    bool is_ear_candidate(verts_t& sv, int vi)
    {
        const vert& v = sv[vi];
        if (v.convex_result != 1)
            return false;
        const int p = v.prev, n = v.next;
        const int pp = sv[p].prev, nn = sv[n].next;
        // The cut from p to n has to run into the corner at n and into the corner at p. These two
        // cheap tests come first, so the index query runs only for vertices that pass them.
        return vertex_in_cone(sv[p].position, sv[vi].position, sv[n].position, sv[nn].position) &&
               vertex_in_cone(sv[n].position, sv[pp].position, sv[p].position, sv[vi].position) &&
               !ear_contains_reflex_vertex(sv, p, vi, n);
    }

    void classify_vert(verts_t& sv, int vi)
    {
        if (sv[vi].is_ear || !is_ear_candidate(sv, vi))
            return;
        sv[vi].is_ear = true;
        ++ear_count;
    }

    // To be called after a vertex got a new neighbour. It keeps the reflex index in step with the
    // sign, where 0 counts as not reflex, and withdraws the ear flag, so the caller must classify
    // the vertex again if it may still be an ear.
    void dirty_vert(verts_t& sv, int vi)
    {
        vert& v = sv[vi];
        const signed char now = static_cast<signed char>(ear_clip_sign(cross(sv, v.prev, vi, v.next)));
        if (now < 0 && v.convex_result >= 0)
            reflex_point_index->add(ip(v), vi);
        else if (now >= 0 && v.convex_result < 0)
            reflex_point_index->remove(ip(v), vi);
        v.convex_result = now;
        if (v.is_ear)
        {
            v.is_ear = false;
            --ear_count;
        }
    }

    // Takes a vertex out without emitting a triangle. loop steps back to the predecessor so that
    // it still names a linked vertex, and the reflex entry goes while the stored sign still tells
    // that there is one.
    void unlink(verts_t& sv, int vi)
    {
        vert& v = sv[vi];
        const int p = v.prev, n = v.next;
        sv[p].next = n;
        sv[n].prev = p;
        if (loop == vi)
            loop = p;
        if (v.convex_result < 0)
            reflex_point_index->remove(ip(v), vi);
        if (v.is_ear)
        {
            v.is_ear = false;
            --ear_count;
        }
        v.next = v.prev = -1;
        v.poly_owner = nullptr;
        --vertex_count;
    }

    // Unlinks vi and goes on while the new neighbours p and n coincide or either has become
    // collinear. For (0,0), (4,0), (2,0), (2,3), removing (4,0) leaves a proper triangle and the
    // chain ends there. The result is a linked vertex from which the caller can continue its walk.
    int remove_degenerate_chain(verts_t& sv, int vi)
    {
        int p, n;
        for (;;)
        {
            p = sv[vi].prev;
            n = sv[vi].next;
            unlink(sv, vi);
            // With two vertices or fewer no area is left, so their signs and ear flags are not
            // refreshed.
            if (vertex_count <= 2)
                return p;
            if (same(sv, p, n))
            {
                vi = p;
                continue;
            }
            if (cross(sv, sv[p].prev, p, n) == 0)
            {
                vi = p;
                continue;
            }
            if (cross(sv, p, n, sv[n].next) == 0)
            {
                vi = n;
                continue;
            }
            break;
        }
        dirty_vert(sv, p);
        dirty_vert(sv, n);
        return p;
    }

    // Scans outward from vi in the sorted array; equal positions are adjacent there, so the first
    // different one ends each scan.
    bool has_other_vertex_here(const verts_t& sv, int vi) const
    {
        for (int k = vi - 1; k >= 0 && same(sv, k, vi); --k)
            if (sv[k].poly_owner == this)
                return true;
        for (int k = vi + 1; k < sv.size() && same(sv, k, vi); ++k)
            if (sv[k].poly_owner == this)
                return true;
        return false;
    }

    // Simplifies the loop while collecting ears. It returns whether vertices were removed, not
    // whether ears were found: triangulateCompute takes true as a reason to try again and reads
    // ear_count for the rest.
    bool build_ear_list(verts_t& sv, ev_random::generator*)
    {
        if (vertex_count < 3)
            return false;
        bool removed = false;
        int vi = loop;
        int visited = 0;
        while (visited < vertex_count)
        {
            const int p = sv[vi].prev, n = sv[vi].next;
            // A straight vertex that shares its position with another one stays, since the loop
            // passes through that point more than once; duplicates of a direct neighbour go in any
            // case.
            if (same(sv, vi, n) || same(sv, vi, p) || (cross(sv, p, vi, n) == 0 && !has_other_vertex_here(sv, vi)))
            {
                vi = remove_degenerate_chain(sv, vi);
                removed = true;
                if (vertex_count < 3)
                    return true;
                // visited is not advanced, because vi now names a different vertex that has yet to
                // be examined, while vertex_count has shrunk.
                continue;
            }
            if (sv[vi].convex_result == 1)
                classify_vert(sv, vi);
            ++visited;
            // Six ears after eleven visited vertices are enough to start clipping. Each clip
            // classifies its two neighbours again, and a new walk follows when the ears run out.
            if (ear_count > 5 && visited > 10)
                break;
            vi = sv[vi].next;
        }
        return removed;
    }

    // Expects b to be flagged and counted as an ear, because ear_count is lowered without a check.
    // The neighbours are linked to each other first, since their new signs and ear tests read
    // those links.
    template <class out_t>
    void emit_and_remove_ear(out_t* result, verts_t& sv, int a, int b, int c)
    {
        if (b == loop)
            loop = a;
        leftmost_vert = -1;
        // A triangle without area is not written, but its vertex is still removed, so the loop
        // shrinks by one either way.
        if (cross(sv, a, b, c) != 0)
        {
            const int tri[3] = {a, b, c};
            for (int k : tri)
            {
                result->push_back(sv[k].position.x);
                result->push_back(sv[k].position.y);
            }
        }
        // Ears from the list are convex; this applies to the last three vertices, which are
        // emitted without the ear test.
        if (sv[b].convex_result < 0)
            reflex_point_index->remove(ip(sv[b]), b);
        sv[a].next = c;
        sv[c].prev = a;
        sv[b].next = sv[b].prev = -1;
        sv[b].poly_owner = nullptr;
        sv[b].is_ear = false;
        --vertex_count;
        --ear_count;
        dirty_vert(sv, a);
        dirty_vert(sv, c);
        classify_vert(sv, a);
        classify_vert(sv, c);
    }

    int loop;
    int leftmost_vert;
    int vertex_count;
    int ear_count;
    grid_index_box<coord_t, int>* edge_index;
    grid_index_point<coord_t, int>* reflex_point_index;
};

// Owns the shared vertex array and the polys still in its list. A poly taken off the list must be
// deleted by whoever took it.
template <class coord_t>
struct poly_env
{
    typedef poly_vert<coord_t> vert;
    typedef poly<coord_t> poly_t;

    poly_env() : estimated_coord_count(0) {}
    ~poly_env()
    {
        for (int i = 0; i < polys.size(); ++i)
            delete polys[i];
    }

    void init(int path_count, const array<coord_t> paths[])
    {
        for (int i = 0; i < path_count; ++i)
            estimated_coord_count += paths[i].size();
        // Room for two extra vertices per bridge, with one bridge fewer than there are paths.
        sorted_verts.reserve(estimated_coord_count + 2 * (path_count - 1) + 1);
        polys.reserve(path_count);
        bool have_bound = false;
        for (int pi = 0; pi < path_count; ++pi)
        {
            const array<coord_t>& path = paths[pi];
            if (path.size() <= 2)
                continue;
            if (path.size() & 1)
                std::fprintf(stderr, "path[%d] has odd number of coords (%d), dropping last value\n", pi, path.size());
            const int pairs = path.size() / 2;
            poly_t* p = new (MEM_HINT_DEFAULT) poly_t();
            polys.push_back(p);
            for (int k = 0; k < pairs; ++k)
            {
                const vec2<coord_t> pos(path[2 * k], path[2 * k + 1]);
                // The first point is compared with the last, so a repeated closing point drops
                // out: (0,0), (1,0), (1,1), (0,1), (0,0) skips the first (0,0) and gives a loop of
                // four that starts at (1,0).
                const int before = k > 0 ? k - 1 : pairs - 1;
                if (pos == vec2<coord_t>(path[2 * before], path[2 * before + 1]))
                    continue;
                vert v;
                v.position = pos;
                v.my_index = sorted_verts.size();
                v.convex_result = 0;
                v.is_ear = false;
                v.poly_owner = p;
                const int vi = sorted_verts.size();
                if (p->loop < 0)
                {
                    v.next = v.prev = vi;
                    sorted_verts.push_back(v);
                    p->loop = p->leftmost_vert = vi;
                }
                else
                {
                    const int last = sorted_verts[p->loop].prev;
                    v.next = p->loop;
                    v.prev = last;
                    sorted_verts.push_back(v);
                    sorted_verts[last].next = vi;
                    sorted_verts[p->loop].prev = vi;
                    if (polyVertLess(sorted_verts[vi], sorted_verts[p->leftmost_vert]))
                        p->leftmost_vert = vi;
                }
                ++p->vertex_count;
                const index_point<coord_t> ipos(pos.x, pos.y);
                if (!have_bound)
                {
                    bound = index_box<coord_t>(ipos);
                    have_bound = true;
                }
                else
                {
                    bound.expand_to_enclose(ipos);
                }
            }
            // Every point equalled its predecessor, as with a single point repeated, so the path
            // leaves no loop behind.
            if (p->vertex_count == 0)
            {
                delete p;
                polys.resize(polys.size() - 1);
            }
        }

        const int n = sorted_verts.size();
        std::vector<int> order(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            order[static_cast<size_t>(i)] = i;
        array<vert> copy(sorted_verts);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return polyVertLess(copy[a], copy[b]); });
        // order maps new places to old ones and map is its inverse, needed because links and loop
        // starts hold old indexes. With order {2, 0, 1}, map is {1, 2, 0}, and a link to old
        // vertex 2 becomes 0.
        std::vector<int> map(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            map[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
        for (int i = 0; i < n; ++i)
        {
            vert v = copy[order[static_cast<size_t>(i)]];
            v.my_index = i;
            v.next = map[static_cast<size_t>(v.next)];
            v.prev = map[static_cast<size_t>(v.prev)];
            sorted_verts[i] = v;
        }
        for (int i = 0; i < polys.size(); ++i)
        {
            polys[i]->loop = map[static_cast<size_t>(polys[i]->loop)];
            polys[i]->leftmost_vert = map[static_cast<size_t>(polys[i]->leftmost_vert)];
        }
    }

    // Inserts a copy right after each of the two vertices, which keeps the array sorted. The
    // copies carry the same links as their originals, so the loops are inconsistent until
    // join_paths_with_bridge rewires them.
    void dupe_two_verts(int a, int b)
    {
        const int lo = std::min(a, b), hi = std::max(a, b);
        const int n = sorted_verts.size();
        // With lo 1 and hi 3 the old indexes 0 to 4 become 0, 1, 3, 4, 6, and the copies take 2
        // and 5.
        auto remap = [&](int i) { return i > lo ? i + 1 + (i > hi ? 1 : 0) : i; };
        array<vert> moved;
        moved.resize(n + 2);
        for (int i = 0; i < n; ++i)
            moved[remap(i)] = sorted_verts[i];
        moved[lo + 1] = sorted_verts[lo];
        moved[hi + 2] = sorted_verts[hi];
        for (int i = 0; i < n + 2; ++i)
        {
            moved[i].my_index = i;
            if (moved[i].next >= 0)
                moved[i].next = remap(moved[i].next);
            if (moved[i].prev >= 0)
                moved[i].prev = remap(moved[i].prev);
        }
        for (int i = 0; i < polys.size(); ++i)
        {
            poly_t* p = polys[i];
            if (p->loop >= 0)
                p->loop = remap(p->loop);
            if (p->leftmost_vert >= 0)
                p->leftmost_vert = remap(p->leftmost_vert);
            // Only indexes above lo change, and their vertices lie at or right of lo's x, so that
            // part of the grid suffices. An entry must be renumbered exactly once: in the example
            // above, 3 becomes 4, and a second time 6.
            if (p->edge_index)
            {
                const index_box<coord_t> region(index_point<coord_t>(sorted_verts[lo].position.x, bound.min.y), bound.max);
                p->edge_index->query(region, [&](typename grid_index_box<coord_t, int>::grid_entry_box& e) {
                    e.value = remap(e.value);
                    return true;
                });
            }
        }
        sorted_verts = moved;
    }

    // Splices sub into main at vertices m and s. A bridge between different positions is walked
    // out and back, which takes a second copy of both ends; at a shared position, exchanging the
    // two next links is enough.
    void join_paths_with_bridge(poly_t* main, poly_t* sub, int m, int s)
    {
        array<vert>& sv = sorted_verts;
        int walk_from, walk_to;
        if (!(sv[m].position == sv[s].position))
        {
            dupe_two_verts(m, s);
            const int lo = std::min(m, s), hi = std::max(m, s);
            // The lower of the two keeps its index and the higher moves up by one; each copy sits
            // directly after its original.
            const int m2 = m == lo ? m : m + 1;
            const int s2 = s == lo ? s : s + 1;
            (void)hi;
            main->remove_edge(sv, m2);
            const int old_m_next = sv[m2].next;
            const int old_s_prev = sv[s2].prev;
            // The loop now runs from m to s, around sub to the copy of s, back to the copy of m
            // and on to m's old successor.
            sv[m2].next = s2;
            sv[s2].prev = m2;
            sv[old_s_prev].next = s2 + 1;
            sv[s2 + 1].prev = old_s_prev;
            sv[s2 + 1].next = m2 + 1;
            sv[m2 + 1].prev = s2 + 1;
            sv[m2 + 1].next = old_m_next;
            sv[old_m_next].prev = m2 + 1;
            main->add_edge(sv, m2);
            walk_from = s2;
            walk_to = old_m_next;
        }
        else
        {
            main->remove_edge(sv, m);
            const int old_m_next = sv[m].next;
            const int old_s_next = sv[s].next;
            sv[m].next = old_s_next;
            sv[old_s_next].prev = m;
            sv[s].next = old_m_next;
            sv[old_m_next].prev = s;
            main->add_edge(sv, m);
            walk_from = old_s_next;
            walk_to = old_m_next;
        }
        // Walks just the part that is new to main, giving it to main and filing its edges. A
        // square with a square hole ends with 4 + 4 + 2 = 10 vertices, or 8 if the two touched at
        // the bridge.
        for (int vi = walk_from; vi != walk_to; vi = sv[vi].next)
        {
            ++main->vertex_count;
            sv[vi].poly_owner = main;
            if (main->leftmost_vert < 0 || vi < main->leftmost_vert)
                main->leftmost_vert = vi;
            main->add_edge(sv, vi);
        }
        sub->loop = -1;
        sub->leftmost_vert = -1;
        sub->vertex_count = 0;
    }

    void join_paths_into_one_poly()
    {
        if (polys.size() >= 2)
        {
            // By leftmost vertex, so main reaches furthest left and each later loop finds main
            // vertices at or before its own leftmost one.
            std::sort(polys.data(), polys.data() + polys.size(),
                      [](const poly_t* a, const poly_t* b) { return a->leftmost_vert < b->leftmost_vert; });
            poly_t* main = polys[0];
            main->init_edge_index(sorted_verts, bound);
            while (polys.size() > 1)
            {
                poly_t* sub = polys[1];
                const int v = sub->leftmost_vert;
                int c = v;
                // Starts from the last vertex at v's position, so that a main vertex at the same
                // place is tried before those further left.
                while (c + 1 < sorted_verts.size() && sorted_verts[c + 1].position == sorted_verts[v].position)
                    ++c;
                // Walks back in sort order to the nearest main vertex with a clear line. Only
                // main's edges are in the index, which suffices: the loops still to be joined have
                // no vertex left of v, and the bridge does not go right of it.
                while (c >= 0 && (sorted_verts[c].poly_owner != main || main->any_edge_intersection(sorted_verts, v, c)))
                    --c;
                if (c < 0)
                {
                    std::fprintf(stderr, "can't find bridge for vert %d!\n", v);
                    c = main->leftmost_vert;
                }
                join_paths_with_bridge(main, sub, c, v);
                delete sub;
                polys.remove(1);
            }
        }
        if (polys.size() > 0)
            polys[0]->init_for_ear_clipping(sorted_verts);
    }

    // Writes each edge as four numbers, then repeats the start vertex until the size is a multiple
    // of six, a whole number of triangles. Four vertices give 16 numbers and one repeat makes 18;
    // three give 12 and get three repeats.
    template <class out_t>
    void debug_emit_poly_loop(out_t* out, const poly_t* p) const
    {
        out->resize(0);
        int vi = p->loop;
        for (int i = 0; i < p->vertex_count; ++i)
        {
            const vert& v = sorted_verts[vi];
            out->push_back(v.position.x);
            out->push_back(v.position.y);
            out->push_back(sorted_verts[v.next].position.x);
            out->push_back(sorted_verts[v.next].position.y);
            vi = v.next;
        }
        do
        {
            out->push_back(sorted_verts[p->loop].position.x);
            out->push_back(sorted_verts[p->loop].position.y);
        } while (out->size() % 6 != 0);
    }

    array<vert> sorted_verts;
    array<poly_t*> polys;
    index_box<coord_t> bound;
    int estimated_coord_count;
};

// Joins first, so at most one loop is left to clip. A stop requested through debug_halt_step still
// returns true; false is kept for a loop without an ear.
template <class coord_t>
bool triangulateCompute(array<coord_t>* result, int path_count, const array<coord_t> paths[], int debug_halt_step,
                        array<coord_t>* debug_edges)
{
    if (path_count <= 0)
        return true;
    const std::uint64_t start = ev_timer::get_profile_ticks();
    ev_random::generator rg;
    poly_env<coord_t> env;
    env.init(path_count, paths);
    env.join_paths_into_one_poly();

    const int wanted = 6 * env.estimated_coord_count;
    if (wanted > result->capacity())
        result->reserve(std::max(wanted, result->size()));
    const int vert_count = env.polys.size() > 0 ? env.polys[0]->vertex_count : 0;
    const std::uint64_t joined = ev_timer::get_profile_ticks();
    std::fprintf(stderr, "join poly = %1.6f sec\n", ev_timer::profile_ticks_to_seconds(joined - start));

    array<poly_vert<coord_t>>& sv = env.sorted_verts;
    bool complete = true;
    while (env.polys.size() > 0)
    {
        // Taken off the list before clipping, so the environment's destructor does not delete it a
        // second time.
        poly<coord_t>* p = env.polys.back();
        env.polys.resize(env.polys.size() - 1);
        p->build_ear_list(sv, &rg);
        bool changed = false;
        bool stop = false;
        while (p->vertex_count > 3)
        {
            if (p->ear_count > 0)
            {
                while (!sv[p->loop].is_ear)
                    p->loop = sv[p->loop].next;
                const int b = p->loop;
                p->emit_and_remove_ear(result, sv, sv[b].prev, b, sv[b].next);
                changed = true;
                // Counts down once per clipped ear, so 3 stops after the third; zero or a negative
                // value never stops.
                if (debug_halt_step > 0 && --debug_halt_step == 0)
                {
                    if (debug_edges)
                        env.debug_emit_poly_loop(debug_edges, p);
                    stop = true;
                    break;
                }
            }
            else if (changed)
            {
                // The ears have run out, but the loop has changed since the last walk. If the new
                // walk finds neither an ear nor anything to remove, the next round ends in the
                // failure branch.
                changed = p->build_ear_list(sv, &rg);
            }
            else
            {
                // No ear and nothing left to simplify: keep the triangles
                // made so far and say so, rather than hand out the outline
                // as if it were triangles.
                std::fprintf(stderr, "no ear found in a loop of %d vertices; triangulation incomplete\n",
                             p->vertex_count);
                if (debug_edges)
                    env.debug_emit_poly_loop(debug_edges, p);
                complete = false;
                stop = true;
                break;
            }
        }
        // The last three vertices form a triangle by themselves and skip the ear test. Flagging
        // the vertex first balances the decrement in emit_and_remove_ear. A square thus yields one
        // ear and this triangle, 12 numbers in all.
        if (!stop && p->vertex_count == 3)
        {
            if (!sv[p->loop].is_ear)
            {
                sv[p->loop].is_ear = true;
                ++p->ear_count;
            }
            const int b = p->loop;
            p->emit_and_remove_ear(result, sv, sv[b].prev, b, sv[b].next);
        }
        delete p;
        if (stop)
            return complete;
    }

    const std::uint64_t end = ev_timer::get_profile_ticks();
    const double clip_seconds = ev_timer::profile_ticks_to_seconds(end - joined);
    std::fprintf(stderr, "clip poly = %1.6f sec\n", clip_seconds);
    std::fprintf(stderr, "total for poly = %1.6f sec\n", ev_timer::profile_ticks_to_seconds(end - start));
    std::fprintf(stderr, "vert count = %d, verts clipped / sec = %f\n", vert_count,
                 clip_seconds > 0 ? vert_count / clip_seconds : 0.0);
    return complete;
}

} // namespace

namespace triangulate
{
bool compute(array<float>* result, int path_count, const array<float> paths[], int debug_halt_step,
             array<float>* debug_edges)
{
    return triangulateCompute(result, path_count, paths, debug_halt_step, debug_edges);
}

bool compute(array<std::int32_t>* result, int path_count, const array<std::int32_t> paths[], int debug_halt_step,
             array<std::int32_t>* debug_edges)
{
    return triangulateCompute(result, path_count, paths, debug_halt_step, debug_edges);
}
} // namespace triangulate

} // namespace swf
