/*
 * Rebuilds a node's absolute transform so that a chosen axis of it turns toward the active camera.
 * updateAbsolutePosition reads a facing and an up axis from the node's billboard record, carries
 * them through the parent's transform, and finds the rotation that brings them onto a camera
 * direction: about the up axis alone when the constraint is 2, else by mapping one frame of three
 * axes onto another. The helpers share one matrix layout, in which elements 0-2, 4-6 and 8-10 hold
 * the images of x, y and z.
 */
#include "collada/CBillboardSceneNode.h"

#include "scene/ICameraSceneNode.h"
#include "scene/ISceneManager.h"

#include <cmath>

namespace duz
{
namespace collada
{

namespace
{

core::vector3df billboardUnit(core::vector3df v) { return v.normalize(); }

// The 3x3 part of m applied to v.
core::vector3df billboardTurn(const core::CMatrix4<f32>& m, const core::vector3df& v)
{
    return core::vector3df(v.X * m[0] + v.Y * m[4] + v.Z * m[8], v.X * m[1] + v.Y * m[5] + v.Z * m[9],
                           v.X * m[2] + v.Y * m[6] + v.Z * m[10]);
}

// The matrix whose first three columns are x, y and z.
core::CMatrix4<f32> billboardFrame(const core::vector3df& x, const core::vector3df& y, const core::vector3df& z)
{
    core::CMatrix4<f32> m(core::CMatrix4<f32>::EM4CONST_NOTHING);
    f32* e = m.pointer();
    e[0] = x.X, e[1] = x.Y, e[2] = x.Z;
    e[4] = y.X, e[5] = y.Y, e[6] = y.Z;
    e[8] = z.X, e[9] = z.Y, e[10] = z.Z;
    e[15] = 1;
    return m;
}

// Tells whether three axes span space: near 1 or -1 for perpendicular unit columns, 0 when two of
// them are parallel.
f32 billboardDeterminant3(const core::CMatrix4<f32>& m)
{
    return m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9]) +
           m[8] * (m[1] * m[6] - m[2] * m[5]);
}

} // namespace

CBillboardSceneNode::CBillboardSceneNode(const CColladaDatabase& database, const SNode& node) : CSceneNode(database, node)
{
}

void CBillboardSceneNode::updateAbsolutePosition(bool updateChildren)
{
    const scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    const SBillboard record = Node.getBillboard();
    if (camera && Parent && record)
    {
        core::CMatrix4<f32> Rp = Parent->getAbsoluteTransformation();
        const core::vector3df P = Rp.getTranslation();
        // The parent's translation is taken out here and put back through T, so the turn happens
        // about the parent's position and not about the world origin.
        Rp.setTranslation(core::vector3df(0, 0, 0));
        const core::vector3df E = camera->getAbsolutePosition();
        const core::CMatrix4<f32>& V = camera->getViewMatrix();
        const core::vector3df camRight(V[0], V[4], V[8]);
        const core::vector3df camUp(V[1], V[5], V[9]);
        const core::vector3df camView(V[2], V[6], V[10]);

        const s32 constraint = record.s32At(0);
        const s32 facing = record.s32At(4);
        const core::vector3df facingAxis(record.f32At(8), record.f32At(12), record.f32At(16));
        const core::vector3df upAxis(record.f32At(20), record.f32At(24), record.f32At(28));
        // R is applied after Rp in the final product, so the record's axes must be carried through
        // Rp before they are compared with world directions.
        const core::vector3df a = billboardUnit(billboardTurn(Rp, facingAxis));
        const core::vector3df b = billboardUnit(billboardTurn(Rp, upAxis));
        const core::vector3df w = billboardUnit(b.crossProduct(a));
        const core::vector3df u = billboardUnit(a.crossProduct(w));
        // For facing 2 the direction does not depend on P, so such billboards lie parallel to one
        // another wherever they stand.
        const core::vector3df d = facing == 2 ? -camView : billboardUnit(E - P);

        core::CMatrix4<f32> R;
        if (constraint == 2)
        {
            // p is d and q the facing axis, both flattened onto the plane across b; the turn about
            // b that lays q on p is the one wanted.
            const core::vector3df p = billboardUnit(b.crossProduct(d).crossProduct(b));
            const core::vector3df q = billboardUnit(w.crossProduct(b));
            // Rounding can carry the cosine just past 1.
            f32 c = p.dotProduct(q);
            c = c > 1.f ? 1.f : (c < -1.f ? -1.f : c);
            f32 theta = std::acos(c);
            // acos gives no sign, so b decides it. With b (0,1,0), facing axis (0,0,1) and d
            // (1,0,0), q is (0,0,1), p x q is (0,-1,0) and theta becomes -90 degrees; the matrix
            // below then carries (0,0,1) to (1,0,0).
            if (b.dotProduct(p.crossProduct(q)) <= 0)
                theta = -theta;
            const f32 s = std::sin(theta / 2);
            const f32 X = b.X * s, Y = b.Y * s, Z = b.Z * s, W = std::cos(theta / 2);
            f32* m = R.pointer();
            m[0] = 1 - 2 * Y * Y - 2 * Z * Z;
            m[1] = 2 * X * Y - 2 * W * Z;
            m[2] = 2 * X * Z + 2 * W * Y;
            m[3] = 0;
            m[4] = 2 * X * Y + 2 * W * Z;
            m[5] = 1 - 2 * X * X - 2 * Z * Z;
            m[6] = 2 * Y * Z - 2 * W * X;
            m[7] = 0;
            m[8] = 2 * X * Z - 2 * W * Y;
            m[9] = 2 * Y * Z + 2 * W * X;
            m[10] = 1 - 2 * X * X - 2 * Y * Y;
            m[11] = m[12] = m[13] = m[14] = 0;
            m[15] = 1;
        }
        else
        {
            core::vector3df right, up, toward;
            if (facing == 2)
            {
                // As below with the view direction for d: the camera's own x
                // axis points to the screen's right, and (x, up, -view) is a
                // mirror, not a turn.
                right = -camRight;
                up = camUp;
                toward = -camView;
            }
            else
            {
                toward = d;
                // This order of the cross products gives right x up = toward, so K is a turn:
                // camUp (0,1,0) and d (0,0,1) give right (1,0,0) and up (0,1,0).
                right = billboardUnit(camUp.crossProduct(d));
                up = billboardUnit(d.crossProduct(right));
            }
            const core::CMatrix4<f32> K = billboardFrame(right, up, toward);
            core::CMatrix4<f32> F = billboardFrame(w, u, a);
            // A degenerate frame (facing and up axes parallel) is used as
            // it is.
            if (std::fabs(billboardDeterminant3(F)) > 0.000001f)
            {
                core::CMatrix4<f32> inverse(core::CMatrix4<f32>::EM4CONST_NOTHING);
                if (F.getInverse(inverse))
                    F = inverse;
            }
            // The inverse of F takes w, u and a to x, y and z, and K takes those to right, up and
            // toward, so the facing axis ends on toward.
            R = K * F;
        }
        core::CMatrix4<f32> T;
        T.setTranslation(P);
        AbsoluteTransformation = T * R * Rp * getRelativeTransformation();
        NodeFlags |= scene::ESNF_ABSOLUTE_CHANGED | scene::ESNF_BOX_STALE;
    }
    if (updateChildren)
        for (scene::ISceneNode* child : Children)
            child->updateAbsolutePosition(true);
}

} // namespace collada
} // namespace duz
