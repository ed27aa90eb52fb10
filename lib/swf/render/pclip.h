// The polygon clipper: Boolean operations between two polygons with holes
// (difference, intersection, exclusive-or, union) by a scanbeam sweep, with
// the result as contours with hole flags or as triangle strips covering it.
//
// Every table of a clip and every result live in the clip heap: a first
// block of fixed size, large enough for one triangle against another (the
// masks' clips), chained to further blocks when a clip needs more, up to
// 16 MiB in all. Nothing is freed one record at a time: pclip_reset drops
// the lot and invalidates every polygon and strip set handed out before
// it. A clip that would need more than the limit gives an empty result and
// logs a line.
//
// Contours are closed implicitly (the last vertex joins the first); the
// clipper reads them by the even-odd rule and ignores the operands' hole
// flags. Not re-entrant: the heap is one per process.
#pragma once

#include <cstddef>
#include <cstdio>

namespace swf
{

struct pclip_vertex
{
    float x;
    float y;
};

// One contour or one triangle strip (vertices i, i+1, i+2 form a triangle
// for every i).
struct pclip_vertex_list
{
    int count;
    pclip_vertex* vertices;
};

struct pclip_polygon
{
    int count;
    // Per contour: 1 hole, 0 external contour.
    int* hole;
    pclip_vertex_list* contours;
};

struct pclip_tristrip
{
    int count;
    pclip_vertex_list* strips;
};

enum pclip_op
{
    PCLIP_DIFF = 0, // subject minus clip
    PCLIP_INT = 1,
    PCLIP_XOR = 2,
    PCLIP_UNION = 3
};

// Drops everything the clip heap holds (keeping its first block).
void pclip_reset();

// result := subject op clip. The result may be the subject or the clip
// itself; otherwise the operands are left as they were.
void pclip_polygon_clip(pclip_op op, pclip_polygon* subject, pclip_polygon* clip, pclip_polygon* result);
// The region subject op clip as triangle strips.
void pclip_tristrip_clip(pclip_op op, pclip_polygon* subject, pclip_polygon* clip, pclip_tristrip* result);
// Triangle strips covering the polygon.
void pclip_polygon_to_tristrip(pclip_polygon* polygon, pclip_tristrip* result);

// Appends a copy of the contour with the given hole flag; the polygon's old
// arrays stay in the heap until the next reset.
void pclip_add_contour(pclip_polygon* polygon, const pclip_vertex_list* contour, int hole);
// Forget the arrays (nothing is released: they live in the clip heap).
void pclip_free_polygon(pclip_polygon* polygon);
void pclip_free_tristrip(pclip_tristrip* strips);

// The text form: the contour count; per contour its vertex count, its hole
// flag (only when hole_flags is non-zero), then one "x y" line per vertex.
// Reading takes whitespace-separated values; text that is malformed, ends
// early, gives a negative count or a coordinate that is not a finite float
// leaves an empty polygon and logs a line. What follows the polygon is left
// unread.
void pclip_read_polygon(std::FILE* in, int hole_flags, pclip_polygon* polygon);
void pclip_write_polygon(std::FILE* out, int hole_flags, const pclip_polygon* polygon);

// What the clip heap holds since the last reset (tests, benchmarks).
struct pclip_heap_state
{
    std::size_t used;        // bytes handed out, alignment included
    std::size_t blocks;      // 1 while everything fits in the first block
    std::size_t first_block; // the first block's size
    std::size_t limit;       // all blocks together never exceed this
};
pclip_heap_state pclip_heap();

} // namespace swf
