/*
 * Shares ownership of its buffers by reference count and answers box and material requests by
 * walking them in order of addition.
 */
#include "scene/SMesh.h"

#include "scene/IMeshBuffer.h"

namespace duz
{
namespace scene
{

SMesh::~SMesh()
{
    for (u32 i = 0; i < MeshBuffers.size(); ++i)
        MeshBuffers[i]->drop();
}

IMeshBuffer* SMesh::getMeshBuffer(const video::SMaterial& material) const
{
    // Walks backwards so that the latest added match wins; the unsigned i stops at 1 and indexes i
    // - 1, which also covers an empty list.
    for (u32 i = MeshBuffers.size(); i > 0; --i)
    {
        if (MeshBuffers[i - 1]->getMaterial() == material)
            return MeshBuffers[i - 1];
    }
    return nullptr;
}

void SMesh::setMaterialFlag(video::E_MATERIAL_FLAG flag, bool newvalue)
{
    for (u32 i = 0; i < MeshBuffers.size(); ++i)
        MeshBuffers[i]->getMaterial().setFlag(flag, newvalue);
}

void SMesh::addMeshBuffer(IMeshBuffer* buf)
{
    if (!buf)
        return;
    buf->grab();
    MeshBuffers.push_back(buf);
}

void SMesh::recalculateBoundingBox()
{
    if (MeshBuffers.empty())
    {
        BoundingBox.reset(0, 0, 0);
        return;
    }
    // Seeded from a real box, since the zero box would pull the origin into the union.
    BoundingBox = MeshBuffers[0]->getBoundingBox();
    for (u32 i = 1; i < MeshBuffers.size(); ++i)
        BoundingBox.addInternalBox(MeshBuffers[i]->getBoundingBox());
}

} // namespace scene
} // namespace duz
