/*
 * Keeps a tree of reference-counted nodes, each placed relative to its parent, and walks that tree
 * to animate it. Setters only store a value, mark it in NodeFlags and wake the node; the matrices
 * are worked out later, the relative one on demand and the absolute one from the parent's in
 * updateAbsolutePositionOfNode. OnAnimate runs the animators, updates the node, then visits the
 * children, so a parent's matrix is ready before its children use it, and branches marked Quiet
 * are skipped. Children and animators are held by a grab when listed and a drop when taken out.
 * Visibility and the scene manager are pushed down from parent to child, and the rest covers
 * lookups, logging, attributes and cloning.
 */
#include "scene/ISceneNode.h"

#include "io/IAttributes.h"
#include "os/os.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNodeAnimator.h"
#include "scene/ITriangleSelector.h"
#include "video/SMaterial.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <strings.h>

namespace duz
{
namespace scene
{

namespace
{

// Flags that make getRelativeTransformation rebuild the whole matrix.
const u32 kNodeRebuildMatrixFlags = ESNAF_REBUILD_MATRIX_A | ESNAF_REBUILD_MATRIX_B | ESNF_SCALE_CHANGED |
                                    ESNF_ROTATION_CHANGED;
// Flags that make it touch the cache at all.
const u32 kNodeRelativeInputFlags = kNodeRebuildMatrixFlags | ESNAF_REWRITE_TRANSLATION | ESNF_POSITION_CHANGED;
// Cleared once the relative matrix is current. The ESNAF_ bits are left out on purpose:
// setIsAnimated turns them on and off, and while one is set the cache is rewritten on every call.
const u32 kNodeInputChangedFlags = ESNF_SCALE_CHANGED | ESNF_ROTATION_CHANGED | ESNF_POSITION_CHANGED;

// Tolerates rounding of about one millionth, so 0.9999995 counts as 1 while 1.00001 does not.
bool isUnitScaleComponent(f32 v)
{
    return v + 0.000001f >= 1.0f && v - 0.000001f <= 1.0f;
}

// A null text reads as empty, so null and "" match each other.
bool nodeTextEqualsIgnoringCase(const c8* a, const c8* b)
{
    return strcasecmp(a ? a : "", b ? b : "") == 0;
}


// Depth first, a node before its children: the first node whose text, as
// getText reads it, matches the wanted one ignoring case.
template <class TGetText>
const ISceneNode* findSceneNodeByText(const ISceneNode* node, const c8* wanted, TGetText getText)
{
    if (nodeTextEqualsIgnoringCase(getText(node), wanted))
        return node;
    for (const ISceneNode* child : node->getChildren())
        if (const ISceneNode* found = findSceneNodeByText(child, wanted, getText))
            return found;
    return nullptr;
}

} // namespace

// The null at the end stops the loop in cullingTypeFromLiteral. The order is shared with
// cullingTypeLiteral and with the values table there, so a new name has to be added in all three
// places.
const c8* const CullingTypeNames[] = {"false", "box", "frustum_box", "frustum_sphere", "frustum_box_3", nullptr};

// Gives null for a value outside the five cases, which serializeAttributes turns into an empty
// text.
const c8* cullingTypeLiteral(E_CULLING_TYPE type)
{
    switch (type)
    {
    case EAC_OFF:
        return CullingTypeNames[0];
    case EAC_BOX:
        return CullingTypeNames[1];
    case EAC_FRUSTUM_BOX:
        return CullingTypeNames[2];
    case EAC_FRUSTUM_SPHERE:
        return CullingTypeNames[3];
    case EAC_FRUSTUM_BOX_3:
        return CullingTypeNames[4];
    }
    return nullptr;
}

// Finds the name's index and takes the type at the same index of values: "frustum_box" is entry 2
// and gives EAC_FRUSTUM_BOX. The comparison is case-sensitive, and -1 stands for null or an
// unknown name.
s32 cullingTypeFromLiteral(const c8* literal)
{
    static const E_CULLING_TYPE values[] = {EAC_OFF, EAC_BOX, EAC_FRUSTUM_BOX, EAC_FRUSTUM_SPHERE,
                                            EAC_FRUSTUM_BOX_3};
    if (!literal)
        return -1;
    for (u32 i = 0; CullingTypeNames[i]; ++i)
        if (std::strcmp(CullingTypeNames[i], literal) == 0)
            return static_cast<s32>(values[i]);
    return -1;
}

// ---- life cycle ----

ISceneNode::ISceneNode(ISceneNode* parent, ISceneManager* manager, s32 id, const core::vector3df& position,
                       const core::quaternion& rotation, const core::vector3df& scale)
    : RelativeTranslation(position), RelativeRotation(rotation), RelativeScale(scale), ID(id),
      SceneManager(manager)
{
    AbsoluteTransformation.makeIdentity();
    // The parent's list takes its own reference to this node. Through setParent the node also ends
    // up with the parent's scene manager, even if another one was passed in.
    if (parent)
        parent->addChild(this);
    updateAbsolutePositionOfNode(false);
}

// Starts without a parent or a scene manager; setParent supplies the manager when the node is
// added to a tree.
ISceneNode::ISceneNode(s32 id, const core::vector3df& position, const core::quaternion& rotation,
                       const core::vector3df& scale)
    : RelativeTranslation(position), RelativeRotation(rotation), RelativeScale(scale), ID(id)
{
    updateAbsolutePositionOfNode(false);
}

ISceneNode::~ISceneNode()
{
    for (ISceneNode* child : Children)
    {
        // The links are cut before the drop because a child with other owners outlives this node
        // and must not point back to it. If the drop does destroy the child, its null manager
        // keeps it from sending a hierarchy notice of its own.
        child->Parent = nullptr;
        child->SceneManager = nullptr;
        child->drop();
    }
    Children.clear();

    if (SceneManager)
        SceneManager->notifyHierarchyChanged();

    if (TriangleSelector)
        TriangleSelector->drop();
    // Animators still listed here were never released by onDelete (a node
    // destroyed without its last drop); the list entries alone are freed.
    Animators.clear();
    BindedAnimators.clear();
}

// Gives back the references taken by addAnimator and addBindedAnimator while the node is still
// whole, as onUnbind receives it. The destructor only clears the lists and drops no animator.
void ISceneNode::onDelete()
{
    removeBindedAnimators();
    removeAnimators();
}

// ---- transformations ----

core::quaternion ISceneNode::rotationOfMatrix(const core::matrix4& m)
{
    f32 x, y, z, w;
    // The trace is 4*w*w - 1 for a pure rotation, so a positive trace means w is large enough to
    // divide by. Otherwise the largest diagonal element picks x, y or z as the divisor, which
    // keeps the division away from zero.
    const f32 trace = m[0] + m[5] + m[10];
    if (trace > 0.0f)
    {
        // Here s is 2w. A quarter turn about Z has m[1] = -1, m[4] = 1 and trace 1, so s = 1.414,
        // z = 2 * 0.5 / 1.414 = 0.707 and w = 0.707.
        const f32 s = std::sqrt(trace + 1.0f);
        x = (m[9] - m[6]) * 0.5f / s;
        y = (m[2] - m[8]) * 0.5f / s;
        z = (m[4] - m[1]) * 0.5f / s;
        w = 0.5f * s;
    }
    else if (m[0] > m[5] && m[0] > m[10])
    {
        // A half turn about X has the diagonal 1, -1, -1 and trace -1, so w is 0 and cannot be the
        // divisor. Here s = 2, which gives x = 1 and the rest 0.
        const f32 s = std::sqrt(1.0f + m[0] - m[5] - m[10]);
        x = 0.5f * s;
        y = (m[1] + m[4]) * 0.5f / s;
        z = (m[2] + m[8]) * 0.5f / s;
        w = (m[9] - m[6]) * 0.5f / s;
    }
    else if (m[5] > m[10])
    {
        const f32 s = std::sqrt(1.0f + m[5] - m[0] - m[10]);
        x = (m[1] + m[4]) * 0.5f / s;
        y = 0.5f * s;
        z = (m[6] + m[9]) * 0.5f / s;
        w = (m[2] - m[8]) * 0.5f / s;
    }
    else
    {
        const f32 s = std::sqrt(1.0f + m[10] - m[0] - m[5]);
        x = (m[2] + m[8]) * 0.5f / s;
        y = (m[6] + m[9]) * 0.5f / s;
        z = 0.5f * s;
        w = (m[4] - m[1]) * 0.5f / s;
    }
    const f32 lengthSq = x * x + y * y + z * z + w * w;
    if (lengthSq != 1.0f)
    {
        const f32 length = std::sqrt(lengthSq);
        x /= length;
        y /= length;
        z /= length;
        w /= length;
    }
    return core::quaternion(x, y, z, w);
}

// Measures the length of each axis row, the same rows getRelativeTransformation multiplies by the
// scale. A root is never negative, so a scale of -2 comes back as 2.
core::vector3df ISceneNode::scaleOfMatrix(const core::matrix4& m)
{
    return core::vector3df(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]),
                           std::sqrt(m[4] * m[4] + m[5] * m[5] + m[6] * m[6]),
                           std::sqrt(m[8] * m[8] + m[9] * m[9] + m[10] * m[10]));
}

