// The render-data model: turns the live particles into camera-facing quads,
// a copy of the template quad per particle, written into one vertex buffer
// with a 16-bit index list for a single indexed draw.
#pragma once

#include "core/DuzAlloc.h"
#include "ps/IParticleContext.h"
#include "scene/IMeshBuffer.h"
#include "video/S3DVertexComponentArrays.h"

#include <cstring>

namespace duz
{
namespace ps
{

// Describes one render buffer: which components a vertex has, where each stream starts and how far
// apart its entries lie, plus the index list for the draw. The mask, sizes and capacity must be
// set before setRenderBufferInfo runs, because it computes the stream addresses from them.
class PRenderData
{
public:
    enum E_COMPONENT_BIT
    {
        ECB_POSITION = 1,
        ECB_NORMAL = 2,
        ECB_TEXCOORD0 = 4,
        ECB_TEXCOORD1 = 8,
        ECB_COLOR0 = 16,
        ECB_COLOR1 = 32
    };

    video::S3DVertexComponentArrays Streams;
    std::vector<u16> Indices;
    u32 ComponentMask = 0;
    // Sum of the sizes of the present components in bytes. Position, normal, one texture
    // coordinate and one color give 12 + 12 + 8 + 4 = 36.
    u32 VertexSize = 0;
    u32 VerticesPerParticle = 0;
    u32 BytesPerParticle = 0;
    //! Vertices the buffer the streams point into was laid out for (the
    //! non-interleaved layout places its blocks by it).
    u32 VertexCapacity = 0;

    PRenderData()
    {
        typedef video::S3DVertexComponentArrays A;
        Streams.Position = {A::ECT_FLOAT, nullptr, 12};
        Streams.Normal = {A::ECT_FLOAT, nullptr, 12};
        Streams.TexCoord[0].Stream = {A::ECT_FLOAT, nullptr, 8};
        Streams.TexCoord[1].Stream = {A::ECT_FLOAT, nullptr, 8};
        Streams.Color0 = {A::ECT_UNSIGNED_BYTE, nullptr, 4};
        Streams.Color1 = {A::ECT_UNSIGNED_BYTE, nullptr, 4};
    }

    //! Points the present streams into buffer: interleaved, each vertex holds
    //! its components one after another; otherwise one block per component
    //! for all VertexCapacity vertices.
    void setRenderBufferInfo(void* buffer, bool interleave)
    {
        if (!buffer)
            return;
        u8* base = static_cast<u8*>(buffer);
        struct
        {
            u32 bit;
            u32 size;
            video::S3DVertexComponentArrays::SStream* stream;
        } parts[] = {{ECB_POSITION, 12, &Streams.Position},     {ECB_NORMAL, 12, &Streams.Normal},
                     {ECB_TEXCOORD0, 8, &Streams.TexCoord[0].Stream}, {ECB_TEXCOORD1, 8, &Streams.TexCoord[1].Stream},
                     {ECB_COLOR0, 4, &Streams.Color0},          {ECB_COLOR1, 4, &Streams.Color1}};
        // With that 36-byte vertex, interleaving gives offsets 0, 12, 24 and 32 and a stride of 36
        // throughout. Separate blocks for 100 vertices start at 0, 1200, 2400 and 3200, and each
        // stride is the component's own size.
        u64 offset = 0;
        for (auto& part : parts)
        {
            // An absent component takes up no room and its stream is left alone. A Data pointer
            // still null from the constructor stays null, which getRenderData takes as nothing to
            // write.
            if (!(ComponentMask & part.bit))
                continue;
            part.stream->Data = base + offset;
            part.stream->Stride = interleave ? (s32)VertexSize : (s32)part.size;
            offset += interleave ? part.size : (u64)part.size * VertexCapacity;
        }
    }
};

// initPRenderDataModel measures the template mesh and sizes the buffer, then getRenderData refills
// the buffer at most once per frame number until applyPRenderData over a range asks for a rebuild.
// The context is a virtual base so that a system composed of several models can share one particle
// list and one parameter table.
template <class P>
class PRenderDataBillboardModel : public virtual IParticleContext<P>
{
public:
    typedef typename IParticleContext<P>::ParticleItt ParticleItt;
    scene::IMeshBuffer* RenderMesh = nullptr;
    PRenderData RenderData;
    // Read when the streams are pointed, so a change takes effect at the next pointStreams call
    // and not at the next frame.
    bool Interleave = true;
    core::CMatrix4<f32> ViewMatrix;
    // Ownership flag: while true, RenderBuffer is null or this model's own allocation, to be freed
    // and regrown here; once false, the buffer belongs to the caller.
    bool AllocateBuffer = true;
    void* RenderBuffer = nullptr;
    u32 RenderBufferSize = 0;
    u32 RBufferSizeNeeded = 0;
    // Frame number the buffer was last filled for; -1 marks it as out of date.
    s32 LastFrame = -1;

