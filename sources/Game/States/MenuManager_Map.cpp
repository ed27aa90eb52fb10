// The map view of the "Map" screen: a window of the city's map picture
// between the pause menu's panels, centred on the player when it opens, that
// one finger scrolls and two fingers pinch-zoom, with markers of the player
// and of the places the minimap tracks. World y grows upwards on the view.
//
// The view shows the city as the player sees it from above, as the minimap
// does: the world is left-handed, so with +y up world +x lies to the LEFT.
// The picture's columns run along +x (Map.h), so the view shows it mirrored
// left to right. Its source rectangle is in columns of that mirrored
// picture, scaled by 1 / zoom (column 0 the picture's east edge); the
// scroll and zoom arithmetic is the same on either picture.
#include "States/MenuManager.h"

#include "Core/AnimObject.h"
#include "Core/Application.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CHudManager.h"
#include "Interface/Map.h"
#include "Interface/MiniMap.h"
#include "Interface/TargetMarker.h"
#include "World/Item.h"
#include "World/PlayerTest.h"
#include "World/Shop.h"
#include "World/Vehicle.h"
#include "World/ZA3DAdavi.h"

#include "core/CMatrix4.h"
#include "device/VedidozeDevice.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"

#include <cmath>
#include <vector>

namespace
{

enum
{
    kMapLeft = 0,
    kMapTop = 1,
    kMapRight = 2,
    kMapBottom = 3
};
const int kMapShopKind = 13;

// The player, or its vehicle while it drives one.
LevelObject* mapFollowed()
{
    PlayerTest* player = ZA3DAdavi::playerTest;
    if (!player)
        return nullptr;
    if (player->isDriving())
        return player->getVehicle();
    return player;
}

// The view is the part of the screen the menu's panels leave free, so that
// every part of the map a finger pans to can be seen: right of the panel
// behind the bar's buttons, under the title's band, above the band of the
// objective and the legend (the menu movie lays them out so).
const int kMapViewLeft = 240;
const int kMapViewTop = 32;
const int kMapViewBottomBand = 114;

// The picture's size; zero without a texture.
void mapPictureSize(const Map& map, int& w, int& h)
{
    w = h = 0;
    if (!map.texture)
        return;
    w = static_cast<int>(map.texture->getOriginalSize().Width);
    h = static_cast<int>(map.texture->getOriginalSize().Height);
}

// World bounds: the rectangle's left and right are world x, its top and
// bottom the negated world y.
void mapWorldBounds(const Map& map, float& minX, float& minY, float& maxX, float& maxY)
{
    minX = map.worldRect.UpperLeftCorner.X;
    maxX = map.worldRect.LowerRightCorner.X;
    minY = -map.worldRect.LowerRightCorner.Y;
    maxY = -map.worldRect.UpperLeftCorner.Y;
}

// The player marker's turn on the view (clockwise on screen from up) for a
// heading f: up along +y; +x lies to the left, so a heading toward +x turns
// the arrow anticlockwise.
float mapHeading(const duz::core::vector3df& f)
{
    const float length = std::sqrt(f.X * f.X + f.Y * f.Y + f.Z * f.Z);
    float c = length > 0 ? f.Y / length : 1.0f;
    c = c < -1 ? -1 : (c > 1 ? 1 : c);
    const float angle = std::acos(c);
    return f.X > 0 ? -angle : angle;
}

int distanceOf(int px, int py, int qx, int qy)
{
    const double dx = px - qx, dy = py - qy;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

} // namespace

bool MenuManager::mapUsable() const
{
    if (!Map::hasInstance())
        return false;
    const Map& map = *Map::getInstance();
    int w = 0, h = 0;
    mapPictureSize(map, w, h);
    float minX, minY, maxX, maxY;
    mapWorldBounds(map, minX, minY, maxX, maxY);
    return w > 0 && h > 0 && maxX - minX != 0 && maxY - minY != 0;
}

void MenuManager::initMap()
{
    int w = 480, h = 320;
    Application::GetInstance()->GetScreenDimensions(w, h);
    m_mapViewX = kMapViewLeft;
    m_mapViewY = kMapViewTop;
    m_mapViewWidth = w > kMapViewLeft ? w - kMapViewLeft : 0;
    m_mapViewHeight = h > kMapViewTop + kMapViewBottomBand ? h - kMapViewTop - kMapViewBottomBand : 0;
    m_mapTouchCount = 0;
    m_mapOpen = true;
    // Without a picture, or a world box with no extent, nothing is placed.
    if (!mapUsable() || m_mapViewWidth == 0 || m_mapViewHeight == 0)
        return;
    Map* map = Map::getInstance();
    int tw = 0, th = 0;
    mapPictureSize(*map, tw, th);
    m_maxZoom = static_cast<float>(tw) / static_cast<float>(m_mapViewWidth);
    map->angle = 0;
    map->destPos = duz::core::position2d<int>(m_mapViewX, m_mapViewY);
    LevelObject* followed = mapFollowed();
    _positionMapOnPoint(followed ? followed->GetPosition() : duz::core::vector3df(0, 0, 0));
    if (followed)
        TargetMarker::getInstance()->angle = mapHeading(followed->GetFront());
}

void MenuManager::_positionMapOnPoint(const duz::core::vector3df& point)
{
    if (!mapUsable())
        return;
    Map* map = Map::getInstance();
    int tw = 0, th = 0;
    mapPictureSize(*map, tw, th);
    float minX, minY, maxX, maxY;
    mapWorldBounds(*map, minX, minY, maxX, maxY);
    int left = static_cast<int>((maxX - point.X) / (maxX - minX) * static_cast<float>(tw)) - m_mapViewWidth / 2;
    if (left < 0)
        left = 0;
    else if (left + m_mapViewWidth > tw)
        left = tw - m_mapViewWidth;
    int top = static_cast<int>((1 - (point.Y - minY) / (maxY - minY)) * static_cast<float>(th)) - m_mapViewHeight / 2;
    if (top < 0)
        top = 0;
    else if (top + m_mapViewHeight > th)
        top = th - m_mapViewHeight;
    m_mapSource[kMapLeft] = left;
    m_mapSource[kMapTop] = top;
    m_mapSource[kMapRight] = left + m_mapViewWidth;
    m_mapSource[kMapBottom] = top + m_mapViewHeight;
    m_zoom = 1;
    map->scale = 1;
    map->centre[0] = map->centre[1] = 0;
    map->sourceRect = duz::core::rect<int>(left, top, left + m_mapViewWidth, top + m_mapViewHeight);
}

void MenuManager::updateMap()
{
    if (!mapUsable())
        return;
    TouchScreenWin32* touch = Application::GetInstance()->getTouchScreen();
    if (!touch)
        return;
    // The touches that began on the view, in list order.
    std::vector<Point2D<short>> points;
    for (long id : touch->getTouchIDList())
    {
        const Point2D<short>* first = touch->getFirstTouchPoint(id);
        const Point2D<short>* now = touch->getTouchPoint(id);
        if (!first || !now)
            continue;
        if (m_mapViewX < first->x && first->x < m_mapViewX + m_mapViewWidth && m_mapViewY < first->y &&
            first->y < m_mapViewY + m_mapViewHeight)
            points.push_back(*now);
    }
    const int n = static_cast<int>(points.size());
    if (n == m_mapTouchCount)
    {
        if (n == 1)
            _scrollMap(points[0].x, points[0].y);
        else if (n == 2)
            _zoomMap(points[0].x, points[0].y, points[1].x, points[1].y);
        return;
    }
    // A new gesture: it acts from its next frame on.
    m_mapTouchCount = n;
    if (n == 1)
    {
        m_lastTouchX = points[0].x;
        m_lastTouchY = points[0].y;
    }
    else if (n == 2)
        m_lastPinchDistance = distanceOf(points[0].x, points[0].y, points[1].x, points[1].y);
}

void MenuManager::_scrollMap(int x, int y)
{
    if (!mapUsable())
        return;
    Map* map = Map::getInstance();
    int tw = 0, th = 0;
    mapPictureSize(*map, tw, th);
    const int dx = m_lastTouchX - x;
    const int dy = m_lastTouchY - y;
    int& left = m_mapSource[kMapLeft];
    int& top = m_mapSource[kMapTop];
    int& right = m_mapSource[kMapRight];
    int& bottom = m_mapSource[kMapBottom];
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    const float s = map->scale != 0 ? 1.0f / map->scale : 1.0f;
    const int width = static_cast<int>(static_cast<float>(tw) * s);
    const int height = static_cast<int>(static_cast<float>(th) * s);
    // The moved edges are tested with the movement added once more: the
    // view stops one step early.
    if (left + dx < 1)
    {
        left = 0;
        right = m_mapViewWidth;
    }
    else if (width <= right + dx)
    {
        right = width;
        left = right - m_mapViewWidth;
    }
    if (top + dy < 1)
    {
        top = 0;
        bottom = m_mapViewHeight;
    }
    else if (height <= bottom + dy)
    {
        bottom = height;
        top = bottom - m_mapViewHeight;
    }
    map->sourceRect = duz::core::rect<int>(left, top, right, bottom);
    m_lastTouchX = x;
    m_lastTouchY = y;
}

void MenuManager::_zoomMap(int px, int py, int qx, int qy)
{
    if (!mapUsable())
        return;
    Map* map = Map::getInstance();
    int tw = 0, th = 0;
    mapPictureSize(*map, tw, th);
    const int d = distanceOf(px, py, qx, qy);
    const int change = d > m_lastPinchDistance ? d - m_lastPinchDistance : m_lastPinchDistance - d;
    const float z = m_zoom;
    float zoomed = z;
    // Fingers closer show more of the picture.
    if (d < m_lastPinchDistance)
    {
        zoomed = z + static_cast<float>(change) * m_zoomStep;
        if (zoomed > m_maxZoom)
            zoomed = m_maxZoom;
    }
    else if (d > m_lastPinchDistance)
    {
        zoomed = z - static_cast<float>(change) * m_zoomStep;
        if (zoomed < m_minZoom)
            zoomed = m_minZoom;
    }
    m_lastPinchDistance = d;
    if (zoomed != z && z != 0)
    {
        const int w2 = static_cast<int>(static_cast<float>(tw) / zoomed);
        const int h2 = static_cast<int>(static_cast<float>(th) / zoomed);
        const int cx = m_mapViewWidth / 2 + m_mapSource[kMapLeft];
        const int cy = m_mapViewHeight / 2 + m_mapSource[kMapTop];
        int left = static_cast<int>(static_cast<float>(w2) * static_cast<float>(cx) / (static_cast<float>(tw) / z)) -
                   m_mapViewWidth / 2;
        int top = static_cast<int>(static_cast<float>(h2) * static_cast<float>(cy) / (static_cast<float>(th) / z)) -
                  m_mapViewHeight / 2;
        int right = left + m_mapViewWidth;
        int bottom = top + m_mapViewHeight;
        if (left < 1)
        {
            left = 0;
            right = m_mapViewWidth;
        }
        else if (w2 <= right)
        {
            right = w2;
            left = w2 - m_mapViewWidth;
        }
        if (top < 1)
        {
            top = 0;
            bottom = m_mapViewHeight;
        }
        else if (h2 <= bottom)
        {
            bottom = h2;
            top = h2 - m_mapViewHeight;
        }
        m_mapSource[kMapLeft] = left;
        m_mapSource[kMapTop] = top;
        m_mapSource[kMapRight] = right;
        m_mapSource[kMapBottom] = bottom;
        map->sourceRect = duz::core::rect<int>(left, top, right, bottom);
    }
    m_zoom = zoomed;
    map->scale = zoomed;
}

bool MenuManager::mapToScreen(const duz::core::vector3df& point, int& x, int& y, bool& inside) const
{
    inside = false;
    if (!mapUsable() || m_zoom == 0)
        return false;
    const Map& map = *Map::getInstance();
    int tw = 0, th = 0;
    mapPictureSize(map, tw, th);
    float minX, minY, maxX, maxY;
    mapWorldBounds(map, minX, minY, maxX, maxY);
    const int scaledW = static_cast<int>(static_cast<float>(tw) / m_zoom);
    const int scaledH = static_cast<int>(static_cast<float>(th) / m_zoom);
    const int px = static_cast<int>(static_cast<float>(scaledW) * (maxX - point.X) / (maxX - minX));
    const int py = static_cast<int>(static_cast<float>(scaledH) * (1 - (point.Y - minY) / (maxY - minY)));
    x = m_mapViewX - m_mapSource[kMapLeft] + px;
    y = m_mapViewY - m_mapSource[kMapTop] + py;
    inside = m_mapSource[kMapLeft] <= px && px <= m_mapSource[kMapRight] && m_mapSource[kMapTop] <= py &&
             py <= m_mapSource[kMapBottom];
    return true;
}

void MenuManager::_drawMap()
{
    if (!mapUsable())
        return;
    CHudManager* hud = CHudManager::getInstance();
    if (hud && hud->miniMap)
    {
        for (const MiniMap::TrackableObject& t : hud->miniMap->getTrackedObjects())
        {
            int x = 0, y = 0;
            if (!t.icon || !mapMarkerAt(t.object, x, y))
                continue;
            t.icon->SetPosition(static_cast<float>(x), static_cast<float>(y), 0);
            t.icon->Draw();
        }
    }
    TargetMarker::getInstance()->draw();
}

bool MenuManager::mapMarkerAt(LevelObject* object, int& x, int& y) const
{
    if (!object)
        return false;
    if (object->getKind() == kMapShopKind)
    {
        const Shop* shop = dynamic_cast<const Shop*>(object);
        if (!shop || !shop->unlocked())
            return false;
    }
    const Item* item = dynamic_cast<const Item*>(object);
    if (item && item->getItemKind() == Item::KIND_BADGE &&
        (WantedLevelManager::getInstance()->level < 1 || !item->unlocked()))
        return false;
    bool inside = false;
    return mapToScreen(object->GetPosition(), x, y, inside) && inside;
}

void MenuManager::updateMarkers()
{
    if (!mapUsable())
        return;
    TargetMarker* marker = TargetMarker::getInstance();
    int x = 0, y = 0;
    bool inside = false;
    LevelObject* followed = mapFollowed();
    if (followed && mapToScreen(followed->GetPosition(), x, y, inside) && inside)
    {
        marker->x = x;
        marker->y = y;
        marker->visible = true;
    }
    else
        marker->visible = false;
    CHudManager* hud = CHudManager::getInstance();
    if (!hud || !hud->miniMap)
        return;
    for (const MiniMap::TrackableObject& t : hud->miniMap->getTrackedObjects())
    {
        if (t.animated && t.icon)
            t.icon->UpdateFrame();
    }
}

void MenuManager::cleanupMap()
{
    // The HUD's minimap shows the same marker.
    if (m_mapOpen)
        TargetMarker::getInstance()->visible = true;
    m_mapOpen = false;
    m_mapTouchCount = 0;
}

void MenuManager::drawMapPicture() const
{
    if (!mapUsable())
        return;
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    duz::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver)
        return;
    const Map& map = *Map::getInstance();
    // The picture as the view's arithmetic places it: scaled and turned
    // about its centre, then mirrored left to right (u -> 1 - u), as the
    // source rectangle counts its columns from the east edge.
    duz::core::CMatrix4<float> transform;
    float* m = transform.pointer();
    const float c = std::cos(map.angle), n = std::sin(map.angle), s = map.scale;
    const float cx = map.centre[0], cy = map.centre[1];
    m[0] = -s * c;
    m[1] = s * n;
    m[4] = s * n;
    m[5] = s * c;
    m[8] = 1 - (cx + s * (cy * n - cx * c));
    m[9] = cy - s * (cy * c + cx * n);
    driver->setTransform(duz::video::ETS_WORLD, duz::core::CMatrix4<float>());
    driver->setTransform(duz::video::ETS_TEXTURE_0, transform);
    const duz::core::rect<int> dest(map.destPos.X, map.destPos.Y, map.destPos.X + map.sourceRect.getWidth(),
                                    map.destPos.Y + map.sourceRect.getHeight());
    const duz::video::SColor white[4] = {duz::video::SColor(0xFFFFFFFF), duz::video::SColor(0xFFFFFFFF),
                                         duz::video::SColor(0xFFFFFFFF), duz::video::SColor(0xFFFFFFFF)};
    driver->draw2DImage(map.texture, dest, map.sourceRect, nullptr, white, true);
    driver->setTransform(duz::video::ETS_TEXTURE_0, duz::core::CMatrix4<float>());
}
