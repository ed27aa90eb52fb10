/*
 * Builds a ribbon that trails a moving point and fades out behind it. Init sizes the arrays and
 * makes the scene node; after that the owner feeds positions through Update(position, up,
 * restart), which goes through AddPoint and BuildPoint to write vertices, and the plain Update()
 * ages the points, copies the indices to draw and sets the alphas. Both share m_livePoints:
 * feeding raises it, ageing recounts it from the lives. Points run newest first and the vertices
 * move with them, so the live part of the ribbon is a prefix of both arrays.
 */
#include "Gameplay/Trail.h"

#include "Core/Application.h"

#include "core/DuzAlloc.h"
#include "device/VedidozeDevice.h"
#include "scene/CMeshBuffer.h"
#include "scene/IMeshSceneNode.h"
#include "scene/ISceneManager.h"
#include "scene/SMesh.h"
#include "video/IVideoDriver.h"
#include "video/S3DVertex.h"

#include <cmath>
#include <cstring>
#include <new>

using namespace duz;

namespace
{
// The v band of each texture row: the minus side takes 1 - second, the
// plus side 1 - first.
const float g_trailTexOffsetY[3][2] = {{0.0f, 1.0f}, {0.25f, 0.5f}, {0.5f, 0.75f}};

// A fresh point's alpha.
const float kFreshAlpha = 192.0f;

// Null without an application or a device. The trail then has no node or buffer, but its points
// are still fed and aged.
scene::ISceneManager* trailSceneManager()
{
    Application* app = Application::GetInstance();
    VedidozeDevice* device = app ? app->getDevice() : nullptr;
    return device ? device->getSceneManager() : nullptr;
}

// Coincident points have no direction; answering zero avoids a division by zero and collapses the
// pair of vertices onto the point.
core::vector3df normalisedOrZero(core::vector3df v)
{
    const f32 length = v.getLength();
    return length > 0 ? v / length : core::vector3df(0, 0, 0);
}
} // namespace

Trail::Trail() = default;

Trail::~Trail() { CleanUp(); }

// Calling it again is allowed, since the old node and arrays go first. An unknown texture row
// falls back to 0, and the colour is left as SetColour set it. With 4 points there are 3 segments,
// 8 vertices and 18 indices. When an allocation fails everything is released and the answer is 0.
int Trail::Init(int points, int textureRow, int life, float width, float minDistance)
{
    CleanUp();
    m_life = life;
    m_width = width;
    m_textureRow = textureRow >= 0 && textureRow < 3 ? textureRow : 0;
    m_maxPoints = points > 0 ? points : 0;
    m_segmentCount = m_maxPoints > 0 ? m_maxPoints - 1 : 0;
    m_triangleCount = 2 * m_segmentCount;
    m_vertexCount = 2 * m_maxPoints;
    m_indexCount = 6 * m_segmentCount;
    // Kept squared so that feeding compares distances without a square root.
    m_minDistanceSquared = minDistance * minDistance;
    m_points = new (std::nothrow) Point[m_maxPoints > 0 ? m_maxPoints : 1];
    m_hidden = new (std::nothrow) bool[m_maxPoints > 0 ? m_maxPoints : 1]();
    m_indices = new (std::nothrow) std::uint16_t[m_indexCount > 0 ? m_indexCount : 1];
    if (!m_points || !m_hidden || !m_indices)
    {
        CleanUp();
        return 0;
    }
    m_livePoints = 0;
    m_gap = false;
    m_meshNode = nullptr;
    CreateMeshSceneNode();
    return 1;
}

