#include "render/buffered_renderer.h"

#include "render/texture_cache.h"
#include "video/IVideoDriver.h"
#include "video/ITexture.h"
#include "video/S3DVertexComponentArrays.h"

#include <cstring>

namespace swf
{

const int BufferedRenderer::kMaxBatchVertices;
const int BufferedRenderer::kMaxParked;

BufferedRenderer::BufferedRenderer()
    : m_mode(render_handler::BUFFER_EMPTY_ON_FLUSH), m_wireframe(false), m_start(0), m_count(0), m_capacity(0),
      m_primitive_type(duz::scene::EPT_TRIANGLE_STRIP), m_positions(nullptr), m_texcoords(nullptr), m_colors(nullptr),
      m_indices(nullptr), m_driver(nullptr), m_context(nullptr), m_reorder(false), m_parked_count(0)
{
    ensureBufferCapacity(1024);
}

BufferedRenderer::~BufferedRenderer()
{
    freeBuffers();
}

void BufferedRenderer::freeBuffers()
{
    delete[] m_positions;
    delete[] m_texcoords;
    delete[] m_colors;
    delete[] m_indices;
    m_positions = nullptr;
    m_texcoords = nullptr;
    m_colors = nullptr;
    m_indices = nullptr;
    m_capacity = 0;
}

void BufferedRenderer::ensureBufferCapacity(int n)
{
    if (m_capacity >= n)
        return;
    freeBuffers();
    m_positions = new duz::core::vector3df[n];
    m_texcoords = new duz::core::vector2df[n];
    m_colors = new duz::video::SColor[n];
    m_indices = new duz::u16[n];
    m_capacity = n;
}

void BufferedRenderer::setMaterial(duz::video::SMaterial& material)
{
    material.setFlag(duz::video::EMF_FRONT_FACE_CULLING, false);
    material.setFlag(duz::video::EMF_BACK_FACE_CULLING, false);
    // Taken before any flush: drawing a batch sets its own wrap on the
    // texture again.
    m_next_look = lookOf(material);
    if (m_reorder && m_mode != render_handler::BUFFER_KEEP)
    {
        m_next_material = material;
        return;
    }
    // The comparison refreshes both sort keys and tries them first; texture
    // matrices absent on one side count as equal.
    if (material != m_material)
    {
        flush();
        m_material = material;
    }
}

void BufferedRenderer::releaseMaterials()
{
    m_material = duz::video::SMaterial();
    m_next_material = duz::video::SMaterial();
    for (Parked& p : m_parked)
        p.material = duz::video::SMaterial();
    m_parked_count = 0;
}

// A batch's texture takes the wrap its runs were queued with while it is
// drawn, and gets back the one its last fill gave it.
class BufferedRenderer::WrapForDraw
{
public:
    WrapForDraw(duz::video::ITexture* texture, const Look& look) : m_texture(look.textured ? texture : nullptr)
    {
        if (!m_texture)
            return;
        m_s = m_texture->getWrapS();
        m_t = m_texture->getWrapT();
        m_texture->setWrapS(look.wrap_s);
        m_texture->setWrapT(look.wrap_t);
    }
    ~WrapForDraw()
    {
        if (!m_texture)
            return;
        m_texture->setWrapS(m_s);
        m_texture->setWrapT(m_t);
    }

private:
    duz::video::ITexture* m_texture;
    duz::u8 m_s = 0;
    duz::u8 m_t = 0;
};

BufferedRenderer::Look BufferedRenderer::lookOf(const duz::video::SMaterial& material)
{
    Look look;
    if (const duz::video::ITexture* texture = material.getTexture(0))
    {
        look.textured = true;
        look.wrap_s = texture->getWrapS();
        look.wrap_t = texture->getWrapT();
    }
    return look;
}

void BufferedRenderer::Box::add(const Box& b)
{
    x0 = b.x0 < x0 ? b.x0 : x0;
    y0 = b.y0 < y0 ? b.y0 : y0;
    x1 = b.x1 > x1 ? b.x1 : x1;
    y1 = b.y1 > y1 ? b.y1 : y1;
}

// A box no NaN escapes: a coordinate that is no number makes the box the
// whole plane, which overlaps everything.
BufferedRenderer::Box BufferedRenderer::boxOf(const duz::video::S3DVertexComponentArrays& arrays, int n)
{
    const auto* positions = static_cast<const duz::core::vector3df*>(arrays.Position.Data);
    Box b{positions[0].X, positions[0].Y, positions[0].X, positions[0].Y};
    bool numbers = true;
    for (int i = 0; i < n; ++i)
    {
        const float x = positions[i].X, y = positions[i].Y;
        numbers = numbers && x == x && y == y;
        b.x0 = x < b.x0 ? x : b.x0;
        b.y0 = y < b.y0 ? y : b.y0;
        b.x1 = x > b.x1 ? x : b.x1;
        b.y1 = y > b.y1 ? y : b.y1;
    }
    if (!numbers || b.x0 != b.x0 || b.y0 != b.y0)
    {
        const float huge = 3.0e38f;
        b = Box{-huge, -huge, huge, huge};
    }
    return b;
}

void BufferedRenderer::append(const duz::core::vector3df& position, const duz::core::vector2df& uv,
                              duz::video::SColor color)
{
    m_positions[m_count] = position;
    m_texcoords[m_count] = uv;
    m_colors[m_count] = color;
    m_indices[m_count] = static_cast<duz::u16>(m_count - m_start);
    ++m_count;
}

void BufferedRenderer::queueBuffer(const duz::video::S3DVertexComponentArrays& arrays, int n, int,
                                   duz::scene::E_PRIMITIVE_TYPE type)
{
    if (n <= 0)
        return;
    if (m_reorder && m_mode != render_handler::BUFFER_KEEP)
    {
        queueReordering(arrays, n, type);
        return;
    }
    // Indices are 16-bit and count from start: a run that would take them
    // past 65,535 goes into an emptied batch (runs are cut to fit, below).
    if (m_count + 2 + n >= m_capacity || type != m_primitive_type || m_count - m_start + 2 + n > kMaxBatchVertices ||
        !(m_next_look == m_look))
        flush();
    ensureBufferCapacity(m_count + 2 + n);
    m_primitive_type = type;
    m_look = m_next_look;
    appendRun(arrays, n, type);
}

namespace
{
// Hands each vertex of a run to `add` (position, texture coordinate and
// colour; white and (0, 0) where the run has none), joined to the batch it
// goes into: strips are drawn as one, so a strip repeats its last vertex
// and, when the batch already holds vertices, its first, and the triangles
// between two strips have no area.
template <class Add>
void joinRun(const duz::video::S3DVertexComponentArrays& arrays, int n, bool strip, bool batch_holds_vertices,
             Add add)
{
    const auto* positions = static_cast<const duz::core::vector3df*>(arrays.Position.Data);
    const auto* uvs = static_cast<const duz::core::vector2df*>(arrays.TexCoord[0].Stream.Data);
    const auto* colors = static_cast<const duz::video::SColor*>(arrays.Color0.Data);
    auto vertex = [&](int i) {
        add(positions[i], uvs ? uvs[i] : duz::core::vector2df(0.0f, 0.0f),
            colors ? colors[i] : duz::video::SColor(0xFFFFFFFFu));
    };
    if (strip && batch_holds_vertices)
        vertex(0);
    for (int i = 0; i < n; ++i)
        vertex(i);
    if (strip)
        vertex(n - 1);
}
} // namespace

void BufferedRenderer::appendRun(const duz::video::S3DVertexComponentArrays& arrays, int n,
                                 duz::scene::E_PRIMITIVE_TYPE type)
{
    joinRun(arrays, n, type == duz::scene::EPT_TRIANGLE_STRIP, m_count > m_start,
            [this](const duz::core::vector3df& p, const duz::core::vector2df& uv, duz::video::SColor c) {
                append(p, uv, c);
            });
}

void BufferedRenderer::appendParked(Parked& batch, const duz::video::S3DVertexComponentArrays& arrays, int n)
{
    // A set-aside batch always holds vertices.
    joinRun(arrays, n, batch.type == duz::scene::EPT_TRIANGLE_STRIP, true,
            [&batch](const duz::core::vector3df& p, const duz::core::vector2df& uv, duz::video::SColor c) {
                batch.positions.push_back(p);
                batch.texcoords.push_back(uv);
                batch.colors.push_back(c);
            });
}

void BufferedRenderer::park()
{
    if (m_parked_count == kMaxParked)
    {
        drawParked(1);
    }
    if (static_cast<int>(m_parked.size()) == m_parked_count)
        m_parked.emplace_back();
    Parked& p = m_parked[static_cast<size_t>(m_parked_count++)];
    p.material = m_material;
    p.type = m_primitive_type;
    p.look = m_look;
    p.boxes = m_boxes;
    p.positions.assign(m_positions + m_start, m_positions + m_count);
    p.texcoords.assign(m_texcoords + m_start, m_texcoords + m_count);
    p.colors.assign(m_colors + m_start, m_colors + m_count);
    m_count = m_start;
}

void BufferedRenderer::queueReordering(const duz::video::S3DVertexComponentArrays& arrays, int n,
                                       duz::scene::E_PRIMITIVE_TYPE type)
{
    const Box box = boxOf(arrays, n);
    const bool open = m_count > m_start;
    // The run's own look: the material and wrap given last, its type.
    const bool sameAsOpen = open && type == m_primitive_type && m_next_look == m_look && m_next_material == m_material;
    if (sameAsOpen && m_count + 2 + n < m_capacity && m_count - m_start + 2 + n <= kMaxBatchVertices)
    {
        appendRun(arrays, n, type);
        m_boxes.add(box);
        return;
    }
    // The latest earlier batch of the run's look that nothing after it
    // overlaps takes it; the first batch it overlaps on the way back, and
    // every batch before, must be drawn before it.
    bool openBlocks = false;
    int blockedAt = -1; // the newest set-aside batch it overlaps
    if (open && !sameAsOpen && m_boxes.overlaps(box))
        openBlocks = true;
    else if (!sameAsOpen)
    {
        for (int j = m_parked_count - 1; j >= 0; --j)
        {
            Parked& p = m_parked[static_cast<size_t>(j)];
            if (p.type == type && p.look == m_next_look && p.material == m_next_material)
            {
                if (static_cast<int>(p.positions.size()) + 2 + n <= kMaxBatchVertices)
                {
                    appendParked(p, arrays, n);
                    p.boxes.add(box);
                    return;
                }
                blockedAt = j;
                break;
            }
            if (p.boxes.overlaps(box))
            {
                blockedAt = j;
                break;
            }
        }
    }
    if (openBlocks)
        flush();
    else
    {
        if (blockedAt >= 0)
            drawParked(blockedAt + 1);
        if (m_count > m_start)
            park();
    }
    // A new batch of the run's look.
    m_count = m_start;
    ensureBufferCapacity(m_count + 2 + n);
    m_material = m_next_material;
    m_primitive_type = type;
    m_look = m_next_look;
    m_boxes.count = 0;
    m_boxes.add(box);
    appendRun(arrays, n, type);
}

void BufferedRenderer::drawParked(int count)
{
    if (count <= 0)
        return;
    texture_cache::unlock_all(m_context);
    for (int i = 0; i < count; ++i)
    {
        Parked& p = m_parked[static_cast<size_t>(i)];
        draw(p.material, p.look, p.type, p.positions.data(), p.texcoords.data(), p.colors.data(), nullptr,
             static_cast<int>(p.positions.size()));
    }
    // The rest move to the front, their storage kept for reuse.
    for (int i = count; i < m_parked_count; ++i)
        std::swap(m_parked[static_cast<size_t>(i - count)], m_parked[static_cast<size_t>(i)]);
    m_parked_count -= count;
}

void BufferedRenderer::draw(duz::video::SMaterial& material, const Look& look, duz::scene::E_PRIMITIVE_TYPE type,
                            duz::core::vector3df* positions, duz::core::vector2df* texcoords,
                            duz::video::SColor* colors, const duz::u16* indices, int n)
{
    const int primitives = type == duz::scene::EPT_TRIANGLE_STRIP ? n - 2 : n / 3;
    if (primitives <= 0 || !m_driver)
        return;
    if (!indices)
    {
        if (static_cast<int>(m_sequence.size()) < n)
        {
            const size_t from = m_sequence.size();
            m_sequence.resize(static_cast<size_t>(n));
            for (size_t i = from; i < m_sequence.size(); ++i)
                m_sequence[i] = static_cast<duz::u16>(i);
        }
        indices = m_sequence.data();
    }
    duz::video::S3DVertexComponentArrays arrays;
    arrays.Position.Type = duz::video::S3DVertexComponentArrays::ECT_FLOAT;
    arrays.Position.Data = positions;
    arrays.Position.Stride = 12;
    arrays.TexCoord[0].Stream.Type = duz::video::S3DVertexComponentArrays::ECT_FLOAT;
    arrays.TexCoord[0].Stream.Data = texcoords;
    arrays.TexCoord[0].Stream.Stride = 8;
    arrays.Color0.Type = duz::video::S3DVertexComponentArrays::ECT_UNSIGNED_BYTE;
    arrays.Color0.Data = colors;
    arrays.Color0.Stride = 4;

    if (m_wireframe)
    {
        m_driver->setColorMask(true, true, true, true);
        material.setMaterialType(duz::video::EMT_SOLID);
        material.setFlag(duz::video::EMF_ZBUFFER, false);
        material.setTexture(0, nullptr);
        material.setFlag(duz::video::EMF_WIREFRAME, true);
    }
    WrapForDraw wrap(material.getTexture(0), look);
    m_driver->setMaterial(material);
    m_driver->drawVertexPrimitiveList(&arrays, indices, 0, static_cast<duz::u32>(n),
                                      static_cast<duz::u32>(primitives), duz::video::EVT_COMPONENT_ARRAYS, type,
                                      duz::video::EIT_16BIT, nullptr);
}

void BufferedRenderer::flush()
{
    drawParked(m_parked_count);
    if (m_count > 0 && m_count > m_start)
    {
        texture_cache::unlock_all(m_context);
        draw(m_material, m_look, m_primitive_type, m_positions + m_start, m_texcoords + m_start,
             m_colors + m_start, m_indices + m_start, m_count - m_start);
    }
    if (m_mode == render_handler::BUFFER_KEEP)
        m_start = m_count;
    else
        m_count = 0;
}

} // namespace swf
