/*
 * Holds an attribute value as a flat list of Count numbers, floats or integers, and converts it to
 * and from colours, vectors, rectangles, matrices and the like. Typed setters lay a value out as a
 * small array for storeF or storeI, which convert to the list's own kind; getters pick numbers by
 * position through elementF and elementI. A list can therefore be used as a type of another
 * length: missing numbers count as zero and surplus ones are dropped. The typed classes at the end
 * fix count and kind and replace conversions that need more than copying.
 */
#include "io/CNumbersAttribute.h"

#include "core/fast_atof.h"
#include "io/AttributeConversions.h"

#include <cmath>
#include <cstdio>

namespace duz
{
namespace io
{

namespace
{

// As a float this lies slightly above 1/255, so a byte scaled down by it and up again in
// channelByte does not fall below its whole number: 128 becomes about 0.50196 and returns as 128.
const f32 ONE_BY_255 = 0.003921569f;

// A colour channel from a float from 0 to 1: times 255, truncated into an
// unsigned integer (negative and non-number products give 0), low 8 bits kept.
u32 channelByte(f32 value)
{
    // Large values wrap instead of stopping at 255: 0.5 gives 127, but 2.0 gives 510, whose low
    // byte is 254. The upper test keeps the conversion to 64 bits defined, and the negated first
    // test also catches NaN.
    const f32 product = value * 255.0f;
    if (!(product > 0.0f) || product >= 18446744073709551616.0f)
        return 0;
    return static_cast<u32>(static_cast<u64>(product) & 0xFFu);
}

// A float truncated into the colour-integer range, kept as its 32-bit
// pattern, so that the float of a colour integer with alpha 128 or more
// (above the signed range) turns back into the same colour.
s32 truncateToColorInteger(f32 value)
{
    if (std::isnan(value))
        return 0;
    // Converting an out-of-range float to an integer is undefined in C++, hence the two limits.
    // Between them, 4278190080 (0xFF000000) passes through 64 bits and comes out as -16777216,
    // which has the same bits.
    if (value >= 4294967296.0f)
        return static_cast<s32>(0xFFFFFFFFu);
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<s32>(static_cast<u32>(static_cast<s64>(value)));
}

} // namespace

// Fills only the array that matches IsFloat, with exactly Count zeros, so that the indexed writes
// in storeF and storeI have elements to hit. The other array starts empty, so code has to check
// IsFloat before it indexes either.
CNumbersAttribute::CNumbersAttribute(const c8* name, u32 count, bool isFloat, bool flag)
    : IAttribute(name, flag), Count(count), IsFloat(isFloat)
{
    if (IsFloat)
    {
        ValueF.reallocate(Count);
        for (u32 i = 0; i < Count; ++i)
            ValueF.push_back(0.0f);
    }
    else
    {
        ValueI.reallocate(Count);
        for (u32 i = 0; i < Count; ++i)
            ValueI.push_back(0);
    }
}

f32 CNumbersAttribute::elementF(u32 k) const
{
    if (k >= Count)
        return 0.0f;
    return IsFloat ? ValueF[k] : static_cast<f32>(ValueI[k]);
}

s32 CNumbersAttribute::elementI(u32 k) const
{
    if (k >= Count)
        return 0;
    return IsFloat ? truncateToInt(ValueF[k]) : ValueI[k];
}

// Writes the whole list: 5 and 7 stored into four places become 5, 7, 0, 0. values may be null if
// n is 0, which setString uses to clear the list. An integer list drops the fractions.
void CNumbersAttribute::storeF(const f32* values, u32 n)
{
    for (u32 k = 0; k < Count; ++k)
    {
        const f32 v = k < n ? values[k] : 0.0f;
        if (IsFloat)
            ValueF[k] = v;
        else
            ValueI[k] = truncateToInt(v);
    }
}

// Integers have their own path because an f32 holds each whole number exactly only up to 16777216;
// going through storeF could change large values in an integer list.
void CNumbersAttribute::storeI(const s32* values, u32 n)
{
    for (u32 k = 0; k < Count; ++k)
    {
        const s32 v = k < n ? values[k] : 0;
        if (IsFloat)
            ValueF[k] = static_cast<f32>(v);
        else
            ValueI[k] = v;
    }
}

core::stringc CNumbersAttribute::listText() const
{
    core::stringc text;
    for (u32 k = 0; k < Count; ++k)
    {
        if (k)
            text += ", ";
        if (IsFloat)
            text += floatText(ValueF[k]);
        else
            text += core::stringc(static_cast<int>(ValueI[k]));
    }
    return text;
}

// Packs alpha, red, green, blue from the top byte down, while the list holds red, green, blue,
// alpha. A float list of 1, 0, 0, 1 gives 0xFFFF0000.
u32 CNumbersAttribute::colorInteger()
{
    const video::SColor c = getColor();
    return (c.getAlpha() << 24) | (c.getRed() << 16) | (c.getGreen() << 8) | c.getBlue();
}

// Takes the same packing apart and scales the bytes to the range 0 to 1: 0x80FF0000 gives 1, 0, 0
// and about 0.502, alpha last.
void CNumbersAttribute::setColorInteger(u32 value)
{
    const f32 channels[4] = {static_cast<f32>((value >> 16) & 0xFF) * ONE_BY_255,
                             static_cast<f32>((value >> 8) & 0xFF) * ONE_BY_255,
                             static_cast<f32>(value & 0xFF) * ONE_BY_255,
                             static_cast<f32>((value >> 24) & 0xFF) * ONE_BY_255};
    storeF(channels, 4);
}

// ---- getters ----

s32 CNumbersAttribute::getInt()
{
    return elementI(0);
}

f32 CNumbersAttribute::getFloat()
{
    return elementF(0);
}

bool CNumbersAttribute::getBool()
{
    for (u32 k = 0; k < Count; ++k)
        if (IsFloat ? ValueF[k] != 0.0f : ValueI[k] != 0)
            return true;
    return false;
}

video::SColorf CNumbersAttribute::getColorf()
{
    // An int list holds channels from 0 to 255.
    const f32 divisor = IsFloat ? 1.0f : 255.0f;
    return video::SColorf(elementF(0) / divisor, elementF(1) / divisor, elementF(2) / divisor,
                          elementF(3) / divisor);
}

video::SColor CNumbersAttribute::getColor()
{
    const video::SColorf c = getColorf();
    return video::SColor(channelByte(c.a), channelByte(c.r), channelByte(c.g), channelByte(c.b));
}

core::stringc CNumbersAttribute::getString()
{
    return listText();
}

core::stringw CNumbersAttribute::getStringW()
{
    return core::stringw(listText());
}

core::vector3df CNumbersAttribute::getVector()
{
    return core::vector3df(elementF(0), elementF(1), elementF(2));
}

core::position2di CNumbersAttribute::getPosition()
{
    return core::position2di(elementI(0), elementI(1));
}

core::recti CNumbersAttribute::getRect()
{
    // A shorter list repeats the upper-left corner, so a position reads as
    // an empty rectangle at that point.
    const s32 x = elementI(0);
    // The position 5, 7 thus gives 5, 7, 5, 7; the zeros that elementI returns for missing numbers
    // would have stretched the rectangle to the origin.
    const s32 y = elementI(1);
    return core::recti(x, y, Count > 2 ? elementI(2) : x, Count > 3 ? elementI(3) : y);
}

core::quaternion CNumbersAttribute::getQuaternion()
{
    return core::quaternion(elementF(0), elementF(1), elementF(2), elementF(3));
}

// At most 16 numbers are copied; with a shorter list the rest of the matrix keeps what its default
// constructor put there.
core::matrix4 CNumbersAttribute::getMatrix()
{
    core::matrix4 m;
    for (u32 k = 0; k < 16 && k < Count; ++k)
        m[k] = elementF(k);
    return m;
}

core::triangle3df CNumbersAttribute::getTriangle()
{
    return core::triangle3df(core::vector3df(elementF(0), elementF(1), elementF(2)),
                             core::vector3df(elementF(3), elementF(4), elementF(5)),
                             core::vector3df(elementF(6), elementF(7), elementF(8)));
}

core::line2df CNumbersAttribute::getLine2d()
{
    return core::line2df(elementF(0), elementF(1), elementF(2), elementF(3));
}

core::line3df CNumbersAttribute::getLine3d()
{
    return core::line3df(elementF(0), elementF(1), elementF(2), elementF(3), elementF(4), elementF(5));
}

core::aabbox3df CNumbersAttribute::getBBox()
{
    return core::aabbox3df(elementF(0), elementF(1), elementF(2), elementF(3), elementF(4), elementF(5));
}

core::plane3df CNumbersAttribute::getPlane()
{
    return core::plane3df(core::vector3df(elementF(0), elementF(1), elementF(2)), elementF(3));
}

// ---- setters ----

void CNumbersAttribute::setInt(s32 intValue)
{
    // Unlike the typed setters, which zero the places they have no number for, this puts the one
    // number into every place.
    for (u32 k = 0; k < Count; ++k)
    {
        if (IsFloat)
            ValueF[k] = static_cast<f32>(intValue);
        else
            ValueI[k] = intValue;
    }
}

void CNumbersAttribute::setFloat(f32 floatValue)
{
    for (u32 k = 0; k < Count; ++k)
    {
        if (IsFloat)
            ValueF[k] = floatValue;
        else
            ValueI[k] = truncateToInt(floatValue);
    }
}

void CNumbersAttribute::setBool(bool boolValue)
{
    setInt(boolValue ? 1 : 0);
}

void CNumbersAttribute::setString(const c8* text)
{
    // Clearing first means that null, or text with too few numbers, leaves zeros and not old
    // values.
    storeF(nullptr, 0);
    if (!text)
        return;

    // Everything that cannot start a number is a separator, the point and
    // the plus sign included.
    const c8* p = text;
    // In a float list of three, the text "1.5, -2" gives 1.5, -2, 0, while ".5" is read as 5
    // because the point is skipped before a number starts. Numbers beyond Count are left unread.
    for (u32 i = 0; i < Count && *p; ++i)
    {
        while (*p && *p != '-' && (*p < '0' || *p > '9'))
            ++p;
        if (!*p)
            break;
        f32 value = 0.0f;
        p = core::fast_atof_move(p, value);
        if (IsFloat)
            ValueF[i] = value;
        else
            ValueI[i] = truncateToInt(value);
    }
}

// An integer list keeps channels as 0 to 255, so a float colour is scaled up before storeF cuts
// the fraction: 0.5 becomes 127. Without the scaling, a channel below 1 would end as 0.
void CNumbersAttribute::setColor(video::SColorf color)
{
    if (IsFloat)
    {
        const f32 v[4] = {color.r, color.g, color.b, color.a};
        storeF(v, 4);
    }
    else
    {
        const f32 v[4] = {color.r * 255.0f, color.g * 255.0f, color.b * 255.0f, color.a * 255.0f};
        storeF(v, 4);
    }
}

void CNumbersAttribute::setColor(video::SColor color)
{
    if (IsFloat)
    {
        const f32 v[4] = {static_cast<f32>(color.getRed()) / 255.0f, static_cast<f32>(color.getGreen()) / 255.0f,
                          static_cast<f32>(color.getBlue()) / 255.0f, static_cast<f32>(color.getAlpha()) / 255.0f};
        storeF(v, 4);
    }
    else
    {
        const s32 v[4] = {static_cast<s32>(color.getRed()), static_cast<s32>(color.getGreen()),
                          static_cast<s32>(color.getBlue()), static_cast<s32>(color.getAlpha())};
        storeI(v, 4);
    }
}

void CNumbersAttribute::setVector(const core::vector3df& v)
{
    const f32 c[3] = {v.X, v.Y, v.Z};
    storeF(c, 3);
}

void CNumbersAttribute::setPosition(const core::position2di& v)
{
    const s32 c[2] = {v.X, v.Y};
    storeI(c, 2);
}

void CNumbersAttribute::setRect(const core::recti& v)
{
    const s32 c[4] = {v.UpperLeftCorner.X, v.UpperLeftCorner.Y, v.LowerRightCorner.X, v.LowerRightCorner.Y};
    storeI(c, 4);
}

void CNumbersAttribute::setQuaternion(const core::quaternion& v)
{
    const f32 c[4] = {v.X, v.Y, v.Z, v.W};
    storeF(c, 4);
}

void CNumbersAttribute::setMatrix(const core::matrix4& v)
{
    storeF(v.pointer(), 16);
}

void CNumbersAttribute::setTriangle(const core::triangle3df& v)
{
    const f32 c[9] = {v.pointA.X, v.pointA.Y, v.pointA.Z, v.pointB.X, v.pointB.Y,
                      v.pointB.Z, v.pointC.X, v.pointC.Y, v.pointC.Z};
    storeF(c, 9);
}

void CNumbersAttribute::setVector2d(const core::vector2df& v)
{
    const f32 c[2] = {v.X, v.Y};
    storeF(c, 2);
}

void CNumbersAttribute::setVector2d(const core::vector2di& v)
{
    const s32 c[2] = {v.X, v.Y};
    storeI(c, 2);
}

void CNumbersAttribute::setLine2d(const core::line2df& v)
{
    const f32 c[4] = {v.start.X, v.start.Y, v.end.X, v.end.Y};
    storeF(c, 4);
}

void CNumbersAttribute::setLine2d(const core::line2di& v)
{
    const s32 c[4] = {v.start.X, v.start.Y, v.end.X, v.end.Y};
    storeI(c, 4);
}

void CNumbersAttribute::setLine3d(const core::line3df& v)
{
    const f32 c[6] = {v.start.X, v.start.Y, v.start.Z, v.end.X, v.end.Y, v.end.Z};
    storeF(c, 6);
}

void CNumbersAttribute::setLine3d(const core::line3di& v)
{
    const s32 c[6] = {v.start.X, v.start.Y, v.start.Z, v.end.X, v.end.Y, v.end.Z};
    storeI(c, 6);
}

void CNumbersAttribute::setDimension2d(const core::dimension2di& v)
{
    const s32 c[2] = {v.Width, v.Height};
    storeI(c, 2);
}

void CNumbersAttribute::setBBox(const core::aabbox3df& v)
{
    const f32 c[6] = {v.MinEdge.X, v.MinEdge.Y, v.MinEdge.Z, v.MaxEdge.X, v.MaxEdge.Y, v.MaxEdge.Z};
    storeF(c, 6);
}

void CNumbersAttribute::setPlane(const core::plane3df& v)
{
    const f32 c[4] = {v.Normal.X, v.Normal.Y, v.Normal.Z, v.D};
    storeF(c, 4);
}

void CNumbersAttribute::setBoundingBox(const core::aabbox3df& v)
{
    setBBox(v);
}

void CNumbersAttribute::setTriangle3d(const core::triangle3df& v)
{
    setTriangle(v);
}

core::array<f32> CNumbersAttribute::getFloatArray()
{
    // An integer list borrows the float array for the converted copy. It is cleared first, since
    // push_back would otherwise add to the result of an earlier call; ValueI stays the real value.
    if (!IsFloat)
    {
        ValueF.clear();
        ValueF.reallocate(Count);
        for (u32 k = 0; k < Count; ++k)
            ValueF.push_back(static_cast<f32>(ValueI[k]));
    }
    return ValueF;
}

core::array<s32> CNumbersAttribute::getIntArray()
{
    if (IsFloat)
    {
        ValueI.clear();
        ValueI.reallocate(Count);
        for (u32 k = 0; k < Count; ++k)
            ValueI.push_back(truncateToInt(ValueF[k]));
    }
    return ValueI;
}

// A shorter array zeroes the rest of the list and a longer one is cut; Count does not change.
void CNumbersAttribute::setFloatArray(const core::array<f32>& values)
{
    storeF(values.const_pointer(), values.size());
}

void CNumbersAttribute::setIntArray(const core::array<s32>& values)
{
    storeI(values.const_pointer(), values.size());
}

// ---- typed lists ----

CColorfAttribute::CColorfAttribute(const c8* name, const video::SColorf& value, bool flag)
    : CNumbersAttribute(name, 4, true, flag)
{
    const f32 c[4] = {value.r, value.g, value.b, value.a};
    storeF(c, 4);
}

// The float stands for a whole packed colour, not for one channel, so it becomes a 32-bit pattern
// before setInt receives it.
void CColorfAttribute::setFloat(f32 floatValue)
{
    setInt(truncateToColorInteger(floatValue));
}

CColorAttribute::CColorAttribute(const c8* name, const video::SColorf& value, bool flag)
    : CNumbersAttribute(name, 4, true, flag)
{
    const f32 c[4] = {value.r, value.g, value.b, value.a};
    storeF(c, 4);
}

CColorAttribute::CColorAttribute(const c8* name, const video::SColor& value, bool flag)
    : CNumbersAttribute(name, 4, true, flag)
{
    const f32 c[4] = {static_cast<f32>(value.getRed()) * ONE_BY_255, static_cast<f32>(value.getGreen()) * ONE_BY_255,
                      static_cast<f32>(value.getBlue()) * ONE_BY_255, static_cast<f32>(value.getAlpha()) * ONE_BY_255};
    storeF(c, 4);
}

void CColorAttribute::setFloat(f32 floatValue)
{
    setInt(truncateToColorInteger(floatValue));
}

// The eight digits are alpha, red, green, blue: opaque red gives ffff0000. With the end mark they
// take 9 of the 16 bytes.
core::stringw CColorAttribute::getStringW()
{
    c8 tmp[16];
    std::snprintf(tmp, sizeof(tmp), "%08x", colorInteger());
    return core::stringw(tmp);
}

void CColorAttribute::setString(const c8* text)
{
    // A text that is no hexadecimal number leaves the colour as it was.
    unsigned int value = 0;
    if (!text || std::sscanf(text, "%8x", &value) != 1)
        return;
    // At most eight digits were read, and short text fills from the right: ff0000 means alpha 0
    // and red 255, whereas ffff0000 is opaque red.
    setColor(video::SColor((value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF));
}

CVector3DAttribute::CVector3DAttribute(const c8* name, const core::vector3df& value, bool flag)
    : CNumbersAttribute(name, 3, true, flag)
{
    const f32 c[3] = {value.X, value.Y, value.Z};
    storeF(c, 3);
}

// Reads the vector as a movement: elements 12 to 14 are the translation slots, and the others keep
// the default constructor's values.
core::matrix4 CVector3DAttribute::getMatrix()
{
    core::matrix4 m;
    m[12] = elementF(0);
    m[13] = elementF(1);
    m[14] = elementF(2);
    return m;
}

CPosition2DAttribute::CPosition2DAttribute(const c8* name, const core::position2di& value, bool flag)
    : CNumbersAttribute(name, 2, false, flag)
{
    const s32 c[2] = {value.X, value.Y};
    storeI(c, 2);
}

CRectAttribute::CRectAttribute(const c8* name, const core::recti& value, bool flag)
    : CNumbersAttribute(name, 4, false, flag)
{
    const s32 c[4] = {value.UpperLeftCorner.X, value.UpperLeftCorner.Y, value.LowerRightCorner.X,
                      value.LowerRightCorner.Y};
    storeI(c, 4);
}

CMatrixAttribute::CMatrixAttribute(const c8* name, const core::matrix4& value, bool flag)
    : CNumbersAttribute(name, 16, true, flag)
{
    storeF(value.pointer(), 16);
}

// Turns the rotation part into a quaternion, the reverse of CQuaternionAttribute::getMatrix. A
// branch finds one component by a square root and divides by that root to get the others, so the
// choice must keep the root away from zero: w while the diagonal sum is positive, otherwise the
// component with the largest diagonal element.
core::quaternion CMatrixAttribute::getQuaternion()
{
    const core::matrix4 mat = getMatrix();
    const f32* m = mat.pointer();
    f32 x, y, z, w;

    const f32 diagonal = m[0] + m[5] + m[10];
    if (diagonal > 0.0f)
    {
        // For a rotation, s is twice w and k is 1/(4w). In m[9] - m[6] the products of y and z
        // cancel and 4wx remains, so times k it is x. The identity has the sum 3, which gives s =
        // 2 and w = 1.
        const f32 s = std::sqrt(diagonal + 1.0f);
        const f32 k = 0.5f / s;
        x = (m[9] - m[6]) * k;
        y = (m[2] - m[8]) * k;
        z = (m[4] - m[1]) * k;
        w = s / 2.0f;
    }
    else if (m[5] < m[0] && m[10] < m[0])
    {
        // A half turn about x has the diagonal 1, -1, -1: the sum is -1, so w is 0 and useless as
        // a divisor. Here s is 2 and x is 1.
        const f32 s = std::sqrt(1.0f + m[0] - m[5] - m[10]);
        const f32 k = 0.5f / s;
        x = s / 2.0f;
        y = (m[4] + m[1]) * k;
        z = (m[8] + m[2]) * k;
        w = (m[9] - m[6]) * k;
    }
    else if (m[10] < m[5])
    {
        const f32 s = std::sqrt(1.0f + m[5] - m[0] - m[10]);
        const f32 k = 0.5f / s;
        x = (m[4] + m[1]) * k;
        y = s / 2.0f;
        z = (m[6] + m[9]) * k;
        w = (m[2] - m[8]) * k;
    }
    else
    {
        const f32 s = std::sqrt(1.0f + m[10] - m[0] - m[5]);
        const f32 k = 0.5f / s;
        x = (m[8] + m[2]) * k;
        y = (m[6] + m[9]) * k;
        z = s / 2.0f;
        w = (m[4] - m[1]) * k;
    }

    // Scaling or rounding in the matrix can make the length differ from 1, and dividing by it
    // restores a unit quaternion. A uniform scale of 2 without rotation gives w of about 1.32,
    // which becomes 1.
    const f32 n = x * x + y * y + z * z + w * w;
    if (n != 1.0f)
    {
        const f32 inv = 1.0f / std::sqrt(n);
        x *= inv;
        y *= inv;
        z *= inv;
        w *= inv;
    }
    return core::quaternion(x, y, z, w);
}

CQuaternionAttribute::CQuaternionAttribute(const c8* name, const core::quaternion& value, bool flag)
    : CNumbersAttribute(name, 4, true, flag)
{
    const f32 c[4] = {value.X, value.Y, value.Z, value.W};
    storeF(c, 4);
}

// The formula gives a rotation for a quaternion of length 1; the stored numbers are used as they
// are. A quarter turn about z, with Z and W about 0.7071, gives e[0] = 0, e[1] = -1, e[4] = 1 and
// e[5] = 0, within rounding.
core::matrix4 CQuaternionAttribute::getMatrix()
{
    const core::quaternion q = getQuaternion();
    const f32 X = q.X, Y = q.Y, Z = q.Z, W = q.W;

    // No constant is filled in, so all 16 elements have to be written below.
    core::matrix4 m(core::matrix4::EM4CONST_NOTHING);
    f32* e = m.pointer();
    e[0] = 1.0f - 2.0f * Y * Y - 2.0f * Z * Z;
    e[1] = 2.0f * X * Y - 2.0f * W * Z;
    e[2] = 2.0f * X * Z + 2.0f * W * Y;
    e[3] = 0.0f;
    e[4] = 2.0f * X * Y + 2.0f * W * Z;
    e[5] = 1.0f - 2.0f * X * X - 2.0f * Z * Z;
    e[6] = 2.0f * Y * Z - 2.0f * W * X;
    e[7] = 0.0f;
    e[8] = 2.0f * X * Z - 2.0f * W * Y;
    e[9] = 2.0f * Y * Z + 2.0f * W * X;
    e[10] = 1.0f - 2.0f * X * X - 2.0f * Y * Y;
    e[11] = 0.0f;
    e[12] = 0.0f;
    e[13] = 0.0f;
    e[14] = 0.0f;
    e[15] = 1.0f;
    return m;
}

CBBoxAttribute::CBBoxAttribute(const c8* name, const core::aabbox3df& value, bool flag)
    : CNumbersAttribute(name, 6, true, flag)
{
    const f32 c[6] = {value.MinEdge.X, value.MinEdge.Y, value.MinEdge.Z,
                      value.MaxEdge.X, value.MaxEdge.Y, value.MaxEdge.Z};
    storeF(c, 6);
}

CPlaneAttribute::CPlaneAttribute(const c8* name, const core::plane3df& value, bool flag)
    : CNumbersAttribute(name, 4, true, flag)
{
    const f32 c[4] = {value.Normal.X, value.Normal.Y, value.Normal.Z, value.D};
    storeF(c, 4);
}

CTriangleAttribute::CTriangleAttribute(const c8* name, const core::triangle3df& value, bool flag)
    : CNumbersAttribute(name, 9, true, flag)
{
    const f32 c[9] = {value.pointA.X, value.pointA.Y, value.pointA.Z, value.pointB.X, value.pointB.Y,
                      value.pointB.Z, value.pointC.X, value.pointC.Y, value.pointC.Z};
    storeF(c, 9);
}

// Finds the plane through the three points. D is minus the dot product of normal and point A, so
// normal dot p plus D is 0 for a point p in the plane. For A (0,0,2), B (1,0,2) and C (0,1,2) the
// normal is (0,0,-1) and D is 2; swapping B and C would turn the normal round.
core::plane3df CTriangleAttribute::getPlane()
{
    const core::triangle3df t = getTriangle();
    core::vector3df normal = (t.pointC - t.pointA).crossProduct(t.pointB - t.pointA);
    // A degenerate triangle keeps its zero normal.
    const f32 lengthSQ = normal.getLengthSQ();
    if (lengthSQ != 0.0f)
        normal /= std::sqrt(lengthSQ);
    return core::plane3df(normal, -normal.dotProduct(t.pointA));
}

CLine2dAttribute::CLine2dAttribute(const c8* name, const core::line2df& value, bool flag)
    : CNumbersAttribute(name, 4, true, flag)
{
    const f32 c[4] = {value.start.X, value.start.Y, value.end.X, value.end.Y};
    storeF(c, 4);
}

CLine3dAttribute::CLine3dAttribute(const c8* name, const core::line3df& value, bool flag)
    : CNumbersAttribute(name, 6, true, flag)
{
    const f32 c[6] = {value.start.X, value.start.Y, value.start.Z, value.end.X, value.end.Y, value.end.Z};
    storeF(c, 6);
}

} // namespace io
} // namespace duz
