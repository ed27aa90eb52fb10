// The game's single owner of the menu movie: it starts the SWF menu layer,
// loads "./newmenu.swf", makes the menu widgets and registers the menu
// screens; every frame it turns the touches into menu cursors and advances
// the movie, and in the 2D pass draws it. Game code opens and closes menus
// by screen name, fills the movie's fixed text fields and asks whether the
// menus took the frame's touches.
#pragma once

#include "Core/StringManager.h"
#include "base/container.h"
#include "core/rect.h"
#include "core/vector3d.h"
#include "fx/MenuFX.h"

#include <string>

class LevelObject;
class MenuState;
class MenuWidget;
class StateMachine;
class Stream;

namespace duz
{
namespace video
{
class ITexture;
}
} // namespace duz

// The menu layer the manager makes. Its two extra operations are not used
// by the game.
class MyMenuFX : public MenuFX
{
public:
    //! Deletes every registered screen and empties the list.
    void ClearStates();
    //! Resets controller 0's focus.
    void ClearFocus() { ResetFocus(0); }
};

//! Lower-cases text in place (ASCII letters) and returns it; null stays
//! null.
char* StrToLower(char* text);

class MenuManager
{
public:
    //! The movie's fixed text fields, "Texts.txt...".
    enum eText
    {
        TEXT_CAR_NAME = 0,
        TEXT_COPYRIGHT = 1,
        TEXT_CUTSCENE_DIALOG = 2,
        TEXT_CUTSCENE_SKIP_BUTTON = 3,
        TEXT_FAILURE_EVENT = 4,
        TEXT_FAILURE_CAUSE = 5,
        TEXT_FAILURE_TOUCH_SCREEN = 6,
        TEXT_LOADING_TITLE = 7,
        TEXT_LOADING_PERC = 8,
        TEXT_MISSION_OBJECTIVE = 9,
        TEXT_MISSION_COMPLETED = 10,
        TEXT_MISSION_TITLE = 11,
        TEXT_RACE_TIMER = 12,
        TEXT_SPLASH_TOUCH_SCREEN = 13,
        TEXT_SPLASH_MORE_GAMES = 14,
        TEXT_TIMER = 15,
        TEXT_WARNING = 16,
        TEXT_COUNT = 17
    };

    enum
    {
        WIDGET_SLOTS = 33,
        CURSOR_COUNT = 4,
        SOUND_MENU_OPEN = 185,
        SOUND_MENU_OVER = 195,
        SOUND_MENU_CLOSE = 191,
        SOUND_CHEATS_UNLOCKED = 190,
        SLOT_MAIN_MENU = 0,
        SLOT_IG_MENU = 2,
        SLOT_OBJECTIVE = 3,
        SLOT_SHOP = 4,
        SLOT_MAP_LEGEND = 5,
        SLOT_CORRUPTION = 6,
        SLOT_MISSION = 7,
        SLOT_VOLUMES = 8,
        SLOT_CONTROLS = 9,
        SLOT_LANGUAGE = 10,
        SLOT_ACHIEVEMENT = 11,
        SLOT_ACHIEVEMENTS = 12,
        SLOT_STATISTICS = 13,
        SLOT_HELP = 14,
        SLOT_ABOUT = 15,
        SLOT_TITLE = 16,
        SLOT_MONEY = 17,
        SLOT_CONTENT_BOX = 18,
        SLOT_ARROWS = 19,
        SLOT_BACKGROUND = 20,
        SLOT_BACKGROUND_MAIN = 21,
        SLOT_CONFIRM = 22,
        SLOT_CAR_REPAIR = 23,
        SLOT_TUTORIAL = 24,
        SLOT_BLOCKING_TUTORIAL = 25,
        SLOT_SPLASH = 26,
        SLOT_GAME_SETTING = 27,
        SLOT_BLACK_BOX = 28,
        SLOT_CONFIRM_PAYMENT = 29,
        SLOT_RETRO_EFFECT = 30
    };

    //! The switches of the game states that the menus make. Each is also
    //! recorded here, for the city frame that shows the menus without the
    //! front-end states (it loads the city itself on the loading switch).
    enum eGameSwitch
    {
        SWITCH_NONE = 0,
        //! The loading state replaces every game state.
        SWITCH_LOADING = 1,
        //! The main-menu state replaces the (already popped) game states.
        SWITCH_MAIN_MENU = 2
    };

    //! One car of "./CarRentals.gmap".
    struct CarRentalData
    {
        char* icon;
        int nameTextId;
        int price;
        int metatype;
    };

    //! One article of the weapon shop: its list price, its goods (the kind
    //! in the low 16 bits, 73 a pick-up item and 163 a weapon, its argument
    //! in the high 16 bits), its name, its icon label and whether only the
    //! shops in the city sell it.
    struct WeaponShopData
    {
        int price;
        int goods;
        int nameTextId;
        const char* icon;
        bool shopOnly;
    };
    enum
    {
        SHOP_GOODS_ITEM = 73,
        SHOP_GOODS_WEAPON = 163,
        SHOP_ITEM_ARMOUR = 1,
        SHOP_ITEM_HEALTH = 2
    };