    PRenderDataBillboardModel()
    {
        this->registerPParameter(AllocateBuffer, "AllocateBuffer");
        this->registerPParameter(RenderMesh, "RenderMesh");
        this->registerPParameter(RenderBuffer, "RenderBuffer");
        this->registerPParameter(RBufferSizeNeeded, "RBufferSizeNeeded");
        this->registerPParameter(Interleave, "Interleave");
        this->registerPParameter(ViewMatrix, "ViewMatrix");
    }
    ~PRenderDataBillboardModel() override
    {
        if (AllocateBuffer)
            DuzFree(RenderBuffer);
    }

    u32 getRenderBufferSizeNeeded() const override { return RBufferSizeNeeded; }

    // Switches to a buffer owned by the caller, who must keep it alive while the model uses it.
    // Null is ignored, so the model cannot be returned to its own allocation this way.
    void setRenderBuffer(void* buffer, unsigned size) override
    {
        if (!buffer)
            return;
        // The model's own buffer has to go before the pointer is overwritten and the flag cleared,
        // or it would leak.
        if (AllocateBuffer)
            DuzFree(RenderBuffer);
        RenderBuffer = buffer;
        RenderBufferSize = size;
        AllocateBuffer = false;
        pointStreams();
    }

    void initPRenderDataModel() override
    {
        if (RenderMesh)
        {
            const auto* v = static_cast<const video::S3DVertexComponentArrays*>(RenderMesh->getVertices());
            // Both totals are rebuilt from zero, so running the init again with another mesh does
            // not add to the old layout. A null Data pointer in the template means the component
            // is absent.
            RenderData.ComponentMask = 0;
            RenderData.VertexSize = 0;
            const struct
            {
                const void* data;
                u32 bit;
                u32 size;
            } parts[] = {{v->Position.Data, PRenderData::ECB_POSITION, 12},
                         {v->Normal.Data, PRenderData::ECB_NORMAL, 12},
                         {v->TexCoord[0].Stream.Data, PRenderData::ECB_TEXCOORD0, 8},
                         {v->TexCoord[1].Stream.Data, PRenderData::ECB_TEXCOORD1, 8},
                         {v->Color0.Data, PRenderData::ECB_COLOR0, 4},
                         {v->Color1.Data, PRenderData::ECB_COLOR1, 4}};
            for (const auto& part : parts)
                if (part.data)
                {
                    RenderData.ComponentMask |= part.bit;
                    RenderData.VertexSize += part.size;
                }
            RenderData.VerticesPerParticle = RenderMesh->getVertexCount();
            RenderData.BytesPerParticle = RenderData.VertexSize * RenderData.VerticesPerParticle;
        }
        // No more quads than live particles can ever be (a file's cap may
        // be far larger, and the product must not wrap).
        s32 maxParticles = maxParticlesParameter();
        if (maxParticles > PS_MAX_LIVE_PARTICLES)
            maxParticles = PS_MAX_LIVE_PARTICLES;
        // A missing, zero or negative cap gives a need of 0 bytes, and ensureBuffer then allocates
        // nothing; the buffer grows in getRenderData instead. With 4 vertices of 36 bytes, a cap
        // of 100 needs 100 * 144 = 14400 bytes.
        RBufferSizeNeeded = (u32)(maxParticles > 0 ? maxParticles : 0) * RenderData.BytesPerParticle;
        ensureBuffer(RBufferSizeNeeded);
        // A buffer lent before the layout was known is laid out now.
        if (RenderBuffer)
            pointStreams();
    }

    void initPRenderData(ParticleItt) override {}
    void applyPRenderData(ParticleItt) override {}
    void initPRenderData(ParticleItt, ParticleItt) override {}
    // The particles may have changed, so the next getRenderData call must rebuild even if it gets
    // the same frame number.
    void applyPRenderData(ParticleItt, ParticleItt) override { LastFrame = -1; }

