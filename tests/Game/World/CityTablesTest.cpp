// The tables the city is written from: a table's lines read into typed
// values, and every faulty line refused with its file and line number,
// both by the table reader and by the generator over its own tables.
#include "citygen/CityGenerator.h"
#include "citygen/CityTables.h"
#include "content/ValueTable.h"
#include "menumovie/MenuMovie.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

using content::ValueTable;

// Text goes through parse, which holds the header against the expected columns, then rows, and
// then a Reader that looks values up by column name. Values are asked for with their bounds, and
// ok tells at the end whether every read succeeded.
TEST(ValueTableTest, readsValuesByColumnSkippingCommentsAndBlankLines)
{
    // The header may come after comments and blank lines, and a # also ends a line that already
    // holds values. Runs of spaces count as one gap, while quotes keep "Old Town" a single value,
    // so both rows give the four values the header asks for.
    const std::string text = "# a comment\n"
                             "\n"
                             "name    count  share  open   # the columns\n"
                             "\"Old Town\"  3  0.5  yes\n"
                             "harbour -12 -1e2 no # a row's comment\n";
    ValueTable table;
    std::string error;
    ASSERT_TRUE(table.parse(text, "places.txt", {"name", "count", "share", "open"}, error)) << error;
    ASSERT_EQ(2u, table.rows().size());
    EXPECT_EQ(4, table.rows()[0].line);
    EXPECT_EQ(5, table.rows()[1].line);
    ValueTable::Reader first = table.reader(table.rows()[0]);
    EXPECT_EQ("Old Town", first.text("name"));
    EXPECT_EQ(3, first.integer("count", 0, 10));
    EXPECT_FLOAT_EQ(0.5f, first.number("share", 0, 1));
    EXPECT_TRUE(first.yes("open"));
    EXPECT_TRUE(first.ok(error)) << error;
    ValueTable::Reader second = table.reader(table.rows()[1]);
    EXPECT_EQ(-12, second.integer("count", -100, 100));
    // Exponent notation is accepted: -1e2 reads as -100, which lies within -1000 to 0.
    EXPECT_FLOAT_EQ(-100.0f, second.number("share", -1000, 0));
    EXPECT_FALSE(second.yes("open"));
    // A false from yes may mean a plain "no", so ok has to confirm that the value was read and not
    // refused.
    EXPECT_TRUE(second.ok(error)) << error;
}

TEST(ValueTableTest, refusesAFaultyLineNamingFileAndLine)
{
    // The header must give these names in this order; a missing column and a swapped pair are both
    // refused.
    const std::vector<std::string> columns = {"name", "count"};
    struct Case
    {
        // Each text breaks one rule of the layout. The number in the error is the line where
        // reading stopped making sense: 0 for an empty text, 1 for a lone comment, and the row's
        // own line when its count of values is off or its quote stays open.
        const char* text;
        const char* error;
    } cases[] = {
        {"", "t.txt:0: no line names the columns"},
        {"# only a comment\n", "t.txt:1: no line names the columns"},
        {"name\n", "t.txt:1: the columns must be \"name count\", not \"name\""},
        {"count name\n", "t.txt:1: the columns must be \"name count\", not \"count name\""},
        {"name count\na 1\nb\n", "t.txt:3: 1 values for 2 columns"},
        {"name count\na 1 2\n", "t.txt:2: 3 values for 2 columns"},
        {"name count\n\"a 1\n", "t.txt:2: a quote is not closed"},
    };
    for (const Case& c : cases)
    {
        ValueTable table;
        std::string error;
        EXPECT_FALSE(table.parse(c.text, "t.txt", columns, error)) << c.text;
        // The whole message is compared, so a change of wording in the parser has to be made here
        // too.
        EXPECT_EQ(c.error, error) << c.text;
    }
}

