#include "menumovie/MenuMovie.h"
#include "texts/TextTable.h"

#include "content/ActionAssembler.h"
#include "content/DataTableWriter.h"
#include "content/SwfWriter.h"
#include "content/TextPackWriter.h"
#include "content/TimelineBuilder.h"
#include "content/ValueTable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>

namespace menumovie
{

using content::ActionAssembler;
using content::DataTableWriter;
using content::SwfWriter;
using content::TimelineBuilder;
namespace act = content::act;
using Frame = TimelineBuilder::Frame;
using Labels = std::vector<std::string>;

namespace
{

// The closed legend's band: its toggle and a margin of 4.
const int kClosedLegendHeight = 34;
// The open legend's names: two columns of four rows, each name right of
// the key of what it names on the map.
const int kLegendColumn = 144;
const int kLegendRow = 18;
const int kLegendKey = 12;
const int kLegendNameAt = kLegendKey + 3;
const int kLegendNameSize = 10;
// The legend's cell of each slot, down the first column then the second.
// The game leaves slot 1 without a name: it takes the last cell, so that
// no empty row parts the names.
constexpr int kLegendCell[8] = {0, 7, 1, 2, 3, 4, 5, 6};
constexpr int legendX(int slot) { return (kLegendCell[slot] / 4) * kLegendColumn; }
constexpr int legendY(int slot) { return (kLegendCell[slot] % 4) * kLegendRow; }
// The panels' navy, 0xRRGGBB.
const int kPanelColour = 0x182040;
const int kWidth = 480;
const int kHeight = 320;
const int kTwips = 20;

// The question: a panel as wide as its two answers side by side, as high
// as its message over the answers, in the middle of the screen. The movie
// lays it out for a message of one line; the game sizes the panel (named
// "panel"), moves the answers under the message's last line and centres
// the widget again for longer ones, keeping these margins: the message's
// above the message, and twice it from the last line's baseline to the
// answers (its descenders in the first); the answers' round the answers.
const int kQuestionWidth = 240;
const int kQuestionMargin = 8;
const int kAnswerMargin = 4;
const int kAnswerWidth = (kQuestionWidth - 3 * kAnswerMargin) / 2;
const int kAnswerHeight = 30;
// The baseline of one line of 14-pixel text under its field's top (the
// field's text height).
const int kOneLineBaseline = 14;
const int kAnswersTop = kQuestionMargin + kOneLineBaseline + 2 * kQuestionMargin;
const int kQuestionHeight = kAnswersTop + kAnswerHeight + kAnswerMargin;

// The tutorials' panel: the title, under it the window the sentence
// scrolls in (five lines of 14-pixel text) with the scroll arrows on its
// right, the button under the window. The button keeps its place of old
// (16-136, 120-148), where the play-throughs tap it.
const int kTutorialWidth = 240;
const int kTutorialMargin = 8;
const int kTutorialTitleTop = 4;
const int kTutorialWindowTop = 28;
const int kTutorialWindowWidth = 196;
const int kTutorialWindowHeight = 84;
const int kTutorialArrowSize = 16;
const int kTutorialArrowX = kTutorialMargin + kTutorialWindowWidth + 10;
const int kTutorialButtonTop = kTutorialWindowTop + kTutorialWindowHeight + 8;
const int kTutorialButtonHeight = 28;
const int kTutorialHeight = kTutorialButtonTop + kTutorialButtonHeight + kTutorialMargin;
// The sentence's field holds the longest text whole (twenty lines); the
// window's mask shows five of them.
const int kTutorialFieldHeight = 340;
// The scroller's last frame shows the text's end: its last line's
// descenders and the field's gutter below the text's height.
const int kTutorialTextSlack = 6;
// Where a shop item's icon shows its picture.
const std::uint16_t kShopPictureDepth = 2;

const Labels& shopIcons()
{
    static const Labels labels = [] {
        Labels out;
        for (const char* name :
             {"pistol", "smg", "shotgun", "rifle", "sniper", "rpg", "health", "vest", "car1", "car2", "car3", "car4",
              "car5"})
        {
            out.push_back(name);
            out.push_back(std::string(name) + "_sel");
        }
        return out;
    }();
    return labels;
}

// A function's own, so that a table asked for during another file's start-up
// finds it made.
const Labels& helpIcons()
{
    static const Labels labels = {"controle", "getin",  "carControlB", "carControlA", "Attack",
                                  "weapon",   "repair", "Radio",       "wanted",      "empty"};
    return labels;
}

} // namespace

const std::vector<std::string>& buttonLabels()
{
    static const Labels labels = {"focus_in", "focus_out", "pressed", "released", "disabled", "activated", "selected"};
    return labels;
}

const std::vector<ClipEntry>& clipTable()
{
    static const std::vector<ClipEntry> table = {
        {"dummy", Kind::Clip, 0},
        // Widgets, under every fixed text.
        {"widgetBGMain", Kind::Widget},
        {"widgetBG", Kind::Widget},
        {"widgetBlackBox", Kind::Widget, 1, {"thin", "wide"}},
        {"widgetContentBox", Kind::Widget},
        {"widgetMainMenu", Kind::Widget},
        {"widgetMainMenu.btnMain%d", Kind::Button, 4},
        {"widgetMainMenu.btnMain%d.text", Kind::Field, 4},
        {"widgetMainMenu.btnMore", Kind::Button},
        {"widgetMainMenu.btnMore.text", Kind::Field},
        {"widgetMainMenu.btnSocial", Kind::Button},
        {"widgetMainMenu.btnInfo", Kind::Button},
        {"widgetMainMenu.btnInfo.text", Kind::Field},
        {"widgetIGMenu", Kind::Widget},
        {"widgetIGMenu.groupBoutons", Kind::Icon, 1, {"Show4", "Show5"}},
        {"widgetIGMenu.groupBoutons.btnMenu%d", Kind::Button, 5},
        {"widgetIGMenu.groupBoutons.btnMenu%d.text", Kind::Field, 5},
        {"widgetIGMenu.btnBack", Kind::Button},
        {"widgetIGMenu.btnBack.text", Kind::Field},
        {"widgetIGMenu.txtTitle", Kind::Clip},
        {"widgetIGMenu.txtTitle.text", Kind::Field},
        {"widgetObjective", Kind::Widget, 1, {"open", "close"}},
        {"widgetObjective.btnObjective", Kind::Button, 1, {"open", "close"}},
        {"widgetObjective.btnObjective.text", Kind::Field},
        {"widgetObjective.text", Kind::Field},
        {"widgetObjective.arrow", Kind::Icon, 1, {"up", "down"}},
        {"widgetShop", Kind::Widget},
        {"widgetShop.btnItem%d", Kind::Button, 4},
        {"widgetShop.btnItem%d.icon", Kind::Icon, 4, shopIcons()},
        {"widgetShop.btnItem%d.txtName", Kind::Field, 4},
        {"widgetShop.btnItem%d.txtPrice", Kind::Field, 4},
        {"widgetShop.btnItem%d.txtAvailability", Kind::Field, 4},
        {"widgetMapLegend", Kind::Widget, 1, {"open", "close"}},
        {"widgetMapLegend.arrow", Kind::Icon, 1, {"up", "down"}},
        {"widgetMapLegend.btnLegend", Kind::Button, 1, {"open", "close"}},
        {"widgetMapLegend.btnLegend.text", Kind::Field},
        {"widgetMapLegend.group", Kind::Clip},
        {"widgetMapLegend.group.txt%d", Kind::Field, 8},
        {"widgetCorruption", Kind::Widget},
        // One frame a wanted level, 0 to 5.
        {"widgetCorruption.badges", Kind::Scroller, 6},
        {"widgetCorruption.badges.txtWantedLevel0", Kind::Field},
        {"widgetCorruption.btnCorrupt", Kind::Button},
        {"widgetCorruption.btnCorrupt.text", Kind::Field},
        {"widgetCorruption.txtPerBadge", Kind::Field},
        {"widgetCorruption.txtPrice", Kind::Field},
        {"widgetCorruption.txtSlash", Kind::Field},
        {"widgetCorruption.txtTitle", Kind::Field},
        {"widgetCorruption.txtValue", Kind::Field},
        {"widgetMission", Kind::Widget},
        {"widgetMission.btnStartMission", Kind::Button},
        {"widgetMission.btnStartMission.text", Kind::Field},
        {"widgetMission.iconNPC", Kind::Icon, 1, {"none", "contact"}},
        {"widgetMission.txtObjective", Kind::Field},
        {"widgetMission.txtMessage", Kind::Field},
        {"widgetMission.txtLocationTitle", Kind::Field},
        {"widgetMission.txtLocationValue", Kind::Field},
        {"widgetMission.txtTypeTitle", Kind::Field},
        {"widgetMission.txtTypeValue", Kind::Field},
        {"widgetMission.txtCashRewardTitle", Kind::Field},
        {"widgetMission.txtCashRewardValue", Kind::Field},
        {"widgetVolumes", Kind::Widget},
        {"widgetVolumes.barMusic", Kind::Clip},
        {"widgetVolumes.barMusic.btnMute", Kind::Button, 1, {"on", "off"}},
        {"widgetVolumes.barMusic.btnVolume", Kind::Bar},
        {"widgetVolumes.barMusic.txtVolume", Kind::Field},
        {"widgetVolumes.barSFX", Kind::Clip},
        {"widgetVolumes.barSFX.btnMute", Kind::Button, 1, {"on", "off"}},
        {"widgetVolumes.barSFX.btnVolume", Kind::Bar},
        {"widgetVolumes.barSFX.txtVolume", Kind::Field},
        {"widgetVolumes.playlist", Kind::Clip},
        {"widgetVolumes.playlist.btnLeft", Kind::Button},
        {"widgetVolumes.playlist.btnRight", Kind::Button},
        {"widgetVolumes.playlist.txtTitle", Kind::Field},
        {"widgetVolumes.playlist.txtValue", Kind::Field},
        {"widgetVolumes.txtMusic", Kind::Field},
        {"widgetVolumes.txtSFX", Kind::Field},
        {"widgetControls", Kind::Widget},
        {"widgetControls.steering", Kind::Clip},
        {"widgetControls.steering.btnLeft", Kind::Button},
        {"widgetControls.steering.btnRight", Kind::Button},
        {"widgetControls.steering.txtTitle", Kind::Field},
        {"widgetControls.steering.txtValue", Kind::Field},
        {"widgetControls.throttle", Kind::Clip},
        {"widgetControls.throttle.btnLeft", Kind::Button},
        {"widgetControls.throttle.btnRight", Kind::Button},
        {"widgetControls.throttle.txtTitle", Kind::Field},
        {"widgetControls.throttle.txtValue", Kind::Field},
        {"widgetLanguage", Kind::Widget},
        {"widgetLanguage.btnLeft", Kind::Button},
        {"widgetLanguage.btnRight", Kind::Button},
        {"widgetLanguage.btnOk", Kind::Button},
        {"widgetLanguage.btnOk.text", Kind::Field},
        {"widgetLanguage.txtTitle", Kind::Field},
        {"widgetLanguage.txtValue", Kind::Field},
        {"widgetAchievements", Kind::Widget},
        {"widgetAchievements.content", Kind::Clip},
        {"widgetAchievements.content.anim", Kind::List, 1, {}, 4, 70, "UpdateAchievements"},
        {"widgetAchievements.content.anim.btnScroll", Kind::Clip},
        {"widgetAchievements.content.anim.btnScroll.entry%d", Kind::Row, 4},
        {"widgetAchievements.content.anim.btnScroll.entry%d.txtTitle", Kind::Field, 4},
        {"widgetAchievements.content.anim.btnScroll.entry%d.txtDescription", Kind::Field, 4},
        {"widgetAchievements.content.anim.btnScroll.entry%d.icon", Kind::Icon, 4, {"lock", "unlock"}},
        {"widgetStatistics", Kind::Widget},
        {"widgetStatistics.anim", Kind::List, 1, {}, 7, 36, "UpdateStatistics"},
        {"widgetStatistics.anim.btnScroll", Kind::Clip},
        {"widgetStatistics.anim.btnScroll.entry%d", Kind::Field, 14},
        {"widgetHelp", Kind::Widget},
        {"widgetHelp.icon", Kind::Icon, 1, helpIcons()},
        {"widgetHelp.text", Kind::Field},
        {"widgetAbout", Kind::Widget},
        {"widgetAbout.anim", Kind::List, 1, {}, 12, 20, "UpdateAbout"},
        {"widgetAbout.anim.btnTexts", Kind::Clip},
        {"widgetAbout.anim.btnTexts.txtAbout%d", Kind::Field, 12},
        {"widgetTitle", Kind::Widget},
        {"widgetTitle.icon", Kind::Icon, 1, {"story", "map", "options", "infos", "services"}},
        {"widgetTitle.text", Kind::Field},
        {"widgetMoney", Kind::Widget},
        {"widgetMoney.group", Kind::Clip},
        {"widgetMoney.group.txtMoney", Kind::Field},
        {"widgetMoney.group.txtAmount", Kind::Field},
        {"widgetArrows", Kind::Widget},
        {"widgetArrows.btnArrowLeft", Kind::Button},
        {"widgetArrows.btnArrowRight", Kind::Button},
        {"widgetArrows.text", Kind::Field},
        {"widgetConfirm", Kind::Widget},
        {"widgetConfirm.btnYes", Kind::Button},
        {"widgetConfirm.btnYes.text", Kind::Field},
        {"widgetConfirm.btnNo", Kind::Button},
        {"widgetConfirm.btnNo.text", Kind::Field},
        {"widgetConfirm.txtMessage", Kind::Field},
        {"widgetCarRepair", Kind::Widget},
        {"widgetTutorial", Kind::Widget},
        {"widgetTutorial.group", Kind::Clip},
        {"widgetTutorial.group.txtTitle", Kind::Field},
        {"widgetTutorial.group.btnScroll", Kind::Scroller, 25},
        {"widgetTutorial.group.btnScroll.txtContent", Kind::Field},
        {"widgetTutorial.group.arrowUp", Kind::Clip},
        {"widgetTutorial.group.arrowDown", Kind::Clip},
        {"widgetTutorial.group.btnClose", Kind::Button},
        {"widgetTutorial.group.btnClose.text", Kind::Field},
        {"widgetTutoBlock", Kind::Widget},
        {"widgetTutoBlock.group", Kind::Clip},
        {"widgetTutoBlock.group.txtTitle", Kind::Field},
        {"widgetTutoBlock.group.btnScroll", Kind::Scroller, 25},
        {"widgetTutoBlock.group.btnScroll.txtContent", Kind::Field},
        {"widgetTutoBlock.group.arrowUp", Kind::Clip},
        {"widgetTutoBlock.group.arrowDown", Kind::Clip},
        {"widgetTutoBlock.group.btnClose", Kind::Button},
        {"widgetTutoBlock.group.btnClose.text", Kind::Field},
        {"widgetTutoBlock.group.btnOk", Kind::Button},
        {"widgetTutoBlock.group.btnOk.text", Kind::Field},
        {"widgetSplash", Kind::Widget},
        {"widgetSplash.txtName", Kind::Field},
        {"widgetSplash.gratuit", Kind::Icon, 1, {"Free1", "Free2", "Free3", "None"}},
        {"widgetGameSetting", Kind::Widget},
        {"widgetGameSetting.selectionBackground", Kind::Clip, 0},
        {"widgetGameSetting.btnLeft", Kind::Button},
        {"widgetGameSetting.btnRight", Kind::Button},
        {"widgetGameSetting.btnOk", Kind::Button},
        {"widgetGameSetting.btnOk.text", Kind::Field},
        {"widgetGameSetting.txtTitle", Kind::Field},
        {"widgetGameSetting.txtValue", Kind::Field},
        {"widgetAchievement", Kind::Widget},
        {"widgetAchievement.anim", Kind::Clip},
        {"widgetAchievement.anim.icon", Kind::Icon, 1, {"story"}},
        {"widgetAchievement.anim.txtAchievement", Kind::Field},
        {"widgetAchievement.anim.txtName", Kind::Field},
        {"widgetRetroEffect", Kind::Widget},
        // The fixed texts and the dialog's arrow lie over every widget.
        {"dialogArrow", Kind::Clip},
        {"Texts", Kind::Clip},
        {"Texts.txtCarName", Kind::Field},
        {"Texts.txtCopyright", Kind::Field},
        {"Texts.txtCutsceneDialog", Kind::Field},
        {"Texts.txtCutsceneSkipButton", Kind::Field},
        {"Texts.txtFailureEvent", Kind::Field},
        {"Texts.txtFailureCause", Kind::Field},
        {"Texts.txtFailureTouchScreen", Kind::Field},
        {"Texts.txtLoadingTitle", Kind::Field},
        {"Texts.txtLoadingPerc", Kind::Field},
        {"Texts.txtMissionObjective", Kind::Field},
        {"Texts.txtMissionCompleted", Kind::Field},
        {"Texts.txtMissionTitle", Kind::Field},
        {"Texts.txtRaceTimer", Kind::Field},
        {"Texts.txtSplashTouchScreen", Kind::Field},
        {"Texts.txtSplashMoreGames", Kind::Field},
        {"Texts.txtTimer", Kind::Field},
        {"Texts.txtWarning", Kind::Field},
    };
    return table;
}

namespace
{

struct Node
{
    std::string name;
    const ClipEntry* entry = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    std::uint16_t id = 0;
    // A field's text as the movie gives it, before the game sets one.
    std::string initialText;
    // The clip that holds it (null for the movie's root).
    const Node* parent = nullptr;
};

// The in-game bar's fifth button: no screen sets its label, so the movie
// gives it one; the information pages' fifth button asks whether to quit.
const char* const kFifthButton = "btnMenu4";
const char* const kFifthButtonText = "widgetIGMenu.groupBoutons.btnMenu4.text";
const char* const kFifthButtonLabel = "Quit";

// Sizes in pixels. Labels are 14 pixels high in fields 22 high, so the
// descenders stay inside; a button's label field fills the button less a
// margin of 4 and is centred in it.
const int kLabelSize = 14;
// The bribe page's star badges stand above everything the badges clip holds.
const std::uint16_t kBadgeDepth = 100;
const int kFieldHeight = 22;
const int kLabelMargin = 4;

struct Size
{
    int w, h;
};

// A button's size: the main menu's are large and central, the in-game
// bar's fit the longest label of every language, the others are the
// common size.
Size buttonSize(const std::string& parent, const std::string& name)
{
    if (parent == "widgetMainMenu")
        return name.rfind("btnMain", 0) == 0 ? Size{200, 40} : Size{180, 32};
    // The bar's buttons fit the longest label of any language at 14 pixels
    // ("Informationen", "インフォメーション"; a line
    // wraps 4 pixels short of its field's end).
    if (parent == "groupBoutons" || name == "btnBack")
        return Size{188, 26};
    // The map's objective and legend toggles fit their longest label.
    if (name == "btnObjective" || name == "btnLegend")
        return Size{160, 26};
    // The help pages' arrows beside their page number.
    if (parent == "widgetArrows")
        return Size{36, 28};
    // The services' actions fit their longest labels ("Commencer",
    // "Bezahlen").
    if (name == "btnStartMission" || name == "btnCorrupt")
        return Size{160, 30};
    // A shop's item: its picture, name, price and availability.
    if (parent == "widgetShop")
        return Size{264, 44};
    if (parent == "widgetConfirm")
        return Size{kAnswerWidth, kAnswerHeight};
    // A tutorial's close, and the blocking tutorial's OK in its place,
    // fit its longest label ("Aceptar").
    if (name == "btnClose" || (name == "btnOk" && parent == "group"))
        return Size{120, kTutorialButtonHeight};
    if (name == "btnOk")
        return Size{110, 30};
    return Size{96, 28};
}

// A widget's panel: the front end's backgrounds and the main menu (whose
// buttons spread over the screen) fill the screen, the banners are strips,
// the bar's panel is the title's band, the option and information pages
// fill the right of the bar down to the screen's foot, the map's objective
// and legend share the band under the bar, the question fits one line.
Size widgetSize(const std::string& name)
{
    if (name == "widgetBGMain" || name == "widgetSplash" || name == "widgetMainMenu")
        return {kWidth, kHeight};
    if (name == "widgetAchievement")
        return {260, 56};
    if (name == "widgetTitle")
        return {276, 30};
    if (name == "widgetMoney")
        return {196, 56};
    if (name == "widgetMission" || name == "widgetShop" || name == "widgetCorruption")
        return {276, 240};
    if (name == "widgetIGMenu")
        return {kWidth, 32};
    static const char* const options[] = {"widgetVolumes", "widgetControls", "widgetLanguage", "widgetGameSetting"};
    for (const char* page : options)
        if (name == page)
            return {236, 276};
    static const char* const infos[] = {"widgetAchievements", "widgetStatistics", "widgetHelp", "widgetAbout"};
    for (const char* page : infos)
        if (name == page)
            return {276, 276};
    if (name == "widgetContentBox")
        return {kWidth - 200, kHeight - 32};
    if (name == "widgetObjective")
        return {184, 110};
    if (name == "widgetMapLegend")
        return {292, 110};
    if (name == "widgetArrows")
        return {136, 40};
    if (name == "widgetConfirm")
        return {kQuestionWidth, kQuestionHeight};
    if (name == "widgetTutorial" || name == "widgetTutoBlock")
        return {kTutorialWidth, kTutorialHeight};
    return {240, 160};
}

Node* child(Node& parent, const std::string& name)
{
    for (auto& c : parent.children)
    {
        if (c->name == name)
            return c.get();
    }
    parent.children.push_back(std::make_unique<Node>());
    parent.children.back()->name = name;
    parent.children.back()->parent = &parent;
    return parent.children.back().get();
}

std::string expand(const char* pattern, int i)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, i);
    return buffer;
}

