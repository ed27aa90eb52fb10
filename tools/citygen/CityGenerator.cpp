#include "citygen/CityGenerator.h"

#include "support/CitySceneBuilder.h"
#include "support/ObjectRecordWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace citygen
{

namespace
{

namespace NavSet = testsupport::NavSet;

struct CityBridge
{
    int c0, r0, c1, r1, waterLevel;
};

struct CityHill
{
    float c, r, radius, height;
};

struct CityText
{
    float cell = 400, originX = 0, originY = 0, step = 100;
    std::vector<std::string> map, levels;
    std::vector<CityBridge> bridges;
    std::vector<CityHill> hills;
};

bool cityFail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

bool cityRead(const std::string& text, CityText& city, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    std::vector<std::string>* block = nullptr;
    while (std::getline(in, line))
    {
        ++lineNo;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (block)
        {
            if (line == "end")
                block = nullptr;
            else
                block->push_back(line);
            continue;
        }
        const std::size_t hash = line.find('#');
        std::istringstream words(line.substr(0, hash));
        std::string word;
        if (!(words >> word))
            continue;
        bool ok = true;
        if (word == "cell")
            ok = static_cast<bool>(words >> city.cell) && city.cell > 0;
        else if (word == "origin")
            ok = static_cast<bool>(words >> city.originX >> city.originY);
        else if (word == "step")
            ok = static_cast<bool>(words >> city.step);
        else if (word == "map")
            block = &city.map;
        else if (word == "levels")
            block = &city.levels;
        else if (word == "bridge")
        {
            CityBridge b;
            ok = static_cast<bool>(words >> b.c0 >> b.r0 >> b.c1 >> b.r1 >> b.waterLevel);
            city.bridges.push_back(b);
        }
        else if (word == "hill")
        {
            CityHill h;
            ok = static_cast<bool>(words >> h.c >> h.r >> h.radius >> h.height) && h.radius > 0;
            city.hills.push_back(h);
        }
        else
            return cityFail(error, where + "unknown word \"" + word + "\"");
        if (!ok)
            return cityFail(error, where + "bad values for \"" + word + "\"");
    }
    if (block)
        return cityFail(error, "a map or levels block without its end");
    return true;
}

std::uint16_t citySet(char ch, float& dirX, float& dirY, bool& ground)
{
    dirX = dirY = 0;
    ground = true;
    switch (ch)
    {
    case '>': dirX = 1; return NavSet::Road;
    case '<': dirX = -1; return NavSet::Road;
    case 'v': dirY = 1; return NavSet::Road;
    case '^': dirY = -1; return NavSet::Road;
    case '+': return NavSet::Intersection;
    case '.': return NavSet::Sidewalk;
    case '"': return NavSet::Park;
    case '#': return NavSet::BuildingBase;
    case 'C': return NavSet::Cliff;
    case '~': return NavSet::Water;
    case '!': return NavSet::DeathWater;
    default: ground = false; return 0xFFFF;
    }
}

} // namespace

bool parseCity(const std::string& text, testsupport::NavMeshDesc& ground, std::string& error)
{
    CityText city;
    if (!cityRead(text, city, error))
        return false;
    const int rows = static_cast<int>(city.map.size());
    const int cols = rows ? static_cast<int>(city.map[0].size()) : 0;
    if (!rows || !cols)
        return cityFail(error, "no map");
    if (static_cast<int>(city.levels.size()) != rows)
        return cityFail(error, "the levels have another number of rows than the map");
    for (int r = 0; r < rows; ++r)
    {
        if (static_cast<int>(city.map[r].size()) != cols || static_cast<int>(city.levels[r].size()) != cols)
            return cityFail(error, "row " + std::to_string(r) + " is not " + std::to_string(cols) + " wide");
        for (int c = 0; c < cols; ++c)
        {
            float dx, dy;
            bool isGround;
            citySet(city.map[r][c], dx, dy, isGround);
            if (!isGround && city.map[r][c] != ' ')
                return cityFail(error, std::string("unknown map character '") + city.map[r][c] + "'");
            if (city.levels[r][c] < '0' || city.levels[r][c] > '9')
                return cityFail(error, "a level that is no digit in row " + std::to_string(r));
        }
    }
    std::vector<int> bridgeOf(static_cast<std::size_t>(rows * cols), -1);
    for (std::size_t i = 0; i < city.bridges.size(); ++i)
    {
        const CityBridge& b = city.bridges[i];
        if (b.c0 < 0 || b.r0 < 0 || b.c1 >= cols || b.r1 >= rows || b.c0 > b.c1 || b.r0 > b.r1)
            return cityFail(error, "a bridge outside the map");
        for (int r = b.r0; r <= b.r1; ++r)
            for (int c = b.c0; c <= b.c1; ++c)
                bridgeOf[static_cast<std::size_t>(r * cols + c)] = static_cast<int>(i);
    }
    const auto cellAt = [&](int c, int r) { return static_cast<std::size_t>(r * cols + c); };
    // The level of the ground itself: under a deck, its water.
    const auto groundLevel = [&](int c, int r) {
        const int b = bridgeOf[cellAt(c, r)];
        return b >= 0 ? city.bridges[static_cast<std::size_t>(b)].waterLevel : city.levels[r][c] - '0';
    };
    const auto hasGround = [&](int c, int r) {
        return c >= 0 && r >= 0 && c < cols && r < rows && city.map[r][c] != ' ';
    };

    ground = testsupport::NavMeshDesc();
    ground.origin[0] = city.originX;
    ground.origin[1] = city.originY;
    std::vector<float> cornerHeight(static_cast<std::size_t>((rows + 1) * (cols + 1)), 0);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
        {
            int level = -1;
            bool allPark = true;
            for (int dr = -1; dr <= 0; ++dr)
                for (int dc = -1; dc <= 0; ++dc)
                {
                    const int cc = c + dc, rr = r + dr;
                    if (!hasGround(cc, rr))
                    {
                        allPark = false;
                        continue;
                    }
                    level = std::max(level, groundLevel(cc, rr));
                    allPark = allPark && city.map[rr][cc] == '"' && bridgeOf[cellAt(cc, rr)] < 0;
                }
            float h = level < 0 ? 0 : level * city.step;
            for (const CityHill& hill : city.hills)
            {
                const float d = std::hypot(c - hill.c, r - hill.r);
                if (allPark && d < hill.radius)
                    h += hill.height * 0.5f * (1 + std::cos(3.14159265f * d / hill.radius));
            }
            cornerHeight[static_cast<std::size_t>(r * (cols + 1) + c)] = h;
            ground.vertices.push_back({c * city.cell, r * city.cell, h});
        }
    const auto corner = [&](int c, int r) { return static_cast<std::uint16_t>(r * (cols + 1) + c); };
    std::map<int, std::uint16_t> deckVertex;
    const auto deckCorner = [&](int c, int r, float h) {
        const std::uint16_t g = corner(c, r);
        if (cornerHeight[g] == h)
            return g;
        auto it = deckVertex.find(g);
        if (it != deckVertex.end())
            return it->second;
        const auto v = static_cast<std::uint16_t>(ground.vertices.size());
        ground.vertices.push_back({c * city.cell, r * city.cell, h});
        deckVertex[g] = v;
        return v;
    };
    if ((rows + 1) * (cols + 1) > 60000)
        return cityFail(error, "too many corners for 16-bit indices");

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            float dx, dy;
            bool isGround;
            const std::uint16_t set = citySet(city.map[r][c], dx, dy, isGround);
            if (!isGround)
                continue;
            const int b = bridgeOf[cellAt(c, r)];
            std::uint16_t v00 = corner(c, r), v10 = corner(c + 1, r), v01 = corner(c, r + 1), v11 = corner(c + 1, r + 1);
            if (b >= 0)
            {
                // The water under the deck, then the deck on vertices of its own
                // wherever it stands above the ground around it.
                testsupport::NavTriangleDesc wa, wb;
                wa.v = {v00, v10, v01};
                wb.v = {v10, v11, v01};
                wa.set = wb.set = NavSet::Water;
                ground.triangles.push_back(wa);
                ground.triangles.push_back(wb);
                const float deck = (city.levels[r][c] - '0') * city.step;
                v00 = deckCorner(c, r, deck);
                v10 = deckCorner(c + 1, r, deck);
                v01 = deckCorner(c, r + 1, deck);
                v11 = deckCorner(c + 1, r + 1, deck);
            }
            testsupport::NavTriangleDesc ta, tb;
            ta.v = {v00, v10, v01};
            tb.v = {v10, v11, v01};
            ta.set = tb.set = set;
            ta.dirX = tb.dirX = dx;
            ta.dirY = tb.dirY = dy;
            ground.triangles.push_back(ta);
            ground.triangles.push_back(tb);
        }
    if (ground.vertices.size() > 0xFFFF)
        return cityFail(error, "too many vertices for 16-bit indices");
    std::size_t perSet[8] = {};
    for (const auto& t : ground.triangles)
        perSet[t.set] += 3;
    for (std::size_t n : perSet)
        if (n > 0xFFF0)
            return cityFail(error, "a set with too many triangles for 16-bit indices");
    return true;
}