    PRenderData* getRenderData(int frame) override
    {
        // Repeated calls within one frame return the quads already built. The result points at a
        // member, so the caller must not delete it, and the next rebuild overwrites it.
        if (frame == LastFrame)
            return &RenderData;
        PRenderData& rd = RenderData;
        rd.Indices.clear();
        const u32 perParticle = rd.VerticesPerParticle;
        u32 count = (u32)this->Particles.size();
        if (count > (u32)PS_MAX_LIVE_PARTICLES)
            count = PS_MAX_LIVE_PARTICLES;
        // An uncapped system grows its own buffer with the live count; a
        // buffer the caller lent is never written past its end.
        if (RenderMesh && rd.BytesPerParticle)
        {
            ensureBuffer(count * rd.BytesPerParticle);
            // Whole particles that fit: a lent buffer of 1000 bytes at 144 bytes each holds 6, and
            // the remaining particles are left out of this frame. A failed allocation leaves a
            // null buffer and so 0.
            const u32 fits = RenderBuffer ? RenderBufferSize / rd.BytesPerParticle : 0;
            if (count > fits)
                count = fits;
        }
        else
            count = 0;
        rd.Indices.reserve((size_t)perParticle * count);
        if (count == 0)
        {
            LastFrame = frame;
            return &rd;
        }

        // Elements 0, 4, 8 and 1, 5, 9 of the view matrix are the camera's right and up axes in
        // world space. Quads spanned by them face the camera without a rotation per particle; the
        // third axis serves as the normal.
        const f32* m = ViewMatrix.pointer();
        const core::vector3df r(m[0], m[4], m[8]);
        const core::vector3df w(m[1], m[5], m[9]);
        const core::vector3df nv(m[2], m[6], m[10]);
        // Corner offsets of a unit quad in the order upper left, lower left, lower right, upper
        // right; the template's vertices must follow this order. With Size 2 and Pos (10, 0, 0),
        // seen along z, the first corner is (10, 0, 0) + (-0.5, 0.5, 0) * 2 = (9, 1, 0).
        const core::vector3df k[4] = {(w - r) * 0.5f, (-r - w) * 0.5f, (r - w) * 0.5f, (r + w) * 0.5f};
        const video::SColor defaultColor = RenderMesh->getMaterial().getDiffuseColor();
        const auto* tmpl = static_cast<const video::S3DVertexComponentArrays*>(RenderMesh->getVertices());
        const u8* uvBase = static_cast<const u8*>(tmpl->TexCoord[0].Stream.Data);
        const s32 uvStride = tmpl->TexCoord[0].Stream.Stride;
        const u16* tmplIndices = static_cast<const u16*>(RenderMesh->getIndices());
        const u32 tmplIndexCount = RenderMesh->getIndexCount();

        video::S3DVertexComponentArrays& s = rd.Streams;
        // Write cursors that each advance by their own stride, which lets the same loop fill both
        // layouts.
        u8* pos = static_cast<u8*>(s.Position.Data);
        u8* nrm = static_cast<u8*>(s.Normal.Data);
        u8* uv = static_cast<u8*>(s.TexCoord[0].Stream.Data);
        u8* col = static_cast<u8*>(s.Color0.Data);
        u16 base = 0;
        for (u32 n = 0; n < count; ++n)
        {
            const P& p = this->Particles[n];
            // A particle with neither AnimStart nor AnimSpan set takes the template material's
            // diffuse color in place of its own.
            const video::SColor c = (p.AnimStart != 0 || p.AnimSpan != 0) ? p.Color : defaultColor;
            for (u32 i = 0; i < perParticle; ++i)
            {
                if (pos)
                {
                    const core::vector3df v = p.Pos + k[i & 3] * p.Size;
                    const f32 xyz[3] = {v.X, v.Y, v.Z};
                    std::memcpy(pos, xyz, 12);
                    pos += s.Position.Stride;
                }
                if (nrm)
                {
                    const f32 xyz[3] = {nv.X, nv.Y, nv.Z};
                    std::memcpy(nrm, xyz, 12);
                    nrm += s.Normal.Stride;
                }
                if (uv)
                {
                    f32 t[2] = {0, 0};
                    if (uvBase)
                        std::memcpy(t, uvBase + (s64)i * uvStride, 8);
                    // Applies the upper two rows of a texture transform, elements 2 and 5 being
                    // the shift. Rows (0.5, 0, 0.5) and (0, 0.5, 0) map (1, 1) to (1, 0.5).
                    const f32 out[2] = {p.TexMatrix[0] * t[0] + p.TexMatrix[1] * t[1] + p.TexMatrix[2],
                                        p.TexMatrix[3] * t[0] + p.TexMatrix[4] * t[1] + p.TexMatrix[5]};
                    std::memcpy(uv, out, 8);
                    uv += s.TexCoord[0].Stream.Stride;
                }
                if (col)
                {
                    std::memcpy(col, &c, 4);
                    col += s.Color0.Stride;
                }
            }
            // Template indices count from the particle's first vertex. With 4 vertices per
            // particle, the third particle has base 8, so template index 3 becomes 11.
            for (u32 j = 0; j < tmplIndexCount; ++j)
                rd.Indices.push_back((u16)(base + tmplIndices[j]));
            base = (u16)(base + perParticle);
        }
        LastFrame = frame;
        return &rd;
    }

private:
    s32 maxParticlesParameter()
    {
        // The cap is looked up by name, since it is not a member of this model. The entry must be
        // an s32; an unregistered name counts as 0.
        const void* p = this->getParameter("MaxParticles");
        return p ? *static_cast<const s32*>(p) : 0;
    }

    void pointStreams()
    {
        // Rounds down to whole vertices. Before the layout is known VertexSize is 0, which must
        // not be divided by.
        RenderData.VertexCapacity = RenderData.VertexSize ? RenderBufferSize / RenderData.VertexSize : 0;
        RenderData.setRenderBufferInfo(RenderBuffer, Interleave);
    }

    // Grows the model's own buffer and never shrinks it. The old contents are not carried over,
    // which is enough because getRenderData writes each quad anew. A lent buffer is left as it is.
    void ensureBuffer(u32 bytes)
    {
        if (!AllocateBuffer || RenderBufferSize >= bytes || bytes == 0)
            return;
        DuzFree(RenderBuffer);
        RenderBuffer = DuzAlloc(bytes, MEM_HINT_DEFAULT);
        // After a failed allocation the size must read 0, so that no particle fits and the next
        // call tries again.
        RenderBufferSize = RenderBuffer ? bytes : 0;
        pointStreams();
    }
};

} // namespace ps
} // namespace duz
