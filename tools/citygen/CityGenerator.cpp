#include "citygen/CityGenerator.h"
#include "citygen/CityMarkers.h"
#include "citygen/CityMissions.h"
#include "citygen/CityModels.h"
#include "citygen/CityScripts.h"
#include "citygen/CitySounds.h"

#include "Gameplay/WeaponManager.h"
#include "Interface/Map.h"

#include "content/CarSceneBuilder.h"
#include "content/CharacterSceneBuilder.h"
#include "content/CitySceneBuilder.h"
#include "content/DataTableWriter.h"
#include "content/HudBankBuilder.h"
#include "content/ObjectRecordWriter.h"
#include "content/PickupSceneBuilder.h"
#include "content/Files.h"
#include "content/TexFileBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace citygen
{

namespace
{

namespace NavSet = content::NavSet;

struct CityBridge
{
    int c0, r0, c1, r1, waterLevel;
};

struct CityHill
{
    float c, r, radius, height;
};

struct CityDistrict
{
    std::string name;
    int c0, r0, c1, r1;
};

struct CityText
{
    float cell = 400, originX = 0, originY = 0, step = 100;
    int part = 16;
    std::uint32_t seed = 1;
    std::vector<std::string> map, levels;
    std::vector<CityBridge> bridges;
    std::vector<CityHill> hills;
    //! Sidewalk cells whose edge on deep water stays open (col, row).
    std::vector<std::pair<int, int>> slipways;
    //! The districts' rectangles of cells; a later one covers an earlier.
    std::vector<CityDistrict> districts;
    //! Whether the places of places.txt stand on this map.
    bool places = false;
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
        else if (word == "part")
            ok = static_cast<bool>(words >> city.part) && city.part > 0;
        else if (word == "seed")
            ok = static_cast<bool>(words >> city.seed);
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
        else if (word == "slipway")
        {
            std::pair<int, int> at;
            ok = static_cast<bool>(words >> at.first >> at.second);
            city.slipways.push_back(at);
        }
        else if (word == "places")
            city.places = true;
        else if (word == "district")
        {
            CityDistrict d;
            ok = static_cast<bool>(words >> d.name >> d.c0 >> d.r0 >> d.c1 >> d.r1) && d.c0 <= d.c1 && d.r0 <= d.r1;
            city.districts.push_back(d);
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

//! Lanes of a road cell: the cells of the same heading side by side across
//! it (a road written "vv" has two), at most 3.
int cityLanes(const CityText& city, int c, int r, bool alongX)
{
    const char lane = city.map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    int n = 1;
    for (int side : {-1, 1})
        for (int k = 1; k < 3; ++k)
        {
            const int rr = alongX ? r + side * k : r, cc = alongX ? c : c + side * k;
            if (rr < 0 || cc < 0 || rr >= static_cast<int>(city.map.size()) ||
                cc >= static_cast<int>(city.map[static_cast<std::size_t>(rr)].size()) ||
                city.map[static_cast<std::size_t>(rr)][static_cast<std::size_t>(cc)] != lane)
                break;
            ++n;
        }
    return n < 3 ? n : 3;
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

bool parseCity(const std::string& text, content::NavMeshDesc& ground, std::string& error)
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
    for (const CityDistrict& d : city.districts)
    {
        if (d.c0 < 0 || d.r0 < 0 || d.c1 >= cols || d.r1 >= rows)
            return cityFail(error, "the district " + d.name + " reaches outside the map");
        if (!cityDistrictLook(d.name))
            return cityFail(error, "the district " + d.name + " has no look in districts.txt");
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

    ground = content::NavMeshDesc();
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
                content::NavTriangleDesc wa, wb;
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
            content::NavTriangleDesc ta, tb;
            ta.v = {v00, v10, v01};
            tb.v = {v10, v11, v01};
            ta.set = tb.set = set;
            ta.dirX = tb.dirX = dx;
            ta.dirY = tb.dirY = dy;
            if (dx != 0 || dy != 0)
                ta.lanes = tb.lanes = cityLanes(city, c, r, dx != 0);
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

namespace
{

// A small deterministic generator, so that a seed gives the same city on
// every machine.
class CityDice
{
public:
    explicit CityDice(std::uint32_t seed) : m_state(seed ? seed : 1u) {}
    float unit()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / 16777216.0f;
    }

private:
    std::uint32_t m_state;
};

content::CitySurface citySurface(std::uint16_t set)
{
    switch (set)
    {
    case NavSet::Road:
    case NavSet::Intersection: return content::CitySurface::Road;
    case NavSet::Sidewalk:
    case NavSet::BuildingBase: return content::CitySurface::Sidewalk;
    case NavSet::Water:
    case NavSet::DeathWater: return content::CitySurface::Water;
    default: return content::CitySurface::Grass;
    }
}

// The road texture's line runs down its middle (u = 0.5 to 0.56): a lane
// shows it along its side next to the lane that runs the other way, none
// where there is no such lane, and an intersection shows none.
float roadU(const CityText& city, int c, int r, float s, float t, char lane)
{
    const auto at = [&](int cc, int rr) {
        return rr >= 0 && rr < static_cast<int>(city.map.size()) && cc >= 0 &&
                       cc < static_cast<int>(city.map[static_cast<std::size_t>(rr)].size())
                   ? city.map[static_cast<std::size_t>(rr)][static_cast<std::size_t>(cc)]
                   : ' ';
    };
    const bool alongX = lane == '<' || lane == '>';
    const char other = lane == '<' ? '>' : lane == '>' ? '<' : lane == 'v' ? '^' : 'v';
    const float across = alongX ? t : s;
    if (alongX ? at(c, r + 1) == other : at(c + 1, r) == other)
        return 0.53f * across;
    if (alongX ? at(c, r - 1) == other : at(c - 1, r) == other)
        return 0.53f * (1.0f - across);
    return 0.45f * across;
}

// The ground's height where a model stands: at (s, t) across and along
// cell (c, r), 0 to 1, on the two triangles parseCity makes of it (split
// from its corner (1, 0) to (0, 1)); a bridge's deck is level.
class CityGround
{
public:
    CityGround(const CityText& city, const content::NavMeshDesc& ground)
        : m_city(city), m_ground(ground), m_cols(static_cast<int>(city.map[0].size()))
    {
    }

    //! The map's character, a space outside the map.
    char at(int c, int r) const
    {
        return r >= 0 && r < static_cast<int>(m_city.map.size()) && c >= 0 && c < m_cols
                   ? m_city.map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]
                   : ' ';
    }

    bool onBridge(int c, int r) const
    {
        for (const CityBridge& b : m_city.bridges)
            if (c >= b.c0 && c <= b.c1 && r >= b.r0 && r <= b.r1)
                return true;
        return false;
    }

    float height(int c, int r, float s, float t) const
    {
        if (onBridge(c, r))
            return static_cast<float>(m_city.levels[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] - '0') *
                   m_city.step;
        const float h00 = corner(c, r), h10 = corner(c + 1, r), h01 = corner(c, r + 1), h11 = corner(c + 1, r + 1);
        if (s + t <= 1.0f)
            return h00 + s * (h10 - h00) + t * (h01 - h00);
        return h11 + (1.0f - s) * (h01 - h11) + (1.0f - t) * (h10 - h11);
    }

private:
    float corner(int c, int r) const { return m_ground.vertices[static_cast<std::size_t>(r * (m_cols + 1) + c)].z; }

    const CityText& m_city;
    const content::NavMeshDesc& m_ground;
    int m_cols;
};

bool isLane(char kind)
{
    return kind == '<' || kind == '>' || kind == 'v' || kind == '^';
}

bool isRoad(char kind)
{
    return isLane(kind) || kind == '+';
}

// The look of the district cell (c, r) lies in: the last district line
// covering it, else the look the city had before it had districts.
const CityDistrictLook& districtLook(const CityText& city, int c, int r)
{
    static const CityDistrictLook plain;
    const CityDistrictLook* look = &plain;
    for (const CityDistrict& d : city.districts)
        if (c >= d.c0 && c <= d.c1 && r >= d.r0 && r <= d.r1)
            if (const CityDistrictLook* l = cityDistrictLook(d.name))
                look = l;
    return *look;
}

// The side of a place's door as a map cell's side (kCitySides' order and
// content::CityBuilding::door): 0 facing -y, 1 +y, 2 -x, 3 +x.
int doorSide(char door)
{
    return door == 's' ? 0 : door == 'n' ? 1 : door == 'w' ? 2 : 3;
}

// A model placed from cell (c, r): it goes into that cell's part.
struct CityModelAt
{
    int c, r;
    content::CityPlacedModel model;
};

// A cell's four sides: the step to the neighbour across each, and the turn
// of a model whose long side (its x) lies along it.
struct CitySide
{
    int dc, dr;
    float degrees;
};
const CitySide kCitySides[4] = {{0, -1, 0}, {0, 1, 180}, {-1, 0, 90}, {1, 0, 270}};

// The models the city places by reference: walls along the building bases'
// outer sides and along the city's edge, kerbs along the sidewalks' sides at the road, a jump ramp on
// the straight lane nearest the city's middle, a lamp at each sidewalk
// corner across from an intersection, trees on every other sidewalk cell by
// a lane and on every other park cell.
std::vector<CityModelAt> cityModels(const CityText& city, const content::NavMeshDesc& ground)
{
    const CityGround land(city, ground);
    const int rows = static_cast<int>(city.map.size()), cols = static_cast<int>(city.map[0].size());
    std::vector<CityModelAt> out;
    // At (s, t) across and along cell (c, r), on its ground.
    const auto place = [&](int c, int r, const char* file, float s, float t, float degrees) {
        content::CityPlacedModel m = {file,
                                          {city.originX + (static_cast<float>(c) + s) * city.cell,
                                           city.originY + (static_cast<float>(r) + t) * city.cell,
                                           ground.origin[2] + land.height(c, r, s, t)},
                                          degrees};
        out.push_back({c, r, m});
    };
    // Pieces of the given length along a side of the cell, their middle
    // inset units inside it.
    const auto alongSide = [&](int c, int r, const CitySide& side, const char* file, float inset, float length) {
        const int n = std::max(1, static_cast<int>(std::lround(city.cell / length)));
        const float in = inset / city.cell;
        for (int i = 0; i < n; ++i)
        {
            const float a = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
            if (side.dr != 0)
                place(c, r, file, a, side.dr < 0 ? in : 1.0f - in, side.degrees);
            else
                place(c, r, file, side.dc < 0 ? in : 1.0f - in, a, side.degrees);
        }
    };
    const float piece = 400.0f; // the wall's and the kerb's length

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            for (const CitySide& side : kCitySides)
            {
                const char kind = land.at(c, r), next = land.at(c + side.dc, r + side.dr);
                // The walls close the city's edge too: past it lies no
                // ground, and neither a walker nor a car may leave.
                if ((kind == '#' && next != '#') || (kind != ' ' && next == ' '))
                    alongSide(c, r, side, content::kWallScene, 20.0f, piece);
                else if (kind == '.' && isRoad(next))
                    alongSide(c, r, side, content::kKerbScene, 15.0f, piece);
                // A railing along the quay: a car turned too wide off the
                // street stops on it instead of going into deep water.
                // Only a slipway leaves the edge open.
                // A deck over deep water is railed along its sides, and
                // a weir parts the river from the harbour's deep water.
                else if ((land.onBridge(c, r) && next == '!') || (kind == '~' && next == '!') ||
                         (isRoad(kind) && next == '!'))
                    alongSide(c, r, side, content::kWallScene, 20.0f, piece);
                else if (kind == '.' && next == '!' &&
                         std::find(city.slipways.begin(), city.slipways.end(), std::make_pair(c, r)) ==
                             city.slipways.end())
                    alongSide(c, r, side, content::kWallScene, 20.0f, piece);
            }

    // The ramp rises along its lane's heading, in the middle of the cell.
    int rampC = -1, rampR = -1;
    float nearest = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            const char kind = land.at(c, r);
            const int ax = kind == '<' || kind == '>' ? 1 : 0, ay = 1 - ax;
            if (!isLane(kind) || land.onBridge(c, r) || land.at(c - ax, r - ay) != kind ||
                land.at(c + ax, r + ay) != kind)
                continue;
            const float dx = static_cast<float>(c) + 0.5f - static_cast<float>(cols) / 2.0f;
            const float dy = static_cast<float>(r) + 0.5f - static_cast<float>(rows) / 2.0f;
            if (rampC < 0 || dx * dx + dy * dy < nearest)
            {
                rampC = c;
                rampR = r;
                nearest = dx * dx + dy * dy;
            }
        }
    if (rampC >= 0)
    {
        const char kind = land.at(rampC, rampR);
        const float hx = kind == '>' ? 1.0f : kind == '<' ? -1.0f : 0.0f;
        const float hy = kind == 'v' ? 1.0f : kind == '^' ? -1.0f : 0.0f;
        const float degrees = kind == '>' ? 270.0f : kind == '<' ? 90.0f : kind == '^' ? 180.0f : 0.0f;
        const float back = 150.0f / city.cell; // half the ramp's run
        place(rampC, rampR, content::kRampScene, 0.5f - hx * back, 0.5f - hy * back, degrees);
    }

    // Lamps at the corner toward the intersection, clear of the kerbs.
    std::vector<bool> lit(static_cast<std::size_t>(rows * cols), false);
    const float lampIn = 70.0f / city.cell;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            if (land.at(c, r) != '.')
                continue;
            for (int k = 0; k < 4 && !lit[static_cast<std::size_t>(r * cols + c)]; ++k)
            {
                const int dc = k % 2 ? 1 : -1, dr = k / 2 ? 1 : -1;
                if (land.at(c + dc, r + dr) != '+' || !isRoad(land.at(c + dc, r)) || !isRoad(land.at(c, r + dr)))
                    continue;
                place(c, r, content::kLampScene, dc > 0 ? 1.0f - lampIn : lampIn, dr > 0 ? 1.0f - lampIn : lampIn,
                      0);
                lit[static_cast<std::size_t>(r * cols + c)] = true;
            }
        }

    // Trees: on the sidewalk a little behind the kerb, in the park round
    // the middle of the cell.
    CityDice dice(city.seed + 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            const char kind = land.at(c, r);
            const int every = districtLook(city, c, r).trees;
            if (every <= 0 || (c + r) % every || land.onBridge(c, r) || lit[static_cast<std::size_t>(r * cols + c)])
                continue;
            if (kind == '"')
            {
                const float s = 0.3f + 0.4f * dice.unit(), t = 0.3f + 0.4f * dice.unit();
                place(c, r, content::kTreeScene, s, t, 0);
                continue;
            }
            if (kind != '.')
                continue;
            for (const CitySide& side : kCitySides)
                if (isLane(land.at(c + side.dc, r + side.dr)))
                {
                    const float in = 90.0f / city.cell;
                    if (side.dr != 0)
                        place(c, r, content::kTreeScene, 0.5f, side.dr < 0 ? in : 1.0f - in, 0);
                    else
                        place(c, r, content::kTreeScene, side.dc < 0 ? in : 1.0f - in, 0.5f, 0);
                    break;
                }
        }
    return out;
}

} // namespace

bool layoutCity(const std::string& text, std::vector<content::CityPartLayout>& parts, std::string& error)
{
    CityText city;
    content::NavMeshDesc ground;
    if (!cityRead(text, city, error) || !parseCity(text, ground, error))
        return false;
    const int rows = static_cast<int>(city.map.size());
    const int cols = static_cast<int>(city.map[0].size());
    const int across = (cols + city.part - 1) / city.part, down = (rows + city.part - 1) / city.part;
    parts.assign(static_cast<std::size_t>(across * down), content::CityPartLayout());
    for (int j = 0; j < down; ++j)
        for (int i = 0; i < across; ++i)
        {
            content::CityPartLayout& part = parts[static_cast<std::size_t>(j * across + i)];
            part.name = "part_" + std::to_string(i) + "_" + std::to_string(j);
            // One sun for the city, high over it towards +x and +y.
            part.sun = i == 0 && j == 0;
            part.daylight = true;
            const float size = city.cell * static_cast<float>(city.part);
            part.lightPosition[0] = city.originX + size * (static_cast<float>(i) + 0.5f);
            part.lightPosition[1] = city.originY + size * (static_cast<float>(j) + 0.5f);
            part.lightPosition[2] = size;
        }
    parts[0].sunPosition[0] = 3000;
    parts[0].sunPosition[1] = 4500;
    parts[0].sunPosition[2] = 2500;
    const auto partOf = [&](int c, int r) -> content::CityPartLayout& {
        return parts[static_cast<std::size_t>((r / city.part) * across + c / city.part)];
    };

    // The ground: each triangle in the part of the cell its centre lies in.
    for (const content::NavTriangleDesc& tri : ground.triangles)
    {
        float cx = 0, cy = 0;
        for (std::uint16_t v : tri.v)
        {
            cx += ground.vertices[v].x / 3.0f;
            cy += ground.vertices[v].y / 3.0f;
        }
        const int c = std::min(cols - 1, std::max(0, static_cast<int>(std::floor(cx / city.cell))));
        const int r = std::min(rows - 1, std::max(0, static_cast<int>(std::floor(cy / city.cell))));
        const char kind = city.map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
        content::CityGroundTriangle out;
        out.surface = citySurface(tri.set);
        for (int k = 0; k < 3; ++k)
        {
            const content::NavVertex& p = ground.vertices[tri.v[static_cast<std::size_t>(k)]];
            out.position[k][0] = ground.origin[0] + p.x;
            out.position[k][1] = ground.origin[1] + p.y;
            out.position[k][2] = ground.origin[2] + p.z;
            // Across and along the cell, 0 to 1.
            const float s = p.x / city.cell - static_cast<float>(c), t = p.y / city.cell - static_cast<float>(r);
            if (tri.set == NavSet::Road && kind != '+')
            {
                const bool alongX = kind == '<' || kind == '>';
                out.uv[k][0] = roadU(city, c, r, s, t, kind);
                out.uv[k][1] = alongX ? p.x / city.cell : p.y / city.cell;
            }
            else if (tri.set == NavSet::Road || tri.set == NavSet::Intersection)
            {
                out.uv[k][0] = 0.05f + 0.35f * s;
                out.uv[k][1] = t;
            }
            else
            {
                out.uv[k][0] = p.x / city.cell;
                out.uv[k][1] = p.y / city.cell;
            }
        }
        partOf(c, r).ground.push_back(out);
    }

    // The buildings: the building base in rectangles, row by row, each cut
    // into blocks of at most two by two cells.
    CityDice dice(city.seed);
    std::vector<bool> taken(static_cast<std::size_t>(rows * cols), false);
    const auto isBase = [&](int c, int r) {
        return city.map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#' &&
               !taken[static_cast<std::size_t>(r * cols + c)];
    };
    const auto cornerLevel = [&](int c, int r) {
        return ground.vertices[static_cast<std::size_t>(r * (cols + 1) + c)].z;
    };
    // The places first, each on cells of its own.
    const float inset = city.cell * 0.05f;
    static const std::vector<CityPlace> none;
    for (const CityPlace& place : city.places ? cityTables().places : none)
    {
        const int c0 = place.col, r0 = place.row, c1 = place.col + place.width - 1, r1 = place.row + place.depth - 1;
        if (c1 >= cols || r1 >= rows)
            return cityFail(error, "the place " + place.name + " reaches outside the map");
        for (int rr = r0; rr <= r1; ++rr)
            for (int cc = c0; cc <= c1; ++cc)
                if (!isBase(cc, rr))
                    return cityFail(error, "the place " + place.name + " stands on cell " + std::to_string(cc) +
                                               ", " + std::to_string(rr) +
                                               ", which is no building base or another place's");
        const int side = doorSide(place.door);
        const int dc = kCitySides[side].dc, dr = kCitySides[side].dr;
        const int doorC = side >= 2 ? (dc < 0 ? c0 - 1 : c1 + 1) : (c0 + c1) / 2;
        const int doorR = side < 2 ? (dr < 0 ? r0 - 1 : r1 + 1) : (r0 + r1) / 2;
        if (doorC < 0 || doorR < 0 || doorC >= cols || doorR >= rows ||
            city.map[static_cast<std::size_t>(doorR)][static_cast<std::size_t>(doorC)] != '.')
            return cityFail(error, "the door of the place " + place.name + " opens on no sidewalk");
        for (int rr = r0; rr <= r1; ++rr)
            for (int cc = c0; cc <= c1; ++cc)
                taken[static_cast<std::size_t>(rr * cols + cc)] = true;
        float base = 0;
        for (int rr = r0; rr <= r1 + 1; ++rr)
            for (int cc = c0; cc <= c1 + 1; ++cc)
                base = std::max(base, cornerLevel(cc, rr));
        const CityDistrictLook& look = districtLook(city, c0, r0);
        content::CityBuilding b;
        b.lo[0] = city.originX + static_cast<float>(c0) * city.cell + inset;
        b.lo[1] = city.originY + static_cast<float>(r0) * city.cell + inset;
        b.lo[2] = ground.origin[2] + base;
        b.hi[0] = city.originX + static_cast<float>(c1 + 1) * city.cell - inset;
        b.hi[1] = city.originY + static_cast<float>(r1 + 1) * city.cell - inset;
        b.hi[2] = b.lo[2] + city.cell * place.height;
        b.sign = false;
        content::CityBuildingLook bl;
        bl.roofEdge = look.roofEdge;
        bl.door = side;
        bl.doorSign = content::kCitySignTextures[cityPlaceSign(place.kind)];
        // Each kind's own walls: the hospital's white plaster, the police's
        // and the jail's brick, the depot's and the stadium's sheds, the
        // tower's glass, the church's and the station's stone; a shop wears
        // its district's.
        const std::string& k = place.kind;
        const int wall = k == "hospital" ? 0 : k == "police" || k == "jail" ? 1 : k == "tower" ? 2
                         : k == "depot" || k == "stadium"                    ? 3
                         : k == "church" || k == "station"                   ? 4
                                                                             : look.wall;
        bl.wallTexture = content::kCityWallTextures[wall];
        if (k == "tower" || k == "hospital")
            bl.roofEdge = 0.5f;
        content::CityBuildingLook blank = bl;
        blank.door = -1;
        std::vector<std::pair<content::CityBuilding, content::CityBuildingLook>> made;
        if (k == "jail" && place.width >= 3 && place.depth >= 3)
        {
            // The compound: the base's own walls round it, the block of
            // cells inside them, its door toward the gate.
            content::CityBuilding inner = b;
            const float yard = city.cell * 0.8f;
            for (int i = 0; i < 2; ++i)
            {
                inner.lo[i] += yard;
                inner.hi[i] -= yard;
            }
            made.push_back({inner, bl});
        }
        else
            made.push_back({b, bl});
        if (k == "church" || k == "station")
        {
            // A bell or clock tower at the back corner, twice the height.
            content::CityBuilding spire = b;
            const float w = city.cell * 0.9f;
            const bool back = side == 0;
            spire.lo[1] = back ? b.hi[1] - w : b.lo[1];
            spire.hi[1] = back ? b.hi[1] : b.lo[1] + w;
            spire.hi[0] = b.lo[0] + w;
            spire.hi[2] = b.lo[2] + 2.2f * city.cell * place.height;
            made.push_back({spire, blank});
        }
        if (k == "stadium")
        {
            // The stands' roofs over each long side, higher than the pitch's
            // walls.
            for (int i = 0; i < 2; ++i)
            {
                content::CityBuilding stand = b;
                const float d = city.cell * 0.8f;
                if (i == 0)
                    stand.hi[1] = b.lo[1] + d;
                else
                    stand.lo[1] = b.hi[1] - d;
                stand.hi[2] = b.hi[2] + city.cell * 0.8f;
                made.push_back({stand, blank});
            }
        }
        for (const auto& m : made)
        {
            content::CityPartLayout& in = partOf(c0, r0);
            in.looks.resize(in.buildings.size());
            in.buildings.push_back(m.first);
            in.looks.push_back(m.second);
        }
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
        {
            if (!isBase(c, r))
                continue;
            const CityDistrictLook& look = districtLook(city, c, r);
            const int block = look.block;
            int c1 = c;
            while (c1 + 1 < cols && isBase(c1 + 1, r))
                ++c1;
            int r1 = r;
            for (bool whole = true; whole && r1 + 1 < rows;)
            {
                for (int cc = c; cc <= c1 && whole; ++cc)
                    whole = isBase(cc, r1 + 1);
                if (whole)
                    ++r1;
            }
            for (int rr = r; rr <= r1; ++rr)
                for (int cc = c; cc <= c1; ++cc)
                    taken[static_cast<std::size_t>(rr * cols + cc)] = true;
            for (int br = r; br <= r1; br += block)
                for (int bc = c; bc <= c1; bc += block)
                {
                    const int ec = std::min(bc + block - 1, c1), er = std::min(br + block - 1, r1);
                    float base = 0;
                    for (int rr = br; rr <= er + 1; ++rr)
                        for (int cc = bc; cc <= ec + 1; ++cc)
                            base = std::max(base, cornerLevel(cc, rr));
                    content::CityBuilding b;
                    b.lo[0] = city.originX + static_cast<float>(bc) * city.cell + inset;
                    b.lo[1] = city.originY + static_cast<float>(br) * city.cell + inset;
                    b.lo[2] = ground.origin[2] + base;
                    b.hi[0] = city.originX + static_cast<float>(ec + 1) * city.cell - inset;
                    b.hi[1] = city.originY + static_cast<float>(er + 1) * city.cell - inset;
                    b.hi[2] = b.lo[2] + city.cell * (look.lowest + (look.tallest - look.lowest) * dice.unit());
                    b.sign = dice.unit() < 0.4f;
                    content::CityBuildingLook bl;
                    bl.wallTexture = content::kCityWallTextures[look.wall];
                    bl.roofEdge = look.roofEdge;
                    content::CityPartLayout& in = partOf(bc, br);
                    in.looks.resize(in.buildings.size());
                    in.buildings.push_back(b);
                    in.looks.push_back(bl);
                }
        }

    for (const CityModelAt& placed : cityModels(city, ground))
        partOf(placed.c, placed.r).models.push_back(placed.model);
    return true;
}

std::vector<CityMetatype> cityMetatypes()
{
    // Kinds: 3 vehicle, 4 weapon, 5 character, 6 checkpoint, 9 spawn
    // point, 10 marker, 12 rocket, 13 shop, 14 path, 15 pickup (by id once
    // written). The cars (kind 3) are cars.txt's, before the scene camera
    // (the highest metatype, last).
    std::vector<CityMetatype> types = {
        {0, 4, "weapon_rifle"},        {1, 15, "pickup_rifle"},
        {6, 15, "pickup_armour"},      {8, 4, "weapon_pistol"},      {9, 15, "pickup_pistol"},
        {11, 4, "weapon_camera"},      {16, 15, "pickup_cash"},      {22, 6, "checkpoint_depot"},
        {23, 6, "checkpoint_goal"},    {24, 6, "checkpoint_hospital"}, {26, 6, "checkpoint_tutorial"},
        {27, 6, "checkpoint_fare"},
        {41, 4, "weapon_pistols"},     {42, 4, "weapon_smgs"},       {48, 5, "ped_cop"},
        {50, 4, "weapon_fists"},       {54, 5, "ped_054"},           {55, 5, "ped_055"},
        {56, 5, "ped_056"},            {57, 5, "ped_057"},           {58, 5, "ped_058"},
        {59, 5, "ped_059"},            {60, 5, "ped_060"},           {63, 5, "ped_063"},
        {64, 5, "ped_064"},            {69, 15, "pickup_health"},    {95, 5, "ped_095"},
        {96, 5, "ped_096"},            {104, 5, "ped_driver"},       {107, 5, "ped_107"},
        {108, 5, "ped_108"},           {114, 15, "pickup_badge"},
        {123, 4, "weapon_launcher"},   {124, 15, "pickup_launcher"}, {125, 10, "marker_respawn"},
        {126, 12, "rocket"},           {128, 4, "weapon_shotgun"},   {129, 15, "pickup_shotgun"},
        {130, 4, "weapon_sniper"},     {131, 15, "pickup_sniper"},
        {155, 4, "weapon_smg"},        {156, 15, "pickup_smg"},      {161, 5, "ped_guard"},
        {166, 5, "ped_166"},           {167, 5, "ped_167"},          {168, 5, "ped_168"},
        {170, 14, "path"},             {171, 10, "marker_home"},      {31, 13, "shop_rental"},
        {32, 13, "shop_repair"},       {33, 13, "shop_weapons"},      {180, 9, "spawn_ped"},
        {181, 9, "spawn_traffic"},     {182, 9, "spawn_parked"},
    };
    for (const CityCar& car : cityTables().cars)
        types.push_back({car.metatype, 3, car.name});
    types.push_back({SCENE_CAMERA_METATYPE, 7, "camera_scene"});
    return types;
}

int cityVehicleKind(int metatype)
{
    const CityCar* car = cityCar(metatype);
    return car ? car->kind : 0;
}

int cityVehicleNameText(int metatype)
{
    // Each car a name of its own; the stolen-cars statistic tells them
    // apart by it (its id less 12335). 12340 is "Car".
    const CityCar* car = cityCar(metatype);
    return car ? car->nameText : 12340;
}

content::VehicleDesc cityCarRecord(const std::string& name, int metatype, std::int32_t flags)
{
    content::VehicleDesc d = content::carRecord(name, std::string("./") + cityCarScene(metatype), flags);
    d.vehicleKind = cityVehicleKind(metatype);
    d.nameText = cityVehicleNameText(metatype);
    if (const CityCar* car = cityCar(metatype))
    {
        d.topSpeed = car->topSpeed;
        d.mass = static_cast<std::uint32_t>(car->mass);
        d.enginePower = car->enginePower;
        d.brakePower = car->brakePower;
        d.reversePower = car->reversePower;
        d.rollingDrag = car->rollingDrag;
        d.gearProfile = car->gearProfile;
        d.engineSound = car->engineSound;
        d.grip = car->grip;
        d.steeringFactor = car->steeringFactor;
        d.steeringSpeedReduction = car->steeringSpeedReduction;
        d.maximumSteeringAngle = car->maximumSteeringAngle;
        d.springStiffness = car->springStiffness;
        d.springDamping = car->springDamping;
        d.maximumCompression = car->maximumCompression;
        d.maximumExtension = car->maximumExtension;
        d.health = car->health;
        d.maximumHealth = car->health;
        d.damageFactor = car->damageFactor;
        d.repairPrice = car->repairPrice;
    }
    return d;
}

int cityPickupKind(int metatype)
{
    // Where the scripts place each kind (0 cash ... 9 the sniper rifle).
    for (const PickupKind& k : cityTables().pickupKinds)
        if (k.metatype == metatype)
            return k.kind;
    return -1;
}

int cityPickupValue(int kind)
{
    for (const PickupKind& k : cityTables().pickupKinds)
        if (k.kind == kind)
            return k.value;
    return 0;
}

const std::vector<CityPickup>& cityPickups()
{
    return cityTables().pickups;
}

const std::vector<CityPedestrian>& cityPedestrians()
{
    // On the sidewalks of the first street's blocks (rows 3 and 6 of the
    // map, ground level 1), east of the pickups; the guard keeps the
    // corner of row 0 by the second street.
    static const std::vector<CityPedestrian> pedestrians = {
        {"ped_054_01", -1800, -3000}, {"ped_055_01", -1000, -3000}, {"ped_095_01", -200, -3000},
        {"ped_096_01", 600, -3000},   {"ped_107_01", -1400, -1800}, {"ped_108_01", 200, -1800},
        {"ped_guard_01", 1400, -4200},
    };
    return pedestrians;
}

const std::vector<CityPoliceStation>& cityPoliceStations()
{
    // Downtown's station (places.txt: columns 113 to 116, rows 29 and 30,
    // its door south onto the sidewalk of row 28). The street before it
    // has its westbound lane in row 26 and its eastbound one in row 27,
    // the one behind it rows 38 and 39; the avenues west and east of it
    // columns 108 and 109, 120 and 121 (northbound first).
    const auto x = [](float c) { return kCityOriginX + kCityCell * (c + 0.5f); };
    const auto y = [](float r) { return kCityOriginY + kCityCell * (r + 0.5f); };
    static const std::vector<CityPoliceStation> stations = {{
        "ped_cop_beat_01",
        "path_beat_01",
        {{x(110), y(28)}, {x(114), y(28)}},
        "car_police_patrol_01",
        "ped_cop_patrol_01",
        "path_patrol_01",
        {{x(109), y(27)}, {x(120), y(27)}, {x(120), y(38)}, {x(109), y(38)}},
        "car_police_station_01",
        "ped_cop_station_01",
        {x(117), y(28)},
        "ped_058_rough_01",
        "path_rough_01",
        {{x(111), y(25)}, {x(115), y(25)}},
    }};
    return stations;
}

namespace
{

// The character record of a character metatype: the police and the guard
// wear the uniform and carry a pistol; the others are civilians with a
// little money.
content::NpcDesc cityCharacter(const CityMetatype& m)
{
    const bool police = m.id == 48;
    const bool guard = m.id == 161;
    content::NpcDesc d = content::characterNpcDesc(
        m.name, cityCharacterScene(m.id), police ? 3 : guard ? 5 : 0,
        guard ? 2 : 0);
    // Pooled and attackable; the objects files enable and show them.
    d.head.flags = 0x204;
    d.values[2] = police || guard ? 0 : 20;
    d.values[9] = guard ? 1500 * 1500 : 1000 * 1000;
    d.values[10] = police || guard ? 1 : 0;
    return d;
}

} // namespace

content::WeaponDesc cityWeapon(const CityMetatype& m)
{
    int type = 0;
    for (int t = 0; t < WeaponManager::WEAPONS; ++t)
        if (WeaponManager::kWeaponMetatype[t] == m.id)
            type = t;
    struct Kind
    {
        std::int32_t ammo, clip, range, cone, damage, rate;
    };
    static const Kind kinds[WeaponManager::WEAPONS] = {
        {6, 1, 100, 60, 10, 2},    {0, 12, 3000, 30, 20, 4},  {0, 24, 3000, 30, 20, 6}, {1, 30, 4000, 20, 25, 8},
        {2, 8, 1500, 45, 60, 1},   {3, 30, 2500, 35, 15, 10}, {3, 60, 2500, 35, 15, 10}, {4, 1, 5000, 20, 0, 1},
        {5, 5, 10000, 5, 100, 1},  {6, 10, 3000, 30, 0, 1}};
    content::WeaponDesc d = content::characterWeaponDesc(m.name, type);
    const Kind& k = kinds[type];
    d.ammoType = k.ammo;
    d.clipSize = k.clip;
    d.range = k.range;
    d.cone = k.cone;
    d.damage = k.damage;
    d.shootFrequency = k.rate;
    d.dryShootFrequency = 2;
    return d;
}

bool writeObjectTypes(const std::string& folder)
{
    using content::ObjectRecordWriter;
    std::vector<ObjectRecordWriter::Sized> records;
    std::vector<CityMetatype> byId = cityMetatypes();
    std::sort(byId.begin(), byId.end(), [](const CityMetatype& a, const CityMetatype& b) { return a.id < b.id; });
    for (const CityMetatype& m : byId)
    {
        while (static_cast<int>(records.size()) < m.id)
            records.push_back({ObjectRecordWriter::placeholder()});
        content::ObjectHeadDesc head;
        head.type = m.type;
        head.name = m.name;
        // Characters, vehicles and pickups share pooled scenes.
        head.flags = (m.type == 3 || m.type == 5 || m.type == 15) ? 0x200 : 0;
        head.poolMinimum = head.flags ? 2 : 0;
        if (m.type == 15)
        {
            // The pickups, each a whole pickup record of its kind.
            content::ItemDesc item = content::pickupRecord(m.name, cityPickupKind(m.id), 0, 30000);
            item.value = cityPickupValue(item.itemKind);
            records.push_back({ObjectRecordWriter::item(item)});
            continue;
        }
        if (m.type == 5)
        {
            records.push_back({ObjectRecordWriter::npc(cityCharacter(m))});
            continue;
        }
        if (m.type == 4)
        {
            records.push_back({ObjectRecordWriter::weapon(cityWeapon(m))});
            continue;
        }
        if (m.type == 12)
        {
            records.push_back({ObjectRecordWriter::rocket(content::characterRocketDesc(m.name))});
            continue;
        }
        if (m.type == 6)
        {
            // The checkpoints, whole records: the side jobs make theirs
            // from these (fares, destinations), with the radius they are
            // reached within.
            content::CheckpointDesc c;
            c.marker.head = head;
            c.marker.head.flags = 0x200;
            c.marker.head.file = std::string("./") + kCityBeaconScene;
            c.marker.head.poolMinimum = 2;
            c.marker.head.list = 1;
            c.radius = 300;
            records.push_back({ObjectRecordWriter::checkpoint(c)});
            continue;
        }
        if (m.type == 3)
        {
            // The cars, each a whole vehicle record over the test car.
            content::VehicleDesc car = cityCarRecord(m.name, m.id, head.flags);
            car.head.poolMinimum = head.poolMinimum;
            records.push_back({ObjectRecordWriter::vehicle(car)});
            continue;
        }
        records.push_back({ObjectRecordWriter::head(head)});
    }
    const auto put = [&folder](const std::string& name, const std::string& bytes) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    };
    // The highlight effects: a ring round a person, an arrow over a car.
    const content::BcolDocument ring = cityHighlightScene(0), arrow = cityHighlightScene(1);
    const auto bytesOf = [](const content::BcolDocument& doc) {
        const std::vector<std::uint8_t> b = content::BcolBuilder::write(doc).bytes;
        return std::string(b.begin(), b.end());
    };
    return put("metatypes.gmap", ObjectRecordWriter::table(records)) &&
           put("highlight_ring.bcol", bytesOf(ring)) && put("highlight_arrow.bcol", bytesOf(arrow)) &&
           put("Highlights.array",
               ObjectRecordWriter::highlights({"./highlight_ring.bcol", "./highlight_arrow.bcol"}, {40, 41}));
}

namespace
{
int cityDoorRecords();
}

CityObjectCounts cityObjectCounts(int parts)
{
    CityObjectCounts c;
    c.parts = parts;
    c.list[0] = parts + (parts > 0 ? 2 + static_cast<int>(cityPedestrians().size()) : 0);
    int lying = 0;
    for (const CityPickup& p : cityPickups())
        lying += p.lying ? 1 : 0;
    c.list[0] += parts > 0 ? lying : 0;
    c.list[1] = parts > 0 ? 1 + static_cast<int>(cityPickups().size()) - lying +
                                static_cast<int>(cityTables().shops.size())
                          : 0;
    // The parts' depots (the delivery job's) and the tutorial's
    // checkpoint, disabled; the places' door records.
    c.list[2] = parts + (parts > 0 ? 3 + static_cast<int>(citySideJobCheckpoints().size()) + cityDoorRecords() : 0);
    c.list[2] += parts > 0 ? 1 : 0; // the scripts' scene camera
    c.list[2] += parts > 0 ? 1 : 0; // where a new game's player starts
    // The demo mission's car; its two checkpoints and the car's place,
    // disabled.
    c.list[0] += parts > 0 ? 1 : 0;
    c.list[2] += parts > 0 ? 3 : 0;
    // The story's places, all disabled until a script shows them: each
    // car and its place, each checkpoint and plain marker.
    const std::vector<StoryPlace>& places = cityTables().storyPlaces;
    for (std::size_t i = 0; i < places.size(); ++i)
    {
        const StoryPlace& p = places[i];
        if (p.kind != StoryPlace::PATH)
            c.list[2] += parts > 0 ? (p.kind == StoryPlace::CAR ? 2 : 1) : 0;
        // A path (its first waypoint's row) beside the looping one.
        else if (i == 0 || places[i - 1].kind != StoryPlace::PATH || places[i - 1].name != p.name)
            c.list[1] += parts > 0 ? 1 : 0;
    }
    // Each police station's four characters and two cars, and its three
    // paths.
    c.list[0] += parts > 0 ? 6 * static_cast<int>(cityPoliceStations().size()) : 0;
    c.list[1] += parts > 0 ? 3 * static_cast<int>(cityPoliceStations().size()) : 0;
    return c;
}

const std::vector<CitySideJobCheckpoint>& citySideJobCheckpoints()
{
    // Before the doors of the places (places.txt): the hospitals and the
    // depots, and the landmarks' fare spots.
    static std::vector<std::string> names;
    static std::vector<CitySideJobCheckpoint> checkpoints;
    static bool made = false;
    if (!made)
    {
        made = true;
        for (const CityDoor& d : cityDoors())
            if (d.kind == "hospital" || d.kind == "depot")
                names.push_back("checkpoint_" + d.place);
        std::size_t i = 0;
        for (const CityDoor& d : cityDoors())
            if (d.kind == "hospital" || d.kind == "depot")
                checkpoints.push_back({names[i++].c_str(), d.x, d.y});
    }
    return checkpoints;
}

const std::vector<CityDoor>& cityDoors()
{
    // The city's cells: 400 units from the map's corner at the origin the
    // test city's text gives (a door's spot is the middle of the sidewalk
    // cell before it, on the door's side of the building).
    static std::vector<CityDoor> doors;
    static bool made = false;
    if (!made)
    {
        made = true;
        for (const CityPlace& p : cityTables().places)
        {
            const int side = doorSide(p.door);
            const int dc = kCitySides[side].dc, dr = kCitySides[side].dr;
            const int c0 = p.col, r0 = p.row, c1 = p.col + p.width - 1, r1 = p.row + p.depth - 1;
            const int c = side >= 2 ? (dc < 0 ? c0 - 1 : c1 + 1) : (c0 + c1) / 2;
            const int r = side < 2 ? (dr < 0 ? r0 - 1 : r1 + 1) : (r0 + r1) / 2;
            CityDoor d;
            d.place = p.name;
            d.kind = p.kind;
            d.x = kCityOriginX + kCityCell * (static_cast<float>(c) + 0.5f);
            d.y = kCityOriginY + kCityCell * (static_cast<float>(r) + 0.5f);
            // The doorway in the middle of its wall, on the cell's edge.
            d.doorX = d.x - (side >= 2 ? static_cast<float>(dc) * kCityCell * 0.5f : 0.0f);
            d.doorY = d.y - (side < 2 ? static_cast<float>(dr) * kCityCell * 0.5f : 0.0f);
            if (side < 2 && (c1 - c0) % 2 == 1)
            {
                d.x += kCityCell * 0.5f;
                d.doorX += kCityCell * 0.5f;
            }
            if (side >= 2 && (r1 - r0) % 2 == 1)
            {
                d.y += kCityCell * 0.5f;
                d.doorY += kCityCell * 0.5f;
            }
            doors.push_back(d);
        }
    }
    return doors;
}

const std::vector<CitySpawn>& cityStreetSpawns()
{
    // Along every street, so that wherever the player stands some points
    // lie in the ring ahead of the camera where spawning happens (2000 to
    // 3000 units out). A spawn's rotation of 0 faces -y. The streets: rows
    // 4 (westbound, cars facing -x, 90 degrees) and 5 (eastbound, -90) and
    // rows 14 and 15 likewise; the avenues: columns 8 and 20 (northbound,
    // +y, 180 degrees) and 9 and 21 (southbound, 0). Their sidewalks: rows
    // 3, 6, 13 and 16, columns 7, 10, 19 and 22.
    static const std::vector<CitySpawn> spawns = [] {
        const auto x = [](float c) { return -6400.0f + 400.0f * c; };
        const auto y = [](float r) { return -4400.0f + 400.0f * r; };
        std::vector<CitySpawn> all;
        const auto add = [&all](const char* what, int kind, float px, float py, int degrees) {
            char name[40];
            std::snprintf(name, sizeof name, "spawn_%s_%02d", what, static_cast<int>(all.size()) + 1);
            all.push_back({name, kind, px, py, degrees});
        };
        for (int row : {3, 6, 13, 16})
            for (int col : {2, 5, 13, 16, 25, 28})
                add("ped", 5, x(static_cast<float>(col) + 0.5f), y(static_cast<float>(row) + 0.5f), 0);
        for (int col : {7, 10, 19, 22})
            for (int row : {1, 8, 11, 18, 20})
                add("ped", 5, x(static_cast<float>(col) + 0.5f), y(static_cast<float>(row) + 0.5f), 0);
        for (int row : {4, 14})
            for (int col : {1, 5, 13, 17, 25, 29})
            {
                add("traffic", 3, x(static_cast<float>(col) + 0.5f), y(static_cast<float>(row) + 0.5f), 90);
                add("traffic", 3, x(static_cast<float>(col + 1) + 0.5f), y(static_cast<float>(row + 1) + 0.5f), -90);
            }
        // (The eastern avenue ends at the second street. No car starts on
        // the western avenue south of the first street, where a new game's
        // player stands and crosses it on foot at once.)
        for (int col : {8, 20})
            for (int row : {1, 11, 19})
            {
                if ((col == 20 && row > 14) || (col == 8 && row == 1))
                    continue;
                add("traffic", 3, x(static_cast<float>(col) + 0.5f), y(static_cast<float>(row) + 0.5f), 180);
                add("traffic", 3, x(static_cast<float>(col + 1) + 0.5f), y(static_cast<float>(row + 1) + 0.5f), 0);
            }
        add("parked", 11, x(12.5f), y(4.5f), 90);
        add("parked", 11, x(26.5f), y(5.5f), -90);
        add("parked", 11, x(3.5f), y(15.5f), -90);
        add("parked", 11, x(15.5f), y(14.5f), 90);
        // The districts round the first block (the test city's grid of
        // avenues and streets, columns and rows from the map's corner 34
        // columns west of the block's): a car in each lane and a walker
        // on the sidewalk beside it half-way between the crossings, the
        // first block's own and the bridges left out.
        const auto gx = [](float c) { return kCityOriginX + kCityCell * c; };
        const auto gy = [](float r) { return kCityOriginY + kCityCell * r; };
        const auto inBlock = [](int c, int r) { return c >= 34 && c <= 65 && r <= 21; };
        for (int row : {1, 4, 14, 26, 38, 50, 62, 74, 86, 96})
            for (int col : {6, 18, 37, 48, 62, 78, 90, 102, 114, 126, 139})
            {
                if (inBlock(col, row) || (row == 1 && col < 72) || (row == 26 && col > 55 && col < 72) ||
                    (row == 1 && col > 13 && col < 72))
                    continue;
                add("traffic", 3, gx(static_cast<float>(col) + 0.5f), gy(static_cast<float>(row) + 0.5f), 90);
                add("traffic", 3, gx(static_cast<float>(col + 1) + 0.5f), gy(static_cast<float>(row + 1) + 0.5f),
                    -90);
                // (Through the park, the street has no sidewalk: the
                // walker waits at the park's eastern end.)
                const bool park = col == 62 && (row == 62 || row == 74);
                add("ped", 5, gx(static_cast<float>(park ? 70 : col + 3) + 0.5f),
                    gy(static_cast<float>(row - 1) + 0.5f), 0);
            }
        for (int col : {1, 12, 22, 42, 54, 72, 84, 96, 108, 120, 132, 146})
            for (int row : {9, 20, 32, 56, 68, 80, 91})
            {
                if (inBlock(col, row) || (col == 22 && row < 50) || (col == 54 && row < 37 && row > 21))
                    continue;
                add("traffic", 3, gx(static_cast<float>(col) + 0.5f), gy(static_cast<float>(row) + 0.5f), 180);
                add("traffic", 3, gx(static_cast<float>(col + 1) + 0.5f), gy(static_cast<float>(row + 1) + 0.5f), 0);
                add("ped", 5, gx(static_cast<float>(col - 1) + 0.5f), gy(static_cast<float>(row + 3) + 0.5f), 0);
            }
        return all;
    }();
    return spawns;
}

bool cityTriangleAt(const content::NavMeshDesc& ground, const content::NavMeshBuilder& navigation, float x,
                    float y, std::uint16_t& set, std::uint16_t& firstIndex)
{
    // The ground's vertices stand relative to its origin.
    x -= ground.origin[0];
    y -= ground.origin[1];
    for (std::size_t i = 0; i < ground.triangles.size(); ++i)
    {
        const auto& t = ground.triangles[i];
        const content::NavVertex& a = ground.vertices[t.v[0]];
        const content::NavVertex& b = ground.vertices[t.v[1]];
        const content::NavVertex& c = ground.vertices[t.v[2]];
        const auto side = [x, y](const content::NavVertex& p, const content::NavVertex& q) {
            return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
        };
        const float d0 = side(a, b), d1 = side(b, c), d2 = side(c, a);
        const bool anyBelow = d0 < 0 || d1 < 0 || d2 < 0, anyAbove = d0 > 0 || d1 > 0 || d2 > 0;
        if (anyBelow && anyAbove)
            continue;
        set = navigation.place(i).first;
        firstIndex = navigation.place(i).second;
        return true;
    }
    return false;
}

// Moves at (x, y) to the middle of the sidewalk triangle nearest it, on
// its ground; leaves it where there is no sidewalk.
void nearestSidewalk(const content::NavMeshDesc& ground, float at[3])
{
    float best = -1;
    float found[3] = {at[0], at[1], at[2]};
    for (const content::NavTriangleDesc& t : ground.triangles)
    {
        if (t.set != content::NavSet::Sidewalk)
            continue;
        float c[3] = {0, 0, 0};
        for (std::uint16_t v : t.v)
            for (int i = 0; i < 3; ++i)
                c[i] += (i == 0 ? ground.vertices[v].x : i == 1 ? ground.vertices[v].y : ground.vertices[v].z) / 3;
        for (int i = 0; i < 3; ++i)
            c[i] += ground.origin[i];
        const float d = (c[0] - at[0]) * (c[0] - at[0]) + (c[1] - at[1]) * (c[1] - at[1]);
        if (best < 0 || d < best)
        {
            best = d;
            std::copy(c, c + 3, found);
        }
    }
    std::copy(found, found + 3, at);
}

namespace
{

using content::ObjectRecordWriter;
using CityRecords = std::vector<ObjectRecordWriter::Sized>;

content::ObjectHeadDesc objectHead(int type, const std::string& name, int flags, int list, const float at[3])
{
    content::ObjectHeadDesc h;
    h.type = type;
    h.name = name;
    h.flags = flags;
    h.list = list;
    for (int i = 0; i < 3; ++i)
        h.position[i] = static_cast<std::int32_t>(std::lround(at[i]));
    return h;
}

// A checkpoint over a pooled scene (the ring, or the beacon of those a
// mission or a side job leads to).
ObjectRecordWriter::Sized pooledCheckpoint(const std::string& name, int flags, const float at[3],
                                           const std::string& file = "checkpoint_ring.bcol")
{
    content::CheckpointDesc c;
    c.marker.head = objectHead(6, name, flags | 0x200, 1, at);
    c.marker.head.file = "./" + file;
    c.marker.head.poolMinimum = 2;
    c.radius = 300;
    return ObjectRecordWriter::Sized{ObjectRecordWriter::checkpoint(c)};
}

// The respawn points' and the depot's places: the sidewalk nearest the
// part's middle (and 400 east of it): the middle itself may lie on a
// plateau walled in by its cliff, on a hill or on a kerb.
void partPlaces(const content::CityPartLayout& part, const content::NavMeshDesc* ground, float middle[3],
                float aside[3])
{
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const content::CityGroundTriangle& t : part.ground)
        for (const auto& corner : t.position)
            for (int i = 0; i < 2; ++i)
            {
                lo[i] = std::min(lo[i], corner[i]);
                hi[i] = std::max(hi[i], corner[i]);
            }
    if (part.ground.empty())
        lo[0] = lo[1] = hi[0] = hi[1] = 0;
    middle[0] = (lo[0] + hi[0]) / 2;
    middle[1] = (lo[1] + hi[1]) / 2;
    middle[2] = 100;
    aside[0] = middle[0] + 400;
    aside[1] = middle[1];
    aside[2] = 100;
    if (ground)
    {
        nearestSidewalk(*ground, middle);
        nearestSidewalk(*ground, aside);
    }
}

// The opening's scene camera, where a new game's opening puts the player
// (the first street's westbound lane, row 4, facing east into the city),
// the tutorial's and the goal's checkpoints and a looping path.
void addOpeningRecords(CityRecords& records, const float middle[3], const float aside[3])
{
    records.push_back({ObjectRecordWriter::sceneCamera(cityOpeningCamera())});
    const float start[3] = {-4200, -2600, 100};
    content::ObjectHeadDesc startHead = objectHead(10, "marker_player_start", 0, 0, start);
    startHead.rotation[2] = -90;
    records.push_back({ObjectRecordWriter::marker({startHead, 0, 0})});
    records.push_back(pooledCheckpoint("checkpoint_tutorial_01", 0, aside));
    records.push_back(pooledCheckpoint("checkpoint_goal_01", 0, middle));
    content::PathDesc loop;
    loop.head = objectHead(14, "path_loop_01", 0x3, 1, middle);
    const float r = 800;
    for (int i = 0; i <= 4; ++i)
    {
        const int k = i % 4;
        loop.values.push_back(static_cast<std::int32_t>(middle[0] + (k == 1 ? r : k == 3 ? -r : 0)));
        loop.values.push_back(static_cast<std::int32_t>(middle[1] + (k == 0 ? -r : k == 2 ? r : 0)));
        loop.values.push_back(100);
    }
    records.push_back({ObjectRecordWriter::path(loop)});
}

// The side jobs' hospitals and depots, disabled until a job shows them.
void addSideJobCheckpoints(CityRecords& records)
{
    for (const CitySideJobCheckpoint& c : citySideJobCheckpoints())
    {
        const float at[3] = {c.x, c.y, 100};
        records.push_back(pooledCheckpoint(c.name, 0, at, kCityBeaconScene));
    }
}

// At the places' doors: where the dead and the arrested wake (the
// hospitals' and the police stations', disabled in list 2 where the
// respawn looks for them) and the fare spots before the landmarks.
void addDoorRecords(CityRecords& records, const content::NavMeshDesc* ground)
{
    for (const CityDoor& d : cityDoors())
    {
        float at[3] = {d.x, d.y, 100};
        if (ground)
        {
            // On the ground's height there.
            float probe[3] = {d.x, d.y, 100};
            nearestSidewalk(*ground, probe);
            at[2] = probe[2];
        }
        if (d.kind == "hospital" || d.kind == "police")
        {
            content::ObjectHeadDesc head = objectHead(10, "marker_respawn_" + d.place, 0, 0, at);
            // Facing away from the door, into the street.
            head.rotation[2] = d.doorY < d.y ? 0 : d.doorY > d.y ? 180 : d.doorX < d.x ? -90 : 90;
            records.push_back({ObjectRecordWriter::marker({head, 0, 0})});
        }
        else if (d.kind == "tower" || d.kind == "stadium" || d.kind == "church" || d.kind == "station")
            records.push_back(pooledCheckpoint("checkpoint_fare_" + d.place, 0, at, kCityBeaconScene));
    }
}

int cityDoorRecords()
{
    int n = 0;
    for (const CityDoor& d : cityDoors())
        n += d.kind == "hospital" || d.kind == "police" || d.kind == "tower" || d.kind == "stadium" ||
                     d.kind == "church" || d.kind == "station"
                 ? 1
                 : 0;
    return n;
}

// The pickups of pickups.txt.
void addPickups(CityRecords& records)
{
    for (const CityPickup& p : cityPickups())
    {
        content::ItemDesc item = content::pickupRecord(p.name, p.kind, cityPickupValue(p.kind), 30000,
                                                               p.x, p.y, 100);
        if (p.lying)
            item.marker.head.list = 0; // in the world from the start
        records.push_back({ObjectRecordWriter::item(item)});
    }
}

// The pedestrians, enabled and shown, and the guard's home.
void addPedestrians(CityRecords& records)
{
    for (const CityPedestrian& walker : cityPedestrians())
    {
        const float at[3] = {walker.x, walker.y, 100};
        CityMetatype type{0, 5, walker.name};
        for (const CityMetatype& m : cityMetatypes())
            if (std::string(walker.name).compare(0, std::string(m.name).size(), m.name) == 0 && m.type == 5)
                type = m;
        content::NpcDesc d = cityCharacter(type);
        // Each with a model of its own, so that it stands where it
        // is placed.
        const std::string model = d.head.file;
        d.head = objectHead(5, walker.name, 0x7, 0, at);
        d.head.file = model;
        records.push_back({ObjectRecordWriter::npc(d)});
        if (type.id == 161)
            records.push_back({ObjectRecordWriter::marker({objectHead(10, "marker_home_guard_01", 0, 0, at), 0, 0})});
    }
}

// The shops of shops.txt.
void addShops(CityRecords& records)
{
    for (const CityShop& s : cityTables().shops)
    {
        const float at[3] = {s.x, s.y, 100};
        content::CheckpointDesc shop;
        // Over the ring's pooled scene: a shop without a scene, once
        // shown, is never updated by the frame, so never becomes the
        // player's closest and its button never shows. The ring marks its
        // door: the button shows within it.
        shop.marker.head = objectHead(13, s.name, 0x1 | 0x200, 1, at);
        shop.marker.head.file = "./checkpoint_ring.bcol";
        shop.marker.head.poolMinimum = 2;
        shop.marker.head.icon = kCityIconShop;
        shop.radius = s.radius;
        records.push_back({ObjectRecordWriter::checkpoint(shop)});
    }
}

// The street's spawn points, on the triangles under them; false when one
// stands on none.
bool addStreetSpawns(CityRecords& records, const content::NavMeshDesc& ground,
                     const content::NavMeshBuilder& navigation)
{
    for (const CitySpawn& sp : cityStreetSpawns())
    {
        content::SpawnPointDesc d;
        const float at[3] = {sp.x, sp.y, 100};
        d.head = objectHead(9, sp.name, 0x3, 0, at);
        d.head.rotation[2] = sp.degrees;
        std::uint16_t set = 0, index = 0;
        if (!cityTriangleAt(ground, navigation, sp.x, sp.y, set, index))
            return false;
        d.triangleSet = set;
        d.triangleIndex = index;
        d.spawnKind = sp.kind;
        // The police (48 on foot, 38 by car) spawn only while the
        // player is wanted; listed, their pools are made. The traffic is
        // sedans, sports cars and taxis (the van is the rental's).
        if (sp.kind == 5)
            d.metatypes = {54, 55, 56, 107, 108, 48};
        else if (sp.kind == 3)
            d.metatypes = {3, 112, 153, 38};
        else
            d.metatypes = {5, 112, 153};
        records.push_back({ObjectRecordWriter::spawnPoint(d)});
    }
    return true;
}

// Two taxis parked in the first street's eastbound lane (row 5, cells 1
// and 4, ground level 100), facing +x, the second across from the
// player's start in cell 5 of row 4. (Parked on his start, it pushed him
// against the kerb's tree, where the stick could not free him; in his
// lane, they barred a walk west.)
void addParkedTaxis(CityRecords& records)
{
    for (int k = 0; k < 2; ++k)
    {
        const float at[3] = {-6400.0f + 400.0f * (k ? 4.5f : 1.5f), -4400.0f + 400.0f * 5.5f, 100};
        content::VehicleDesc car = cityCarRecord("car_taxi_parked_0" + std::to_string(k + 1), 153, 0x3);
        car.head = objectHead(3, car.head.name, 0x3, 0, at);
        car.head.file = std::string("./") + cityCarScene(153);
        car.head.entryRange = 300;
        car.head.rotation[2] = -90;
        car.vehicleKind = 6;
        records.push_back({ObjectRecordWriter::vehicle(car)});
    }
}

// A parked car (the kind no traffic controller drives) of the metatype,
// turned by rotation from the model's -y, and the marker of its place on
// the triangle under it, which a script puts it back on.
void addParkedCar(CityRecords& records, const std::string& name, int metatype, std::int32_t flags,
                  std::int32_t rotation, const std::string& placeName, const float at[3],
                  const content::NavMeshDesc* ground, const content::NavMeshBuilder* navigation)
{
    content::VehicleDesc car = cityCarRecord(name, metatype, flags);
    car.head = objectHead(3, name, flags, 0, at);
    car.head.file = std::string("./") + cityCarScene(metatype);
    car.head.entryRange = 300;
    car.head.rotation[2] = rotation;
    car.vehicleKind = 6;
    records.push_back({ObjectRecordWriter::vehicle(car)});
    content::MarkerDesc place{objectHead(10, placeName, 0, 0, at), 0, 0};
    place.head.rotation[2] = rotation;
    std::uint16_t set = 0, index = 0;
    if (ground && navigation && cityTriangleAt(*ground, *navigation, at[0], at[1], set, index))
    {
        place.triangleSet = set;
        place.triangleIndex = index;
    }
    records.push_back({ObjectRecordWriter::marker(place)});
}

// The demo mission's marker, car and goal (the script's names). The
// checkpoints take any wanted level (bounds -1) and wait, disabled, for
// the script to show them.
void addDemoMission(CityRecords& records, const content::NavMeshDesc* ground,
                    const content::NavMeshBuilder* navigation)
{
    const DemoMissionPlaces& demo = demoMissionPlaces();
    for (int k = 0; k < 2; ++k)
    {
        const float at[3] = {k ? demo.goalX : demo.markerX, k ? demo.goalY : demo.markerY, 100};
        content::CheckpointDesc c;
        c.marker.head = objectHead(6, k ? demo.goal : demo.marker, 0x200, 1, at);
        c.marker.head.file = std::string("./") + kCityBeaconScene;
        c.marker.head.poolMinimum = 2;
        c.marker.head.icon = k ? kCityIconGoal : kCityIconStart;
        // The goal reaches across its street (both lanes), the marker over
        // a walker's few steps.
        c.radius = k ? 400 : 300;
        c.storedValue0 = -1;
        c.storedValue1 = -1;
        records.push_back({ObjectRecordWriter::checkpoint(c)});
    }
    {
        // Parked (the kind no traffic controller drives) facing
        // north (a turn of 180 from the model's -y), on its own
        // place: a marker on the triangle under
        // it, which the script puts it back on.
        const float at[3] = {demo.carX, demo.carY, 100};
        addParkedCar(records, demo.car, 112, 0x3, 180, demo.carPlace, at, ground, navigation);
    }
}

// The story's places (story-places.txt), all disabled until a script
// shows them: each plain marker, each checkpoint a mission starts at or
// leads to (taking any wanted level), and each parked car with the marker
// of its place on the triangle under it.
void addStoryPlaces(CityRecords& records, const content::NavMeshDesc* ground,
                    const content::NavMeshBuilder* navigation)
{
    const std::vector<StoryPlace>& places = cityTables().storyPlaces;
    for (std::size_t i = 0; i < places.size(); ++i)
    {
        const StoryPlace& p = places[i];
        const float at[3] = {p.x, p.y, 100};
        if (p.kind == StoryPlace::PATH)
        {
            // The rows of the name from here are its waypoints; the path
            // stands at its first.
            if (i > 0 && places[i - 1].kind == StoryPlace::PATH && places[i - 1].name == p.name)
                continue;
            content::PathDesc path;
            path.head = objectHead(14, p.name, 0x3, 1, at);
            for (std::size_t k = i; k < places.size() && places[k].kind == StoryPlace::PATH && places[k].name == p.name;
                 ++k)
            {
                path.values.push_back(static_cast<std::int32_t>(std::lround(places[k].x)));
                path.values.push_back(static_cast<std::int32_t>(std::lround(places[k].y)));
                path.values.push_back(100);
            }
            records.push_back({ObjectRecordWriter::path(path)});
            continue;
        }
        if (p.kind == StoryPlace::MARKER)
        {
            records.push_back({ObjectRecordWriter::marker({objectHead(10, p.name, 0, 0, at), 0, 0})});
            continue;
        }
        if (p.kind == StoryPlace::NPC)
        {
            // Scripted (AI kind 6): no street controller takes him over
            // when a script brings him in.
            CityMetatype type{p.metatype, 5, p.name};
            for (const CityMetatype& m : cityMetatypes())
                if (m.id == p.metatype)
                    type = m;
            content::NpcDesc d = content::characterNpcDesc(type.name, cityCharacterScene(type.id), 6, 0);
            d.head.flags = 0x204;
            const std::string model = d.head.file;
            d.head = objectHead(5, p.name, 0x4, 0, at);
            d.head.file = model;
            records.push_back({ObjectRecordWriter::npc(d)});
            continue;
        }
        if (p.kind != StoryPlace::CAR)
        {
            content::CheckpointDesc c;
            c.marker.head = objectHead(6, p.name, 0x200, 1, at);
            c.marker.head.file = std::string("./") + kCityBeaconScene;
            c.marker.head.poolMinimum = 2;
            c.marker.head.icon = p.kind == StoryPlace::GOAL ? kCityIconGoal : kCityIconStart;
            c.radius = p.radius;
            c.storedValue0 = -1;
            c.storedValue1 = -1;
            records.push_back({ObjectRecordWriter::checkpoint(c)});
            continue;
        }
        // The models face -y: a car facing north turns by 180.
        float rotation = std::fmod(p.heading + 180.0f, 360.0f);
        if (rotation > 180.0f)
            rotation -= 360.0f;
        // Out of the world (disabled) until its mission's script places
        // it: parked earlier, it would stand in the lanes of the missions
        // before.
        addParkedCar(records, p.name, p.metatype, 0, static_cast<std::int32_t>(std::lround(rotation)), p.place, at,
                     ground, navigation);
    }
}

// The downtown station's police, placed (their controllers and paths come
// from the patrols' script): an officer walking the sidewalk before the
// station's door, a patrol car with its driver circling the station's
// block on the lanes nearest it (anticlockwise, so that every turn is a
// left one from the near lane), a police car parked on the sidewalk east
// of the door with an officer at its wheel, and a rough type who walks
// the sidewalk across the street and hits back. Far from the first
// block, where the story and the other errands keep the player.
void addPolice(CityRecords& records)
{
    const auto character = [&records](const std::string& name, int metatype, int ai, float x, float y) {
        CityMetatype type{metatype, 5, name.c_str()};
        for (const CityMetatype& m : cityMetatypes())
            if (m.id == metatype)
                type = m;
        content::NpcDesc d = cityCharacter(type);
        const std::string model = d.head.file;
        const float at[3] = {x, y, 100};
        d.head = objectHead(5, name, 0x7, 0, at);
        d.head.file = model;
        d.values[0] = ai;
        records.push_back({ObjectRecordWriter::npc(d)});
    };
    const auto path = [&records](const std::string& name, const std::vector<std::array<float, 2>>& points) {
        const float at[3] = {points[0][0], points[0][1], 100};
        content::PathDesc d;
        d.head = objectHead(14, name, 0x3, 1, at);
        for (const auto& p : points)
        {
            d.values.push_back(static_cast<std::int32_t>(p[0]));
            d.values.push_back(static_cast<std::int32_t>(p[1]));
            d.values.push_back(100);
        }
        records.push_back({ObjectRecordWriter::path(d)});
    };
    const auto car = [&records](const std::string& name, float x, float y, std::int32_t rotation) {
        const float at[3] = {x, y, 100};
        content::VehicleDesc d = cityCarRecord(name, 38, 0x3);
        d.head = objectHead(3, name, 0x3, 0, at);
        d.head.file = std::string("./") + cityCarScene(38);
        d.head.entryRange = 300;
        d.head.rotation[2] = rotation;
        d.vehicleKind = 3;
        records.push_back({ObjectRecordWriter::vehicle(d)});
    };
    for (const CityPoliceStation& s : cityPoliceStations())
    {
        // The station's sidewalk (the door's row), the near lanes round
        // its block: the eastbound lane of the street before it, the
        // northbound lane of the avenue east of it, the westbound lane
        // of the street behind it and the southbound lane of the avenue
        // west of it.
        character(s.officer, 48, 3, s.beat[0][0], s.beat[0][1]);
        path(s.beatPath, {s.beat[0], s.beat[1]});
        character(s.patrolDriver, 48, 3, s.loop[0][0], s.loop[0][1]);
        car(s.patrolCar, s.loop[0][0], s.loop[0][1], -90);
        path(s.loopPath, {s.loop[0], s.loop[1], s.loop[2], s.loop[3]});
        character(s.parkedDriver, 48, 3, s.parked[0], s.parked[1]);
        car(s.parkedCar, s.parked[0], s.parked[1], -90);
        character(s.rough, 58, 1, s.roughWalk[0][0], s.roughWalk[0][1]);
        path(s.roughPath, {s.roughWalk[0], s.roughWalk[1]});
    }
}

} // namespace

bool writeCityObjects(const std::string& folder, const std::vector<content::CityPartLayout>& parts,
                      const content::NavMeshDesc* ground, const content::NavMeshBuilder* navigation)
{
    using content::DataTableWriter;
    const auto put = [&folder](const std::string& name, const std::string& bytes) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    };
    // The checkpoints' ring and the beacon of those a mission or a side job
    // leads to, pooled.
    const std::vector<std::uint8_t> ringBytes = content::BcolBuilder::write(cityCheckpointScene(false)).bytes;
    const std::vector<std::uint8_t> beaconBytes = content::BcolBuilder::write(cityCheckpointScene(true)).bytes;
    if (!put("checkpoint_ring.bcol", std::string(ringBytes.begin(), ringBytes.end())) ||
        !put(kCityBeaconScene, std::string(beaconBytes.begin(), beaconBytes.end())))
        return false;

    std::vector<std::string> descriptors;
    for (std::size_t p = 0; p < parts.size(); ++p)
    {
        const content::CityPartLayout& part = parts[p];
        float middle[3], aside[3];
        partPlaces(part, ground, middle, aside);
        const std::string n = std::to_string(p + 1);
        CityRecords records;
        records.push_back({ObjectRecordWriter::marker({objectHead(10, "marker_respawn_b" + n, 0x3, 0, aside), 0, 0})});
        // Disabled, so that the delivery job takes it among its depots and
        // shows it when it leads there (an enabled ring glowed where
        // nothing happened).
        records.push_back(pooledCheckpoint("checkpoint_depot_" + n, 0, middle));
        if (p == 0)
        {
            addOpeningRecords(records, middle, aside);
            addSideJobCheckpoints(records);
            addDoorRecords(records, ground);
            addPickups(records);
            addPedestrians(records);
            addShops(records);
            if (ground && navigation && !addStreetSpawns(records, *ground, *navigation))
                return false;
            addParkedTaxis(records);
            addDemoMission(records, ground, navigation);
            addStoryPlaces(records, ground, navigation);
            addPolice(records);
        }
        const std::string objects = part.name + "_objects.gmap";
        if (!put(objects, ObjectRecordWriter::table(records)))
            return false;
        DataTableWriter d;
        d.i32(0).str("./" + objects).str("./" + part.name + ".bcol").str("./" + part.name + "_lo.bcol");
        d.i32(0).str("");
        descriptors.push_back("./" + part.name + ".world");
        if (!put(part.name + ".world", d.str()))
            return false;
    }
    DataTableWriter selector;
    selector.count(2).i32(1).str("desktop").i32(1).str("phone");
    DataTableWriter profiles;
    profiles.count(2);
    profiles.beginRecord().i32(0).i32(20000).str("").endRecord();
    profiles.beginRecord().i32(1).i32(12000).str("_lo").endRecord();
    return put("cityparts.array", DataTableWriter::stringArray(descriptors)) &&
           put("PhonePerformanceSelector.array", selector.str()) &&
           put("PhonePerformanceProfiles.gmap", profiles.str());
}

