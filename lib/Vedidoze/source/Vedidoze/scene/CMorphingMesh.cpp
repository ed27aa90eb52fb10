/*
 * Keeps parallel lists of meshes and weights whose last entry stands for the source, and blends
 * buffer 0 of those meshes into one output buffer. Setting a source and adding targets edits the
 * lists only; neither makes the output nor asks for a blend. The output begins as a typed copy of
 * the source's buffer. A blend zeroes the standard part of its vertices and then sums the weighted
 * shares into it, so the indices, the material and extra vertex fields stay as copied.
 */
#include "scene/CMorphingMesh.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "scene/CMeshBuffer.h"
#include "scene/IMesh.h"

#include <cstdio>

namespace duz
{
namespace scene
{

namespace
{
// A channel's weighted addend: truncated, never below 0, capped at 255.
inline u32 morphChannelAddend(f32 weight, u32 channel)
{
    const f32 v = weight * static_cast<f32>(channel);
    // The negated test also sends NaN to 0; casting NaN or a value of -1 or less to u32 would be
    // undefined. A weight of 0.5 on channel 255 gives 127.5, which adds 127.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<u32>(v);
}

inline u32 morphSaturatedSum(u32 a, u32 b)
{
    // Both addends are at most 255, so the sum is at most 510 and cannot wrap.
    const u32 s = a + b;
    return s > 255 ? 255 : s;
}

template <class T>
IMeshBuffer* copyMorphSourceBuffer(const IMeshBuffer* source)
{
    CMeshBuffer<T>* out = DUZ_NEW CMeshBuffer<T>();
    if (!out)
        return nullptr;
    out->Material = source->getMaterial();
    const u32 n = source->getVertexCount();
    out->Vertices.reallocate(n);
    const T* v = static_cast<const T*>(source->getVertices());
    for (u32 i = 0; i < n; ++i)
        out->Vertices.push_back(v[i]);
    // The indices are read as u16, so they are copied only when the source stores them in that
    // width.
    if (source->getIndexType() == video::EIT_16BIT)
    {
        const u32 k = source->getIndexCount();
        out->Indices.reallocate(k);
        const u16* idx = static_cast<const u16*>(source->getIndices());
        for (u32 i = 0; i < k; ++i)
            out->Indices.push_back(idx[i]);
    }
    out->BoundingBox = source->getBoundingBox();
    return out;
}

template <class T>
void clearMorphStandardParts(void* vertices, u32 n)
{
    T* v = static_cast<T*>(vertices);
    for (u32 i = 0; i < n; ++i)
    {
        // Fields that T has beyond these four are left alone and keep the values copied from the
        // source.
        v[i].Pos.set(0, 0, 0);
        v[i].Normal.set(0, 0, 0);
        v[i].TCoords.set(0, 0);
        v[i].Color.color = 0;
    }
}
} // namespace

// Adds to what out already holds, so the caller clears it first. Shares are truncated mesh by
// mesh: two meshes of weight 0.5 with channel 255 give 127 + 127 = 254. A negative weight
// subtracts from position, normal and texture coordinates but adds 0 to the colour.
template <class T>
void AddWeightedVertexArrays(T* out, IMesh* const* meshes, const f32* weights, u32 vertexCount, u32 meshCount)
{
    const video::E_VERTEX_TYPE type = T().getType();
    for (u32 m = 0; m < meshCount; ++m)
    {
        const f32 w = weights[m];
        if (w == 0.0f)
            continue;

        // A mesh that cannot supply every output vertex in the output's
        // layout would be read past its end.
        const IMeshBuffer* mb =
            (meshes[m] && meshes[m]->getMeshBufferCount() > 0) ? meshes[m]->getMeshBuffer(0) : nullptr;
        if (!mb || mb->getVertexType() != type || mb->getVertexCount() < vertexCount)
        {
            char text[128];
            snprintf(text, sizeof(text), "Morphing mesh: mesh %u cannot supply every output vertex, skipped", m);
            os::Printer::log(text, ELL_WARNING);
            continue;
        }

        const T* src = static_cast<const T*>(mb->getVertices());
        for (u32 i = 0; i < vertexCount; ++i)
        {
            out[i].Pos += src[i].Pos * w;
            out[i].Normal += src[i].Normal * w;
            out[i].TCoords += src[i].TCoords * w;

            const video::SColor c = src[i].Color;
            video::SColor& o = out[i].Color;
            o.set(morphSaturatedSum(o.getAlpha(), morphChannelAddend(w, c.getAlpha())),
                  morphSaturatedSum(o.getRed(), morphChannelAddend(w, c.getRed())),
                  morphSaturatedSum(o.getGreen(), morphChannelAddend(w, c.getGreen())),
                  morphSaturatedSum(o.getBlue(), morphChannelAddend(w, c.getBlue())));
        }
    }
}

// The template's body is visible in this source file only, so other files can link just to the
// types instantiated here. A further vertex type needs its own line.
template void AddWeightedVertexArrays<video::S3DVertex>(video::S3DVertex*, IMesh* const*, const f32*, u32, u32);
template void AddWeightedVertexArrays<video::S3DVertex2TCoords>(video::S3DVertex2TCoords*, IMesh* const*,
                                                                const f32*, u32, u32);
template void AddWeightedVertexArrays<video::S3DVertexTangents>(video::S3DVertexTangents*, IMesh* const*,
                                                                const f32*, u32, u32);

// The loop bound is written i + 1 < size because size - 1 would wrap around on an empty list.
CMorphingMesh::~CMorphingMesh()
{
    if (Output)
        Output->drop();
    // The source sits at the end of the list; it holds its own reference.
    for (u32 i = 0; i + 1 < Meshes.size(); ++i)
        Meshes[i]->drop();
    if (Source)
        Source->drop();
}

void CMorphingMesh::setSource(IMesh* source)
{
    // Grabbing before dropping keeps the mesh alive when the current source is set again.
    if (source)
        source->grab();
    if (Source)
        Source->drop();
    Source = source;

    if (Meshes.empty())
    {
        Weights.push_back(1.0f);
        Meshes.push_back(source);
    }
    else
    {
        // Only the mesh is exchanged: the new source inherits the weight the targets have left
        // over.
        Meshes.getLast() = source;
    }
}

void CMorphingMesh::addTargets(IMesh* target, f32 weight)
{
    // The target takes the source's place; without a source there is none.
    if (Meshes.empty() || !target)
        return;
    target->grab();
    Meshes.getLast() = target;
    Meshes.push_back(Source);
    // The remainder is read before its slot is overwritten. Starting from {1}, a target of 0.3
    // gives {0.3, 0.7}, and another of 0.2 gives {0.3, 0.2, 0.5}. Weights are not clamped, so
    // targets of 0.8 and 0.5 leave the source -0.3.
    const f32 left = Weights.getLast();
    Weights.getLast() = weight;
    Weights.push_back(left - weight);
}

void CMorphingMesh::reserveTargets(u32 count)
{
    Meshes.reallocate(count + 1);
    Weights.reallocate(count + 1);
}

void CMorphingMesh::init()
{
    if (Output)
        Output->drop();
    // Cleared before the early returns, so that a source without a usable buffer leaves null and
    // not a pointer to the dropped buffer.
    Output = nullptr;

    if (!Source || Source->getMeshBufferCount() == 0)
        return;
    const IMeshBuffer* src = Source->getMeshBuffer(0);
    if (!src)
        return;
    switch (src->getVertexType())
    {
    case video::EVT_STANDARD:
        Output = copyMorphSourceBuffer<video::S3DVertex>(src);
        break;
    case video::EVT_2TCOORDS:
        Output = copyMorphSourceBuffer<video::S3DVertex2TCoords>(src);
        break;
    case video::EVT_TANGENTS:
        Output = copyMorphSourceBuffer<video::S3DVertexTangents>(src);
        break;
    default:
        break;
    }
}

void CMorphingMesh::prepare()
{
    // The request stays set when there is no output yet, so a blend asked for before init is
    // carried out by the first prepare after it.
    if (!NeedsBlending)
        return;
    // Nothing to blend into.
    if (!Output)
        return;

    const u32 n = Output->getVertexCount();
    void* v = Output->getVertices();
    const u32 count = Meshes.size();
    switch (Output->getVertexType())
    {
    case video::EVT_STANDARD:
        // The sums below add to the buffer, so without this step the previous blend would remain
        // in the result.
        clearMorphStandardParts<video::S3DVertex>(v, n);
        AddWeightedVertexArrays(static_cast<video::S3DVertex*>(v), Meshes.const_pointer(), Weights.const_pointer(), n,
                                count);
        break;
    case video::EVT_2TCOORDS:
        clearMorphStandardParts<video::S3DVertex2TCoords>(v, n);
        AddWeightedVertexArrays(static_cast<video::S3DVertex2TCoords*>(v), Meshes.const_pointer(),
                                Weights.const_pointer(), n, count);
        break;
    case video::EVT_TANGENTS:
        clearMorphStandardParts<video::S3DVertexTangents>(v, n);
        AddWeightedVertexArrays(static_cast<video::S3DVertexTangents*>(v), Meshes.const_pointer(),
                                Weights.const_pointer(), n, count);
        break;
    default:
        break;
    }
    NeedsBlending = false;
}

} // namespace scene
} // namespace duz
