// The render handler's batch: the vertices of consecutive meshes and bitmaps
// that share one material and one primitive type, drawn with one driver
// call. Triangle strips are joined by repeating the last vertex of one and
// the first of the next, which adds triangles without area.
//
// Reordering (on for the render handler): a run whose look differs from the
// batch being filled need not end it. The batch is set aside, and a later
// run joins the latest set-aside batch of its own look when nothing set
// aside after that one, nor the batch being filled, overlaps it: runs whose
// boxes do not overlap touch no pixel in common, so drawing one before the
// other changes nothing on screen. A run that overlaps an earlier batch of
// another look draws that batch and all before it first. On the software GL
// a draw after a change of look spends most of its time copying state into
// fresh memory; a menu of shapes in a few styles side by side draws in a
// few calls instead of one per shape.
#pragma once

#include "core/duzTypes.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "render/render_handler.h"
#include "scene/EPrimitiveTypes.h"
#include "video/SColor.h"
#include "video/SMaterial.h"

#include <vector>

namespace duz
{
namespace video
{
class IVideoDriver;
struct S3DVertexComponentArrays;
} // namespace video
} // namespace duz

namespace swf
{

class player_context;

class BufferedRenderer
{
public:
    BufferedRenderer();
    ~BufferedRenderer();
    BufferedRenderer(const BufferedRenderer&) = delete;
    BufferedRenderer& operator=(const BufferedRenderer&) = delete;

    // Room for at least n vertices; growing loses what is held (count and
    // start stay as they were).
    void ensureBufferCapacity(int n);
    void freeBuffers();
    // The material of what is queued next: a different one flushes first
    // (or, reordering, sets the batch aside when the next run comes).
    // Flash geometry is never culled, so the given material loses its
    // culling flags. The wrap of its texture is taken now, as a part of the
    // look: one bitmap is repeated by one fill and clamped by the next, and
    // each batch draws with the wrap its runs were queued with.
    void setMaterial(duz::video::SMaterial& material);
    // n vertices from the arrays' float positions, float first texture
    // coordinates and byte colours, as one run of the type (4 strip, 6
    // triangles). A run of another type, or one that would not fit, flushes
    // first. An empty run queues nothing and keeps the batch's type.
    void queueBuffer(const duz::video::S3DVertexComponentArrays& arrays, int vertex_count, int primitive_count,
                     duz::scene::E_PRIMITIVE_TYPE type);
    // Draws what is held since the last flush (batches set aside first, in
    // their order), the glyph atlases unlocked first.
    void flush();
    // Forgets what is held (start and count 0, nothing set aside).
    void empty()
    {
        m_start = m_count = 0;
        m_parked_count = 0;
    }
    // Lets go of every material held (their textures).
    void releaseMaterials();

    // The most vertices one draw of 16-bit indices reaches; longer runs
    // are to be cut before they are queued.
    static const int kMaxBatchVertices = 65536;

    render_handler::buffer_mode m_mode;
    bool m_wireframe;
    int m_start;
    int m_count;
    int m_capacity;
    duz::scene::E_PRIMITIVE_TYPE m_primitive_type;
    duz::core::vector3df* m_positions;
    duz::core::vector2df* m_texcoords;
    duz::video::SColor* m_colors;
    duz::video::SMaterial m_material;
    duz::u16* m_indices;
    duz::video::IVideoDriver* m_driver;
    player_context* m_context;
    // Reordering of runs that do not overlap (see above); off, every change
    // of look flushes. Never in BUFFER_KEEP mode.
    bool m_reorder;
    // Batches set aside by the reordering, oldest first.
    int m_parked_count;

    // The most batches set aside at once: beyond, the oldest is drawn.
    static const int kMaxParked = 32;

private:
    struct Box
    {
        float x0, y0, x1, y1;
        bool overlaps(const Box& b) const { return x0 < b.x1 && b.x0 < x1 && y0 < b.y1 && b.y0 < y1; }
        void add(const Box& b);
    };
    // Where a batch draws: its runs' boxes, the first few each on its own
    // (one box round shapes far apart would cover those between), later
    // ones joined into the last.
    struct Boxes
    {
        static const int kCount = 16;
        Box box[kCount];
        int count = 0;
        bool overlaps(const Box& b) const
        {
            for (int i = 0; i < count; ++i)
                if (box[i].overlaps(b))
                    return true;
            return false;
        }
        void add(const Box& b)
        {
            if (count < kCount)
                box[count++] = b;
            else
                box[kCount - 1].add(b);
        }
    };
    // The wrap of a material's texture in both directions.
    struct Look
    {
        bool textured = false;
        duz::u8 wrap_s = 0;
        duz::u8 wrap_t = 0;
        bool operator==(const Look& o) const
        {
            return textured == o.textured && wrap_s == o.wrap_s && wrap_t == o.wrap_t;
        }
    };
    class WrapForDraw;
    struct Parked
    {
        duz::video::SMaterial material;
        duz::scene::E_PRIMITIVE_TYPE type = duz::scene::EPT_TRIANGLES;
        Look look;
        Boxes boxes;
        std::vector<duz::core::vector3df> positions;
        std::vector<duz::core::vector2df> texcoords;
        std::vector<duz::video::SColor> colors;
    };

    void append(const duz::core::vector3df& position, const duz::core::vector2df& uv, duz::video::SColor color);
    void queueReordering(const duz::video::S3DVertexComponentArrays& arrays, int n, duz::scene::E_PRIMITIVE_TYPE type);
    void appendRun(const duz::video::S3DVertexComponentArrays& arrays, int n, duz::scene::E_PRIMITIVE_TYPE type);
    void appendParked(Parked& p, const duz::video::S3DVertexComponentArrays& arrays, int n);
    // Moves the batch being filled aside (it must hold vertices).
    void park();
    // Draws the oldest `count` batches set aside, in order.
    void drawParked(int count);
    // Draws one batch; its indices, or 0, 1, 2 ... for null.
    void draw(duz::video::SMaterial& material, const Look& look, duz::scene::E_PRIMITIVE_TYPE type,
              duz::core::vector3df* positions, duz::core::vector2df* texcoords, duz::video::SColor* colors,
              const duz::u16* indices, int n);
    static Look lookOf(const duz::video::SMaterial& material);
    static Box boxOf(const duz::video::S3DVertexComponentArrays& arrays, int n);

    // What setMaterial gave for the next run, and the wrap of its texture
    // then; the look of the batch being filled, and its box.
    duz::video::SMaterial m_next_material;
    Look m_next_look;
    Look m_look;
    Boxes m_boxes;
    std::vector<Parked> m_parked;
    // 0, 1, 2 ...: the indices of every batch drawn.
    std::vector<duz::u16> m_sequence;
};

} // namespace swf
