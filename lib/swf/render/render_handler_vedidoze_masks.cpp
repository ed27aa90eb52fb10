// Masks in the depth buffer. A mask's triangles are drawn with colour writes
// off at the mask depth, which rises with every mask of the frame; what it
// masks is drawn at that depth with an equal test, so it shows only where
// the mask wrote. A mask inside another keeps only its triangles cut to the
// enclosing mask's (the polygon clipper), so the depth buffer holds the
// intersection; when the inner mask ends, the outer one is drawn again at
// the raised depth.
#include "render/render_handler_vedidoze.h"

#include "video/IVideoDriver.h"
#include "video/S3DVertexComponentArrays.h"

namespace swf
{

namespace
{

const float kMaskDepthStep = 0.001f;
// Vertex z becomes the normalised depth 0.5 - z / 2: past 3 it leaves the
// depth range and masked content would vanish.
const float kMaskDepthLimit = 2.99f;
// Mask triangles go to the batch in chunks of whole triangles.
const int kMaskChunk = 255;
const duz::u32 kDepthLessEqual = 3;
const duz::u32 kDepthEqual = 2;

} // namespace

void render_handler_vedidoze::set_mask_submitting()
{
    duz::video::SMaterial& m = shared_material();
    m.setFlag(duz::video::EMF_ZBUFFER, true);
    m.setZBufferFunc(kDepthLessEqual);
    m.setFlag(duz::video::EMF_ZWRITE_ENABLE, true);
    m.setMaterialType(duz::video::EMT_SOLID);
    if (m_driver)
        m_driver->setColorMask(false, false, false, false);
}

void render_handler_vedidoze::set_mask_active()
{
    duz::video::SMaterial& m = shared_material();
    m.setFlag(duz::video::EMF_ZBUFFER, true);
    m.setZBufferFunc(kDepthEqual);
    m.setFlag(duz::video::EMF_ZWRITE_ENABLE, false);
    m.setMaterialType(duz::video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA);
    if (m_driver)
        m_driver->setColorMask(true, true, true, true);
}

void render_handler_vedidoze::begin_submit_mask()
{
    m_batch.flush();
    if (m_mask_level == 0 && m_mask_depth + kMaskDepthStep > kMaskDepthLimit)
    {
        // No mask is in force, so nothing depends on the depths written so
        // far: start the frame's depths again.
        if (m_driver)
            m_driver->clearBuffers(2);
        m_mask_depth = 0.0f;
    }
    ++m_mask_level;
    m_mask_depth += kMaskDepthStep;
    if (m_mask_triangles.size() < static_cast<duz::u32>(m_mask_level))
        m_mask_triangles.push_back(duz::core::array<mask_point>());
    set_mask_submitting();
}

void render_handler_vedidoze::end_submit_mask()
{
    if (m_mask_level <= 0)
        return;
    if (m_mask_level > 1)
        render_mask_intersection();
    m_batch.flush();
    set_mask_active();
}

void render_handler_vedidoze::disable_mask()
{
    if (m_mask_level <= 0)
        return;
    m_batch.flush();
    --m_mask_level;
    duz::video::SMaterial& m = shared_material();
    m.setFlag(duz::video::EMF_ZBUFFER, false);
    m.setFlag(duz::video::EMF_ZWRITE_ENABLE, false);
    if (m_driver)
        m_driver->setColorMask(true, true, true, true);
    if (static_cast<duz::u32>(m_mask_level) < m_mask_triangles.size())
        m_mask_triangles[m_mask_level].set_used(0);
    if (m_mask_level >= 1)
    {
        set_mask_submitting();
        render_mask_intersection();
        set_mask_active();
    }
}

int render_handler_vedidoze::process_mask_intersection(const duz::core::vector3df* positions, int n,
                                                       duz::scene::E_PRIMITIVE_TYPE type)
{
    if (m_mask_level <= 0 || shared_material().getMaterialType() != duz::video::EMT_SOLID || n < 3)
        return 0;
    m_scratch_triangles.set_used(0);
    if (type == duz::scene::EPT_TRIANGLES)
    {
        // Separate triangles: the triples that straddle two of them are no
        // part of the shape.
        for (int i = 0; i + 2 < n; i += 3)
            for (int k = 0; k < 3; ++k)
                m_scratch_triangles.push_back(mask_point(positions[i + k].X, positions[i + k].Y));
    }
    else
    {
        for (int i = 0; i + 2 < n; ++i)
            for (int k = 0; k < 3; ++k)
                m_scratch_triangles.push_back(mask_point(positions[i + k].X, positions[i + k].Y));
    }
    if (m_mask_level == 1)
    {
        duz::core::array<mask_point>& list = m_mask_triangles[0];
        for (duz::u32 i = 0; i < m_scratch_triangles.size(); ++i)
            list.push_back(m_scratch_triangles[i]);
        return 0;
    }
    clip_mask_triangles(m_scratch_triangles, m_mask_triangles[m_mask_level - 2], m_mask_triangles[m_mask_level - 1]);
    return 1;
}

void render_handler_vedidoze::render_mask_intersection()
{
    duz::video::SMaterial& m = shared_material();
    m.setTexture(0, nullptr);
    m_batch.setMaterial(m);
    if (m_mask_level <= 0 || static_cast<duz::u32>(m_mask_level) > m_mask_triangles.size())
        return;
    const duz::core::array<mask_point>& list = m_mask_triangles[m_mask_level - 1];
    const int total = static_cast<int>(list.size() / 3 * 3);
    ensure_vertex_capacity(kMaskChunk);
    const duz::video::SColor white(255, 255, 255, 255);
    for (int first = 0; first < total; first += kMaskChunk)
    {
        const int n = total - first < kMaskChunk ? total - first : kMaskChunk;
        for (int i = 0; i < n; ++i)
        {
            m_positions[i].set(list[first + i].X, list[first + i].Y, m_mask_depth);
            m_colors[i] = white;
            m_texcoords[i].set(0.0f, 0.0f);
        }
        queue(0, n, duz::scene::EPT_TRIANGLES);
    }
    m_batch.flush();
}

} // namespace swf
