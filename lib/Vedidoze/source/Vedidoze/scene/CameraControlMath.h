// Geometry the camera controllers share: the corner of the view frustum two
// drag axes are taken from, the orbit angles of an offset, and normalising
// that leaves a zero vector alone.
#pragma once

#include "core/plane3d.h"
#include "core/position2d.h"
#include "scene/SViewFrustum.h"
#include "core/vector3d.h"

#include <cmath>

namespace duz
{
namespace scene
{
namespace cameracontrol
{

inline core::vector3df normalizedOrZero(core::vector3df v)
{
    const f32 lengthSq = v.getLengthSQ();
    if (lengthSq != 0.0f)
        v /= core::squareroot(lengthSq);
    return v;
}

// The point where three planes meet, through the line common to the first
// two; (0, 0, 0) when the first two are parallel or the line runs along the
// third.
inline core::vector3df planesCorner(const core::plane3df& first, const core::plane3df& second,
                                    const core::plane3df& third)
{
    const f64 n1 = first.Normal.getLengthSQ();
    const f64 n2 = second.Normal.getLengthSQ();
    const f64 n12 = first.Normal.dotProduct(second.Normal);
    const f64 det = n1 * n2 - n12 * n12;
    if (det < 1e-8 && det > -1e-8)
        return core::vector3df(0, 0, 0);
    const f64 inverse = 1.0 / det;
    const f64 c1 = (n2 * -first.D + n12 * second.D) * inverse;
    const f64 c2 = (n1 * -second.D + n12 * first.D) * inverse;
    const core::vector3df linePoint = first.Normal * static_cast<f32>(c1) + second.Normal * static_cast<f32>(c2);
    const core::vector3df lineVector = second.Normal.crossProduct(first.Normal);
    core::vector3df corner;
    if (!third.getIntersectionWithLine(linePoint, lineVector, corner))
        return core::vector3df(0, 0, 0);
    return corner;
}

// The angle in degrees, 0 to 360, of the direction (x, y), as the orbit
// cameras measure it.
inline f32 orbitAngle(f32 x, f32 y)
{
    if (y == 0.0f)
        return x < 0.0f ? 180.0f : 0.0f;
    if (x == 0.0f)
        return y < 0.0f ? 90.0f : 270.0f;
    const f64 s = y / std::sqrt(static_cast<f64>(x) * x + static_cast<f64>(y) * y);
    const f64 t = std::atan(std::sqrt(1.0 - s * s) / s) * 180.0 / 3.14159265358979323846;
    if (x > 0.0f && y > 0.0f)
        return static_cast<f32>(t + 270.0);
    if (x > 0.0f && y < 0.0f)
        return static_cast<f32>(t + 90.0);
    if (x < 0.0f && y < 0.0f)
        return static_cast<f32>(90.0 - t);
    return static_cast<f32>(270.0 - t);
}

// Turns p about centre in the X-Y plane, then in the X-Z plane (degrees,
// converted in double precision).
inline core::vector3df orbitAbout(core::vector3df p, const core::vector3df& centre, f32 degreesXY, f32 degreesXZ)
{
    const f64 degToRad = 3.14159265358979323846 / 180.0;
    const f64 a = degreesXY * degToRad;
    const f64 cs = std::cos(a), sn = std::sin(a);
    f64 x = p.X - centre.X;
    const f64 y = p.Y - centre.Y;
    p.X = static_cast<f32>(x * cs - y * sn) + centre.X;
    p.Y = static_cast<f32>(x * sn + y * cs) + centre.Y;

    const f64 b = degreesXZ * degToRad;
    const f64 cs2 = std::cos(b), sn2 = std::sin(b);
    x = p.X - centre.X;
    const f64 z = p.Z - centre.Z;
    p.X = static_cast<f32>(x * cs2 - z * sn2) + centre.X;
    p.Z = static_cast<f32>(x * sn2 + z * cs2) + centre.Z;
    return p;
}

// Wraps an angle in degrees into 0 to 360 by one turn either way.
inline f32 wrapDegreesOnce(f32 angle)
{
    if (angle < 0.0f)
        angle += 360.0f;
    else if (angle >= 360.0f)
        angle -= 360.0f;
    return angle;
}

// The drag state of an orbiting camera: a zoom, a pan and a turn, each
// shown while its buttons are held and committed on release.
struct SOrbitDrag
{
    bool Zooming = false;
    bool Translating = false;
    bool Rotating = false;
    core::position2df ZoomStart;
    core::position2df TranslateStart;
    core::position2df RotateStart;
};

// What one step of the drag shows.
struct SOrbitView
{
    f32 Zoom;
    core::vector3df Target;
    f32 RotX;
    f32 RotY;
};

// One step of the drag with the buttons (left, middle, right) as they are
// and the pointer at mouse: commits released drags into currentZoom,
// oldTarget, rotX and rotY and answers what is shown now. Panning moves
// along the screen's axes, taken from the frustum's far plane.
inline SOrbitView stepOrbitDrag(SOrbitDrag& drag, const bool buttons[3], const core::position2df& mouse,
                                const SViewFrustum& frustum, const core::vector3df& up,
                                const core::vector3df& pos, const core::vector3df& target, f32 zoomSpeed,
                                f32 translateSpeed, f32 rotateSpeed, f32& currentZoom,
                                core::vector3df& oldTarget, f32& rotX, f32& rotY)
{
    SOrbitView view;

    // Zoom.
    view.Zoom = currentZoom;
    if ((buttons[0] && buttons[2]) || buttons[1])
    {
        if (!drag.Zooming)
        {
            drag.ZoomStart = mouse;
            drag.Zooming = true;
        }
        else
        {
            view.Zoom = currentZoom + (drag.ZoomStart.X - mouse.X) * zoomSpeed;
            if (view.Zoom < 0.1f)
                view.Zoom = 0.1f;
        }
    }
    else if (drag.Zooming)
    {
        const f32 previous = currentZoom;
        currentZoom = currentZoom + (drag.ZoomStart.X - mouse.X) * zoomSpeed;
        // A release commits what the drag showed: a zoom below 0.1 would put
        // the camera on its target.
        if (currentZoom < 0.0f)
            currentZoom = previous;
        else if (currentZoom < 0.1f)
            currentZoom = 0.1f;
        view.Zoom = currentZoom;
        drag.Zooming = false;
    }

    // The screen's axes in the world, for panning: x towards the screen's
    // left, y towards its bottom, so that the scene follows the cursor
    // (up × (pos - target) would point right and (pos - target) × (A - B)
    // up in this left-handed world, and the scene would run from it).
    const core::vector3df xAxis = normalizedOrZero((pos - target).crossProduct(up));
    const core::vector3df cornerA = planesCorner(frustum.planes[SViewFrustum::VF_FAR_PLANE],
                                                 frustum.planes[SViewFrustum::VF_BOTTOM_PLANE],
                                                 frustum.planes[SViewFrustum::VF_LEFT_PLANE]);
    const core::vector3df cornerB = planesCorner(frustum.planes[SViewFrustum::VF_FAR_PLANE],
                                                 frustum.planes[SViewFrustum::VF_BOTTOM_PLANE],
                                                 frustum.planes[SViewFrustum::VF_RIGHT_PLANE]);
    const core::vector3df toEye = up.Y > 0.0f ? pos - target : target - pos;
    const core::vector3df yAxis = normalizedOrZero((cornerA - cornerB).crossProduct(toEye));

    // Translate.
    view.Target = oldTarget;
    if (buttons[2] && !drag.Zooming)
    {
        if (!drag.Translating)
        {
            drag.TranslateStart = mouse;
            drag.Translating = true;
        }
        else
        {
            view.Target = oldTarget + (xAxis * (drag.TranslateStart.X - mouse.X) +
                                       yAxis * (drag.TranslateStart.Y - mouse.Y)) *
                                          translateSpeed;
        }
    }
    else if (drag.Translating)
    {
        oldTarget = oldTarget + (xAxis * (drag.TranslateStart.X - mouse.X) +
                                 yAxis * (drag.TranslateStart.Y - mouse.Y)) *
                                    translateSpeed;
        view.Target = oldTarget;
        drag.Translating = false;
    }

    // Rotate.
    view.RotX = rotX;
    view.RotY = rotY;
    if (buttons[0] && !drag.Zooming)
    {
        if (!drag.Rotating)
        {
            drag.RotateStart = mouse;
            drag.Rotating = true;
        }
        else
        {
            view.RotX = rotX + (drag.RotateStart.X - mouse.X) * rotateSpeed;
            view.RotY = rotY + (drag.RotateStart.Y - mouse.Y) * rotateSpeed;
        }
    }
    else if (drag.Rotating)
    {
        rotX = rotX + (drag.RotateStart.X - mouse.X) * rotateSpeed;
        rotY = rotY + (drag.RotateStart.Y - mouse.Y) * rotateSpeed;
        view.RotX = rotX;
        view.RotY = rotY;
        drag.Rotating = false;
    }
    return view;
}

} // namespace cameracontrol
} // namespace scene
} // namespace duz