// The tree of the table: each path's missing ancestors are plain clips.
std::unique_ptr<Node> buildTree()
{
    auto root = std::make_unique<Node>();
    for (const ClipEntry& entry : clipTable())
    {
        const bool numbered = std::string(entry.path).find("%d") != std::string::npos;
        const int instances = numbered ? entry.count : 1;
        for (int i = 0; i < instances; ++i)
        {
            const std::string path = numbered ? expand(entry.path, i) : entry.path;
            Node* at = root.get();
            std::size_t start = 0;
            while (true)
            {
                const std::size_t dot = path.find('.', start);
                at = child(*at, path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
                if (dot == std::string::npos)
                    break;
                start = dot + 1;
            }
            at->entry = &entry;
            if (path == kFifthButtonText)
                at->initialText = kFifthButtonLabel;
        }
    }
    return root;
}

// A clip placed apart from the columns: the clip named name in the clip
// named parent ("" the root) stands at (x, y), so that the buttons of the
// panels the map screen shows at once do not cover one another. A table a
// screen; placedApart looks through them in this order.
struct PlacedApart
{
    const char* parent;
    const char* name;
    int x, y;
};

// The dialogs' arrow, and the question in the middle of the screen: its
// message over its two answers, inside its panel.
const PlacedApart kQuestionPlaces[] = {
    {"", "dialogArrow", 440, 290},
    {"", "widgetConfirm", (kWidth - kQuestionWidth) / 2, (kHeight - kQuestionHeight) / 2},
    {"widgetConfirm", "txtMessage", kQuestionMargin, kQuestionMargin},
    {"widgetConfirm", "btnYes", kAnswerMargin, kAnswersTop},
    {"widgetConfirm", "btnNo", 2 * kAnswerMargin + kAnswerWidth, kAnswersTop},
};

// The tutorials at the top left, over the stick's side (a tap on their
// button must not fall on the camera's half): the title, the sentence's
// window with its scroll arrows on the right, at its top and bottom, the
// button under the window (the blocking one's OK where the other's close
// is).
const PlacedApart kTutorialPlaces[] = {
    {"widgetTutorial", "group", 0, 0},
    {"widgetTutoBlock", "group", 0, 0},
    {"group", "txtTitle", kTutorialMargin, kTutorialTitleTop},
    {"group", "btnScroll", kTutorialMargin, kTutorialWindowTop},
    {"btnScroll", "txtContent", 0, 0},
    {"group", "arrowUp", kTutorialArrowX, kTutorialWindowTop + 4},
    {"group", "arrowDown", kTutorialArrowX,
     kTutorialWindowTop + kTutorialWindowHeight - 4 - kTutorialArrowSize / 2},
    {"group", "btnClose", 16, kTutorialButtonTop},
    {"group", "btnOk", 16, kTutorialButtonTop},
};

// The services right of the bar, under their title band: the mission's
// name in the band, then its facts in two columns, the sentence, and the
// start button; the shop's items in a column; the bribe's price and
// button; the cash in a strip under the bar.
const PlacedApart kServicePlaces[] = {
    {"", "widgetMission", 200, 70},
    {"widgetMission", "txtLocationTitle", 8, 4},
    {"widgetMission", "txtLocationValue", 140, 4},
    {"widgetMission", "txtTypeTitle", 8, 26},
    {"widgetMission", "txtTypeValue", 140, 26},
    {"widgetMission", "txtCashRewardTitle", 8, 48},
    {"widgetMission", "txtCashRewardValue", 140, 48},
    {"widgetMission", "txtObjective", 8, 72},
    {"widgetMission", "txtMessage", 8, 72},
    {"widgetMission", "btnStartMission", 8, 156},
    {"widgetMission", "iconNPC", 180, 161},
    {"", "widgetShop", 200, 70},
    {"widgetShop", "btnItem0", 6, 4},
    {"widgetShop", "btnItem1", 6, 52},
    {"widgetShop", "btnItem2", 6, 100},
    {"widgetShop", "btnItem3", 6, 148},
    {"btnItem0", "icon", 6, 12},
    {"btnItem1", "icon", 6, 12},
    {"btnItem2", "icon", 6, 12},
    {"btnItem3", "icon", 6, 12},
    {"btnItem0", "txtName", 52, 2},
    {"btnItem1", "txtName", 52, 2},
    {"btnItem2", "txtName", 52, 2},
    {"btnItem3", "txtName", 52, 2},
    {"btnItem0", "txtPrice", 52, 24},
    {"btnItem1", "txtPrice", 52, 24},
    {"btnItem2", "txtPrice", 52, 24},
    {"btnItem3", "txtPrice", 52, 24},
    {"btnItem0", "txtAvailability", 112, 24},
    {"btnItem1", "txtAvailability", 112, 24},
    {"btnItem2", "txtAvailability", 112, 24},
    {"btnItem3", "txtAvailability", 112, 24},
    {"", "widgetCorruption", 200, 70},
    {"widgetCorruption", "txtTitle", 8, 4},
    {"widgetCorruption", "badges", 8, 30},
    {"badges", "txtWantedLevel0", 0, 0},
    {"widgetCorruption", "txtPrice", 8, 60},
    {"widgetCorruption", "txtValue", 8, 84},
    {"widgetCorruption", "txtSlash", 70, 84},
    {"widgetCorruption", "txtPerBadge", 84, 84},
    {"widgetCorruption", "btnCorrupt", 8, 120},
    {"", "widgetMoney", 0, 208},
    {"widgetMoney", "group", 0, 0},
    {"group", "txtMoney", 8, 4},
    {"group", "txtAmount", 8, 28},
};

// The main menu in the middle of the screen, its two small buttons along
// the bottom.
const PlacedApart kMainMenuPlaces[] = {
    {"widgetMainMenu", "btnMain0", 140, 60},
    {"widgetMainMenu", "btnMain1", 140, 108},
    {"widgetMainMenu", "btnMain2", 140, 156},
    {"widgetMainMenu", "btnMain3", 140, 204},
    {"widgetMainMenu", "btnMore", 40, 268},
    {"widgetMainMenu", "btnSocial", 420, 8},
    {"widgetMainMenu", "btnInfo", 260, 268},
};

// The fixed texts of the screens. The splash: the name, the prompt and the
// credit, centred.
const PlacedApart kScreenTextPlaces[] = {
    {"widgetSplash", "txtName", 0, 90},
    {"widgetSplash", "gratuit", 0, 0},
    {"Texts", "txtCopyright", 0, 294},
    {"Texts", "txtSplashTouchScreen", 0, 200},
    {"Texts", "txtSplashMoreGames", 0, 240},
    // The loading screen: its title and percentage on the plate
    // the loading picture draws (80-400, 60-116), above and below
    // its gold line (86-90).
    {"Texts", "txtLoadingTitle", 0, 63},
    {"Texts", "txtLoadingPerc", 0, 91},
    // The car's name and the mission clock at the top, between the
    // gauges and the minimap, above the car.
    {"Texts", "txtMissionObjective", 112, 4},
    {"Texts", "txtMissionTitle", 20, 30},
    {"Texts", "txtCarName", 140, 54},
    {"Texts", "txtTimer", 140, 76},
    // A mission's warning under the clock, in two lines at most; a race's
    // count-down on its own box in the middle, under the warning.
    {"Texts", "txtWarning", 20, 100},
    {"Texts", "txtRaceTimer", 0, 150},
    // The end of a mission in the middle of the screen.
    {"Texts", "txtMissionCompleted", 0, 110},
    {"Texts", "txtFailureEvent", 0, 110},
    {"Texts", "txtFailureCause", 0, 144},
    {"Texts", "txtFailureTouchScreen", 0, 266},
};

// The achievement's banner: a strip across the middle, under the end of a
// mission's banner and above every control of every driving and on-foot
// layout (the pedals, the wheel, leave and shoot, the sliders' buttons,
// the radio from y 200 down), between the side buttons (to x 70 and from
// x 400).
const PlacedApart kAchievementPlaces[] = {
    {"", "widgetAchievement", 130, 142},
    {"widgetAchievement", "anim", 0, 0},
    {"anim", "icon", 8, 18},
    {"anim", "txtAchievement", 56, 4},
    {"anim", "txtName", 56, 28},
};

// The in-game bar: the page title in a band of its own at the
// top, the bar's buttons in a column under it, Back below.
const PlacedApart kInGameBarPlaces[] = {
    {"widgetIGMenu", "txtTitle", 0, 4},
    {"txtTitle", "text", 0, 0},
    {"widgetIGMenu", "groupBoutons", 8, 34},
    {"groupBoutons", "btnMenu0", 0, 0},
    {"groupBoutons", "btnMenu1", 0, 28},
    {"groupBoutons", "btnMenu2", 0, 56},
    {"groupBoutons", "btnMenu3", 0, 84},
    {"groupBoutons", "btnMenu4", 0, 112},
    {"widgetIGMenu", "btnBack", 8, 176},
    // Under the pages below the map, a panel over all of the map's view
    // (right of x 240, under the title's band), so that no strip of the map
    // shows round a page.
    {"", "widgetContentBox", 200, 32},
};

// The map's objective under the bar, its legend beside it,
// each a toggle with its arrow over its texts.
const PlacedApart kMapPlaces[] = {
    {"", "widgetObjective", 0, 206},
    {"widgetObjective", "btnObjective", 4, 4},
    {"widgetObjective", "arrow", 168, 11},
    {"widgetObjective", "text", 4, 34},
    {"", "widgetMapLegend", 188, 206},
    {"widgetMapLegend", "btnLegend", 4, 4},
    {"widgetMapLegend", "arrow", 168, 11},
    {"widgetMapLegend", "group", 4, 34},
    {"group", "txt0", legendX(0) + kLegendNameAt, legendY(0)},
    {"group", "txt1", legendX(1) + kLegendNameAt, legendY(1)},
    {"group", "txt2", legendX(2) + kLegendNameAt, legendY(2)},
    {"group", "txt3", legendX(3) + kLegendNameAt, legendY(3)},
    {"group", "txt4", legendX(4) + kLegendNameAt, legendY(4)},
    {"group", "txt5", legendX(5) + kLegendNameAt, legendY(5)},
    {"group", "txt6", legendX(6) + kLegendNameAt, legendY(6)},
    {"group", "txt7", legendX(7) + kLegendNameAt, legendY(7)},
};

// The option pages right of the bar, their buttons apart.
const PlacedApart kOptionPlaces[] = {
    {"", "widgetVolumes", 240, 36},
    {"widgetVolumes", "txtSFX", 8, 8},
    {"widgetVolumes", "barSFX", 8, 32},
    {"widgetVolumes", "txtMusic", 8, 68},
    {"widgetVolumes", "barMusic", 8, 92},
    {"widgetVolumes", "playlist", 8, 128},
    {"barSFX", "btnVolume", 0, 0},
    {"barSFX", "btnMute", 100, 0},
    {"barSFX", "txtVolume", 200, 4},
    {"barMusic", "btnVolume", 0, 0},
    {"barMusic", "btnMute", 100, 0},
    {"barMusic", "txtVolume", 200, 4},
    {"playlist", "btnLeft", 0, 0},
    {"playlist", "btnRight", 100, 0},
    {"playlist", "txtTitle", 200, 0},
    {"playlist", "txtValue", 200, 20},
    // Each control's title, its arrows, the choice under them.
    {"", "widgetControls", 240, 36},
    {"widgetControls", "steering", 8, 12},
    {"widgetControls", "throttle", 8, 100},
    {"steering", "txtTitle", 0, 0},
    {"steering", "btnLeft", 0, 24},
    {"steering", "btnRight", 100, 24},
    {"steering", "txtValue", 0, 56},
    {"throttle", "txtTitle", 0, 0},
    {"throttle", "btnLeft", 0, 24},
    {"throttle", "btnRight", 100, 24},
    {"throttle", "txtValue", 0, 56},
    {"", "widgetLanguage", 240, 36},
    {"widgetLanguage", "txtTitle", 8, 8},
    {"widgetLanguage", "btnLeft", 8, 32},
    {"widgetLanguage", "btnRight", 108, 32},
    {"widgetLanguage", "txtValue", 8, 64},
    {"widgetLanguage", "btnOk", 8, 96},
    {"", "widgetGameSetting", 240, 36},
    {"widgetGameSetting", "txtTitle", 8, 8},
    // Below the top corners, whose taps the hidden sequence takes
    // on this page.
    {"widgetGameSetting", "btnLeft", 8, 56},
    {"widgetGameSetting", "btnRight", 108, 56},
    {"widgetGameSetting", "txtValue", 8, 88},
    {"widgetGameSetting", "selectionBackground", 200, 88},
    {"widgetGameSetting", "btnOk", 8, 120},
};

// The information pages right of the bar, wider than the options' (their
// lists' longest names in one line); the help page's title and picture in
// its top band, its page arrows at the bottom right.
const PlacedApart kInformationPlaces[] = {
    {"", "widgetAchievements", 200, 36},
    {"widgetAchievements", "content", 0, 0},
    {"content", "anim", 0, 0},
    {"anim", "btnScroll", 0, 0},
    {"entry0", "icon", 0, 4},
    {"entry1", "icon", 0, 4},
    {"entry2", "icon", 0, 4},
    {"entry3", "icon", 0, 4},
    {"entry0", "txtTitle", 48, 0},
    {"entry1", "txtTitle", 48, 0},
    {"entry2", "txtTitle", 48, 0},
    {"entry3", "txtTitle", 48, 0},
    {"entry0", "txtDescription", 48, 22},
    {"entry1", "txtDescription", 48, 22},
    {"entry2", "txtDescription", 48, 22},
    {"entry3", "txtDescription", 48, 22},
    {"", "widgetStatistics", 200, 36},
    {"widgetStatistics", "anim", 0, 0},
    {"", "widgetHelp", 200, 36},
    {"widgetHelp", "icon", 8, 40},
    {"widgetHelp", "text", 8, 66},
    {"", "widgetTitle", 200, 36},
    {"widgetTitle", "icon", 6, 5},
    {"widgetTitle", "text", 52, 4},
    {"", "widgetAbout", 200, 36},
    {"widgetAbout", "anim", 0, 0},
    {"anim", "btnTexts", 0, 0},
    {"", "widgetArrows", 340, 272},
    {"widgetArrows", "btnArrowLeft", 4, 6},
    {"widgetArrows", "text", 44, 9},
    {"widgetArrows", "btnArrowRight", 96, 6},
};

struct PlacedApartTable
{
    const PlacedApart* begin;
    const PlacedApart* end;
};
const PlacedApartTable kPlacedApart[] = {
    {std::begin(kQuestionPlaces), std::end(kQuestionPlaces)},
    {std::begin(kTutorialPlaces), std::end(kTutorialPlaces)},
    {std::begin(kServicePlaces), std::end(kServicePlaces)},
    {std::begin(kMainMenuPlaces), std::end(kMainMenuPlaces)},
    {std::begin(kScreenTextPlaces), std::end(kScreenTextPlaces)},
    {std::begin(kAchievementPlaces), std::end(kAchievementPlaces)},
    {std::begin(kInGameBarPlaces), std::end(kInGameBarPlaces)},
    {std::begin(kMapPlaces), std::end(kMapPlaces)},
    {std::begin(kOptionPlaces), std::end(kOptionPlaces)},
    {std::begin(kInformationPlaces), std::end(kInformationPlaces)},
};

class MovieWriter
{
public:
    // Where a clip of the tree lies on the screen (its parents' offsets
    // added), and its size when it is a button; false for a path the tree
    // does not hold.
    static bool boxOf(const Node& root, const std::string& path, int& x, int& y, int& w, int& h)
    {
        const Node* at = &root;
        x = y = 0;
        w = h = 0;
        std::size_t start = 0;
        while (true)
        {
            const std::size_t dot = path.find('.', start);
            const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            int index = 0;
            const Node* next = nullptr;
            for (const auto& c : at->children)
            {
                if (c->name == name)
                {
                    next = c.get();
                    break;
                }
                ++index;
            }
            if (!next)
                return false;
            const Kind kind = at->entry ? at->entry->kind : Kind::Clip;
            auto xy = position(*at, index);
            placedApart(at->name, name, xy.first, xy.second);
            if (kind == Kind::Button && name == "text")
            {
                const Size b = buttonSize(at->parent ? at->parent->name : "", at->name);
                xy = {kLabelMargin, (b.h - kFieldHeight) / 2};
            }
            x += xy.first;
            y += xy.second;
            at = next;
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        if (at->entry && at->entry->kind == Kind::Button)
        {
            const Size b = buttonSize(at->parent ? at->parent->name : "", at->name);
            w = b.w;
            h = b.h;
        }
        else if (at->entry && at->entry->kind == Kind::Field)
        {
            const FieldLook f = fieldLook(*at);
            w = f.w;
            h = f.h;
        }
        else if (at->entry && at->entry->kind == Kind::Widget)
        {
            const Size panel = widgetSize(at->name);
            w = panel.w;
            h = panel.h;
        }
        else if (at->entry && at->entry->kind == Kind::Bar)
        {
            const Size b = buttonSize(at->parent ? at->parent->name : "", at->name);
            w = b.w;
            h = b.h;
        }
        return true;
    }

    std::vector<std::uint8_t> write(Node& root)
    {
        SwfWriter::Font2 font;
        font.id = nextId();
        font.name = "font01";
        SwfWriter w;
        w.defineFont2(font);
        m_t.raw(w.bytes());
        m_font = font.id;
        // The small box of the icons and plain clips (panels are sized by
        // their widget, see widgetSize).
        m_small = rect(40, 20, 200, 160, 40);
        Frame first;
        placeChildren(root, first, 1);
        // The banners' boxes in the panels' navy (a field's background is
        // white unless its script says otherwise).
        ActionAssembler colours;
        for (const char* banner : {"txtMissionCompleted", "txtFailureEvent", "txtFailureCause", "txtRaceTimer"})
        {
            colours.push({"Texts"}).op(act::GetVariable).push({banner}).op(act::GetMember);
            colours.push({"backgroundColor"}).push({kPanelColour}).op(act::SetMember);
        }
        colours.end();
        first.action(colours.bytes());
        SwfWriter::Movie header;
        header.frameRect[1] = kWidth * kTwips;
        header.frameRect[3] = kHeight * kTwips;
        header.frameRate = 30 << 8;
        return m_t.movie({first}, header);
    }

private:
    std::uint16_t nextId() { return m_next++; }

    // One shape a size and colour, shared by every clip that shows it.
    std::uint16_t shape(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        const auto key = std::make_tuple(w, h, r, g, b);
        const auto it = m_shapes.find(key);
        if (it != m_shapes.end())
            return it->second;
        const std::uint16_t id = rect(w, h, r, g, b);
        m_shapes[key] = id;
        return id;
    }

    std::uint16_t rect(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        const std::uint16_t id = nextId();
        const std::int32_t tw = w * kTwips, th = h * kTwips;
        SwfWriter edges;
        edges.shapeBitWidths(1, 0);
        SwfWriter::StyleChange c;
        c.moveTo = std::make_pair(0, 0);
        c.fill0 = 1;
        edges.shapeStyleChange(c, 1, 0);
        edges.shapeStraightEdge(tw, 0).shapeStraightEdge(0, th).shapeStraightEdge(-tw, 0).shapeStraightEdge(0, -th);
        edges.shapeEnd();
        SwfWriter body;
        body.styleArrays({SwfWriter::FillStyle::solid(r, g, b)}, {}, 2).raw(edges.bytes());
        const std::int32_t bounds[4] = {0, tw, 0, th};
        SwfWriter record;
        record.defineShape(2, id, bounds, body.bytes());
        m_t.raw(record.bytes());
        return id;
    }

    struct Piece
    {
        int x, y, w, h;
    };

    // One shape of several filled rectangles in one colour.
    std::uint16_t pieces(const std::vector<Piece>& parts, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        const std::uint16_t id = nextId();
        SwfWriter edges;
        edges.shapeBitWidths(1, 0);
        std::int32_t bounds[4] = {0, 0, 0, 0};
        bool first = true;
        for (const Piece& p : parts)
        {
            const std::int32_t x = p.x * kTwips, y = p.y * kTwips, tw = p.w * kTwips, th = p.h * kTwips;
            SwfWriter::StyleChange c;
            c.moveTo = std::make_pair(x, y);
            c.fill0 = 1;
            edges.shapeStyleChange(c, 1, 0);
            edges.shapeStraightEdge(tw, 0).shapeStraightEdge(0, th).shapeStraightEdge(-tw, 0).shapeStraightEdge(0, -th);
            if (first)
            {
                bounds[0] = x;
                bounds[1] = x + tw;
                bounds[2] = y;
                bounds[3] = y + th;
                first = false;
            }
            bounds[0] = std::min(bounds[0], x);
            bounds[1] = std::max(bounds[1], x + tw);
            bounds[2] = std::min(bounds[2], y);
            bounds[3] = std::max(bounds[3], y + th);
        }
        edges.shapeEnd();
        SwfWriter body;
        body.styleArrays({SwfWriter::FillStyle::solid(r, g, b)}, {}, 2).raw(edges.bytes());
        SwfWriter record;
        record.defineShape(2, id, bounds, body.bytes());
        m_t.raw(record.bytes());
        return id;
    }

    // A triangle of stacked strips in a w x h box, its point to the left,
    // right, up or down.
    static std::vector<Piece> arrow(char way, int x0, int y0, int size)
    {
        std::vector<Piece> out;
        const int steps = size / 2;
        for (int i = 0; i < steps; ++i)
        {
            const int length = 2 * (i + 1);
            const int offset = steps - 1 - i;
            switch (way)
            {
            case 'L': out.push_back({x0 + i, y0 + offset, 1, length}); break;
            case 'R': out.push_back({x0 + size / 2 - 1 - i, y0 + offset, 1, length}); break;
            case 'U': out.push_back({x0 + offset, y0 + i, length, 1}); break;
            default: out.push_back({x0 + offset, y0 + size / 2 - 1 - i, length, 1}); break;
            }
        }
        return out;
    }

    // The map's legend, which opens under the map and closes to
    // its toggle's band.
    static bool collapsible(const Node& node) { return node.name == "widgetMapLegend"; }

    std::uint16_t closedLegend(const Node& node)
    {
        return shape(widgetSize(node.name).w, kClosedLegendHeight, 24, 32, 64);
    }

    // The legend's names: the group under the legend's widget.
    static bool isLegendGroup(const Node& node)
    {
        return node.name == "group" && node.parent && node.parent->name == "widgetMapLegend";
    }

    // One layer of a key: a shape and where it lies in the key's box.
    struct KeyLayer
    {
        std::uint16_t shape;
        int x, y;
    };

    // The key of a legend slot (the game fills the slots with the player,
    // nothing, the mission, the weapon shop, the car rental, the garage,
    // health and the police badge), drawn as the map draws what it names
    // with the HUD bank's icons (tools/citygen): the player's white arrow
    // with its dark edge; boxes of the icons' colours in rims of half their
    // brightness: the mission's goal (yellow) behind its start (orange),
    // green for every shop. The map has no icon for health or the police
    // badge: their keys are the usual signs, a red cross on white and a
    // star in the wanted level's gold.
    std::vector<KeyLayer> legendKey(int slot)
    {
        const auto box = [this](std::uint32_t rgb, int size, int x, int y) {
            const std::uint32_t rim = (rgb >> 1) & 0x7F7F7Fu;
            return std::vector<KeyLayer>{
                {shape(size, size, (rim >> 16) & 0xFF, (rim >> 8) & 0xFF, rim & 0xFF), x, y},
                {shape(size - 4, size - 4, (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF), x + 2, y + 2}};
        };
        switch (slot)
        {
        case 0:
        {
            // The heading arrow's strokes, as the HUD bank cuts them.
            if (m_youEdge == 0)
            {
                m_youEdge = pieces({{5, 0, 2, 1}, {4, 1, 4, 2}, {3, 3, 6, 2}, {2, 5, 8, 2}, {1, 7, 10, 2}, {3, 9, 6, 5}},
                                   0x10, 0x10, 0x10);
                m_youInside = pieces({{5, 1, 2, 2}, {4, 3, 4, 2}, {3, 5, 6, 2}, {2, 7, 8, 1}, {4, 8, 4, 5}}, 0xF8, 0xF8,
                                     0xF8);
            }
            return {{m_youEdge, 0, 0}, {m_youInside, 0, 0}};
        }
        case 2:
        {
            std::vector<KeyLayer> both = box(0xFFE020, 8, 4, 1);
            for (const KeyLayer& layer : box(0xFF8000, 8, 0, 5))
                both.push_back(layer);
            return both;
        }
        case 3:
        case 4:
        case 5: return box(0x40FF40, 10, 1, 2);
        case 6:
            return {{shape(10, 10, 0xF8, 0xF8, 0xF8), 1, 2}, {shape(6, 2, 0xE0, 0x20, 0x20), 3, 6},
                    {shape(2, 6, 0xE0, 0x20, 0x20), 5, 4}};
        case 7:
        {
            if (m_badge == 0)
                // Row by row (pieces of one shape must not overlap).
                m_badge = pieces({{5, 0, 2, 2},
                                  {4, 2, 4, 1},
                                  {3, 3, 6, 1},
                                  {0, 4, 12, 1},
                                  {1, 5, 10, 1},
                                  {2, 6, 8, 2},
                                  {1, 8, 4, 1},
                                  {7, 8, 4, 1},
                                  {1, 9, 3, 1},
                                  {8, 9, 3, 1},
                                  {0, 10, 2, 1},
                                  {10, 10, 2, 1}},
                                 0xF0, 0xD0, 0x20);
            return {{m_badge, 0, 1}};
        }
        default: return {};
        }
    }

    // The map's toggles' arrows: a white triangle pointing up or down.
    static bool isToggleArrow(const Node& node)
    {
        return node.name == "arrow" && node.parent &&
               (node.parent->name == "widgetObjective" || node.parent->name == "widgetMapLegend");
    }

    std::uint16_t toggleArrow(char way)
    {
        std::uint16_t& id = way == 'U' ? m_arrowUp : m_arrowDown;
        if (id == 0)
            id = pieces(arrow(way, 0, 0, 12), 255, 255, 255);
        return id;
    }

    // The tutorials' clips: their scroller and its arrows, under the
    // group of "widgetTutorial" or "widgetTutoBlock".
    static bool inTutorial(const Node& node)
    {
        const Node* group = node.parent;
        return group && group->name == "group" && group->parent &&
               (group->parent->name == "widgetTutorial" || group->parent->name == "widgetTutoBlock");
    }

    static bool isTutorialArrow(const Node& node)
    {
        return inTutorial(node) && (node.name == "arrowUp" || node.name == "arrowDown");
    }

    // A scroll arrow: a white triangle as wide as the arrows' column.
    std::uint16_t scrollArrow(char way)
    {
        std::uint16_t& id = way == 'U' ? m_scrollUp : m_scrollDown;
        if (id == 0)
            id = pieces(arrow(way, 0, 0, kTutorialArrowSize), 255, 255, 255);
        return id;
    }

    // The scroller's frame k moves the sentence up by k / last of what
    // does not fit the window, so that its first frame shows the text's
    // start and its last the text's end, whatever the text's length.
    static std::vector<std::uint8_t> scrollTo(int k, int last)
    {
        ActionAssembler a;
        // over = this.txtContent.textHeight - (window - slack)
        a.push({"over"}).push({"this"}).op(act::GetVariable).push({"txtContent"}).op(act::GetMember);
        a.push({"textHeight"}).op(act::GetMember);
        a.push({kTutorialWindowHeight - kTutorialTextSlack}).op(act::Subtract).op(act::SetVariable);
        // A text that fits stays where it is.
        a.push({"over"}).op(act::GetVariable).push({0}).op(act::Less2).op(act::Not).branchIfTrue("move");
        a.push({"over", 0}).op(act::SetVariable);
        a.label("move");
        // this.txtContent._y = -over * k / last
        a.push({"this"}).op(act::GetVariable).push({"txtContent"}).op(act::GetMember).push({"_y"});
        a.push({"over"}).op(act::GetVariable).push({-k}).op(act::Multiply).push({last}).op(act::Divide);
        a.op(act::SetMember).op(act::Stop).end();
        return a.bytes();
    }

    // The tutorial's scroller: the window's mask under the sentence, a
    // hit zone over it that takes the window's touches (and only those:
    // the field that runs on below the window takes none), and the
    // frames that scroll.
    void tutorialScroller(std::vector<Frame>& frames, std::uint16_t sentenceDepth, std::uint16_t hitDepth)
    {
        const std::uint16_t window = shape(kTutorialWindowWidth, kTutorialWindowHeight, 24, 32, 64);
        SwfWriter::Placement mask;
        mask.depth = 1;
        mask.characterId = window;
        mask.clipDepth = sentenceDepth;
        frames[0].records.placeObject(mask);
        SwfWriter::Placement hit;
        hit.depth = hitDepth;
        hit.characterId = window;
        hit.name = "hitzone";
        SwfWriter::Cxform clear;
        clear.hasMult = true;
        clear.mult[3] = 0;
        hit.cxform = clear;
        frames[0].records.placeObject(hit);
        const int last = static_cast<int>(frames.size()) - 1;
        for (int k = 0; k <= last; ++k)
            frames[static_cast<std::size_t>(k)].action(scrollTo(k, last));
    }

    // The icon of a button that has no label: arrows on the choosers'
    // left and right buttons, a loudspeaker on the mute buttons.
    std::uint16_t buttonIcon(const std::string& name, const Size& box)
    {
        const std::string key = name + ":" + std::to_string(box.w) + "x" + std::to_string(box.h);
        const auto known = m_icons.find(key);
        if (known != m_icons.end())
            return known->second;
        return m_icons[key] = drawButtonIcon(name, box);
    }

    std::uint16_t drawButtonIcon(const std::string& name, const Size& box)
    {
        const int size = 16;
        const int cx = box.w / 2, cy = box.h / 2;
        if (name == "btnLeft" || name == "btnArrowLeft")
            return pieces(arrow('L', cx - size / 4, cy - size / 2, size), 255, 255, 255);
        if (name == "btnRight" || name == "btnArrowRight")
            return pieces(arrow('R', cx - size / 4, cy - size / 2, size), 255, 255, 255);
        if (name == "btnMute")
        {
            std::vector<Piece> sound = speaker(cx, cy);
            sound.push_back({cx + 5, cy - 2, 2, 4});
            sound.push_back({cx + 8, cy - 5, 2, 10});
            return pieces(sound, 255, 255, 255);
        }
        return 0;
    }

    static std::vector<Piece> speaker(int cx, int cy)
    {
        std::vector<Piece> out = {{cx - 9, cy - 3, 5, 6}};
        for (int i = 0; i < 6; ++i)
            out.push_back({cx - 4 + i, cy - 3 - i, 1, 6 + 2 * i});
        return out;
    }

    // The loudspeaker with a cross where its sound waves were.
    std::uint16_t mutedIcon(const Size& box)
    {
        const std::string key = "muted:" + std::to_string(box.w) + "x" + std::to_string(box.h);
        const auto known = m_icons.find(key);
        if (known != m_icons.end())
            return known->second;
        const int cx = box.w / 2, cy = box.h / 2;
        std::vector<Piece> muted = speaker(cx, cy);
        for (int i = 0; i < 8; ++i)
        {
            muted.push_back({cx + 4 + i, cy - 4 + i, 2, 1});
            muted.push_back({cx + 4 + i, cy + 3 - i, 2, 1});
        }
        return m_icons[key] = pieces(muted, 255, 255, 255);
    }

    static bool wide(const std::string& name)
    {
        return name == "txtCutsceneDialog" || name == "txtContent" || name == "txtMessage" ||
               name == "txtWarning";
    }

    // A field's box, its text's size and its alignment (0 left, 2 centre).
    struct FieldLook
    {
        int w, h, size, align;
        bool wrap = false;
        // Drawn on a box of its own that fits its text (the banners over
        // the city, whose sky may be as light as the text).
        bool backed = false;
    };

    static FieldLook fieldLook(const Node& node)
    {
        const Node* parent = node.parent;
        const std::string parentName = parent ? parent->name : "";
        // A shop item's name over its price and availability.
        if (parent && parent->entry && parent->entry->kind == Kind::Button && parentName.rfind("btnItem", 0) == 0)
        {
            if (node.name == "txtName")
                return {208, kFieldHeight, kLabelSize, 0};
            return {node.name == "txtPrice" ? 56 : 148, 18, 12, 0};
        }
        if (parent && parent->entry && parent->entry->kind == Kind::Button)
        {
            const Size b = buttonSize(parent->parent ? parent->parent->name : "", parentName);
            return {b.w - 2 * kLabelMargin, kFieldHeight, kLabelSize, 2};
        }
        if (parentName == "widgetSplash" && node.name == "txtName")
            return {kWidth, 56, 40, 2};
        if (parentName == "Texts")
        {
            static const struct
            {
                const char* name;
                FieldLook look;
            } texts[] = {
                {"txtCopyright", {kWidth, kFieldHeight, 12, 2}},
                {"txtSplashTouchScreen", {kWidth, kFieldHeight, kLabelSize, 2}},
                {"txtSplashMoreGames", {kWidth, kFieldHeight, kLabelSize, 2}},
                {"txtLoadingTitle", {kWidth, kFieldHeight, 16, 2}},
                {"txtLoadingPerc", {kWidth, kFieldHeight, kLabelSize, 2}},
                {"txtTimer", {200, kFieldHeight, 16, 2}},
                {"txtCarName", {200, kFieldHeight, kLabelSize, 2}},
                // The objective, centred at the top between the gauges and
                // the weapon icon, in two lines at most (multiline, so that
                // its lines start at its top instead of being centred on
                // one line's height, the first above the field).
                {"txtMissionObjective", {216, 2 * kFieldHeight, kLabelSize, 2, true}},
                // The skip button's word, ending under the button's end.
                {"txtCutsceneSkipButton", {212, kFieldHeight, kLabelSize, 1}},
                // A speaker's line over the cut-scene's lower bar, in up to
                // three lines (the longer languages wrap it).
                {"txtCutsceneDialog", {440, 3 * kFieldHeight, kLabelSize, 0, true}},
                // The mission's objective under its title card: one line
                // centred above the card.
                {"txtMissionTitle", {440, kFieldHeight, kLabelSize, 2}},
                {"txtWarning", {440, 2 * kFieldHeight, kLabelSize, 2, true}},
                {"txtRaceTimer", {kWidth, 30, 20, 2, false, true}},
                // The end of a mission: banners on their own boxes.
                {"txtMissionCompleted", {kWidth, 30, 20, 2, false, true}},
                {"txtFailureEvent", {kWidth, 30, 20, 2, false, true}},
                {"txtFailureCause", {kWidth, kFieldHeight, kLabelSize, 2, false, true}},
                {"txtFailureTouchScreen", {kWidth, kFieldHeight, kLabelSize, 2}},
            };
            for (const auto& t : texts)
                if (node.name == t.name)
                    return t.look;
        }
        if (parentName == "widgetMission")
        {
            if (node.name == "txtMessage")
                return {260, 54, kLabelSize, 0, true};
            if (node.name == "txtObjective")
                return {260, 40, kLabelSize, 0, true};
            const bool column = node.name.size() > 5 && (node.name.rfind("Title") == node.name.size() - 5 ||
                                                         node.name.rfind("Value") == node.name.size() - 5);
            if (column)
                return {128, kFieldHeight, 12, 0};
        }
        if (parentName == "group" && (node.name == "txtMoney" || node.name == "txtAmount"))
            return {180, kFieldHeight, kLabelSize, 0};
        // The bribe: the title, the state of the badges, the price per
        // star, the button.
        if (parentName == "widgetCorruption" || parentName == "badges")
        {
            // The price reads as one line: "$1,500 / per star".
            if (node.name == "txtValue")
                return {62, kFieldHeight, kLabelSize, 0};
            if (node.name == "txtSlash")
                return {14, kFieldHeight, kLabelSize, 0};
            if (node.name == "txtWantedLevel0")
                return {260, kFieldHeight, 12, 0};
            if (node.name == "txtPerBadge")
                return {184, kFieldHeight, kLabelSize, 0};
            return {node.name == "txtPrice" ? 128 : 240, kFieldHeight, kLabelSize, 0};
        }
        // A tutorial's sentence wraps in its window, left of the scroll
        // arrows, in a field that holds it whole (the window's mask shows
        // what the scroller has moved into it).
        if (node.name == "txtContent")
            return {kTutorialWindowWidth, kTutorialFieldHeight, kLabelSize, 0};
        // The question wraps inside its panel, over the answers.
        if (parentName == "widgetConfirm" && node.name == "txtMessage")
            return {kQuestionWidth - 2 * kQuestionMargin, 66, kLabelSize, 2};
        // The strip's heading small over the achievement's name.
        if (parentName == "anim" && parent->parent && parent->parent->name == "widgetAchievement")
            return {196, kFieldHeight, node.name == "txtAchievement" ? 11 : kLabelSize, 0};
        if (parentName == "txtTitle" && parent->parent && parent->parent->name == "widgetIGMenu")
            return {kWidth, 26, 18, 2};
        const std::string grandName = parent && parent->parent ? parent->parent->name : "";
        // The achievements' rows: the title, the description in two lines
        // under it, right of the lock.
        if (parent && parent->entry && parent->entry->kind == Kind::Row)
        {
            if (node.name == "txtTitle")
                return {216, kFieldHeight, kLabelSize, 0};
            if (node.name == "txtDescription")
                return {216, 40, 12, 0, true};
        }
        // The statistics: a name over its value, a row each.
        if (parentName == "btnScroll" && grandName == "anim" && parent->parent->parent &&
            parent->parent->parent->name == "widgetStatistics")
            return {264, 18, 12, 0};
        // The credits' lines, one a row.
        if (parentName == "btnTexts")
            return {264, 20, 12, 0};
        // The map's objective in up to four lines under its toggle, the
        // legend's names in two columns.
        if (parentName == "widgetObjective" && node.name == "text")
            return {172, 70, 12, 0, true};
        if (parentName == "group" && grandName == "widgetMapLegend")
            return {kLegendColumn - kLegendNameAt, kLegendRow, kLegendNameSize, 0};
        // The help page's sentence under its title, the page number
        // between its arrows.
        if (parentName == "widgetHelp" && node.name == "text")
            return {260, 150, kLabelSize, 0, true};
        if (parentName == "widgetArrows" && node.name == "text")
            return {48, kFieldHeight, kLabelSize, 2};
        if (parentName == "widgetTitle" && node.name == "text")
            return {216, kFieldHeight, kLabelSize, 0};
        return {wide(node.name) ? 440 : 220, kFieldHeight, kLabelSize, 0};
    }

    std::uint16_t field(const Node& node)
    {
        SwfWriter::EditText e;
        e.id = nextId();
        const bool isWide = wide(node.name);
        const FieldLook look = fieldLook(node);
        e.bounds[0] = 0;
        e.bounds[1] = look.w * kTwips;
        e.bounds[2] = 0;
        e.bounds[3] = look.h * kTwips;
        if (look.align != 0 || look.backed)
        {
            e.layout = SwfWriter::EditText::Layout();
            e.layout->align = static_cast<std::uint8_t>(look.align);
        }
        if (look.backed)
        {
            // The box: the text, its gutter and a margin of 8 pixels.
            e.border = true;
            e.autoSize = true;
            e.layout->leftMargin = 8 * kTwips;
            e.layout->rightMargin = 8 * kTwips;
        }
        e.wordWrap = isWide || look.wrap;
        e.multiline = isWide || look.wrap;
        e.readOnly = true;
        e.noSelect = true;
        e.html = true;
        e.font = std::make_pair(m_font, static_cast<std::uint16_t>(look.size * kTwips));
        e.color = std::array<std::uint8_t, 4>{255, 255, 255, 255};
        e.text = node.initialText;
        SwfWriter w;
        w.defineEditText(e);
        m_t.raw(w.bytes());
        return e.id;
    }

    // One glow filter: black, 2 pixels each way, at full strength.
    static std::vector<std::uint8_t> darkGlow()
    {
        std::vector<std::uint8_t> list = {1, 2, 0, 0, 0, 255};
        const auto fixed = [&list](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                list.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        fixed(2u << 16);
        fixed(2u << 16);
        // Strength 10 (8.8 fixed point), then one pass over the source.
        list.push_back(0x00);
        list.push_back(0x0A);
        list.push_back(0x21);
        return list;
    }

    static std::vector<std::uint8_t> stop()
    {
        ActionAssembler a;
        a.op(act::Stop).end();
        return a.bytes();
    }

    // The children's places: the fixed texts at their own rows (the
    // dialog at y 200), others in columns of 12 rows of 24 pixels.
    static std::pair<int, int> position(const Node& parent, int index)
    {
        if (parent.name == "Texts")
        {
            const int dialog = 2, skip = 3;
            if (index == dialog)
                return {20, 200};
            // Under the cut-scene bank's skip button (404-472, 46-72), its
            // end under the button's (right-aligned: a long word runs left).
            if (index == skip)
                return {260, 74};
            return {(index / 9) * 240, 8 + (index % 9) * 20};
        }
        if (parent.name.empty())
            return {0, 0};
        const Node* grand = parent.parent ? parent.parent->parent : nullptr;
        // The statistics: each name over its value, a row every 36 pixels.
        if (parent.name == "btnScroll" && grand && grand->name == "widgetStatistics")
            return {6, 6 + (index / 2) * 36 + (index % 2) * 16};
        // The achievements: a row every 68 pixels.
        if (parent.name == "btnScroll" && grand && grand->parent && grand->parent->name == "widgetAchievements")
            return {6, 4 + index * 68};
        // The credits: a line every 22 pixels.
        if (parent.name == "btnTexts")
            return {8, 6 + index * 22};
        return {8 + (index / 12) * 160, 8 + (index % 12) * 24};
    }

    // Clips placed apart from the columns (the tables of PlacedApart).
    static bool placedApart(const std::string& parent, const std::string& name, int& x, int& y)
    {
        for (const PlacedApartTable& table : kPlacedApart)
            for (const PlacedApart* a = table.begin; a != table.end; ++a)
                if (parent == a->parent && name == a->name)
                {
                    x = a->x;
                    y = a->y;
                    return true;
                }
        return false;
    }

    void placeChildren(const Node& node, Frame& frame, std::uint16_t depth)
    {
        int index = 0;
        for (const auto& c : node.children)
        {
            const std::uint16_t id = emit(*c);
            int x = 0, y = 0;
            if (!placedApart(node.name, c->name, x, y))
                std::tie(x, y) = position(node, index);
            if (node.name.empty() && c->name == "Texts")
            {
                // The fixed texts lie over the city and its sky: a dark
                // glow round every glyph keeps them readable on any colour.
                SwfWriter::Placement p;
                p.tagType = 70;
                p.depth = depth++;
                p.characterId = id;
                p.matrix = SwfWriter::Matrix::translation(x * kTwips, y * kTwips);
                p.name = c->name;
                p.filterList = darkGlow();
                frame.records.placeObject(p);
            }
            else
                frame.place(depth++, id, c->name, x * kTwips, y * kTwips);
            ++index;
        }
    }

    // What a clip's frames need of its first one: the button's box and
    // looks, and the depths the later frames change.
    struct ClipLayout
    {
        Kind kind = Kind::Clip;
        Size buttonBox;
        std::uint16_t buttonShape = 0, pressedShape = 0, disabledShape = 0;
        // The next free depth, and the button's icon.
        std::uint16_t depth = 1, iconDepth = 0;
        // Where the bar's fifth button stands, for the button group's frames.
        std::uint16_t fifthDepth = 0, fifthId = 0;
        std::pair<int, int> fifthAt;
        // The legend's names, placed only while it is open.
        std::uint16_t legendDepth = 0, legendId = 0;
        std::pair<int, int> legendAt;
    };

    // A clip: its children defined first, then its first frame (its own
    // look, its children), then the frames of its kind.
    std::uint16_t emit(Node& node)
    {
        const Kind kind = node.entry ? node.entry->kind : Kind::Clip;
        if (kind == Kind::Field)
            return node.id = field(node);
        // Children are defined before the clip that places them.
        for (auto& c : node.children)
            emit(*c);
        std::vector<Frame> frames(1);
        ClipLayout clip = clipLayout(node, kind);
        placeOwnLook(node, clip, frames[0]);
        placeMembers(node, clip, frames[0]);
        switch (kind)
        {
        case Kind::Clip:
            frames[0].action(stop());
            break;
        case Kind::Widget:
        case Kind::Button:
            labelFrames(node, clip, frames);
            break;
        case Kind::Icon:
            iconFrames(node, clip, frames);
            break;
        case Kind::Row:
            frames[0].action(rowLayoutCounter());
            break;
        case Kind::List:
        {
            // One row's height of scrolling, then the command that has the
            // rows refilled one entry further, and round again: the list
            // code drags the frames of one row.
            frames.resize(static_cast<std::size_t>(node.entry->rowFrames));
            ActionAssembler a;
            a.getUrl(std::string("FSCommand:") + node.entry->command, "0").end();
            frames[0].action(a.bytes());
            break;
        }
        case Kind::Scroller:
            frames.resize(static_cast<std::size_t>(node.entry->count));
            // The tutorial's sentence, its only child, stands just under
            // the next free depth (a container leaves depth 1 free, which
            // its mask takes).
            if (inTutorial(node) && node.name == "btnScroll")
                tutorialScroller(frames, static_cast<std::uint16_t>(clip.depth - 1), clip.depth);
            else
                frames[0].action(stop());
            if (isWantedBadges(node))
                wantedBadgeFrames(frames);
            break;
        case Kind::Bar:
            barFrames(clip, frames);
            break;
        case Kind::Field:
            break;
        }
        const std::uint16_t id = nextId();
        m_t.sprite(id, frames);
        node.id = id;
        return id;
    }

    static bool isWantedBadges(const Node& node)
    {
        return node.name == "badges" && node.parent && node.parent->name == "widgetCorruption";
    }

    // The bribe's badges: frame N shows N gold stars in a row, the wanted
    // level the page is opened at.
    void wantedBadgeFrames(std::vector<Frame>& frames)
    {
        const std::uint16_t badge = star(18, 0xE8, 0xB8, 0x30);
        for (std::size_t k = 1; k < frames.size(); ++k)
        {
            frames[k].action(stop());
            frames[k].place(static_cast<std::uint16_t>(kBadgeDepth + k - 1), badge, "",
                            static_cast<std::int32_t>((k - 1) * 24) * kTwips, 2 * kTwips);
        }
    }

    // A five-pointed star of the given width, filled, its box's top left at
    // the origin.
    std::uint16_t star(int size, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        const std::uint16_t id = nextId();
        const double half = size * kTwips / 2.0;
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        for (int i = 0; i < 10; ++i)
        {
            const double radius = (i % 2 == 0 ? 1.0 : 0.42) * half;
            const double angle = -1.5707963267948966 + i * 0.6283185307179586;
            points.emplace_back(static_cast<std::int32_t>(std::lround(half + radius * std::cos(angle))),
                                static_cast<std::int32_t>(std::lround(half + radius * std::sin(angle))));
        }
        SwfWriter edges;
        edges.shapeBitWidths(1, 0);
        SwfWriter::StyleChange c;
        c.moveTo = points[0];
        c.fill0 = 1;
        edges.shapeStyleChange(c, 1, 0);
        for (std::size_t i = 1; i <= points.size(); ++i)
        {
            const auto& from = points[i - 1];
            const auto& to = points[i % points.size()];
            edges.shapeStraightEdge(to.first - from.first, to.second - from.second);
        }
        edges.shapeEnd();
        SwfWriter body;
        body.styleArrays({SwfWriter::FillStyle::solid(r, g, b)}, {}, 2).raw(edges.bytes());
        const std::int32_t bounds[4] = {0, size * kTwips, 0, size * kTwips};
        SwfWriter record;
        record.defineShape(2, id, bounds, body.bytes());
        m_t.raw(record.bytes());
        return id;
    }

    // A button's box and its three looks (up, pressed, greyed: a button
    // that takes no touch looks it).
    ClipLayout clipLayout(const Node& node, Kind kind)
    {
        ClipLayout clip;
        clip.kind = kind;
        clip.buttonBox = buttonSize(node.parent ? node.parent->name : "", node.name);
        if (kind == Kind::Button)
        {
            clip.buttonShape = shape(clip.buttonBox.w, clip.buttonBox.h, 64, 96, 160);
            clip.pressedShape = shape(clip.buttonBox.w, clip.buttonBox.h, 40, 64, 120);
            clip.disabledShape = shape(clip.buttonBox.w, clip.buttonBox.h, 84, 84, 92);
        }
        return clip;
    }

    // The clip's own look at depth 1: a widget's panel, a button's up look
    // and its icon, a bar's track, an arrow. Containers of others show only
    // what they hold; the splash's badge shows nothing (the game costs
    // nothing to say).
    void placeOwnLook(const Node& node, ClipLayout& clip, Frame& first)
    {
        const Kind kind = clip.kind;
        const bool empty = (node.entry && node.entry->count == 0 && kind == Kind::Clip) ||
                           (node.parent && node.parent->name == "widgetSplash" && kind == Kind::Icon) ||
                           isShopIcon(node); // its frames draw the goods
        if (empty)
            return;
        std::uint16_t look = m_small;
        if (kind == Kind::Widget)
        {
            const Size panel = widgetSize(node.name);
            look = collapsible(node) ? closedLegend(node) : shape(panel.w, panel.h, 24, 32, 64);
        }
        else if (kind == Kind::Button)
            look = clip.buttonShape;
        else if (kind == Kind::Bar)
            look = shape(clip.buttonBox.w, clip.buttonBox.h, 16, 20, 40);
        else if (isToggleArrow(node))
            look = toggleArrow('D');
        else if (isTutorialArrow(node))
            look = scrollArrow(node.name == "arrowUp" ? 'U' : 'D');
        // The question's panel is named, so that the game can size it.
        if (node.name == "widgetConfirm")
            first.place(clip.depth, look, "panel");
        else if (node.children.empty() || kind == Kind::Widget || kind == Kind::Button || kind == Kind::Bar)
            first.place(clip.depth, look);
        ++clip.depth;
        // A button without a label shows what it does.
        if (kind == Kind::Button)
        {
            const std::uint16_t icon = buttonIcon(node.name, clip.buttonBox);
            if (icon != 0)
            {
                clip.iconDepth = clip.depth;
                first.place(clip.depth++, icon);
            }
        }
    }

    // The children in the first frame, each where its column or its table
    // puts it (a button's label centred in it), and the legend's keys
    // beside their names.
    void placeMembers(const Node& node, ClipLayout& clip, Frame& first)
    {
        int index = 0;
        for (const auto& c : node.children)
        {
            auto xy = position(node, index++);
            placedApart(node.name, c->name, xy.first, xy.second);
            if (clip.kind == Kind::Button && c->name == "text")
                xy = {kLabelMargin, (clip.buttonBox.h - kFieldHeight) / 2};
            if (c->name == kFifthButton)
            {
                clip.fifthDepth = clip.depth;
                clip.fifthId = c->id;
                clip.fifthAt = xy;
            }
            // The legend's names show only while it is open (its "open"
            // frame places them, its "close" frame takes them away). The
            // first frame, which the widget's first show leaves at once,
            // holds them too, so the glyph preload finds their field.
            if (collapsible(node) && c->name == "group")
            {
                clip.legendDepth = clip.depth;
                clip.legendAt = xy;
                clip.legendId = c->id;
            }
            first.place(clip.depth++, c->id, c->name, xy.first * kTwips, xy.second * kTwips);
        }
        if (isLegendGroup(node))
            for (int slot = 0; slot < 8; ++slot)
                for (const KeyLayer& layer : legendKey(slot))
                    first.place(clip.depth++, layer.shape, "", (legendX(slot) + layer.x) * kTwips,
                                (legendY(slot) + layer.y) * kTwips);
    }

    // A widget's or a button's own labels, then those of its entry
    // ("thin", "open"), each a frame played into a stopped one.
    void labelFrames(const Node& node, const ClipLayout& clip, std::vector<Frame>& frames)
    {
        Labels labels = clip.kind == Kind::Widget ? Labels{"show", "hide"} : buttonLabels();
        labels.insert(labels.end(), node.entry->labels.begin(), node.entry->labels.end());
        frames[0].action(stop());
        for (const std::string& label : labels)
        {
            frames.emplace_back();
            frames.back().label(label);
            // Each of a button's states names its own look, so a jump
            // from any state lands on the right one.
            if (clip.kind == Kind::Button)
                frames.back().replace(1, label == "disabled" ? clip.disabledShape
                                         : label == "pressed" ? clip.pressedShape
                                                              : clip.buttonShape);
            // The legend: its panel and names when open, its toggle's
            // band alone when closed.
            if (clip.legendDepth != 0 && label == "open")
            {
                const Size panel = widgetSize(node.name);
                frames.back().replace(1, shape(panel.w, panel.h, 24, 32, 64));
                frames.back().place(clip.legendDepth, clip.legendId, "group", clip.legendAt.first * kTwips,
                                    clip.legendAt.second * kTwips);
            }
            else if (clip.legendDepth != 0 && label == "close")
                frames.back().replace(1, closedLegend(node)).remove(clip.legendDepth);
            // A mute button shows its loudspeaker struck out when off.
            if (clip.iconDepth != 0 && node.name == "btnMute" && (label == "on" || label == "off"))
                frames.back().replace(clip.iconDepth, label == "off" ? mutedIcon(clip.buttonBox)
                                                                     : buttonIcon(node.name, clip.buttonBox));
            frames.emplace_back();
            frames.back().action(stop());
        }
    }

    // An icon's labels, each a stopped frame: a toggle's arrow turns; the
    // bar's button group's "Show4" takes the fifth button away, "Show5"
    // puts it back (a fresh one, with the movie's label).
    void iconFrames(const Node& node, const ClipLayout& clip, std::vector<Frame>& frames)
    {
        frames[0].action(stop());
        for (const std::string& label : node.entry->labels)
        {
            frames.emplace_back();
            frames.back().label(label).action(stop());
            if (isToggleArrow(node) && (label == "up" || label == "down"))
                frames.back().replace(1, toggleArrow(label == "up" ? 'U' : 'D'));
            if (isHelpIcon(node) && label == "Radio")
            {
                // The radio's page shows the radio's toggle and the side
                // jobs' call button lit, as the HUD draws them.
                const std::uint16_t picture = helpRadioPicture();
                frames.back().place(kShopPictureDepth, picture);
            }
            else if (isHelpIcon(node) && frames.size() > 2)
                frames.back().remove(kShopPictureDepth);
            if (isShopIcon(node))
            {
                // Each of the shop's goods a picture of its own, brighter
                // when it is for sale ("_sel").
                const std::uint16_t picture = shopPicture(label);
                if (frames.size() > 2)
                    frames.back().remove(kShopPictureDepth);
                if (picture != 0)
                    frames.back().place(kShopPictureDepth, picture);
            }
            if (clip.fifthDepth != 0 && label == "Show4")
                frames.back().remove(clip.fifthDepth);
            else if (clip.fifthDepth != 0 && label == "Show5")
                frames.back().place(clip.fifthDepth, clip.fifthId, kFifthButton, clip.fifthAt.first * kTwips,
                                    clip.fifthAt.second * kTwips);
        }
    }

    static bool isHelpIcon(const Node& node)
    {
        return node.name == "icon" && node.parent && node.parent->name == "widgetHelp";
    }

    // The radio page's picture: left, the radio's toggle (a dark key with
    // a pale note); right, the call button lit amber with its dark handset
    // over a dollar's bar.
    std::uint16_t helpRadioPicture()
    {
        const auto made = m_pictures.find("help:Radio");
        if (made != m_pictures.end())
            return made->second;
        const PicturePiece pieces[] = {
            {0, 0, 40, 24, 0x1A2233},                                     // the ground over the placeholder
            {1, 3, 16, 18, 0x2A3A50},   {7, 6, 3, 10, 0xE8E8E8},          // the toggle, its note's stem
            {4, 13, 6, 4, 0xE8E8E8},    {10, 6, 4, 3, 0xE8E8E8},          // the note's head and flag
            {21, 1, 18, 22, 0xF0A020},                                    // the call button, amber
            {23, 4, 14, 4, 0x202020},   {23, 8, 4, 5, 0x202020},          // the handset: its bar, ear
            {33, 8, 4, 5, 0x202020},    {29, 14, 2, 8, 0x202020},         // and mouth; the dollar's stem
            {26, 15, 8, 2, 0x202020},   {26, 19, 8, 2, 0x202020},         // and its strokes
        };
        std::vector<Frame> frame(1);
        std::uint16_t depth = 1;
        for (const PicturePiece& p : pieces)
            frame[0].place(depth++, shape(p.w, p.h, static_cast<std::uint8_t>(p.rgb >> 16),
                                          static_cast<std::uint8_t>(p.rgb >> 8), static_cast<std::uint8_t>(p.rgb)),
                           "", p.x * kTwips, p.y * kTwips);
        frame[0].action(stop());
        const std::uint16_t id = nextId();
        m_t.sprite(id, frame);
        return m_pictures["help:Radio"] = id;
    }

    static bool isShopIcon(const Node& node)
    {
        return node.name == "icon" && node.parent && node.parent->name.rfind("btnItem", 0) == 0;
    }

    // A rectangle of a shop picture: its place and size (pixels) and
    // colour.
    struct PicturePiece
    {
        int x, y, w, h;
        std::uint32_t rgb;
    };

    // The picture of one of the shop's goods (shopIcons()' labels): a car
    // side-on in its model's colours, a weapon's outline, the health
    // pack's cross, the vest. Greyed (not "_sel") it is drawn darker.
    std::uint16_t shopPicture(const std::string& label)
    {
        const auto made = m_pictures.find(label);
        if (made != m_pictures.end())
            return made->second;
        return m_pictures[label] = drawShopPicture(label);
    }

    std::uint16_t drawShopPicture(const std::string& label)
    {
        const bool lit = label.size() > 4 && label.compare(label.size() - 4, 4, "_sel") == 0;
        const std::string good = lit ? label.substr(0, label.size() - 4) : label;
        const std::uint32_t metal = 0x505058, wood = 0x8A5A30;
        std::vector<PicturePiece> pieces;
        const auto add = [&pieces](std::initializer_list<PicturePiece> more) {
            for (const PicturePiece& p : more)
                pieces.push_back(p);
        };
        // A car side-on: its body, cabin, window and wheels.
        const auto car = [&add](std::uint32_t body, std::uint32_t roof, int cabinTop, int bodyTop, bool stripe) {
            add({{2, bodyTop, 38, 16 - bodyTop + 2, body},
                 {10, cabinTop, 20, bodyTop - cabinTop, roof},
                 {13, cabinTop + 2, 14, bodyTop - cabinTop - 3, 0x9CC8E8},
                 {6, 16, 8, 7, 0x202020},
                 {28, 16, 8, 7, 0x202020}});
            if (stripe)
                add({{2, bodyTop + 3, 38, 3, 0xD02020}});
        };
        if (good == "car1")
            car(0x3A6EA5, 0x3A6EA5, 3, 10, false); // the sedan
        else if (good == "car2")
        {
            car(0xF2C230, 0xF2C230, 3, 10, false); // the taxi, its sign on the roof
            add({{16, 0, 8, 3, 0xFFFFFF}});
        }
        else if (good == "car3")
            car(0x6E7F5A, 0x6E7F5A, 1, 3, false); // the van
        else if (good == "car4")
        {
            car(0xD03A20, 0x404040, 6, 11, false); // the sports car, low, its spoiler
            add({{0, 7, 5, 2, 0x404040}});
        }
        else if (good == "car5")
            car(0xF4F4F4, 0xF4F4F4, 1, 3, true); // the ambulance
        else if (good == "pistol")
            add({{8, 6, 22, 6, metal}, {10, 12, 7, 10, metal}});
        else if (good == "smg")
            add({{4, 6, 30, 6, metal}, {14, 12, 5, 10, metal}, {22, 12, 4, 8, metal}});
        else if (good == "shotgun")
            add({{2, 8, 26, 4, metal}, {26, 8, 12, 6, wood}, {12, 12, 8, 3, wood}});
        else if (good == "rifle")
            add({{2, 8, 28, 4, metal}, {28, 8, 10, 7, wood}, {16, 12, 4, 9, metal}});
        else if (good == "sniper")
            add({{0, 10, 30, 3, metal}, {28, 10, 12, 6, wood}, {12, 4, 12, 4, 0x202028}});
        else if (good == "rpg")
            add({{2, 8, 34, 7, 0x4A5A3A}, {36, 6, 4, 11, 0x304028}, {14, 15, 4, 7, metal}});
        else if (good == "health")
            add({{6, 0, 28, 24, 0xF0F0F0}, {17, 3, 6, 18, 0xD02020}, {9, 9, 22, 6, 0xD02020}});
        else if (good == "vest")
            add({{8, 0, 24, 24, 0x2E3A4A}, {16, 0, 8, 6, 0x101010}, {10, 10, 20, 3, 0x485868}});
        if (pieces.empty())
            return 0;
        std::vector<Frame> frame(1);
        std::uint16_t depth = 1;
        for (const PicturePiece& p : pieces)
        {
            // Greyed goods at half their brightness.
            const int shift = lit ? 0 : 1;
            const auto channel = [&](int at) { return static_cast<std::uint8_t>(((p.rgb >> at) & 0xFF) >> shift); };
            frame[0].place(depth++, shape(p.w, p.h, channel(16), channel(8), channel(0)), "", p.x * kTwips,
                           p.y * kTwips);
        }
        frame[0].action(stop());
        const std::uint16_t id = nextId();
        m_t.sprite(id, frame);
        return id;
    }

    // A row counts the layouts asked of it:
    // this.updateLayout = function () { this.layouts = this.layouts + 1; }
    static std::vector<std::uint8_t> rowLayoutCounter()
    {
        ActionAssembler body;
        body.push({"this"}).op(act::GetVariable).push({"layouts"});
        body.push({"this"}).op(act::GetVariable).push({"layouts"}).op(act::GetMember);
        body.push({1}).op(act::Add2).op(act::SetMember);
        ActionAssembler a;
        a.push({"this"}).op(act::GetVariable).push({"layouts"}).push({0}).op(act::SetMember);
        a.push({"this"}).op(act::GetVariable).push({"updateLayout"});
        a.defineFunction("", {}, body);
        a.op(act::SetMember).op(act::Stop).end();
        return a.bytes();
    }

    // A bar's frame k: the track, filled k tenths of its width from the
    // left (the fill inset by 2 pixels, so the track rims it).
    void barFrames(const ClipLayout& clip, std::vector<Frame>& frames)
    {
        frames.resize(11);
        for (int k = 0; k <= 10; ++k)
        {
            frames[static_cast<std::size_t>(k)].action(stop());
            const int fillW = (clip.buttonBox.w - 4) * k / 10;
            if (k == 0)
                continue;
            const std::uint16_t fill = shape(fillW, clip.buttonBox.h - 4, 96, 160, 240);
            // Each frame places its own fill by name (a replaced one
            // would lose it).
            if (k > 1)
                frames[static_cast<std::size_t>(k)].remove(2);
            frames[static_cast<std::size_t>(k)].place(2, fill, "fill", 2 * kTwips, 2 * kTwips);
        }
    }

    TimelineBuilder m_t;
    std::map<std::string, std::uint16_t> m_pictures;
    std::uint16_t m_next = 1;
    std::uint16_t m_font = 0;
    std::uint16_t m_small = 0;
    std::uint16_t m_arrowUp = 0, m_arrowDown = 0;
    std::uint16_t m_scrollUp = 0, m_scrollDown = 0;
    std::uint16_t m_youEdge = 0, m_youInside = 0, m_badge = 0;
    // The buttons' icons by name and size, each defined once.
    std::map<std::string, std::uint16_t> m_icons;
    std::map<std::tuple<int, int, std::uint8_t, std::uint8_t, std::uint8_t>, std::uint16_t> m_shapes;
};

} // namespace

bool clipBox(const std::string& path, int& x, int& y, int& w, int& h)
{
    const std::unique_ptr<Node> root = buildTree();
    return MovieWriter::boxOf(*root, path, x, y, w, h);
}

std::pair<int, int> centreOf(const std::string& path)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (!clipBox(path, x, y, w, h))
        return {-1, -1};
    return {x + w / 2, y + h / 2};
}

std::vector<std::uint8_t> menuMovie()
{
    std::unique_ptr<Node> root = buildTree();
    return MovieWriter().write(*root);
}

bool readCarRentals(const std::string& path, std::vector<CarRental>& rentals, std::string& error)
{
    rentals.clear();
    content::ValueTable table;
    if (!table.read(path, {"icon", "name_text", "price", "metatype"}, error))
        return false;
    for (const content::ValueTable::Row& row : table.rows())
    {
        content::ValueTable::Reader r = table.reader(row);
        CarRental car;
        car.icon = r.text("icon");
        car.nameTextId = r.integer("name_text", 0, 65535);
        car.price = r.integer("price", 0, 100000000);
        car.metatype = r.integer("metatype", 0, 4095);
        if (!r.ok(error))
        {
            rentals.clear();
            return false;
        }
        rentals.push_back(car);
    }
    return true;
}

namespace
{

struct RentalsRead
{
    std::vector<CarRental> cars;
    std::string error;
};

const RentalsRead& rentalsRead()
{
    static const RentalsRead read = [] {
        RentalsRead r;
        readCarRentals(MENUMOVIE_TABLES "/car-rentals.txt", r.cars, r.error);
        return r;
    }();
    return read;
}

} // namespace

const std::vector<CarRental>& carRentals()
{
    return rentalsRead().cars;
}

std::string carRentalsTable()
{
    DataTableWriter t;
    t.count(static_cast<std::int32_t>(carRentals().size()));
    for (const CarRental& car : carRentals())
        t.beginRecord().str(car.icon).i32(car.nameTextId).i32(car.price).i32(car.metatype).endRecord();
    return t.str();
}

namespace
{

// The game's table of texts; its reason when it cannot be read.
const texttable::Table& table(std::string* error = nullptr)
{
    return texttable::gameTable(error);
}

} // namespace

const std::vector<int>& textIds()
{
    static const std::vector<int> ids = [] {
        std::vector<int> out;
        for (const texttable::Row& row : table().rows)
            out.push_back(row.id);
        std::sort(out.begin(), out.end());
        return out;
    }();
    return ids;
}

std::string textOf(int id, int language)
{
    const texttable::Row* row = table().find(id);
    if (!row)
        return "Text " + std::to_string(id);
    if (language < 0 || language >= texttable::LANGUAGES)
        language = 0;
    return row->text[language];
}

std::string glyphList(const std::string& group, const std::string& language, const std::string& style)
{
    // Numbers-only styles hold what a timer or a percentage shows.
    if (group == "init" && style == "default")
        return "0123456789% .";
    // Every other style may show any text: every letter the language's
    // texts use, and what the game writes beside them (amounts, times).
    std::string chars = " 0123456789.,:;!?%$-'()/";
    for (int l = 0; l < texttable::LANGUAGES; ++l)
        if (language == texttable::kLanguageNames[l])
        {
            std::vector<unsigned> have;
            texttable::decodeUtf8(chars, have);
            const std::string used = texttable::charactersOf(table(), l);
            std::vector<unsigned> codes;
            texttable::decodeUtf8(used, codes);
            std::size_t at = 0;
            for (unsigned c : codes)
            {
                // The UTF-8 bytes of c, as charactersOf wrote them in order.
                std::size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
                if (std::find(have.begin(), have.end(), c) == have.end())
                    chars += used.substr(at, length);
                at += length;
            }
        }
    return chars;
}

const char* defaultFontFile()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

const char* defaultAsianFontFile()
{
    return "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf";
}

std::string fontLicenceFile(const std::string& fontFile)
{
    if (fontFile == defaultFontFile())
        return "/usr/share/doc/fonts-dejavu-core/copyright";
    if (fontFile == defaultAsianFontFile())
        return "/usr/share/doc/fonts-vlgothic/copyright";
    return std::string();
}

namespace
{

bool put(const std::filesystem::path& path, const std::string& bytes, std::string* error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
    {
        if (error)
            *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

} // namespace

bool writeMenuFiles(const std::string& dir, const std::string& fontFile, std::string* error,
                    const std::string& asianFontFile)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string tableError;
    table(&tableError);
    if (!tableError.empty())
    {
        if (error)
            *error = tableError;
        return false;
    }
    fs::create_directories(dir, ec);
    const fs::path base(dir);
    if (!rentalsRead().error.empty())
    {
        if (error)
            *error = rentalsRead().error;
        return false;
    }
    const std::vector<std::uint8_t> movie = menuMovie();
    if (!put(base / "newmenu.swf", std::string(movie.begin(), movie.end()), error) ||
        !put(base / "CarRentals.gmap", carRentalsTable(), error) ||
        !put(base / "ScriptChapterStartup.array", DataTableWriter::intArray({0, 1, 2, 3, 4, 5}), error))
        return false;

    static const char* const languages[] = {"english", "french", "german", "spanish", "italian", "japanese"};
    static const char* const sheets[] = {"ch6y", "menu", "mtf_info", "global", "ch2", "init",
                                         "ch3",  "ch4",  "ch5",      "ch6m",   "ch7", "about"};
    static const std::pair<const char*, const char*> glyphs[] = {
        {"init", "default"},        {"menu", "button"},         {"menu", "labelmedium"},
        {"menu", "labelsmall"},     {"menu", "labeltiny"},      {"menu", "title"},
        {"global", "carname"},      {"global", "dialog"},       {"global", "labelbig"},
        {"global", "labelmedium"},  {"global", "labelsmall"},   {"global", "labeltiny"},
        {"global", "tutorialcontent"}, {"global", "tutorialtitle"}};
    for (int language = 0; language < 6; ++language)
    {
        // One pack per sheet that holds a text; a text's index is its low
        // 12 bits, the sheet its next 4.
        // Every sheet has its pack, empty or not: a language is loaded by
        // its first sheet.
        std::map<int, std::vector<std::string>> packs;
        for (int sheet = 0; sheet < 12; ++sheet)
            packs[sheet];
        for (int id : textIds())
        {
            if (((id >> 12) & 0xF) >= 12)
            {
                if (error)
                    *error = table().file + ":" + std::to_string(table().find(id)->line) + ": text id " +
                             std::to_string(id) + " lies in no sheet (bits 12-15 above 11)";
                return false;
            }
            std::vector<std::string>& strings = packs[(id >> 12) & 0xF];
            const std::size_t index = static_cast<std::size_t>(id & 0xFFF);
            if (strings.size() <= index)
                strings.resize(index + 1);
            strings[index] = textOf(id, language);
        }
        for (const auto& pack : packs)
        {
            const std::string name = std::string(sheets[pack.first]) + "." + languages[language];
            if (!put(base / name, content::buildTextPack(pack.second), error))
                return false;
        }
        for (const auto& g : glyphs)
        {
            const std::string name = std::string(g.first) + "." + languages[language] + "." + g.second + ".glyph";
            if (!put(base / name, glyphList(g.first, languages[language], g.second), error))
                return false;
        }
    }
    // The Latin font for five languages; the Asian one draws Japanese and,
    // holding Latin letters too, the names of any language ("fontall").
    const std::pair<const std::string*, const char*> fonts[] = {
        {&fontFile, "font01.ttf"}, {&asianFontFile, "font02.ttf"}, {&asianFontFile, "fontall.ttf"}};
    for (const auto& font : fonts)
    {
        fs::copy_file(*font.first, base / font.second, fs::copy_options::overwrite_existing, ec);
        if (ec)
        {
            if (error)
                *error = "cannot copy " + *font.first + " to " + (base / font.second).string() + ": " + ec.message();
            return false;
        }
    }
    // The fonts' licences travel with them, where their packages keep them.
    for (const auto& notice : {std::make_pair(fontFile, "font01.licence.txt"),
                               std::make_pair(asianFontFile, "font02.licence.txt")})
    {
        const std::string licence = fontLicenceFile(notice.first);
        if (!licence.empty() && fs::is_regular_file(licence))
        {
            fs::copy_file(licence, base / notice.second, fs::copy_options::overwrite_existing, ec);
            if (ec)
            {
                if (error)
                    *error = "cannot copy " + licence + ": " + ec.message();
                return false;
            }
        }
    }
    return true;
}

} // namespace menumovie