const std::vector<CityMetatype>& cityMetatypes()
{
    // Kinds: 3 vehicle, 4 weapon, 5 character, 6 checkpoint, 10 marker,
    // 12 rocket, 15 pickup.
    static const std::vector<CityMetatype> types = {
        {0, 4, "weapon_rifle"},        {1, 15, "pickup_rifle"},      {5, 3, "car_ambulance"},
        {6, 15, "pickup_armour"},      {8, 4, "weapon_pistol"},      {9, 15, "pickup_pistol"},
        {11, 4, "weapon_camera"},      {16, 15, "pickup_cash"},      {22, 6, "checkpoint_depot"},
        {23, 6, "checkpoint_goal"},    {24, 6, "checkpoint_hospital"}, {26, 6, "checkpoint_tutorial"},
        {27, 6, "checkpoint_fare"},    {38, 3, "car_police"},        {39, 3, "car_delivery"},
        {41, 4, "weapon_pistols"},     {42, 4, "weapon_smgs"},       {48, 5, "ped_cop"},
        {50, 4, "weapon_fists"},       {54, 5, "ped_054"},           {55, 5, "ped_055"},
        {56, 5, "ped_056"},            {57, 5, "ped_057"},           {58, 5, "ped_058"},
        {59, 5, "ped_059"},            {60, 5, "ped_060"},           {63, 5, "ped_063"},
        {64, 5, "ped_064"},            {69, 15, "pickup_health"},    {95, 5, "ped_095"},
        {96, 5, "ped_096"},            {104, 5, "ped_driver"},       {107, 5, "ped_107"},
        {108, 5, "ped_108"},           {112, 3, "car_sport"},        {114, 15, "pickup_badge"},
        {123, 4, "weapon_launcher"},   {124, 15, "pickup_launcher"}, {125, 10, "marker_respawn"},
        {126, 12, "rocket"},           {128, 4, "weapon_shotgun"},   {129, 15, "pickup_shotgun"},
        {130, 4, "weapon_sniper"},     {131, 15, "pickup_sniper"},   {153, 3, "car_taxi"},
        {155, 4, "weapon_smg"},        {156, 15, "pickup_smg"},      {161, 5, "ped_guard"},
        {166, 5, "ped_166"},           {167, 5, "ped_167"},          {168, 5, "ped_168"},
    };
    return types;
}