std::uint32_t cityMapColour(char cell)
{
    switch (cell)
    {
    case '>':
    case '<':
    case 'v':
    case '^':
    case '+':
        return 0x606060;
    case '.':
        return 0xB0B0A8;
    case '"':
        return 0x40A040;
    case '#':
        return 0x8C6448;
    case 'C':
        return 0x806040;
    case '~':
        return 0x3070D0;
    case '!':
        return 0x183880;
    default:
        return 0x202820;
    }
}

bool writeMapPictures(const std::string& text, const std::string& folder)
{
    CityText city;
    std::string error;
    if (!cityRead(text, city, error))
        return false;
    using content::TexFileBuilder;
    const auto put = [&folder](const std::string& name, const std::string& bytes) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    };
    // The city's picture over the map's world rectangle: world x from its
    // left along a row, world y from its top (the negated top) at the top
    // row down.
    const int size = MAP_PICTURE_SIZE;
    const float span = (Map::kCityRight - Map::kCityLeft) / static_cast<float>(size);
    const float spanY = (Map::kCityBottom - Map::kCityTop) / static_cast<float>(size);
    TexFileBuilder picture(TexFileBuilder::RGB565, size, size);
    static const std::vector<CityPlace> none;
    const std::vector<CityPlace>& places = city.places ? cityTables().places : none;
    for (int py = 0; py < size; ++py)
    {
        const float y = -Map::kCityTop - (static_cast<float>(py) + 0.5f) * spanY;
        const int r = static_cast<int>(std::floor((y - city.originY) / city.cell));
        for (int px = 0; px < size; ++px)
        {
            const float x = Map::kCityLeft + (static_cast<float>(px) + 0.5f) * span;
            const int c = static_cast<int>(std::floor((x - city.originX) / city.cell));
            char cell = ' ';
            if (r >= 0 && r < static_cast<int>(city.map.size()) && c >= 0 &&
                c < static_cast<int>(city.map[static_cast<std::size_t>(r)].size()))
                cell = city.map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            std::uint32_t rgb = cityMapColour(cell);
            if (cell == '#')
            {
                // The district's own shade of building, and the places in
                // their signs' colours, so that the map tells them apart.
                rgb = districtLook(city, c, r).mapColour;
                for (const CityPlace& p : places)
                    if (c >= p.col && c < p.col + p.width && r >= p.row && r < p.row + p.depth)
                    {
                        static const std::uint32_t signs[8] = {0xF0F0F0, 0x2848C0, 0xF0C828, 0xE07820,
                                                               0xC02020, 0x909498, 0xA060C8, 0x383840};
                        rgb = signs[cityPlaceSign(p.kind)];
                    }
            }
            picture.pixel(px, py, static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                          static_cast<std::uint8_t>(rgb));
        }
    }
    // The prison: a grey yard inside a dark wall 8 pixels thick.
    const int prisonSize = PRISON_PICTURE_SIZE;
    TexFileBuilder prison(TexFileBuilder::RGB565, prisonSize, prisonSize);
    for (int py = 0; py < prisonSize; ++py)
        for (int px = 0; px < prisonSize; ++px)
        {
            const bool wall = px < 8 || py < 8 || px >= prisonSize - 8 || py >= prisonSize - 8;
            prison.pixel(px, py, wall ? 0x40 : 0x98, wall ? 0x40 : 0x98, wall ? 0x48 : 0x90);
        }
    return put("minimap_map.bmp.tex", picture.build()) && put("prison_map.bmp.tex", prison.build());
}

