/*
 * Runs the SWF menu layer through one shared object that owns the player's movie, its widgets and
 * its screens. setup must come first: it starts the player, loads the movie, then builds the
 * widgets and screens that depend on it; tearDown undoes this in reverse dependence, and reset
 * adds fresh starting values. In a frame, update turns touches into cursors and advances the
 * movie, and draw renders it over the map picture. Both rest while m_widgetsAllHidden is set and
 * m_shownTexts is zero, so code that shows something has to keep those two right. Screens live on
 * a stack changed through push, switchTo and pop, while the fixed texts remember their ids so that
 * a language change can show them again.
 */
#include "States/MenuManager.h"

#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/Logs.h"
#include "Core/SoundManager.h"
#include "Core/TouchScreenWin32.h"
#include "Gameplay/Revive.h"
#include "States/MenuFontHooks.h"
#include "States/MenuState.h"
#include "States/MenuState_Dialogs.h"
#include "States/MenuState_Infos.h"
#include "States/MenuState_Main.h"
#include "States/MenuState_Options.h"
#include "States/MenuState_Services.h"
#include "States/MenuWidget.h"
#include "States/MenuWidget_Dialogs.h"
#include "States/MenuWidget_Infos.h"
#include "States/MenuWidget_Main.h"
#include "States/MenuWidget_Options.h"
#include "States/MenuWidget_Services.h"
#include "States/StateMachine.h"

#include "as/as_value.h"
#include "display/player.h"
#include "display/root.h"
#include "display/sprite_instance.h"
#include "text/edit_text.h"
#include "text/glyph_provider.h"
#include "device/VedidozeDevice.h"
#include "video/ITexture.h"
#include "video/IVideoDriver.h"
#include "core/DuzAlloc.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The driver is looked up on each call and not kept, so null simply means there is no device at
// this moment; callers test for it.
duz::video::IVideoDriver* applicationDriver()
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    return device ? device->getVideoDriver() : nullptr;
}

// The menu textures that SwfTextureLoader obtained, in load order; the
// driver owns them until they are removed from it.
std::vector<duz::video::ITexture*>& loadedTextures()
{
    static std::vector<duz::video::ITexture*> textures;
    return textures;
}

// These tags shrink a text to 90% while the Asian font is on. They work only where the text is set
// as HTML; otherwise they would appear as characters.
const char* const kFontTag = "<font size=\"90%\">";
const char* const kFontTagEnd = "</font>";

} // namespace

// The texture loader the player is started with. A name from the movie
// reaches the driver's file lookup only when it stays inside the resources
// folder: no absolute path, no "..".
duz::video::ITexture* SwfTextureLoader(const char* name, int, int)
{
    if (!name || !*name)
        return nullptr;
    // The ".." test is a plain substring search, so a harmless name such as "a..b.png" is refused
    // too.
    if (name[0] == '/' || name[0] == '\\' || std::strstr(name, ".."))
    {
        Logs::error("SwfTextureLoader: refused the texture name outside the resources:");
        Logs::error(name);
        return nullptr;
    }
    duz::video::IVideoDriver* driver = applicationDriver();
    duz::video::ITexture* texture = driver ? driver->getTexture(name) : nullptr;
    if (texture)
        loadedTextures().push_back(texture);
    return texture;
}

// Works in place and returns the same pointer, so the text must be writable. Only the letters A to
// Z change: 'Q' (81) becomes 81 - 65 + 97 = 113, 'q'. Bytes of accented or multi-byte characters
// stay as they are.
char* StrToLower(char* text)
{
    if (!text)
        return text;
    for (char* c = text; *c; ++c)
    {
        if (*c >= 'A' && *c <= 'Z')
            *c = static_cast<char>(*c - 'A' + 'a');
    }
    return text;
}

// ---- MyMenuFX ----

void MyMenuFX::ClearStates()
{
    // The stack goes first because it refers to the same screens: it must not be left pointing at
    // deleted ones. Deleting here also means the menu owns whatever was registered with it.
    m_stack.clear();
    for (int i = 0; i < m_states.size(); ++i)
        delete m_states[i];
    m_states.clear();
}

// ---- statics ----

MenuManager::CarRentalData** MenuManager::s_CarRentalData = nullptr;
int MenuManager::s_CarRentalDataCount = 0;
// Zone 0 is the top left corner and zone 1 the top right, 100 by 50 each on a screen 480 wide.
// s_cheatActivationSequence refers to them by index.
const duz::core::rect<float> MenuManager::s_cheatActivationZones[2] = {duz::core::rect<float>(0, 0, 100, 50),
                                                                        duz::core::rect<float>(380, 0, 480, 50)};
