/*
 * Builds a skeletal mesh and moves its vertices with its joints. Buffers, joints, weights and keys
 * are added first; finalize then repairs the joint tree, records the bind pose and computes the
 * matrices and the bounding box. A frame passes from keys to a position, scale and rotation per
 * joint, then to local matrices, to global matrices down the tree, and at last to the weighted
 * vertices. Those steps share state in the joints, and each expects the step before it to have
 * run. Scene nodes can take over the pose or receive it, matched to joints by index, and the keys
 * can be borrowed from another mesh.
 */
#include "scene/CSkinnedMesh.h"

#include "core/DuzAlloc.h"
#include "os/os.h"
#include "scene/CBoneSceneNode.h"
#include "scene/IAnimatedMeshSceneNode.h"

#include <cmath>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace duz
{
namespace scene
{

namespace
{

// Key values the clean-up takes for one: positions and scales within a
// millionth per component, rotations only when exactly equal.
bool skinKeyValuesEqual(const core::vector3df& a, const core::vector3df& b)
{
    return std::fabs(a.X - b.X) <= 0.000001f && std::fabs(a.Y - b.Y) <= 0.000001f &&
           std::fabs(a.Z - b.Z) <= 0.000001f;
}

bool skinKeyValuesEqual(const core::quaternion& a, const core::quaternion& b)
{
    return a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.W == b.W;
}

// One accessor name for the three key types, so that cleanSkinKeys can be a single template.
const core::vector3df& skinKeyValue(const ISkinnedMesh::SPositionKey& k) { return k.position; }
const core::vector3df& skinKeyValue(const ISkinnedMesh::SScaleKey& k) { return k.scale; }
const core::quaternion& skinKeyValue(const ISkinnedMesh::SRotationKey& k) { return k.rotation; }

// Cuts an array of plain records, compacted in place, to its first count
// (set_used destroys nothing it drops).
template <class T>
void keepFirst(core::array<T>& items, u32 count)
{
    static_assert(std::is_trivially_destructible<T>::value, "set_used leaves dropped records undestroyed");
    items.set_used(count);
}

// Redundant middle keys, keys out of order, then keys at frame 0 and at the
// last frame. Each pass keeps its survivors in place in one sweep: a file's
// thousands of equal or backward keys cost no more than reading them.
template <class Key>
void cleanSkinKeys(core::array<Key>& keys, f32 lastFrame)
{
    // A middle key goes when it equals the last key kept and the key after it.
    if (keys.size() >= 3)
    {
        // Works on the index of the last survivor. Equal values at frames 0, 1, 2 and another at 3
        // leave frames 0, 2 and 3: the end of a flat run has to stay, or the blend towards frame 3
        // would start at 0.
        u32 kept = 0;
        for (u32 i = 1; i < keys.size(); ++i)
        {
            // The bounds test also means that the final key is kept even when it repeats the value
            // before it.
            if (i + 1 < keys.size() && skinKeyValuesEqual(skinKeyValue(keys[kept]), skinKeyValue(keys[i])) &&
                skinKeyValuesEqual(skinKeyValue(keys[i]), skinKeyValue(keys[i + 1])))
                continue;
            keys[++kept] = keys[i];
        }
        keepFirst(keys, kept + 1);
    }
    // A key goes when it is not after the last key kept.
    if (keys.size() >= 2)
    {
        // Equal frames count as out of order too, so of two keys at one frame the earlier entry
        // wins. Equal frames would otherwise give the blend in getFrameData a zero divisor.
        u32 kept = 0;
        for (u32 i = 1; i < keys.size(); ++i)
            if (keys[kept].frame < keys[i].frame)
                keys[++kept] = keys[i];
        keepFirst(keys, kept + 1);
    }
    if (keys.empty())
        return;
    // The first value is held back to frame 0, so a track starting at frame 5 shows its first pose
    // during frames 0 to 5.
    if (keys[0].frame != 0)
    {
        Key first = keys[0];
        first.frame = 0;
        keys.insert(first, 0);
    }
    // lastFrame is common to the whole mesh. A track ending at 20 in an animation of 50 frames
    // gets its last value again at 50, so that a lookup at 35 still finds a key.
    if (keys.getLast().frame != lastFrame)
    {
        Key last = keys.getLast();
        last.frame = lastFrame;
        keys.push_back(last);
    }
}

// The key found for frame: the hint when it still brackets the frame,
// else the first key at or after the frame; -1 when the frame lies after
// the last key.
template <class Key>
s32 findSkinKey(const core::array<Key>& keys, f32 frame, s32& hint)
{
    // The hint is the index found last time, which makes steady playback cheap. With keys at 0,
    // 10, 20 and hint 1, frame 7 returns 1 at once, frame 12 moves the hint to 2, and frame 3
    // returns 1 again.
    const s32 n = static_cast<s32>(keys.size());
    if (hint >= 0 && hint < n)
    {
        // Index 0 has no key before it to bracket with; such frames fall through to the scan,
        // which stops at its first entry.
        if (hint > 0 && keys[hint].frame >= frame && keys[hint - 1].frame < frame)
            return hint;
        if (hint + 1 < n && keys[hint + 1].frame >= frame && keys[hint].frame < frame)
            return ++hint;
    }
    // Reached after a jump, a loop back to the start or an unusable hint. If nothing is found the
    // hint keeps its old value.
    for (s32 i = 0; i < n; ++i)
    {
        if (keys[i].frame >= frame)
        {
            hint = i;
            return i;
        }
    }
    return -1;
}

// Whether the matrix is the identity, by its flag or within a millionth per
// entry (which then sets the flag).
bool skinMatrixIsIdentity(core::matrix4& m)
{
    if (m.getDefinitelyIdentityMatrix())
        return true;
    for (s32 i = 0; i < 16; ++i)
    {
        // The diagonal of a 4x4 matrix lies at entries 0, 5, 10 and 15, the multiples of five.
        const f32 want = (i % 5 == 0) ? 1.0f : 0.0f;
        // Read through a const reference because the writing operator would clear the identity
        // flag.
        if (std::fabs(static_cast<const core::matrix4&>(m)[i] - want) > 0.000001f)
            return false;
    }
    m.makeIdentity();
    return true;
}

// The rotation of the quaternion with a translation, flag cleared.
core::matrix4 skinPoseMatrix(const core::quaternion& rotation, const core::vector3df& position)
{
    // SkinJoint leaves out a factor whose flag says identity, so a flag surviving from an
    // unrotated quaternion would lose the translation set here.
    core::matrix4 m = rotation.getMatrix();
    m.setTranslation(position);
    m[0] = m[0]; // writing access clears the identity flag
    return m;
}

} // namespace

// Skinning writes through SkinningBuffers, which starts out as the mesh's own buffer list.
CSkinnedMesh::CSkinnedMesh() : SkinningBuffers(&LocalBuffers) {}

// Joints are plain heap objects owned through AllJoints; Children and RootJoints hold borrowed
// pointers to them. Buffers and the mesh borrowed from are reference counted, so they are dropped
// instead.
CSkinnedMesh::~CSkinnedMesh()
{
    for (u32 i = 0; i < AllJoints.size(); ++i)
        delete AllJoints[i];
    for (u32 i = 0; i < LocalBuffers.size(); ++i)
        if (LocalBuffers[i])
            LocalBuffers[i]->drop();
    releaseBorrowedAnimation();
}

// The joints' UseAnimationFrom pointers are not touched. They may point into the mesh given up
// here, so a caller that lives on must set them anew, as useAnimationFrom does.
void CSkinnedMesh::releaseBorrowedAnimation()
{
    if (AnimationOwner)
        AnimationOwner->drop();
    AnimationOwner = nullptr;
}

// ---- buffers and queries ----

IMeshBuffer* CSkinnedMesh::getMeshBuffer(u32 nr) const
{
    return nr < LocalBuffers.size() ? LocalBuffers[nr] : nullptr;
}

// The first buffer with an equal material is returned, or null when there is none.
IMeshBuffer* CSkinnedMesh::getMeshBuffer(const video::SMaterial& material) const
{
    for (u32 i = 0; i < LocalBuffers.size(); ++i)
        if (LocalBuffers[i]->getMaterial() == material)
            return LocalBuffers[i];
    return nullptr;
}

void CSkinnedMesh::setMaterialFlag(video::E_MATERIAL_FLAG flag, bool newvalue)
{
    for (u32 i = 0; i < LocalBuffers.size(); ++i)
        LocalBuffers[i]->Material.setFlag(flag, newvalue);
}

const c8* CSkinnedMesh::getJointName(u32 number) const
{
    return number < AllJoints.size() ? AllJoints[number]->Name.c_str() : nullptr;
}

// The result is the index into AllJoints, the same number that pairs joints with bone nodes. The
// first of several equal names wins; a null or unknown name gives -1.
s32 CSkinnedMesh::getJointNumber(const c8* name) const
{
    if (!name)
        return -1;
    for (u32 i = 0; i < AllJoints.size(); ++i)
        if (AllJoints[i]->Name == name)
            return static_cast<s32>(i);
    return -1;
}

// ---- building ----

SSkinMeshBuffer* CSkinnedMesh::createBuffer()
{
    // The creation reference stays in LocalBuffers and is dropped by the destructor. The returned
    // pointer is for filling the buffer and brings no reference of its own.
    SSkinMeshBuffer* buffer = DUZ_NEW SSkinMeshBuffer();
    LocalBuffers.push_back(buffer);
    return buffer;
}

// The parent is recorded only as an entry in its Children. Which joints are roots is worked out
// later by finalize, so a joint created without a parent may still be linked by hand before that.
ISkinnedMesh::SJoint* CSkinnedMesh::createJoint(SJoint* parent)
{
    SJoint* joint = new SJoint();
    AllJoints.push_back(joint);
    if (parent)
        parent->Children.push_back(joint);
    return joint;
}

// The pointer leads into the joint's weight array, so fill the record before creating the next
// one: growing the array can move it. The same holds for the three key creators below.
ISkinnedMesh::SVertexWeight* CSkinnedMesh::createWeight(SJoint* joint)
{
    if (!joint)
        return nullptr;
    joint->Weights.push_back(SVertexWeight());
    return &joint->Weights.getLast();
}

// Keys should be added in rising frame order, since finalize drops a key that does not come after
// the last one kept.
ISkinnedMesh::SPositionKey* CSkinnedMesh::createPositionKey(SJoint* joint)
{
    if (!joint)
        return nullptr;
    joint->PositionKeys.push_back(SPositionKey());
    return &joint->PositionKeys.getLast();
}

ISkinnedMesh::SScaleKey* CSkinnedMesh::createScaleKey(SJoint* joint)
{
    if (!joint)
        return nullptr;
    joint->ScaleKeys.push_back(SScaleKey());
    return &joint->ScaleKeys.getLast();
}

ISkinnedMesh::SRotationKey* CSkinnedMesh::createRotationKey(SJoint* joint)
{
    if (!joint)
        return nullptr;
    joint->RotationKeys.push_back(SRotationKey());
    return &joint->RotationKeys.getLast();
}

// ---- finalisation ----

core::array<s32> CSkinnedMesh::breakBadJointLinks()
{
    // Parents assigned so far, by joint index; the links kept always form a
    // forest. A file can hold tens of thousands of joints, nested as deep as
    // it likes, so nothing here walks the joints or a chain of parents per
    // link: joints are found by address, and each tree of kept links is one
    // set of a union-find that knows the tree's root.
    const u32 count = AllJoints.size();
    // Holds -1 for a joint without a parent. finalize turns those entries into RootJoints.
    core::array<s32> parentOf;
    parentOf.set_used(count);
    std::unordered_map<const SJoint*, u32> indexOf;
    indexOf.reserve(count);
    // treeRoot is valid only at a set's leader. The leader is whatever joint the union by size
    // picked, often not the topmost joint, which is why the root needs an array of its own.
    std::vector<u32> leader(count), setSize(count, 1), treeRoot(count);
    for (u32 i = 0; i < count; ++i)
    {
        parentOf[i] = -1;
        indexOf.emplace(AllJoints[i], i); // a joint listed twice is its first entry
        leader[i] = treeRoot[i] = i;
    }
    const auto findSet = [&leader](u32 i) {
        while (leader[i] != i)
        {
            // Halves the path while walking it, so later searches from the same joints are
            // shorter.
            leader[i] = leader[leader[i]];
            i = leader[i];
        }
        return i;
    };
    // Parents are taken in list order and the first to claim a child keeps it. Surviving links are
    // compacted to the front of the same array.
    for (u32 p = 0; p < count; ++p)
    {
        core::array<SJoint*>& children = AllJoints[p]->Children;
        u32 kept = 0;
        for (u32 c = 0; c < children.size(); ++c)
        {
            const auto found = indexOf.find(children[c]);
            const s32 child = found == indexOf.end() ? -1 : static_cast<s32>(found->second);
            // A joint without a parent is its tree's root: the link closes
            // a cycle when that root is the parent's own.
            const bool closesCycle =
                child == static_cast<s32>(p) ||
                (child >= 0 && parentOf[static_cast<u32>(child)] == -1 &&
                 treeRoot[findSet(p)] == static_cast<u32>(child));
            // The tests run in this order because parentOf may be indexed only once child is known
            // not to be negative.
            if (child < 0 || closesCycle || parentOf[static_cast<u32>(child)] != -1)
            {
                os::Printer::log(child < 0 ? "Skinned Mesh: Joint child is no joint of the mesh, link dropped"
                                 : closesCycle ? "Skinned Mesh: Joint would be its own ancestor, link dropped"
                                               : "Skinned Mesh: Joint has a second parent, link dropped",
                                 AllJoints[p]->Name.c_str(), ELL_WARNING);
                continue;
            }
            parentOf[static_cast<u32>(child)] = static_cast<s32>(p);
            u32 upper = findSet(p), lower = findSet(static_cast<u32>(child));
            // Taken before the swap, because the parent's tree keeps its root whichever set is
            // larger. When a lone joint P gets a child heading a set of three, the larger set's
            // leader leads all four, but treeRoot must become P.
            const u32 root = treeRoot[upper];
            if (setSize[upper] < setSize[lower])
                std::swap(upper, lower);
            leader[lower] = upper;
            setSize[upper] += setSize[lower];
            treeRoot[upper] = root;
            children[kept++] = children[c];
        }
        keepFirst(children, kept);
    }
    // The trees are walked by recursion (matrices, skinning, the joints'
    // scene nodes), so a chain deeper than that is cut: the joint past the
    // limit starts a tree of its own.
    std::vector<u32> depth(count, 0), open;
    for (u32 i = 0; i < count; ++i)
        if (parentOf[i] == -1 && indexOf[AllJoints[i]] == i)
        {
            depth[i] = 1;
            open.push_back(i);
        }
    // The kept links form a forest, so this walk with its own stack ends and needs no recursion,
    // however deep the tree is.
    while (!open.empty())
    {
        const u32 p = open.back();
        open.pop_back();
        core::array<SJoint*>& children = AllJoints[p]->Children;
        u32 kept = 0;
        for (u32 c = 0; c < children.size(); ++c)
        {
            const u32 child = indexOf[children[c]];
            // Pushed before the depth test, so a child cut loose is still visited, now as a root,
            // and its own descendants are measured from there.
            open.push_back(child);
            // Roots have depth 1, so a joint at depth kMaxJointDepth is the last one allowed and
            // keeps no children.
            if (depth[p] >= kMaxJointDepth)
            {
                os::Printer::log("Skinned Mesh: Joint nested too deep, link dropped", AllJoints[p]->Name.c_str(),
                                 ELL_WARNING);
                parentOf[child] = -1;
                depth[child] = 1;
                continue;
            }
            depth[child] = depth[p] + 1;
            children[kept++] = children[c];
        }
        keepFirst(children, kept);
    }
    // Entries past the first of a joint listed twice follow the first.
    for (u32 i = 0; i < count; ++i)
        parentOf[i] = parentOf[indexOf[AllJoints[i]]];
    return parentOf;
}

// Call once, after everything has been added: RootJoints and Vertices_Moved are appended to
// without being cleared. The order inside matters. Links are repaired before anything recurses
// through them, and checkForAnimation needs the animation sources and the moved flags.
void CSkinnedMesh::finalize()
{
    // Marks that no frame has been applied, so the next animateMesh does not take its early way
    // out.
    LastAnimatedFrame = -1;

    for (u32 i = 0; i < LocalBuffers.size(); ++i)
        LocalBuffers[i]->recalculateBoundingBox();

    if (AllJoints.size())
    {
        const core::array<s32> parentOf = breakBadJointLinks();
        for (u32 j = 0; j < AllJoints.size(); ++j)
            if (parentOf[j] == -1)
                RootJoints.push_back(AllJoints[j]);
        // Each joint plays its own keys until useAnimationFrom points it elsewhere.
        for (u32 j = 0; j < AllJoints.size(); ++j)
            AllJoints[j]->UseAnimationFrom = AllJoints[j];
    }

    // One flag per vertex, telling whether skinning has written it in the current pass. The
    // weights later keep pointers to these flags, so the arrays must have their final size before
    // checkForAnimation runs.
    for (u32 b = 0; b < LocalBuffers.size(); ++b)
    {
        core::array<bool> moved;
        moved.set_used(LocalBuffers[b]->getVertexCount());
        for (u32 v = 0; v < moved.size(); ++v)
            moved[v] = false;
        Vertices_Moved.push_back(moved);
    }

    // Has to come before the key clean-up, which pads the tracks to the AnimationFrames found
    // here.
    checkForAnimation();

    if (HasAnimation)
    {
        for (u32 j = 0; j < AllJoints.size(); ++j)
        {
            cleanSkinKeys(AllJoints[j]->PositionKeys, AnimationFrames);
            cleanSkinKeys(AllJoints[j]->ScaleKeys, AnimationFrames);
            cleanSkinKeys(AllJoints[j]->RotationKeys, AnimationFrames);
        }
    }

    calculateGlobalMatrices(nullptr, nullptr);
    placeAttachedBuffers();

    if (LocalBuffers.empty())
        BoundingBox.reset(0, 0, 0);
    else
    {
        // Each box is taken through its buffer's Transformation, which placeAttachedBuffers has
        // just set for buffers hanging on a joint.
        for (u32 b = 0; b < LocalBuffers.size(); ++b)
        {
            core::aabbox3d<f32> box = LocalBuffers[b]->BoundingBox;
            LocalBuffers[b]->Transformation.transformBoxEx(box);
            if (b == 0)
                BoundingBox = box;
            else
                BoundingBox.addInternalBox(box);
        }
        // Adds a twentieth of the size on both sides, so an extent of 0 to 100 becomes -5 to 105.
        // skinMesh does not recompute this box, and the margin leaves some room for movement.
        const core::vector3df d = (BoundingBox.MaxEdge - BoundingBox.MinEdge) * 0.05f;
        BoundingBox.MinEdge -= d;
        BoundingBox.MaxEdge += d;
    }
}

// Expects up-to-date GlobalAnimatedMatrix values. A buffer named by several joints ends with the
// matrix of the last of them in AllJoints.
void CSkinnedMesh::placeAttachedBuffers()
{
    for (u32 j = 0; j < AllJoints.size(); ++j)
    {
        const SJoint* joint = AllJoints[j];
        for (u32 a = 0; a < joint->AttachedMeshes.size(); ++a)
        {
            // An index naming no buffer is ignored.
            const u32 index = joint->AttachedMeshes[a];
            if (index < SkinningBuffers->size())
                (*SkinningBuffers)[index]->Transformation = joint->GlobalAnimatedMatrix;
        }
    }
}

// Two null arguments start the walk at the roots; a null joint with a parent does nothing. A joint
// is finished before its children because they multiply by its global matrix.
void CSkinnedMesh::calculateGlobalMatrices(SJoint* joint, SJoint* parentJoint)
{
    if (!joint)
    {
        if (parentJoint)
            return;
        for (u32 i = 0; i < RootJoints.size(); ++i)
            calculateGlobalMatrices(RootJoints[i], nullptr);
        return;
    }
    if (parentJoint)
        joint->GlobalMatrix = parentJoint->GlobalMatrix * joint->LocalMatrix;
    else
        joint->GlobalMatrix = joint->LocalMatrix;
    // The animated matrices start as the bind pose, so the mesh can be placed and drawn before any
    // frame is applied.
    joint->LocalAnimatedMatrix = joint->LocalMatrix;
    joint->GlobalAnimatedMatrix = joint->GlobalMatrix;
    // Identity stands for "not supplied". Any other inverse bind matrix was filled in beforehand
    // and is kept; otherwise it is derived from the bind pose, so that the unmoved joint times its
    // inverse gives identity and leaves its vertices in place.
    if (skinMatrixIsIdentity(joint->GlobalInversedMatrix))
    {
        joint->GlobalInversedMatrix = joint->GlobalMatrix;
        joint->GlobalInversedMatrix.makeInverse();
    }
    for (u32 c = 0; c < joint->Children.size(); ++c)
        calculateGlobalMatrices(joint->Children[c], joint);
}

// Run by finalize and again whenever the animation source changes. It settles HasAnimation and the
// length, and on the first run that finds animation it prepares the weights.
void CSkinnedMesh::checkForAnimation()
{
    HasAnimation = false;
    for (u32 j = 0; j < AllJoints.size() && !HasAnimation; ++j)
    {
        const SJoint* source = AllJoints[j]->UseAnimationFrom;
        if (source && (source->PositionKeys.size() || source->ScaleKeys.size() || source->RotationKeys.size()))
            HasAnimation = true;
    }
    // Weights without keys count as animation too, because bone nodes can move the joints through
    // transferJointsToMesh.
    for (u32 j = 0; j < AllJoints.size() && !HasAnimation; ++j)
        if (AllJoints[j]->Weights.size())
            HasAnimation = true;
    if (AllJoints.empty())
        return;

    if (HasAnimation)
    {
        // The length is the highest final key frame of all tracks. It starts from zero so that a
        // shorter borrowed animation can reduce it.
        AnimationFrames = 0;
        for (u32 j = 0; j < AllJoints.size(); ++j)
        {
            const SJoint* source = AllJoints[j]->UseAnimationFrom;
            // Null for a joint that found no partner in the mesh borrowed from.
            if (!source)
                continue;
            if (source->PositionKeys.size() && source->PositionKeys.getLast().frame > AnimationFrames)
                AnimationFrames = source->PositionKeys.getLast().frame;
            if (source->ScaleKeys.size() && source->ScaleKeys.getLast().frame > AnimationFrames)
                AnimationFrames = source->ScaleKeys.getLast().frame;
            if (source->RotationKeys.size() && source->RotationKeys.getLast().frame > AnimationFrames)
                AnimationFrames = source->RotationKeys.getLast().frame;
        }
    }

    // Must happen only once, while the buffers still hold the bind pose. A second run after
    // skinning would record animated positions as StaticPos and deform the mesh from there.
    if (HasAnimation && !PreparedForSkinning)
    {
        PreparedForSkinning = true;
        // A weight naming no vertex is removed: repairing it to vertex 0 of
        // buffer 0 would reach outside a mesh that has no such vertex.
        for (u32 j = 0; j < AllJoints.size(); ++j)
        {
            core::array<SVertexWeight>& weights = AllJoints[j]->Weights;
            u32 kept = 0;
            for (u32 w = 0; w < weights.size(); ++w)
            {
                // The buffer id is tested first because the vertex test uses it as an index.
                if (weights[w].buffer_id >= LocalBuffers.size())
                    os::Printer::log("Skinned Mesh: Weight buffer id too large", ELL_WARNING);
                else if (weights[w].vertex_id >= LocalBuffers[weights[w].buffer_id]->getVertexCount())
                    os::Printer::log("Skinned Mesh: Weight vertex id too large", ELL_WARNING);
                else
                    weights[kept++] = weights[w];
            }
            keepFirst(weights, kept);
        }
        for (u32 b = 0; b < Vertices_Moved.size(); ++b)
            for (u32 v = 0; v < Vertices_Moved[b].size(); ++v)
                Vertices_Moved[b][v] = false;
        for (u32 j = 0; j < AllJoints.size(); ++j)
        {
            core::array<SVertexWeight>& weights = AllJoints[j]->Weights;
            for (u32 w = 0; w < weights.size(); ++w)
            {
                SVertexWeight& weight = weights[w];
                // Joints sharing a vertex share this flag, which is how SkinJoint tells the first
                // influence on a vertex from the later ones.
                weight.Moved = &Vertices_Moved[weight.buffer_id][weight.vertex_id];
                const video::S3DVertex* vertex = LocalBuffers[weight.buffer_id]->getVertex(weight.vertex_id);
                weight.StaticPos = vertex->Pos;
                weight.StaticNormal = vertex->Normal;
            }
        }
        normalizeWeights();
    }
}

// Makes the strengths on each vertex add up to one, in two sweeps because the total is known only
// after all joints have been read. Strengths 0.5 and 1.5 give a total of 2 and become 0.25 and
// 0.75. Buffer and vertex ids must already be checked.
void CSkinnedMesh::normalizeWeights()
{
    core::array<core::array<f32>> totals;
    for (u32 b = 0; b < LocalBuffers.size(); ++b)
    {
        core::array<f32> sums;
        sums.set_used(LocalBuffers[b]->getVertexCount());
        for (u32 v = 0; v < sums.size(); ++v)
            sums[v] = 0;
        totals.push_back(sums);
    }
    for (u32 j = 0; j < AllJoints.size(); ++j)
    {
        core::array<SVertexWeight>& weights = AllJoints[j]->Weights;
        u32 kept = 0;
        for (u32 w = 0; w < weights.size(); ++w)
        {
            // Dropping these keeps them out of the totals, so a vertex with any weight left has a
            // total above zero.
            if (weights[w].strength <= 0)
                continue;
            totals[weights[w].buffer_id][weights[w].vertex_id] += weights[w].strength;
            weights[kept++] = weights[w];
        }
        keepFirst(weights, kept);
    }
    for (u32 j = 0; j < AllJoints.size(); ++j)
    {
        core::array<SVertexWeight>& weights = AllJoints[j]->Weights;
        for (u32 w = 0; w < weights.size(); ++w)
        {
            const f32 total = totals[weights[w].buffer_id][weights[w].vertex_id];
            if (total != 0 && total != 1)
                weights[w].strength /= total;
        }
    }
}

// Chooses who moves the vertices. When switched on, skinMesh stops after the matrices, so the
// buffers must hold the bind pose and not the last animated one. When switched off, nothing is
// restored, since the next skinMesh writes the weighted vertices afresh.
bool CSkinnedMesh::setHardwareSkinning(bool on)
{
    if (HardwareSkinning == on)
        return on;
    if (on)
    {
        // The buffers go back to the bind pose.
        for (u32 j = 0; j < AllJoints.size(); ++j)
        {
            const core::array<SVertexWeight>& weights = AllJoints[j]->Weights;
            for (u32 w = 0; w < weights.size(); ++w)
            {
                const SVertexWeight& weight = weights[w];
                if (weight.buffer_id >= LocalBuffers.size() ||
                    weight.vertex_id >= LocalBuffers[weight.buffer_id]->getVertexCount())
                    continue;
                video::S3DVertex* vertex = LocalBuffers[weight.buffer_id]->getVertex(weight.vertex_id);
                vertex->Pos = weight.StaticPos;
                vertex->Normal = weight.StaticNormal;
            }
        }
    }
    HardwareSkinning = on;
    return on;
}

// ---- animation ----

IMesh* CSkinnedMesh::getMesh(s32 frame, s32, s32, s32)
{
    // Frame -1 asks for the mesh as it stands. For other frames the same object is returned after
    // being animated in place, so a later call changes what an earlier caller is holding.
    if (frame == -1)
        return this;
    animateMesh(static_cast<f32>(frame), 1.0f);
    // animateMesh returns early when the frame was the last one applied, so the local matrices are
    // rebuilt here in any case.
    buildAll_LocalAnimatedMatrices();
    buildAll_GlobalAnimatedMatrices(nullptr, nullptr);
    skinMesh();
    return this;
}

// Reads the joint's source track at a frame. The outputs keep what the caller put in when there is
// no source, no key of that kind or no key at or after the frame, so they must be initialised
// beforehand.
void CSkinnedMesh::getFrameData(f32 frame, SJoint* joint, core::vector3df& position, s32& positionHint,
                                core::vector3df& scale, s32& scaleHint, core::quaternion& rotation,
                                s32& rotationHint)
{
    const SJoint* source = joint ? joint->UseAnimationFrom : nullptr;
    if (!source)
        return;

    const auto blendVectors = [frame](const core::vector3df& a, f32 aFrame, const core::vector3df& b, f32 bFrame) {
        // Here a is the key at or after the frame and b the one before it, so both distances are
        // zero or negative and their ratio is not. With a at 10, b at 0 and frame 4 they are -6
        // and -4, and the result lies 0.6 of the way from a to b. The sum cannot be zero because b
        // lies strictly before the frame.
        const f32 d1 = frame - aFrame;
        const f32 d2 = bFrame - frame;
        return a + ((b - a) * (1.0f / (d1 + d2))) * d1;
    };

    if (source->PositionKeys.size())
    {
        const s32 i = findSkinKey(source->PositionKeys, frame, positionHint);
        if (i >= 0)
        {
            const SPositionKey& a = source->PositionKeys[static_cast<u32>(i)];
            // Index 0 has no earlier key to blend with. Constant mode takes the key at or after
            // the frame as it is.
            if (InterpolationMode == EIM_CONSTANT || i == 0)
                position = a.position;
            else if (InterpolationMode == EIM_LINEAR)
            {
                const SPositionKey& b = source->PositionKeys[static_cast<u32>(i - 1)];
                position = blendVectors(a.position, a.frame, b.position, b.frame);
            }
        }
    }
    if (source->ScaleKeys.size())
    {
        const s32 i = findSkinKey(source->ScaleKeys, frame, scaleHint);
        if (i >= 0)
        {
            const SScaleKey& a = source->ScaleKeys[static_cast<u32>(i)];
            if (InterpolationMode == EIM_CONSTANT || i == 0)
                scale = a.scale;
            else if (InterpolationMode == EIM_LINEAR)
            {
                const SScaleKey& b = source->ScaleKeys[static_cast<u32>(i - 1)];
                scale = blendVectors(a.scale, a.frame, b.scale, b.frame);
            }
        }
    }
    if (source->RotationKeys.size())
    {
        const s32 i = findSkinKey(source->RotationKeys, frame, rotationHint);
        if (i >= 0)
        {
            const SRotationKey& a = source->RotationKeys[static_cast<u32>(i)];
            if (InterpolationMode == EIM_CONSTANT || i == 0)
                rotation = a.rotation;
            else if (InterpolationMode == EIM_LINEAR)
            {
                const SRotationKey& b = source->RotationKeys[static_cast<u32>(i - 1)];
                const f32 d1 = frame - a.frame;
                const f32 d2 = b.frame - frame;
                // The same fraction as for vectors, measured from the later key towards the
                // earlier one.
                rotation.slerp(a.rotation, b.rotation, d1 / (d1 + d2));
            }
        }
    }
}

// Evaluates every joint at a frame and mixes the result into the pose it has now. Asking again for
// the last frame does nothing, whatever the blend.
void CSkinnedMesh::animateMesh(f32 frame, f32 blend)
{
    if (!HasAnimation || LastAnimatedFrame == frame)
        return;
    LastAnimatedFrame = frame;
    if (blend <= 0)
        return;
    for (u32 j = 0; j < AllJoints.size(); ++j)
    {
        SJoint* joint = AllJoints[j];
        // The present pose is the starting point of the blend and also the default for values
        // getFrameData leaves alone.
        const core::vector3df oldPosition = joint->Animatedposition;
        const core::vector3df oldScale = joint->Animatedscale;
        const core::quaternion oldRotation = joint->Animatedrotation;
        core::vector3df position = oldPosition;
        core::vector3df scale = oldScale;
        core::quaternion rotation = oldRotation;
        getFrameData(frame, joint, position, joint->positionHint, scale, joint->scaleHint, rotation,
                     joint->rotationHint);
        if (blend == 1.0f)
        {
            joint->Animatedposition = position;
            joint->Animatedscale = scale;
            joint->Animatedrotation = rotation;
        }
        else
        {
            // With an old X of 2, a new one of 6 and a blend of 0.25 the joint moves to 3.
            // Repeated calls with new frames therefore approach the animation step by step.
            joint->Animatedposition = oldPosition + (position - oldPosition) * blend;
            joint->Animatedscale = oldScale + (scale - oldScale) * blend;
            joint->Animatedrotation.slerp(oldRotation, rotation, blend);
        }
    }
    buildAll_LocalAnimatedMatrices();
}

// Turns the animated position, scale and rotation into one matrix per joint. A joint whose source
// has no keys falls back to its bind-pose LocalMatrix.
void CSkinnedMesh::buildAll_LocalAnimatedMatrices()
{
    for (u32 j = 0; j < AllJoints.size(); ++j)
    {
        SJoint* joint = AllJoints[j];
        const SJoint* source = joint->UseAnimationFrom;
        if (source && (source->PositionKeys.size() || source->ScaleKeys.size() || source->RotationKeys.size()))
        {
            // Keys are relative to the parent, so a global setting left by a bone node must not
            // survive.
            joint->GlobalSkinningSpace = false;
            joint->LocalAnimatedMatrix = skinPoseMatrix(joint->Animatedrotation, joint->Animatedposition);
            if (joint->ScaleKeys.size())
            {
                core::matrix4& m = joint->LocalAnimatedMatrix;
                // Multiplies the three basis vectors and leaves the translation alone, so the
                // scale acts in the joint's own axes before rotation and does not shift its
                // position.
                for (u32 k = 0; k < 3; ++k)
                {
                    m[k] *= joint->Animatedscale.X;
                    m[4 + k] *= joint->Animatedscale.Y;
                    m[8 + k] *= joint->Animatedscale.Z;
                }
            }
        }
        else
            joint->LocalAnimatedMatrix = joint->LocalMatrix;
    }
}

// A null joint starts the walk at the roots. Parents are finished first because each child
// multiplies by its parent's result.
void CSkinnedMesh::buildAll_GlobalAnimatedMatrices(SJoint* joint, SJoint* parentJoint)
{
    if (!joint)
    {
        for (u32 i = 0; i < RootJoints.size(); ++i)
            buildAll_GlobalAnimatedMatrices(RootJoints[i], nullptr);
        return;
    }
    // In global skinning space the local matrix is already relative to the mesh, so applying the
    // parent would count its movement twice.
    if (!parentJoint || joint->GlobalSkinningSpace)
        joint->GlobalAnimatedMatrix = joint->LocalAnimatedMatrix;
    else
        joint->GlobalAnimatedMatrix = parentJoint->GlobalAnimatedMatrix * joint->LocalAnimatedMatrix;
    for (u32 c = 0; c < joint->Children.size(); ++c)
        buildAll_GlobalAnimatedMatrices(joint->Children[c], joint);
}

// Expects current local matrices, from animateMesh or from bone nodes, and carries them through to
// the vertices.
void CSkinnedMesh::skinMesh()
{
    if (!HasAnimation)
        return;
    buildAll_GlobalAnimatedMatrices(nullptr, nullptr);
    // With hardware skinning the joint matrices are the result, and the buffers stay in the bind
    // pose.
    if (HardwareSkinning)
        return;
    placeAttachedBuffers();
    // Cleared before each pass; a flag left set would make the first influence add to last frame's
    // position.
    for (u32 b = 0; b < Vertices_Moved.size(); ++b)
        for (u32 v = 0; v < Vertices_Moved[b].size(); ++v)
            Vertices_Moved[b][v] = false;
    for (u32 i = 0; i < RootJoints.size(); ++i)
        SkinJoint(RootJoints[i], nullptr);
    for (u32 b = 0; b < SkinningBuffers->size(); ++b)
        (*SkinningBuffers)[b]->setDirty(EBT_VERTEX);
}

void CSkinnedMesh::SkinJoint(SJoint* joint, SJoint*)
{
    if (joint->Weights.size())
    {
        // Takes a bind-pose vertex into the joint's space by the inverse bind matrix and back out
        // by the animated one. The flagged identities only save a multiplication.
        core::matrix4 pull;
        if (joint->GlobalAnimatedMatrix.getDefinitelyIdentityMatrix())
            pull = joint->GlobalInversedMatrix;
        else if (joint->GlobalInversedMatrix.getDefinitelyIdentityMatrix())
            pull = joint->GlobalAnimatedMatrix;
        else
            pull = joint->GlobalAnimatedMatrix * joint->GlobalInversedMatrix;

        for (u32 w = 0; w < joint->Weights.size(); ++w)
        {
            SVertexWeight& weight = joint->Weights[w];
            // Influences below one percent are left out. Moved is null for a weight that was never
            // prepared.
            if (weight.strength < 0.01f || !weight.Moved || weight.buffer_id >= SkinningBuffers->size())
                continue;
            SSkinMeshBuffer* buffer = (*SkinningBuffers)[weight.buffer_id];
            if (weight.vertex_id >= buffer->getVertexCount())
                continue;
            // Always computed from the stored bind pose, not from the buffer, so errors do not
            // pile up from frame to frame.
            core::vector3df movedPosition;
            pull.transformVect(movedPosition, weight.StaticPos);
            core::vector3df movedNormal;
            if (AnimateNormals)
                pull.rotateVect(movedNormal, weight.StaticNormal);
            video::S3DVertex* vertex = buffer->getVertex(weight.vertex_id);
            // The first influence overwrites the old vertex and the others add to it. Strength
            // 0.75 at X 4 and 0.25 at X 8 give 3, then 3 + 2 = 5. Which joint comes first makes no
            // difference to the sum.
            if (!*weight.Moved)
            {
                *weight.Moved = true;
                vertex->Pos = movedPosition * weight.strength;
                if (AnimateNormals)
                    vertex->Normal = movedNormal * weight.strength;
            }
            else
            {
                vertex->Pos += movedPosition * weight.strength;
                if (AnimateNormals)
                    vertex->Normal += movedNormal * weight.strength;
            }
        }
    }
    for (u32 c = 0; c < joint->Children.size(); ++c)
        SkinJoint(joint->Children[c], joint);
}

// Links each joint to the joint of the same name in the other mesh, and returns true only when all
// of them found one. A null mesh unlinks every joint.
bool CSkinnedMesh::useAnimationFrom(const ISkinnedMesh* mesh)
{
    // The other mesh is held before the one borrowed from so far goes, in
    // case they are the same; a mesh borrowing from itself holds nothing
    // (it would never be freed).
    const ISkinnedMesh* owner = mesh != this ? mesh : nullptr;
    if (owner)
        owner->grab();
    releaseBorrowedAnimation();
    AnimationOwner = owner;

    bool unmatched = false;
    for (u32 i = 0; i < AllJoints.size(); ++i)
    {
        SJoint* joint = AllJoints[i];
        joint->UseAnimationFrom = nullptr;
        // An empty name is not matched, since it would pair unrelated unnamed joints.
        if (joint->Name.size() == 0 || !mesh)
        {
            unmatched = true;
            continue;
        }
        const core::array<SJoint*>& others = mesh->getAllJoints();
        // The search runs to the end, so the last of several equal names is the one used.
        for (u32 j = 0; j < others.size(); ++j)
            if (joint->Name == others[j]->Name)
                joint->UseAnimationFrom = others[j];
        if (!joint->UseAnimationFrom)
            unmatched = true;
    }
    // The new sources can change both whether there is animation and how long it is.
    checkForAnimation();
    return !unmatched;
}

// ---- bone nodes ----

void CSkinnedMesh::createJoints(core::array<IBoneSceneNode*>& jointChildSceneNodes,
                                IAnimatedMeshSceneNode* animatedMeshSceneNode, ISceneManager* sceneManager)
{
    // The array may already hold nodes, so joint i belongs to entry first + i.
    const u32 first = jointChildSceneNodes.size();
    // All nodes are made before any is attached, because a joint's parent may come later in
    // AllJoints.
    for (u32 i = 0; i < AllJoints.size(); ++i)
        jointChildSceneNodes.push_back(
            DUZ_NEW CBoneSceneNode(nullptr, sceneManager, 0, i, AllJoints[i]->Name.c_str()));

    for (u32 i = 0; i < AllJoints.size(); ++i)
    {
        const SJoint* joint = AllJoints[i];
        // A joint that no other joint lists as a child hangs directly under the animated node.
        ISceneNode* parent = animatedMeshSceneNode;
        for (u32 j = 0; j < AllJoints.size(); ++j)
        {
            if (j == i)
                continue;
            bool found = false;
            for (u32 c = 0; c < AllJoints[j]->Children.size() && !found; ++c)
                found = AllJoints[j]->Children[c] == joint;
            if (found)
            {
                parent = jointChildSceneNodes[first + j];
                break;
            }
        }
        IBoneSceneNode* node = jointChildSceneNodes[first + i];
        // Without a node to hang under, the creation reference stays with the
        // caller's array: dropping it would leave the array a dead node.
        if (!parent)
            continue;
        // The parent takes its own reference, so the creation one can go and the array is left
        // with a borrowed pointer.
        parent->addChild(node);
        node->drop();
    }
}

void CSkinnedMesh::transferJointsToMesh(const core::array<IBoneSceneNode*>& jointChildSceneNodes)
{
    // Nodes and joints are paired by index, as createJoints orders them when it starts with an
    // empty array. A shorter list or a null entry leaves the remaining joints as they were.
    const u32 count = AllJoints.size() < jointChildSceneNodes.size() ? AllJoints.size() : jointChildSceneNodes.size();
    for (u32 i = 0; i < count; ++i)
    {
        const IBoneSceneNode* node = jointChildSceneNodes[i];
        if (!node)
            continue;
        SJoint* joint = AllJoints[i];
        // The node's scale is not applied.
        joint->LocalAnimatedMatrix = skinPoseMatrix(node->getRotation(), node->getPosition());
        joint->positionHint = node->positionHint;
        joint->scaleHint = node->scaleHint;
        joint->rotationHint = node->rotationHint;
        joint->GlobalSkinningSpace = node->getSkinningSpace() == EBSS_GLOBAL;
    }
    // The pose now comes from the nodes, so animateMesh must evaluate its next frame even if it is
    // the one applied last.
    LastAnimatedFrame = -1;
}

// Passes on just the key search positions, for nodes that should continue their lookups without
// imposing their pose.
void CSkinnedMesh::transferOnlyJointsHintsToMesh(const core::array<IBoneSceneNode*>& jointChildSceneNodes)
{
    const u32 count = AllJoints.size() < jointChildSceneNodes.size() ? AllJoints.size() : jointChildSceneNodes.size();
    for (u32 i = 0; i < count; ++i)
    {
        const IBoneSceneNode* node = jointChildSceneNodes[i];
        if (!node)
            continue;
        AllJoints[i]->positionHint = node->positionHint;
        AllJoints[i]->scaleHint = node->scaleHint;
        AllJoints[i]->rotationHint = node->rotationHint;
    }
}

// The way back from transferJointsToMesh: it reads the local animated matrices, so these must be
// current. The node's scale is left unchanged.
void CSkinnedMesh::recoverJointsFromMesh(core::array<IBoneSceneNode*>& jointChildSceneNodes)
{
    const u32 count = AllJoints.size() < jointChildSceneNodes.size() ? AllJoints.size() : jointChildSceneNodes.size();
    for (u32 i = 0; i < count; ++i)
    {
        IBoneSceneNode* node = jointChildSceneNodes[i];
        if (!node)
            continue;
        const SJoint* joint = AllJoints[i];
        node->setPosition(joint->LocalAnimatedMatrix.getTranslation());
        core::quaternion rotation;
        rotation = joint->LocalAnimatedMatrix;
        // A quaternion read from a matrix need not have unit length, and the node expects a pure
        // rotation.
        rotation.normalize();
        node->setRotation(rotation);
        node->positionHint = joint->positionHint;
        node->scaleHint = joint->scaleHint;
        node->rotationHint = joint->rotationHint;
    }
}

// ---- tangents ----

void CSkinnedMesh::convertMeshToTangents()
{
    for (u32 b = 0; b < LocalBuffers.size(); ++b)
    {
        SSkinMeshBuffer* buffer = LocalBuffers[b];
        if (!buffer)
            continue;
        // Comes first because it fills the Vertices_Tangents array used below.
        buffer->MoveTo_Tangents();
        core::array<video::S3DVertexTangents>& v = buffer->Vertices_Tangents;
        const core::array<u16>& idx = buffer->Indices;
        // The indices are a triangle list; one or two left over at the end are ignored.
        for (u32 i = 0; i + 2 < idx.size(); i += 3)
        {
            const u16 corner[3] = {idx[i], idx[i + 1], idx[i + 2]};
            // An index past the vertices names nothing to write.
            if (corner[0] >= v.size() || corner[1] >= v.size() || corner[2] >= v.size())
                continue;
            // Each corner takes its turn as the first point, with the winding kept: for k = 1 the
            // order is corners 1, 2, 0. Results are assigned, not averaged, so a vertex shared by
            // triangles keeps those of the last one, its normal included.
            for (u32 k = 0; k < 3; ++k)
            {
                video::S3DVertexTangents& a = v[corner[k]];
                const video::S3DVertexTangents& b = v[corner[(k + 1) % 3]];
                const video::S3DVertexTangents& c = v[corner[(k + 2) % 3]];
                calculateTangents(a.Normal, a.Tangent, a.Binormal, a.Pos, b.Pos, c.Pos, a.TCoords, b.TCoords,
                                  c.TCoords);
            }
        }
    }
}

void CSkinnedMesh::calculateTangents(core::vector3df& normal, core::vector3df& tangent, core::vector3df& binormal,
                                     const core::vector3df& vt1, const core::vector3df& vt2,
                                     const core::vector3df& vt3, const core::vector2df& tc1,
                                     const core::vector2df& tc2, const core::vector2df& tc3)
{
    // Worked example: corners (0,0,0), (0,1,0), (1,0,0) give v1 = (0,-1,0) and v2 = (1,0,0), and
    // the normal below comes out as (0,0,-1).
    const core::vector3df v1 = vt1 - vt2;
    const core::vector3df v2 = vt3 - vt1;
    // Out of the triangle's front, the side it turns clockwise seen from.
    normal = v2.crossProduct(v1);
    normal.normalize();

    // With texture coordinates (0,1), (0,0), (1,1) on those corners, the binormal is (0,-1,0) and
    // the tangent (-1,0,0), both pointing the wrong way for now.
    binormal = (v1 * (tc3.X - tc1.X)) - (v2 * (tc1.X - tc2.X));
    binormal.normalize();
    tangent = (v1 * (tc3.Y - tc1.Y)) - (v2 * (tc1.Y - tc2.Y));
    tangent.normalize();

    // Negating both keeps tangent x binormal, so the normal's side picks
    // the pair: the tangent along the texture's u, the binormal up its
    // picture (the test flips with the normal, which points out of the
    // front face).
    if (tangent.crossProduct(binormal).dotProduct(normal) < 0.0f)
    {
        // In the example the cross product is (0,0,1), against the normal, so the pair becomes
        // tangent (1,0,0) and binormal (0,1,0).
        tangent *= -1.0f;
        binormal *= -1.0f;
    }
}

} // namespace scene
} // namespace duz
