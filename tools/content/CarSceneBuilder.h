// Car scenes and what a vehicle loads beside them, for the city generator
// and the tests: a car
// with every named node a vehicle looks for (door dummies, the body's skin
// over a crush morph of six targets, interior, shadow, wheels, body, smoke,
// light and police-light dummies), its two door-animation files, the
// explosion, light, smoke and fire scenes, the two car textures and the
// trail texture, and vehicle records.
//
// The car is 180 wide (x from -90 to 90) and 400 long (y from -200 to 200,
// the nose at -y), its body 40 to 140 high, its wheels of radius 30 at
// (+-80, -130) in front and (+-80, 130) at the back.
#pragma once

#include "content/BcolBuilder.h"
#include "content/ObjectRecordWriter.h"

#include <string>

namespace content
{

struct CarSceneOptions
{
    //! Without it a pooled car gets no smoke, fire or lights.
    bool smokeDummy = true;
    //! Body colour (ARGB).
    std::uint32_t bodyColor = 0xFFC03020u;
};

//! The car's dimensions (world units).
struct CarSceneSize
{
    static constexpr float halfWidth = 90, halfLength = 200, bodyLow = 40, bodyHigh = 140;
    static constexpr float wheelX = 80, wheelY = 130, wheelRadius = 30;
    static constexpr int morphTargets = 6;
};

BcolDocument carScene(const CarSceneOptions& options = CarSceneOptions());
//! A door's clips: "car_open_door", "car_close_door", "car_exit_car".
BcolDocument carDoorAnimation(bool right);
//! A small animated scene (explosion, lights, smoke, fire, police lights).
BcolDocument carEffectScene(const std::string& name);

//! A vehicle record of the given scene file with every field set: a car of
//! top speed 180 km/h, mass 1200, gear profile 0.
VehicleDesc carRecord(const std::string& name, const std::string& file, std::int32_t flags = 0x3);

//! Writes into folder: the car scene as carFile, its door animations
//! ("car_door_left.bcol", "car_door_right.bcol"), "anim_car_explode.bcol",
//! "car_light_00.bcol", "car_light_01.bcol", "cop_lights.bcol",
//! "p_smoke_00.bcol", "p_fire_00.bcol", and the textures "car_texture.tga.tex",
//! "car_texture_damage.tga.tex" and "trail.tga.tex" (what the names ending
//! in ".tga" load). False when a file cannot be written.
bool writeCarFiles(const std::string& folder, const std::string& carFile = "car.bcol",
                   const CarSceneOptions& options = CarSceneOptions());

} // namespace content