// The second column packs two values: the kind of goods in the low 16 bits and the item or weapon
// number above them. The smg's 5 << 16, for example, adds 0x50000 to SHOP_GOODS_WEAPON.
const MenuManager::WeaponShopData MenuManager::s_WeaponShopData[8] = {
    {100, SHOP_GOODS_ITEM | (SHOP_ITEM_HEALTH << 16), 12357, "health", false},
    {200, SHOP_GOODS_ITEM | (SHOP_ITEM_ARMOUR << 16), 12358, "vest", true},
    {250, SHOP_GOODS_WEAPON | (1 << 16), 12351, "pistol", false},
    {750, SHOP_GOODS_WEAPON | (5 << 16), 12352, "smg", false},
    {1000, SHOP_GOODS_WEAPON | (4 << 16), 12353, "shotgun", false},
    {1500, SHOP_GOODS_WEAPON | (3 << 16), 12354, "rifle", true},
    {2500, SHOP_GOODS_WEAPON | (8 << 16), 12355, "sniper", true},
    {5000, SHOP_GOODS_WEAPON | (7 << 16), 12356, "rpg", true},
};
// Handed out beside the table as its length, so it has to change together with the rows.
const int MenuManager::s_WeaponShopDataCount = 8;
// Zone indices in the order they must be tapped: right, left, right, left, left, left, right,
// left. updateHiddenTaps has the length 8 written into its end test.
const int MenuManager::s_cheatActivationSequence[8] = {1, 0, 1, 0, 0, 0, 1, 0};
int MenuManager::s_currentSequenceId = 0;
// A row gives a file group, a text style and a movie field. preloadGlyphs builds a file name from
// the first two and puts that file's characters into the field, so that they are prepared in the
// field's own font and size.
const MenuManager::GlyphOptimizerData MenuManager::s_GlypOptimizerData[14] = {
    {"init", "default", "Texts.txtLoadingPerc"},
    {"menu", "button", "widgetMainMenu.btnMain0.text"},
    {"menu", "labelmedium", "widgetMission.txtMessage"},
    {"menu", "labelsmall", "widgetMission.txtLocationTitle"},
    {"menu", "labeltiny", "widgetMapLegend.group.txt0"},
    {"menu", "title", "widgetIGMenu.txtTitle.text"},
    {"global", "carname", "Texts.txtCarName"},
    {"global", "dialog", "Texts.txtCutsceneDialog"},
    {"global", "labelbig", "Texts.txtMissionCompleted"},
    {"global", "labelmedium", "Texts.txtFailureCause"},
    {"global", "labelsmall", "Texts.txtTimer"},
    {"global", "labeltiny", "Texts.txtCopyright"},
    {"global", "tutorialcontent", "widgetTutorial.group.btnScroll.txtContent"},
    {"global", "tutorialtitle", "widgetTutorial.group.txtTitle"},
};
const int MenuManager::s_GlypOptimizerDataCount = 14;
int MenuManager::s_language = 0;
// Indexed by the TEXT_ constants in textClip, so the order here must follow theirs.
const char* const MenuManager::s_textPaths[TEXT_COUNT] = {
    "Texts.txtCarName",           "Texts.txtCopyright",         "Texts.txtCutsceneDialog",
    "Texts.txtCutsceneSkipButton", "Texts.txtFailureEvent",      "Texts.txtFailureCause",
    "Texts.txtFailureTouchScreen", "Texts.txtLoadingTitle",      "Texts.txtLoadingPerc",
    "Texts.txtMissionObjective",  "Texts.txtMissionCompleted",  "Texts.txtMissionTitle",
    "Texts.txtRaceTimer",         "Texts.txtSplashTouchScreen", "Texts.txtSplashMoreGames",
    "Texts.txtTimer",             "Texts.txtWarning"};

// ---- life cycle ----

MenuManager* MenuManager::getInstance()
{
    // Made on the first call and destroyed at program exit, where the destructor runs tearDown.
    static MenuManager manager;
    return &manager;
}

MenuManager::MenuManager()
{
    // With a 32-bit int the mark reads -16843010. The first setText by id therefore differs from
    // it and goes through instead of being dropped as a repeat. The clips start null and are
    // looked up when first needed.
    for (int e = 0; e < TEXT_COUNT; ++e)
    {
        // Every byte 0xFE: equal to no text id and not -1.
        std::memset(&m_textIds[e], 0xFE, sizeof m_textIds[e]);
        m_hasText[e] = false;
        m_textClips[e] = nullptr;
    }
}

MenuManager::~MenuManager()
{
    tearDown();
}

void MenuManager::reset()
{
    // Tearing down first leaves m_menu null, which is what lets setup run again afterwards. The
    // values below are then put back to their starting state.
    tearDown();
    m_mapViewWidth = m_mapViewHeight = 0;
    for (int& v : m_mapSource)
        v = 0;
    m_mapViewX = m_mapViewY = 0;
    m_zoom = 0;
    m_maxZoom = 0;
    m_minZoom = 0.5f;
    m_lastTouchX = m_lastTouchY = 0;
    m_lastPinchDistance = 0;
    m_mapTouchCount = 0;
    m_zoomStep = 0.01f;
    m_inGameMenuDepth = 0;
    m_tutorialIds[0] = m_tutorialIds[1] = -1;
    m_repairCost = 0;
    for (int i = 0; i < CURSOR_COUNT; ++i)
    {
        m_cursors[i] = ZevezeRO::Cursor();
        m_touchIds[i] = -1;
    }
    m_activeCursors = 0;
    m_widgetsAllHidden = false;
    m_clearingFocus = false;
    for (int e = 0; e < TEXT_COUNT; ++e)
    {
        std::memset(&m_textIds[e], 0xFE, sizeof m_textIds[e]);
        m_texts[e].clear();
        m_hasText[e] = false;
        m_textClips[e] = nullptr;
    }
    // Counts every fixed text as shown, because the fields of a freshly loaded movie are taken to
    // be visible. clearFixedTexts in setup then hides them, and each visible field it hides takes
    // one off, down to zero when all are found.
    m_shownTexts = TEXT_COUNT;
    m_asianFont = false;
    m_animations = true;
    m_cheatsUnlocked = false;
    m_cheatUnlockAllowed = false;
    m_consumedCursors = 0;
    // Holds no real position until textClip finds the dialog field and reads its place from the
    // movie.
    m_dialogY = -1;
    m_gameSwitch = SWITCH_NONE;
    m_saveRequests = 0;
    m_mapOpen = false;
    s_currentSequenceId = 0;
    s_language = 0;
    Widgets::Volumes::s_playlist = Widgets::Volumes::PLAYLIST_BUILT_IN;
}

