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
#include "texts/TextTable.h"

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

// One statistic of the table: whether the statistics screen lists it and
// how it shows; its label is text STAT_LABEL_FIRST + its index.
struct StatRow
{
    bool listed;
    int displayType;
};

// By index, as the game's hooks write them. Bit sets and indices no hook
// writes stay off the screen; money shows with the currency sign.
const StatRow kStats[AM::MIN_STATS] = {
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_CASH},
    {true, AM::DISPLAY_CASH},
    {true, AM::DISPLAY_CASH},
    {true, AM::DISPLAY_CASH},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_CASH},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {false, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
    {true, AM::DISPLAY_AMOUNT},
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
// Its title is text ACHIEVEMENT_TEXT_FIRST + 2 x its index, its
// description the next.
struct AchievementRow
{
    std::vector<int> rules;
};
const std::vector<AchievementRow>& achievementRows()
{
    static const std::vector<AchievementRow> rows = {
        {{0}},
        {{1}},
        {{2}},
        {{1, 2}},
        {{3}},
        {{4}},
        {{5}},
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
    MISSION_END
};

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
        m.titleAnimation = TITLE_ANIMATION + static_cast<int>(&row - cityTables().missions.data());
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
        std::vector<GameText> out;
        for (const texttable::Row& row : texttable::gameTable().rows)
            out.push_back({row.id, row.text[0].c_str()});
        return out;
    }();
    return texts;
}

std::string cityText(int id, int language)
{
    const texttable::Row* row = texttable::gameTable().find(id);
    if (!row)
        return std::string();
    if (language < 0 || language >= texttable::LANGUAGES)
        language = 0;
    return row->text[language];
}

bool drawTitleBank(const std::string& fontFile, int cards, TitleBank& out, std::string& error)
{
    // A card a mission, one under the other in a column (further columns
    // once one would not fit, the texture at most 2048 wide), each in its
    // slot of kCardWidth x kCardHeight.
    const int perColumn = 1024 / kCardHeight;
    const int maxColumns = 2048 / kPictureWidth;
    if (cards < 1 || cards > maxColumns * perColumn)
    {
        error = "the title bank holds 1 to " + std::to_string(maxColumns * perColumn) + " cards, not " +
                std::to_string(cards);
        return false;
    }
    const int columns = (cards + perColumn - 1) / perColumn;
    const int rows = columns > 1 ? perColumn : cards;
    int height = kPictureHeight;
    while (height < rows * kCardHeight)
        height *= 2;
    // Both sides a power of two, as the texture needs.
    int width = kPictureWidth;
    while (width < columns * kPictureWidth)
        width *= 2;
    Picture picture(width, height);
    const auto slotX = [perColumn](int card) { return card / perColumn * kPictureWidth; };
    const auto slotY = [perColumn](int card) { return card % perColumn * kCardHeight; };

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
    {
        error = "cannot start FreeType";
        return false;
    }
    FT_Face face = nullptr;
    bool drawn = FT_New_Face(library, fontFile.c_str(), 0, &face) == 0;
    for (int card = 0; drawn && card < cards; ++card)
    {
        // A navy field in a gold frame; no word of any language: the
        // mission's number between two gold rules (the title text beside
        // the card speaks the player's language).
        const int x = slotX(card), y = slotY(card);
        picture.fill(x, y, kCardWidth, kCardHeight, kGold);
        picture.fill(x + 4, y + 4, kCardWidth - 8, kCardHeight - 8, kNavy);
        picture.fill(x + 10, y + 10, kCardWidth - 20, 1, kGold);
        picture.fill(x + 10, y + kCardHeight - 11, kCardWidth - 20, 1, kGold);
        const int middle = x + kCardWidth / 2;
        drawn = drawText(face, 120, picture, std::to_string(card + 1), middle, y + 136, kWhite);
        picture.fill(x + 40, y + 100, 110, 2, kGold);
        picture.fill(x + kCardWidth - 150, y + 100, 110, 2, kGold);
        for (int k = -1; k <= 1; ++k)
            picture.fill(middle - 3 + 24 * k, y + 152, 6, 6, kGold);
    }
    if (face)
        FT_Done_Face(face);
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

    // The wipe: step k shows the card's left k/5, the last step stays; an
    // animation a card, in the missions' order.
    content::SpriteBankWriter w;
    const int image = w.addImage(picture.width(), picture.height(), indices, {palette});
    for (int card = 0; card < cards; ++card)
    {
        std::vector<content::SpriteBankWriter::AnimFrame> wipe;
        for (int k = 1; k <= kWipeSteps; ++k)
        {
            const int width = kCardWidth * k / kWipeSteps;
            const int module = w.addModule(0, image, slotX(card), slotY(card), width, kCardHeight);
            const int frame = w.addFrame("card" + std::to_string(card + 1) + "_" + std::to_string(k),
                                         {{module, kCardX, kCardY}},
                                         {kCardX, kCardX + width, kCardY, kCardY + kCardHeight});
            wipe.push_back({frame, k == kWipeSteps ? 0xFFFF : 1});
        }
        w.addAnim(card == 0 ? "title" : "title" + std::to_string(card + 1), wipe);
    }
    out.bank = w.build();
    const content::Bytes bytes = content::buildPNG(png);
    out.png.assign(bytes.begin(), bytes.end());
    return true;
}

bool writeMissionFiles(const std::string& folder, std::string& error)
{
    texttable::gameTable(&error);
    if (!error.empty())
        return false;
    TitleBank title;
    if (!drawTitleBank(content::kSansBoldFontFile, static_cast<int>(cityTables().missions.size()), title, error))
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
