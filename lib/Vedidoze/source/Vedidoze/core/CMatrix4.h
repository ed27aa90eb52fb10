// 4x4 transformation matrix in the memory order the GL loads with glLoadMatrixf.
//
// Elements 0-2, 4-6 and 8-10 are the images of the x, y and z axes, 12-14 the
// translation; a point p maps to (p.x*M[0] + p.y*M[4] + p.z*M[8] + M[12], ...).
// The product A * B transforms first by B, then by A.
//
// The identity flag records that the matrix is known to be the identity, so that
// products and inverses with it cost a copy. It is set only by makeIdentity and
// the identity-making constructors, carried by copies, transposition and the
// inverse of a flagged matrix, and cleared by anything that writes elements.
// Nothing ever inspects the elements to rediscover an identity.
#pragma once

#include "core/aabbox3d.h"
#include "core/plane3d.h"
#include "core/vector3d.h"

#include <cstring>

namespace duz
{
namespace core
{

template <class T>
class CMatrix4
{
public:
    enum eConstructor
    {
        EM4CONST_NOTHING = 0,
        EM4CONST_COPY,
        EM4CONST_IDENTITY,
        EM4CONST_TRANSPOSED,
        EM4CONST_INVERSE,
        EM4CONST_INVERSE_TRANSPOSED
    };

    //! Modes nothing and copy leave the elements unset (zero here) without the flag;
    //! every other mode makes the identity.
    CMatrix4(eConstructor constructor = EM4CONST_IDENTITY);

    //! 0: unset; 1: copy; 2: identity; 3: transpose of other; 4: inverse of other
    //! (all zero, unflagged, when there is none); 5: inverse, then transposed.
    CMatrix4(const CMatrix4<T>& other, eConstructor constructor);

    CMatrix4(const CMatrix4<T>& other) = default;
    CMatrix4<T>& operator=(const CMatrix4<T>& other) = default;

    //! Element of row r, column c (element 4r + c); writing access clears the flag.
    T& operator()(const s32 row, const s32 col) { IdentityFlag = false; return M[row * 4 + col]; }
    const T& operator()(const s32 row, const s32 col) const { return M[row * 4 + col]; }

    T& operator[](u32 index) { IdentityFlag = false; return M[index]; }
    const T& operator[](u32 index) const { return M[index]; }

    //! Fills every element with scalar.
    CMatrix4<T>& operator=(const T& scalar);

    const T* pointer() const { return M; }
    T* pointer() { IdentityFlag = false; return M; }

    bool operator==(const CMatrix4<T>& other) const;
    bool operator!=(const CMatrix4<T>& other) const { return !(*this == other); }

    CMatrix4<T> operator+(const CMatrix4<T>& other) const;
    CMatrix4<T>& operator+=(const CMatrix4<T>& other);
    CMatrix4<T> operator-(const CMatrix4<T>& other) const;
    CMatrix4<T>& operator-=(const CMatrix4<T>& other);
    CMatrix4<T> operator*(const T& scalar) const;
    CMatrix4<T>& operator*=(const T& scalar);

    //! this * other, with the identity shortcuts on either side.
    CMatrix4<T> operator*(const CMatrix4<T>& other) const;
    CMatrix4<T>& operator*=(const CMatrix4<T>& other);

    //! this = a * b, with the identity shortcuts.
    CMatrix4<T>& setbyproduct(const CMatrix4<T>& a, const CMatrix4<T>& b);
    //! this = a * b, always computed; must not alias a or b.
    CMatrix4<T>& setbyproduct_nocheck(const CMatrix4<T>& a, const CMatrix4<T>& b);

    CMatrix4<T>& makeIdentity();

    //! True when the flag is set or the elements are exactly the identity's.
    //! The flag is not changed.
    bool isIdentity() const;
    //! The identity flag itself.
    bool getDefinitelyIdentityMatrix() const { return IdentityFlag; }

    CMatrix4<T>& setTranslation(const vector3d<T>& translation);
    vector3d<T> getTranslation() const { return vector3d<T>(M[12], M[13], M[14]); }
    CMatrix4<T>& setInverseTranslation(const vector3d<T>& translation);

