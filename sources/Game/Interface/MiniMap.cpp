/*
 * Places the map window, icons and heading arrow around one followed object. update turns the
 * object's speed into zoom; draw2d reads the camera direction, loads angle, centre, scale and
 * window into the shared Map, draws it and then lays frame, rim mark, icons and arrow over it.
 * _calculateXYOffset repeats the map's turn and scale by trigonometry for single points, so the
 * two must change together or icons drift off the picture. Tracked objects are not owned, and a
 * list of live minimaps lets a dying object be dropped from them.
 */
#include "Interface/MiniMap.h"

#include "Core/ASprite.h"
#include "Core/AnimObject.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CameraManager.h"
#include "Interface/Map.h"
#include "Interface/TargetMarker.h"
#include "World/Item.h"
#include "World/LevelObject.h"
#include "World/Shop.h"

#include "video/ITexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The world is left-handed: a camera looking along d with z up has the
// screen's right along z x d = (-d.y, d.x), so what lies at e shows right of
// the centre when d.x e.y - d.y e.x > 0. Every angle from the view direction
// is measured clockwise on screen with that sign, and the map picture is
// drawn mirrored left to right (Map::draw), so that the minimap shows what
// the view shows on the same side.
namespace
{
// The constructor adds to it and the destructor takes out; forgetEverywhere walks it, so a stale
// entry would be a freed minimap.
std::vector<MiniMap*> s_liveMiniMaps;

const float kMiniMapPi = 3.14159265358979323846f;
const float kQuarterPi = kMiniMapPi / 4;
const float kHalfPi = kMiniMapPi / 2;
const float kThreeQuarterPi = 3 * kMiniMapPi / 4;

// The object kinds the minimap treats apart.
const int kMiniMapShopKind = 13;
const int kMiniMapItemKind = 15;

//! acos of a cosine that rounding may have pushed out of [-1, 1].
float miniMapAcos(float cosine)
{
    return std::acos(std::max(-1.0f, std::min(1.0f, cosine)));
}

//! The object's minimap icon as the signed byte it is; -1 none.
int miniMapIcon(const LevelObject* object)
{
    // A stored 255 reads as -1 and so counts as no icon.
    return static_cast<std::int8_t>(object->getIcon());
}
} // namespace

MiniMap::MiniMap(ASprite* bank, int frame, int arrowFrame, int shadowFrame, int north)
    : VirtualButton(bank, frame, EvVButton::ButtonType::BT_MENU, true), northFrame(north)
{
    const float m = static_cast<float>(margin);
    m_touchRegion.UpperLeftCorner.X += m;
    m_touchRegion.UpperLeftCorner.Y += m;
    m_touchRegion.LowerRightCorner.X -= m;
    m_touchRegion.LowerRightCorner.Y -= m;
    TargetMarker::getInstance()->init(bank, arrowFrame, shadowFrame);
    s_liveMiniMaps.push_back(this);
}

MiniMap::~MiniMap()
{
    deregisterAllForMapTracking();
    s_liveMiniMaps.erase(std::remove(s_liveMiniMaps.begin(), s_liveMiniMaps.end(), this), s_liveMiniMaps.end());
}

void MiniMap::registerForMapTracking(LevelObject* object, bool animated)
{
    if (!object)
        return;
    const int icon = miniMapIcon(object);
    if (icon == -1)
        return;
    // A second registration changes nothing, not even the animated flag of the first.
    for (const TrackableObject& t : trackedObjects)
    {
        if (t.object == object)
            return;
    }
    AnimObject* anim = new AnimObject();
    anim->SetSprite(m_sprite);
    anim->SetAnim(icon);
    trackedObjects.push_back(TrackableObject{object, anim, animated});
}

void MiniMap::deregisterForMapTracking(LevelObject* object)
{
    if (!object || miniMapIcon(object) == -1)
        return;
    for (auto it = trackedObjects.begin(); it != trackedObjects.end(); ++it)
    {
        if (it->object == object)
        {
            delete it->icon;
            trackedObjects.erase(it);
            return;
        }
    }
}

void MiniMap::deregisterAllForMapTracking()
{
    for (TrackableObject& t : trackedObjects)
        delete t.icon;
    trackedObjects.clear();
}

void MiniMap::forgetEverywhere(const LevelObject* object)
{
    // Compares addresses and reads nothing through object, which may be half destroyed when its
    // destructor calls this.
    for (MiniMap* minimap : s_liveMiniMaps)
    {
        std::vector<TrackableObject>& list = minimap->trackedObjects;
        for (auto it = list.begin(); it != list.end();)
        {
            if (it->object == object)
            {
                delete it->icon;
                it = list.erase(it);
            }
            else
                ++it;
        }
        if (minimap->centreObject == object)
            minimap->centreObject = nullptr;
    }
}