bool writeObjectTypes(const std::string& folder)
{
    using testsupport::ObjectRecordWriter;
    std::vector<ObjectRecordWriter::Sized> records;
    for (const CityMetatype& m : cityMetatypes())
    {
        while (static_cast<int>(records.size()) < m.id)
            records.push_back({ObjectRecordWriter::placeholder()});
        testsupport::ObjectHeadDesc head;
        head.type = m.type;
        head.name = m.name;
        // Characters, vehicles and pickups share pooled scenes.
        head.flags = (m.type == 3 || m.type == 5 || m.type == 15) ? 0x200 : 0;
        head.poolMinimum = head.flags ? 2 : 0;
        records.push_back({ObjectRecordWriter::head(head)});
    }
    const auto put = [&folder](const std::string& name, const std::string& bytes) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    };
    // The highlight effects: a flat ring under the object and an arrow
    // above it.
    testsupport::BcolDocument ring, arrow;
    const float ringLo[3] = {-60, -60, 0}, ringHi[3] = {60, 60, 4};
    const float arrowLo[3] = {-15, -15, 220}, arrowHi[3] = {15, 15, 280};
    testsupport::BcolNodeDesc ringNode = testsupport::boxMeshNode(ring, "highlight_ring", ringLo, ringHi, 0xFF30C0FFu);
    testsupport::BcolNodeDesc arrowNode =
        testsupport::boxMeshNode(arrow, "highlight_arrow", arrowLo, arrowHi, 0xFFFFD020u);
    ring.visualScenes.push_back({"scene", "scene", {ringNode}});
    ring.scene = {{6, "#scene"}};
    arrow.visualScenes.push_back({"scene", "scene", {arrowNode}});
    arrow.scene = {{6, "#scene"}};
    const auto bytesOf = [](const testsupport::BcolDocument& doc) {
        const std::vector<std::uint8_t> b = testsupport::BcolBuilder::write(doc).bytes;
        return std::string(b.begin(), b.end());
    };
    return put("metatypes.gmap", ObjectRecordWriter::table(records)) &&
           put("highlight_ring.bcol", bytesOf(ring)) && put("highlight_arrow.bcol", bytesOf(arrow)) &&
           put("Highlights.array",
               ObjectRecordWriter::highlights({"./highlight_ring.bcol", "./highlight_arrow.bcol"}, {40, 41}));
}