TEST(ValueTableTest, refusesAValueOfTheWrongKindOrRangeNamingLineAndColumn)
{
    // These rows have the right number of values, so parse accepts them and the fault only shows
    // when a Reader converts a value. Twenty nines exceed a 64-bit integer and must be refused
    // instead of wrapping, and "nan" is refused although C's number parsing knows it.
    struct Case
    {
        const char* row;
        const char* error;
    } cases[] = {
        {"x 12 0.5 yes", "t.txt:3: count: 12 is not within 0 to 10"},
        {"x 1.5 0.5 yes", "t.txt:3: count: \"1.5\" is not a whole number"},
        {"x 99999999999999999999 0.5 yes", "t.txt:3: count: \"99999999999999999999\" is not a whole number"},
        {"x 1 fast yes", "t.txt:3: share: \"fast\" is not a number"},
        {"x 1 nan yes", "t.txt:3: share: \"nan\" is not a number"},
        {"x 1 2 yes", "t.txt:3: share: 2 is not within 0 to 1"},
        {"x 1 0.5 maybe", "t.txt:3: open: \"maybe\" is neither yes nor no"},
        // The first fault is the one told.
        {"x 11 7 maybe", "t.txt:3: count: 11 is not within 0 to 10"},
    };
    for (const Case& c : cases)
    {
        ValueTable table;
        std::string error;
        ASSERT_TRUE(table.parse(std::string("name count share open\n\n") + c.row + "\n", "t.txt",
                                {"name", "count", "share", "open"}, error))
            << error;
        // The reads go on after a fault and their results are ignored; the Reader keeps the first
        // fault for ok. For "x 11 7 maybe" count, share and open are all wrong, and count is told
        // because it is read first, so the order of these calls matters.
        ValueTable::Reader r = table.reader(table.rows()[0]);
        r.text("name");
        r.integer("count", 0, 10);
        r.number("share", 0, 1);
        r.yes("open");
        EXPECT_FALSE(r.ok(error)) << c.row;
        EXPECT_EQ(c.error, error) << c.row;
    }
}

// A copy of the generator's tables in a scratch folder, one file of it
// replaced.
class CityTablesTest : public ::testing::Test
{
protected:
    // Copies the committed tables over whatever the folder holds. Overwriting lets a test call
    // this again to put back a table it has replaced.
    void SetUp() override
    {
        ASSERT_FALSE(m_dir.path().empty());
        const std::filesystem::path tables = std::filesystem::path(ROOKMERE_TEST_CITY_TEXT).parent_path() / "tables";
        // With an error_code the copy reports a failure by value, so the test fails with a message
        // instead of an exception.
        std::error_code failed;
        std::filesystem::copy(tables, m_dir.path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing,
                              failed);
        ASSERT_FALSE(failed) << failed.message();
    }
    std::string folder() const { return m_dir.path(); }
    // An assertion that fails in here leaves only this helper, not the test that called it; the
    // failure is still recorded.
    void replace(const std::string& name, const std::string& text) { ASSERT_FALSE(m_dir.write(name, text).empty()); }

private:
    // GoogleTest builds a new fixture for each test, so a table replaced in one test is not seen
    // by the next.
    testsupport::TempDir m_dir;
};

// Sizes and values at fixed indexes are pinned here, so an edit to the committed tables may need a
// matching change in these expectations.
TEST_F(CityTablesTest, theCommittedTablesRead)
{
    citygen::CityTables tables;
    std::string error;
    ASSERT_TRUE(citygen::readCityTables(folder(), tables, error)) << error;
    ASSERT_EQ(6u, tables.cars.size());
    EXPECT_EQ(112, tables.cars[4].metatype);
    EXPECT_EQ("car_sport", tables.cars[4].name);
    EXPECT_EQ("car_sport.bcol", tables.cars[4].scene);
    EXPECT_EQ(95, tables.cars[4].topSpeed);
    EXPECT_EQ(3, tables.cars[4].engineSound);
    EXPECT_FLOAT_EQ(0.5f, tables.cars[4].steeringSpeedReduction);
    EXPECT_EQ(10u, tables.pickupKinds.size());
    EXPECT_EQ(23u, tables.pickups.size());
    EXPECT_TRUE(tables.pickups[6].lying);
    EXPECT_EQ(7u, tables.shops.size());
    ASSERT_EQ(14u, tables.missions.size());
    EXPECT_EQ(1500, tables.missions[0].reward);
    // The fare's column, its taxi with the taxi's place, and its goal.
    ASSERT_EQ(46u, tables.storyPlaces.size());
    // A path is its waypoints' rows under one name, one after another.
    EXPECT_EQ(citygen::StoryPlace::PATH, tables.storyPlaces[12].kind);
    // Sharing a name is allowed for the waypoints of a path; for two goals the same repetition is
    // refused, as a case in the next test shows.
    EXPECT_EQ(tables.storyPlaces[12].name, tables.storyPlaces[15].name);
    EXPECT_EQ(citygen::StoryPlace::CAR, tables.storyPlaces[1].kind);
    EXPECT_EQ(153, tables.storyPlaces[1].metatype);
    EXPECT_EQ("marker_car_taxi_fare", tables.storyPlaces[1].place);
    // An entry without a place marker holds an empty string.
    EXPECT_TRUE(tables.storyPlaces[0].place.empty());
}

