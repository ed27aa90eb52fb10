#include "citygen/CityMissions.h"
#include "citygen/CityScripts.h"
#include "citygen/CityTables.h"

#include "Core/StringManager.h"
#include "Gameplay/AchievementManager.h"
#include "menumovie/MenuMovie.h"
#include "content/ImageFileBuilders.h"
#include "content/SpriteBankWriter.h"
#include "content/SystemFonts.h"
#include "content/TextPackWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>

namespace citygen
{

const char* const kMissionTitleBank = "./mission_title.bsprite";
const char* const kMissionGiverIcon = "contact";

namespace
{

using AM = AchievementManager;

// One statistic of the table: whether the statistics screen lists it, how
// it shows and its label.
struct StatRow
{
    bool listed;
    int displayType;
    const char* label;
};

// By index, as the game's hooks write them. Bit sets and indices no hook
// writes stay off the screen; money shows with the currency sign.
const StatRow kStats[AM::MIN_STATS] = {
    {true, AM::DISPLAY_AMOUNT, "People killed"},
    {true, AM::DISPLAY_AMOUNT, "Civilians killed"},
    {true, AM::DISPLAY_AMOUNT, "Gangsters and guards killed"},
    {true, AM::DISPLAY_AMOUNT, "Police officers killed"},
    {true, AM::DISPLAY_AMOUNT, "Times wasted"},
    {true, AM::DISPLAY_AMOUNT, "Health packs picked up"},
    {true, AM::DISPLAY_AMOUNT, "Armour picked up"},
    {true, AM::DISPLAY_CASH, "Cash earned"},
    {true, AM::DISPLAY_CASH, "Cash from missions"},
    {true, AM::DISPLAY_CASH, "Cash picked up"},
    {true, AM::DISPLAY_CASH, "Cash spent"},
    {true, AM::DISPLAY_AMOUNT, "Vehicles destroyed"},
    {true, AM::DISPLAY_AMOUNT, "Repairs bought"},
    {true, AM::DISPLAY_AMOUNT, "Top speed (km/h)"},
    {true, AM::DISPLAY_AMOUNT, "Longest drift (m)"},
    {true, AM::DISPLAY_AMOUNT, "Longest jump (m)"},
    {true, AM::DISPLAY_AMOUNT, "Kilometres driven"},
    {true, AM::DISPLAY_AMOUNT, "Largest damage taken"},
    {true, AM::DISPLAY_CASH, "Most expensive repair"},
    {true, AM::DISPLAY_AMOUNT, "Pedestrians run over"},
    {true, AM::DISPLAY_AMOUNT, "Cars stolen"},
    {true, AM::DISPLAY_AMOUNT, "Wanted stars escaped"},
    {true, AM::DISPLAY_AMOUNT, "Times busted"},
    {true, AM::DISPLAY_AMOUNT, "Chapters completed"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {true, AM::DISPLAY_AMOUNT, "Wanted level"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {false, AM::DISPLAY_AMOUNT, "Weapons unlocked"},
    {false, AM::DISPLAY_AMOUNT, "Car models stolen"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {false, AM::DISPLAY_AMOUNT, "Weapon shops visited"},
    {false, AM::DISPLAY_AMOUNT, "Car rentals visited"},
    {false, AM::DISPLAY_AMOUNT, "Health packs found"},
    {false, AM::DISPLAY_AMOUNT, "Armour found"},
    {false, AM::DISPLAY_AMOUNT, "Ramps jumped"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {true, AM::DISPLAY_AMOUNT, "Drifts"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {false, AM::DISPLAY_AMOUNT, "Not counted"},
    {true, AM::DISPLAY_AMOUNT, "Taxi fares completed"},
    {true, AM::DISPLAY_AMOUNT, "Ambulance runs completed"},
    {true, AM::DISPLAY_AMOUNT, "Deliveries completed"},
    {true, AM::DISPLAY_AMOUNT, "Missions completed"},
};

// The achievements, each earned when all its rules hold; rules are shared
// by index, so "Getaway driver" reuses the theft and the speed.
struct RuleRow
{
    int type, stat, value;
};
const RuleRow kRules[] = {
    {AM::RULE_GREATER_EQUAL, 9, 1},  // cash picked up
    {AM::RULE_GREATER_EQUAL, 20, 1}, // a car stolen
    {AM::RULE_GREATER_EQUAL, 13, 80},
    {AM::RULE_GREATER_EQUAL, 19, 1}, // a pedestrian run over
    {AM::RULE_GREATER_EQUAL, 16, 1}, // a kilometre driven
    {AM::RULE_GREATER_EQUAL, 48, 1}, // a mission completed
};
struct AchievementRow
{
    std::vector<int> rules;
    const char* title;
    const char* description;
};
const std::vector<AchievementRow>& achievementRows()
{
    static const std::vector<AchievementRow> rows = {
        {{0}, "Pocket money", "Pick up cash lying in the street."},
        {{1}, "Joyride", "Steal a car."},
        {{2}, "Speed demon", "Drive at 80 km/h."},
        {{1, 2}, "Getaway driver", "Steal a car and drive it at 80 km/h."},
        {{3}, "Road rage", "Run over a pedestrian."},
        {{4}, "Sightseer", "Drive a kilometre."},
        {{5}, "First job", "Complete a mission."},
    };
    return rows;
}

// The demo mission's texts, from MISSION_TEXT_FIRST on.
enum
{
    MISSION_NAME,
    MISSION_LOCATION,
    MISSION_OBJECTIVE,
    MISSION_TYPE,
    MISSION_END,
    MISSION_TEXTS
};
const char* const kMissionTexts[MISSION_TEXTS] = {
    "First wheels", "Old Town", "Steal a car and drive it to the marked checkpoint.", "Story",
    "Nice wheels. Keep them out of sight."};

bool put(const std::string& folder, const std::string& name, const std::string& bytes, std::string& error)
{
    const std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// ---- the title card ----

const int kPictureWidth = 512;
const int kPictureHeight = 256;
// The card on the 480 x 320 screen.
const int kCardX = 40;
const int kCardY = 70;
const int kCardWidth = 400;
const int kCardHeight = 180;
const int kWipeSteps = 5;

const std::uint32_t kNavy = 0x141C30;
const std::uint32_t kGold = 0xE0B040;
const std::uint32_t kWhite = 0xF4F4F0;
const std::uint32_t kGrey = 0x8890A0;

// An RGB picture whose colours become the bank's palette.
class Picture
{
public:
    Picture(int width, int height)
        : m_width(width), m_height(height), m_pixels(static_cast<std::size_t>(width * height), 0)
    {
    }
    void fill(int x, int y, int w, int h, std::uint32_t rgb)
    {
        for (int v = std::max(y, 0); v < std::min(y + h, m_height); ++v)
            for (int u = std::max(x, 0); u < std::min(x + w, m_width); ++u)
                m_pixels[static_cast<std::size_t>(v * m_width + u)] = rgb;
    }
    //! Ink of coverage 0-255 over what is there, in eight steps so that the
    //! palette stays small.
    void blend(int x, int y, int coverage, std::uint32_t ink)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0)
            return;
        const int level = std::min(8, (coverage * 8 + 127) / 255);
        std::uint32_t& p = m_pixels[static_cast<std::size_t>(y * m_width + x)];
        std::uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8)
        {
            const int a = static_cast<int>((p >> shift) & 0xFF), b = static_cast<int>((ink >> shift) & 0xFF);
            out |= static_cast<std::uint32_t>(a + (b - a) * level / 8) << shift;
        }
        p = out;
    }
    std::uint32_t at(int x, int y) const { return m_pixels[static_cast<std::size_t>(y * m_width + x)]; }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    int m_width, m_height;
    std::vector<std::uint32_t> m_pixels;
};

// Writes text with the face at its pixel size, centred on x, its baseline
// at y; false when a letter cannot be rendered.
bool drawText(FT_Face face, int pixels, Picture& picture, const std::string& text, int centreX, int baseline,
              std::uint32_t ink)
{
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0)
        return false;
    int width = 0;
    for (unsigned char c : text)
    {
        if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0)
            return false;
        width += static_cast<int>(face->glyph->advance.x >> 6);
    }
    int pen = centreX - width / 2;
    for (unsigned char c : text)
    {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0)
            return false;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& b = g->bitmap;
        for (unsigned row = 0; row < b.rows; ++row)
            for (unsigned col = 0; col < b.width; ++col)
                picture.blend(pen + g->bitmap_left + static_cast<int>(col),
                              baseline - g->bitmap_top + static_cast<int>(row),
                              b.buffer[static_cast<int>(row) * b.pitch + static_cast<int>(col)], ink);
        pen += static_cast<int>(g->advance.x >> 6);
    }
    return true;
}

} // namespace

content::MissionTableBuilder cityAchievements()
{
    content::MissionTableBuilder b;
    for (int i = 0; i < AM::MIN_STATS; ++i)
        b.stat(kStats[i].listed ? 1 : 0, kStats[i].displayType, STAT_LABEL_FIRST + i);
    for (const RuleRow& r : kRules)
        b.rule(r.type, r.stat, r.value);
    const std::vector<AchievementRow>& rows = achievementRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const int title = ACHIEVEMENT_TEXT_FIRST + 2 * static_cast<int>(i);
        b.achievement(0, rows[i].rules, title + 1, title);
    }
    return b;
}