    //! Rotation by Euler angles (about x, then y, then z) in radians; the translation stays.
    CMatrix4<T>& setRotationRadians(const vector3d<T>& rotation);
    CMatrix4<T>& setRotationDegrees(const vector3d<T>& rotation);
    //! The inverse of setRotationRadians' rotation (its transpose).
    CMatrix4<T>& setInverseRotationRadians(const vector3d<T>& rotation);
    CMatrix4<T>& setInverseRotationDegrees(const vector3d<T>& rotation);
    //! Euler angles in degrees of the rotation part, scale removed, each in [0, 360).
    vector3d<T> getRotationDegrees() const;

    //! Sets the diagonal scale; the rest of the rotation part is left as it is.
    CMatrix4<T>& setScale(const vector3d<T>& scale);
    CMatrix4<T>& setScale(const T scale) { return setScale(vector3d<T>(scale, scale, scale)); }
    //! Lengths of the three basis rows.
    vector3d<T> getScale() const;
    //! Scales the basis rows; on a flagged identity it just sets the diagonal.
    CMatrix4<T>& postScale(const vector3d<T>& scale);

    //! Applies the 3x3 rotation part (and its inverse, the transpose).
    void rotateVect(vector3d<T>& vect) const;
    void rotateVect(vector3d<T>& out, const vector3d<T>& in) const;
    void inverseRotateVect(vector3d<T>& vect) const;

    //! Maps a point (rotation, scale and translation).
    void transformVect(vector3d<T>& vect) const;
    void transformVect(vector3d<T>& out, const vector3d<T>& in) const;
    //! Maps a point to homogeneous coordinates out[0..3].
    void transformVect(T* out, const vector3d<T>& in) const;

    void translateVect(vector3d<T>& vect) const { vect.X += M[12]; vect.Y += M[13]; vect.Z += M[14]; }
    void inverseTranslateVect(vector3d<T>& vect) const { vect.X -= M[12]; vect.Y -= M[13]; vect.Z -= M[14]; }

    //! Maps a plane by mapping a member point and the normal.
    void transformPlane(plane3d<T>& plane) const;
    void transformPlane(const plane3d<T>& in, plane3d<T>& out) const;

    //! Maps the two corners only (exact for translations and positive scales).
    void transformBox(aabbox3d<T>& box) const;
    //! The box holding all eight mapped corners.
    void transformBoxEx(aabbox3d<T>& box) const;

    //! Multiplies a 4-component column by the matrix in place.
    void multiplyWith1x4Matrix(T* matrix) const;

    //! Replaces this by its inverse; false (and unchanged) when there is none.
    bool makeInverse();
    //! Writes the inverse into out; false and out untouched when the determinant's
    //! magnitude is at most 0.000001.
    bool getInverse(CMatrix4<T>& out) const;
    //! Inverse of a rotation-and-translation matrix, by transposing the rotation.
    bool getInversePrimitive(CMatrix4<T>& out) const;

    CMatrix4<T> getTransposed() const;
    void getTransposed(CMatrix4<T>& dest) const;

    //! Right- and left-handed perspective projections from a vertical field of view.
    CMatrix4<T>& buildProjectionMatrixPerspectiveFovRH(f32 fieldOfViewRadians, f32 aspectRatio, f32 zNear, f32 zFar);
    CMatrix4<T>& buildProjectionMatrixPerspectiveFovLH(f32 fieldOfViewRadians, f32 aspectRatio, f32 zNear, f32 zFar);
    //! Perspective projections from the view volume's width and height at the near plane.
    CMatrix4<T>& buildProjectionMatrixPerspectiveRH(f32 widthOfViewVolume, f32 heightOfViewVolume, f32 zNear, f32 zFar);
    CMatrix4<T>& buildProjectionMatrixPerspectiveLH(f32 widthOfViewVolume, f32 heightOfViewVolume, f32 zNear, f32 zFar);
    //! Orthographic projections.
    CMatrix4<T>& buildProjectionMatrixOrthoLH(f32 widthOfViewVolume, f32 heightOfViewVolume, f32 zNear, f32 zFar);
    CMatrix4<T>& buildProjectionMatrixOrthoRH(f32 widthOfViewVolume, f32 heightOfViewVolume, f32 zNear, f32 zFar);
    //! View matrices looking from position at target.
    CMatrix4<T>& buildCameraLookAtMatrixLH(const vector3d<T>& position, const vector3d<T>& target, const vector3d<T>& upVector);
    CMatrix4<T>& buildCameraLookAtMatrixRH(const vector3d<T>& position, const vector3d<T>& target, const vector3d<T>& upVector);