    //! One line of the glyph preloading table.
    struct GlyphOptimizerData
    {
        const char* group;
        const char* style;
        const char* field;
    };

    static MenuManager* getInstance();
    virtual ~MenuManager();

    // ---- life cycle ----
    void setup(bool unused = false);
    void update(StateMachine* machine);
    void draw(const StateMachine* machine);
    void tearDown();
    //! Tears down and puts every field back to its start value (test
    //! fixtures).
    void reset();

    // ---- menu stack ----
    void push(const char* name, bool silent = false);
    void switchTo(const char* name, bool silent = false);
    void pop(bool silent = false);
    void popTo(const char* name, bool inclusive = false, bool silent = false);
    void popAll(bool silent = false);
    //! The number of menu screens open; 0 with none or no menu movie.
    int getDepth() const;
    MenuFX::State* getState(const char* name) const;
    bool isCurrentState(const char* name) const;
    void topSetVisible(bool visible);
    MenuFX* getMenuFX() const { return m_menu; }
    //! The menu depth at which "Map" was opened; 0 while it is not open.
    int isInGameMenu() const { return m_inGameMenuDepth; }

    // ---- focus, cursors and small state ----
    void clearFocus();
    bool isClearingFocus() const { return m_clearingFocus; }
    //! Touches the menus took this frame; the cameras leave them alone.
    int consumedCursors() const { return m_consumedCursors; }
    void consumeCursor() { ++m_consumedCursors; }
    void setConsumedCursors(int count) { m_consumedCursors = count; }
    void resetWidgetVisibility() { m_widgetsAllHidden = false; }
    //! Whether every widget and its clip are hidden (not stored).
    bool updateWidgetVisibility();
    bool areWidgetsAllHidden() const { return m_widgetsAllHidden; }
    void setTutorialIds(int title, int content);
    bool getTutorialIds(int& title, int& content) const;
    void setRepairCost(int cost) { m_repairCost = cost; }
    int getRepairCost() const { return m_repairCost; }
    //! The music playlist chosen on the volumes page.
    int getPlaylist() const;
    void enableAnims(bool on) { m_animations = on; }
    bool areAnimsEnabled() const { return m_animations; }
    //! The character the menu text fields break lines at by themselves.
    char getCharAutoLineFeed() const { return StringManager::CHAR_AUTO_LINE_FEED; }
    void allowCheatsUnlock(bool allowed);
    bool isCheatsUnlockAllowed() const { return m_cheatUnlockAllowed; }
    bool areCheatsUnlocked() const { return m_cheatsUnlocked; }
    //! The widget of a slot of the table; null for an empty or bad slot.
    MenuWidget* getWidget(int slot) const;
    //! The cursor of slot i as the last update left it, and the touch it
    //! follows (-1 free).
    const ZevezeRO::Cursor& getCursor(int i) const { return m_cursors[i]; }
    int getCursorTouchId(int i) const { return m_touchIds[i]; }
    int getActiveCursors() const { return m_activeCursors; }

    // ---- switches of the game states and the save the menus ask for ----
    void requestGameSwitch(eGameSwitch to) { m_gameSwitch = to; }
    int getGameSwitch() const { return m_gameSwitch; }
    //! The recorded switch, then none.
    int takeGameSwitch();
    //! The quit to the title menu asks for the save file to be written.
    void requestSave() { ++m_saveRequests; }
    int getSaveRequests() const { return m_saveRequests; }
    void clearSaveRequests() { m_saveRequests = 0; }

    // ---- the map view of the "Map" screen (MenuManager_Map.cpp) ----
    //! The view at the screen's right, centred on the player at zoom 1.
    void initMap();
    //! Centres the view on a world point at zoom 1.
    void _positionMapOnPoint(const duz::core::vector3df& point);
    //! One frame of the touches on the view: scrolling and zooming.
    void updateMap();
    void _scrollMap(int x, int y);
    void _zoomMap(int px, int py, int qx, int qy);
    //! The tracked objects' markers and the player's.
    void _drawMap();
    //! The player marker placed (or hidden) and the animated markers on.
    void updateMarkers();
    void cleanupMap();
    //! 0, 1 scrolling, 2 zooming.
    int getMapMode() const { return m_mapTouchCount; }
    //! Where a world point lies on the screen at the current zoom; false
    //! without a usable map picture. inside tells whether it lies within
    //! the shown part of the picture.
    bool mapToScreen(const duz::core::vector3df& point, int& x, int& y, bool& inside) const;
    //! Where the map view draws a tracked object's marker: false for a shop
    //! that is not open, a badge out of the chase, or an object outside the
    //! shown part of the map (the rules of _drawMap).
    bool mapMarkerAt(LevelObject* object, int& x, int& y) const;
    const int* getMapSource() const { return m_mapSource; }
    float getMapZoom() const { return m_zoom; }
    float getMapMaxZoom() const { return m_maxZoom; }
    int getMapViewX() const { return m_mapViewX; }
    int getMapViewY() const { return m_mapViewY; }
    int getMapViewWidth() const { return m_mapViewWidth; }
    int getMapViewHeight() const { return m_mapViewHeight; }

