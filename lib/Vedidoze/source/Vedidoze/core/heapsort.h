// In-place heap sort that needs nothing of the element but operator< and
// copying: the engine's arrays hold types that offer no other comparison.
#pragma once

#include "core/duzTypes.h"

namespace duz
{
namespace core
{

namespace detail
{
// Heap positions are one-based: position k is element k - 1.
template <class T>
inline void heapsink(T* array, s32 element, s32 max)
{
    while ((element << 1) < max)
    {
        s32 j = element << 1;
        if (j + 1 < max && array[j - 1] < array[j])
            j = j + 1;
        if (array[element - 1] < array[j - 1])
        {
            T t(array[j - 1]);
            array[j - 1] = array[element - 1];
            array[element - 1] = t;
            element = j;
        }
        else
            return;
    }
}
} // namespace detail

// Not stable; uses one temporary element per swap.
template <class T>
inline void heapsort(T* array, s32 size)
{
    for (s32 i = (size - 1) / 2; i >= 0; --i)
        detail::heapsink(array, i + 1, size + 1);

    for (s32 i = size - 1; i >= 0; --i)
    {
        T t(array[0]);
        array[0] = array[i];
        array[i] = t;
        detail::heapsink(array, 1, i + 1);
    }
}

} // namespace core
} // namespace duz
