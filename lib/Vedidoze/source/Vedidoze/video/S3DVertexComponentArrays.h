// Vertex data as separate typed streams instead of one interleaved layout:
// position, normal, two texture-coordinate sets and two colours, each with its
// own component type, base pointer and stride. Compact meshes keep 16-bit
// positions and texture coordinates with a scale and an offset here; the driver
// feeds the streams to the GL vertex arrays, the batcher appends from them and
// collision code reads positions through the accessors. The structure never
// owns the memory it points to: whoever filled it keeps that memory alive.
#pragma once

#include "core/duzTypes.h"
#include "core/vector2d.h"
#include "core/vector3d.h"
#include "video/EVertexTypes.h"
#include "video/S3DVertex.h"
#include "video/SColor.h"

#include <cstddef>

namespace duz
{
namespace video
{

struct S3DVertexComponentArrays
{
    // Component type codes of a stream.
    enum E_COMPONENT_TYPE
    {
        ECT_BYTE = 0,
        ECT_UNSIGNED_BYTE = 1,
        ECT_SHORT = 2,
        ECT_UNSIGNED_SHORT = 3,
        // Codes 4 and 5 are not used by the system; the GL driver treats them as float.
        ECT_INT = 4,
        ECT_UNSIGNED_INT = 5,
        ECT_FLOAT = 6
    };

    // One stream: element i lies at Data + i * Stride. Data is null when the stream is absent.
    struct SStream
    {
        s32 Type = ECT_FLOAT;
        void* Data = nullptr;
        s32 Stride = 0;
    };

    // A texture-coordinate set: two components; a non-float coordinate decodes as
    // stored value * Scale + Offset (only X and Y of each are used).
    struct STexCoordStream
    {
        SStream Stream;
        core::vector3df Scale = core::vector3df(1.0f, 1.0f, 1.0f);
        core::vector3df Offset = core::vector3df(0.0f, 0.0f, 0.0f);
    };

    // Typed view of one stream. T is the component type; element i starts at
    // Pointer + i * Stride. Scale and Offset are what decoding applies.
    template <class T>
    struct SAccessorEx
    {
        s32 Type = ECT_FLOAT;
        s32 Stride = 0;
        u8* Pointer = nullptr;
        core::vector3df Scale = core::vector3df(1.0f, 1.0f, 1.0f);
        core::vector3df Offset = core::vector3df(0.0f, 0.0f, 0.0f);

        // The first component of element i.
        T* operator[](u32 i) const { return reinterpret_cast<T*>(Pointer + static_cast<s64>(i) * Stride); }

        // Element i as a decoded 3-component value: stored value * Scale + Offset.
        core::vector3df getVector3(u32 i) const
        {
            const T* c = (*this)[i];
            return core::vector3df(static_cast<f32>(c[0]) * Scale.X + Offset.X,
                                   static_cast<f32>(c[1]) * Scale.Y + Offset.Y,
                                   static_cast<f32>(c[2]) * Scale.Z + Offset.Z);
        }

        // Element i as a decoded 2-component value.
        core::vector2df getVector2(u32 i) const
        {
            const T* c = (*this)[i];
            return core::vector2df(static_cast<f32>(c[0]) * Scale.X + Offset.X,
                                   static_cast<f32>(c[1]) * Scale.Y + Offset.Y);
        }
    };

    // Colour view: element i is one SColor (bytes red, green, blue, alpha).
    struct SAccessor
    {
        s32 Type = ECT_UNSIGNED_BYTE;
        s32 Stride = 0;
        u8* Pointer = nullptr;
        core::vector3df Scale = core::vector3df(1.0f, 1.0f, 1.0f);
        core::vector3df Offset = core::vector3df(0.0f, 0.0f, 0.0f);

        SColor& operator[](u32 i) const
        {
            return *reinterpret_cast<SColor*>(Pointer + static_cast<s64>(i) * Stride);
        }
    };

    S3DVertexComponentArrays() = default;

    // Point the streams at an interleaved vertex array (scales and offsets stay).
    // The structure only describes the memory; writing through it is for whoever owns it.
    S3DVertexComponentArrays& operator=(const S3DVertex* vertices)
    {
        setInterleaved(vertices, sizeof(S3DVertex), false);
        return *this;
    }
    S3DVertexComponentArrays& operator=(const S3DVertex2TCoords* vertices)
    {
        setInterleaved(vertices, sizeof(S3DVertex2TCoords), true);
        return *this;
    }
    S3DVertexComponentArrays& operator=(const S3DVertexTangents* vertices)
    {
        setInterleaved(vertices, sizeof(S3DVertexTangents), false);
        return *this;
    }