void MenuManager::setup(bool)
{
    // m_menu marks the set-up as done. It is also set when the movie has no root, so such a menu
    // is not loaded again until tearDown has run. Without a video driver it stays null, and a
    // later call starts from the top.
    if (m_menu)
        return;
    // The menu movie's fonts are the game's files.
    InstallMenuFontLookup();
    // 1. The car rentals.
    if (!loadCarRentals("./CarRentals.gmap"))
        Logs::error("MenuManager: no car rentals from ./CarRentals.gmap");
    // The arrest's offer to keep the weapons is priced over the weapon
    // shop's table.
    Revive::setBribeArticles(Menus::weaponShopArticles(), s_WeaponShopDataCount);
    // 2. The cursors.
    for (ZevezeRO::Cursor& c : m_cursors)
    {
        c.x = -1;
        c.y = -1;
        c.rotation = 0;
        c.state = 0;
    }
    // 3. The SWF menu layer.
    duz::video::IVideoDriver* driver = applicationDriver();
    if (!driver)
    {
        Logs::error("MenuManager: no video driver; the menus stay empty");
        return;
    }
    // Initialize has to come before the first MyMenuFX. As the two follow each other with no
    // return between them, a non-null m_menu also tells tearDown that Finalize is due.
    ZevezeRO::InitializationParameters parameters;
    parameters.videoDriver = driver;
    parameters.textureLoader = SwfTextureLoader;
    parameters.glyphTextureWidth = 512;
    parameters.glyphTextureHeight = 512;
    parameters.bitmapGlyphTextureWidth = 0;
    parameters.bitmapGlyphTextureHeight = 0;
    parameters.loadFontsIntoMemory = true;
    ZevezeRO::Initialize(parameters);
    // 4. The movie.
    m_menu = new MyMenuFX();
    m_menu->Load("./newmenu.swf");
    m_menu->SetInputBehavior(ZevezeRO::BEHAVIOR_HIT_FROM_ROOT);
    // A movie without a root (missing or unreadable) leaves the menus
    // empty: no widget finds its clip and no screen can open.
    if (!m_menu->GetRoot())
    {
        Logs::error("MenuManager: no menu movie ./newmenu.swf; the menus stay empty");
        return;
    }
    // The cursors map onto the screen until the first draw sets the
    // driver's viewport.
    int w = 480, h = 320;
    Application::GetInstance()->GetScreenDimensions(w, h);
    m_menu->SetViewport(0, 0, w, h);
    // 5. The widget table: the slots whose classes exist.
    m_widgets.resize(WIDGET_SLOTS);
    // Slots that get no widget below remain null. getWidget passes that null on, and the loops
    // over the table test for it.
    for (int slot = 0; slot < WIDGET_SLOTS; ++slot)
        m_widgets[slot] = nullptr;
    // The widgets can be made only now: they hide their clips on construction, so the movie must
    // already have its root.
    m_widgets[SLOT_MAIN_MENU] = new Widgets::MainMenu();
    m_widgets[SLOT_IG_MENU] = new Widgets::IGMenu();
    m_widgets[SLOT_OBJECTIVE] = new Widgets::Objective();
    m_widgets[SLOT_SHOP] = new Widgets::Shop();
    m_widgets[SLOT_MAP_LEGEND] = new Widgets::MapLegend();
    m_widgets[SLOT_CORRUPTION] = new Widgets::Corruption();
    m_widgets[SLOT_MISSION] = new Widgets::Mission();
    m_widgets[SLOT_VOLUMES] = new Widgets::Volumes();
    m_widgets[SLOT_CONTROLS] = new Widgets::Controls();
    m_widgets[SLOT_LANGUAGE] = new Widgets::Language();
    m_widgets[SLOT_ACHIEVEMENT] = new Widgets::Achievement();
    m_widgets[SLOT_ACHIEVEMENTS] = new Widgets::Achievements();
    m_widgets[SLOT_STATISTICS] = new Widgets::Statistics();
    m_widgets[SLOT_HELP] = new Widgets::Help();
    m_widgets[SLOT_ABOUT] = new Widgets::About();
    m_widgets[SLOT_TITLE] = new Widgets::Title();
    m_widgets[SLOT_MONEY] = new Widgets::Money();
    m_widgets[SLOT_CONTENT_BOX] = new Widgets::ContentBox();
    m_widgets[SLOT_ARROWS] = new Widgets::Arrows();
    m_widgets[SLOT_BACKGROUND] = new Widgets::BackgroundInGame();
    m_widgets[SLOT_BACKGROUND_MAIN] = new Widgets::BackgroundMainMenu();
    m_widgets[SLOT_CONFIRM] = new Widgets::Confirm("widgetConfirm");
    m_widgets[SLOT_CAR_REPAIR] = new MenuWidget("widgetCarRepair");
    m_widgets[SLOT_TUTORIAL] = new Widgets::Tutorial("widgetTutorial");
    m_widgets[SLOT_BLOCKING_TUTORIAL] = new Widgets::BlockingTutorial();
    m_widgets[SLOT_SPLASH] = new MenuWidget("widgetSplash");
    m_widgets[SLOT_BLACK_BOX] = new Widgets::BlackBox();
    m_widgets[SLOT_RETRO_EFFECT] = new MenuWidget("widgetRetroEffect");
    m_widgets[SLOT_GAME_SETTING] = new Widgets::GameSetting();
    m_widgets[SLOT_CONFIRM_PAYMENT] = new Widgets::ConfirmPayment();
    // 6. The screens, in the order their names are registered in; the
    // others join as their classes come.
    MenuFX::State* const screens[] = {new Menus::MainMenu(),
                                      new Menus::Map(),
                                      new Menus::ServiceMissions(),
                                      new Menus::ServiceWeaponShop(),
                                      new Menus::ServiceCarRental(),
                                      new Menus::ServiceCorruption(),
                                      new Menus::OptionVolumes(),
                                      new Menus::OptionControls(),
                                      new Menus::OptionLanguage(),
                                      new Menus::OptionGameSettings(),
                                      new Menus::InfoHelp(),
                                      new Menus::InfoAbout(),
                                      new Menus::InfoAchievements(),
                                      new Menus::InfoStatistics(),
                                      new Menus::Confirm("Confirm"),
                                      new Menus::Achievement(),
                                      new Menus::BlockingTutorial(),
                                      new Menus::Tutorial("Tutorial"),
                                      new Menus::InGameWeaponShop(),
                                      new Menus::InGameCarRental(),
                                      new Menus::CarRepair(),
                                      new Menus::CopBribe(),
                                      new Menus::Splash()};
    // Registration hands the screens over to the menu, and ClearStates deletes them later. Their
    // names are what push and switchTo look up.
    for (MenuFX::State* screen : screens)
        m_menu->RegisterState(screen, "dummy");
    // 7. The fixed texts, cleared.
    clearFixedTexts();
    // 8.
    hideDialogArrow();
    // Every widget hid its clip when it was made; the movie's other widget
    // clips, which no slot holds, are hidden with them.
    ZevezeRO::CharacterIterator& clips = m_menu->FindCharacters(m_menu->GetFlashRoot(), "widget", 0);
    // The search also finds clips nested inside other clips. Only direct children of the root are
    // hidden, since a nested clip hidden here would be missing when its parent is shown.
    for (int i = 0; i < clips.size(); ++i)
        if (clips[i]->get_parent() == m_menu->GetFlashRoot())
            clips[i]->set_visible(false);
}

