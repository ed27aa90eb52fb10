/*
 * Keeps a fixed pool of trails that are lent out and taken back. Init makes them all alike,
 * AllocTrail and AllocTrailList mark them used, and FreeTrail only clears the mark. A returned
 * trail goes on ageing in Update and is lent again once its newest point is dead, so old marks
 * fade out instead of vanishing.
 */
#include "Gameplay/TrailMgr.h"

#include "Gameplay/Trail.h"

#include <new>

TrailMgr::~TrailMgr() { m_count = 0; }

int TrailMgr::Init(int count, int points, int textureRow, int life, float width, float minDistance)
{
    CleanUp();
    if (count < 0)
        return 0;
    m_used = new (std::nothrow) std::uint8_t[count > 0 ? count : 1]();
    m_trails = new (std::nothrow) Trail*[count > 0 ? count : 1]();
    if (!m_used || !m_trails)
    {
        CleanUp();
        return 0;
    }
    for (int i = 0; i < count; ++i)
    {
        Trail* trail = new (std::nothrow) Trail();
        if (!trail)
            return 0;
        m_trails[i] = trail;
        // Raised before the trail's own Init, so that CleanUp also deletes a trail whose Init
        // failed.
        m_count = i + 1;
        if (!trail->Init(points, textureRow, life, width, minDistance))
            return 0;
    }
    return 1;
}

Trail* TrailMgr::AllocTrail()
{
    for (int i = 0; i < m_count; ++i)
        if (!m_used[i] && m_trails[i]->headLife() <= 0)
        {
            m_used[i] = 1;
            return m_trails[i];
        }
    return nullptr;
}

// All or nothing: with 3 trails free and 4 asked for, the 3 are handed back and the answer is 0.
// The entries already written to out are then not the caller's to use.
int TrailMgr::AllocTrailList(Trail** out, int n)
{
    int taken = 0;
    for (int i = 0; i < m_count && taken < n; ++i)
        if (!m_used[i] && m_trails[i]->headLife() <= 0)
        {
            m_used[i] = 1;
            out[taken++] = m_trails[i];
        }
    if (taken < n)
    {
        for (int k = 0; k < taken; ++k)
            FreeTrail(out[k]);
        return 0;
    }
    return 1;
}

// A pointer that is not in the pool changes nothing.
void TrailMgr::FreeTrail(Trail* trail)
{
    for (int i = 0; i < m_count; ++i)
        if (m_trails[i] == trail)
            m_used[i] = 0;
}

void TrailMgr::Update()
{
    for (int i = 0; i < m_count; ++i)
        m_trails[i]->Update();
}

void TrailMgr::Render()
{
    for (int i = 0; i < m_count; ++i)
        if (m_trails[i]->headLife() > 0)
            m_trails[i]->Render();
}

void TrailMgr::SetSegmentWidth(float width)
{
    for (int i = 0; i < m_count; ++i)
        m_trails[i]->SetSegmentWidth(width);
}

void TrailMgr::CleanUp()
{
    for (int i = 0; i < m_count; ++i)
        delete m_trails[i];
    delete[] m_trails;
    m_trails = nullptr;
    delete[] m_used;
    m_used = nullptr;
    m_count = 0;
}
