// A textured ribbon that follows a moving point, such as the marks a
// skidding tyre leaves on the road. The owner feeds the head a position and
// an up vector every frame; the trail keeps a fixed number of points, the
// newest first, each with a life counted in trail updates, and draws a quad
// strip of two vertices per point whose alpha fades with the life left.
#pragma once

#include "core/vector3d.h"

#include <cstdint>

namespace duz
{
namespace scene
{
class IMeshSceneNode;
template <class T> class CMeshBuffer;
} // namespace scene
namespace video
{
struct S3DVertex;
}
} // namespace duz

class Trail
{
public:
    struct Point
    {
        duz::core::vector3df position;
        duz::core::vector3df up;
        //! Updates left; 0 is dead.
        std::int32_t life = 0;
    };

    //! Life 600, width 25, colour opaque white, no points.
    Trail();
    virtual ~Trail();
    Trail(const Trail&) = delete;
    Trail& operator=(const Trail&) = delete;

    //! Stores the values, allocates the points (all dead) and makes the
    //! hidden ribbon node; answers 1.
    int Init(int points, int textureRow, int life, float width, float minDistance);

    //! Feeds the head: answers 1 when a point was added, 0 when the newest
    //! one only moved (the head is within the minimum distance, measured
    //! across the ground). restart adds a point whatever the distance.
    int Update(const duz::core::vector3df& position, const duz::core::vector3df& up, bool restart);
    //! Once per frame: ages the points, then shows the live part of the
    //! ribbon or hides it.
    void Update();

    void AddPoint(const duz::core::vector3df& position, const duz::core::vector3df& up, bool hidden);
    void BuildPoint(int index, bool hidden);

    //! Used by the points built from now on.
    void SetSegmentWidth(float width) { m_width = width; }
    //! ARGB of the points built from now on.
    void SetColour(std::uint32_t argb) { m_colour = argb; }
    std::uint32_t GetColour() const { return m_colour; }
    void SetLastAddedPoint(const duz::core::vector3df& position) { m_lastAdded = position; }
    //! Scales the life of every live point.
    void ModifyLife(float factor);
    //! The ribbon draws itself in the scene.
    void Render() {}
    void CreateMeshSceneNode();
    //! The node queued for deletion, the arrays freed, the defaults back.
    void CleanUp();

    //! The next point fed starts a new strip.
    void setGap(bool gap) { m_gap = gap; }
    bool getGap() const { return m_gap; }

    std::int32_t getLife() const { return m_life; }
    float getWidth() const { return m_width; }
    std::int32_t getMaxPoints() const { return m_maxPoints; }
    std::int32_t getLivePoints() const { return m_livePoints; }
    //! Point i (newest first); null outside.
    const Point* getPoint(int i) const { return i >= 0 && i < m_maxPoints ? &m_points[i] : nullptr; }
    //! Life of the newest point (0 when none).
    std::int32_t headLife() const { return m_maxPoints > 0 ? m_points[0].life : 0; }
    duz::scene::IMeshSceneNode* getMeshNode() const { return m_meshNode; }
    //! The two vertices of point i are 2i and 2i + 1.
    const duz::video::S3DVertex* getVertices() const;
    //! Indices the ribbon draws now.
    std::uint32_t getDrawnIndexCount() const;

private:
    std::int32_t m_life = 600;
    float m_width = 25.0f;
    std::int32_t m_textureRow = 0;
    std::int32_t m_maxPoints = 0;
    std::int32_t m_segmentCount = 0;
    std::int32_t m_triangleCount = 0;
    std::int32_t m_vertexCount = 0;
    std::int32_t m_indexCount = 0;
    Point* m_points = nullptr;
    std::int32_t m_livePoints = 0;
    duz::core::vector3df m_lastAdded;
    float m_minDistanceSquared = 0;
    std::uint32_t m_colour = 0xFFFFFFFFu;
    duz::scene::IMeshSceneNode* m_meshNode = nullptr;
    std::uint16_t* m_indices = nullptr;
    bool m_gap = false;
    //! Per point: built hidden (the joint of two strips), so that the
    //! fading never shows it again.
    bool* m_hidden = nullptr;
    //! The buffer of the node's mesh (the node holds it).
    duz::scene::CMeshBuffer<duz::video::S3DVertex>* m_buffer = nullptr;
};