    // ---- fixed texts ----
    bool setText(int e, const char* text, int* height = nullptr);
    bool setText(int e, int id, int* height = nullptr);
    int getTextId(int e) const;
    const char* getText(int e) const;
    int getShownTexts() const { return m_shownTexts; }
    void showTexts();
    void hideTexts();
    void showDialogArrow();
    void hideDialogArrow();
    //! The dialogue line's first vertical place ("_y" of its clip), kept
    //! when its field is first used; -1 before.
    int getDialogY() const { return m_dialogY; }
    void setMenuFXText(const char* path, const char* text, bool html, bool asianSize);
    void setMenuFXText(swf::character* ch, const char* text, bool html, bool asianSize);
    void formatMenuFXText(const char* path, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void formatMenuFXText(swf::character* ch, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool enableAsianFont(bool on);
    bool isAsianFont() const { return m_asianFont; }
    void updateLocalization();
    void preloadGlyphs(bool clearFonts);

    // ---- textures ----
    //! Removes from the video driver every loaded menu texture whose name
    //! contains pattern.
    static void freeTexture(const char* pattern);
    static int getLoadedTextureCount();

    //! A menu sound (not looped), when the sound manager runs.
    void playSound(int id) const;

    // ---- the car rentals table ----
    //! Reads the table from the file (through the file layer's loader).
    static bool loadCarRentals(const char* path);
    //! Reads the table from its bytes: the records that fit whole are kept,
    //! a count or length the bytes cannot hold ends the reading (logged).
    static bool loadCarRentals(Stream& table);
    static void freeCarRentals();

    static CarRentalData** s_CarRentalData;
    static int s_CarRentalDataCount;
    static const duz::core::rect<float> s_cheatActivationZones[2];
    static const int s_cheatActivationSequence[8];
    static int s_currentSequenceId;
    static const WeaponShopData s_WeaponShopData[8];
    static const int s_WeaponShopDataCount;
    static const GlyphOptimizerData s_GlypOptimizerData[14];
    static const int s_GlypOptimizerDataCount;
    //! The text-pack language the splash screen records.
    static int s_language;
    static const char* const s_textPaths[TEXT_COUNT];

private:
    MenuManager();
    MenuManager(const MenuManager&) = delete;
    MenuManager& operator=(const MenuManager&) = delete;

    void updateCursors();
    void updateHiddenTaps(std::vector<long>& touches);
    bool widgetsAllHidden();
    //! Two widgets may share a clip: one of them hidden must not take it
    //! from the other one shown.
    bool shownByAnother(swf::character* clip) const;
    void afterOpening(const char* name);
    void clearFixedTexts();
    swf::character* textClip(int e);
    //! The map picture in the view, through the driver's 2D path.
    void drawMapPicture() const;
    //! A map picture with a texture and a world box of some width and
    //! height; without one the map view draws and moves nothing.
    bool mapUsable() const;

    int m_gameSwitch = SWITCH_NONE;
    int m_saveRequests = 0;
    // The view was set up and has not been cleaned up since.
    bool m_mapOpen = false;

    // The map view (the map menu's fields).
    int m_mapViewWidth = 0, m_mapViewHeight = 0;
    int m_mapSource[4] = {0, 0, 0, 0};
    int m_mapViewX = 0, m_mapViewY = 0;
    float m_zoom = 0;
    float m_maxZoom = 0;
    float m_minZoom = 0.5f;
    int m_lastTouchX = 0, m_lastTouchY = 0;
    int m_lastPinchDistance = 0;
    int m_mapTouchCount = 0;
    float m_zoomStep = 0.01f;

    int m_inGameMenuDepth = 0;
    int m_tutorialIds[2] = {-1, -1};
    int m_repairCost = 0;
    ZevezeRO::Cursor m_cursors[CURSOR_COUNT];
    int m_touchIds[CURSOR_COUNT] = {-1, -1, -1, -1};
    int m_activeCursors = 0;
    MyMenuFX* m_menu = nullptr;
    bool m_widgetsAllHidden = false;
    bool m_clearingFocus = false;
    int m_textIds[TEXT_COUNT];
    // Copies: a caller's text may live in a buffer the next call reuses.
    std::string m_texts[TEXT_COUNT];
    bool m_hasText[TEXT_COUNT];
    // Weak: a movie script may remove a field.
    swf::weak_ptr<swf::character> m_textClips[TEXT_COUNT];
    int m_shownTexts = TEXT_COUNT;
    bool m_asianFont = false;
    bool m_animations = true;
    bool m_cheatsUnlocked = false;
    bool m_cheatUnlockAllowed = false;
    int m_consumedCursors = 0;
    int m_dialogY = -1;
    swf::array<MenuWidget*> m_widgets;
};
