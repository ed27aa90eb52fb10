#include "scene/CVertexBuffer.h"

#include "core/DuzAlloc.h"

namespace duz
{
namespace scene
{

namespace
{
// A list of layout T holding the vertices of old (when there is one). Each
// vertex goes through a whole T: an element of a smaller layout must not be
// read as a larger one.
template <class T>
CVertexBuffer::IVertexList* makeConvertedVertexList(const CVertexBuffer::IVertexList* old)
{
    CVertexBuffer::CSpecificVertexList<T>* list = DUZ_NEW CVertexBuffer::CSpecificVertexList<T>();
    if (!list || !old)
        return list;
    const u32 n = old->size();
    list->reallocate(n);
    const bool sameLayout = old->getType() == T().getType();
    for (u32 i = 0; i < n; ++i)
    {
        if (sameLayout)
        {
            list->push_back((*old)[i]);
        }
        else
        {
            T v;
            static_cast<video::S3DVertex&>(v) = (*old)[i];
            list->push_back(v);
        }
    }
    return list;
}
} // namespace

CVertexBuffer::CVertexBuffer(video::E_VERTEX_TYPE vertexType)
{
    setType(vertexType);
    // A buffer always has a list: an unknown type starts as standard vertices.
    if (!Vertices)
        setType(video::EVT_STANDARD);
}

CVertexBuffer::~CVertexBuffer()
{
    delete Vertices;
}

void CVertexBuffer::setType(video::E_VERTEX_TYPE vertexType)
{
    IVertexList* list = nullptr;
    switch (vertexType)
    {
    case video::EVT_STANDARD:
        list = makeConvertedVertexList<video::S3DVertex>(Vertices);
        break;
    case video::EVT_2TCOORDS:
        list = makeConvertedVertexList<video::S3DVertex2TCoords>(Vertices);
        break;
    case video::EVT_TANGENTS:
        list = makeConvertedVertexList<video::S3DVertexTangents>(Vertices);
        break;
    default:
        return;
    }
    if (!list)
        return;
    delete Vertices;
    Vertices = list;
}

} // namespace scene
} // namespace duz