    //! Element-wise blend: this at time 0, b at time 1.
    CMatrix4<T> interpolate(const CMatrix4<T>& b, f32 time) const;

    CMatrix4<T>& setM(const T* data);

    T M[16];
    bool IdentityFlag;

private:
    // A view matrix from the camera's position and its (unnormalised) z axis.
    CMatrix4<T>& setCameraAxes(const vector3d<T>& position, vector3d<T> zaxis, const vector3d<T>& upVector);
};

template <class T>
inline CMatrix4<T>::CMatrix4(eConstructor constructor)
{
    switch (constructor)
    {
    case EM4CONST_NOTHING:
    case EM4CONST_COPY:
        // Nothing to copy from: the elements are meant to be written next. They are
        // zeroed anyway so that no caller ever reads indeterminate floats.
        std::memset(M, 0, sizeof(M));
        IdentityFlag = false;
        break;
    default:
        makeIdentity();
        break;
    }
}

template <class T>
inline CMatrix4<T>::CMatrix4(const CMatrix4<T>& other, eConstructor constructor)
{
    switch (constructor)
    {
    case EM4CONST_NOTHING:
        std::memset(M, 0, sizeof(M));
        IdentityFlag = false;
        break;
    case EM4CONST_COPY:
        *this = other;
        break;
    case EM4CONST_IDENTITY:
        makeIdentity();
        break;
    case EM4CONST_TRANSPOSED:
        other.getTransposed(*this);
        break;
    case EM4CONST_INVERSE:
        if (!other.getInverse(*this))
        {
            std::memset(M, 0, sizeof(M));
            IdentityFlag = false;
        }
        break;
    case EM4CONST_INVERSE_TRANSPOSED:
        if (!other.getInverse(*this))
        {
            std::memset(M, 0, sizeof(M));
            IdentityFlag = false;
        }
        else
            *this = getTransposed();
        break;
    }
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::operator=(const T& scalar)
{
    for (s32 i = 0; i < 16; ++i)
        M[i] = scalar;
    IdentityFlag = false;
    return *this;
}

template <class T>
inline bool CMatrix4<T>::operator==(const CMatrix4<T>& other) const
{
    if (IdentityFlag && other.IdentityFlag)
        return true;
    for (s32 i = 0; i < 16; ++i)
        if (M[i] != other.M[i])
            return false;
    return true;
}

template <class T>
inline CMatrix4<T> CMatrix4<T>::operator+(const CMatrix4<T>& other) const
{
    CMatrix4<T> r(EM4CONST_NOTHING);
    for (s32 i = 0; i < 16; ++i)
        r.M[i] = M[i] + other.M[i];
    return r;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::operator+=(const CMatrix4<T>& other)
{
    for (s32 i = 0; i < 16; ++i)
        M[i] += other.M[i];
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T> CMatrix4<T>::operator-(const CMatrix4<T>& other) const
{
    CMatrix4<T> r(EM4CONST_NOTHING);
    for (s32 i = 0; i < 16; ++i)
        r.M[i] = M[i] - other.M[i];
    return r;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::operator-=(const CMatrix4<T>& other)
{
    for (s32 i = 0; i < 16; ++i)
        M[i] -= other.M[i];
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T> CMatrix4<T>::operator*(const T& scalar) const
{
    CMatrix4<T> r(EM4CONST_NOTHING);
    for (s32 i = 0; i < 16; ++i)
        r.M[i] = M[i] * scalar;
    return r;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::operator*=(const T& scalar)
{
    for (s32 i = 0; i < 16; ++i)
        M[i] *= scalar;
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::setbyproduct_nocheck(const CMatrix4<T>& a, const CMatrix4<T>& b)
{
    const T* m1 = a.M;
    const T* m2 = b.M;
    for (s32 i = 0; i < 4; ++i)
        for (s32 j = 0; j < 4; ++j)
            M[4 * i + j] = m1[j] * m2[4 * i] + m1[4 + j] * m2[4 * i + 1] + m1[8 + j] * m2[4 * i + 2] +
                           m1[12 + j] * m2[4 * i + 3];
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::setbyproduct(const CMatrix4<T>& a, const CMatrix4<T>& b)
{
    if (a.IdentityFlag)
        return (*this = b);
    if (b.IdentityFlag)
        return (*this = a);
    if (this == &a || this == &b)
    {
        const CMatrix4<T> r = a * b;
        return (*this = r);
    }
    return setbyproduct_nocheck(a, b);
}

template <class T>
inline CMatrix4<T> CMatrix4<T>::operator*(const CMatrix4<T>& other) const
{
    if (IdentityFlag)
        return other;
    if (other.IdentityFlag)
        return *this;
    CMatrix4<T> r(EM4CONST_NOTHING);
    return r.setbyproduct_nocheck(*this, other);
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::operator*=(const CMatrix4<T>& other)
{
    if (other.IdentityFlag)
        return *this;
    if (IdentityFlag)
        return (*this = other);
    const CMatrix4<T> temp(*this);
    return setbyproduct_nocheck(temp, other);
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::makeIdentity()
{
    std::memset(M, 0, sizeof(M));
    M[0] = M[5] = M[10] = M[15] = (T)1;
    IdentityFlag = true;
    return *this;
}

template <class T>
inline bool CMatrix4<T>::isIdentity() const
{
    if (IdentityFlag)
        return true;
    for (s32 i = 0; i < 4; ++i)
        for (s32 j = 0; j < 4; ++j)
            if (M[i * 4 + j] != (i == j ? (T)1 : (T)0))
                return false;
    return true;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::setTranslation(const vector3d<T>& translation)
{
    M[12] = translation.X;
    M[13] = translation.Y;
    M[14] = translation.Z;
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::setInverseTranslation(const vector3d<T>& translation)
{
    M[12] = -translation.X;
    M[13] = -translation.Y;
    M[14] = -translation.Z;
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::setRotationRadians(const vector3d<T>& rotation)
{
    const f64 cr = std::cos((f64)rotation.X);
    const f64 sr = std::sin((f64)rotation.X);
    const f64 cp = std::cos((f64)rotation.Y);
    const f64 sp = std::sin((f64)rotation.Y);
    const f64 cy = std::cos((f64)rotation.Z);
    const f64 sy = std::sin((f64)rotation.Z);

    M[0] = (T)(cp * cy);
    M[1] = (T)(cp * sy);
    M[2] = (T)(-sp);

    const f64 srsp = sr * sp;
    const f64 crsp = cr * sp;

    M[4] = (T)(srsp * cy - cr * sy);
    M[5] = (T)(srsp * sy + cr * cy);
    M[6] = (T)(sr * cp);

    M[8] = (T)(crsp * cy + sr * sy);
    M[9] = (T)(crsp * sy - sr * cy);
    M[10] = (T)(cr * cp);
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::setRotationDegrees(const vector3d<T>& rotation)
{
    return setRotationRadians(rotation * DEGTORAD);
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::setInverseRotationRadians(const vector3d<T>& rotation)
{
    const f64 cr = std::cos((f64)rotation.X);
    const f64 sr = std::sin((f64)rotation.X);
    const f64 cp = std::cos((f64)rotation.Y);
    const f64 sp = std::sin((f64)rotation.Y);
    const f64 cy = std::cos((f64)rotation.Z);
    const f64 sy = std::sin((f64)rotation.Z);

    M[0] = (T)(cp * cy);
    M[4] = (T)(cp * sy);
    M[8] = (T)(-sp);

    const f64 srsp = sr * sp;
    const f64 crsp = cr * sp;

    M[1] = (T)(srsp * cy - cr * sy);
    M[5] = (T)(srsp * sy + cr * cy);
    M[9] = (T)(sr * cp);

    M[2] = (T)(crsp * cy + sr * sy);
    M[6] = (T)(crsp * sy - sr * cy);
    M[10] = (T)(cr * cp);
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::setInverseRotationDegrees(const vector3d<T>& rotation)
{
    return setInverseRotationRadians(rotation * DEGTORAD);
}

template <class T>
inline vector3d<T> CMatrix4<T>::getScale() const
{
    // Without rotation the basis rows lie on the axes: their diagonal entries are the scale.
    if (iszero(M[1]) && iszero(M[2]) && iszero(M[4]) && iszero(M[6]) && iszero(M[8]) && iszero(M[9]))
        return vector3d<T>(M[0], M[5], M[10]);
    return vector3d<T>(std::sqrt(M[0] * M[0] + M[1] * M[1] + M[2] * M[2]),
                       std::sqrt(M[4] * M[4] + M[5] * M[5] + M[6] * M[6]),
                       std::sqrt(M[8] * M[8] + M[9] * M[9] + M[10] * M[10]));
}

template <class T>
inline vector3d<T> CMatrix4<T>::getRotationDegrees() const
{
    const vector3d<T> scale = getScale();
    const f64 invScaleX = scale.X != 0 ? 1.0 / scale.X : 0.0;
    const f64 invScaleY = scale.Y != 0 ? 1.0 / scale.Y : 0.0;
    const f64 invScaleZ = scale.Z != 0 ? 1.0 / scale.Z : 0.0;

    f64 y = -std::asin(clamp(M[2] * invScaleX, -1.0, 1.0));
    const f64 c = std::cos(y);
    y *= RADTODEG64;

    f64 x, z;
    if (!iszero(c))
    {
        const f64 invC = 1.0 / c;
        x = std::atan2(M[6] * invC * invScaleY, M[10] * invC * invScaleZ) * RADTODEG64;
        z = std::atan2(M[1] * invC * invScaleX, M[0] * invC * invScaleX) * RADTODEG64;
    }
    else
    {
        // Gimbal lock: the x and z turns share an axis; put all of it into z.
        x = 0.0;
        z = std::atan2(-M[4] * invScaleY, M[5] * invScaleY) * RADTODEG64;
    }

    if (x < 0.0) x += 360.0;
    if (y < 0.0) y += 360.0;
    if (z < 0.0) z += 360.0;
    if (x >= 360.0) x -= 360.0;
    if (y >= 360.0) y -= 360.0;
    if (z >= 360.0) z -= 360.0;
    return vector3d<T>((T)x, (T)y, (T)z);
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::setScale(const vector3d<T>& scale)
{
    M[0] = scale.X;
    M[5] = scale.Y;
    M[10] = scale.Z;
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::postScale(const vector3d<T>& scale)
{
    if (IdentityFlag)
    {
        M[0] = scale.X;
        M[5] = scale.Y;
        M[10] = scale.Z;
    }
    else
    {
        M[0] *= scale.X;
        M[1] *= scale.X;
        M[2] *= scale.X;
        M[4] *= scale.Y;
        M[5] *= scale.Y;
        M[6] *= scale.Y;
        M[8] *= scale.Z;
        M[9] *= scale.Z;
        M[10] *= scale.Z;
    }
    IdentityFlag = false;
    return *this;
}

template <class T>
inline void CMatrix4<T>::rotateVect(vector3d<T>& vect) const
{
    const vector3d<T> tmp = vect;
    rotateVect(vect, tmp);
}

template <class T>
inline void CMatrix4<T>::rotateVect(vector3d<T>& out, const vector3d<T>& in) const
{
    out.X = in.X * M[0] + in.Y * M[4] + in.Z * M[8];
    out.Y = in.X * M[1] + in.Y * M[5] + in.Z * M[9];
    out.Z = in.X * M[2] + in.Y * M[6] + in.Z * M[10];
}

template <class T>
inline void CMatrix4<T>::inverseRotateVect(vector3d<T>& vect) const
{
    const vector3d<T> tmp = vect;
    vect.X = tmp.X * M[0] + tmp.Y * M[1] + tmp.Z * M[2];
    vect.Y = tmp.X * M[4] + tmp.Y * M[5] + tmp.Z * M[6];
    vect.Z = tmp.X * M[8] + tmp.Y * M[9] + tmp.Z * M[10];
}

template <class T>
inline void CMatrix4<T>::transformVect(vector3d<T>& vect) const
{
    const vector3d<T> tmp = vect;
    transformVect(vect, tmp);
}

template <class T>
inline void CMatrix4<T>::transformVect(vector3d<T>& out, const vector3d<T>& in) const
{
    out.X = in.X * M[0] + in.Y * M[4] + in.Z * M[8] + M[12];
    out.Y = in.X * M[1] + in.Y * M[5] + in.Z * M[9] + M[13];
    out.Z = in.X * M[2] + in.Y * M[6] + in.Z * M[10] + M[14];
}

template <class T>
inline void CMatrix4<T>::transformVect(T* out, const vector3d<T>& in) const
{
    out[0] = in.X * M[0] + in.Y * M[4] + in.Z * M[8] + M[12];
    out[1] = in.X * M[1] + in.Y * M[5] + in.Z * M[9] + M[13];
    out[2] = in.X * M[2] + in.Y * M[6] + in.Z * M[10] + M[14];
    out[3] = in.X * M[3] + in.Y * M[7] + in.Z * M[11] + M[15];
}

template <class T>
inline void CMatrix4<T>::transformPlane(plane3d<T>& plane) const
{
    plane3d<T> out;
    transformPlane(plane, out);
    plane = out;
}

template <class T>
inline void CMatrix4<T>::transformPlane(const plane3d<T>& in, plane3d<T>& out) const
{
    vector3d<T> member;
    transformVect(member, in.getMemberPoint());

    // Normals map with the inverse transpose so that they stay perpendicular under scaling.
    CMatrix4<T> inverseTransposed(*this, EM4CONST_INVERSE_TRANSPOSED);
    vector3d<T> normal = in.Normal;
    inverseTransposed.rotateVect(normal);
    normal.normalize();
    out.setPlane(member, normal);
}

template <class T>
inline void CMatrix4<T>::transformBox(aabbox3d<T>& box) const
{
    if (IdentityFlag)
        return;
    transformVect(box.MinEdge);
    transformVect(box.MaxEdge);
    box.repair();
}

template <class T>
inline void CMatrix4<T>::transformBoxEx(aabbox3d<T>& box) const
{
    if (IdentityFlag)
        return;
    vector3d<T> edges[8];
    box.getEdges(edges);
    vector3d<T> p;
    transformVect(p, edges[0]);
    box.reset(p);
    for (s32 i = 1; i < 8; ++i)
    {
        transformVect(p, edges[i]);
        box.addInternalPoint(p);
    }
}

template <class T>
inline void CMatrix4<T>::multiplyWith1x4Matrix(T* matrix) const
{
    T mat[4] = {matrix[0], matrix[1], matrix[2], matrix[3]};
    matrix[0] = M[0] * mat[0] + M[4] * mat[1] + M[8] * mat[2] + M[12] * mat[3];
    matrix[1] = M[1] * mat[0] + M[5] * mat[1] + M[9] * mat[2] + M[13] * mat[3];
    matrix[2] = M[2] * mat[0] + M[6] * mat[1] + M[10] * mat[2] + M[14] * mat[3];
    matrix[3] = M[3] * mat[0] + M[7] * mat[1] + M[11] * mat[2] + M[15] * mat[3];
}

template <class T>
inline bool CMatrix4<T>::getInverse(CMatrix4<T>& out) const
{
    if (IdentityFlag)
    {
        out = *this;
        return true;
    }

    const CMatrix4<T>& m = *this;
    // Two-by-two minors of the upper and lower row pairs (Laplace expansion).
    const T s0 = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
    const T s1 = m(0, 0) * m(1, 2) - m(0, 2) * m(1, 0);
    const T s2 = m(0, 0) * m(1, 3) - m(0, 3) * m(1, 0);
    const T s3 = m(0, 1) * m(1, 2) - m(0, 2) * m(1, 1);
    const T s4 = m(0, 1) * m(1, 3) - m(0, 3) * m(1, 1);
    const T s5 = m(0, 2) * m(1, 3) - m(0, 3) * m(1, 2);

    const T c5 = m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2);
    const T c4 = m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1);
    const T c3 = m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1);
    const T c2 = m(2, 0) * m(3, 3) - m(2, 3) * m(3, 0);
    const T c1 = m(2, 0) * m(3, 2) - m(2, 2) * m(3, 0);
    const T c0 = m(2, 0) * m(3, 1) - m(2, 1) * m(3, 0);

    T d = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (std::fabs(d) <= ROUNDING_ERROR_f32)
        return false;
    d = (T)1 / d;

    T r[16];
    r[0] = d * (m(1, 1) * c5 - m(1, 2) * c4 + m(1, 3) * c3);
    r[1] = d * (-m(0, 1) * c5 + m(0, 2) * c4 - m(0, 3) * c3);
    r[2] = d * (m(3, 1) * s5 - m(3, 2) * s4 + m(3, 3) * s3);
    r[3] = d * (-m(2, 1) * s5 + m(2, 2) * s4 - m(2, 3) * s3);

    r[4] = d * (-m(1, 0) * c5 + m(1, 2) * c2 - m(1, 3) * c1);
    r[5] = d * (m(0, 0) * c5 - m(0, 2) * c2 + m(0, 3) * c1);
    r[6] = d * (-m(3, 0) * s5 + m(3, 2) * s2 - m(3, 3) * s1);
    r[7] = d * (m(2, 0) * s5 - m(2, 2) * s2 + m(2, 3) * s1);

    r[8] = d * (m(1, 0) * c4 - m(1, 1) * c2 + m(1, 3) * c0);
    r[9] = d * (-m(0, 0) * c4 + m(0, 1) * c2 - m(0, 3) * c0);
    r[10] = d * (m(3, 0) * s4 - m(3, 1) * s2 + m(3, 3) * s0);
    r[11] = d * (-m(2, 0) * s4 + m(2, 1) * s2 - m(2, 3) * s0);

    r[12] = d * (-m(1, 0) * c3 + m(1, 1) * c1 - m(1, 2) * c0);
    r[13] = d * (m(0, 0) * c3 - m(0, 1) * c1 + m(0, 2) * c0);
    r[14] = d * (-m(3, 0) * s3 + m(3, 1) * s1 - m(3, 2) * s0);
    r[15] = d * (m(2, 0) * s3 - m(2, 1) * s1 + m(2, 2) * s0);

    // out may be this matrix: the result was built aside first.
    std::memcpy(out.M, r, sizeof(r));
    out.IdentityFlag = false;
    return true;
}

template <class T>
inline bool CMatrix4<T>::getInversePrimitive(CMatrix4<T>& out) const
{
    if (IdentityFlag)
    {
        out = *this;
        return true;
    }
    T r[16];
    r[0] = M[0];
    r[1] = M[4];
    r[2] = M[8];
    r[3] = 0;
    r[4] = M[1];
    r[5] = M[5];
    r[6] = M[9];
    r[7] = 0;
    r[8] = M[2];
    r[9] = M[6];
    r[10] = M[10];
    r[11] = 0;
    r[12] = -(M[12] * M[0] + M[13] * M[1] + M[14] * M[2]);
    r[13] = -(M[12] * M[4] + M[13] * M[5] + M[14] * M[6]);
    r[14] = -(M[12] * M[8] + M[13] * M[9] + M[14] * M[10]);
    r[15] = 1;
    std::memcpy(out.M, r, sizeof(r));
    out.IdentityFlag = false;
    return true;
}

template <class T>
inline bool CMatrix4<T>::makeInverse()
{
    return getInverse(*this);
}

template <class T>
inline CMatrix4<T> CMatrix4<T>::getTransposed() const
{
    CMatrix4<T> t(EM4CONST_NOTHING);
    getTransposed(t);
    return t;
}

template <class T>
inline void CMatrix4<T>::getTransposed(CMatrix4<T>& dest) const
{
    T r[16];
    for (s32 i = 0; i < 4; ++i)
        for (s32 j = 0; j < 4; ++j)
            r[4 * i + j] = M[4 * j + i];
    std::memcpy(dest.M, r, sizeof(r));
    dest.IdentityFlag = IdentityFlag;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::buildProjectionMatrixPerspectiveFovRH(f32 fieldOfViewRadians, f32 aspectRatio,
                                                                        f32 zNear, f32 zFar)
{
    const f64 h = 1.0 / std::tan(fieldOfViewRadians * 0.5);
    const T w = (T)(h / aspectRatio);
    std::memset(M, 0, sizeof(M));
    M[0] = w;
    M[5] = (T)h;
    M[10] = (T)(zFar / (zNear - zFar));
    M[11] = -1;
    M[14] = (T)(zNear * zFar / (zNear - zFar));
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::buildProjectionMatrixPerspectiveFovLH(f32 fieldOfViewRadians, f32 aspectRatio,
                                                                        f32 zNear, f32 zFar)
{
    const f64 h = 1.0 / std::tan(fieldOfViewRadians * 0.5);
    const T w = (T)(h / aspectRatio);
    std::memset(M, 0, sizeof(M));
    M[0] = w;
    M[5] = (T)h;
    M[10] = (T)(zFar / (zFar - zNear));
    M[11] = 1;
    M[14] = (T)(-zNear * zFar / (zFar - zNear));
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::buildProjectionMatrixPerspectiveRH(f32 widthOfViewVolume, f32 heightOfViewVolume,
                                                                     f32 zNear, f32 zFar)
{
    std::memset(M, 0, sizeof(M));
    M[0] = (T)(2 * zNear / widthOfViewVolume);
    M[5] = (T)(2 * zNear / heightOfViewVolume);
    M[10] = (T)(zFar / (zNear - zFar));
    M[11] = -1;
    M[14] = (T)(zNear * zFar / (zNear - zFar));
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::buildProjectionMatrixPerspectiveLH(f32 widthOfViewVolume, f32 heightOfViewVolume,
                                                                     f32 zNear, f32 zFar)
{
    std::memset(M, 0, sizeof(M));
    M[0] = (T)(2 * zNear / widthOfViewVolume);
    M[5] = (T)(2 * zNear / heightOfViewVolume);
    M[10] = (T)(zFar / (zFar - zNear));
    M[11] = 1;
    M[14] = (T)(zNear * zFar / (zNear - zFar));
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::buildProjectionMatrixOrthoLH(f32 widthOfViewVolume, f32 heightOfViewVolume,
                                                               f32 zNear, f32 zFar)
{
    std::memset(M, 0, sizeof(M));
    M[0] = (T)(2 / widthOfViewVolume);
    M[5] = (T)(2 / heightOfViewVolume);
    M[10] = (T)(1 / (zFar - zNear));
    M[14] = (T)(zNear / (zNear - zFar));
    M[15] = 1;
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::buildProjectionMatrixOrthoRH(f32 widthOfViewVolume, f32 heightOfViewVolume,
                                                               f32 zNear, f32 zFar)
{
    std::memset(M, 0, sizeof(M));
    M[0] = (T)(2 / widthOfViewVolume);
    M[5] = (T)(2 / heightOfViewVolume);
    M[10] = (T)(1 / (zNear - zFar));
    M[14] = (T)(zNear / (zNear - zFar));
    M[15] = 1;
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::buildCameraLookAtMatrixLH(const vector3d<T>& position, const vector3d<T>& target,
                                                            const vector3d<T>& upVector)
{
    return setCameraAxes(position, target - position, upVector);
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::buildCameraLookAtMatrixRH(const vector3d<T>& position, const vector3d<T>& target,
                                                            const vector3d<T>& upVector)
{
    // The right-handed view looks down its negative z axis.
    return setCameraAxes(position, position - target, upVector);
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::setCameraAxes(const vector3d<T>& position, vector3d<T> zaxis,
                                               const vector3d<T>& upVector)
{
    zaxis.normalize();
    vector3d<T> xaxis = upVector.crossProduct(zaxis);
    xaxis.normalize();
    const vector3d<T> yaxis = zaxis.crossProduct(xaxis);

    M[0] = xaxis.X;
    M[1] = yaxis.X;
    M[2] = zaxis.X;
    M[3] = 0;
    M[4] = xaxis.Y;
    M[5] = yaxis.Y;
    M[6] = zaxis.Y;
    M[7] = 0;
    M[8] = xaxis.Z;
    M[9] = yaxis.Z;
    M[10] = zaxis.Z;
    M[11] = 0;
    M[12] = -xaxis.dotProduct(position);
    M[13] = -yaxis.dotProduct(position);
    M[14] = -zaxis.dotProduct(position);
    M[15] = 1;
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T> CMatrix4<T>::interpolate(const CMatrix4<T>& b, f32 time) const
{
    CMatrix4<T> r(EM4CONST_NOTHING);
    for (u32 i = 0; i < 16; ++i)
        r.M[i] = M[i] + (b.M[i] - M[i]) * time;
    return r;
}

template <class T>
inline CMatrix4<T>& CMatrix4<T>::setM(const T* data)
{
    std::memcpy(M, data, 16 * sizeof(T));
    IdentityFlag = false;
    return *this;
}

template <class T>
inline CMatrix4<T> operator*(const T scalar, const CMatrix4<T>& mat) { return mat * scalar; }

typedef CMatrix4<f32> matrix4;

} // namespace core
} // namespace duz