// Const for callers, yet it refreshes the cached matrix and clears flags in NodeFlags. The result
// is a reference to that cache, so its contents change with a later refresh.
const core::matrix4& ISceneNode::getRelativeTransformation() const
{
    if (!(NodeFlags & kNodeRelativeInputFlags))
        return RelativeTransformation;

    core::matrix4& m = RelativeTransformation;
    if (NodeFlags & kNodeRebuildMatrixFlags)
    {
        const f32 X = RelativeRotation.X, Y = RelativeRotation.Y, Z = RelativeRotation.Z, W = RelativeRotation.W;
        // Expects a unit quaternion. With Z = W = 0.707, a quarter turn about Z, m[0] and m[5]
        // become 0, m[1] becomes -1 and m[4] becomes 1; rotationOfMatrix reads the same layout
        // back.
        m[0] = 1.0f - 2.0f * Y * Y - 2.0f * Z * Z;
        m[1] = 2.0f * X * Y - 2.0f * Z * W;
        m[2] = 2.0f * X * Z + 2.0f * Y * W;
        m[3] = 0.0f;
        m[4] = 2.0f * X * Y + 2.0f * Z * W;
        m[5] = 1.0f - 2.0f * X * X - 2.0f * Z * Z;
        m[6] = 2.0f * Y * Z - 2.0f * X * W;
        m[7] = 0.0f;
        m[8] = 2.0f * X * Z - 2.0f * Y * W;
        m[9] = 2.0f * Y * Z + 2.0f * X * W;
        m[10] = 1.0f - 2.0f * X * X - 2.0f * Y * Y;
        m[11] = 0.0f;
        m[12] = m[13] = m[14] = 0.0f;
        m[15] = 1.0f;

        const core::vector3df& s = RelativeScale;
        // Near-unit scales skip the multiplication, so the rows stay exactly as the rotation gave
        // them.
        if (!(isUnitScaleComponent(s.X) && isUnitScaleComponent(s.Y) && isUnitScaleComponent(s.Z)))
        {
            // X scales elements 0 to 2, Y 4 to 6 and Z 8 to 10, so the scale acts along the node's
            // own axes before the rotation.
            for (u32 i = 0; i < 3; ++i)
            {
                m[i] *= s.X;
                m[4 + i] *= s.Y;
                m[8 + i] *= s.Z;
            }
        }
    }
    // Writing through operator[] clears the identity flag.
    m[12] = RelativeTranslation.X;
    m[13] = RelativeTranslation.Y;
    m[14] = RelativeTranslation.Z;

    // The cache now matches the stored position, rotation and scale, so the next call returns it
    // untouched unless an ESNAF_ flag is still on.
    NodeFlags &= ~kNodeInputChangedFlags;
    return RelativeTransformation;
}

