// The city's data a designer edits, read from the tables beside the city's
// text (tools/citygen/tables/, one table a file, see content/ValueTable.h):
// the car kinds (cars.txt) and their handling (handling.txt), the pickup
// kinds (pickup-kinds.txt) and the pickups laid out (pickups.txt), the
// shops (shops.txt), the story missions (missions.txt) and the places they
// use (story-places.txt). The generator's
// code holds the rules that turn them into the game's files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace citygen
{

//! A car kind (its scene one of the car models CityModels draws) and its
//! handling.
struct CityCar
{
    int metatype = 0;
    std::string name;
    int kind = 0;
    int nameText = 0;
    std::string scene;
    int topSpeed = 0, mass = 0, enginePower = 0, brakePower = 0, reversePower = 0, rollingDrag = 0;
    int gearProfile = 0;
    // The engine's sound set (0-3: four, six, six turbocharged, eight
    // cylinders).
    int engineSound = 0;
    float grip = 0, steeringFactor = 0, steeringSpeedReduction = 0;
    int maximumSteeringAngle = 0;
    float springStiffness = 0, springDamping = 0, maximumCompression = 0, maximumExtension = 0;
    int health = 0;
    float damageFactor = 0;
    int repairPrice = 0;
};

struct PickupKind
{
    int kind = 0;
    int metatype = 0;
    int value = 0;
};

//! A pickup of the first part: its kind and place. Lying, it is in the
//! world from the start (list 0, enabled, to be picked up as the player
//! walks over it); the others wait in list 1 for a script to place them.
struct CityPickup
{
    std::string name;
    int kind = 0;
    float x = 0, y = 0;
    bool lying = false;
};

//! A shop of the first part, its kind by its name's beginning (the
//! metatypes "shop_rental" 31, "shop_repair" 32, "shop_weapons" 33), and
//! the radius it is entered within.
struct CityShop
{
    std::string name;
    float x = 0, y = 0;
    int radius = 0;
};

//! How the buildings of a district look (districts.txt; the city's text
//! lays the districts out): their walls' look (plaster, brick, glass,
//! shed or stone: content::kCityWallTextures in that order), their
//! heights (cells, the lowest and the tallest), their roof edge (times the
//! usual cornice), a tree on every trees-th sidewalk cell by a lane and
//! park cell (0: none), the largest building in cells along a side and
//! their colour on the map pictures.
struct CityDistrictLook
{
    std::string name;
    int wall = 0;
    float lowest = 1.5f, tallest = 4.5f;
    float roofEdge = 1.0f;
    int trees = 2;
    int block = 2;
    std::uint32_t mapColour = 0x8C6448;
};

//! A named place (places.txt): a building with a purpose on the map's
//! building base, from cell (col, row) over width x depth cells, its door
//! on one side (n: +y, s: -y, e: +x, w: -x) before a sidewalk cell, its
//! height in cells. Its kind gives its look and what stands at its door:
//! hospital and police (a respawn point), shop_rental, shop_repair and
//! shop_weapons (the shop of shops.txt), depot (a side job's depot),
//! tower, stadium, church and station (landmarks, a side job's fare spot),
//! jail (a walled compound).
struct CityPlace
{
    std::string name;
    std::string kind;
    int col = 0, row = 0, width = 1, depth = 1;
    char door = 'n';
    float height = 2;
};

//! A story mission's record: its reward and its texts' ids.
struct CityMission
{
    int reward = 0;
    int nameText = 0, locationText = 0, objectiveText = 0, typeText = 0, endText = 0;
};

//! A place a story mission uses (story-places.txt): the column a mission
//! starts at, a checkpoint it leads to, a parked car with the marker of
//! its place, or a plain marker.
struct StoryPlace
{
    enum Kind
    {
        START,
        GOAL,
        CAR,
        //! A plain marker: the middle of an area a mission keeps the
        //! player in.
        MARKER,
        //! A waypoint of a path (a race's course, a car's way): the rows
        //! of one name, one after another, are its waypoints in order.
        PATH,
        //! A character the scripts drive (a character metatype), out of
        //! the world until a script brings him in.
        NPC
    };
    std::string name;
    Kind kind = START;
    float x = 0, y = 0;
    //! Compass degrees (0 north, 90 east): where a car faces.
    float heading = 0;
    int radius = 0;
    int metatype = 0;
    //! A car's place marker.
    std::string place;
};

struct CityTables
{
    std::vector<CityCar> cars;
    std::vector<PickupKind> pickupKinds;
    std::vector<CityPickup> pickups;
    std::vector<CityShop> shops;
    std::vector<CityMission> missions;
    std::vector<StoryPlace> storyPlaces;
    std::vector<CityDistrictLook> districts;
    std::vector<CityPlace> places;
};

//! Reads the tables in folder; false with "FILE:LINE: why" in error.
bool readCityTables(const std::string& folder, CityTables& tables, std::string& error);

//! The tables the generator writes from: read from folder (the one beside
//! the city's text, for citygen), replacing those read before; false with
//! the fault, and the tables then empty.
bool useCityTables(const std::string& folder, std::string& error);
//! The tables in use: those of useCityTables, else read once from the
//! source tree's tools/citygen/tables (the tests' and benchmarks' city).
//! False with the fault when they cannot be read.
bool cityTablesRead(std::string& error);
//! The tables in use (empty when they could not be read).
const CityTables& cityTables();

//! The look of the district named name; null when districts.txt has none.
const CityDistrictLook* cityDistrictLook(const std::string& name);
//! The place named name; null when places.txt has none.
const CityPlace* cityPlace(const std::string& name);
//! The kinds a place may be, in the order of the signs over their doors
//! (content::kCitySignTextures: the shops' three share the first shop's
//! board order, landmarks share one board).
int cityPlaceSign(const std::string& kind);

//! The car kind of a metatype; null for another metatype.
const CityCar* cityCar(int metatype);

} // namespace citygen