void MiniMap::update(double ms)
{
    VirtualButton::update(ms);
    if (!centreObject || !isVisible())
        return;
    // With the default limits 30 and 100, speed 65 gives 1.5 + 1.0 * 35 / 70 = 2.0. If highSpeed
    // is not above lowSpeed, the first two branches catch the speed and the division is not
    // reached.
    const float s = centreObject->GetSpeed();
    if (s <= lowSpeed)
        zoom = nearZoom;
    else if (s >= highSpeed)
        zoom = farZoom;
    else
        zoom = nearZoom + (farZoom - nearZoom) * (s - lowSpeed) / (highSpeed - lowSpeed);
    for (TrackableObject& t : trackedObjects)
    {
        if (t.animated)
            t.icon->UpdateFrame();
    }
}

duz::core::vector3df MiniMap::viewDirection() const
{
    CameraManager* cameras = CameraManager::s_cm;
    if (cameras)
    {
        const duz::core::vector3df d = cameras->getLookAt() - cameras->getPosition();
        // m_lastView starts as (0, 1, 0) and takes no zero vector, so callers can divide by its
        // length.
        if (d.X != 0 || d.Y != 0)
            m_lastView = duz::core::vector3df(d.X, d.Y, 0);
    }
    return m_lastView;
}

duz::core::position2d<int> MiniMap::rimPosition(float a, int w, int h) const
{
    // The angle is spread evenly along each edge, a quarter turn per side, instead of being
    // projected. With w = h = 136 and margin 18 the edge is 100 long: angle pi/8 lies at x = 18 +
    // 100 * 0.75 = 93 on the top edge. Angles must lie in [-pi, pi], as a signed miniMapAcos gives
    // them.
    const int m = margin;
    const float inner = static_cast<float>(w - 2 * m);
    const float innerH = static_cast<float>(h - 2 * m);
    // The corners and the middles of the edges, exactly.
    if (a == kQuarterPi)
        return {w - m, m};
    if (a == kHalfPi)
        return {w - m, h / 2};
    if (a == kThreeQuarterPi)
        return {w - m, h - m};
    if (a == kMiniMapPi || a == -kMiniMapPi)
        return {w / 2, h - m};
    if (a == -kThreeQuarterPi)
        return {m, h - m};
    if (a == -kHalfPi)
        return {m, h / 2};
    if (a == -kQuarterPi)
        return {m, m};
    if (a > -kQuarterPi && a < kQuarterPi)
        return {static_cast<int>(m + inner * (a + kQuarterPi) / kHalfPi), m};
    if (a > kQuarterPi && a < kThreeQuarterPi)
        return {w - m, static_cast<int>(m + innerH * (a - kQuarterPi) / kHalfPi)};
    if (a > kThreeQuarterPi)
        return {static_cast<int>(m + inner * (5 * kQuarterPi - a) / kHalfPi), h - m};
    if (a < -kThreeQuarterPi)
        return {static_cast<int>(m + inner * (-kThreeQuarterPi - a) / kHalfPi), h - m};
    // What remains is the left edge, between -3/4 pi and -1/4 pi, run from bottom to top as the
    // angle grows.
    return {m, static_cast<int>(m + innerH * (-kQuarterPi - a) / kHalfPi)};
}

duz::core::position2d<int> MiniMap::_calculateXYOffset(const duz::core::vector3df& point,
                                                       const duz::core::rect<int>& window, bool isDirection,
                                                       bool hideOutside) const
{
    int fx, fy, w, h;
    firstModuleBox(m_sprite, m_frame, fx, fy, w, h);
    const Map* map = Map::getInstance();
    // Screen pixels per world unit. The map's texture scale is the same zoom, so dividing by it
    // keeps icons in their places: 0.01 pixels per unit at zoom 2 puts an object 4000 units away
    // 20 pixels from the centre.
    const float k = zoom != 0 ? map->pixelsPerUnit / zoom : 0;
    const duz::core::vector3df d = viewDirection();
    const float dLength = d.getLength();

    float a = 0;
    if (isDirection)
    {
        const float pLength = point.getLength();
        if (pLength != 0)
        {
            a = miniMapAcos(d.dotProduct(point) / (dLength * pLength));
            // For the world's +y direction, (0, 1, 0), the side test d.X * y - d.Y * x comes down
            // to d.X, so this sign holds for that direction.
            if (d.X < 0)
                a = -a;
        }
        const duz::core::position2d<int> rim = rimPosition(a, w, h);
        return {rim.X + fx, rim.Y + fy};
    }

    const duz::core::vector3df c = centreObject ? centreObject->GetPosition() : duz::core::vector3df();
    const float ex = point.X - c.X;
    const float ey = point.Y - c.Y;
    const float dist = std::sqrt(ex * ex + ey * ey);
    // At the followed object itself there is no direction: the centre.
    if (dist == 0)
        return {w / 2 + fx, h / 2 + fy};
    a = miniMapAcos((d.X * ex + d.Y * ey) / (dLength * dist));
    if (d.X * ey - d.Y * ex < 0)
        a = -a;

    const float r = k * dist;
    const float halfW = static_cast<float>(window.getWidth()) / 2;
    const float halfH = static_cast<float>(window.getHeight()) / 2;
    const int reach = static_cast<int>(std::sqrt(halfW * halfW + halfH * halfH));
    // Half the window's diagonal is a first limit, 70 for a 100 by 100 window; the test inside
    // then keeps the point off the margin.
    if (r < reach)
    {
        // Adding pi turns these into r sin a to the right and r cos a upwards: a = 0 lies straight
        // above the centre, a = pi/2 to its right.
        const int x = static_cast<int>(-r * std::sin(a + kMiniMapPi)) + w / 2;
        const int y = static_cast<int>(r * std::cos(a + kMiniMapPi)) + h / 2;
        if (x > margin && x < w - margin && y > margin && y < h - margin)
            return {x + fx, y + fy};
    }
    if (hideOutside)
        return {-1, -1};
    const duz::core::position2d<int> rim = rimPosition(a, w, h);
    return {rim.X + fx, rim.Y + fy};
}