void ISceneNode::setRelativeTransformation(const core::matrix4& mat)
{
    setPosition(core::vector3df(mat[12], mat[13], mat[14]));
    setRotation(rotationOfMatrix(mat));
    setScale(scaleOfMatrix(mat));
    // Must come after the three setters, which mark the cache as outdated. Storing the matrix and
    // clearing those marks makes getRelativeTransformation return mat itself, not one rebuilt from
    // the separated parts, as long as no ESNAF_ flag forces a rebuild.
    RelativeTransformation = mat;
    NodeFlags &= ~kNodeInputChangedFlags;
}

void ISceneNode::setAbsoluteTransformation(core::matrix4& mat)
{
    AbsoluteTransformation = mat;
    // Tells the children to recompute at the next OnAnimate. The relative parts are untouched, so
    // a later recompute of this node replaces the matrix given here.
    NodeFlags |= ESNF_ABSOLUTE_CHANGED;
    wake();
}

void ISceneNode::updateAbsolutePosition(bool recursive)
{
    updateAbsolutePositionOfNode(recursive);
}

void ISceneNode::updateAbsolutePositionOfNode(bool recursive)
{
    bool recomputed = false;
    if (Parent)
    {
        // Either side can make the result outdated: the parent moved, or this node's own inputs
        // changed. The parent's flag stays up until its OnAnimate has gone through its children,
        // so they can still see it here.
        if ((Parent->NodeFlags & ESNF_ABSOLUTE_CHANGED) || (NodeFlags & ESNF_RECOMPUTE_MASK))
        {
            const core::matrix4& P = Parent->getAbsoluteTransformation();
            const core::matrix4& R = getRelativeTransformation();
            // When one matrix is known to be identity the product is just the other one, and the
            // multiplication is saved.
            if (P.getDefinitelyIdentityMatrix())
                AbsoluteTransformation = R;
            else if (R.getDefinitelyIdentityMatrix())
                AbsoluteTransformation = P;
            else
            {
                core::matrix4& A = AbsoluteTransformation;
                // Multiplies parent by relative, group by group, taking the last element of each
                // group as 0, 0, 0, 1. Only the translation group, c == 3, adds the parent's
                // translation: a parent scaled by 2 and placed at X 10 puts a child at X 3 at 2 *
                // 3 + 10 = 16.
                for (u32 c = 0; c < 4; ++c)
                {
                    for (u32 r = 0; r < 3; ++r)
                    {
                        f32 v = P[r] * R[c * 4] + P[4 + r] * R[c * 4 + 1] + P[8 + r] * R[c * 4 + 2];
                        if (c == 3)
                            v += P[12 + r];
                        A[c * 4 + r] = v;
                    }
                }
                A[3] = A[7] = A[11] = 0.0f;
                A[15] = 1.0f;
            }
            recomputed = true;
        }
    }
    else if (NodeFlags & ESNF_RECOMPUTE_MASK)
    {
        AbsoluteTransformation = getRelativeTransformation();
        recomputed = true;
    }

    if (recomputed)
    {
        // The changed flag reaches the children and lasts until the end of OnAnimate; the stale
        // flag makes getTransformedBoundingBox rebuild its cache.
        NodeFlags |= ESNF_ABSOLUTE_CHANGED | ESNF_BOX_STALE;
        NodeFlags &= ~static_cast<u32>(ESNF_PARENT_CHANGED);
        // Its children recompute at the next animation.
        wake();
    }

    // Runs after this node's own update, so the children multiply with the new matrix and see the
    // changed flag.
    if (recursive)
        for (ISceneNode* child : Children)
            child->updateAbsolutePosition(true);
}

