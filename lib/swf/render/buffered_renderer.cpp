#include "render/buffered_renderer.h"

#include "render/texture_cache.h"
#include "video/IVideoDriver.h"
#include "video/S3DVertexComponentArrays.h"

#include <cstring>

namespace swf
{

const int BufferedRenderer::kMaxBatchVertices;

BufferedRenderer::BufferedRenderer()
    : m_mode(render_handler::BUFFER_EMPTY_ON_FLUSH), m_wireframe(false), m_start(0), m_count(0), m_capacity(0),
      m_primitive_type(duz::scene::EPT_TRIANGLE_STRIP), m_positions(nullptr), m_texcoords(nullptr), m_colors(nullptr),
      m_indices(nullptr), m_driver(nullptr), m_context(nullptr)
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
    // The comparison refreshes both sort keys and tries them first; texture
    // matrices absent on one side count as equal.
    if (material != m_material)
    {
        flush();
        m_material = material;
    }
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
    // Indices are 16-bit and count from start: a run that would take them
    // past 65,535 goes into an emptied batch (runs are cut to fit, below).
    if (m_count + 2 + n >= m_capacity || type != m_primitive_type || m_count - m_start + 2 + n > kMaxBatchVertices)
        flush();
    ensureBufferCapacity(m_count + 2 + n);
    m_primitive_type = type;

    const auto* positions = static_cast<const duz::core::vector3df*>(arrays.Position.Data);
    const auto* uvs = static_cast<const duz::core::vector2df*>(arrays.TexCoord[0].Stream.Data);
    const auto* colors = static_cast<const duz::video::SColor*>(arrays.Color0.Data);
    auto vertex = [&](int i, duz::core::vector3df& p, duz::core::vector2df& uv, duz::video::SColor& c)
    {
        p = positions[i];
        uv = uvs ? uvs[i] : duz::core::vector2df(0.0f, 0.0f);
        c = colors ? colors[i] : duz::video::SColor(0xFFFFFFFFu);
    };
    duz::core::vector3df p;
    duz::core::vector2df uv;
    duz::video::SColor c;
    const bool strip = type == duz::scene::EPT_TRIANGLE_STRIP;
    if (strip && m_count > m_start)
    {
        vertex(0, p, uv, c);
        append(p, uv, c);
    }
    for (int i = 0; i < n; ++i)
    {
        vertex(i, p, uv, c);
        append(p, uv, c);
    }
    if (strip)
    {
        vertex(n - 1, p, uv, c);
        append(p, uv, c);
    }
}

void BufferedRenderer::flush()
{
    if (m_count <= 0 || m_count <= m_start)
    {
        if (m_mode == render_handler::BUFFER_KEEP)
            m_start = m_count;
        else
            m_count = 0;
        return;
    }
    texture_cache::unlock_all(m_context);

    const int n = m_count - m_start;
    const int primitives = m_primitive_type == duz::scene::EPT_TRIANGLE_STRIP ? n - 2 : n / 3;
    if (primitives > 0 && m_driver)
    {
        duz::video::S3DVertexComponentArrays arrays;
        arrays.Position.Type = duz::video::S3DVertexComponentArrays::ECT_FLOAT;
        arrays.Position.Data = m_positions + m_start;
        arrays.Position.Stride = 12;
        arrays.TexCoord[0].Stream.Type = duz::video::S3DVertexComponentArrays::ECT_FLOAT;
        arrays.TexCoord[0].Stream.Data = m_texcoords + m_start;
        arrays.TexCoord[0].Stream.Stride = 8;
        arrays.Color0.Type = duz::video::S3DVertexComponentArrays::ECT_UNSIGNED_BYTE;
        arrays.Color0.Data = m_colors + m_start;
        arrays.Color0.Stride = 4;

        if (m_wireframe)
        {
            m_driver->setColorMask(true, true, true, true);
            m_material.setMaterialType(duz::video::EMT_SOLID);
            m_material.setFlag(duz::video::EMF_ZBUFFER, false);
            m_material.setTexture(0, nullptr);
            m_material.setFlag(duz::video::EMF_WIREFRAME, true);
        }
        m_driver->setMaterial(m_material);
        m_driver->drawVertexPrimitiveList(&arrays, m_indices + m_start, 0, static_cast<duz::u32>(n),
                                          static_cast<duz::u32>(primitives), duz::video::EVT_COMPONENT_ARRAYS,
                                          m_primitive_type, duz::video::EIT_16BIT, nullptr);
    }
    if (m_mode == render_handler::BUFFER_KEEP)
        m_start = m_count;
    else
        m_count = 0;
}

} // namespace swf
