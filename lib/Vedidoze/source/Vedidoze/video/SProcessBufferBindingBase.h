// The part of a driver binding that keeps a mesh buffer's private process
// buffer: interleaved records for a range of vertices, into which animation
// code writes the vertices it computes. The base pointer is such that vertex
// number v's record lies at base + v x record size, so that callers index the
// streams by absolute vertex number; the storage itself starts at the record
// of the first vertex.
//
// TDerived is the concrete binding; TBase the binding interface it extends.
#pragma once

#include "core/duzTypes.h"
#include "video/IDriverBinding.h"

#include <cstdint>

namespace duz
{
namespace video
{

template <class TDerived, class TBase>
struct SProcessBufferBindingBase : public TBase
{
    //! True while the binding holds a private buffer.
    bool hasProcessBuffer() const { return ProcessBufferBase != nullptr; }

    //! The first byte of the private buffer's storage (null without one).
    u8* getProcessBufferStorage() const
    {
        if (!ProcessBufferBase)
            return nullptr;
        // Computed as integers: the base itself may point before the storage.
        return reinterpret_cast<u8*>(reinterpret_cast<std::uintptr_t>(ProcessBufferBase) +
                                     static_cast<std::uintptr_t>(static_cast<u64>(ProcessBufferStart) *
                                                                 ProcessBufferRecordSize));
    }

    //! The concrete binding in a slot, or null when the slot is empty or
    //! holds a binding of another driver.
    static TDerived* fromSlot(IDriverBinding* binding)
    {
        if (!binding || binding->getDriverType() != TDerived::BindingDriverType)
            return nullptr;
        return static_cast<TDerived*>(binding);
    }

    u8* ProcessBufferBase = nullptr;
    u32 ProcessBufferStart = 0;
    u32 ProcessBufferEnd = 0;
    u32 ProcessBufferComponents = 0;
    u32 ProcessBufferRecordSize = 0;
};

} // namespace video
} // namespace duz