const core::aabbox3d<f32> ISceneNode::getTransformedBoundingBox() const
{
    // The cached box is used until ESNF_BOX_STALE is set, so a local box that changes by itself
    // goes unnoticed until something sets that flag.
    if (!(NodeFlags & ESNF_BOX_STALE))
        return TransformedBoundingBox;

    const core::aabbox3d<f32> box = getBoundingBox();
    const core::matrix4& A = AbsoluteTransformation;
    const f32 boxMin[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
    const f32 boxMax[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
    f32 outMin[3], outMax[3];
    for (u32 i = 0; i < 3; ++i)
    {
        // Starts both bounds at the translation, then adds the smaller and larger product for each
        // source axis, which avoids transforming eight corners. With translation 5, factor -2 and
        // a box from -1 to 3, the products are 2 and -6, so the bounds become -1 and 7.
        outMin[i] = outMax[i] = A[12 + i];
        for (u32 j = 0; j < 3; ++j)
        {
            const f32 a = A[j * 4 + i] * boxMin[j];
            const f32 b = A[j * 4 + i] * boxMax[j];
            if (a < b)
            {
                outMin[i] += a;
                outMax[i] += b;
            }
            else
            {
                outMin[i] += b;
                outMax[i] += a;
            }
        }
    }
    TransformedBoundingBox = core::aabbox3d<f32>(outMin[0], outMin[1], outMin[2], outMax[0], outMax[1], outMax[2]);
    NodeFlags &= ~static_cast<u32>(ESNF_BOX_STALE);
    return TransformedBoundingBox;
}

// Nothing is computed here: the flag makes the next getRelativeTransformation rebuild the matrix,
// and waking lets OnAnimate visit the node again.
void ISceneNode::setScale(const core::vector3df& scale)
{
    RelativeScale = scale;
    NodeFlags |= ESNF_SCALE_CHANGED;
    wake();
}

void ISceneNode::setRotation(const core::quaternion& rotation)
{
    RelativeRotation = rotation;
    NodeFlags |= ESNF_ROTATION_CHANGED;
    wake();
}

void ISceneNode::setPosition(const core::vector3df& position)
{
    RelativeTranslation = position;
    // Not one of the rebuild flags, so a plain move rewrites the three translation elements and
    // leaves the rotation and scale part of the cache alone.
    NodeFlags |= ESNF_POSITION_CHANGED;
    wake();
}

void ISceneNode::setIsAnimated(ESCENE_NODE_ANIMATION_FLAG flag, bool animated)
{
    if (animated)
        NodeFlags |= flag;
    else
        NodeFlags &= ~static_cast<u32>(flag);
    wake();
}

void ISceneNode::setIsDebugObject(bool debugObject)
{
    if (debugObject)
        NodeFlags |= ESNF_DEBUG_OBJECT;
    else
        NodeFlags &= ~static_cast<u32>(ESNF_DEBUG_OBJECT);
}

// ---- tree ----

void ISceneNode::addChild(ISceneNode* child)
{
    if (!child || child == this)
        return;
    // An ancestor under its own descendant would close a cycle: the subtree
    // would animate forever and never be freed.
    for (const ISceneNode* p = Parent; p; p = p->Parent)
        if (p == child)
            return;

    // Comes before remove, which drops the old parent's reference and could otherwise destroy the
    // child. This grab is also the reference the list holds from now on.
    child->grab();
    // Must precede push_back: when the child is already in this list, its old entry goes first and
    // it moves to the end instead of being listed twice.
    child->remove();
    Children.push_back(child);
    child->setParent(this);
    if (SceneManager)
        SceneManager->notifyHierarchyChanged();
    // The child may have lived under a parent with another visibility, so its branch is brought in
    // line with this one.
    child->notifyVisibilityChanged(IsVisible);
}

void ISceneNode::setParent(ISceneNode* newParent)
{
    // Keeps the node alive while remove gives up the old parent's reference; the drop at the end
    // balances it. This method sets only the child's side of the link, while the list entry and
    // its reference come from addChild.
    grab();
    remove();
    Parent = newParent;
    NodeFlags |= ESNF_PARENT_CHANGED;
    // The node may be awake under a quiet parent: the new branch wakes from
    // there.
    Quiet = false;
    if (newParent)
        newParent->wake();
    if (newParent && newParent->SceneManager != SceneManager)
    {
        // Set before the loop because each child takes the manager from its parent, this node, and
        // not from the argument.
        SceneManager = newParent->SceneManager;
        for (ISceneNode* child : Children)
            child->setSceneManager(SceneManager);
        onChangedSceneManager();
    }
    drop();
}

void ISceneNode::setSceneManager(ISceneManager* manager)
{
    // The argument counts only for a node without a parent; below it the parent's manager wins, so
    // a branch cannot mix managers through this call.
    SceneManager = Parent ? Parent->SceneManager : manager;
    for (ISceneNode* child : Children)
        child->setSceneManager(manager);
    onChangedSceneManager();
}

bool ISceneNode::removeChild(ISceneNode* child)
{
    for (auto it = Children.begin(); it != Children.end(); ++it)
    {
        if (*it != child)
            continue;
        // The fields are cleared before the drop, since that may free the child. The caller must
        // not use the child afterwards unless it holds a reference of its own.
        child->Parent = nullptr;
        child->SceneManager = nullptr;
        Children.erase(it);
        child->drop();
        if (SceneManager)
            SceneManager->notifyHierarchyChanged();
        return true;
    }
    return false;
}

void ISceneNode::removeAll()
{
    for (ISceneNode* child : Children)
    {
        child->Parent = nullptr;
        child->SceneManager = nullptr;
        child->drop();
    }
    Children.clear();
    if (SceneManager)
        SceneManager->notifyHierarchyChanged();
}

// Does nothing for a node without a parent. The parent's reference may be the last one, so code
// that goes on using the node has to grab it first, as addChild and setParent do.
void ISceneNode::remove()
{
    if (Parent)
        Parent->removeChild(this);
}

// ---- visibility ----

void ISceneNode::setVisible(bool isVisible)
{
    if (isVisible == IsOwnVisible)
        return;
    IsOwnVisible = isVisible;
    // A node shows only if it and its parent both do. Switching it on under a hidden parent
    // changes IsOwnVisible alone, and the node appears once notifyVisibilityChanged reports the
    // parent as shown.
    const bool effective = IsOwnVisible && IsParentVisible;
    if (effective == IsVisible)
        return;
    IsVisible = effective;
    if (IsVisible)
        wake();
    for (ISceneNode* child : Children)
        child->notifyVisibilityChanged(IsVisible);
}

void ISceneNode::notifyVisibilityChanged(bool parentVisible)
{
    IsParentVisible = parentVisible;
    const bool effective = IsOwnVisible && parentVisible;
    // A node switched off by itself stays hidden when its parent appears, and the walk stops there
    // because nothing changes for its children.
    if (effective == IsVisible)
        return;
    IsVisible = effective;
    if (IsVisible)
        wake();
    for (ISceneNode* child : Children)
        child->notifyVisibilityChanged(IsVisible);
}

// ---- animators ----

void ISceneNode::addAnimator(ISceneNodeAnimator* animator)
{
    if (!animator)
        return;
    // Duplicates are not filtered: an animator added twice is listed, grabbed and run twice, and
    // removeAnimator takes out one entry per call.
    Animators.push_back(animator);
    animator->grab();
    animator->onBind(this);
    wake();
    if (SceneManager)
        SceneManager->notifyHierarchyChanged();
}

void ISceneNode::removeAnimator(ISceneNodeAnimator* animator)
{
    for (auto it = Animators.begin(); it != Animators.end(); ++it)
    {
        if (*it != animator)
            continue;
        // Unbinding comes before the drop, which may free the animator.
        animator->onUnbind(this);
        Animators.erase(it);
        animator->drop();
        if (SceneManager)
            SceneManager->notifyHierarchyChanged();
        return;
    }
}

void ISceneNode::removeAnimators()
{
    for (ISceneNodeAnimator* animator : Animators)
    {
        animator->onUnbind(this);
        animator->drop();
    }
    Animators.clear();
    if (SceneManager)
        SceneManager->notifyHierarchyChanged();
}

// Holds an animator without running it: OnAnimate and OnUpdateTime walk only Animators. Unlike
// addAnimator it ignores duplicates and calls no onBind, though removal does call onUnbind.
void ISceneNode::addBindedAnimator(ISceneNodeAnimator* animator)
{
    if (!animator)
        return;
    for (ISceneNodeAnimator* held : BindedAnimators)
        if (held == animator)
            return;
    animator->grab();
    BindedAnimators.push_back(animator);
}

void ISceneNode::removeBindedAnimator(ISceneNodeAnimator* animator)
{
    for (auto it = BindedAnimators.begin(); it != BindedAnimators.end(); ++it)
    {
        if (*it != animator)
            continue;
        animator->onUnbind(this);
        BindedAnimators.erase(it);
        animator->drop();
        return;
    }
}

void ISceneNode::removeBindedAnimators()
{
    for (ISceneNodeAnimator* animator : BindedAnimators)
    {
        animator->onUnbind(this);
        animator->drop();
    }
    BindedAnimators.clear();
}

void ISceneNode::OnAnimate(u32 timeMs)
{
    if (!IsVisible || (OptionFlags & EOF_FROZEN))
    {
        // Nothing below is visited until it is shown or thawed, which wakes
        // it.
        Quiet = !animatesItself();
        return;
    }

    // The next entry is taken before each call, so an animator or a child may
    // take itself out of its list.
    for (auto it = Animators.begin(); it != Animators.end();)
    {
        ISceneNodeAnimator* animator = *it;
        ++it;
        animator->animateNode(this, timeMs);
    }

    // Follows the animators, so movements they make take effect in the same pass.
    updateAbsolutePosition(false);

    // A moved node's children all recompute; otherwise a quiet child would
    // only find its transformation as it is.
    const bool moved = (NodeFlags & ESNF_ABSOLUTE_CHANGED) != 0;
    bool quietChildren = true;
    for (auto it = Children.begin(); it != Children.end();)
    {
        ISceneNode* child = *it;
        ++it;
        // A child skipped here leaves quietChildren as it is, since it is already quiet.
        if (child->Quiet && !moved)
            continue;
        child->OnAnimate(timeMs);
        quietChildren = quietChildren && child->Quiet;
    }

    // Cleared only after the loop, because the children test this flag on their parent to decide
    // whether to recompute.
    NodeFlags &= ~static_cast<u32>(ESNF_ABSOLUTE_CHANGED);
    // An animator or a child may have stirred this node meanwhile (a new
    // animator, a moved parent): what holds now decides.
    Quiet = quietChildren && Animators.empty() && !(NodeFlags & ESNF_RECOMPUTE_MASK) && !animatesItself();
}

// Passes the time to this node's own animators without moving anything and without visiting the
// children.
void ISceneNode::OnUpdateTime(u32 timeMs)
{
    if (!IsVisible || (OptionFlags & EOF_FROZEN))
        return;
    for (auto it = Animators.begin(); it != Animators.end();)
    {
        ISceneNodeAnimator* animator = *it;
        ++it;
        animator->updateTime(timeMs);
    }
}

// ---- names, selector, materials ----

void ISceneNode::setName(const c8* name)
{
    // Null clears the name. The check that follows compares pointers, so handing the node its own
    // buffer does not assign the string to itself.
    if (!name)
        Name = "";
    else if (name != Name.c_str())
        Name = name;
}

void ISceneNode::setName(const core::stringc& name)
{
    setName(name.c_str());
}

void ISceneNode::setTriangleSelector(ITriangleSelector* selector)
{
    // The new selector is grabbed before the old one is dropped, so setting the same one again
    // cannot free it.
    if (selector)
        selector->grab();
    if (TriangleSelector)
        TriangleSelector->drop();
    TriangleSelector = selector;
}

video::SMaterial& ISceneNode::getMaterial(u32 /*num*/)
{
    // One object shared by all nodes that use this fallback, so a change made through the returned
    // reference shows up for all of them.
    static video::SMaterial blank;
    return blank;
}

void ISceneNode::setMaterialFlag(video::E_MATERIAL_FLAG flag, bool value)
{
    for (u32 i = 0; i < getMaterialCount(); ++i)
        getMaterial(i).setFlag(flag, value);
}

void ISceneNode::setMaterialTexture(u32 layer, video::ITexture* texture)
{
    // Accepts layers 0 to 3 and silently ignores higher ones.
    if (layer > 3)
        return;
    for (u32 i = 0; i < getMaterialCount(); ++i)
        getMaterial(i).setTexture(layer, texture);
}

void ISceneNode::setMaterialType(video::E_MATERIAL_TYPE type)
{
    for (u32 i = 0; i < getMaterialCount(); ++i)
        getMaterial(i).setMaterialType(type);
}

// ---- searches ----

bool ISceneNode::matchesType(const ISceneNode* node, ESCENE_NODE_TYPE type)
{
    return type == ESNT_ANY || node->getType() == type;
}

const ISceneNode* ISceneNode::getSceneNodeFromType(ESCENE_NODE_TYPE type) const
{
    // The node itself is tested first, so ESNT_ANY returns the node the search started from.
    if (matchesType(this, type))
        return this;
    for (const ISceneNode* child : Children)
        if (const ISceneNode* found = child->getSceneNodeFromType(type))
            return found;
    return nullptr;
}

ISceneNode* ISceneNode::getSceneNodeFromType(ESCENE_NODE_TYPE type)
{
    // The cast is sound because this node is not const here and the const search returns only this
    // node or one below it.
    return const_cast<ISceneNode*>(static_cast<const ISceneNode*>(this)->getSceneNodeFromType(type));
}

// A null or empty name finds the first node whose name is empty, as null text is read as "".
const ISceneNode* ISceneNode::getSceneNodeFromName(const c8* name) const
{
    return findSceneNodeByText(this, name, [](const ISceneNode* node) { return node->getName(); });
}

ISceneNode* ISceneNode::getSceneNodeFromName(const c8* name)
{
    return const_cast<ISceneNode*>(static_cast<const ISceneNode*>(this)->getSceneNodeFromName(name));
}

const ISceneNode* ISceneNode::getSceneNodeFromUID(const c8* uid) const
{
    return findSceneNodeByText(this, uid, [](const ISceneNode* node) { return node->getUID(); });
}

ISceneNode* ISceneNode::getSceneNodeFromUID(const c8* uid)
{
    return const_cast<ISceneNode*>(static_cast<const ISceneNode*>(this)->getSceneNodeFromUID(uid));
}

const ISceneNode* ISceneNode::getSceneNodeFromScopeID(const c8* scopeId) const
{
    return findSceneNodeByText(this, scopeId, [](const ISceneNode* node) { return node->getScopeID(); });
}

ISceneNode* ISceneNode::getSceneNodeFromScopeID(const c8* scopeId)
{
    return const_cast<ISceneNode*>(static_cast<const ISceneNode*>(this)->getSceneNodeFromScopeID(scopeId));
}

// Appends in depth-first order without clearing outNodes, and takes no references, so the pointers
// last only as long as the nodes.
void ISceneNode::getSceneNodesFromType(ESCENE_NODE_TYPE type, core::array<ISceneNode*>& outNodes)
{
    if (matchesType(this, type))
        outNodes.push_back(this);
    for (ISceneNode* child : Children)
        child->getSceneNodesFromType(type, outNodes);
}

// ---- tree log ----

void ISceneNode::LogTree(s32 depth)
{
    // The line holds 80 characters; deeper nodes keep the deepest indentation
    // that still leaves room for the terminator.
    const s32 indentation = depth < 0 ? 0 : (depth > 79 ? 79 : depth);
    c8 line[80];
    // The blanks before the text form the indentation, and snprintf ends the string itself. At
    // depth 3 it gets 77 bytes, so up to 76 characters are kept; at depth 79 only the terminator
    // fits.
    std::memset(line, ' ', sizeof(line));
    std::snprintf(line + indentation, static_cast<size_t>(80 - indentation), "%s %s %s", getUID(), getName(),
                  getScopeID());
    os::Printer::print(line);
    for (ISceneNode* child : Children)
        child->LogTree(depth + 1);
}

// ---- attributes ----

void ISceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    out->addString("Name", Name.c_str(), false);
    out->addInt("Id", ID, false);
    out->addVector3d("Position", getPosition(), false);
    out->addQuaternion("Rotation", getRotation(), false);
    out->addVector3d("Scale", getScale(), false);
    out->addBool("Visible", isVisible(), false);
    const c8* culling = cullingTypeLiteral(AutomaticCullingState);
    out->addEnum("AutomaticCulling", culling ? culling : "", CullingTypeNames, false);
    out->addInt("DebugDataVisible", DebugDataVisible, false);
    out->addBool("IsDebugObject", isDebugObject(), false);
    // An exact comparison and not a bit test: flags of 3 would leave these two out. Reading uses
    // the same condition, so both sides need the same options.
    if (options && options->Flags == 2)
    {
        out->addFloat("Camera Offset", getCameraOffset(), false);
        out->addInt("Rendering Layer", getRenderingLayer(), false);
    }
}

void ISceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Name = in->getAttributeAsString("Name");
    ID = in->getAttributeAsInt("Id");
    setPosition(in->getAttributeAsVector3d("Position"));

    // serializeAttributes writes a quaternion, but a rotation stored as three angles is accepted
    // as well. A missing type text falls through to the quaternion branch.
    const wchar_t* rotationType = in->getAttributeTypeString("Rotation");
    core::quaternion rotation;
    if (rotationType && std::wcscmp(rotationType, L"vector3d") == 0)
    {
        // Euler angles in degrees.
        const core::vector3df euler = in->getAttributeAsVector3d("Rotation");
        const f32 degToRad = 0.017453294f;
        // Quaternions are built from half angles. For 90 degrees about Z alone, hz is 0.785, its
        // sine and cosine are both 0.707, and the result is Z = W = 0.707 with X = Y = 0.
        const f32 hx = euler.X * degToRad * 0.5f;
        const f32 hy = euler.Y * degToRad * 0.5f;
        const f32 hz = euler.Z * degToRad * 0.5f;
        const f32 sr = std::sin(hx), cr = std::cos(hx);
        const f32 sp = std::sin(hy), cp = std::cos(hy);
        const f32 sy = std::sin(hz), cy = std::cos(hz);
        f32 X = sr * cp * cy - cr * sp * sy;
        f32 Y = cr * sp * cy + sr * cp * sy;
        f32 Z = cr * cp * sy - sr * sp * cy;
        f32 W = cr * cp * cy + sr * sp * sy;
        const f32 lengthSq = X * X + Y * Y + Z * Z + W * W;
        if (lengthSq != 1.0f)
        {
            const f32 length = std::sqrt(lengthSq);
            X /= length;
            Y /= length;
            Z /= length;
            W /= length;
        }
        rotation.set(X, Y, Z, W);
    }
    else
    {
        rotation = in->getAttributeAsQuaternion("Rotation");
    }
    // Goes through the setter so the flags are raised and the update at the end sees the change.
    setRotation(rotation);
    setScale(in->getAttributeAsVector3d("Scale"));

    // Only the effective visibility: the children are not told.
    IsVisible = in->getAttributeAsBool("Visible");

    // A text that names no culling type leaves the node never culled.
    const s32 culling = cullingTypeFromLiteral(in->getAttributeAsEnumeration("AutomaticCulling"));
    AutomaticCullingState = culling < 0 ? EAC_OFF : static_cast<E_CULLING_TYPE>(culling);
    DebugDataVisible = in->getAttributeAsInt("DebugDataVisible");
    setIsDebugObject(in->getAttributeAsBool("IsDebugObject"));

    if (options && options->Flags == 2)
    {
        setCameraOffset(in->getAttributeAsFloat("Camera Offset"));
        setRenderingLayer(in->getAttributeAsInt("Rendering Layer"));
    }

    // Updates this node alone; its changed flag stays up so the children follow at the next
    // OnAnimate.
    updateAbsolutePosition(false);
}

