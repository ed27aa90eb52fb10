// The render handler's batch: the vertices of consecutive meshes and bitmaps
// that share one material and one primitive type, drawn with one driver
// call. Triangle strips are joined by repeating the last vertex of one and
// the first of the next, which adds triangles without area.
#pragma once

#include "core/duzTypes.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "render/render_handler.h"
#include "scene/EPrimitiveTypes.h"
#include "video/SColor.h"
#include "video/SMaterial.h"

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
    // The material of what is queued next: a different one flushes first.
    // Flash geometry is never culled, so the given material loses its
    // culling flags.
    void setMaterial(duz::video::SMaterial& material);
    // n vertices from the arrays' float positions, float first texture
    // coordinates and byte colours, as one run of the type (4 strip, 6
    // triangles). A run of another type, or one that would not fit, flushes
    // first. An empty run queues nothing and keeps the batch's type.
    void queueBuffer(const duz::video::S3DVertexComponentArrays& arrays, int vertex_count, int primitive_count,
                     duz::scene::E_PRIMITIVE_TYPE type);
    // Draws what is held since the last flush, the glyph atlases unlocked
    // first.
    void flush();
    // Forgets what is held (start and count 0).
    void empty() { m_start = m_count = 0; }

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

private:
    void append(const duz::core::vector3df& position, const duz::core::vector2df& uv, duz::video::SColor color);
};

} // namespace swf
