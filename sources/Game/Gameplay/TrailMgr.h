// The pool of trails: handed out to owners on request, fed by them, given
// back, and reused only once their ribbon has faded out.
#pragma once

#include <cstdint>

class Trail;

class TrailMgr
{
public:
    TrailMgr() = default;
    //! Only forgets the count: CleanUp deletes the trails.
    virtual ~TrailMgr();
    TrailMgr(const TrailMgr&) = delete;
    TrailMgr& operator=(const TrailMgr&) = delete;

    //! count trails of the given make; 0 when one cannot be made (the
    //! trails made so far stay until CleanUp), else 1.
    int Init(int count, int points, int textureRow, int life, float width, float minDistance);
    //! The first trail free and faded out; null when none.
    Trail* AllocTrail();
    //! The first n trails free and faded, or none of them: 1 or 0.
    int AllocTrailList(Trail** out, int n);
    //! Free again; its ribbon keeps fading.
    void FreeTrail(Trail* trail);
    //! Ages every trail.
    void Update();
    void Render();
    void SetSegmentWidth(float width);
    //! Deletes every trail; the pool is empty.
    void CleanUp();

    int getCount() const { return m_count; }
    Trail* getTrail(int i) const { return i >= 0 && i < m_count ? m_trails[i] : nullptr; }
    bool isUsed(int i) const { return i >= 0 && i < m_count && m_used[i] != 0; }

private:
    Trail** m_trails = nullptr;
    std::uint8_t* m_used = nullptr;
    std::int32_t m_count = 0;
};