void MenuManager::tearDown()
{
    // The order runs from users to what they use: screens, widgets, movie, player, then the
    // driver's textures. Every step copes with having nothing to free, so a reset followed by the
    // destructor may run this twice.
    freeCarRentals();
    if (m_menu)
        m_menu->ClearStates();
    for (int i = 0; i < m_widgets.size(); ++i)
        delete m_widgets[i];
    m_widgets.clear();
    // Noted before m_menu is cleared, because the player may be finalized only after the movie is
    // gone and only if it was started.
    const bool started = m_menu != nullptr;
    delete m_menu;
    m_menu = nullptr;
    // Dropping the cached clips makes textClip search again in whatever movie is loaded next.
    for (swf::weak_ptr<swf::character>& clip : m_textClips)
        clip = nullptr;
    if (started)
        ZevezeRO::Finalize();
    // The driver is asked for only when there is something to remove: a
    // tear-down at exit must not make an application.
    if (!loadedTextures().empty())
    {
        duz::video::IVideoDriver* driver = applicationDriver();
        for (duz::video::ITexture* texture : loadedTextures())
        {
            if (driver)
                driver->removeTexture(texture);
        }
        loadedTextures().clear();
    }
    m_inGameMenuDepth = 0;
    m_activeCursors = 0;
    for (int& id : m_touchIds)
        id = -1;
    cleanupMap();
}

// ---- the frame ----

void MenuManager::update(StateMachine* machine)
{
    // Cleared before the early return, so that a count from an earlier frame does not linger when
    // there is no movie.
    m_consumedCursors = 0;
    if (!m_menu || !m_menu->GetRoot())
        return;
    if (getDepth() > 0)
        updateCursors();
    // Once set, the flag skips the widget scan until afterOpening lowers it for a newly opened
    // screen.
    if (!m_widgetsAllHidden)
        m_widgetsAllHidden = widgetsAllHidden();
    // With no widget showing or animating and no fixed text on screen there is nothing to advance,
    // and the movie's clock is left alone.
    if (m_widgetsAllHidden && m_shownTexts == 0)
        return;
    const int ms = machine ? static_cast<int>(machine->getTimeStamp()) : 0;
    m_menu->Update(ms, false);
}

// Matches the touches of this frame to cursor slots. All slots are first marked as released, and a
// touch that still exists marks its slot as pressed again. Slots left at 0 are reported to the
// menu once as released, at their last position, and then freed.
void MenuManager::updateCursors()
{
    for (int j = 0; j < m_activeCursors; ++j)
        m_cursors[j].state = 0;
    TouchScreenWin32* touch = Application::GetInstance()->getTouchScreen();
    std::vector<long> touches;
    if (touch)
        touches = touch->getTouchIDList();
    // Must run before the touches are matched: a tap that belongs to the hidden sequence is taken
    // out of the list here and so gets no cursor.
    if (touch)
        updateHiddenTaps(touches);
    for (long id : touches)
    {
        int slot = -1;
        for (int j = 0; j < m_activeCursors; ++j)
        {
            if (m_touchIds[j] == id)
                slot = j;
        }
        if (slot < 0)
        {
            // A fifth touch waits until a slot frees.
            if (m_activeCursors >= CURSOR_COUNT)
                continue;
            // Used slots are kept together at the front, so the next free one is at
            // m_activeCursors.
            slot = m_activeCursors++;
            m_touchIds[slot] = static_cast<int>(id);
        }
        const Point2D<short>* p = touch->getTouchPoint(id);
        ZevezeRO::Cursor& c = m_cursors[slot];
        // Without a point the slot keeps the position it had.
        if (p)
        {
            c.x = p->x;
            c.y = p->y;
        }
        c.rotation = 0;
        c.state = 1;
    }
    // Includes the slots just released; this call is how the menu learns that a finger was lifted.
    for (int j = 0; j < m_activeCursors; ++j)
        m_menu->UpdateCursor(m_cursors[j], j);
    // Closes gaps by moving the last slot into the freed one. With touches 7 and 9 in slots 0 and
    // 1, lifting 7 moves 9 into slot 0 and leaves one active. j does not advance after a move,
    // because the slot moved in has yet to be tested. A finger's slot number can thus change
    // between frames.
    for (int j = 0; j < m_activeCursors;)
    {
        if (m_cursors[j].state != 0)
        {
            ++j;
            continue;
        }
        const int last = m_activeCursors - 1;
        m_cursors[j] = m_cursors[last];
        m_touchIds[j] = m_touchIds[last];
        m_touchIds[last] = -1;
        --m_activeCursors;
    }
    // A touch held on the tutorial panel is the menus' even when no event
    // took it this frame.
    if (m_consumedCursors == 0)
    {
        auto* tutorial = static_cast<Widgets::Tutorial*>(getWidget(SLOT_TUTORIAL));
        if (tutorial && tutorial->IsVisible() && tutorial->IsCursorPressed())
            m_consumedCursors = 1;
    }
}