content::MissionTableBuilder cityMissions()
{
    content::MissionTableBuilder b;
    for (const CityMission& row : cityTables().missions)
    {
        content::MissionTableBuilder::MissionRecord m;
        m.titleAnimation = TITLE_ANIMATION;
        m.cashReward = row.reward;
        m.endMessageTextId = row.endText;
        m.giverIconLabel = kMissionGiverIcon;
        m.nameTextId = row.nameText;
        m.locationTextId = row.locationText;
        m.titleSpriteBank = kMissionTitleBank;
        m.objectiveTextId = row.objectiveText;
        m.typeTextId = row.typeText;
        b.mission(m);
    }
    return b;
}

const std::vector<GameText>& gameTexts()
{
    static const std::vector<GameText> texts = [] {
        std::vector<GameText> out = {
            // Go-to objectives.
            {12321, "Your wanted level is too high to go there."},
            {12322, "Your wanted level is too low to go there."},
            {12323, "You need a vehicle to get there."},
            {12324, "Get out of the vehicle first."},
            {12377, "Get back in a vehicle."},
            // Shops.
            {12332, "Not enough cash."},
            {12333, "Your car needs no repair."},
            // The cars' names (cityVehicleNameText).
            {12336, "Ambulance"},
            {12337, "Police car"},
            {12338, "Delivery van"},
            {12339, "Sports car"},
            {12340, "Car"},
            {12341, "Taxi"},
            // Missions, failures and photographs.
            {12361, "Mission complete!"},
            {12365, "Mission failed"},
            {12366, "Too late: the job is lost."},
            {12374, "Got the picture."},
            {12375, "Nothing worth a picture."},
            {12378, "Wasted"},
            {12379, "You wake up in hospital, a little poorer."},
            {12381, "Busted"},
            {12382, "Out of jail, a little poorer."},
            // Side missions: goal, offer, objectives and end of each job.
            {12486, "Take the fare?"},
            {12487, "Taxi"},
            {12488, "Pick up the passenger."},
            {12489, "Drive the passenger to the destination."},
            {12490, "Answer the call?"},
            {12491, "Ambulance"},
            {12492, "Pick up the patient."},
            {12493, "Drive the patient to the hospital."},
            {12494, "Take the delivery?"},
            {12495, "Delivery"},
            {12496, "Collect the parcel at the depot."},
            {12497, "Deliver the parcel."},
            {12498, "All parcels delivered!"},
            {12499, "All fares done!"},
            {12500, "All patients saved!"},
            // Races.
            {12501, "Go!"},
        };
        for (int i = 0; i < AM::MIN_STATS; ++i)
            out.push_back({STAT_LABEL_FIRST + i, kStats[i].label});
        const std::vector<AchievementRow>& rows = achievementRows();
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            const int title = ACHIEVEMENT_TEXT_FIRST + 2 * static_cast<int>(i);
            out.push_back({title, rows[i].title});
            out.push_back({title + 1, rows[i].description});
        }
        for (int i = 0; i < MISSION_TEXTS; ++i)
            out.push_back({MISSION_TEXT_FIRST + i, kMissionTexts[i]});
        for (const GameText& line : cityScriptTexts())
            out.push_back(line);
        return out;
    }();
    return texts;
}

