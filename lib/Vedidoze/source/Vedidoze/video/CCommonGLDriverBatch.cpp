// The dynamic batch of the common GL driver, compiling into batch lists and
// process buffers.
//
// Small indexed triangle draws that share a material are appended, with
// their vertices moved into world space, to the dynamic batch, and the batch
// is drawn as one mesh buffer when the state changes, the batch is full or
// the frame ends. While a batching scene node compiles, nothing is drawn:
// every batch the driver would have drawn goes, as a copy, to the node's
// batch list, and each mesh buffer's binding remembers where its vertices
// landed, so that animation code can later write straight into the batch.
#include "video/CCommonGLDriver.h"

#include "core/CProcessBufferHeap.h"
#include "core/DuzAlloc.h"
#include "os/os.h"
#include "scene/CBatchBuffer.h"
#include "scene/IBatchList.h"
#include "video/CBatchListCompileData.h"
#include "video/VertexProcessing.h"

#include <cstdint>
#include <cstdio>

namespace duz
{
namespace video
{

namespace
{

// Short name for the per-component stream description: type, data address and stride of each
// vertex component.
typedef S3DVertexComponentArrays SArrays;

// The offset may be negative: cast to unsigned it wraps, and the addition wraps back, so an offset
// of -40 gives the address 40 bytes before p. Integer arithmetic is used because callers form
// bases that lie outside the block they allocated.
inline u8* offsetBy(void* p, s64 bytes)
{
    return reinterpret_cast<u8*>(reinterpret_cast<std::uintptr_t>(p) + static_cast<std::uintptr_t>(bytes));
}

// Storage of a private process buffer comes from the general allocator.
const u64 kMaxProcessBufferBytes = 0x7FFFFFFF;

// The enum value indexes the table directly, so the names must stay in the enum's order. A value
// past the end gives "unknown primitives" instead of reading beyond the table.
const char* primitiveName(scene::E_PRIMITIVE_TYPE type)
{
    static const char* const names[] = {"points",         "line strip", "line loop", "lines",
                                        "triangle strip", "triangle fan", "triangles", "quad strip",
                                        "quads",          "polygon",    "point sprites"};
    const u32 t = static_cast<u32>(type);
    return t < sizeof(names) / sizeof(names[0]) ? names[t] : "unknown primitives";
}

} // namespace

// ---- bindings ----

CCommonGLDriver::SBinding::~SBinding()
{
    releaseProcessBuffer();
}

// Frees the private storage and puts the binding back in the state of having none. A second call
// finds nothing left to free, so the destructor and getProcessBuffer can both call it without
// asking first.
void CCommonGLDriver::SBinding::releaseProcessBuffer()
{
    // ProcessBufferBase is stored moved back by vertexStart records, so it is not the address to
    // free. The real one is asked for here, while the fields it belongs with still hold their
    // values.
    u8* storage = getProcessBufferStorage();
    delete[] storage;
    ProcessBufferBase = nullptr;
    ProcessBufferStart = 0;
    ProcessBufferEnd = 0;
    ProcessBufferComponents = 0;
    ProcessBufferRecordSize = 0;
}

// Finds or makes this driver's binding in a mesh buffer's slot. A null result means there is no
// slot or no usable binding, and every caller here tests for it.
CCommonGLDriver::SBinding* CCommonGLDriver::ensureBinding(IDriverBinding** bindingSlot)
{
    if (!bindingSlot)
        return nullptr;
    if (!*bindingSlot)
    {
        SBinding* binding = DUZ_NEW SBinding(this);
        *bindingSlot = binding;
        return binding;
    }
    // A binding another driver made is left alone.
    return SBinding::fromSlot(*bindingSlot);
}

// Type 0 is the kind of compile data that carries a batch list, and the type is tested before the
// cast. Outside a compile the result is null.
scene::IBatchList* CCommonGLDriver::getCompileBatchList() const
{
    if (!CompileData || CompileData->getType() != 0)
        return nullptr;
    return static_cast<const CBatchListCompileData*>(CompileData)->BatchList;
}

// ---- the batching front ----

bool CCommonGLDriver::batchHasRoom(u32 vertexCount, u32 indexCount) const
{
    // Three things must fit: the vertex bytes, the 16-bit vertex numbers and the indices. With a
    // stride of 24 the second limit is 65535 * 24 = 1572840 bytes, so a batch of 65000 vertices
    // takes 535 more but not 536.
    const u64 stride = DynamicBatch->getVertexStride();
    const u64 bytes = stride * vertexCount;
    const u64 used = DynamicBatch->getVertexUsedBytes();
    const u64 capacity = DynamicBatch->getVertexCapacityBytes();
    // Comparing with the bytes left avoids a sum, and testing used against capacity first keeps
    // the unsigned subtraction from wrapping.
    if (used > capacity || bytes > capacity - used)
        return false;
    // The batch is indexed with 16 bits.
    if (used + bytes > stride * 65535u)
        return false;
    const u32 indices = DynamicBatch->getIndexCount();
    const u32 indexCapacity = DynamicBatch->getIndexCapacity();
    return indices <= indexCapacity && indexCount <= indexCapacity - indices;
}

// The batching front: a draw that qualifies is appended to the dynamic batch, and any other goes
// to the direct overload, or is only logged while compiling. The binding slot is used just during
// a compile, to record where the vertices landed.
void CCommonGLDriver::drawVertexPrimitiveList(const void* vertices, const void* indexList, u32 vertexStart,
                                              u32 vertexEnd, u32 primitiveCount, E_VERTEX_TYPE vType,
                                              scene::E_PRIMITIVE_TYPE pType, E_INDEX_TYPE iType,
                                              IDriverBinding** binding)
{
    // Cleared before the early return, so that after an empty draw drawMeshBuffer does not attach
    // its mesh buffer to the segment of an earlier one.
    SegmentAdded = false;
    // An empty draw neither draws nor breaks the batch.
    if (vertexEnd <= vertexStart || primitiveCount == 0)
        return;

    const u32 k = vertexEnd - vertexStart;
    // Strips and fans are counted at three indices per triangle too: a strip of 4 triangles reads
    // 6 indices but is given 12 in the batch. The product is 64-bit because 3 * 1431655766 would
    // wrap to 2 in 32 bits.
    const u64 indexCount = 3ull * primitiveCount;
    const bool triangles = pType == scene::EPT_TRIANGLE_STRIP || pType == scene::EPT_TRIANGLE_FAN ||
                           pType == scene::EPT_TRIANGLES;
    // The limits here make the later narrowing casts lossless: vertexEnd must fit the 16-bit
    // arguments of append, and the index count is held to the batch's capacity before it becomes a
    // u32.
    const bool batchable = getOption(EVDO_BATCHING) && triangles && k < MaxBatchedVertexCount &&
                           vertexEnd <= 0xFFFF && iType == EIT_16BIT &&
                           indexCount <= DynamicBatch->getIndexCapacity() && vertices &&
                           static_cast<u32>(vType) <= EVT_COMPONENT_ARRAYS;

    if (batchable)
    {
        const u32 n = static_cast<u32>(indexCount);
        // Room is made by flushing, which draws the batch or, in a compile, stores it. The test is
        // repeated because flush returns at once when the batch has no indices.
        if (!batchHasRoom(k, n))
        {
            flush();
            // A batch holding vertices without indices is not flushed; it
            // goes now, since nothing of it would be drawn anyway.
            if (!batchHasRoom(k, n))
                storeOrDiscardBatch();
        }
        // A draw too big even for an emptied batch fails this test and falls through to the
        // unbatched path.
        if (batchHasRoom(k, n))
        {
            // Set by convertVertexType to a scratch block that the colour stream points into, so
            // it may be released only after append has read the vertices.
            void* colors = nullptr;
            const SArrays* arrays = static_cast<const SArrays*>(vertices);
            if (vType != EVT_COMPONENT_ARRAYS)
            {
                convertVertexType(vertices, vertexStart, vertexEnd, vType, colors);
                arrays = &ScratchComponents;
            }

            // Without an index list only the vertices are appended and the index count stays as it
            // was. That is how a batch comes to hold vertices without indices.
            const u32 firstIndex =
                indexList ? DynamicBatch->append(static_cast<const u16*>(indexList), static_cast<u16>(vertexStart),
                                                 primitiveCount, pType)
                          : DynamicBatch->getIndexCount();
            const u32 firstVertex =
                DynamicBatch->append(*arrays, static_cast<u16>(vertexStart), static_cast<u16>(vertexEnd));

            if (CompileData)
            {
                scene::IBatchList* list = getCompileBatchList();
                if (list)
                {
                    // CurrentBatch is -1 while no batch of the list is open, so the first segment
                    // after a store opens a new one.
                    if (CurrentBatch == -1)
                        CurrentBatch = static_cast<s32>(list->addBatch());
                    // Both ranges are half open. If the batch held 100 vertices and 30 indices, a
                    // draw of 4 vertices and 2 triangles gets vertices 100 to 104 and indices 30
                    // to 36.
                    CurrentSegment =
                        list->addSegment(static_cast<u32>(CurrentBatch), static_cast<u16>(firstVertex),
                                         static_cast<u16>(firstVertex + k), firstIndex, firstIndex + n);
                    SegmentAdded = true;
                    // getProcessBuffer later reads this place from the binding to hand out
                    // pointers straight into the stored batch.
                    SBinding* b = ensureBinding(binding);
                    if (b)
                        b->setBatchPlace(list, static_cast<u32>(CurrentBatch), CurrentSegment);
                }
            }

            if (colors)
                duz::releaseProcessBuffer(colors);
            return;
        }
    }

    if (CompileData)
    {
        // Nothing is drawn while compiling: say what the compiled batches lack.
        char text[160];
        snprintf(text, sizeof(text), "%u %s over %u vertices (%s indices) cannot be batched; left out of the compile",
                 primitiveCount, primitiveName(pType), k, iType == EIT_16BIT ? "16-bit" : "32-bit");
        os::Printer::log("CCommonGLDriver::drawVertexPrimitiveList", text, ELL_WARNING);
        return;
    }

    // Flushing first keeps the draw order: what was batched earlier reaches the GL before this
    // draw. EVDO_NO_FLUSH_BEFORE_UNBATCHABLE gives that order up.
    if (getOption(EVDO_BATCHING) && !getOption(EVDO_NO_FLUSH_BEFORE_UNBATCHABLE))
        flush();
    // The bool as last argument selects the direct overload; false says the vertices lie in client
    // memory.
    drawVertexPrimitiveList(vertices, indexList, vertexStart, vertexEnd, primitiveCount, vType, pType, iType, false);
}

// Empties the dynamic batch, in a compile after copying it into the open batch of the list.
// CurrentBatch returns to -1 only if that batch had segments; otherwise it stays open for the next
// draw.
void CCommonGLDriver::storeOrDiscardBatch()
{
    if (CompileData)
    {
        scene::IBatchList* list = getCompileBatchList();
        if (list && CurrentBatch >= 0 && list->getSegmentCount(static_cast<u32>(CurrentBatch)) != 0)
        {
            scene::CBatchBuffer* copy = DUZ_NEW scene::CBatchBuffer(DynamicBatch);
            if (copy)
            {
                list->setBuffer(static_cast<u32>(CurrentBatch), copy);
                // The driver gives up its own reference here, so from now on the copy lives by the
                // list's.
                copy->drop();
            }
            CurrentBatch = -1;
        }
    }
    DynamicBatch->clear();
}

// A batch without indices is left as it is, not cleared; the batching front deals with that case
// itself.
void CCommonGLDriver::flush()
{
    if (!DynamicBatch || DynamicBatch->getIndexCount() == 0)
        return;

    if (CompileData)
    {
        storeOrDiscardBatch();
        return;
    }

    // Read by softTexGen: the batched vertices are already in world space, so the world matrix
    // must not be applied to them again.
    Flushing = true;
    if (getOption(EVDO_BATCHING))
    {
        // Drawn with batching off, so the batch goes to the GL directly.
        CNullDriver::setOption(EVDO_BATCHING, false);
        // With batching still on, this call would come back through the batching front and append
        // the batch to itself. With it off, the front also skips its own flush, so there is no
        // recursion.
        drawMeshBuffer(DynamicBatch);
        DynamicBatch->clear();
        CNullDriver::setOption(EVDO_BATCHING, true);
    }
    else
    {
        drawMeshBuffer(DynamicBatch);
        DynamicBatch->clear();
    }
    Flushing = false;
}

// ---- compiling ----

void CCommonGLDriver::beginCompile(ICompileData* data)
{
    if (!data || data->getType() != 0)
    {
        os::Printer::log("CCommonGLDriver::beginCompile", "no batch-list compile data; nothing is compiled",
                         ELL_ERROR);
        return;
    }
    // Compiles do not nest, since there is one set of saved values for endCompile to restore.
    if (CompileData)
    {
        os::Printer::log("CCommonGLDriver::beginCompile", "a compile is already under way", ELL_ERROR);
        return;
    }
    const CBatchListCompileData* compile = static_cast<const CBatchListCompileData*>(data);

    // Must come before CompileData is set: the pending batch belongs to the frame and is drawn,
    // while a flush after that point would store it in the node's list.
    flush();
    SavedBatching = getOption(EVDO_BATCHING);
    CNullDriver::setOption(EVDO_BATCHING, true);
    CurrentBatch = -1;
    CompileData = data;
    releaseDynamicBatch(&SavedVertexBytes, &SavedIndexBytes);
    // The general allocator: a compile may hold more than a frame's worth.
    allocateDynamicBatch(compile->VertexBufferSize, compile->IndexBufferSize, false);
    SavedSegmentSize = MaxBatchSegmentSize;
    // The segment limit follows the new batch's capacity: 12000 bytes give 1000. The old limit is
    // put back by endCompile.
    MaxBatchSegmentSize = DynamicBatch->getVertexCapacityBytes() / 12;
}

void CCommonGLDriver::endCompile()
{
    if (!CompileData)
        return;
    // CompileData is still set here, so the last open batch is stored in the list instead of being
    // drawn.
    flush();
    CompileData = nullptr;
    CurrentBatch = -1;
    releaseDynamicBatch();
    allocateDynamicBatch(SavedVertexBytes, SavedIndexBytes, true);
    MaxBatchSegmentSize = SavedSegmentSize;
    CNullDriver::setOption(EVDO_BATCHING, SavedBatching);
}

// ---- process buffers ----

s32 CCommonGLDriver::getProcessBuffer(u32 vertexStart, u32 vertexEnd, u32 components, E_PROCESS_BUFFER_TYPE type,
                                      S3DVertexComponentArrays& arrays, IDriverBinding** bindingSlot, bool allocate)
{
    const bool empty = vertexEnd <= vertexStart || components == 0;

    if (type == EPBT_TEMPORARY)
    {
        SBinding* b = bindingSlot ? SBinding::fromSlot(*bindingSlot) : nullptr;
        // A mesh buffer with a private buffer or a place in a batch gets no temporary one. The
        // slot is only read; no binding is made for a temporary request.
        if (b && (b->hasProcessBuffer() || b->isInBatch()))
            return EPBR_REFUSED;
        if (empty)
            return EPBR_NOTHING;
        const u32 recordSize = detail::getStrides(components, arrays);
        const u64 bytes = static_cast<u64>(vertexEnd - vertexStart) * recordSize;
        if (!bytes || bytes > kMaxProcessBufferBytes)
            return EPBR_NOTHING;
        void* storage = allocProcessBuffer(static_cast<s32>(bytes));
        if (!storage)
            return EPBR_NOTHING;
        // The base is moved back so that callers index with their own vertex numbers. With
        // vertexStart 100 and 32-byte records it lies 3200 bytes before the storage, and vertex
        // 100 falls on its first byte.
        detail::assignPointers(offsetBy(storage, -static_cast<s64>(vertexStart) * recordSize), recordSize, components,
                               arrays);
        return EPBR_READY;
    }

    // A kind of buffer this driver cannot give is refused, so that no caller
    // goes on to write through stream pointers that were never set.
    if (type != EPBT_PERSISTENT)
        return EPBR_REFUSED;

    SBinding* b = ensureBinding(bindingSlot);
    if (!b)
        return EPBR_REFUSED;

    if (b->isInBatch())
    {
        // Once the vertices have a place in a batch, a private copy is no longer used.
        b->releaseProcessBuffer();
        scene::CBatchBuffer* buffer = b->BatchList->getBuffer(b->BatchIndex);
        // A batch not stored yet, or whose vertices went to a hardware
        // buffer, has no memory to write into.
        if (!buffer || !buffer->getBuffers().VertexBegin)
            return EPBR_REFUSED;
        u16 first = 0;
        u16 last = 0;
        b->BatchList->getSegmentVertexRange(b->BatchIndex, b->SegmentIndex, first, last);
        // The caller writes vertexEnd - vertexStart records: they must stay
        // within the segment.
        if (first > last || last > buffer->getVertexCount() ||
            static_cast<u64>(vertexEnd > vertexStart ? vertexEnd - vertexStart : 0) > static_cast<u64>(last - first))
            return EPBR_REFUSED;

        const SArrays& source = buffer->getComponents();
        const u32 flags = buffer->getComponentFlags();
        // Moves the caller's numbering onto the segment. With vertexStart 50, a segment starting
        // at vertex 200 and a stride of 24, the shift is 3600 bytes, so the caller's vertex 50 is
        // the batch's vertex 200.
        const s64 shift = (static_cast<s64>(first) - static_cast<s64>(vertexStart)) *
                          static_cast<s64>(buffer->getVertexStride());
        auto point = [&](SArrays::SStream& out, const SArrays::SStream& in, u32 bit) {
            if ((flags & bit) && in.Data)
            {
                out.Type = in.Type;
                out.Data = offsetBy(in.Data, shift);
                out.Stride = in.Stride;
            }
            else
            {
                // A component that was asked for but is not in the batch gets a null address,
                // which the caller has to test before writing.
                out.Data = nullptr;
            }
        };
        if (components & EVA_POSITION)
            point(arrays.Position, source.Position, EVA_POSITION);
        if (components & EVA_NORMAL)
            point(arrays.Normal, source.Normal, EVA_NORMAL);
        if (components & EVA_COLOR)
            point(arrays.Color0, source.Color0, EVA_COLOR);
        for (u32 i = 0; i < 2; ++i)
            if (components & (static_cast<u32>(EVA_TCOORD0) << i))
                point(arrays.TexCoord[i].Stream, source.TexCoord[i].Stream, static_cast<u32>(EVA_TCOORD0) << i);
        return EPBR_IN_BATCH | EPBR_READY;
    }

    // The same range and components get the same storage again, with its contents kept; only the
    // stream pointers are set anew.
    if (b->hasProcessBuffer() && b->ProcessBufferStart == vertexStart && b->ProcessBufferEnd == vertexEnd &&
        b->ProcessBufferComponents == components)
    {
        if (empty)
            return EPBR_READY;
        const u32 recordSize = detail::getStrides(components, arrays);
        detail::assignPointers(offsetBy(b->getProcessBufferStorage(), -static_cast<s64>(vertexStart) * recordSize),
                               recordSize, components, arrays);
        return EPBR_READY;
    }

    // Nothing is allocated on this path. The combined result says that a private buffer exists but
    // for another range or other components; a refusal says there is none.
    if (!allocate)
        return b->hasProcessBuffer() ? (EPBR_NOTHING | EPBR_IN_BATCH) : EPBR_REFUSED;

    // The old storage goes before the new is made, and its contents are not carried over.
    b->releaseProcessBuffer();
    s32 result = EPBR_NOTHING;
    u32 recordSize = 0;
    u8* base = nullptr;
    if (!empty)
    {
        recordSize = detail::getStrides(components, arrays);
        const u64 bytes = static_cast<u64>(vertexEnd - vertexStart) * recordSize;
        u8* storage = (bytes && bytes <= kMaxProcessBufferBytes) ? DUZ_NEW u8[bytes] : nullptr;
        if (storage)
        {
            base = offsetBy(storage, -static_cast<s64>(vertexStart) * recordSize);
            detail::assignPointers(base, recordSize, components, arrays);
            result = EPBR_READY;
        }
    }
    b->ProcessBufferBase = base;
    b->ProcessBufferStart = vertexStart;
    b->ProcessBufferEnd = vertexEnd;
    b->ProcessBufferComponents = components;
    b->ProcessBufferRecordSize = recordSize;
    return result;
}

// What buffer means depends on the type: for a temporary one it is the base moved back by
// vertexStart records, which is undone here, and for a persistent one it is the binding, which
// stays and only loses its storage.
void CCommonGLDriver::releaseProcessBuffer(E_PROCESS_BUFFER_TYPE type, void* buffer, u32 vertexStart, u32 recordSize)
{
    if (!buffer)
        return;
    if (type == EPBT_TEMPORARY)
    {
        duz::releaseProcessBuffer(offsetBy(buffer, static_cast<s64>(vertexStart) * recordSize));
    }
    else if (type == EPBT_PERSISTENT)
    {
        SBinding* b = SBinding::fromSlot(static_cast<IDriverBinding*>(buffer));
        if (b)
            b->releaseProcessBuffer();
    }
}

} // namespace video
} // namespace duz
