// Emission domains: the regions new particles take their start positions
// from. Each draws its random points from the owning system's PSRandom, so a
// system's particles are fixed by its seed.
#pragma once

#include "core/CMatrix4.h"
#include "core/vector3d.h"
#include "ps/PSRandom.h"

namespace duz
{
namespace ps
{

//! (0.5, 0.5, 0.5): subtracted from three draws to centre them on zero.
extern const core::vector3df vHalf;

class PDomain
{
public:
    virtual bool within(const core::vector3df& p) const = 0;
    virtual core::vector3df generate(PSRandom& random) const = 0;
    virtual void transform(const core::CMatrix4<f32>& matrix) = 0;
    virtual f32 size() const = 0;
    virtual int getType() const = 0;
    virtual PDomain* copy() const = 0;
    virtual ~PDomain() {}
};

//! Type codes; box, sphere and cylinder equal the emitter types making them.
enum E_PS_DOMAIN_TYPE
{
    EPDT_BOX = 0,
    EPDT_SPHERE = 1,
    EPDT_CYLINDER = 2,
    EPDT_POINT = 3,
    EPDT_LINE = 4,
    EPDT_CONE = 5,
    EPDT_BLOB = 6
};

class PDPoint : public PDomain
{
public:
    core::vector3df Point;
    //! The point as built; transform places it anew from here, so repeated
    //! calls with one matrix do not drift.
    core::vector3df Origin;

    explicit PDPoint(const core::vector3df& point) : Point(point), Origin(point) {}
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random) const override;
    void transform(const core::CMatrix4<f32>& matrix) override;
    f32 size() const override { return 1.f; }
    int getType() const override { return EPDT_POINT; }
    PDomain* copy() const override { return new PDPoint(*this); }
};

class PDLine : public PDomain
{
public:
    core::vector3df Start;
    core::vector3df Span;
    core::vector3df Direction;
    f32 Length;
    core::vector3df OriginStart;
    core::vector3df OriginSpan;

    PDLine(const core::vector3df& start, const core::vector3df& end);
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random) const override;
    void transform(const core::CMatrix4<f32>& matrix) override;
    f32 size() const override { return Length; }
    int getType() const override { return EPDT_LINE; }
    PDomain* copy() const override { return new PDLine(*this); }
};

class PDBox : public PDomain
{
public:
    core::vector3df MinCorner;
    core::vector3df MaxCorner;
    core::vector3df Extent;
    f32 Measure;
    core::vector3df Dimensions;
    //! The box in its own frame (the sorted corners as built) and, once a
    //! transform turned or scaled it, that frame's matrix and its inverse:
    //! points are then drawn in the own frame and mapped, so they stay in
    //! the turned box instead of the unsorted corners' slab.
    core::vector3df LocalMin;
    core::vector3df LocalMax;
    core::CMatrix4<f32> Frame;
    core::CMatrix4<f32> InverseFrame;
    bool HasFrame;

    PDBox(const core::vector3df& corner0, const core::vector3df& corner1);
    PDBox(f32 sizeX, f32 sizeY, f32 sizeZ);
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random) const override;
    void transform(const core::CMatrix4<f32>& matrix) override;
    f32 size() const override { return Measure; }
    int getType() const override { return EPDT_BOX; }
    PDomain* copy() const override { return new PDBox(*this); }
};

class PDCylinder : public PDomain
{
public:
    core::vector3df Base;
    core::vector3df Axis;
    core::vector3df BasisU;
    core::vector3df BasisV;
    f32 OuterRadius;
    f32 InnerRadius;
    f32 OuterRadiusSq;
    f32 InnerRadiusSq;
    f32 RadiusRange;
    f32 AxisLengthSqInv;
    f32 Measure;
    f32 Height;
    bool IsShell;
    //! The ends as built; transform places the cylinder anew from them.
    core::vector3df OriginBase;
    core::vector3df OriginAxis;

    PDCylinder(const core::vector3df& end0, const core::vector3df& end1, f32 radius0, f32 radius1);
    PDCylinder(f32 height, f32 radius);
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random) const override;
    void transform(const core::CMatrix4<f32>& matrix) override;
    f32 size() const override { return Measure; }
    int getType() const override { return EPDT_CYLINDER; }
    PDomain* copy() const override { return new PDCylinder(*this); }
};

class PDCone : public PDomain
{
public:
    core::vector3df Apex;
    core::vector3df Axis;
    core::vector3df BasisU;
    core::vector3df BasisV;
    f32 OuterRadius;
    f32 InnerRadius;
    f32 OuterRadiusSq;
    f32 InnerRadiusSq;
    f32 RadiusRange;
    f32 AxisLengthSqInv;
    f32 Measure;
    bool IsShell;

    PDCone(const core::vector3df& apex, const core::vector3df& baseCentre, f32 radius0, f32 radius1);
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random) const override;
    void transform(const core::CMatrix4<f32>&) override {}
    f32 size() const override { return Measure; }
    int getType() const override { return EPDT_CONE; }
    PDomain* copy() const override { return new PDCone(*this); }
};

class PDSphere : public PDomain
{
public:
    core::vector3df Center;
    f32 OuterRadius;
    f32 InnerRadius;
    f32 OuterRadiusSq;
    f32 InnerRadiusSq;
    f32 RadiusRange;
    f32 Measure;
    bool IsShell;

    PDSphere(const core::vector3df& center, f32 radius0, f32 radius1);
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random) const override;
    void transform(const core::CMatrix4<f32>& matrix) override { Center = matrix.getTranslation(); }
    f32 size() const override { return Measure; }
    int getType() const override { return EPDT_SPHERE; }
    PDomain* copy() const override { return new PDSphere(*this); }
};

class PDBlob : public PDomain
{
public:
    core::vector3df Center;
    f32 Deviation;
    f32 ExponentScale;
    f32 DensityScale;

    PDBlob(const core::vector3df& center, f32 deviation);
    //! A random test through the C library's rand(): denser near the centre.
    bool within(const core::vector3df& p) const override;
    core::vector3df generate(PSRandom& random) const override;
    void transform(const core::CMatrix4<f32>& matrix) override { Center = matrix.getTranslation(); }
    f32 size() const override { return 1.f; }
    int getType() const override { return EPDT_BLOB; }
    PDomain* copy() const override { return new PDBlob(*this); }
};

} // namespace ps
} // namespace duz