// The mesh holds the buffer and the node holds the mesh, so the local references are dropped here
// and m_buffer stays a borrowed pointer. The node is grabbed because CleanUp still uses it.
void Trail::CreateMeshSceneNode()
{
    auto* buffer = new scene::CMeshBuffer<video::S3DVertex>();
    const core::aabbox3df box(-1, -1, -1, 1, 1, 1);
    video::S3DVertex blank;
    blank.Color = video::SColor(m_colour);
    buffer->Vertices.set_used(static_cast<u32>(m_vertexCount));
    for (int v = 0; v < m_vertexCount; ++v)
        buffer->Vertices[static_cast<u32>(v)] = blank;
    buffer->setBoundingBox(box);
    auto* mesh = new scene::SMesh();
    mesh->addMeshBuffer(buffer);
    mesh->setBoundingBox(box);
    buffer->drop();
    m_buffer = buffer;

    // Two triangles join points s and s + 1: segment 1 gives 2, 3, 4 and 5, 4, 3. The table is
    // written once, newest segment first, so any shorter ribbon is drawn by taking its beginning.
    for (int s = 0; s < m_segmentCount; ++s)
    {
        const std::uint16_t v = static_cast<std::uint16_t>(2 * s);
        std::uint16_t* out = m_indices + 6 * s;
        out[0] = v;
        out[1] = static_cast<std::uint16_t>(v + 1);
        out[2] = static_cast<std::uint16_t>(v + 2);
        out[3] = static_cast<std::uint16_t>(v + 3);
        out[4] = static_cast<std::uint16_t>(v + 2);
        out[5] = static_cast<std::uint16_t>(v + 1);
    }

    scene::ISceneManager* smgr = trailSceneManager();
    if (smgr)
    {
        m_meshNode = smgr->addMeshSceneNode(mesh, nullptr, -1);
        if (m_meshNode)
        {
            m_meshNode->grab();
            smgr->getRootSceneNode()->addChild(m_meshNode);
            m_meshNode->setName("TrailMesh");
            m_meshNode->setMaterialType(video::EMT_TRANSPARENT_TEXTURE_VERTEX_ALPHA);
            m_meshNode->setMaterialFlag(video::EMF_ZWRITE_ENABLE, false);
            m_meshNode->setMaterialFlag(video::EMF_ZBUFFER, true);
            m_meshNode->setMaterialFlag(video::EMF_FOG_ENABLE, false);
            m_meshNode->setMaterialFlag(video::EMF_LIGHTING, false);
            // The bounding box stays a unit cube while the vertices move far from it, so culling
            // by the box would hide a visible ribbon.
            m_meshNode->setAutomaticCulling(scene::EAC_OFF);
            m_meshNode->setVisible(false);
            if (video::IVideoDriver* driver = smgr->getVideoDriver())
                m_meshNode->setMaterialTexture(0, driver->getTexture("./trail.tga"));
        }
    }
    mesh->drop();
    // Without a node the drop above released the mesh and its buffer, so the pointer must not
    // outlive them.
    if (!m_meshNode)
        m_buffer = nullptr;
}

const video::S3DVertex* Trail::getVertices() const { return m_buffer ? m_buffer->Vertices.const_pointer() : nullptr; }

std::uint32_t Trail::getDrawnIndexCount() const { return m_buffer ? m_buffer->Indices.size() : 0; }

// Sets the two vertices of a point half a width to either side, along the cross product of up and
// the direction of travel. That direction needs a neighbour, the older one for the head and the
// newer one for the others, hence the minimum of two points.
void Trail::BuildPoint(int i, bool hidden)
{
    if (i < 0 || i >= m_maxPoints || m_maxPoints < 2)
        return;
    m_hidden[i] = hidden;
    if (!m_buffer)
        return;
    const Point& p = m_points[i];
    const core::vector3df d = i == 0 ? normalisedOrZero(m_points[0].position - m_points[1].position)
                                     : normalisedOrZero(m_points[i - 1].position - p.position);
    const core::vector3df side = normalisedOrZero(p.up.crossProduct(d));
    video::S3DVertex& minus = m_buffer->Vertices[static_cast<u32>(2 * i)];
    video::S3DVertex& plus = m_buffer->Vertices[static_cast<u32>(2 * i + 1)];
    minus.Pos = p.position - side * (m_width / 2);
    plus.Pos = p.position + side * (m_width / 2);
    minus.Color = video::SColor(m_colour);
    plus.Color = video::SColor(m_colour);
    if (hidden)
    {
        minus.TCoords = core::vector2df(0, 0);
        plus.TCoords = core::vector2df(0, 0);
        minus.Color.setAlpha(0);
        plus.Color.setAlpha(0);
    }
    else
    {
        float u = 0;
        // The texture runs on by distance: if point 1 has u 40 and the head is 12 ahead, the head
        // gets 52. Older points keep their u as they shift, so the pattern stays put on the
        // ground. Point 1 and hidden points start again from 0.
        if (i == 0 && m_livePoints != 0)
            u = m_buffer->Vertices[2].TCoords.X + m_points[0].position.getDistanceFrom(m_points[1].position);
        minus.TCoords = core::vector2df(u, 1.0f - g_trailTexOffsetY[m_textureRow][1]);
        plus.TCoords = core::vector2df(u, 1.0f - g_trailTexOffsetY[m_textureRow][0]);
    }
    m_buffer->setDirty(scene::EBT_VERTEX);
}

void Trail::AddPoint(const core::vector3df& position, const core::vector3df& up, bool hidden)
{
    if (m_maxPoints < 1)
        return;
    m_lastAdded = position;
    // Shifts from the tail so that no point is overwritten before it is copied; the oldest falls
    // off. The vertices shift too, as only the head is built afresh.
    for (int i = m_maxPoints - 1; i > 0; --i)
    {
        m_points[i] = m_points[i - 1];
        m_hidden[i] = m_hidden[i - 1];
        if (m_buffer)
        {
            m_buffer->Vertices[static_cast<u32>(2 * i)] = m_buffer->Vertices[static_cast<u32>(2 * i - 2)];
            m_buffer->Vertices[static_cast<u32>(2 * i + 1)] = m_buffer->Vertices[static_cast<u32>(2 * i - 1)];
        }
    }
    m_points[0].position = position;
    m_points[0].up = up;
    m_points[0].life = m_life;
    m_hidden[0] = hidden;
    if (m_livePoints < m_maxPoints)
        ++m_livePoints;
    // The first point of a strip had no direction when it was added, so it is built once the
    // second arrives. It must come before the head, whose u continues from it.
    if (m_livePoints == 2)
        BuildPoint(1, hidden);
    if (m_livePoints >= 2)
        BuildPoint(0, hidden);
}

