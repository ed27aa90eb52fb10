// Turns a city described as text into its files, written through the tests'
// builders: the ground (the height map and the navigation file, by the
// navigation-mesh builder) and the city's parts (by the city scene builder):
// each part's visual scene (the ground's triangles covered by their kind,
// buildings on the building bases, models placed by reference) and its
// low-resolution scene, with their textures and the referenced models, the
// sky's and the sun's textures, the bullets' impact effect, the characters' clip
// library, a pedestrian, the blood scenes and the player's two models.
//
// The text: "#" starts a comment; then these lines, in any order.
//   cell N            world units a map character covers (square)
//   origin X Y        world x, y of the map's first corner
//   step N            world units of one height level
//   map ... end       rows of characters, one cell each (see below)
//   levels ... end    as many rows of digits: each cell's ground level
//   bridge C0 R0 C1 R1 L   cells C0..C1 x R0..R1 are a deck over water of
//                          level L (the map gives the deck's cells)
//   hill C R RADIUS H      a round hill of height H over the park corners
//                          within RADIUS cells of corner (C, R)
//   part N            map cells along each side of a city part (16)
//   seed N            seeds the buildings' heights and signs (1)
// Map characters: > < v ^ road lanes heading +x, -x, +y, -y; + intersection;
// . sidewalk; " park; # building base; C cliff; ~ water; ! death water;
// a space has no ground.
//
// Column c, row r of the map is the cell from (c, r) to (c + 1, r + 1)
// times the cell size: x grows along a row, y from row to row, heights
// along z. Seen from above (looking down -z with -y up the screen, the
// engine being left-handed) the map lies as it is written. A corner's
// height is the highest level of the cells around it; a deck meets the
// ground where the ground around it stands at the deck's own level.
//
// The city parts are the map's squares of N x N cells, named "part_I_J"
// for the I-th along x and the J-th along y, each a scene "part_I_J.bcol"
// and a low-resolution scene "part_I_J_lo.bcol"; the first holds the sun's
// node. A rectangle of building base is cut into buildings of at most two
// by two cells, standing on the base's highest corner. A part places its
// models by reference (content/CitySceneBuilder.h names them) on its
// cells: walls along the building bases' outer sides, their outer faces on
// the base's edge; kerbs along the sidewalks where a road passes; a jump
// ramp on the straight lane nearest the map's middle, rising along its
// heading; a lamp on each sidewalk corner that faces an intersection across
// it; trees on every other sidewalk cell beside a lane (off bridges) and on
// every other park cell. Each stands on the ground's height where it is.
#pragma once

#include "citygen/CityTables.h"

#include "content/CitySceneBuilder.h"
#include "content/NavMeshBuilder.h"
#include "content/ObjectRecordWriter.h"

#include <cstdint>
#include <array>
#include <string>
#include <vector>