std::string cityText(int id, int language)
{
    std::string text;
    bool found = false;
    for (const GameText& t : gameTexts())
        if (t.id == id)
        {
            text = t.english;
            found = true;
        }
    if (!found)
    {
        const std::vector<int>& menus = menumovie::textIds();
        if (std::find(menus.begin(), menus.end(), id) != menus.end())
            return menumovie::textOf(id, language);
        return std::string();
    }
    if (language > 0 && language < StringManager::NUM_LANGUAGES)
        text = std::string(StringManager::LANGUAGES[language]) + ": " + text;
    return text;
}

bool drawTitleBank(const std::string& fontFile, TitleBank& out, std::string& error)
{
    Picture picture(kPictureWidth, kPictureHeight);
    // The card at the picture's corner: a navy field in a gold frame.
    picture.fill(0, 0, kCardWidth, kCardHeight, kGold);
    picture.fill(4, 4, kCardWidth - 8, kCardHeight - 8, kNavy);
    picture.fill(10, 10, kCardWidth - 20, 1, kGold);
    picture.fill(10, kCardHeight - 11, kCardWidth - 20, 1, kGold);

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        error = "cannot start FreeType";
        return false;
    }
    FT_Face face = nullptr;
    bool drawn = FT_New_Face(library, fontFile.c_str(), 0, &face) == 0;
    if (drawn)
    {
        const int middle = kCardWidth / 2;
        drawn = drawText(face, 18, picture, "MISSION 1", middle, 46, kGold) &&
                drawText(face, 44, picture, "FIRST WHEELS", middle, 104, kWhite) &&
                drawText(face, 16, picture, "OLD TOWN", middle, 148, kGrey);
        picture.fill(middle - 60, 120, 120, 2, kGold);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    if (!drawn)
    {
        error = "cannot draw the title card with " + fontFile;
        return false;
    }

    // The palette in order of first use; the texture as the same picture.
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> indices;
    content::PngDesc png;
    png.width = picture.width();
    png.height = picture.height();
    for (int y = 0; y < picture.height(); ++y)
    {
        content::Bytes row;
        for (int x = 0; x < picture.width(); ++x)
        {
            const std::uint32_t c = picture.at(x, y);
            auto it = std::find(palette.begin(), palette.end(), c);
            if (it == palette.end())
                it = palette.insert(palette.end(), c);
            if (palette.size() > 256)
            {
                error = "the title card has more than 256 colours";
                return false;
            }
            indices.push_back(static_cast<std::uint8_t>(it - palette.begin()));
            row.push_back(static_cast<std::uint8_t>(c >> 16));
            row.push_back(static_cast<std::uint8_t>(c >> 8));
            row.push_back(static_cast<std::uint8_t>(c));
        }
        png.rows.push_back(row);
    }

    // The wipe: step k shows the card's left k/5, the last step stays.
    content::SpriteBankWriter w;
    const int image = w.addImage(picture.width(), picture.height(), indices, {palette});
    std::vector<content::SpriteBankWriter::AnimFrame> wipe;
    for (int k = 1; k <= kWipeSteps; ++k)
    {
        const int width = kCardWidth * k / kWipeSteps;
        const int module = w.addModule(0, image, 0, 0, width, kCardHeight);
        const int frame = w.addFrame("card" + std::to_string(k), {{module, kCardX, kCardY}},
                                     {kCardX, kCardX + width, kCardY, kCardY + kCardHeight});
        wipe.push_back({frame, k == kWipeSteps ? 0xFFFF : 1});
    }
    w.addAnim("title", wipe);
    out.bank = w.build();
    const content::Bytes bytes = content::buildPNG(png);
    out.png.assign(bytes.begin(), bytes.end());
    return true;
}