void MiniMap::draw2d() const
{
    if (!centreObject || !isVisible())
        return;
    Map* map = Map::getInstance();
    const duz::core::vector3df p = centreObject->GetPosition();
    int wt = 0, ht = 0;
    if (map->texture)
    {
        wt = map->texture->getOriginalSize().Width;
        ht = map->texture->getOriginalSize().Height;
    }
    int fx, fy, w, h;
    firstModuleBox(m_sprite, m_frame, fx, fy, w, h);
    const int m = margin;

    const duz::core::vector3df d = viewDirection();
    const float dLength = d.getLength();
    // Looking along +x gives acos(0) = pi/2, which brings world +x to the top. At d.X = 0 the sign
    // doesn't matter, as the angle is 0 or pi.
    float angle = miniMapAcos(d.Y / dLength);
    if (d.X <= 0)
        angle = -angle;
    map->angle = angle;

    const duz::core::rect<float>& world = map->worldRect;
    const float spanX = world.LowerRightCorner.X - world.UpperLeftCorner.X;
    const float spanY = world.LowerRightCorner.Y - world.UpperLeftCorner.Y;
    const float u = spanX != 0 ? (p.X - world.UpperLeftCorner.X) / spanX : 0;
    // worldRect holds negated y, hence -p.Y. In the city (10000, 20000) gives u = 50000 / 80000 =
    // 0.625 and v = 20000 / 80000 = 0.25.
    const float v = spanY != 0 ? (-p.Y - world.UpperLeftCorner.Y) / spanY : 0;
    map->centre[0] = u;
    map->centre[1] = v;
    map->scale = zoom;

    const int px = static_cast<int>(u * static_cast<float>(wt));
    const int py = static_cast<int>(v * static_cast<float>(ht));
    // w - 2m by h - 2m, the size it has on screen, so zooming is left to map->scale. The size
    // holds without a picture too, and the icons below rely on it.
    const duz::core::rect<int> window(px - w / 2 + m, py - h / 2 + m, px - w / 2 + w - m, py - h / 2 + h - m);
    map->sourceRect = window;
    map->destPos = duz::core::position2d<int>(fx + m, fy + m);
    map->draw();

    if (m_sprite)
    {
        m_sprite->PaintFrame(m_frame, 0, 0, 0);
        const duz::core::position2d<int> north =
            _calculateXYOffset(duz::core::vector3df(0, 1, 0), window, true, false);
        m_sprite->PaintFrame(northFrame, north.X, north.Y, 0);
    }

    const int wanted = WantedLevelManager::getInstance()->level;
    for (const TrackableObject& t : trackedObjects)
    {
        const int kind = t.object->getKind();
        bool hideOutside = false;
        if (kind == kMiniMapShopKind)
        {
            // An open shop shows where it stands while it lies within the
            // window, so that a player finds it by the minimap; it is not
            // pinned to the rim, which points the way to what the mission
            // tracks.
            const Shop* shop = dynamic_cast<const Shop*>(t.object);
            if (!shop || !shop->unlocked())
                continue;
            hideOutside = true;
        }
        if (kind == kMiniMapItemKind)
        {
            const Item* item = dynamic_cast<const Item*>(t.object);
            if (item && item->getItemKind() == Item::KIND_BADGE)
            {
                // Badges show while the player is wanted and they are unlocked, and then inside
                // the window; other items are pinned to the rim when far away.
                if (wanted <= 0 || !item->unlocked())
                    continue;
                hideOutside = true;
            }
        }
        const duz::core::position2d<int> q = _calculateXYOffset(t.object->GetPosition(), window, false, hideOutside);
        // A hidden icon comes back as (-1, -1) and fails this test.
        if (q.X > 0 && q.Y > 0)
        {
            t.icon->SetPosition(static_cast<float>(q.X), static_cast<float>(q.Y), 0);
            t.icon->Draw();
        }
    }

    TargetMarker* marker = TargetMarker::getInstance();
    duz::core::vector3df f = centreObject->GetFront();
    const float fLength = f.getLength();
    // An object without a heading leaves the arrow at its last angle.
    if (fLength != 0)
    {
        f /= fLength;
        float a = miniMapAcos(d.dotProduct(f) / dLength);
        if (d.X * f.Y - d.Y * f.X < 0)
            a = -a;
        marker->angle = a;
    }
    marker->x = fx + w / 2;
    marker->y = fy + h / 2;
    marker->draw();
}