// The HUD's bank "huds.bsprite" with its texture "huds.png", laid out as a
// landscape HUD: each control a box of its own colour with a darker rim, cut
// side by side from the picture; the digits light grey with a dark stroke,
// the wanted stars yellow, the weapon icons and radio logos each their own
// colour. The retro overlay "effect.tga" (its raw texture) is a faint
// scan-line pattern.
namespace
{

// One stroke of a control's icon: a rectangle placed in the control's box.
struct HudStroke
{
    int x, y, w, h;
    std::uint32_t rgb;
};

// The icon a player recognises on each control, drawn in strokes over its
// box: a door on the car buttons, a crosshair on the attack buttons, ridged
// pedals, the stick's ring and knob, the wheel's rim and spokes, a cart on
// the shop button, a note on the radio, the weapon in hand on the weapon
// icons (fists, then guns ever longer), arrows on the sliders.
// The radio stations' logos: frames from this one, a station each, in the
// stations' order (pop, rock, lounge).
const int kRadioLogoFrame = 150;
struct RadioLogo
{
    const char* name;
    std::uint32_t ground, ink;
};
const RadioLogo kRadioLogos[3] = {
    {"SUNNY", 0xF0A020, 0x301000}, // pop: dark on sunflower
    {"ROCK", 0x202020, 0xF03020},  // rock: red on black
    {"CHILL", 0x208890, 0xE8F8F0}, // lounge: pale on teal
};

// A station's name in block letters (three-by-five cells of 3 pixels, each
// row's run of lit cells one stroke), centred in its logo's box.
std::vector<HudStroke> radioLogoName(int station, int w, int h)
{
    static const struct
    {
        char letter;
        const char* rows[5];
    } glyphs[] = {
        {'S', {"###", "#..", "###", "..#", "###"}}, {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
        {'N', {"##.", "#.#", "#.#", "#.#", "#.#"}}, {'Y', {"#.#", "#.#", "###", ".#.", ".#."}},
        {'R', {"##.", "#.#", "##.", "#.#", "#.#"}}, {'O', {"###", "#.#", "#.#", "#.#", "###"}},
        {'C', {"###", "#..", "#..", "#..", "###"}}, {'K', {"#.#", "#.#", "##.", "#.#", "#.#"}},
        {'H', {"#.#", "#.#", "###", "#.#", "#.#"}}, {'I', {"###", ".#.", ".#.", ".#.", "###"}},
        {'L', {"#..", "#..", "#..", "#..", "###"}},
    };
    const int cell = 3, advance = 4 * cell;
    const std::string name = kRadioLogos[station].name;
    const int left = (w - static_cast<int>(name.size()) * advance + cell) / 2, top = (h - 5 * cell) / 2;
    std::vector<HudStroke> strokes;
    for (std::size_t k = 0; k < name.size(); ++k)
        for (const auto& g : glyphs)
            if (g.letter == name[k])
                for (int row = 0; row < 5; ++row)
                    for (int col = 0; col < 3;)
                    {
                        if (g.rows[row][col] != '#')
                        {
                            ++col;
                            continue;
                        }
                        int run = 1;
                        while (col + run < 3 && g.rows[row][col + run] == '#')
                            ++run;
                        strokes.push_back({left + static_cast<int>(k) * advance + col * cell, top + row * cell,
                                           run * cell, cell, kRadioLogos[station].ink});
                        col += run;
                    }
    return strokes;
}

// The side-job call button's looks: off (animation 42), and on
// (animation 43, blinking between its two frames).
const int kCallButtonOff = 139;
const int kCallButtonOn = 140;

std::vector<HudStroke> hudIcon(int frame, int w, int h)
{
    const std::uint32_t ink = 0xF0F0F0, dark = 0x101820;
    const int cx = w / 2, cy = h / 2;
    switch (frame)
    {
    case 2:
    case 98:
    case 105:
    case 174:
    {
        // A car door: its panel, its window and its handle. The buttons are
        // translucent while idle, so the icon keeps the button's strong
        // channel (a deep blue door, a pale blue window) and reads over any
        // street.
        const std::uint32_t panel = 0x102060, glass = 0x80C0FF;
        const int dw = std::max(10, w * 2 / 5), dh = std::max(12, h * 3 / 4);
        const int dx = cx - dw / 2, dy = cy - dh / 2;
        return {{dx, dy, dw, dh, panel}, {dx + 2, dy + 2, dw - 4, dh / 3, glass}, {dx + dw - 5, dy + dh / 2 + 2, 3, 2, glass}};
    }
    case 3:
    case 99:
    case 104:
    case 132:
    case 173:
    {
        // A crosshair.
        const int r = std::min(w, h) / 3;
        return {{cx - r, cy - 1, 2 * r, 3, ink}, {cx - 1, cy - r, 3, 2 * r, ink}, {cx - 2, cy - 2, 5, 5, dark}};
    }
    case 106:
    case 175:
    case 107:
    case 176:
    {
        // A pedal with its ridges: the accelerator tall and narrow, the
        // brake wide and short.
        // Dark in the button's own colour with light ridges of it, for the
        // same reason as the door.
        const bool brake = frame == 107 || frame == 176;
        const std::uint32_t body = brake ? 0x500A0A : 0x0A500A, ridge = brake ? 0xFF9090 : 0x90FF90;
        const int pw = brake ? w * 3 / 5 : w * 2 / 5, ph = brake ? h * 2 / 5 : h * 3 / 5;
        const int px = cx - pw / 2, py = cy - ph / 2;
        std::vector<HudStroke> strokes = {{px, py, pw, ph, body}};
        for (int k = 1; k <= 3; ++k)
            strokes.push_back({px + 2, py + k * ph / 4, pw - 4, 2, ridge});
        return strokes;
    }
    case 0:
    case 115:
    {
        // Round, over a clear box (box() leaves these two boxes clear): the
        // stick's base a dark disc in a light ring, the wheel a rim round
        // three spokes and a hub, each circle drawn as rows of spans.
        std::vector<HudStroke> strokes;
        const int r = std::min(w, h) / 2 - 2;
        const auto disc = [&](int outer, int inner, std::uint32_t rgb) {
            for (int y = -outer; y < outer; y += 2)
            {
                const float yc = static_cast<float>(y) + 1.0f;
                const float o2 = static_cast<float>(outer * outer) - yc * yc;
                const int xo = o2 > 0 ? static_cast<int>(std::lround(std::sqrt(o2))) : 0;
                if (xo <= 0)
                    continue;
                const float i2 = static_cast<float>(inner * inner) - yc * yc;
                const int xi = inner > 0 && i2 > 0 ? static_cast<int>(std::lround(std::sqrt(i2))) : 0;
                if (xi == 0)
                    strokes.push_back({cx - xo, cy + y, 2 * xo, 2, rgb});
                else if (xo > xi)
                {
                    strokes.push_back({cx - xo, cy + y, xo - xi, 2, rgb});
                    strokes.push_back({cx + xi, cy + y, xo - xi, 2, rgb});
                }
            }
        };
        if (frame == 0)
        {
            disc(r, 0, 0x303848);
            disc(r, r - 4, ink);
            return strokes;
        }
        const std::uint32_t rim = 0xC8C8C8, spoke = 0x909090, edge = 0x202020;
        disc(r, r - 10, edge);
        disc(r - 1, r - 9, rim);
        strokes.push_back({cx - r + 8, cy - 3, 2 * r - 16, 6, spoke});
        strokes.push_back({cx - 3, cy, 6, r - 8, spoke});
        disc(9, 0, edge);
        disc(7, 0, 0x606060);
        return strokes;
    }
    case 1:
    case 101:
    case 103:
        // A knob's grip.
        return {{cx - 4, cy - 4, 8, 8, dark}};
    case 100:
        // The throttle's track: up and down.
        return {{cx - 1, 8, 3, h - 16, ink}, {cx - 5, 8, 11, 3, ink}, {cx - 5, h - 11, 11, 3, ink}};
    case 102:
        // The steering's track: left and right.
        return {{8, cy - 1, w - 16, 3, ink}, {8, cy - 5, 3, 11, ink}, {w - 11, cy - 5, 3, 11, ink}};
    case kCallButtonOff:
    case kCallButtonOn:
    case kCallButtonOn + 1:
    {
        // The side-job call: a handset (the earpiece, the grip, the
        // mouthpiece) and a dollar sign beside it, dark on the idle
        // button, bright on the one that calls.
        const std::uint32_t c = frame == kCallButtonOff ? 0x606060 : dark;
        return {{cx - 20, cy - 12, 12, 5, c}, {cx - 20, cy - 8, 5, 16, c}, {cx - 20, cy + 7, 12, 5, c},
                {cx + 6, cy - 10, 12, 3, c},  {cx + 6, cy - 10, 3, 10, c},  {cx + 6, cy - 1, 12, 3, c},
                {cx + 15, cy - 1, 3, 10, c},  {cx + 6, cy + 7, 12, 3, c},   {cx + 11, cy - 13, 2, 26, c}};
    }
    case 111:
        // A shopping cart: the basket and two wheels.
        return {{cx - 10, cy - 8, 20, 10, ink}, {cx - 8, cy + 4, 4, 4, ink}, {cx + 4, cy + 4, 4, 4, ink}};
    case 22:
        // The minimap's north mark: an N.
        return {{2, 2, 2, 8, ink}, {w - 4, 2, 2, 8, ink}, {4, 3, 1, 2, ink}, {5, 5, 1, 2, ink}, {6, 7, 1, 2, ink}};
    case 133:
        // Leave the sight: an arrow back.
        return {{cx - 12, cy - 1, 24, 3, ink}, {cx - 12, cy - 6, 3, 13, ink}};
    case 145:
    case 147:
        // A note.
        return {{cx + 2, cy - 10, 3, 18, ink}, {cx - 4, cy + 4, 8, 6, ink}, {cx + 2, cy - 10, 8, 3, ink}};
    default:
        break;
    }
    if (frame >= kRadioLogoFrame && frame < kRadioLogoFrame + 3)
        return radioLogoName(frame - kRadioLogoFrame, w, h);
    if (frame >= 120 && frame <= 129)
    {
        // The weapon in hand: fists, then guns whose barrels grow with the
        // weapon (pistol, submachine gun, shotgun, rifles, launcher).
        const int kind = frame - 120;
        if (kind == 0)
            return {{cx - 8, cy - 6, 16, 12, ink}, {cx - 8, cy - 6, 16, 2, dark}};
        const int barrel = std::min(w - 8, 12 + 3 * kind);
        const int left = cx - barrel / 2;
        return {{left, cy - 6, barrel, 5, ink}, {left + 2, cy - 1, 6, 9, ink}, {left + barrel - 3, cy - 8, 2, 2, ink}};
    }
    return {};
}

} // namespace

namespace
{

// Painted where the HUD's texture is to be clear.
const std::uint32_t kHudClear = 0xFF00FF;
// The inset of the minimap's window in its box (MiniMap::margin).
const int kMiniMapMargin = 18;

// The HUD bank being painted: its picture cut into boxes shelf by shelf,
// each frame's modules, and the icons' strokes waiting for their place
// until every box has one.
class HudPainter
{
public:
    HudPainter() : m_hud(1024)
    {
        m_hud.landscape();
    }
    content::HudBankBuilder& hud() { return m_hud; }