    // Vertex types 0-2 point the streams at an interleaved array; 3 copies the
    // S3DVertexComponentArrays that data points to; any other type changes nothing.
    void assign(const void* data, u32 vertexType)
    {
        switch (vertexType)
        {
        case EVT_STANDARD:
            *this = static_cast<const S3DVertex*>(data);
            break;
        case EVT_2TCOORDS:
            *this = static_cast<const S3DVertex2TCoords*>(data);
            break;
        case EVT_TANGENTS:
            *this = static_cast<const S3DVertexTangents*>(data);
            break;
        case EVT_COMPONENT_ARRAYS:
            if (data)
                *this = *static_cast<const S3DVertexComponentArrays*>(data);
            break;
        default:
            break;
        }
    }

    // Accessors: 0 and the accessor filled on success; -1 and the accessor
    // untouched when the stream is absent or holds another component type.
    s32 getPositionAccessor(SAccessorEx<f32>& out) const { return fill(out, Position, ECT_FLOAT, -1, nullptr, nullptr); }
    s32 getPositionAccessor(SAccessorEx<s16>& out) const
    {
        return fill(out, Position, ECT_SHORT, -1, &PositionScale, &PositionOffset);
    }
    s32 getNormalAccessor(SAccessorEx<f32>& out) const { return fill(out, Normal, ECT_FLOAT, -1, nullptr, nullptr); }
    s32 getNormalAccessor(SAccessorEx<s16>& out) const { return fill(out, Normal, ECT_SHORT, -1, nullptr, nullptr); }
    s32 getNormalAccessor(SAccessorEx<s8>& out) const { return fill(out, Normal, ECT_BYTE, -1, nullptr, nullptr); }
    // set is 0 or 1 and is not checked.
    s32 getTexCoordAccessor(u32 set, SAccessorEx<f32>& out) const
    {
        return fill(out, TexCoord[set].Stream, ECT_FLOAT, -1, nullptr, nullptr);
    }
    // Hands out the set's scale and offset so that decoding the 16-bit values is right.
    s32 getTexCoordAccessor(u32 set, SAccessorEx<s16>& out) const
    {
        return fill(out, TexCoord[set].Stream, ECT_SHORT, -1, &TexCoord[set].Scale, &TexCoord[set].Offset);
    }
    s32 getColor0Accessor(SAccessor& out) const { return fill(out, Color0, ECT_BYTE, ECT_UNSIGNED_BYTE, nullptr, nullptr); }
    s32 getColor1Accessor(SAccessor& out) const { return fill(out, Color1, ECT_BYTE, -1, nullptr, nullptr); }

    SStream Position;
    SStream Normal;
    STexCoordStream TexCoord[2];
    SStream Color0;
    SStream Color1;
    // A non-float position decodes as stored value * PositionScale + PositionOffset.
    core::vector3df PositionScale = core::vector3df(1.0f, 1.0f, 1.0f);
    core::vector3df PositionOffset = core::vector3df(0.0f, 0.0f, 0.0f);

private:
    static void setStream(SStream& s, s32 type, u8* base, s32 byteOffset, s32 stride, bool present)
    {
        s.Type = type;
        // A null array gives absent streams, never small non-null addresses.
        s.Data = (present && base) ? base + byteOffset : nullptr;
        s.Stride = stride;
    }

    void setInterleaved(const void* vertices, s32 stride, bool secondTexCoords)
    {
        u8* base = static_cast<u8*>(const_cast<void*>(vertices));
        setStream(Position, ECT_FLOAT, base, 0, stride, true);
        setStream(Normal, ECT_FLOAT, base, 12, stride, true);
        setStream(TexCoord[0].Stream, ECT_FLOAT, base, 28, stride, true);
        setStream(TexCoord[1].Stream, ECT_FLOAT, base, 36, stride, secondTexCoords);
        setStream(Color0, ECT_UNSIGNED_BYTE, base, 24, stride, true);
        setStream(Color1, ECT_UNSIGNED_BYTE, base, 0, stride, false);
    }

    template <class A>
    static s32 fill(A& out, const SStream& s, s32 type, s32 otherType, const core::vector3df* scale,
                    const core::vector3df* offset)
    {
        if (!s.Data || (s.Type != type && s.Type != otherType))
            return -1;
        out.Type = s.Type;
        out.Stride = s.Stride;
        out.Pointer = static_cast<u8*>(s.Data);
        out.Scale = scale ? *scale : core::vector3df(1.0f, 1.0f, 1.0f);
        out.Offset = offset ? *offset : core::vector3df(0.0f, 0.0f, 0.0f);
        return 0;
    }
};

// The interleaved assignments rely on where the standard part of a vertex lies.
static_assert(offsetof(S3DVertex, Normal) == 12, "normal at byte 12");
static_assert(offsetof(S3DVertex, Color) == 24, "colour at byte 24");
static_assert(offsetof(S3DVertex, TCoords) == 28, "texture coordinates at byte 28");
static_assert(sizeof(S3DVertex) == 36 && sizeof(S3DVertex2TCoords) == 44, "vertex strides");

} // namespace video
} // namespace duz