bool writeCity(const std::string& text, const std::string& folder, std::string& error, std::string* summary)
{
    testsupport::NavMeshDesc ground;
    if (!parseCity(text, ground, error))
        return false;
    testsupport::NavMeshBuilder builder(ground);
    const struct
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } files[] = {{"santa_monica_heightmap.bcol", builder.heightMapBytes()},
                 {"nav_mesh_arrays.bin", builder.file().bytes()}};
    for (const auto& f : files)
    {
        const std::string path = folder + "/" + f.name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
        if (!out)
            return cityFail(error, "cannot write " + path);
    }
    // The city's visual part over the same ground, with the models it
    // places by reference, the sky's textures and the impact effect: the
    // folder is then one that `rookmere --test-frame` shows (ROOKMERE_CITY).
    CityText city;
    cityRead(text, city, error);
    testsupport::CityPartOptions part;
    part.name = "part_0_0";
    part.originX = city.originX;
    part.originY = city.originY;
    const std::size_t columns = city.map.empty() ? 0 : city.map[0].size();
    part.size = static_cast<float>(std::max(columns, city.map.size())) * city.cell;
    part.blocks = 8;
    part.collision = true;
    part.trees = 12;
    part.lamp = true;
    if (!testsupport::writeCityPart(folder, part) || !testsupport::writeSkyTextures(folder) ||
        !testsupport::writeImpactEffect(folder))
        return cityFail(error, "cannot write the city's part into " + folder);
    if (!writeObjectTypes(folder))
        return cityFail(error, "cannot write the object types into " + folder);
    if (summary)
    {
        static const char* const names[8] = {"road",  "sidewalk", "park",  "building base",
                                             "intersection", "cliff", "water", "death water"};
        std::ostringstream s;
        s << ground.vertices.size() << " vertices, " << ground.triangles.size() << " triangles:";
        for (int set = 0; set < 8; ++set)
            s << " " << names[set] << " " << builder.setIndices(set).size() / 3 << (set < 7 ? "," : "");
        *summary = s.str();
    }
    return true;
}

} // namespace citygen
