// Number-list attributes: a fixed count of ints or floats, and the twelve
// typed lists built on it (colours, vectors, positions, rectangles, matrices,
// quaternions, boxes, planes, triangles and lines). Every compound value is
// read and written through one rule: a getter takes element k for component
// k (0 past the count), a setter zeroes every element and then stores the
// components that fit.
#pragma once

#include "io/IAttribute.h"

namespace duz
{
namespace io
{

class CNumbersAttribute : public IAttribute
{
public:
    // A list of count zeros, held as floats or as ints.
    CNumbersAttribute(const c8* name, u32 count, bool isFloat, bool flag);

    s32 getInt() override;
    f32 getFloat() override;
    bool getBool() override;
    video::SColorf getColorf() override;
    video::SColor getColor() override;
    core::stringc getString() override;
    core::stringw getStringW() override;
    core::vector3df getVector() override;
    core::position2di getPosition() override;
    core::recti getRect() override;
    core::quaternion getQuaternion() override;
    core::matrix4 getMatrix() override;
    core::triangle3df getTriangle() override;
    core::line2df getLine2d() override;
    core::line3df getLine3d() override;
    core::aabbox3df getBBox() override;
    core::plane3df getPlane() override;

    void setInt(s32 intValue) override;
    void setFloat(f32 floatValue) override;
    void setBool(bool boolValue) override;
    void setString(const c8* text) override;
    using IAttribute::setString;
    void setColor(video::SColorf color) override;
    void setColor(video::SColor color) override;
    void setVector(const core::vector3df& v) override;
    void setPosition(const core::position2di& v) override;
    void setRect(const core::recti& v) override;
    void setQuaternion(const core::quaternion& v) override;
    void setMatrix(const core::matrix4& v) override;
    void setTriangle(const core::triangle3df& v) override;
    void setVector2d(const core::vector2df& v) override;
    void setVector2d(const core::vector2di& v) override;
    void setLine2d(const core::line2df& v) override;
    void setLine2d(const core::line2di& v) override;
    void setLine3d(const core::line3df& v) override;
    void setLine3d(const core::line3di& v) override;
    void setDimension2d(const core::dimension2di& v) override;
    void setBBox(const core::aabbox3df& v) override;
    void setPlane(const core::plane3df& v) override;

    // The values as floats (an int list also keeps the float copy it makes).
    virtual core::array<f32> getFloatArray();
    // The values as ints, truncated (a float list also keeps the int copy).
    virtual core::array<s32> getIntArray();
    virtual void setBoundingBox(const core::aabbox3df& v);
    virtual void setTriangle3d(const core::triangle3df& v);
    virtual void setFloatArray(const core::array<f32>& values);
    virtual void setIntArray(const core::array<s32>& values);
    virtual bool isNumberList() { return true; }
    virtual bool isFloat() { return IsFloat; }

    E_ATTRIBUTE_KIND getType() const override { return IsFloat ? EAT_FLOATARRAY : EAT_INTARRAY; }
    const wchar_t* getTypeString() const override { return IsFloat ? L"floatlist" : L"intlist"; }

    u32 getCount() const { return Count; }

protected:
    // Element k as a float or as an int; 0 past the count.
    f32 elementF(u32 k) const;
    s32 elementI(u32 k) const;

    // The setter rule: every element 0, then element k = values[k] for each k
    // below both the count and n. Floats stored in an int list are truncated.
    void storeF(const f32* values, u32 n);
    void storeI(const s32* values, u32 n);

    // The list text, "a, b, c": floats with six decimals, ints in decimal.
    core::stringc listText() const;

    // The colour of getColor as one integer: alpha in bits 24-31, then red,
    // green, blue (not the byte order of a video::SColor).
    u32 colorInteger();
    // Splits a colour integer into elements 0-3 (red, green, blue, alpha),
    // each channel times 0.003921569.
    void setColorInteger(u32 value);

    core::array<s32> ValueI;
    core::array<f32> ValueF;
    u32 Count;
    bool IsFloat;
};

// Red, green, blue, alpha as floats from 0 to 1. Its numbers are the colour
// integer (alpha in bits 24-31, then red, green, blue).
class CColorfAttribute : public CNumbersAttribute
{
public:
    CColorfAttribute(const c8* name, const video::SColorf& value, bool flag);

    s32 getInt() override { return static_cast<s32>(colorInteger()); }
    f32 getFloat() override { return static_cast<f32>(colorInteger()); }
    void setInt(s32 intValue) override { setColorInteger(static_cast<u32>(intValue)); }
    void setFloat(f32 floatValue) override;