TEST_F(CityTablesTest, aFaultyLineIsRefusedWithItsFileAndLine)
{
    // A handling row needs a value for each of these twenty columns, otherwise the count of values
    // is refused before the fault a case is after.
    const std::string handlingColumns = "name top_speed mass engine brake reverse drag gears sound grip steer "
                                        "steer_at_speed steer_angle spring damping compression extension health "
                                        "damage repair\n";
    const std::string kPlaceColumns = "name kind x y heading radius metatype place\n";
    const std::string sportRow = "car_sport 180 1200 1200 900 500 150 0 3 1 1 0.5 30 30 8 12 10 100 1 250\n";
    struct Case
    {
        const char* file;
        std::string text;
        std::string error;
    } cases[] = {
        {"handling.txt", "# one car\n" + handlingColumns + "car_sport 180 heavy 1200 900 500 150 0 3 1 1 0.5 30 30 8 12 10 100 1 250\n",
         "/handling.txt:3: mass: \"heavy\" is not a whole number"},
        {"handling.txt", handlingColumns + sportRow + "car_hover 1 1 1 1 1 1 0 0 1 1 0.5 30 30 8 12 10 100 1 250\n",
         "/handling.txt:3: no car \"car_hover\" in cars.txt"},
        {"handling.txt", handlingColumns + sportRow + sportRow, "/handling.txt:3: \"car_sport\" is listed twice"},
        {"handling.txt", handlingColumns + "car_sport 180 1200 1200 900 500 150 0 4 1 1 0.5 30 30 8 12 10 100 1 250\n",
         "/handling.txt:2: sound: 4 is not within 0 to 3"},
        {"handling.txt", handlingColumns + sportRow, "/handling.txt: no handling for \"car_sedan\" of cars.txt"},
        {"cars.txt", "metatype name kind name_text scene\n5 car_a 0 1 a.bcol\n5 car_b 0 1 b.bcol\n",
         "/cars.txt:3: metatype 5 is listed twice"},
        {"cars.txt", "metatype name kind name_text\n", "/cars.txt:1: the columns must be"},
        {"pickups.txt", "name kind x y lying\npickup_cash_01 0 -4400 -2880 no\npickup_odd_01 12 0 0 no\n",
         "/pickups.txt:3: kind: 12 is not within 0 to 9"},
        // Only the cash kind: the pickups of other kinds are refused by the
        // line of the first of them.
        {"pickup-kinds.txt", "kind metatype value\n0 16 500\n", "/pickups.txt:15: kind 1 is not in pickup-kinds.txt"},
        {"shops.txt", "name x y radius\nshop_bakery_01 0 0 300\n",
         "/shops.txt:2: name: \"shop_bakery_01\" begins with none of shop_rental, shop_repair, shop_weapons"},
        {"missions.txt", "reward name_text location_text objective_text type_text end_text\n1500 16384 16385\n",
         "/missions.txt:2: 3 values for 6 columns"},
        {"story-places.txt", kPlaceColumns + "checkpoint_a start 0 0 0 300 0 -\ncheckpoint_b finish 0 0 0 300 0 -\n",
         "/story-places.txt:3: kind: \"finish\" is none of start, goal, car, marker"},
        {"story-places.txt", kPlaceColumns + "car_a car 0 0 90 0 999 marker_car_a\n",
         "/story-places.txt:2: a car needs a metatype of cars.txt and the name of its place"},
        {"story-places.txt", kPlaceColumns + "car_a car 0 0 90 0 153 -\n",
         "/story-places.txt:2: a car needs a metatype of cars.txt and the name of its place"},
        {"story-places.txt", kPlaceColumns + "checkpoint_a goal 0 0 0 0 0 -\n",
         "/story-places.txt:2: radius: a checkpoint needs a reach of 1 or more"},
        // A name twice, be it a place's own or a car's place marker: the
        // scripts find objects by name.
        {"story-places.txt", kPlaceColumns + "car_a car 0 0 90 0 153 marker_a\nmarker_a start 0 0 0 300 0 -\n",
         "/story-places.txt:3: the name marker_a is used twice"},
        {"story-places.txt", kPlaceColumns + "checkpoint_a goal 0 0 0 300 0 -\ncheckpoint_a goal 9 9 0 300 0 -\n",
         "/story-places.txt:3: the name checkpoint_a is used twice"},
        {"districts.txt", "name wall lowest tallest roof trees block map_colour\nslums cardboard 1 2 1 2 2 808080\n",
         "/districts.txt:2: wall: \"cardboard\" is none of plaster, brick, glass, shed, stone"},
        {"districts.txt", "name wall lowest tallest roof trees block map_colour\ntown brick 4 2 1 2 2 808080\n",
         "/districts.txt:2: tallest: lower than lowest"},
        {"districts.txt", "name wall lowest tallest roof trees block map_colour\ntown brick 1 2 1 2 2 grey\n",
         "/districts.txt:2: map_colour: \"grey\" is not six hexadecimal digits"},
        {"places.txt", "name kind col row width depth door height\nbank_01 bank 1 1 2 2 n 2\n",
         "/places.txt:2: kind: \"bank\" is none of hospital"},
        {"places.txt", "name kind col row width depth door height\nhospital_01 hospital 1 1 2 2 up 2\n",
         "/places.txt:2: door: \"up\" is none of n, s, e, w"},
        {"places.txt",
         "name kind col row width depth door height\nhospital_01 hospital 1 1 2 2 n 2\nhospital_01 police 5 5 2 2 s 2\n",
         "/places.txt:3: \"hospital_01\" is listed twice"},
    };
    for (const Case& c : cases)
    {
        // Restores all tables before the next replacement. Without it the faulty handling.txt of
        // an earlier case would still be in the folder when a later case replaces cars.txt, and
        // its error could be told instead.
        SetUp();
        replace(c.file, c.text);
        citygen::CityTables tables;
        std::string error;
        EXPECT_FALSE(citygen::readCityTables(folder(), tables, error)) << c.file;
        // Only as much of the message as the case gives is compared, so a case may stop early, as
        // the one ending in "the columns must be" does.
        EXPECT_EQ(folder() + c.error, error.substr(0, folder().size() + c.error.size())) << c.file;
        // A refused read hands back no cars, even when the fault lies in another table such as
        // places.txt.
        EXPECT_TRUE(tables.cars.empty());
    }
}

