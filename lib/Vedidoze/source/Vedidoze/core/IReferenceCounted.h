#pragma once

#include "core/duzTypes.h"

namespace duz
{

// Intrusive reference count, the base of nearly every engine interface
// (mostly inherited virtually, so an object with several interface bases has
// one count). The count starts at 1: what a create operation returns belongs
// to the caller, who drops it; get operations do not grab.
class IReferenceCounted
{
public:
    IReferenceCounted() = default;
    // Pure: only objects of derived classes exist, so the compiler never
    // takes a drop to be the deletion of a bare count.
    virtual ~IReferenceCounted() = 0;

    IReferenceCounted(const IReferenceCounted&) = delete;
    IReferenceCounted& operator=(const IReferenceCounted&) = delete;

    void grab() const { ++ReferenceCounter; }

    // Returns true when this drop destroyed the object. onDelete runs once,
    // before any destructor; no field is touched after the deletion.
    bool drop() const
    {
        if (--ReferenceCounter != 0)
            return false;
        IReferenceCounted* self = const_cast<IReferenceCounted*>(this);
        self->onDelete();
        delete self;
        return true;
    }

    s32 getReferenceCount() const { return ReferenceCounter; }

    // Hook for classes that must detach from others before destruction.
    virtual void onDelete() {}

private:
    mutable s32 ReferenceCounter = 1;
    // A pointer-sized word that nothing in the system reads.
    [[maybe_unused]] void* Reserved = nullptr;
};

inline IReferenceCounted::~IReferenceCounted() = default;

} // namespace duz