bool writeMissionFiles(const std::string& folder, std::string& error)
{
    TitleBank title;
    if (!drawTitleBank(content::kDejaVuSansBoldFile, title, error))
        return false;
    // The bank's texture shares its base name.
    const std::string bankFile = std::string(kMissionTitleBank).substr(2);
    const std::string textureFile = bankFile.substr(0, bankFile.size() - 8) + ".png";
    if (!put(folder, "Achievements.gmap", cityAchievements().achievements(), error) ||
        !put(folder, "Missions.gmap", cityMissions().missions(), error) || !put(folder, bankFile, title.bank, error) ||
        !put(folder, textureFile, title.png, error))
        return false;

    // Every id of either list, in its sheet's pack at its index.
    std::vector<int> ids = menumovie::textIds();
    for (const GameText& t : gameTexts())
        ids.push_back(t.id);
    for (int language = 0; language < StringManager::NUM_LANGUAGES; ++language)
    {
        std::map<int, std::vector<std::string>> sheets;
        for (int sheet = 0; sheet < StringManager::NUM_SHEETS; ++sheet)
            sheets[sheet];
        for (int id : ids)
        {
            const int sheet = (id >> 12) & 0xF;
            if (sheet >= StringManager::NUM_SHEETS)
                continue;
            std::vector<std::string>& strings = sheets[sheet];
            const std::size_t index = static_cast<std::size_t>(id & 0xFFF);
            if (strings.size() <= index)
                strings.resize(index + 1);
            strings[index] = cityText(id, language);
        }
        for (const auto& sheet : sheets)
        {
            const std::string name =
                std::string(StringManager::SHEETS[sheet.first]) + "." + StringManager::LANGUAGES[language];
            if (!put(folder, name, content::buildTextPack(sheet.second), error))
                return false;
        }
    }
    return true;
}

} // namespace citygen