    E_ATTRIBUTE_KIND getType() const override { return EAT_COLORF; }
    const wchar_t* getTypeString() const override { return L"colorf"; }
};

// A byte colour kept as four floats; its wide text (the XML value) is the
// colour integer in eight hexadecimal digits, its narrow text the floats.
class CColorAttribute : public CNumbersAttribute
{
public:
    CColorAttribute(const c8* name, const video::SColorf& value, bool flag);
    // Each channel times 0.003921569, the float nearest to 1/255.
    CColorAttribute(const c8* name, const video::SColor& value, bool flag);

    s32 getInt() override { return static_cast<s32>(colorInteger()); }
    f32 getFloat() override { return static_cast<f32>(colorInteger()); }
    void setInt(s32 intValue) override { setColorInteger(static_cast<u32>(intValue)); }
    void setFloat(f32 floatValue) override;
    core::stringw getStringW() override;
    void setString(const c8* text) override;
    using IAttribute::setString;

    E_ATTRIBUTE_KIND getType() const override { return EAT_COLOR; }
    const wchar_t* getTypeString() const override { return L"color"; }
};

class CVector3DAttribute : public CNumbersAttribute
{
public:
    CVector3DAttribute(const c8* name, const core::vector3df& value, bool flag);

    // A translation by the vector.
    core::matrix4 getMatrix() override;

    E_ATTRIBUTE_KIND getType() const override { return EAT_VECTOR3D; }
    const wchar_t* getTypeString() const override { return L"vector3d"; }
};

class CPosition2DAttribute : public CNumbersAttribute
{
public:
    CPosition2DAttribute(const c8* name, const core::position2di& value, bool flag);

    E_ATTRIBUTE_KIND getType() const override { return EAT_POSITION2D; }
    const wchar_t* getTypeString() const override { return L"position"; }
};

class CRectAttribute : public CNumbersAttribute
{
public:
    CRectAttribute(const c8* name, const core::recti& value, bool flag);

    E_ATTRIBUTE_KIND getType() const override { return EAT_RECT; }
    const wchar_t* getTypeString() const override { return L"rect"; }
};

class CMatrixAttribute : public CNumbersAttribute
{
public:
    CMatrixAttribute(const c8* name, const core::matrix4& value, bool flag);

    // The rotation of the matrix as a unit quaternion.
    core::quaternion getQuaternion() override;

    E_ATTRIBUTE_KIND getType() const override { return EAT_MATRIX; }
    const wchar_t* getTypeString() const override { return L"matrix"; }
};

class CQuaternionAttribute : public CNumbersAttribute
{
public:
    CQuaternionAttribute(const c8* name, const core::quaternion& value, bool flag);

    // The rotation matrix of the quaternion as it stands (not normalised).
    core::matrix4 getMatrix() override;

    E_ATTRIBUTE_KIND getType() const override { return EAT_QUATERNION; }
    const wchar_t* getTypeString() const override { return L"quaternion"; }
};

class CBBoxAttribute : public CNumbersAttribute
{
public:
    CBBoxAttribute(const c8* name, const core::aabbox3df& value, bool flag);

    E_ATTRIBUTE_KIND getType() const override { return EAT_BBOX; }
    const wchar_t* getTypeString() const override { return L"box3d"; }
};

class CPlaneAttribute : public CNumbersAttribute
{
public:
    CPlaneAttribute(const c8* name, const core::plane3df& value, bool flag);

    E_ATTRIBUTE_KIND getType() const override { return EAT_PLANE; }
    const wchar_t* getTypeString() const override { return L"plane"; }
};

class CTriangleAttribute : public CNumbersAttribute
{
public:
    CTriangleAttribute(const c8* name, const core::triangle3df& value, bool flag);

    // The plane through the three points.
    core::plane3df getPlane() override;

    E_ATTRIBUTE_KIND getType() const override { return EAT_TRIANGLE3D; }
    const wchar_t* getTypeString() const override { return L"triangle"; }
};

class CLine2dAttribute : public CNumbersAttribute
{
public:
    CLine2dAttribute(const c8* name, const core::line2df& value, bool flag);

    E_ATTRIBUTE_KIND getType() const override { return EAT_LINE2D; }
    const wchar_t* getTypeString() const override { return L"line2d"; }
};

class CLine3dAttribute : public CNumbersAttribute
{
public:
    CLine3dAttribute(const c8* name, const core::line3df& value, bool flag);

    E_ATTRIBUTE_KIND getType() const override { return EAT_LINE3D; }
    const wchar_t* getTypeString() const override { return L"line3d"; }
};

} // namespace io
} // namespace duz
