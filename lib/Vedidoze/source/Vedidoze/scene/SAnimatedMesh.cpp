/*
 * Keeps one mesh per frame and holds a reference on each from addMesh until destruction. Material
 * flags reach every frame, while buffer queries ask frame 0 alone.
 */
#include "scene/SAnimatedMesh.h"

namespace duz
{
namespace scene
{

SAnimatedMesh::SAnimatedMesh(IMesh* mesh, E_ANIMATED_MESH_TYPE type) : Type(type)
{
    addMesh(mesh);
    recalculateBoundingBox();
}

SAnimatedMesh::~SAnimatedMesh()
{
    for (u32 i = 0; i < Meshes.size(); ++i)
        Meshes[i]->drop();
}

IMesh* SAnimatedMesh::getMesh(s32 frame, s32, s32, s32)
{
    if (Meshes.empty())
        return nullptr;
    return Meshes[static_cast<u32>(frame)];
}

u32 SAnimatedMesh::getMeshBufferCount() const
{
    return Meshes.empty() ? 0 : Meshes[0]->getMeshBufferCount();
}

IMeshBuffer* SAnimatedMesh::getMeshBuffer(u32 nr) const
{
    return Meshes.empty() ? nullptr : Meshes[0]->getMeshBuffer(nr);
}

IMeshBuffer* SAnimatedMesh::getMeshBuffer(const video::SMaterial& material) const
{
    return Meshes.empty() ? nullptr : Meshes[0]->getMeshBuffer(material);
}

void SAnimatedMesh::setMaterialFlag(video::E_MATERIAL_FLAG flag, bool newvalue)
{
    for (u32 i = 0; i < Meshes.size(); ++i)
        Meshes[i]->setMaterialFlag(flag, newvalue);
}

void SAnimatedMesh::addMesh(IMesh* mesh)
{
    if (!mesh)
        return;
    // Each append takes its own reference, so a mesh added as two frames is grabbed twice and
    // dropped twice by the destructor.
    mesh->grab();
    Meshes.push_back(mesh);
}

void SAnimatedMesh::recalculateBoundingBox()
{
    Box.reset(0, 0, 0);
    if (Meshes.empty())
        return;
    // Starting from the first frame's box keeps the origin out: frames spanning 5 to 6 on x give 5
    // to 6, not 0 to 6.
    Box = Meshes[0]->getBoundingBox();
    for (u32 i = 1; i < Meshes.size(); ++i)
        Box.addInternalBox(Meshes[i]->getBoundingBox());
}

} // namespace scene
} // namespace duz
