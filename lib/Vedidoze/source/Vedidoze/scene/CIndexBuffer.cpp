/*
 * Keeps one typed index list behind the buffer; setType builds a list of the new width from the
 * old values and then swaps it in, during construction as well as later.
 */
#include "scene/CIndexBuffer.h"

#include "core/DuzAlloc.h"

namespace duz
{
namespace scene
{

namespace
{
template <class T>
CIndexBuffer::IIndexList* makeConvertedIndexList(const CIndexBuffer::IIndexList* old)
{
    CIndexBuffer::CSpecificIndexList<T>* list = DUZ_NEW CIndexBuffer::CSpecificIndexList<T>();
    // The constructor has no old list yet, so the new one stays empty.
    if (!list || !old)
        return list;
    const u32 n = old->size();
    list->reallocate(n);
    for (u32 i = 0; i < n; ++i)
        list->push_back((*old)[i]);
    return list;
}
} // namespace

CIndexBuffer::CIndexBuffer(video::E_INDEX_TYPE indexType)
{
    setType(indexType);
    // A buffer always has a list: an unknown type starts as 16-bit indices.
    if (!Indices)
        setType(video::EIT_16BIT);
}

CIndexBuffer::~CIndexBuffer()
{
    delete Indices;
}

void CIndexBuffer::setType(video::E_INDEX_TYPE indexType)
{
    IIndexList* list = nullptr;
    switch (indexType)
    {
    case video::EIT_16BIT:
        list = makeConvertedIndexList<u16>(Indices);
        break;
    case video::EIT_32BIT:
        list = makeConvertedIndexList<u32>(Indices);
        break;
    default:
        return;
    }
    if (!list)
        return;
    // Deleted after its values were copied; on the first call it is null, which delete ignores.
    delete Indices;
    Indices = list;
}

} // namespace scene
} // namespace duz
