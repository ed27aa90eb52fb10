/*
 * Blends a base mesh with weighted target geometries into position and normal streams lent by the
 * video driver. Construction builds the base and its targets, then one proxy per usable base
 * buffer, which keeps the base's other streams. When a buffer is prepared, the driver is asked for
 * storage and, if its answer allows, morph sums the entries into it; releasing the buffer clears
 * the pointers again. Weights stay in Targets and are read afresh at each blend, so they must be
 * written before the buffer is prepared.
 */
#include "collada/CColladaMorphingMesh.h"

#include "collada/CColladaSkinnedMesh.h"
#include "core/DuzAlloc.h"
#include "os/os.h"
#include "video/IVideoDriver.h"

#include <cstring>

namespace duz
{
namespace collada
{

namespace
{

typedef video::S3DVertexComponentArrays SMorphArrays;

// The vertex type is checked before the cast, because only component-array buffers hold this
// structure behind getVertices. Callers take null as "no streams to read".
const SMorphArrays* morphArraysOf(const scene::IMeshBuffer* b)
{
    if (!b || b->getVertexType() != video::EVT_COMPONENT_ARRAYS)
        return nullptr;
    return static_cast<const SMorphArrays*>(b->getVertices());
}

inline void morphRead(const SMorphArrays::SStream& s, const core::vector3df& scale, const core::vector3df& offset,
                      u32 v, f32* out)
{
    // Widened to 64 bits before multiplying, so a large index times the stride cannot wrap.
    const u8* p = static_cast<const u8*>(s.Data) + static_cast<s64>(v) * s.Stride;
    // Float streams are copied as they are, without scale or offset; other types are decoded by
    // readComponentVector3, which is given both.
    if (s.Type == SMorphArrays::ECT_FLOAT)
    {
        std::memcpy(out, p, 12);
        return;
    }
    core::vector3df value(0, 0, 0);
    scene::readComponentVector3(s, scale, offset, v, value);
    out[0] = value.X;
    out[1] = value.Y;
    out[2] = value.Z;
}

// One stream of one entry blended into the output: assigned (first) or
// added, multiplied unless the weight is exactly 1.
void morphBlendStream(const SMorphArrays::SStream& out, const SMorphArrays::SStream& in, const core::vector3df& scale,
                      const core::vector3df& offset, u32 first, u32 end, f32 w, bool assign)
{
    // Vertices are addressed by absolute index, so Data must stand for vertex 0 even though only
    // first to end - 1 are written.
    u8* o = static_cast<u8*>(out.Data);
    // One block copy serves only when nothing is added or weighted and both streams are packed
    // floats, 12 bytes a vertex. With first 10 and end 30 it copies 240 bytes starting at byte
    // 120.
    if (assign && w == 1.0f && in.Type == SMorphArrays::ECT_FLOAT && in.Stride == 12 && out.Stride == 12)
    {
        std::memcpy(o + 12 * static_cast<s64>(first), static_cast<const u8*>(in.Data) + 12 * static_cast<s64>(first),
                    12 * static_cast<size_t>(end - first));
        return;
    }
    for (u32 v = first; v < end; ++v)
    {
        f32 p[3];
        morphRead(in, scale, offset, v, p);
        f32* q = reinterpret_cast<f32*>(o + static_cast<s64>(v) * out.Stride);
        f32 r[3];
        if (assign)
        {
            for (u32 c = 0; c < 3; ++c)
                r[c] = w == 1.0f ? p[c] : w * p[c];
        }
        else
        {
            // Adds to what an earlier entry left in the output, so an assigning pass over the same
            // range must have come first.
            std::memcpy(r, q, 12);
            for (u32 c = 0; c < 3; ++c)
                r[c] += w == 1.0f ? p[c] : w * p[c];
        }
        std::memcpy(q, r, 12);
    }
}

// Writes 12 bytes per stride, leaving whatever is interleaved between the vectors untouched.
void morphZeroStream(const SMorphArrays::SStream& out, u32 first, u32 end)
{
    const f32 zero[3] = {0, 0, 0};
    for (u32 v = first; v < end; ++v)
        std::memcpy(static_cast<u8*>(out.Data) + static_cast<s64>(v) * out.Stride, zero, 12);
}

} // namespace

CColladaMorphingMesh::CColladaMorphingMesh(const CColladaDatabase& database, const SController& controller,
                                           bool dynamicBuffers, video::IVideoDriver* driver)
    : scene::IColladaMesh(database)
{
    setId(controller.getId());
    ProcessBuffersHeld = false;
    // A controller of another type gets an empty record, which instanciateMesh refuses; the mesh
    // then has no targets and no buffers.
    Morph = controller.getType() == SController::T_MORPH ? SMorph(controller.getImage(), controller.getDataOffset())
                                                          : SMorph();
    // prepareMorphBuffers reads Targets[0].Mesh unchecked, so it may run only after the base has
    // been built.
    if (instanciateMesh())
        prepareMorphBuffers(dynamicBuffers, driver);
}

CColladaMorphingMesh::~CColladaMorphingMesh()
{
    // The proxies go before the meshes, since they point at the base's buffers and bounding box.
    for (u32 i = 0; i < MorphBuffers.size(); ++i)
        MorphBuffers[i]->drop();
    for (u32 i = 0; i < Targets.size(); ++i)
        if (Targets[i].Mesh)
            Targets[i].Mesh->drop();
}

bool CColladaMorphingMesh::instanciateMesh()
{
    if (!Morph)
    {
        os::Printer::log("COLLADA morph refused", "no morph record", ELL_ERROR);
        return false;
    }
    const res::File* image = Morph.getImage();
    s32 count = Morph.getTargetCount();
    const u32 targets = Morph.getTargetsOffset();
    // A bad target list costs only the targets: with count 0 the mesh goes on with its base alone.
    if (count < 0 || !image->containsArray(targets, count, 4))
    {
        os::Printer::log("COLLADA morph: targets outside the block are ignored", ELL_ERROR);
        count = 0;
    }
    const u32 weights = Morph.getWeightsOffset();
    const bool weightsFit = image->containsArray(weights, count, 4);
    if (!weightsFit)
        os::Printer::log("COLLADA morph: weights outside the block read as 0", ELL_ERROR);

    scene::IColladaMesh* base = nullptr;
    {
        // Lives only for this block, so it spans just the construction of the source, which may
        // itself be a controller.
        CControllerNesting nesting;
        if (nesting.allowed())
            base = constructControllerSource(Database, Morph.getSource(), nullptr);
    }
    if (!base)
    {
        os::Printer::log("COLLADA morph refused", "its base names nothing", ELL_ERROR);
        return false;
    }
    // Reserved once: the animator keeps the weights' addresses.
    Targets.reallocate(static_cast<u32>(count) + 1);
    STarget entry;
    entry.Mesh = base;
    entry.Weight = 1.0f;
    Targets.push_back(entry);
    for (s32 i = 0; i < count; ++i)
    {
        const SGeometry geometry(const_cast<res::File*>(image), image->readU32(targets + 4 * static_cast<u32>(i)));
        STarget target;
        // A target that cannot be built still takes its entry, so target n stays at Targets[n +
        // 1], where getTargetWeight looks for it.
        target.Mesh = geometry ? Database.constructGeometry(geometry) : nullptr;
        target.Weight = weightsFit ? image->readF32(weights + 4 * static_cast<u32>(i)) : 0.0f;
        Targets.push_back(target);
    }
    BufferMaterials.set_used(base->getMeshBufferCount());
    for (u32 i = 0; i < BufferMaterials.size(); ++i)
        BufferMaterials[i] = SMaterial();
    return true;
}

bool CColladaMorphingMesh::baseHoldsVertices() const
{
    // A geometry keeps its vertices; a controller (a skin, another morph)
    // computes them only while it is itself prepared for drawing, so its
    // streams hold nothing to blend from.
    return Targets.size() > 0 && Targets[0].Mesh && Targets[0].Mesh->getType() == ET_STATIC;
}

void CColladaMorphingMesh::prepareMorphBuffers(bool dynamicBuffers, video::IVideoDriver* driver)
{
    scene::IColladaMesh* base = Targets[0].Mesh;
    const bool blends = baseHoldsVertices();
    if (!blends)
        os::Printer::log("COLLADA morph: its base is a controller, which has no vertices to blend from; it draws nothing",
                         getId() ? getId() : "", ELL_WARNING);
    const u32 n = base->getMeshBufferCount();
    MorphBuffers.reallocate(n);
    for (u32 i = 0; i < n; ++i)
    {
        scene::IMeshBuffer* source = base->getMeshBuffer(i);
        const SMorphArrays* arrays = morphArraysOf(source);
        // Stops instead of skipping: morph pairs buffer i with the base's buffer i, and a gap
        // would shift all later pairs.
        if (!arrays)
        {
            os::Printer::log("COLLADA morph: a base buffer without vertex streams", ELL_ERROR);
            break;
        }
        auto* proxy = DUZ_NEW CMeshBufferProxy();
        proxy->Target = source;
        // Copies the stream descriptions, not the vertices. Only position and normal are
        // redirected below; the rest keep pointing at the base's data.
        proxy->Vertices = *arrays;
        proxy->BoundingBox = const_cast<core::aabbox3d<f32>*>(&base->getBoundingBox());
        // The morph rewrites these vertices every frame.
        proxy->IsDynamic = true;
        MorphBuffers.push_back(proxy);
        SMorphArrays& a = proxy->Vertices;
        // The output is plain floats whatever the base's format. morphRead has already applied the
        // base's scale and offset, so leaving them here would have them applied a second time.
        a.Position.Type = SMorphArrays::ECT_FLOAT;
        a.Normal.Type = SMorphArrays::ECT_FLOAT;
        a.PositionScale.set(1, 1, 1);
        a.PositionOffset.set(0, 0, 0);
        // A null position pointer marks a buffer without storage, and morph returns early on it.
        if (dynamicBuffers || !driver || !blends)
        {
            a.Position.Data = nullptr;
            a.Normal.Data = nullptr;
        }
        else
        {
            const u32 components = proxy->getMaterial().getFlag(video::EMF_LIGHTING) ? 3 : 1;
            driver->getProcessBuffer(proxy->getVertexIndexStart(), proxy->getVertexIndexEnd(), components,
                                     video::EPBT_PERSISTENT, a, &proxy->DriverBinding, true);
            ProcessBuffersHeld = true;
        }
    }
}

const core::aabbox3d<f32>& CColladaMorphingMesh::getBoundingBox() const
{
    return Targets.size() > 0 ? Targets[0].Mesh->getBoundingBox() : EmptyBox;
}

void CColladaMorphingMesh::morph(u32 i)
{
    if (i >= MorphBuffers.size())
        return;
    const SMorphArrays& out = MorphBuffers[i]->Vertices;
    if (!out.Position.Data || !baseHoldsVertices())
        return;
    const scene::IMeshBuffer* baseBuffer = Targets[0].Mesh->getMeshBuffer(i);
    const u32 first = baseBuffer->getVertexIndexStart();
    const u32 end = baseBuffer->getVertexIndexEnd();
    // Also keeps end - first, an unsigned difference, from wrapping in the block copy.
    if (end <= first)
        return;

    const u32 count = Targets.size();
    // Restarted from 1 at each call because the loop below subtracts in place. With method 0,
    // targets at 0.25 and 0.5 leave the base 0.25; with any other method the base stays at 1 and
    // the targets are added on top.
    Targets[0].Weight = 1.0f;
    if (Morph.getMethod() == 0 && count > 1)
        for (u32 k = 1; k < count; ++k)
            Targets[0].Weight -= Targets[k].Weight;

    const core::vector3df unit(1, 1, 1);
    const core::vector3df zero(0, 0, 0);
    // The first entry that takes part overwrites the storage, whose old content is undefined. That
    // need not be the base: with method 0 and a single target at 1, the base weighs 0 and is
    // skipped.
    bool assigned = false;
    for (u32 k = 0; k < count; ++k)
    {
        const f32 w = Targets[k].Weight;
        if (w == 0.0f)
            continue;
        // A target that was not built, or whose streams do not reach this
        // buffer's vertices, takes no part.
        const scene::IMeshBuffer* b = k == 0 ? baseBuffer : (Targets[k].Mesh ? Targets[k].Mesh->getMeshBuffer(0) : nullptr);
        const SMorphArrays* in = morphArraysOf(b);
        if (!in || !in->Position.Data)
            continue;
        if (k > 0)
        {
            // Targets are read from their first buffer at the base's vertex numbers, so they must
            // reach as far as end. For a base range of 100 to 300, a target holding 200 vertices
            // is left out.
            const u32 held = b->getVertexCount() > b->getVertexIndexEnd() ? b->getVertexCount() : b->getVertexIndexEnd();
            if (held < end)
                continue;
        }
        morphBlendStream(out.Position, in->Position, in->PositionScale, in->PositionOffset, first, end, w, !assigned);
        if (out.Normal.Data)
        {
            // Scale and offset belong to positions, hence unit and zero here. If the first entry
            // has no normals the output is zeroed, so that later entries add to defined values.
            if (in->Normal.Data)
                morphBlendStream(out.Normal, in->Normal, unit, zero, first, end, w, !assigned);
            else if (!assigned)
                morphZeroStream(out.Normal, first, end);
        }
        assigned = true;
    }
    if (!assigned)
    {
        // Nothing weighs: the scratch must not be drawn as it was found.
        morphZeroStream(out.Position, first, end);
        if (out.Normal.Data)
            morphZeroStream(out.Normal, first, end);
    }
}

u32 CColladaMorphingMesh::onPrepareBufferForRendering(E_PREPARE_BUFFER_STEP step, video::IVideoDriver* driver, u32 i)
{
    // Nothing to blend: no storage asked for, so the buffer is neither
    // registered nor drawn (rather than drawn from unwritten scratch).
    if (i >= MorphBuffers.size() || !driver || !baseHoldsVertices())
        return 8;
    CMeshBufferProxy* proxy = MorphBuffers[i];
    const u32 components = proxy->getMaterial().getFlag(video::EMF_LIGHTING) ? 3 : 1;
    SMorphArrays& a = proxy->Vertices;
    // Unlit materials ask for no normals; clearing the pointer makes morph leave them out too.
    if (components == 1)
        a.Normal.Data = nullptr;
    const u32 r = static_cast<u32>(driver->getProcessBuffer(
        proxy->getVertexIndexStart(), proxy->getVertexIndexEnd(), components,
        step == EPBS_REGISTRATION ? video::EPBT_PERSISTENT : video::EPBT_TEMPORARY, a, &proxy->DriverBinding, false));
    // The blend runs only when the answer has the bit of value 4; the whole answer goes back to
    // the caller either way.
    if (r & 4)
    {
        ProcessBuffersHeld = true;
        morph(i);
    }
    return r;
}

void CColladaMorphingMesh::releaseProcessBuffer(video::IVideoDriver* driver, u32 i)
{
    if (i >= MorphBuffers.size())
        return;
    SMorphArrays& a = MorphBuffers[i]->Vertices;
    if (driver && ProcessBuffersHeld && a.Position.Data)
        driver->releaseProcessBuffer(video::EPBT_TEMPORARY, a.Position.Data, MorphBuffers[i]->getVertexIndexStart(),
                                     static_cast<u32>(a.Position.Stride));
    // Cleared even when nothing was handed back, so a later morph finds no storage and does not
    // write through an old pointer.
    a.Position.Data = nullptr;
    a.Normal.Data = nullptr;
    ProcessBuffersHeld = false;
}

} // namespace collada
} // namespace duz
