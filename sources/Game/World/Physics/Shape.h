// A shape fixed to a body: a circle or a convex polygon with its material
// and collision filter. Polygons answer their vertices in the order their
// definition gave them, with the normal of each edge (vertex i to i + 1).
#pragma once

#include "World/Physics/Math.h"

class b2Fixture;

namespace phys
{

class Body;
class World;

enum ShapeType
{
    e_unknownShape = -1,
    e_circleShape,
    e_polygonShape
};

enum
{
    //! Most vertices a polygon may have.
    maxPolygonVertices = 8
};

struct ShapeDef
{
    ShapeType type = e_unknownShape;
    void* userData = nullptr;
    float friction = 0.2f;
    float restitution = 0;
    float density = 0;
    FilterData filter;
    bool isSensor = false;
};

struct CircleDef : ShapeDef
{
    CircleDef() { type = e_circleShape; }
    Vec2 localPosition;
    float radius = 1;
};

//! A convex polygon, clockwise or counter-clockwise, in body coordinates.
struct PolygonDef : ShapeDef
{
    PolygonDef() { type = e_polygonShape; }
    //! A box of half-sizes hx, hy about the body's origin.
    void SetAsBox(float hx, float hy);
    //! The same box centred at center and turned by angle.
    void SetAsBox(float hx, float hy, const Vec2& center, float angle);

    Vec2 vertices[maxPolygonVertices];
    int vertexCount = 0;
};

//! Whether a body would take a polygon of these n points as given: at least
//! 3 and at most maxPolygonVertices of them, no two closer than the
//! simulation welds, an area above nothing and strictly convex in the
//! given order. Body::CreateShape refuses any other.
bool IsPolygonKept(const Vec2* vertices, int n);

class Shape
{
public:
    ShapeType GetType() const { return m_type; }
    Body* GetBody() const { return m_body; }
    //! The next shape of the same body (the latest made comes first).
    Shape* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    bool IsSensor() const { return m_sensor; }

    FilterData GetFilterData() const;
    //! The new filter decides the shape's pairs from the next step on.
    void SetFilterData(const FilterData& filter);

    //! Whether the segment, entering from outside, meets the shape placed
    //! by xf within maxLambda of its length; then the fraction and the
    //! world normal of the side it meets.
    bool TestSegment(const XForm& xf, float* lambda, Vec2* normal, const Segment& segment, float maxLambda) const;

    // Circles.
    float GetRadius() const { return m_radius; }
    const Vec2& GetLocalPosition() const { return m_localPosition; }

    // Polygons: the vertices as given and each edge's outward normal.
    int GetVertexCount() const { return m_vertexCount; }
    const Vec2* GetVertices() const { return m_vertices; }
    const Vec2* GetNormals() const { return m_normals; }

    //! The shape's own box where xf places it.
    AABB ComputeAABB(const XForm& xf) const;

private:
    friend class Body;
    friend class World;
    Shape() = default;
    ~Shape() = default;

    b2Fixture* m_fixture = nullptr;
    Body* m_body = nullptr;
    Shape* m_next = nullptr;
    void* m_userData = nullptr;
    ShapeType m_type = e_unknownShape;
    bool m_sensor = false;
    float m_radius = 0;
    Vec2 m_localPosition;
    int m_vertexCount = 0;
    Vec2 m_vertices[maxPolygonVertices];
    Vec2 m_normals[maxPolygonVertices];
};

} // namespace phys