// Follows the secret tap sequence one step at a time. Frames without a touch return early, so
// pauses between taps do no harm. A tap outside the expected zone starts the sequence over and
// still reaches the menus. The caller must have found a touch screen, since it is used here
// without a test.
void MenuManager::updateHiddenTaps(std::vector<long>& touches)
{
    if (!m_cheatUnlockAllowed || m_cheatsUnlocked || touches.empty())
        return;
    TouchScreenWin32* touch = Application::GetInstance()->getTouchScreen();
    const int zone = s_cheatActivationSequence[s_currentSequenceId];
    // A wrong tap is not tried again as a first step: right, right fails at the second tap, and
    // the next tap must be the right corner again.
    if (!touch->isRegionPressed(s_cheatActivationZones[zone]))
    {
        s_currentSequenceId = 0;
        return;
    }
    ++s_currentSequenceId;
    // The tap is the sequence's: no menu sees it.
    touch->clear();
    touches = touch->getTouchIDList();
    // After the eighth tap the index stands at 8, one past the table. The m_cheatsUnlocked test at
    // the top returns before it could be used again.
    if (s_currentSequenceId >= 8)
    {
        m_cheatsUnlocked = true;
        // An options screen that is already open has to be redrawn to reflect the unlocking.
        if (isCurrentState("OptionGameSettings"))
            Menus::OptionGameSettings::Refresh();
        playSound(SOUND_CHEATS_UNLOCKED);
    }
}

// Several widgets may share one clip. A hidden widget must then leave the clip alone while another
// one is showing it.
bool MenuManager::shownByAnother(swf::character* clip) const
{
    for (int i = 0; i < m_widgets.size(); ++i)
    {
        if (m_widgets[i] && m_widgets[i]->IsVisible() && m_widgets[i]->GetClip() == clip)
            return true;
    }
    return false;
}

// More than a query: it also hides the clips of hidden widgets whose closing animation has
// stopped. That is why the loop goes on after finding something alive, as later widgets may still
// have a finished clip to hide.
bool MenuManager::widgetsAllHidden()
{
    bool alive = false;
    for (int i = 0; i < m_widgets.size(); ++i)
    {
        MenuWidget* w = m_widgets[i];
        if (!w)
            continue;
        if (w->IsVisible())
        {
            alive = true;
            continue;
        }
        swf::character* clip = w->GetClip();
        // A clip that is missing, already invisible or in use by a visible widget needs no hiding
        // and does not by itself keep the movie running.
        if (!clip || !clip->get_visible() || shownByAnother(clip))
            continue;
        // A hide animation keeps the movie going until its clip stops.
        if (clip->get_play_state() == swf::character::STOP)
            clip->set_visible(false);
        else
            alive = true;
    }
    return !alive;
}

bool MenuManager::updateWidgetVisibility()
{
    // Gives the answer of this moment and hides finished clips, but leaves m_widgetsAllHidden as
    // it was.
    return widgetsAllHidden();
}

void MenuManager::draw(const StateMachine*)
{
    if (!m_menu || !m_menu->GetRoot())
        return;
    // The same resting test as in update, so a movie that is not advanced is not drawn either.
    if (m_widgetsAllHidden && m_shownTexts == 0)
        return;
    // The map picture under the in-game menu, in the application's open
    // 2D pass; the markers only while the map screen is on top.
    if (m_inGameMenuDepth > 0)
    {
        // Drawn before Render so that the movie's panels lie on top. If the map was opened at
        // depth 1 and another screen covers it at depth 2, the picture is still drawn but the
        // markers are not.
        drawMapPicture();
        if (m_inGameMenuDepth == getDepth())
            _drawMap();
    }
    duz::video::IVideoDriver* driver = applicationDriver();
    m_menu->SetOrientation(0);
    if (driver)
    {
        // Taken anew each time, so the menu follows a change of the driver's viewport.
        const duz::core::rect<duz::s32>& view = driver->getViewPort();
        m_menu->SetViewport(0, 0, view.getWidth(), view.getHeight());
    }
    m_menu->Render();
}

// ---- the menu stack ----

void MenuManager::playSound(int id) const
{
    if (SoundManager::s_soundManager)
        SoundManager::s_soundManager->play(id, false, 0, false);
}

// Shared ending of push and switchTo. It wakes update and draw, since a resting menu would
// otherwise never show the new screen, and it notes the depth at which the map sits for draw to
// compare with.
void MenuManager::afterOpening(const char* name)
{
    m_widgetsAllHidden = false;
    if (std::strcmp(name, "Map") == 0)
        m_inGameMenuDepth = getDepth();
    // The new top screen gets its labels in the current language. The cast relies on the
    // registered screens being MenuState objects.
    if (MenuState* top = static_cast<MenuState*>(m_menu->GetCurrentState()))
        top->UpdateLocalization();
}

void MenuManager::push(const char* name, bool silent)
{
    // A name no screen bears would leave the old screen on top: nothing
    // happens, not even a sound.
    if (!m_menu || !name || !m_menu->GetState(name))
        return;
    // The sound is picked before the push, while getDepth still gives the old depth: the first
    // screen opens with one sound, further ones with another.
    if (!silent)
        playSound(getDepth() == 0 ? SOUND_MENU_OPEN : SOUND_MENU_OVER);
    m_menu->PushMenu(name);
    afterOpening(name);
}

void MenuManager::switchTo(const char* name, bool silent)
{
    if (!m_menu || !name || !m_menu->GetState(name))
        return;
    // Replacing a screen is quiet; a sound is played only when the stack was empty and the switch
    // really opens the menus.
    if (!silent && getDepth() == 0)
        playSound(SOUND_MENU_OPEN);
    m_menu->SwitchMenu(name);
    afterOpening(name);
}

void MenuManager::pop(bool silent)
{
    if (!m_menu)
        return;
    // Remembered before popping, as afterwards another screen is on top. It decides both the end
    // of the map picture and the closing sound, which belongs to the map alone.
    const bool map = isCurrentState("Map");
    if (map)
        m_inGameMenuDepth = 0;
    if (getDepth() > 0)
    {
        m_menu->PopMenu();
        // The screen that comes back may have been covered while the language changed, so its
        // labels are refreshed.
        if (MenuState* top = static_cast<MenuState*>(m_menu->GetCurrentState()))
            top->UpdateLocalization();
    }
    if (map && !silent)
        playSound(SOUND_MENU_CLOSE);
}