int Trail::Update(const core::vector3df& position, const core::vector3df& up, bool restart)
{
    if (m_maxPoints < 1)
        return 0;
    if (m_livePoints < 2)
    {
        AddPoint(position, up, false);
        return 1;
    }
    const float dx = position.X - m_lastAdded.X;
    const float dy = position.Y - m_lastAdded.Y;
    // Measured from the last added point, not from the sliding head, so small moves add up. With a
    // minimum of 10, a move of 6 and 8 gives exactly 100 and still only slides the head.
    if (!restart && dx * dx + dy * dy <= m_minDistanceSquared)
    {
        m_points[0].position = position;
        m_points[0].up = up;
        m_points[0].life = m_life;
        BuildPoint(0, false);
        return 0;
    }
    // Two hidden points bridge the old strip and the new position, then a visible one opens the
    // new strip there. A pending gap waits until the head has moved far enough or restart is set.
    if (m_gap)
    {
        const core::vector3df last = m_lastAdded;
        AddPoint(last, up, true);
        AddPoint(position, up, true);
        AddPoint(position, up, false);
        m_gap = false;
        return 1;
    }
    AddPoint(position, up, false);
    return 1;
}

void Trail::Update()
{
    m_livePoints = 0;
    if (m_maxPoints < 1)
    {
        if (m_meshNode)
            m_meshNode->setVisible(false);
        return;
    }
    // Stops at the first dead point, since those behind it are older.
    for (int i = 0; i < m_maxPoints; ++i)
    {
        if (m_points[i].life <= 0)
            break;
        --m_points[i].life;
        if (m_points[i].life <= 0)
            break;
        ++m_livePoints;
    }
    // One live point makes no segment: 1 gives 0 indices and hides the node, 3 give 12.
    const int n = 6 * m_livePoints - 6;
    if (n < 1 || !m_buffer)
    {
        if (m_meshNode)
            m_meshNode->setVisible(false);
        return;
    }
    m_buffer->Indices.set_used(static_cast<u32>(n));
    std::memcpy(m_buffer->Indices.pointer(), m_indices, sizeof(std::uint16_t) * static_cast<std::size_t>(n));
    m_buffer->setDirty(scene::EBT_VERTEX_AND_INDEX);
    for (int i = 0; i < m_maxPoints; ++i)
    {
        // Joints between strips stay clear whatever their life.
        const u32 alpha = m_hidden[i] || m_life <= 0
                              ? 0u
                              : static_cast<u32>(static_cast<std::uint8_t>(static_cast<float>(m_points[i].life) /
                                                                           m_life * kFreshAlpha));
        m_buffer->Vertices[static_cast<u32>(2 * i)].Color.setAlpha(alpha);
        m_buffer->Vertices[static_cast<u32>(2 * i + 1)].Color.setAlpha(alpha);
    }
    if (m_meshNode)
        m_meshNode->setVisible(true);
}

// Lives are truncated to whole updates, so 5 at factor 0.5 becomes 2. A life that falls to 0 is
// still counted here, until Update() recounts.
void Trail::ModifyLife(float factor)
{
    m_livePoints = 0;
    for (int i = 0; i < m_maxPoints && m_points[i].life > 0; ++i)
    {
        m_points[i].life = static_cast<std::int32_t>(static_cast<float>(m_points[i].life) * factor);
        ++m_livePoints;
    }
}

// Can be called repeatedly, as each pointer is nulled once released. The drop pairs with the grab
// in CreateMeshSceneNode, and the buffer goes with the mesh.
void Trail::CleanUp()
{
    if (m_meshNode)
    {
        if (scene::ISceneManager* smgr = trailSceneManager())
            smgr->addToDeletionQueue(m_meshNode);
        else
            m_meshNode->remove();
        m_meshNode->drop();
        m_meshNode = nullptr;
    }
    m_buffer = nullptr;
    m_life = 600;
    m_width = 25.0f;
    m_maxPoints = m_segmentCount = m_triangleCount = m_vertexCount = m_indexCount = 0;
    m_livePoints = 0;
    delete[] m_points;
    m_points = nullptr;
    delete[] m_hidden;
    m_hidden = nullptr;
    delete[] m_indices;
    m_indices = nullptr;
    m_gap = false;
}