namespace citygen
{

//! The ground described by the text; false (with the reason) on bad text.
bool parseCity(const std::string& text, content::NavMeshDesc& ground, std::string& error);

//! The city's parts laid out on its map; false (with the reason) on bad
//! text.
bool layoutCity(const std::string& text, std::vector<content::CityPartLayout>& parts, std::string& error);

//! Writes "santa_monica_heightmap.bcol", "nav_mesh_arrays.bin", every part's
//! two scenes, the textures they name, the referenced models, the sky's
//! textures, the impact effect, the lock-on marker, the object types
//! (writeObjectTypes), the HUD's files and the gameplay data with the text
//! packs (writeMissionFiles, CityMissions.h), the scripts and the sounds
//! with their resource index and the radio stations (writeCitySounds,
//! CitySounds.h) into folder, made first when it is not there; false (with
//! the reason) when the text, the folder or a write fails.
bool writeCity(const std::string& text, const std::string& folder, std::string& error, std::string* summary = nullptr);

//! The map pictures the minimap and the map screen show, as raw textures
//! named like the shipped pictures ("minimap_map.bmp.tex", read for
//! "./minimap_map.bmp", and "prison_map.bmp.tex"), RGB565. The city's
//! covers the map's world rectangle for the city (Map::kCity*: x and y
//! -40000 to 40000), +y up the picture, MAP_PICTURE_SIZE pixels square: the city's cells seen
//! from above in the colours of cityMapColour, the rest the colour of no
//! ground. The prison's is a walled yard.
enum
{
    MAP_PICTURE_SIZE = 1024,
    PRISON_PICTURE_SIZE = 256
};
bool writeMapPictures(const std::string& text, const std::string& folder);
//! The HUD's bank "huds.bsprite" with its texture "huds.png" (a landscape
//! HUD of coloured boxes) and the retro overlay "effect.tga" (as the raw
//! texture "effect.tga.tex" that loads by that name).
bool writeHudFiles(const std::string& folder);
//! The script manager's banks, each with its PNG texture:
//! "cinematics_hud.bsprite" (the cut-scene bars sliding in and out,
//! animations 0 and 1, the taller ones 7 and 8; the dialogue frame,
//! animation 3; the skip button, frame 1), "cinematics_char.bsprite" (two
//! speakers' portraits, animations 0 and 1) and "intro.bsprite" (the
//! title card rising, animation 0).
bool writeCinematicBanks(const std::string& folder);
//! The loading screen's bank "splash.bsprite" with "splash.png": frame 0
//! the screen's picture, frame 1 the title plate, frames 2-22 the progress
//! bar, empty to full.
bool writeSplashBank(const std::string& folder);
//! 0xRRGGBB of a map character on the picture (a space: no ground).
std::uint32_t cityMapColour(char cell);

//! The object types of the game, as "./metatypes.gmap" holds them: every
//! metatype the game names by number at its index (its kind, a name that
//! its city objects' names begin with), placeholders of type -1 between.
//! The scene files of their models come with the models.
//! The cars' come from cars.txt (CityTables.h).
struct CityMetatype
{
    int id;
    int type;
    std::string name;
};
std::vector<CityMetatype> cityMetatypes();
//! The vehicle kind of a car metatype (cars.txt): police (3) for metatype
//! 38, parked (6) for the taxis (153), traffic (0) for the others.
int cityVehicleKind(int metatype);
//! The text id of a city car's name (its metatype's: the sports car is
//! "Sports car", the taxi "Taxi" ...), shown when the player gets in.
int cityVehicleNameText(int metatype);
//! The vehicle record of a city car of that metatype (its kind, name and
//! handling as cars.txt and handling.txt give them) named name.
content::VehicleDesc cityCarRecord(const std::string& name, int metatype, std::int32_t flags);

//! The kind of a pickup metatype (where the scripts place that kind), -1
//! for another metatype, and the value the city gives each kind
//! (pickup-kinds.txt).
int cityPickupKind(int metatype);
int cityPickupValue(int kind);
//! The pickups the first part lays out (pickups.txt): cash, armour,
//! health, a badge (not shown while nobody is wanted), a pistol, a shotgun
//! and the rocket launcher.
const std::vector<CityPickup>& cityPickups();

//! The pedestrians of the first part, each named after its metatype, and
//! the guard ("ped_guard_01", AI kind 5) whose home is the marker
//! "marker_home_guard_01" (list 2) where it stands.
struct CityPedestrian
{
    const char* name;
    float x, y;
};
const std::vector<CityPedestrian>& cityPedestrians();

//! The police of a station, placed in the first part (enabled, shown,
//! list 0): the officer on the beat ("ped_cop" records, AI kind 3) and its
//! two-point path walked there and back, the patrol car (metatype 38,
//! vehicle kind 3) with its driver and its closed path of four corners
//! round the station's block, the police car parked by the door with an
//! officer at its wheel, and a rough type (AI kind 1, an aggressive
//! civilian) walking the sidewalk across the street there and back. The script demo/patrols.txt sends them.
struct CityPoliceStation
{
    const char* officer;
    const char* beatPath;
    std::array<float, 2> beat[2];
    const char* patrolCar;
    const char* patrolDriver;
    const char* loopPath;
    std::array<float, 2> loop[4];
    const char* parkedCar;
    const char* parkedDriver;
    std::array<float, 2> parked;
    const char* rough;
    const char* roughPath;
    std::array<float, 2> roughWalk[2];
};
const std::vector<CityPoliceStation>& cityPoliceStations();

//! The weapon record of a weapon metatype (its type by the arsenal's
//! table): the shared weapon model with its muzzle flash, clip, range, cone,
//! damage and rates of its kind; pistols and rifles ammunition 0 and 1,
//! shotgun 2, submachine guns 3, launcher 4, sniper rifle 5 (as the pickups
//! give them), fists and camera the never-stored type 6.
content::WeaponDesc cityWeapon(const CityMetatype& m);

//! "metatypes.gmap" (weapons, the rocket and the checkpoints, radius 300
//! over the pooled ring, with their whole records),
//! "Highlights.array" and the highlight effects' scenes
//! ("highlight_ring.bcol", "highlight_arrow.bcol") into folder.
bool writeObjectTypes(const std::string& folder);

//! The test city's grid: its cells' size and the map's first corner (as
//! testcity.txt gives them; the places' doors are found on it).
const float kCityCell = 400.0f;
const float kCityOriginX = -20000.0f;
const float kCityOriginY = -4400.0f;

//! A place's door (places.txt): the place's name and kind, the spot its
//! records stand on (the middle of the sidewalk cell before the door; for
//! a door on an even number of cells, the middle of the two before it)
//! and the doorway's middle on the building's edge.
struct CityDoor
{
    std::string place, kind;
    float x = 0, y = 0;
    float doorX = 0, doorY = 0;
};
const std::vector<CityDoor>& cityDoors();

//! The side jobs' fixed checkpoints of the first part, disabled (list 2):
//! the hospitals (metatype 24) and the depots (metatype 22) at the doors
//! of their places.
struct CitySideJobCheckpoint
{
    const char* name;
    float x, y;
};
const std::vector<CitySideJobCheckpoint>& citySideJobCheckpoints();

//! The city's part list and objects, written by writeCity:
//! "cityparts.array" names one world descriptor "<part>.world" per part, in
//! the parts' order; each descriptor names "<part>_objects.gmap",
//! "<part>.bcol" and "<part>_lo.bcol". Every part's objects file holds an
//! enabled and shown respawn marker (list 0) and an enabled checkpoint
//! (metatype 22) that waits in list 1 until the camera comes within 10000;
//! the first part adds, at the places' doors (cityDoors), the respawn
//! markers of the hospitals and police stations (metatype 125, flags 0:
//! loaded into list 2, where the respawn looks for the nearest) and the
//! fare spots before the landmarks (metatype 27, disabled), the tutorial
//! checkpoint (metatype 26, enabled, list
//! 1), a disabled goal checkpoint (metatype 23, list 2), the side jobs'
//! hospitals and depots (citySideJobCheckpoints) and a looping path
//! (its last waypoint its first; list 1) and two taxis parked in the first
//! street (metatype 153, enabled and shown, list 0) and the pickups of
//! cityPickups (enabled, list 1; pooled pickup scenes of
//! content/PickupSceneBuilder.h), the characters of cityPedestrians
//! (enabled, shown and attackable, list 0, each with a model of its own)
//! and the guard's home marker (list 2). The
//! character metatypes are whole character records over "char_ped.bcol"
//! ("char_police.bcol" for the police and the guard). The cars' metatypes are
//! whole vehicle records over "car.bcol". The checkpoints a mission or a
//! side job leads to (the demo's marker and goal, the side jobs' hospitals,
//! depots and fares) show a pooled beacon (kCityBeaconScene, CityMarkers.h),
//! the others a pooled ring, "checkpoint_ring.bcol". The first part also holds the shops of
//! shops.txt at their buildings' doors (metatypes 31 car rental, 32 car
//! repair, 33 weapon shop; enabled, list 1) and, given the ground and its
//! navigation tables, the spawn points of cityStreetSpawns (pedestrians on
//! the sidewalks, traffic in both lanes heading their way, parked cars),
//! which load apart from the lists. Also the performance selector (two profiles:
//! "desktop", then "phone") and its profiles (city distance 20000 with no
//! texture suffix, 12000 with "_lo").
struct CityObjectCounts
{
    int parts;
    //! Objects in lists 0, 1 and 2 once every part is loaded.
    int list[3];
};
CityObjectCounts cityObjectCounts(int parts);
bool writeCityObjects(const std::string& folder, const std::vector<content::CityPartLayout>& parts,
                      const content::NavMeshDesc* ground = nullptr,
                      const content::NavMeshBuilder* navigation = nullptr);

//! A spawn point of the test city: its metatype's name, spawn kind, place
//! and heading (degrees about z).
//! The scene of the checkpoints a mission or a side job leads to.
const char* const kCityBeaconScene = "checkpoint_beacon.bcol";
//! The map's icons (animations of the HUD bank): the demo mission's goal
//! and start, and the shops'. (Animations 42 and 43 are the side-job
//! call button's, off and on.)
const int kCityIconGoal = 44;
const int kCityIconStart = 45;
const int kCityIconShop = 38;

struct CitySpawn
{
    std::string name;
    int kind;
    float x, y;
    int degrees;
};
const std::vector<CitySpawn>& cityStreetSpawns();
//! The navigation triangle under (x, y): its set and first index; false
//! when none lies there.
bool cityTriangleAt(const content::NavMeshDesc& ground, const content::NavMeshBuilder& navigation, float x,
                    float y, std::uint16_t& set, std::uint16_t& firstIndex);

} // namespace citygen
