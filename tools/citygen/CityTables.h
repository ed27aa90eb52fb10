// The city's data a designer edits, read from the tables beside the city's
// text (tools/citygen/tables/, one table a file, see content/ValueTable.h):
// the car kinds (cars.txt) and their handling (handling.txt), the pickup
// kinds (pickup-kinds.txt) and the pickups laid out (pickups.txt), the
// shops (shops.txt), the story missions (missions.txt) and the places they
// use (story-places.txt). The generator's
// code holds the rules that turn them into the game's files.
#pragma once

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
        MARKER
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

//! The car kind of a metatype; null for another metatype.
const CityCar* cityCar(int metatype);

} // namespace citygen
