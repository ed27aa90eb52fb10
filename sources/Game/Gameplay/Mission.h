// The story missions of "./Missions.gmap" and the one that runs. The scripts
// decide what happens in a mission; a Mission gives every mission the same
// frame: a fade to black, a title card drawn from the mission's own sprite
// bank, a fade back into the game, the running phase in which up to eight
// registered conditions are evaluated every frame, the objective and
// message texts, and the two endings: completion (message, cash, music) and
// failure (the failing condition's cause kept for the failure screen).
//
// The script manager owns the one Mission (ScriptManager::getMission).
#pragma once

#include "Core/AnimObject.h"
#include "Core/Point2D.h"

#include <cstdint>
#include <string>
#include <vector>

class ASprite;
class IMissionCondition;
class LevelObject;
class Stream;

namespace Structs
{
//! One mission as the file holds it; text ids index the text packs.
struct MissionRecord
{
    //! Animation of the title bank played on the title card.
    std::int32_t titleAnimation = 0;
    //! Cash given on completion.
    std::int32_t cashReward = 0;
    //! Message shown on completion.
    std::int32_t endMessageTextId = -1;
    //! Frame label of the mission-giver icon in the mission menu.
    std::string giverIconLabel;
    //! The mission's name, the title of the missions service menu.
    std::int32_t nameTextId = -1;
    //! Where the mission starts (menu).
    std::int32_t locationTextId = -1;
    //! File name of the ".bsprite" bank holding the title animation.
    std::string titleSpriteBank;
    //! The title card's text and the menu's objective line.
    std::int32_t objectiveTextId = -1;
    //! Kind of mission (menu).
    std::int32_t typeTextId = -1;
};
} // namespace Structs

class Mission
{
public:
    enum State
    {
        STATE_IDLE = 0,
        STATE_FADE_OUT = 1,
        STATE_TITLE = 2,
        STATE_FADE_IN = 3,
        STATE_RUNNING = 4,
        STATE_COMPLETED = 5,
        STATE_FAILED = 6
    };
    enum
    {
        MAX_CONDITIONS = 8,
        //! Milliseconds of the fade to black, the title card, the fade back
        //! and of a message or the completion.
        FADE_OUT_MS = 500,
        TITLE_MS = 3000,
        FADE_IN_MS = 1000,
        MESSAGE_MS = 3000,
        //! Shown in the completion slot while the mission is completed.
        TEXT_MISSION_COMPLETE = 12361,
        //! A new message on screen.
        SOUND_MESSAGE = 189,
        //! The mission's music and the music after it.
        SOUND_MISSION_MUSIC = 7,
        SOUND_AFTER_MISSION = 15,
        //! The menu manager's text slots.
        SLOT_OBJECTIVE = 9,
        SLOT_COMPLETED = 10,
        SLOT_TITLE = 11
    };

    Mission();
    virtual ~Mission();
    Mission(const Mission&) = delete;
    Mission& operator=(const Mission&) = delete;

    //! Reads the table through the data-file streams. False, with a log line
    //! and an empty table, for a file that cannot be read or whose counts
    //! or lengths do not fit its bytes.
    bool load(const char* path);
    bool load(Stream& file);

    //! Starts mission index (fadeDuration -1: the usual 500 ms fade, or the
    //! title card at once after skipFadeOut); false for an index outside
    //! the table.
    bool start(int index, int fadeDuration);
    void update(int ms);
    void draw();
    //! Records the objective and, unless silent, shows it; true.
    bool objective(int textId, bool silent);
    //! Shows a message in the objective line.
    void message(int textId);
    //! Completes the running mission; false when none runs.
    bool end();
    //! Fails the running mission; only while it runs (state 4).
    void fail();
    //! Abandons everything: back to state 0.
    void idle();
    //! Takes the condition; beyond eight it is deleted at once.
    void registerCondition(IMissionCondition* condition);
    void clearConditions();
    //! An object is leaving the world: every condition hears of it.
    void objectRemoved(const LevelObject* object);

    void skipFadeOut() { m_fadeOutSkipped = true; }
    void resumeFadeOut() { m_fadeOutSkipped = false; }
    void setFailureCount(int n) { m_failures = n; }
    int failureCount() const { return m_failures; }
    int failureCause() const { return m_lastFailureCause; }
    int getState() const { return m_state; }
    //! The last objective while the mission runs, else -1.
    int getLastObjectiveText() const { return m_state == STATE_RUNNING ? m_lastObjectiveText : -1; }
    int getCurrentMessage() const { return m_currentMessage; }
    void setTextToPrint(int textId) { m_currentMessage = textId; }
    //! Record i, null outside the table.
    const Structs::MissionRecord* mission(int i) const;
    int getMissionCount() const { return static_cast<int>(m_records.size()); }

    // What the phases run on (tests, the demo's trace).
    int getCurrentMission() const { return m_currentMission; }
    int getTimer() const { return m_timer; }
    int getTimerDuration() const { return m_timerDuration; }
    bool fadesToBlack() const { return m_fadeToBlack != 0; }
    bool isFadeOutSkipped() const { return m_fadeOutSkipped; }
    int getConditionCount() const { return m_conditionCount; }
    IMissionCondition* getCondition(int i) const
    {
        return i >= 0 && i < m_conditionCount ? m_conditions[i] : nullptr;
    }
    const std::string& getTitleBankName() const { return m_titleBankName; }
    const ASprite* getTitleBank() const { return m_titleBank; }
    const AnimObject& getTitleAnim() const { return m_titleAnim; }

private:
    bool readTable(Stream& file);
    //! Loads the record's title bank unless it is the one loaded.
    void useTitleBank(const std::string& name);
    //! Puts a text up in the objective line for 3000 ms (a new one with
    //! its sound), or renews the one up.
    //! The last objective shown again as the mission starts running.
    void showObjectiveOnceRunning();
    void showMessage(int textId);
    //! The phases' end: touch look back and the HUD shown again when it
    //! was visible at the start and no cut-scene runs.
    void giveBackControls();
    bool titleAnimPlays() const;
    void fillScreen(int alpha) const;
    static bool blockingCommandsSkipped();

    int m_currentMission = -1;
    int m_timer = -1;
    int m_timerDuration = 0;
    int m_fadeToBlack = 1;
    int m_currentMessage = -1;
    int m_lastObjectiveText = -1;
    int m_state = STATE_IDLE;
    AnimObject m_titleAnim;
    ASprite* m_titleBank = nullptr;
    //! Whole, however long: a cut name would never match again and reload
    //! the bank at every start.
    std::string m_titleBankName;
    std::vector<Structs::MissionRecord> m_records;
    IMissionCondition* m_conditions[MAX_CONDITIONS] = {};
    int m_conditionCount = 0;
    int m_lastFailureCause = -1;
    int m_failures = 0;
    bool m_hudWasVisible = false;
    bool m_fadeOutSkipped = false;
};

//! The rectangle of the n-th placement (from 0) of module among the
//! frame-modules of frame: the placement's offsets and the module's size;
//! all zeros when there are fewer placements or no such frame.
Rct<int> getFrameModuleRect(const ASprite* sprite, int frame, int module, int n);