    // Cuts a w x h box from the picture; false when it is full.
    bool cut(int w, int h, int& cu, int& cv)
    {
        const int picture = m_hud.pictureSize();
        if (m_u + w > picture)
        {
            m_u = 0;
            m_v += m_shelf;
            m_shelf = 0;
        }
        if (m_v + h > picture)
            return false;
        cu = m_u;
        cv = m_v;
        m_u += w;
        m_shelf = std::max(m_shelf, h);
        return true;
    }

    // A control's frame: a box of the colour with a darker rim at (x, y),
    // and its icon's strokes over it.
    bool box(int frame, int x, int y, int w, int h, std::uint32_t rgb)
    {
        int cu = 0, cv = 0;
        if (!cut(w, h, cu, cv))
            return false;
        const std::uint32_t rim = (rgb >> 1) & 0x7F7F7Fu;
        m_hud.paint(cu, cv, w, h, rim).paint(cu + 2, cv + 2, w - 4, h - 4, rgb);
        // The minimap's frame is a rim hugging the map's window, the box
        // less the minimap's margin: the band of the margin outside the rim
        // stays clear, as the minimap's touch region leaves it out (a rim
        // at the box's edge stood a see-through band away from the map).
        // The stick's base and the wheel are round: their boxes only give
        // the touch region, the icon draws the circle.
        if (frame == 0 || frame == 115)
            m_hud.paint(cu, cv, w, h, kHudClear);
        if (frame == 5)
        {
            const int m = kMiniMapMargin, r = kMiniMapMargin - 4;
            m_hud.paint(cu, cv, w, h, kHudClear)
                .paint(cu + r, cv + r, w - 2 * r, h - 2 * r, rim)
                .paint(cu + r + 2, cv + r + 2, w - 2 * r - 4, h - 2 * r - 4, rgb)
                .paint(cu + m, cv + m, w - 2 * m, h - 2 * m, kHudClear);
        }
        // The box gives the control its touch region; the icon's strokes
        // follow it, each a module of its own over the box, cut once every
        // box has its place.
        m_framePieces[frame] = {{x, y, w, h, cu, cv}};
        for (const HudStroke& stroke : hudIcon(frame, w, h))
            m_pendingStrokes.push_back({frame, {x + stroke.x, y + stroke.y, stroke.w, stroke.h, stroke.rgb}});
        return true;
    }

