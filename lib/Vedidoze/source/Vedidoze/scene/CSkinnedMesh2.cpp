/*
 * Deforms a private copy of a source mesh's first buffer on the processor, taking the pose from
 * scene nodes instead of animation keys. The setters take the source, skin and skeleton in any
 * order, and both getMesh and OnAnimate run skin(). That call refreshes the joint matrices, blends
 * each vertex from the untouched source positions into the copy, then shifts the box. Only
 * positions are written, so normals stay as they were copied.
 */
#include "scene/CSkinnedMesh2.h"

#include "core/DuzAlloc.h"
#include "scene/CMeshBuffer.h"
#include "scene/CSkin.h"
#include "scene/ISceneNode.h"

namespace duz
{
namespace scene
{

namespace
{

// A copy of the buffer as a CMeshBuffer of its own vertex type: material,
// vertices, indices and box.
template <class T>
IMeshBuffer* copySkinSourceBuffer(const IMeshBuffer* source)
{
    // T must match the source's vertex type, because getVertices() is cast to it unchecked;
    // setSource picks T by a switch on that type.
    CMeshBuffer<T>* copy = DUZ_NEW CMeshBuffer<T>();
    copy->Material = source->getMaterial();
    const T* vertices = static_cast<const T*>(source->getVertices());
    copy->Vertices.reallocate(source->getVertexCount());
    for (u32 i = 0; i < source->getVertexCount(); ++i)
        copy->Vertices.push_back(vertices[i]);
    copy->Indices.reallocate(source->getIndexCount());
    for (u32 i = 0; i < source->getIndexCount(); ++i)
    {
        if (source->getIndexType() == video::EIT_16BIT)
            copy->Indices.push_back(static_cast<const u16*>(source->getIndices())[i]);
        else
            copy->Indices.push_back(static_cast<u16>(static_cast<const u32*>(source->getIndices())[i]));
    }
    copy->BoundingBox = source->getBoundingBox();
    return copy;
}

} // namespace

CSkinnedMesh2::~CSkinnedMesh2()
{
    if (Source)
        Source->drop();
    if (Skin)
        Skin->drop();
    if (Skeleton)
        Skeleton->drop();
    if (MeshBuffer)
        MeshBuffer->drop();
}

void CSkinnedMesh2::setSkin(const CSkin* skin)
{
    // The new skin is grabbed before the old one is dropped, so passing the skin already held
    // can't release its last reference in between.
    if (skin)
        skin->grab();
    if (Skin)
        Skin->drop();
    Skin = skin;
    // Joint names come from the skin, so the node pointers must be looked up again; setSource
    // leaves the flag alone because the lookup doesn't use the source.
    PointerCacheDirty = true;
}

void CSkinnedMesh2::setSkeleton(const ISceneNode* skeleton)
{
    if (skeleton)
        skeleton->grab();
    if (Skeleton)
        Skeleton->drop();
    Skeleton = skeleton;
    PointerCacheDirty = true;
}

void CSkinnedMesh2::setSource(const IMesh* source)
{
    if (source)
        source->grab();
    if (Source)
        Source->drop();
    Source = source;
    if (MeshBuffer)
        MeshBuffer->drop();
    // Cleared before the early return below, so a null or empty source leaves no pointer to the
    // dropped copy.
    MeshBuffer = nullptr;
    const IMeshBuffer* first = Source ? Source->getMeshBuffer(0) : nullptr;
    if (!first)
        return;
    switch (first->getVertexType())
    {
    case video::EVT_2TCOORDS:
        MeshBuffer = copySkinSourceBuffer<video::S3DVertex2TCoords>(first);
        break;
    case video::EVT_TANGENTS:
        MeshBuffer = copySkinSourceBuffer<video::S3DVertexTangents>(first);
        break;
    default:
        MeshBuffer = copySkinSourceBuffer<video::S3DVertex>(first);
        break;
    }
}

void CSkinnedMesh2::prepareSkeletonMtxPtrCache()
{
    // Nodes are looked up by name only after setSkin or setSkeleton. Later calls read the matrices
    // through the stored pointers.
    if (!PointerCacheDirty)
        return;
    const u32 joints = Skin ? Skin->JointNames.size() : 0;
    JointMatrixPointers.set_used(joints);
    JointMatrices.set_used(joints);
    for (u32 i = 0; i < joints; ++i)
    {
        const ISceneNode* node = Skeleton ? Skeleton->getSceneNodeFromScopeID(Skin->JointNames[i].c_str()) : nullptr;
        JointMatrixPointers[i] = node ? &node->getAbsoluteTransformation() : nullptr;
    }
    PointerCacheDirty = false;
}

void CSkinnedMesh2::prepareSkeletonMtxCache()
{
    prepareSkeletonMtxPtrCache();
    for (u32 i = 0; i < JointMatrixPointers.size(); ++i)
    {
        const core::matrix4* node = JointMatrixPointers[i];
        // Entries skipped here keep stale contents in JointMatrices, so skin() must repeat both
        // tests before reading one.
        if (!node || i >= Skin->InverseBindMatrices.size())
            continue; // skipped by the skinning
        const core::matrix4& inverseBind = Skin->InverseBindMatrices[i];
        // The full product applies the inverse bind first, then the node's transform; when either
        // is known to be identity, the other is copied and the multiplication saved.
        if (node->getDefinitelyIdentityMatrix())
            JointMatrices[i] = inverseBind;
        else if (inverseBind.getDefinitelyIdentityMatrix())
            JointMatrices[i] = *node;
        else
            JointMatrices[i] = *node * inverseBind;
    }
}

void CSkinnedMesh2::skin()
{
    prepareSkeletonMtxCache();
    const IMeshBuffer* source = Source ? Source->getMeshBuffer(0) : nullptr;
    if (!source || !MeshBuffer || !Skin)
        return;
    const u32 vertices = source->getVertexCount() < MeshBuffer->getVertexCount() ? source->getVertexCount()
                                                                                   : MeshBuffer->getVertexCount();
    // Runs on across vertices, since the influences lie in one flat list. With counts {2, 1},
    // vertex 0 takes pairs 0 and 1 (entries 0 to 3) and vertex 1 takes pair 2 (entries 4 and 5).
    // It advances in the loop header so that a skipped pair still counts and later vertices stay
    // aligned.
    u32 pair = 0;
    for (u32 v = 0; v < vertices; ++v)
    {
        core::vector3df bindShape;
        // Reads the source, not the copy, so repeated calls don't pile one deformation on another.
        Skin->BindShapeMatrix.transformVect(bindShape, source->getPosition(v));
        const u32 influences = v < Skin->InfluenceCounts.size() ? Skin->InfluenceCounts[v] : 0;
        f32 sum = 0;
        core::vector3df accumulated(0, 0, 0);
        for (u32 k = 0; k < influences; ++k, ++pair)
        {
            // Pairs past the table, joints without a node and weights past
            // the table add nothing.
            if (2 * pair + 1 >= Skin->Influences.size())
                continue;
            const u32 joint = Skin->Influences[2 * pair];
            const u32 weightIndex = Skin->Influences[2 * pair + 1];
            if (joint >= JointMatrixPointers.size() || !JointMatrixPointers[joint] ||
                joint >= Skin->InverseBindMatrices.size() || weightIndex >= Skin->Weights.size())
                continue;
            const f32 w = Skin->Weights[weightIndex];
            if (w == 0)
                continue;
            core::vector3df moved;
            JointMatrices[joint].transformVect(moved, bindShape);
            // Sums only the weights actually applied, so the division below makes up for skipped
            // pairs: with 0.5 and 0.25 applied, the total is divided by 0.75.
            sum += w;
            accumulated += moved * w;
        }
        // A vertex no influence moves keeps its bind-shape position.
        if (sum == 0)
            MeshBuffer->getPosition(v) = bindShape;
        else if (sum == 1)
            MeshBuffer->getPosition(v) = accumulated;
        else
            MeshBuffer->getPosition(v) = accumulated / sum;
    }
    if (vertices == 0)
        return; // no vertex 0 to take an offset from
    // The box keeps the source's size and follows vertex 0. If that vertex goes from x = 1 to x =
    // 4, Offset.X is -3 and subtracting it moves both edges by +3.
    Offset = source->getPosition(0) - MeshBuffer->getPosition(0);
    BoundingBox = source->getBoundingBox();
    BoundingBox.MinEdge -= Offset;
    BoundingBox.MaxEdge -= Offset;
}

IMesh* CSkinnedMesh2::getMesh(s32, s32, s32, s32)
{
    // The frame arguments are ignored, as the pose comes from the skeleton's nodes at the time of
    // the call.
    skin();
    return this;
}

void CSkinnedMesh2::OnAnimate(u32)
{
    skin();
}

} // namespace scene
} // namespace duz
