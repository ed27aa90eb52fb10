// The picture of the playing area, the city's or the prison's, and where it
// lies in the world. It draws any window of the picture turned and scaled
// about a point through the texture transform of the video driver; the
// HUD's minimap and the menus' map screen both draw through it. The
// picture's columns run along world +x and its rows down world y (+y up);
// it is shown mirrored left to right, as the left-handed world looks from
// above.
#pragma once

#include "core/position2d.h"
#include "core/rect.h"

namespace duz
{
namespace video
{
class ITexture;
class IVideoDriver;
} // namespace video
} // namespace duz

class Map
{
public:
    enum eMapType
    {
        MAP_CITY = 0,
        MAP_PRISON = 1
    };

    //! The one map, made on first use with the prison's picture.
    static Map* getInstance();
    //! Deletes the map (its picture released), so that the next getInstance
    //! starts afresh (test fixtures).
    static void resetInstance();
    //! Whether the map has been made (cleaning one up need not make it).
    static bool hasInstance();

    //! Every field 0, then the prison's picture.
    //! The world area the city's picture covers, as worldRect holds it
    //! (left, top, right, bottom; top and bottom negated world y): 80000
    //! units square, centred on the world's origin where the generated city
    //! lies.
    static constexpr float kCityLeft = -40000, kCityTop = -40000, kCityRight = 40000, kCityBottom = 40000;

    Map();
    ~Map();
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    //! City or prison: the current picture released, the type's picture
    //! loaded and its world rectangle taken; another type keeps both. Then
    //! the scales from the picture's width. A picture that does not load
    //! leaves no picture (logged), scales 0.
    void setMap(eMapType type);
    //! Releases the picture.
    void clean();
    //! The window sourceRect at destPos, mirrored, turned by angle and
    //! scaled by scale about centre; nothing without a picture.
    void draw() const;

    //! The texture transform draw uses: the picture mirrored left to right
    //! about the centre, turned by angle and scaled by scale: rows
    //! (-s cos, -s sin), (-s sin, s cos) and the translation that keeps the
    //! centre in the third.
    static void textureTransform(float angle, float scale, float cu, float cv, float* m16);

    duz::video::ITexture* texture = nullptr;
    float angle = 0;
    float scale = 0;
    float centre[2] = {0, 0};
    duz::core::position2d<int> destPos;
    duz::core::rect<int> sourceRect;
    duz::core::rect<float> worldRect;
    float worldOrigin[2] = {0, 0};
    float pixelsPerUnit = 0;
    float unitsPerPixel = 0;

private:
    static duz::video::IVideoDriver* driver();
};