    // A frame whose first module is the piece given, its strokes to come.
    void start(int frame, const content::HudBankBuilder::Piece& piece) { m_framePieces[frame] = {piece}; }
    void stroke(int frame, const HudStroke& stroke) { m_pendingStrokes.push_back({frame, stroke}); }

    // Cuts and paints the icons' strokes, then writes every boxed frame.
    bool finishFrames()
    {
        for (const auto& pending : m_pendingStrokes)
        {
            const HudStroke& stroke = pending.second;
            int iu = 0, iv = 0;
            if (!cut(stroke.w, stroke.h, iu, iv))
                return false;
            m_hud.paint(iu, iv, stroke.w, stroke.h, stroke.rgb);
            m_framePieces[pending.first].push_back({stroke.x, stroke.y, stroke.w, stroke.h, iu, iv});
        }
        for (const auto& frame : m_framePieces)
            m_hud.frame(frame.first, frame.second);
        return true;
    }

private:
    content::HudBankBuilder m_hud;
    int m_u = 0, m_v = 0, m_shelf = 0;
    std::map<int, std::vector<content::HudBankBuilder::Piece>> m_framePieces;
    std::vector<std::pair<int, HudStroke>> m_pendingStrokes;
};

// The controls' frames, each a box of its colour where the control stands.
bool paintHudControls(HudPainter& painter)
{
    struct Control
    {
        int frame, x, y, w, h;
        std::uint32_t rgb;
    };
    // The sight pictures are a small reticle here, the hit warning a strip.
    // The minimap's north mark (22), an N on a dark square, is centred on
    // its own point; its arrow and shadow (6, 7) follow.
    const Control controls[] = {
        {0, 20, 200, 100, 100, 0x303848},  {1, 55, 235, 30, 30, 0xC0C8D8},    {2, 400, 180, 70, 40, 0x2080E0},
        {3, 400, 240, 70, 70, 0xE03020},   {5, 390, 10, 80, 80, 0x205020},    {22, -5, -6, 11, 12, 0x303830},
        {23, 10, 10, 100, 8, 0x402020},
        {24, 10, 10, 100, 8, 0x30D040},    {25, 10, 10, 100, 8, 0x808080},    {26, 10, 22, 100, 8, 0x202040},
        {27, 10, 22, 100, 8, 0x4080F0},    {28, 10, 22, 100, 8, 0x808080},    {98, 400, 120, 60, 40, 0x2080E0},
        {99, 400, 180, 60, 40, 0xE03020},  {100, 420, 230, 40, 80, 0x303848}, {101, 425, 290, 30, 20, 0xC0C8D8},
        {102, 10, 270, 140, 40, 0x303848}, {103, 65, 275, 30, 30, 0xC0C8D8},  {104, 330, 260, 60, 50, 0xE03020},
        {105, 330, 200, 60, 50, 0x2080E0}, {106, 410, 220, 60, 90, 0x30C030}, {107, 10, 220, 60, 90, 0xC03030},
        {111, 400, 130, 70, 40, 0xE0A020}, {112, 10, 34, 100, 8, 0x402020},   {113, 10, 34, 100, 8, 0xE08020},
        {114, 10, 34, 100, 8, 0x808080},   {115, 74, 210, 100, 100, 0x404040}, {116, 120, 0, 240, 8, 0xFF2020},
        {117, 120, 312, 240, 8, 0xFF2020}, {118, 0, 60, 8, 200, 0xFF2020},    {119, 472, 60, 8, 200, 0xFF2020},
        {130, 208, 128, 64, 64, 0x101010}, {131, 208, 128, 64, 64, 0x202020}, {132, 400, 240, 70, 70, 0xE03020},
        {133, 10, 10, 60, 40, 0x2080E0},   {144, 176, 270, 120, 40, 0x283038}, {145, 298, 275, 30, 30, 0x30C030},
        {146, 176, 270, 120, 40, 0x181818}, {147, 298, 275, 30, 30, 0x603030}, {173, 410, 130, 60, 40, 0xE03020},
        {174, 10, 130, 60, 40, 0x2080E0},  {175, 410, 200, 60, 110, 0x30C030}, {176, 10, 200, 60, 110, 0xC03030},
    };
    // Tallest first, so that the shelves waste little of the picture.
    std::vector<Control> byHeight(std::begin(controls), std::end(controls));
    std::stable_sort(byHeight.begin(), byHeight.end(), [](const Control& a, const Control& b) { return a.h > b.h; });
    for (const Control& c : byHeight)
        if (!painter.box(c.frame, c.x, c.y, c.w, c.h, c.rgb))
            return false;
    return true;
}

// The heading arrow (6), pointing up the screen, white with a dark edge,
// and its shadow (7), the same shape in black: each a clear first module
// 12 x 14 that centres it on its point, then the arrow's head in steps and
// its shaft.
bool paintHudHeadingArrows(HudPainter& painter)
{
    const std::uint32_t edge = 0x101010, white = 0xF8F8F8;
    const HudStroke outline[] = {{5, 0, 2, 1, edge}, {4, 1, 4, 2, edge}, {3, 3, 6, 2, edge},
                                 {2, 5, 8, 2, edge}, {1, 7, 10, 2, edge}, {3, 9, 6, 5, edge}};
    const HudStroke inside[] = {{5, 1, 2, 2, white}, {4, 3, 4, 2, white}, {3, 5, 6, 2, white},
                                {2, 7, 8, 1, white}, {4, 8, 4, 5, white}};
    for (int f : {6, 7})
    {
        int cu = 0, cv = 0;
        if (!painter.cut(12, 14, cu, cv))
            return false;
        painter.hud().paint(cu, cv, 12, 14, kHudClear);
        painter.start(f, {0, 0, 12, 14, cu, cv});
        for (const HudStroke& stroke : outline)
            painter.stroke(f, stroke);
        if (f == 6)
            for (const HudStroke& stroke : inside)
                painter.stroke(f, stroke);
    }
    return true;
}

// The counters' characters, placed by their counters at (0, 0): the
// ammunition's small digits 1-9, 0 (frames 38-47), its separator (48) and
// big digits 1-9, 0 (49-58); the cash's dollar (86), digits 1-9, 0
// (87-96), comma (97) and point (172); the reward's dollar (74), digits
// 1-9, 0 (75-84) and separator (85). Each is a white figure drawn in seven
// segments on a dark cell, readable over any sky.
bool paintHudCharacters(HudPainter& painter)
{
    content::HudBankBuilder& hud = painter.hud();
    const auto characterOf = [](int f) -> char {
        if (f >= 38 && f <= 47)
            return f == 47 ? '0' : static_cast<char>('1' + f - 38);
        if (f == 48)
            return '/';
        if (f >= 49 && f <= 58)
            return f == 58 ? '0' : static_cast<char>('1' + f - 49);
        if (f == 86 || f == 74)
            return '$';
        if (f >= 87 && f <= 96)
            return f == 96 ? '0' : static_cast<char>('1' + f - 87);
        if (f >= 75 && f <= 84)
            return f == 84 ? '0' : static_cast<char>('1' + f - 75);
        return f == 97 || f == 85 ? ',' : '.';
    };
    // Segments a (top) b c (right, top to bottom) d (bottom) e f (left,
    // bottom to top) g (middle), per digit.
    static const char* const kSegments[10] = {"abcdef", "bc",   "abdeg", "abcdg",   "bcfg",
                                              "acdfg",  "acdefg", "abc", "abcdefg", "abcdfg"};
    for (int f : {38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 74, 75, 76, 77,
                  78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 172})
    {
        int cu = 0, cv = 0;
        if (!painter.cut(8, 12, cu, cv))
            return false;
        hud.paint(cu, cv, 8, 12, 0x202020);
        const std::uint32_t ink = 0xF8F8F8;
        const auto segment = [&](char which) {
            switch (which)
            {
            case 'a': hud.paint(cu + 1, cv + 1, 6, 1, ink); break;
            case 'b': hud.paint(cu + 6, cv + 1, 1, 5, ink); break;
            case 'c': hud.paint(cu + 6, cv + 6, 1, 5, ink); break;
            case 'd': hud.paint(cu + 1, cv + 10, 6, 1, ink); break;
            case 'e': hud.paint(cu + 1, cv + 6, 1, 5, ink); break;
            case 'f': hud.paint(cu + 1, cv + 1, 1, 5, ink); break;
            case 'g': hud.paint(cu + 1, cv + 5, 6, 1, ink); break;
            default: break;
            }
        };
        const char c = characterOf(f);
        if (c >= '0' && c <= '9')
            for (const char* seg = kSegments[c - '0']; *seg; ++seg)
                segment(*seg);
        else if (c == '$')
        {
            for (char seg : {'a', 'f', 'g', 'c', 'd'})
                segment(seg);
            hud.paint(cu + 3, cv, 2, 12, ink);
        }
        else if (c == '/')
            for (int k = 0; k < 5; ++k)
                hud.paint(cu + 5 - k, cv + 1 + 2 * k, 1, 2, ink);
        else
            hud.paint(cu + 3, cv + 9, 2, c == ',' ? 3 : 2, ink);
        hud.frame(f, 0, 0, 8, 12, cu, cv);
    }
    return true;
}

// The HUD's animations: an animation the bank leaves out is one no element
// may play, so every one starts empty (the HUD refuses an empty one and
// draws nothing) and only those the HUD plays are made. The wanted stars,
// chased (animations 1-5) and not (6-10), one frame each, the weapon icons
// (animations 15-25) and radio logos (26-37): frames 60-69, 120-129 and
// 150-171 as small boxes of their own colour; the weapon-switch button;
// the side-job call button (animations 42 and 43, frames 139-141); the
// map's icons (animations 38, 40, 41, 44 and 45, frames 134-138): the
// shops, the highlighted person and car, the mission's goal and start, each a
// small bright box with a dark rim, placed about its own centre.
bool paintHudIcons(HudPainter& painter)
{
    content::HudBankBuilder& hud = painter.hud();
    for (int a = 0; a < content::HudBankBuilder::ANIM_COUNT; ++a)
        hud.anim(a, {});
    int frame = 60;
    for (int a = 1; a <= 10; ++a, ++frame)
    {
        if (!painter.box(frame, 300 + 14 * ((a - 1) % 5), 12, 12, 12, a <= 5 ? 0xF0D020 : 0xA09060))
            return false;
        hud.anim(a, {frame});
    }
    frame = 120;
    for (int a = 15; a <= 25 && frame <= 129; ++a, ++frame)
    {
        if (!painter.box(frame, 330, 10, 50, 40, 0x406080 + 0x101010u * static_cast<std::uint32_t>(a - 15)))
            return false;
        hud.anim(a, {frame});
    }
    hud.anim(25, {129});
    frame = 150;
    for (int a = 26; a <= 37; ++a, ++frame)
    {
        // The stations' logos (26 on) fill the radio's panel, each its own
        // colours and its name; the others are small boxes.
        const int station = frame - kRadioLogoFrame;
        const bool logo = station >= 0 && station < 3;
        if (!(logo ? painter.box(frame, 190, 275, 100, 30, kRadioLogos[station].ground)
                   : painter.box(frame, 190, 275, 30, 30, 0x802080 + 0x080808u * static_cast<std::uint32_t>(a - 26))))
            return false;
        hud.anim(a, {frame});
    }
    // The weapon-switch button: the icon's place, one step left.
    hud.anim(0, {120});
    // The side-job call button, right of the screen under the weapon's
    // icon: grey while no job calls, amber and blinking while one does.
    if (!painter.box(kCallButtonOff, 330, 100, 60, 40, 0x404448) ||
        !painter.box(kCallButtonOn, 330, 100, 60, 40, 0xFFB020) ||
        !painter.box(kCallButtonOn + 1, 330, 100, 60, 40, 0xFFE070))
        return false;
    hud.anim(42, {kCallButtonOff});
    hud.anim(43, {kCallButtonOn, kCallButtonOn + 1}, 8);
    const struct
    {
        int anim;
        std::uint32_t rgb;
    } icons[] = {{kCityIconShop, 0x40FF40}, {40, 0xFF4040}, {41, 0x40C0FF}, {kCityIconGoal, 0xFFE020},
                 {kCityIconStart, 0xFF8000}};
    frame = 134;
    for (const auto& icon : icons)
    {
        if (!painter.box(frame, -5, -5, 10, 10, icon.rgb))
            return false;
        hud.anim(icon.anim, {frame});
        ++frame;
    }
    return true;
}

// The message pop-up's box (frame 8) behind the objective's line: its
// show animation (12) must run out before the line is written, its hide
// animation (14) before the next one shows.
bool paintHudMessageBox(HudPainter& painter)
{
    if (!painter.box(8, 110, 2, 220, 48, 0x182030))
        return false;
    painter.hud().anim(12, {8, 8}, 2);
    painter.hud().anim(14, {8}, 2);
    // The reward (animation 13): a box behind the amount that the reward
    // writes at (8, 152) after its icon (frame 72, a green note, painted
    // twice); the amount shows once the animation has run out.
    if (!painter.box(73, 2, 146, 116, 24, 0x182030) || !painter.box(72, 0, 0, 10, 12, 0x30A040))
        return false;
    painter.hud().anim(13, {73, 73}, 3);
    return true;
}

// The retro overlay's scan lines, read as the raw texture named like it
// ("./effect.tga" loads "effect.tga.tex").
std::string hudEffectOverlay()
{
    content::TexFileBuilder effect(content::TexFileBuilder::RGBA8888, 128, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x)
        {
            const std::uint8_t level = (y % 4 == 0) ? 24 : 0;
            effect.pixel(x, y, level, level, level, 255);
        }
    return effect.build();
}

} // namespace

bool writeHudFiles(const std::string& folder)
{
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    };
    HudPainter painter;
    if (!paintHudControls(painter) || !paintHudHeadingArrows(painter) || !paintHudCharacters(painter) ||
        !paintHudIcons(painter) || !paintHudMessageBox(painter) || !painter.finishFrames())
        return false;
    return put("huds.bsprite", painter.hud().bank()) && put("huds.png", painter.hud().png(kHudClear)) &&
           put("effect.tga.tex", hudEffectOverlay());
}

