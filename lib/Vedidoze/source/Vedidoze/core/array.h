// The engine's growable array. Callers rely on its exact growth rule, on the
// sorted flag and on where elements are copied and destroyed, so those follow
// fixed rules (see each operation). No index is checked: callers keep indices
// below size() (and at most size() for insert).
#pragma once

#include "core/duzAllocator.h"
#include "core/duzTypes.h"
#include "core/heapsort.h"

namespace duz
{
namespace core
{

template <class T, typename TAlloc = duzAllocator<T>>
class array
{
public:
    array() = default;

    array(const array<T, TAlloc>& other) { copyFrom(other); }

    ~array()
    {
        if (free_when_destroyed)
            release();
    }

    array<T, TAlloc>& operator=(const array<T, TAlloc>& other)
    {
        if (this == &other)
            return *this;
        release();
        copyFrom(other);
        return *this;
    }

    // Sets the capacity to new_size (rounded up to the granularity). Elements
    // past the new capacity are dropped. When the allocator cannot supply the
    // storage the array is left as it was.
    void reallocate(u32 new_size)
    {
        if (granularity > 1 && (new_size % static_cast<u32>(granularity)) != 0)
            new_size = static_cast<u32>(granularity) * (new_size / static_cast<u32>(granularity) + 1);

        if (new_size == allocated)
            return;

        T* old_data = data;
        T* fresh = allocator.allocate(new_size);
        if (!fresh && new_size)
            return;

        data = fresh;
        allocated = new_size;

        const u32 end = used < new_size ? used : new_size;
        for (u32 i = 0; i < end; ++i)
            allocator.construct(&data[i], old_data[i]);

        for (u32 i = 0; i < used; ++i)
            allocator.destruct(&old_data[i]);

        if (allocated < used)
            used = allocated;

        allocator.deallocate(old_data);
    }

    // Appends a copy. When full the capacity grows to 2 * used + 1 (rounded to
    // the granularity); the element may be one of this array's own.
    void push_back(const T& element)
    {
        if (used + 1 > allocated)
        {
            // The argument may live in the storage that is about to go.
            const T e(element);
            reallocate(used * 2 + 1);
            if (used + 1 > allocated)
                return; // allocator exhausted: nothing appended
            allocator.construct(&data[used++], e);
        }
        else
        {
            allocator.construct(&data[used++], element);
        }
        is_sorted = false;
    }

    // Inserts a copy before index; grows by exactly one element when full.
    void insert(const T& element, u32 index = 0)
    {
        // The argument may be an element that moves or whose storage goes.
        const T e(element);

        if (used + 1 > allocated)
        {
            reallocate(used + 1);
            if (used + 1 > allocated)
                return; // allocator exhausted: nothing inserted
        }

        for (u32 i = used; i > index; --i)
        {
            if (i < used)
                allocator.destruct(&data[i]);
            allocator.construct(&data[i], data[i - 1]);
        }

        if (index < used)
            allocator.destruct(&data[index]);
        allocator.construct(&data[index], e);

        is_sorted = false;
        ++used;
    }

    // Removes one element; later elements move down. Capacity never shrinks.
    void erase(u32 index)
    {
        for (u32 i = index + 1; i < used; ++i)
        {
            allocator.destruct(&data[i - 1]);
            allocator.construct(&data[i - 1], data[i]);
        }
        allocator.destruct(&data[used - 1]);
        --used;
    }

    // Sets the element count. Elements added this way are not constructed.
    void set_used(u32 usedNow)
    {
        if (allocated < usedNow)
        {
            reallocate(usedNow);
            if (allocated < usedNow)
                return; // allocator exhausted
        }
        used = usedNow;
    }

    // Destroys the elements and frees the storage, whatever the
    // free-when-destroyed flag says.
    void clear()
    {
        release();
        is_sorted = true;
    }

    void sort()
    {
        if (!is_sorted && used > 1)
        {
            heapsort(data, static_cast<s32>(used));
            is_sorted = true;
        }
    }

    // Sorts first, then searches with operator< only. Returns the index of an
    // element equal to the argument, or -1.
    s32 binary_search(const T& element)
    {
        sort();
        if (used == 0)
            return -1;

        s32 left = 0;
        s32 right = static_cast<s32>(used) - 1;
        s32 m;
        do
        {
            m = (left + right) >> 1;
            if (element < data[m])
                right = m - 1;
            else
                left = m + 1;
        } while ((element < data[m] || data[m] < element) && left <= right);

        if (!(element < data[m]) && !(data[m] < element))
            return m;
        return -1;
    }

    // Inserts a copy where it keeps the array in order (after the elements
    // it is not smaller than) and returns its index; the array stays flagged
    // sorted, so a lookup after it sorts nothing. An unsorted array is sorted
    // first. Room grows as push_back's does, so n insertions move elements
    // but never reallocate more than log n times. For callers that look up
    // and add in turn: push_back followed by binary_search would sort the
    // whole array at every lookup.
    s32 insert_sorted(const T& element)
    {
        sort();
        const T e(element);
        u32 left = 0;
        u32 right = used;
        while (left < right)
        {
            const u32 m = left + (right - left) / 2;
            if (e < data[m])
                right = m;
            else
                left = m + 1;
        }
        if (used + 1 > allocated)
        {
            reallocate(used * 2 + 1);
            if (used + 1 > allocated)
                return -1; // allocator exhausted: nothing inserted
        }
        insert(e, left);
        is_sorted = true;
        return static_cast<s32>(left);
    }

    u32 size() const { return used; }
    u32 allocated_size() const { return allocated; }
    bool empty() const { return used == 0; }

    T& operator[](u32 index) { return data[index]; }
    const T& operator[](u32 index) const { return data[index]; }

    T* pointer() { return data; }
    const T* const_pointer() const { return data; }

    T& getLast() { return data[used - 1]; }
    const T& getLast() const { return data[used - 1]; }

    void set_granularity(s32 step) { granularity = step; }
    s32 get_granularity() const { return granularity; }

    // Whether binary_search may skip its sort.
    bool sorted() const { return is_sorted; }

private:
    void copyFrom(const array<T, TAlloc>& other)
    {
        allocated = other.allocated;
        used = other.used;
        free_when_destroyed = other.free_when_destroyed;
        is_sorted = other.is_sorted;
        granularity = other.granularity;
        data = allocated ? allocator.allocate(allocated) : nullptr;
        if (allocated && !data)
        {
            allocated = used = 0; // allocator exhausted: an empty copy
            return;
        }
        for (u32 i = 0; i < used; ++i)
            allocator.construct(&data[i], other.data[i]);
    }

    void release()
    {
        for (u32 i = 0; i < used; ++i)
            allocator.destruct(&data[i]);
        if (data)
            allocator.deallocate(data);
        data = nullptr;
        used = 0;
        allocated = 0;
    }

    T* data = nullptr;
    u32 allocated = 0;
    u32 used = 0;
    bool free_when_destroyed = true;
    bool is_sorted = true;
    TAlloc allocator;
    s32 granularity = 1;
};

} // namespace core
} // namespace duz
