/*
 * Loads the city's editable tables from text files into CityTables, checks them, and answers
 * lookups on the set in use. A reader per subject takes typed, range-checked columns from each row
 * through ValueTable, then adds the checks that need more than one cell: duplicates, known kinds,
 * references between tables. The first fault stops the whole load with a message naming the row or
 * file, and the caller gets empty tables, not half-filled ones. One set is shared by the whole
 * process; useCityTables fills it from a chosen folder, and otherwise the first lookup fills it
 * from the default folder. Lookups hand out pointers into that shared set, so a later
 * useCityTables leaves earlier pointers dangling.
 */
#include "citygen/CityTables.h"

#include "content/ValueTable.h"

#include <cstdlib>
#include <set>

namespace citygen
{

namespace
{

using content::ValueTable;

bool readCars(const std::string& folder, std::vector<CityCar>& cars, std::string& error)
{
    ValueTable table;
    if (!table.read(folder + "/cars.txt", {"metatype", "name", "kind", "name_text", "scene"}, error))
        return false;
    std::set<int> metatypes;
    for (const ValueTable::Row& row : table.rows())
    {
        ValueTable::Reader r = table.reader(row);
        CityCar car;
        car.metatype = r.integer("metatype", 0, 4095);
        car.name = r.text("name");
        car.kind = r.integer("kind", 0, 15);
        car.nameText = r.integer("name_text", 0, 65535);
        car.scene = r.text("scene");
        // Conversion and range faults gather in the row's reader and are asked for once here,
        // after its columns are read, so nothing from a bad row goes further.
        if (!r.ok(error))
            return false;
        // The second member of insert's result is false when the value was already in the set,
        // which makes this both the test and the record. cityCar depends on metatypes being
        // unique.
        if (!metatypes.insert(car.metatype).second)
        {
            error = table.where(row) + "metatype " + std::to_string(car.metatype) + " is listed twice";
            return false;
        }
        cars.push_back(car);
    }
    ValueTable handling;
    if (!handling.read(folder + "/handling.txt",
                       {"name", "top_speed", "mass", "engine", "brake", "reverse", "drag", "gears", "sound", "grip", "steer",
                        "steer_at_speed", "steer_angle", "spring", "damping", "compression", "extension", "health",
                        "damage", "repair"},
                       error))
        return false;
    // Names that already have their handling; it catches a second row for one car here and a car
    // left without a row after the loop.
    std::set<std::string> handled;
    for (const ValueTable::Row& row : handling.rows())
    {
        ValueTable::Reader r = handling.reader(row);
        const std::string name = r.text("name");
        CityCar* car = nullptr;
        for (CityCar& c : cars)
            if (c.name == name)
                car = &c;
        if (!car)
        {
            error = handling.where(row) + "no car \"" + name + "\" in cars.txt";
            return false;
        }
        if (!handled.insert(name).second)
        {
            error = handling.where(row) + "\"" + name + "\" is listed twice";
            return false;
        }
        // These values go straight into the entry in cars before the row is checked. A fault can
        // leave that car partly filled, which is harmless only because readCityTables throws the
        // tables away on failure.
        car->topSpeed = r.integer("top_speed", 1, 1000);
        car->mass = r.integer("mass", 1, 100000);
        car->enginePower = r.integer("engine", 0, 100000);
        car->brakePower = r.integer("brake", 0, 100000);
        car->reversePower = r.integer("reverse", 0, 100000);
        car->rollingDrag = r.integer("drag", 0, 100000);
        car->gearProfile = r.integer("gears", 0, 15);
        car->engineSound = r.integer("sound", 0, 3);
        car->grip = r.number("grip", 0, 100);
        car->steeringFactor = r.number("steer", 0, 100);
        car->steeringSpeedReduction = r.number("steer_at_speed", 0, 1);
        car->maximumSteeringAngle = r.integer("steer_angle", 0, 90);
        car->springStiffness = r.number("spring", 0, 10000);
        car->springDamping = r.number("damping", 0, 10000);
        car->maximumCompression = r.number("compression", 0, 10000);
        car->maximumExtension = r.number("extension", 0, 10000);
        car->health = r.integer("health", 1, 100000);
        car->damageFactor = r.number("damage", 0, 100);
        car->repairPrice = r.integer("repair", 0, 1000000);
        if (!r.ok(error))
            return false;
    }
    // The loop above sees only the rows that exist, so a car missing from handling.txt has to be
    // looked for from the cars' side. There is no row to point at, hence a message with the file's
    // name alone.
    for (const CityCar& car : cars)
        if (!handled.count(car.name))
        {
            error = folder + "/handling.txt: no handling for \"" + car.name + "\" of cars.txt";
            return false;
        }
    return true;
}

// Reads the kinds before the pickups, because each pickup's kind is looked up among those just
// loaded. The range 0 to 9 alone is not enough: kind 7 is refused if pickup-kinds.txt has no row
// for it.
bool readPickups(const std::string& folder, CityTables& tables, std::string& error)
{
    ValueTable kinds;
    if (!kinds.read(folder + "/pickup-kinds.txt", {"kind", "metatype", "value"}, error))
        return false;
    for (const ValueTable::Row& row : kinds.rows())
    {
        ValueTable::Reader r = kinds.reader(row);
        PickupKind k;
        k.kind = r.integer("kind", 0, 9);
        k.metatype = r.integer("metatype", 0, 4095);
        k.value = r.integer("value", 0, 1000000);
        if (!r.ok(error))
            return false;
        for (const PickupKind& other : tables.pickupKinds)
            if (other.kind == k.kind)
            {
                error = kinds.where(row) + "kind " + std::to_string(k.kind) + " is listed twice";
                return false;
            }
        tables.pickupKinds.push_back(k);
    }
    ValueTable pickups;
    if (!pickups.read(folder + "/pickups.txt", {"name", "kind", "x", "y", "lying"}, error))
        return false;
    for (const ValueTable::Row& row : pickups.rows())
    {
        ValueTable::Reader r = pickups.reader(row);
        CityPickup p;
        p.name = r.text("name");
        p.kind = r.integer("kind", 0, 9);
        p.x = r.number("x", -40000, 40000);
        p.y = r.number("y", -40000, 40000);
        p.lying = r.yes("lying");
        if (!r.ok(error))
            return false;
        bool known = false;
        for (const PickupKind& k : tables.pickupKinds)
            known = known || k.kind == p.kind;
        if (!known)
        {
            error = pickups.where(row) + "kind " + std::to_string(p.kind) + " is not in pickup-kinds.txt";
            return false;
        }
        tables.pickups.push_back(p);
    }
    return true;
}

// Reads the shops, whose kind has no column of its own but is carried by the start of the name.
bool readShops(const std::string& folder, std::vector<CityShop>& shops, std::string& error)
{
    ValueTable table;
    if (!table.read(folder + "/shops.txt", {"name", "x", "y", "radius"}, error))
        return false;
    for (const ValueTable::Row& row : table.rows())
    {
        ValueTable::Reader r = table.reader(row);
        CityShop s;
        s.name = r.text("name");
        s.x = r.number("x", -40000, 40000);
        s.y = r.number("y", -40000, 40000);
        s.radius = r.integer("radius", 1, 10000);
        if (!r.ok(error))
            return false;
        bool known = false;
        // Compares only as many characters as the prefix has, so "shop_repair_2" matches on its
        // first 11. A name shorter than the prefix is compared whole and doesn't match.
        for (const char* kind : {"shop_rental", "shop_repair", "shop_weapons"})
            known = known || s.name.compare(0, std::string(kind).size(), kind) == 0;
        if (!known)
        {
            error = table.where(row) + "name: \"" + s.name +
                    "\" begins with none of shop_rental, shop_repair, shop_weapons";
            return false;
        }
        shops.push_back(s);
    }
    return true;
}

// Reads the districts' looks, turning the wall's word into a number and the colour's text into an
// RGB value. Both are taken as text first and converted only after the row's other columns have
// passed.
bool readDistricts(const std::string& folder, std::vector<CityDistrictLook>& districts, std::string& error)
{
    ValueTable table;
    if (!table.read(folder + "/districts.txt",
                    {"name", "wall", "lowest", "tallest", "roof", "trees", "block", "map_colour"}, error))
        return false;
    // The position in this list is the number stored in wall, so "glass" gives 2. The order is
    // shared with the wall textures, and a new look also needs the loop's bound and the error text
    // below changed.
    static const char* const walls[] = {"plaster", "brick", "glass", "shed", "stone"};
    for (const ValueTable::Row& row : table.rows())
    {
        ValueTable::Reader r = table.reader(row);
        CityDistrictLook d;
        d.name = r.text("name");
        const std::string wall = r.text("wall");
        d.lowest = r.number("lowest", 0.5f, 40);
        d.tallest = r.number("tallest", 0.5f, 40);
        d.roofEdge = r.number("roof", 0, 4);
        d.trees = r.integer("trees", 0, 16);
        d.block = r.integer("block", 1, 8);
        const std::string colour = r.text("map_colour");
        if (!r.ok(error))
            return false;
        // -1 marks a word not found, since 0 already means plaster.
        d.wall = -1;
        for (int k = 0; k < 5; ++k)
            if (wall == walls[k])
                d.wall = k;
        if (d.wall < 0)
        {
            error = table.where(row) + "wall: \"" + wall + "\" is none of plaster, brick, glass, shed, stone";
            return false;
        }
        // Each height passes its own range separately, so their order is checked here; equal
        // heights are allowed and give a district of one height.
        if (d.tallest < d.lowest)
        {
            error = table.where(row) + "tallest: lower than lowest";
            return false;
        }
        char* end = nullptr;
        // Base 16 turns "8C6448" into 0x8C6448, two digits each for red, green and blue. The
        // conversion stops at the first character it can't use and leaves end there, so a nonzero
        // *end means part of the text was not read; the length is tested apart because a shorter
        // number would convert too.
        const unsigned long rgb = std::strtoul(colour.c_str(), &end, 16);
        if (colour.size() != 6 || !end || *end)
        {
            error = table.where(row) + "map_colour: \"" + colour + "\" is not six hexadecimal digits";
            return false;
        }
        d.mapColour = static_cast<std::uint32_t>(rgb);
        for (const CityDistrictLook& other : districts)
            if (other.name == d.name)
            {
                error = table.where(row) + "\"" + d.name + "\" is listed twice";
                return false;
            }
        districts.push_back(d);
    }
    return true;
}

// The kinds readPlaces accepts. The error text there repeats them by hand, and cityPlaceSign picks
// a board by the same words, so a new kind touches all three.
const char* const kPlaceKinds[] = {"hospital", "police", "shop_rental", "shop_repair", "shop_weapons", "depot",
                                   "tower",    "stadium", "church",     "station",     "jail"};

// Reads the named places; names must be unique because cityPlace returns the first match.
bool readPlaces(const std::string& folder, std::vector<CityPlace>& places, std::string& error)
{
    ValueTable table;
    if (!table.read(folder + "/places.txt", {"name", "kind", "col", "row", "width", "depth", "door", "height"},
                    error))
        return false;
    for (const ValueTable::Row& row : table.rows())
    {
        ValueTable::Reader r = table.reader(row);
        CityPlace p;
        p.name = r.text("name");
        p.kind = r.text("kind");
        p.col = r.integer("col", 0, 1000);
        p.row = r.integer("row", 0, 1000);
        p.width = r.integer("width", 1, 40);
        p.depth = r.integer("depth", 1, 40);
        const std::string door = r.text("door");
        p.height = r.number("height", 0.5f, 60);
        if (!r.ok(error))
            return false;
        bool known = false;
        for (const char* k : kPlaceKinds)
            known = known || p.kind == k;
        if (!known)
        {
            error = table.where(row) + "kind: \"" + p.kind +
                    "\" is none of hospital, police, shop_rental, shop_repair, shop_weapons, depot, tower, "
                    "stadium, church, station, jail";
            return false;
        }
        // The length is tested first, so door[0] is looked at only when there is exactly one
        // character; "north" is refused rather than cut to n.
        if (door.size() != 1 || std::string("nsew").find(door[0]) == std::string::npos)
        {
            error = table.where(row) + "door: \"" + door + "\" is none of n, s, e, w";
            return false;
        }
        p.door = door[0];
        for (const CityPlace& other : places)
            if (other.name == p.name)
            {
                error = table.where(row) + "\"" + p.name + "\" is listed twice";
                return false;
            }
        places.push_back(p);
    }
    return true;
}

// Reads the mission records in the order of the table's rows. They have no name column, so a
// record can be told only by its position, and moving a row changes which mission it is.
bool readMissions(const std::string& folder, std::vector<CityMission>& missions, std::string& error)
{
    ValueTable table;
    if (!table.read(folder + "/missions.txt",
                    {"reward", "name_text", "location_text", "objective_text", "type_text", "end_text"}, error))
        return false;
    for (const ValueTable::Row& row : table.rows())
    {
        ValueTable::Reader r = table.reader(row);
        CityMission m;
        m.reward = r.integer("reward", 0, 100000000);
        m.nameText = r.integer("name_text", 0, 65535);
        m.locationText = r.integer("location_text", 0, 65535);
        m.objectiveText = r.integer("objective_text", 0, 65535);
        m.typeText = r.integer("type_text", 0, 65535);
        m.endText = r.integer("end_text", 0, 65535);
        if (!r.ok(error))
            return false;
        missions.push_back(m);
    }
    return true;
}

// Reads the places the missions use. It needs tables.cars filled already, because a parked car's
// metatype is checked against it.
bool readStoryPlaces(const std::string& folder, CityTables& tables, std::string& error)
{
    ValueTable table;
    if (!table.read(folder + "/story-places.txt", {"name", "kind", "x", "y", "heading", "radius", "metatype", "place"},
                    error))
        return false;
    for (const ValueTable::Row& row : table.rows())
    {
        ValueTable::Reader r = table.reader(row);
        StoryPlace p;
        p.name = r.text("name");
        const std::string kind = r.text("kind");
        p.x = r.number("x", -40000, 40000);
        p.y = r.number("y", -40000, 40000);
        p.heading = r.number("heading", -360, 360);
        p.radius = r.integer("radius", 0, 10000);
        p.metatype = r.integer("metatype", 0, 4095);
        p.place = r.text("place");
        if (!r.ok(error))
            return false;
        // A dash stands for no place and becomes an empty string, which the tests below take as
        // none.
        if (p.place == "-")
            p.place.clear();
        if (kind == "start")
            p.kind = StoryPlace::START;
        else if (kind == "goal")
            p.kind = StoryPlace::GOAL;
        else if (kind == "car")
            p.kind = StoryPlace::CAR;
        else if (kind == "marker")
            p.kind = StoryPlace::MARKER;
        else if (kind == "path")
            p.kind = StoryPlace::PATH;
        else if (kind == "npc")
            p.kind = StoryPlace::NPC;
        else
        {
            error = table.where(row) + "kind: \"" + kind + "\" is none of start, goal, car, marker, path, npc";
            return false;
        }
        // The column itself allows 0 because the other kinds may go without a radius; a start or
        // goal may not.
        if ((p.kind == StoryPlace::START || p.kind == StoryPlace::GOAL) && p.radius < 1)
        {
            error = table.where(row) + "radius: a checkpoint needs a reach of 1 or more";
            return false;
        }
        if (p.kind == StoryPlace::CAR)
        {
            bool known = false;
            for (const CityCar& car : tables.cars)
                known = known || car.metatype == p.metatype;
            if (!known || p.place.empty())
            {
                error = table.where(row) + "a car needs a metatype of cars.txt and the name of its place";
                return false;
            }
        }
        // A path's waypoints follow one another under its name.
        const bool nextWaypoint = p.kind == StoryPlace::PATH && !tables.storyPlaces.empty() &&
                                  tables.storyPlaces.back().kind == StoryPlace::PATH &&
                                  tables.storyPlaces.back().name == p.name;
        // A car's place shares one set of names with the rows themselves, so a new name is held
        // against earlier names and earlier places, and a car's place against earlier names.
        // Repeats pass only for a path directly continued: rows A, A, B of kind path are fine, but
        // a further A is refused because the row before it is B.
        for (const StoryPlace& other : tables.storyPlaces)
            if ((other.name == p.name && !nextWaypoint) || (!other.place.empty() && other.place == p.name) ||
                (p.kind == StoryPlace::CAR && other.name == p.place))
            {
                error = table.where(row) + "the name " + p.name + " is used twice";
                return false;
            }
        tables.storyPlaces.push_back(p);
    }
    return true;
}

// The process-wide set together with how its last load went.
struct TablesInUse
{
    // True once a load was tried, even a failed one, so a broken folder is not read again at every
    // lookup.
    bool read = false;
    // Empty after a good load; cityTablesRead judges success by this alone.
    std::string error;
    CityTables tables;
};

// Holds the set as a local static, built at the first call, so it is ready even for a caller that
// runs during static initialisation. Nothing guards later changes to it against other threads.
TablesInUse& inUse()
{
    static TablesInUse tables;
    return tables;
}

} // namespace

bool readCityTables(const std::string& folder, CityTables& tables, std::string& error)
{
    // The readers append to their vectors and compare new rows with what is there, so leftovers of
    // an earlier load would show up as duplicates.
    tables = CityTables();
    // The && chain stops at the first reader that fails, which keeps its message in error. Cars
    // must come before story places; the other readers don't look at each other's tables.
    if (readCars(folder, tables.cars, error) && readPickups(folder, tables, error) &&
        readShops(folder, tables.shops, error) && readMissions(folder, tables.missions, error) &&
        readStoryPlaces(folder, tables, error) &&
        readDistricts(folder, tables.districts, error) && readPlaces(folder, tables.places, error))
        return true;
    tables = CityTables();
    return false;
}

bool useCityTables(const std::string& folder, std::string& error)
{
    TablesInUse& use = inUse();
    // Set before reading, so that an explicit load, good or bad, keeps cityTablesRead from loading
    // the default folder over it.
    use.read = true;
    use.error.clear();
    if (readCityTables(folder, use.tables, use.error))
        return true;
    error = use.error;
    return false;
}

// Loads the default folder if nothing was tried yet, then reports the outcome of the last load.
// Repeated calls after a failure return the same stored message without touching the files.
bool cityTablesRead(std::string& error)
{
    TablesInUse& use = inUse();
    if (!use.read)
    {
        std::string ignored;
        // The result can be dropped because useCityTables also keeps the message in use.error,
        // which is tested next.
        useCityTables(CITYGEN_TABLES, ignored);
    }
    if (use.error.empty())
        return true;
    error = use.error;
    return false;
}

// Drops the message, so a caller that must tell a failed load from empty tables should ask
// cityTablesRead first. The reference stays the same object across loads; only its contents are
// replaced.
const CityTables& cityTables()
{
    std::string ignored;
    cityTablesRead(ignored);
    return inUse().tables;
}

// Searches in row order and may trigger the first load. Null also comes back when the tables could
// not be read.
const CityDistrictLook* cityDistrictLook(const std::string& name)
{
    for (const CityDistrictLook& d : cityTables().districts)
        if (d.name == name)
            return &d;
    return nullptr;
}

const CityPlace* cityPlace(const std::string& name)
{
    for (const CityPlace& p : cityTables().places)
        if (p.name == name)
            return &p;
    return nullptr;
}

// Gives the number of the board over a place's door: the list's position for the first six kinds,
// 7 for a jail and 6 for everything else. So "shop_weapons" gives 4 and "church" 6, and a word
// that is no kind at all gives 6 as well, without an error.
int cityPlaceSign(const std::string& kind)
{
    static const char* const signs[] = {"hospital", "police", "shop_rental", "shop_repair", "shop_weapons", "depot"};
    for (int k = 0; k < 6; ++k)
        if (kind == signs[k])
            return k;
    return kind == "jail" ? 7 : 6;
}

// At most one car can match, since readCars refuses a repeated metatype. The pointer is into the
// shared set and must not be kept across a useCityTables call.
const CityCar* cityCar(int metatype)
{
    for (const CityCar& car : cityTables().cars)
        if (car.metatype == metatype)
            return &car;
    return nullptr;
}

} // namespace citygen