bool writeCity(const std::string& text, const std::string& folder, std::string& error, std::string* summary)
{
    if (!cityTablesRead(error))
        return false;
    content::NavMeshDesc ground;
    if (!parseCity(text, ground, error))
        return false;
    // The folder is made when it is not there, with its parents.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made)
        return cityFail(error, "cannot make the folder " + folder + ": " + made.message());
    content::NavMeshBuilder builder(ground);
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
    std::vector<content::CityPartLayout> parts;
    if (!layoutCity(text, parts, error))
        return false;
    std::size_t buildings = 0, models = 0;
    for (const content::CityPartLayout& part : parts)
    {
        if (!content::writeCityPart(folder, part))
            return cityFail(error, "cannot write the part " + part.name + " into " + folder);
        buildings += part.buildings.size();
        models += part.models.size();
    }
    // The game gives alpha-tested materials to two prop atlases by name; the
    // parts draw with the first, the second is the same sign, so that every
    // texture the game asks for is there.
    if (!content::writeFile(folder + "/props_alpha_01.tga.tex", content::cityTextureFile("props_alpha_01.tga")))
        return cityFail(error, "cannot write the second props texture into " + folder);
    if (!content::writeSkyTextures(folder) || !content::writeImpactEffect(folder) ||
        !content::writeLockMarker(folder))
        return cityFail(error, "cannot write the sky's textures, the impact effect or the lock-on marker into " +
                                   folder);
    if (!content::writeCharacterScenes(folder) || !content::writePlayerScenes(folder))
        return cityFail(error,
                        "cannot write the clip library, the pedestrian, the blood scenes or the player's models into " +
                            folder);
    if (!content::writeWeaponScenes(folder))
        return cityFail(error, "cannot write the weapons', flash, rocket and explosion scenes into " + folder);
    if (!content::writePickupScenes(folder))
        return cityFail(error, "cannot write the pickups' and glows' scenes into " + folder);
    if (!content::writeCarFiles(folder))
        return cityFail(error, "cannot write the car's scenes and textures into " + folder);
    // The city's own people, cars and trees over the plain ones above.
    if (!writeCityPeople(folder) || !writeCityCars(folder) || !writeCityTrees(folder))
        return cityFail(error, "cannot write the people's, cars' or trees' models into " + folder);
    if (!writeObjectTypes(folder))
        return cityFail(error, "cannot write the object types into " + folder);
    if (!writeCityObjects(folder, parts, &ground, &builder))
        return cityFail(error, "cannot write the city's part list and objects into " + folder);
    if (!writeMapPictures(text, folder))
        return cityFail(error, "cannot write the map pictures into " + folder);
    if (!writeHudFiles(folder))
        return cityFail(error, "cannot write the HUD's bank and overlay into " + folder);
    if (!writeCinematicBanks(folder))
        return cityFail(error, "cannot write the cinematic banks into " + folder);
    if (!writeSplashBank(folder))
        return cityFail(error, "cannot write the loading screen's bank into " + folder);
    std::string why;
    if (!writeMissionFiles(folder, why))
        return cityFail(error, "cannot write the achievements, the mission, its title bank or the text packs: " + why);
    if (!writeCityScripts(folder, why))
        return cityFail(error, "cannot write the scripts: " + why);
    if (!writeCitySounds(folder))
        return cityFail(error, "cannot write the sounds, the resource index or the radio stations into " + folder);
    if (summary)
    {
        static const char* const names[8] = {"road",  "sidewalk", "park",  "building base",
                                             "intersection", "cliff", "water", "death water"};
        std::ostringstream s;
        s << ground.vertices.size() << " vertices, " << ground.triangles.size() << " triangles:";
        for (int set = 0; set < 8; ++set)
            s << " " << names[set] << " " << builder.setIndices(set).size() / 3 << (set < 7 ? "," : "");
        const CityObjectCounts counts = cityObjectCounts(static_cast<int>(parts.size()));
        s << "; " << parts.size() << " city parts, " << buildings << " buildings, " << models
          << " models placed by reference; objects in lists 0, 1, 2: " << counts.list[0] << ", " << counts.list[1]
          << ", " << counts.list[2];
        *summary = s.str();
    }
    return true;
}

} // namespace citygen