TEST_F(CityTablesTest, aMissingTableIsNamed)
{
    // This removes the scratch copy; the committed table is untouched.
    std::filesystem::remove(folder() + "/shops.txt");
    citygen::CityTables tables;
    std::string error;
    EXPECT_FALSE(citygen::readCityTables(folder(), tables, error));
    // A file that cannot be opened has no line to point at, so the error carries the path alone.
    EXPECT_EQ(folder() + "/shops.txt: cannot be read", error);
}

} // namespace

namespace
{

// The car rental's goods, the menu movie's table.
TEST(CarRentalsTableTest, theCommittedTableReadsAndAFaultyLineIsNamed)
{
    // Two steps up from the city text leads to the folder that holds menumovie beside the
    // generator's own.
    const std::filesystem::path table =
        std::filesystem::path(ROOKMERE_TEST_CITY_TEXT).parent_path().parent_path() / "menumovie/tables/car-rentals.txt";
    std::vector<menumovie::CarRental> rentals;
    std::string error;
    ASSERT_TRUE(menumovie::readCarRentals(table.string(), rentals, error)) << error;
    ASSERT_EQ(5u, rentals.size());
    EXPECT_EQ("car1", rentals[0].icon);
    EXPECT_EQ(1500, rentals[0].price);
    EXPECT_EQ(menumovie::carRentals().size(), rentals.size());

    testsupport::TempDir dir;
    const std::string bad =
        dir.write("rentals.txt", "icon name_text price metatype\ncar1 4400 1500 3\ncar2 4401 cheap 5\n");
    EXPECT_FALSE(menumovie::readCarRentals(bad, rentals, error));
    EXPECT_EQ(bad + ":3: price: \"cheap\" is not a whole number", error);
    // The vector still held the five rentals of the first read, so this shows that a failed read
    // empties it and leaves neither old rows nor the good car1 row.
    EXPECT_TRUE(rentals.empty());
}

// Every metatype a table names is in the metatype table, of the kind the
// table's objects are made as: a rented car, a car kind and a pickup made
// from anything else would not be one (a rental of the pistol's metatype
// was confirmed and delivered nothing).
TEST(TableMetatypesTest, everyMetatypeATableNamesIsOfTheKindTheTableExpects)
{
    std::map<int, citygen::CityMetatype> types;
    for (const citygen::CityMetatype& m : citygen::cityMetatypes())
        types.emplace(m.id, m);
    const citygen::CityTables& tables = citygen::cityTables();
    // With no cars the loop over them would add nothing to check and the test would pass for the
    // wrong reason.
    ASSERT_FALSE(tables.cars.empty());
    // One line of the list ties a table's entry to the metatype it uses and to what that metatype
    // must be, so a single loop can check all the tables.
    struct Named
    {
        std::string table;
        int metatype;
        int type;
        std::string name; // the beginning its metatype's name must have
    };
    std::vector<Named> named;
    // A rental row has no car name, so any metatype beginning with "car_" will do; a row of
    // cars.txt must match its own name.
    for (const menumovie::CarRental& r : menumovie::carRentals())
        named.push_back({"car-rentals.txt " + r.icon, r.metatype, 3, "car_"});
    for (const citygen::CityCar& c : tables.cars)
        named.push_back({"cars.txt " + c.name, c.metatype, 3, c.name});
    for (const citygen::PickupKind& k : tables.pickupKinds)
        named.push_back({"pickup-kinds.txt " + std::to_string(k.kind), k.metatype, 15, "pickup_"});
    for (const char* shop : {"shop_rental", "shop_repair", "shop_weapons"})
    {
        // The rows of shops.txt carry a name and no metatype, so the metatype is searched by exact
        // name. If none matches, -1 goes into the list and is looked up below like the others.
        int found = -1;
        for (const auto& t : types)
            if (t.second.name == shop)
                found = t.first;
        named.push_back({std::string("shops.txt ") + shop, found, 13, shop});
    }
    for (const Named& n : named)
    {
        SCOPED_TRACE(n.table);
        const auto it = types.find(n.metatype);
        // This has to stop the test, because the lines after it dereference the iterator.
        ASSERT_NE(types.end(), it) << "metatype " << n.metatype << " is not in the metatype table";
        EXPECT_EQ(n.type, it->second.type) << it->second.name;
        // Searching backwards from position 0 can only match at the start, so 0 means the name
        // begins with the expected text: "car_sport" passes for "car_", while a name with "car_"
        // further in does not.
        EXPECT_EQ(0u, it->second.name.rfind(n.name, 0)) << it->second.name;
    }
    // Each rental its own car and its own icon.
    std::map<int, int> rented;
    std::map<std::string, int> icons;
    for (const menumovie::CarRental& r : menumovie::carRentals())
    {
        // A missing key starts at 0, so the first use counts to 1 and a second rental of the same
        // metatype gives 2 and fails.
        EXPECT_EQ(1, ++rented[r.metatype]) << r.metatype;
        EXPECT_EQ(1, ++icons[r.icon]) << r.icon;
    }
}

} // namespace
