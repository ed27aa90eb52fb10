/*
 * Keeps one shared map picture and paints a turned, scaled window of it. setMap swaps the picture
 * and derives the pixel scales from it; a user then fills in angle, scale, centre, destPos and
 * sourceRect, and draw turns them into a texture transform and a 2D blit. Those fields last from
 * one draw to the next and are shared by all who draw through the map, so set them before each
 * draw. Without a device or picture, drawing does nothing.
 */
#include "Interface/Map.h"

#include "Core/Application.h"
#include "Core/Logs.h"

#include "core/CMatrix4.h"
#include "device/VedidozeDevice.h"
#include "video/IVideoDriver.h"
#include "video/ITexture.h"

#include <cmath>
#include <string>

namespace
{
Map* s_map = nullptr;

struct MapPicture
{
    const char* file;
    float left, top, right, bottom;
};
// Indexed by eMapType, so the order must match MAP_CITY and MAP_PRISON. Top and bottom are negated
// world y: the prison's picture covers y from -6000 down to -12000.
const MapPicture kMapPictures[2] = {
    {"./minimap_map.bmp", Map::kCityLeft, Map::kCityTop, Map::kCityRight, Map::kCityBottom},
    {"./prison_map.bmp", 184700, 6000, 190700, 12000},
};
} // namespace

Map* Map::getInstance()
{
    if (!s_map)
        s_map = new Map();
    return s_map;
}

bool Map::hasInstance()
{
    return s_map != nullptr;
}

void Map::resetInstance()
{
    delete s_map;
    s_map = nullptr;
}

Map::Map()
{
    setMap(MAP_PRISON);
}

Map::~Map()
{
    clean();
}

// Null while there is no device; callers then skip their texture work and drawing.
duz::video::IVideoDriver* Map::driver()
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    return device ? device->getVideoDriver() : nullptr;
}

void Map::setMap(eMapType type)
{
    if (type == MAP_CITY || type == MAP_PRISON)
    {
        duz::video::IVideoDriver* video = driver();
        if (texture && video)
            video->removeTexture(texture);
        texture = nullptr;
        const MapPicture& picture = kMapPictures[type];
        if (video)
            texture = video->getTexture(picture.file);
        if (!texture)
            Logs::error((std::string("Map: cannot load the map picture ") + picture.file).c_str());
        worldRect = duz::core::rect<float>(picture.left, picture.top, picture.right, picture.bottom);
        worldOrigin[0] = picture.left;
        worldOrigin[1] = picture.top;
    }
    const float span = worldRect.LowerRightCorner.X - worldRect.UpperLeftCorner.X;
    const float width = texture ? static_cast<float>(texture->getOriginalSize().Width) : 0.0f;
    // Without a picture (or a rectangle) nothing can be placed on it.
    pixelsPerUnit = span != 0 ? width / span : 0;
    // With a picture 800 pixels wide, the city's 80000 units give 0.01 pixels per unit and 100
    // units per pixel.
    unitsPerPixel = width != 0 ? span / width : 0;
}

void Map::clean()
{
    if (!texture)
        return;
    if (duz::video::IVideoDriver* video = driver())
        video->removeTexture(texture);
    texture = nullptr;
}

void Map::textureTransform(float a, float s, float cu, float cv, float* m)
{
    // (u, v) -> centre + s R(a) M ((u, v) - centre), M the mirror of u: the
    // picture has world +x to the right of +y, and the left-handed world
    // seen from above with +y up has +x to the left.
    const float c = std::cos(a);
    const float n = std::sin(a);
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    // The mirror negates the terms of u. With a = 0 and s = 2, a point 0.1 right of the centre
    // samples 0.2 left of it, so a larger scale shows more of the picture.
    m[0] = -s * c;
    m[1] = -s * n;
    m[4] = -s * n;
    m[5] = s * c;
    m[8] = cu + s * (cu * c + cv * n);
    m[9] = cv + s * (cu * n - cv * c);
}

void Map::draw() const
{
    duz::video::IVideoDriver* video = driver();
    if (!video || !texture)
        return;
    video->setTransform(duz::video::ETS_WORLD, duz::core::CMatrix4<float>());
    duz::core::CMatrix4<float> transform;
    textureTransform(angle, scale, centre[0], centre[1], transform.pointer());
    video->setTransform(duz::video::ETS_TEXTURE_0, transform);
    const duz::core::rect<int> dest(destPos.X, destPos.Y, destPos.X + sourceRect.getWidth(),
                                    destPos.Y + sourceRect.getHeight());
    const duz::video::SColor white[4] = {duz::video::SColor(0xFFFFFFFF), duz::video::SColor(0xFFFFFFFF),
                                         duz::video::SColor(0xFFFFFFFF), duz::video::SColor(0xFFFFFFFF)};
    video->draw2DImage(texture, dest, sourceRect, nullptr, white, true);
    // Back to identity, or later 2D drawing would be turned and scaled as well.
    video->setTransform(duz::video::ETS_TEXTURE_0, duz::core::CMatrix4<float>());
}