// With Main, Options and Volumes on the stack, popTo("Main") leaves Main, and the inclusive form
// removes it too. A name that is not on the stack empties it; the extra pop then finds nothing to
// remove.
void MenuManager::popTo(const char* name, bool inclusive, bool silent)
{
    while (getDepth() > 0 && !isCurrentState(name))
        pop(silent);
    if (inclusive)
        pop(silent);
}

// The single pops are silent so that one closing sound is heard at the end, and it is also played
// when nothing was open.
void MenuManager::popAll(bool silent)
{
    while (getDepth() > 0)
        pop(true);
    if (!silent)
        playSound(SOUND_MENU_CLOSE);
}

int MenuManager::getDepth() const
{
    return m_menu ? m_menu->GetMenuDepth() : 0;
}

MenuFX::State* MenuManager::getState(const char* name) const
{
    return m_menu ? m_menu->GetState(name) : nullptr;
}

bool MenuManager::isCurrentState(const char* name) const
{
    MenuFX::State* top = m_menu ? m_menu->GetCurrentState() : nullptr;
    return top && name && std::strcmp(top->GetName(), name) == 0;
}

void MenuManager::topSetVisible(bool visible)
{
    MenuFX::State* top = m_menu ? m_menu->GetCurrentState() : nullptr;
    if (top && top->GetClip())
        top->GetClip()->set_visible(visible);
}

// ---- focus and small state ----

int MenuManager::takeGameSwitch()
{
    // Reading the request clears it, so it is acted on once.
    const int to = m_gameSwitch;
    m_gameSwitch = SWITCH_NONE;
    return to;
}

void MenuManager::clearFocus()
{
    if (!m_menu)
        return;
    // The flag is up exactly while ResetFocus runs, so that code reached from it can tell this
    // reset from an ordinary loss of focus.
    m_clearingFocus = true;
    m_menu->ResetFocus(0);
    m_clearingFocus = false;
}

void MenuManager::setTutorialIds(int title, int content)
{
    m_tutorialIds[0] = title;
    m_tutorialIds[1] = content;
}

// Both outputs are written even when the result is false. The pair counts as set only if neither
// id is -1.
bool MenuManager::getTutorialIds(int& title, int& content) const
{
    title = m_tutorialIds[0];
    content = m_tutorialIds[1];
    return title != -1 && content != -1;
}

void MenuManager::allowCheatsUnlock(bool allowed)
{
    // A change of permission also throws away a half-tapped sequence.
    m_cheatUnlockAllowed = allowed;
    s_currentSequenceId = 0;
}

int MenuManager::getPlaylist() const
{
    return Widgets::Volumes::s_playlist;
}

MenuWidget* MenuManager::getWidget(int slot) const
{
    return slot >= 0 && slot < m_widgets.size() ? m_widgets[slot] : nullptr;
}

// ---- fixed texts ----

swf::character* MenuManager::textClip(int e)
{
    // The index is not checked here; callers must pass one below TEXT_COUNT. The weak pointer
    // becomes null when the clip dies, and the path is then searched again.
    swf::character* clip = m_textClips[e].get_ptr();
    if (!clip && m_menu)
    {
        clip = m_menu->Find(s_textPaths[e]);
        m_textClips[e] = clip;
        // The dialog's place in the movie is read when the clip is found, before setText moves it.
        // It is the resting position for later texts.
        if (clip && e == TEXT_CUTSCENE_DIALOG)
        {
            swf::as_value y;
            clip->get_member("_y", &y);
            m_dialogY = static_cast<int>(y.to_number());
        }
    }
    return clip;
}

// Shows a literal text, or hides the field when text is null. The result is false only for a bad
// index or a missing clip. A non-null height is written only when a text is shown.
bool MenuManager::setText(int e, const char* text, int* height)
{
    if (e < 0 || e >= TEXT_COUNT)
        return false;
    swf::character* clip = textClip(e);
    if (!clip)
        return false;
    // A literal text (or none) replaces whatever text id the field showed:
    // setting that id again must show it again, not be taken as shown.
    m_textIds[e] = -1;
    // The text is copied first: it may be the caller's view of this very
    // field's copy.
    const std::string copy = text ? text : "";
    // m_shownTexts follows visibility, not calls: it rises when a hidden field gets a text, falls
    // when a visible one loses it, and stays put when a text is replaced or a hidden field is
    // cleared again.
    if (!clip->get_visible())
    {
        if (!text)
        {
            m_hasText[e] = false;
            m_texts[e].clear();
            return true;
        }
        ++m_shownTexts;
        clip->set_visible(true);
    }
    else if (!text)
    {
        --m_shownTexts;
        clip->set_visible(false);
        m_hasText[e] = false;
        m_texts[e].clear();
        return true;
    }
    m_texts[e] = copy;
    m_hasText[e] = true;
    m_menu->SetText(clip, m_texts[e].c_str(), true);
    // The height can be read only after SetText, because it depends on the new text as laid out.
    if (height || e == TEXT_CUTSCENE_DIALOG)
    {
        swf::as_value member;
        clip->get_member("textHeight", &member);
        int textHeight = static_cast<int>(member.to_number());
        if (e == TEXT_CUTSCENE_DIALOG)
        {
            // Four units of room are added, and a caller asking for the height gets them too. On a
            // screen 320 high with the field at 280, a text of 46 needs 50 but has 40, so the
            // field moves to 270. A text of 30 needs 34 and stays at 280.
            textHeight += 4;
            int w = 480, screenHeight = 320;
            Application::GetInstance()->GetScreenDimensions(w, screenHeight);
            // The box moves up just enough to show its whole text.
            const double y = screenHeight - m_dialogY < textHeight ? screenHeight - textHeight : m_dialogY;
            clip->set_member("_y", swf::as_value(y));
        }
        if (height)
            *height = textHeight;
    }
    return true;
}

