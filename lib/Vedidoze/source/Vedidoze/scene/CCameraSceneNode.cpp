/*
 * Builds the projection and view matrices of a camera, derives the view frustum from them and
 * hands both matrices to the driver. The lens setters rebuild the projection at once, while the
 * view matrix is rebuilt in OnRegisterSceneNode from the absolute position, Target and UpVector,
 * so a move or a new target reaches it only at the next registration. All matrices are kept in
 * ViewArea, and recalculateViewArea takes its planes from the combined view-projection slot.
 */
#include "scene/CCameraSceneNode.h"

#include "io/IAttributes.h"
#include "scene/ISceneManager.h"
#include "scene/ISceneNodeAnimator.h"
#include "video/IVideoDriver.h"

#include <cmath>

namespace duz
{
namespace scene
{

namespace
{

// The vector divided by its length, unless its squared length is 0.
core::vector3df cameraUnitOrSelf(const core::vector3df& v)
{
    const f32 lengthSq = v.X * v.X + v.Y * v.Y + v.Z * v.Z;
    // With Target on the camera's own position the direction is zero, and dividing by its length
    // would fill the view matrix with NaN.
    if (lengthSq == 0.0f)
        return v;
    const f32 length = std::sqrt(lengthSq);
    return core::vector3df(v.X / length, v.Y / length, v.Z / length);
}

} // namespace

// The default field of view, 1.2566371 radians, is 72 degrees.
CCameraSceneNode::CCameraSceneNode(s32 id, const core::vector3df& position, const core::vector3df& lookat)
    : ICameraSceneNode(id, position, core::quaternion(0, 0, 0, 1), core::vector3df(1.0f, 1.0f, 1.0f)),
      Target(lookat), UpVector(0.0f, 1.0f, 0.0f), Fovy(1.2566371f), Aspect(1.3333334f), ZNear(1.0f), ZFar(3000.0f)
{
    recalculateProjectionMatrix();
}

void CCameraSceneNode::setProjectionMatrix(const core::matrix4& projection, bool isOrthogonal)
{
    IsOrthogonal = isOrthogonal;
    // The matrix is stored as given, without the driver's orientation adjustment. It lasts until
    // the next recalculateProjectionMatrix, which any lens setter triggers and which overwrites it
    // from the lens values.
    ViewArea.Matrices[SViewFrustum::ETS_PROJECTION_SLOT] = projection;
}

const core::matrix4& CCameraSceneNode::getProjectionMatrix() const
{
    return ViewArea.Matrices[SViewFrustum::ETS_PROJECTION_SLOT];
}

const core::matrix4& CCameraSceneNode::getViewMatrix() const
{
    return ViewArea.Matrices[SViewFrustum::ETS_VIEW_SLOT];
}

bool CCameraSceneNode::OnEvent(const SEvent& event)
{
    if (!InputReceiverEnabled)
        return false;
    for (ISceneNodeAnimator* animator : Animators)
        if (animator->isEventReceiverEnabled() && animator->OnEvent(event))
            return true;
    return false;
}

void CCameraSceneNode::setNearValue(f32 zn)
{
    ZNear = zn;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::setFarValue(f32 zf)
{
    ZFar = zf;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::setAspectRatio(f32 aspect)
{
    Aspect = aspect;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::setFOV(f32 fovy)
{
    Fovy = fovy;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::setMAG(f32 mag)
{
    // Fovy serves both modes: an angle in radians for perspective, half the view height for
    // orthographic. A value set here is therefore also what getFOV returns.
    Fovy = mag;
    recalculateProjectionMatrix();
}

void CCameraSceneNode::recalculateProjectionMatrix()
{
    // Both branches map view depth ZNear to 0 and ZFar to 1. ZNear and ZFar must differ and Aspect
    // must not be 0, since both are divided by.
    core::matrix4& m = ViewArea.Matrices[SViewFrustum::ETS_PROJECTION_SLOT];
    const f32 f = Fovy, a = Aspect, n = ZNear, z = ZFar;
    m = 0.0f;
    if (isOrthogonal())
    {
        // With a half height of 10 and an aspect of 2 the volume is 20 high and 40 wide, which
        // gives scales of 0.1 and 0.05.
        m[0] = 2.0f / ((f + f) * a);
        m[5] = 2.0f / (f + f);
        m[10] = 1.0f / (z - n);
        m[14] = n / (n - z);
        m[15] = 1.0f;
    }
    else
    {
        // A field of view of 90 degrees gives h = 1, and an aspect of 4/3 then gives w = 0.75.
        const f64 h = 1.0 / std::tan(0.5 * static_cast<f64>(f));
        const f64 w = h / static_cast<f64>(a);
        m[0] = static_cast<f32>(w);
        m[5] = static_cast<f32>(h);
        m[10] = z / (z - n);
        // This copies the view depth into the clip-space w, and the division by w makes distant
        // things smaller.
        m[11] = 1.0f;
        m[14] = -(n * z) / (z - n);
        m[15] = 0.0f;
    }

    // The adjustment works on the matrix in place, which is why the matrix is built from zero each
    // time. Before the node is attached there is no driver; onChangedSceneManager rebuilds the
    // projection later.
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (driver)
        driver->Orientation3DProjectionTransform(m.pointer(), driver->getOrientation3D());
}

void CCameraSceneNode::OnRegisterSceneNode()
{
    // A hidden camera keeps its last view matrix and frustum, and its children are not registered
    // either.
    if (!IsVisible)
        return;

    const core::vector3df p = getAbsolutePosition();
    const core::vector3df d = cameraUnitOrSelf(Target - p);
    core::vector3df u = cameraUnitOrSelf(UpVector);
    // Looking along the up vector: tilt the up vector so the axes exist.
    const f32 dot = std::fabs(d.dotProduct(u));
    // For a view straight up with up (0, 1, 0), the dot product is 1 and the cross product would
    // be zero. The tilt makes up (0.5, 1, 0), whose cross product with the view direction is (0,
    // 0, 0.5), enough to give an x axis.
    if (dot + 0.000001f >= 1.0f && dot - 0.000001f <= 1.0f)
        u.X += 0.5f;

    // Left-handed: looking along +z with up +y, world +x lands right of the
    // centre, so x = u × z and y = z × x. (z × u would mirror the picture
    // and turn every front face into a back face.)
    const core::vector3df z = cameraUnitOrSelf(Target - p);
    const core::vector3df x = cameraUnitOrSelf(u.crossProduct(z));
    const core::vector3df y = z.crossProduct(x);

    core::matrix4& view = ViewArea.Matrices[SViewFrustum::ETS_VIEW_SLOT];
    view[0] = x.X;
    view[1] = y.X;
    view[2] = z.X;
    view[3] = 0.0f;
    view[4] = x.Y;
    view[5] = y.Y;
    view[6] = z.Y;
    view[7] = 0.0f;
    view[8] = x.Z;
    view[9] = y.Z;
    view[10] = z.Z;
    view[11] = 0.0f;
    // The last row moves the camera's position to the origin. A camera at (0, 0, -10) looking
    // along +z gets 10 in view[14], so the world origin lies 10 units in front of it.
    view[12] = -x.dotProduct(p);
    view[13] = -y.dotProduct(p);
    view[14] = -z.dotProduct(p);
    view[15] = 1.0f;

    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (driver)
        driver->Orientation3DViewTransform(view.pointer(), driver->getOrientation3D());

    // The adjusted view has to be announced before recalculateViewArea, which reads the
    // view-projection matrix and not the view itself.
    ViewArea.setTransformState(video::ETS_VIEW);
    recalculateViewArea();

    // Only the active camera joins the camera pass, so another camera's render does not replace
    // its transforms in the driver. Inactive cameras still refresh their own matrices.
    if (SceneManager && SceneManager->getActiveCamera() == this)
        SceneManager->registerNodeForRendering(this, nullptr, nullptr, ESNRP_CAMERA);

    ISceneNode::OnRegisterSceneNode();
}

void CCameraSceneNode::render(void* /*renderData*/)
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    driver->setTransform(video::ETS_PROJECTION, ViewArea.Matrices[SViewFrustum::ETS_PROJECTION_SLOT]);
    driver->setTransform(video::ETS_VIEW, ViewArea.Matrices[SViewFrustum::ETS_VIEW_SLOT]);
}

void CCameraSceneNode::recalculateViewArea()
{
    ViewArea.cameraPosition = getAbsolutePosition();

    const core::matrix4& M = ViewArea.Matrices[SViewFrustum::ETS_VIEW_PROJECTION];
    // Each row is one clipping condition, at least 0 inside the volume: for example w + x for one
    // side and w - x for the opposite one. The second row is z alone, because depth runs from 0 to
    // w and not from -w. The row order decides which entry of ViewArea.planes is filled.
    const f32 rows[6][4] = {
        {M[3] - M[2], M[7] - M[6], M[11] - M[10], M[15] - M[14]},
        {M[2], M[6], M[10], M[14]},
        {M[3] + M[0], M[7] + M[4], M[11] + M[8], M[15] + M[12]},
        {M[3] - M[0], M[7] - M[4], M[11] - M[8], M[15] - M[12]},
        {M[3] + M[1], M[7] + M[5], M[11] + M[9], M[15] + M[13]},
        {M[3] - M[1], M[7] - M[5], M[11] - M[9], M[15] - M[13]},
    };
    for (u32 i = 0; i < SViewFrustum::VF_PLANE_COUNT; ++i)
    {
        core::plane3d<f32>& plane = ViewArea.planes[i];
        plane.Normal.set(rows[i][0], rows[i][1], rows[i][2]);
        plane.D = rows[i][3];
        // Outward normals of unit length.
        const f32 scale = -1.0f / std::sqrt(plane.Normal.X * plane.Normal.X + plane.Normal.Y * plane.Normal.Y +
                                            plane.Normal.Z * plane.Normal.Z);
        plane.Normal *= scale;
        plane.D *= scale;
    }

    ViewArea.recalculateBoundingBox();
}

f32 CCameraSceneNode::aspectOfRenderTarget() const
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return 1.3333334f;
    const core::dimension2d<s32>& size = driver->getCurrentRenderTargetSize();
    // Both sizes are converted first: 1920 by 1080 gives about 1.78, where integer division would
    // give 1.
    return static_cast<f32>(size.Width) / static_cast<f32>(size.Height);
}

void CCameraSceneNode::onChangedSceneManager()
{
    // This replaces any ratio set earlier through setAspectRatio.
    Aspect = aspectOfRenderTarget();
    recalculateProjectionMatrix();
    recalculateViewArea();
}

void CCameraSceneNode::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    ISceneNode::serializeAttributes(out, options);
    if (!out)
        return;
    out->addVector3d("Target", Target, false);
    out->addVector3d("UpVector", UpVector, false);
    out->addFloat("Fovy", Fovy, false);
    out->addFloat("Aspect", Aspect, false);
    out->addFloat("ZNear", ZNear, false);
    out->addFloat("ZFar", ZFar, false);
}

void CCameraSceneNode::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    ISceneNode::deserializeAttributes(in, options);
    if (!in)
        return;
    // The fields are set directly, so that the projection is rebuilt once from the complete set
    // and not after each value.
    Target = in->getAttributeAsVector3d("Target");
    UpVector = in->getAttributeAsVector3d("UpVector");
    Fovy = in->getAttributeAsFloat("Fovy");
    // The aspect ratio belongs to the screen the camera shows on, not to the
    // file.
    Aspect = aspectOfRenderTarget();
    ZNear = in->getAttributeAsFloat("ZNear");
    ZFar = in->getAttributeAsFloat("ZFar");
    recalculateProjectionMatrix();
    recalculateViewArea();
}

} // namespace scene
} // namespace duz