// ---- cloning ----

void ISceneNode::cloneMembers(ISceneNode* source)
{
    if (source != this)
        Name = source->Name;

    AbsoluteTransformation = source->AbsoluteTransformation;
    RelativeTransformation = source->RelativeTransformation;
    RelativeTranslation = source->RelativeTranslation;
    RelativeRotation = source->RelativeRotation;
    RelativeScale = source->RelativeScale;
    ID = source->ID;
    // The selector is shared, not copied, and the setter takes a reference for this node.
    setTriangleSelector(source->TriangleSelector);

    DebugDataVisible = source->DebugDataVisible;
    AutomaticCullingState = source->AutomaticCullingState;
    // Copied along with the matrices, so changes still pending in the source stay pending here and
    // the cached matrix is not taken for current.
    NodeFlags = source->NodeFlags;
    IsVisible = source->IsVisible;
    // The copy belongs to no scene until it is added to a tree, so adding children and animators
    // below sends no hierarchy notices.
    SceneManager = nullptr;

    for (ISceneNode* child : source->Children)
    {
        ISceneNode* copy = child->clone();
        if (!copy)
            continue;
        // addChild takes its own reference, so the one that came with the clone is dropped right
        // after and the list is left as the owner. A child that gives no clone is left out
        // together with its branch.
        addChild(copy);
        copy->drop();
    }

    for (ISceneNodeAnimator* animator : source->Animators)
    {
        ISceneNodeAnimator* copy = animator->createClone();
        if (!copy)
            continue;
        // Binds the new animator to this node, not to the source; the reference is handed over as
        // for the children.
        addAnimator(copy);
        copy->drop();
    }
}

} // namespace scene
} // namespace duz