// Shows a text by its id, where -1 hides the field. Repeating the id already shown returns false
// without touching the field or the height, so false does not always mean failure. Repeating -1
// clears again, which also removes a literal text.
bool MenuManager::setText(int e, int id, int* height)
{
    if (e >= 0 && e < TEXT_COUNT && id != m_textIds[e])
    {
        const char* text = nullptr;
        if (id != -1)
        {
            StringManager* strings = Application::GetInstance()->getStringManager();
            text = strings ? strings->getString(id) : "";
        }
        if (!setText(e, text, height))
            return false;
        // Stored after the call because the literal version sets the id to -1 on its way.
        m_textIds[e] = id;
        return true;
    }
    if (id == -1)
        return setText(e, static_cast<const char*>(nullptr), height);
    return false;
}

int MenuManager::getTextId(int e) const
{
    return e >= 0 && e < TEXT_COUNT ? m_textIds[e] : -1;
}

// The pointer leads into the stored copy and holds only until that field's text changes. Null
// means the field shows no text, which differs from showing an empty one.
const char* MenuManager::getText(int e) const
{
    if (e < 0 || e >= TEXT_COUNT || !m_hasText[e])
        return nullptr;
    return m_texts[e].c_str();
}

void MenuManager::clearFixedTexts()
{
    // A field whose clip cannot be found keeps its id, and the remaining fields are still cleared.
    for (int e = 0; e < TEXT_COUNT; ++e)
    {
        if (setText(e, static_cast<const char*>(nullptr)))
            m_textIds[e] = -1;
    }
}

void MenuManager::showTexts()
{
    if (m_menu)
        m_menu->SetVisible("Texts", true);
}

void MenuManager::hideTexts()
{
    if (m_menu)
        m_menu->SetVisible("Texts", false);
}

void MenuManager::showDialogArrow()
{
    if (m_menu)
        m_menu->SetVisible("dialogArrow", true);
}

void MenuManager::hideDialogArrow()
{
    if (m_menu)
        m_menu->SetVisible("dialogArrow", false);
}

void MenuManager::setMenuFXText(const char* path, const char* text, bool html, bool asianSize)
{
    if (m_menu)
        setMenuFXText(m_menu->Find(path), text, html, asianSize);
}

void MenuManager::setMenuFXText(swf::character* ch, const char* text, bool html, bool asianSize)
{
    if (!m_menu)
        return;
    // The wrapped text goes out with the caller's own html flag, so a caller that wants the
    // smaller Asian size has to pass html as true.
    if (m_asianFont && asianSize)
    {
        // Any length: the texts are not cut to a buffer.
        const std::string wrapped = std::string(kFontTag) + (text ? text : "") + kFontTagEnd;
        m_menu->SetText(ch, wrapped.c_str(), html);
        return;
    }
    m_menu->SetText(ch, text, html);
}

namespace
{

// Formats in two passes: the first only measures, the second writes. The first needs its own copy
// of the arguments because vsnprintf uses the list up. A formatting error and an empty result both
// give an empty string.
std::string formatted(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    // One byte more than the text, for the closing zero that vsnprintf writes, and then cut off
    // again. "%d/%d" with 3 and 12 measures 4, takes 5 bytes and ends as "3/12".
    std::string out(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

} // namespace

void MenuManager::formatMenuFXText(const char* path, const char* format, ...)
{
    if (!m_menu || !format)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    // HTML is switched on only for the size tag. Otherwise the text is set as plain, and a '<' in
    // it stays a character.
    if (m_asianFont)
        m_menu->SetText(path, (std::string(kFontTag) + text + kFontTagEnd).c_str(), true);
    else
        m_menu->SetText(path, text.c_str(), false);
}

void MenuManager::formatMenuFXText(swf::character* ch, const char* format, ...)
{
    // Works like the version by path, for a caller that already holds the clip.
    if (!m_menu || !format)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = formatted(format, args);
    va_end(args);
    if (m_asianFont)
        m_menu->SetText(ch, (std::string(kFontTag) + text + kFontTagEnd).c_str(), true);
    else
        m_menu->SetText(ch, text.c_str(), false);
}

// Returns whether the setting changed. Texts already on screen are not redone here; a caller must
// have them set again.
bool MenuManager::enableAsianFont(bool on)
{
    if (m_asianFont == on)
        return false;
    m_asianFont = on;
    return true;
}

void MenuManager::updateLocalization()
{
    for (int i = 0; i < m_widgets.size(); ++i)
    {
        if (m_widgets[i] && m_widgets[i]->IsVisible())
            m_widgets[i]->UpdateLocalization();
    }
    for (int e = 0; e < TEXT_COUNT; ++e)
    {
        // The id is saved and the field cleared first, because setText would drop an id that is
        // still marked as shown. Literal texts have the id -1: they are only cleared, and their
        // owner must set them again.
        const int id = m_textIds[e];
        if (setText(e, static_cast<const char*>(nullptr)))
            m_textIds[e] = -1;
        if (id != -1)
            setText(e, id);
    }
}

namespace
{

// Every text field of the movie gets the empty text.
void emptyFields(ZevezeRO& menu, swf::character* ch)
{
    if (!ch)
        return;
    if (ch->is(30))
        menu.SetText(ch, "", false);
    // The type test guards the cast below it. The walk then goes through the sprite's children
    // and, by recursion, through theirs.
    if (ch->is(2))
    {
        swf::sprite_instance* sprite = static_cast<swf::sprite_instance*>(ch);
        swf::display_list& list = sprite->get_display_list();
        for (int i = 0; i < list.size(); ++i)
            emptyFields(menu, list.get_character(i));
    }
}

} // namespace

// Prepares the glyphs of the current language ahead of use. The fields are emptied, filled with
// the characters listed for their style, handed to the player, and the fixed ones cleared again.
// An unknown language number falls back to the first language.
void MenuManager::preloadGlyphs(bool clearFonts)
{
    StringManager* strings = Application::GetInstance()->getStringManager();
    const int language = strings ? strings->getCurrentLanguage() : 0;
    const char* languageName =
        language >= 0 && language < StringManager::NUM_LANGUAGES ? StringManager::LANGUAGES[language]
                                                                  : StringManager::LANGUAGES[0];
    // Done before the early return, so the old glyphs can be dropped for the Asian font too,
    // although nothing is preloaded for it.
    if (clearFonts)
        ZevezeRO::ClearFonts(ZevezeRO::GetDefaultContext());
    if (m_asianFont || !m_menu || !m_menu->GetRoot())
        return;
    // Text left in other fields would be prepared along with the lists, so it is removed first.
    emptyFields(*m_menu, m_menu->GetFlashRoot());
    for (int i = 0; i < s_GlypOptimizerDataCount; ++i)
    {
        // The row "menu", "button" leads to "./menu.", the language name, then ".button.glyph". A
        // missing list is logged and leaves its field empty, while the other rows go on.
        const GlyphOptimizerData& entry = s_GlypOptimizerData[i];
        const std::string name =
            std::string("./") + entry.group + "." + languageName + "." + entry.style + ".glyph";
        // Read whole, whatever its length.
        ResStream file(name.c_str(), 1);
        std::string text;
        if (file.IsLoaded())
        {
            std::vector<char> bytes(static_cast<std::size_t>(file.Length()));
            // An empty file is not read at all, and after a short read only the bytes that arrived
            // are used.
            const int got = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<int>(bytes.size()));
            text.assign(bytes.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
        }
        else
            Logs::error(("MenuManager: no glyph list " + name).c_str());
        m_menu->SetText(entry.field, text.c_str(), false);
    }
    m_menu->PreloadGlyphs();
    // The fields are empty now, but the ids they showed are kept: the
    // language change that follows re-labels them (updateLocalization).
    int shown[TEXT_COUNT];
    // clearFixedTexts sets the ids to -1, so they are carried around it. Until updateLocalization
    // runs, a field is hidden although its id says it is shown, and setting that same id would be
    // ignored.
    std::copy(m_textIds, m_textIds + TEXT_COUNT, shown);
    clearFixedTexts();
    std::copy(shown, shown + TEXT_COUNT, m_textIds);
}

// ---- textures ----

void MenuManager::freeTexture(const char* pattern)
{
    if (!pattern)
        return;
    std::vector<duz::video::ITexture*>& list = loadedTextures();
    duz::video::IVideoDriver* driver = applicationDriver();
    // Frees the textures whose name contains the pattern, with case counting. The name is read
    // before the driver removes the texture, as the pointer must not be used after that.
    for (std::size_t i = 0; i < list.size();)
    {
        if (!std::strstr(list[i]->getName().c_str(), pattern))
        {
            ++i;
            continue;
        }
        if (driver)
            driver->removeTexture(list[i]);
        // The last entry takes the place and is tested in turn.
        list[i] = list.back();
        list.pop_back();
    }
}

int MenuManager::getLoadedTextureCount()
{
    return static_cast<int>(loadedTextures().size());
}

// ---- the car rentals ----

bool MenuManager::loadCarRentals(const char* path)
{
    ResStream file(path, 1);
    if (!file.IsLoaded())
        return false;
    return loadCarRentals(file);
}

bool MenuManager::loadCarRentals(Stream& table)
{
    // The old table goes first, so a load that fails leaves an empty table and not a stale one.
    freeCarRentals();
    DataStream data(table, DataStream::BIG);
    const int count = data.ReadInt();
    // A record holds its length and three numbers at least.
    if (count < 0 || count > data.Remaining() / 16)
    {
        // The division bounds the count before anything is allocated for it: 5 records need 80
        // bytes, and with 79 left 79 / 16 gives 4, so the count is refused.
        Logs::error("MenuManager: car rental count beyond the data");
        return false;
    }
    if (count == 0)
        return true;
    // Zeroed, with one entry more than needed, so the pointer after the last loaded record is
    // null.
    s_CarRentalData = static_cast<CarRentalData**>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(void*)));
    if (!s_CarRentalData)
        return false;
    for (int i = 0; i < count; ++i)
    {
        const int length = data.ReadInt();
        if (length < 16 || length > data.Remaining())
        {
            Logs::error("MenuManager: car rental record beyond the data");
            break;
        }
        // The length does not include its own four bytes, so the end is measured from just behind
        // it. With the length read up to offset 8, a record of 20 ends at 28.
        const int end = data.Tell() + length;
        char* icon = data.ReadAndAllocateString();
        // The name must leave room for the three numbers inside the record.
        if (!icon || data.Tell() + 12 > end)
        {
            Logs::error("MenuManager: car rental record shorter than its fields");
            CustomFree(icon);
            break;
        }
        CarRentalData* car = static_cast<CarRentalData*>(std::malloc(sizeof(CarRentalData)));
        if (!car)
        {
            CustomFree(icon);
            break;
        }
        // The record takes over the name's memory, and freeCarRentals releases it. On the failing
        // paths above the name is released on the spot.
        car->icon = icon;
        car->nameTextId = data.ReadInt();
        car->price = data.ReadInt();
        car->metatype = data.ReadInt();
        // The count grows only after a record is complete, so a load that breaks off leaves
        // nothing half-filled for freeCarRentals to walk into.
        s_CarRentalData[s_CarRentalDataCount++] = car;
        // Goes to the record's stated end, so additional bytes behind the known fields are
        // skipped.
        data.Seek(end, 0);
    }
    // A broken record ends the loop, but those read before it stay in the table, and the load
    // still counts as done.
    return true;
}

void MenuManager::freeCarRentals()
{
    // Each piece goes back to the allocator it came from: names to CustomFree, records and table
    // to std::free. Clearing the pointer and the count makes a second call harmless.
    if (s_CarRentalData)
    {
        for (int i = 0; i < s_CarRentalDataCount; ++i)
        {
            CustomFree(s_CarRentalData[i]->icon);
            std::free(s_CarRentalData[i]);
        }
        std::free(s_CarRentalData);
    }
    s_CarRentalData = nullptr;
    s_CarRentalDataCount = 0;
}
