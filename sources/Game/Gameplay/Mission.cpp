/*
 * Reads the mission table from a big-endian stream and takes one mission at a time through fade,
 * title card, fade back, running phase and ending. start() sets the first phase, update() moves
 * from phase to phase and draw() paints what m_state calls for. The phases and the objective line
 * share one clock, m_timer with m_timerDuration, so showing a message restarts it. While the
 * mission runs, a condition that answers false sends update() into fail(). That ending, like end()
 * and idle(), deletes the registered conditions. The last function stands apart and finds where a
 * sprite frame places a module.
 */
#include "Gameplay/Mission.h"

#include "Core/ASprite.h"
#include "Core/Application.h"
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/Logs.h"
#include "Core/SaveGame.h"
#include "Core/SoundManager.h"
#include "Gameplay/AchievementManager.h"
#include "Gameplay/IMissionCondition.h"
#include "Gameplay/ScriptManager.h"
#include "Gameplay/WantedLevelManager.h"
#include "Interface/CHudManager.h"
#include "Interface/CameraManager.h"
#include "Interface/Message.h"
#include "States/MenuManager.h"
#include "World/PlayerTest.h"

#include "device/VedidozeDevice.h"
#include "video/IVideoDriver.h"

#include <cstdio>

namespace
{

const char* const kMissionsFile = "./Missions.gmap";

// The smallest record: its length, seven int32 fields and the two string
// lengths of empty strings.
const int kMinRecordBytes = 4 + 7 * 4 + 2 * 4;

void refuseMissions(const char* name, const char* why)
{
    char line[200];
    std::snprintf(line, sizeof line, "Mission: %s refused: %s", name, why);
    Logs::error(line);
}

// Reads one record's fields without passing the record's own length: every
// field is taken from the `left` bytes the length promised.
class RecordFields
{
public:
    RecordFields(DataStream& in, int length) : m_in(in), m_left(length) {}

    bool int32(std::int32_t& out)
    {
        if (m_left < 4)
            return false;
        out = m_in.ReadInt();
        m_left -= 4;
        return true;
    }
    bool string(std::string& out)
    {
        std::int32_t n = 0;
        // int32() has taken off the four bytes of the length, so n is compared with what follows
        // it: with 10 bytes left, 6 passes and 7 is refused. The test comes before resize(), so a
        // wild length allocates nothing.
        if (!int32(n) || n < 0 || n > m_left)
            return false;
        out.resize(static_cast<std::size_t>(n));
        if (n > 0 && m_in.Read(&out[0], n) != n)
            return false;
        m_left -= n;
        return true;
    }

private:
    DataStream& m_in;
    int m_left;
};

PlayerTest* player() { return ScriptManager::s_playerTest; }

Message* objectiveMessage()
{
    CHudManager* hud = CHudManager::getInstance();
    return hud ? hud->message : nullptr;
}

void setSlot(int slot, int textId) { MenuManager::getInstance()->setText(slot, textId); }

void resetWantedLevel() { WantedLevelManager::getInstance()->resetWantedLevel(); }

void touchLook(bool on) { CameraManager::getInstance()->setTouchScreenInputs(on); }

// timer x 255 / duration without overflowing, kept to a colour byte.
int alphaOf(int timer, int duration)
{
    // Callers rule out a duration of 0 or less first. 250 of 500 ms gives 63750 / 500 = 127; a
    // timer that went below 0 in its last step gives 0.
    const long long a = static_cast<long long>(timer) * 255 / duration;
    return a < 0 ? 0 : (a > 255 ? 255 : static_cast<int>(a));
}

} // namespace

Mission::Mission() = default;

Mission::~Mission()
{
    // The conditions go while the mission's members are still alive, since their destructors may
    // call back into it.
    clearConditions();
    delete m_titleBank;
}

// ---- the table ----

bool Mission::load(const char* path)
{
    m_records.clear();
    ResStream file(path, 1);
    if (!file.IsLoaded())
    {
        char line[200];
        std::snprintf(line, sizeof line, "Mission: cannot read %s", path ? path : "(null)");
        Logs::error(line);
        return false;
    }
    return load(file);
}

bool Mission::load(Stream& file)
{
    m_records.clear();
    if (readTable(file))
        return true;
    // Records read before the bad one are dropped, so the table is either whole or empty.
    m_records.clear();
    return false;
}

bool Mission::readTable(Stream& file)
{
    DataStream in(file, DataStream::BIG);
    if (in.Remaining() < 4)
    {
        refuseMissions(kMissionsFile, "no record count");
        return false;
    }
    const int count = in.ReadInt();
    if (count < 0)
    {
        refuseMissions(kMissionsFile, "a negative record count");
        return false;
    }
    // A record takes at least 4 + 28 + 8 = 40 bytes, so 100 bytes hold two at most and a count of
    // 3 is refused. This bounds the reserve() below by the size of the data.
    if (count > in.Remaining() / kMinRecordBytes)
    {
        refuseMissions(kMissionsFile, "record count beyond the data");
        return false;
    }
    m_records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // With fewer than four bytes left the length becomes -1, which the next test refuses along
        // with real negative ones.
        const int length = in.Remaining() >= 4 ? in.ReadInt() : -1;
        if (length < 0 || length > in.Remaining())
        {
            refuseMissions(kMissionsFile, "a record's length beyond the data");
            return false;
        }
        const int start = in.Tell();
        Structs::MissionRecord r;
        RecordFields fields(in, length);
        // The calls run left to right and stop at the first failure, so their order is the order
        // of the fields in the file and must not change.
        if (!fields.int32(r.titleAnimation) || !fields.int32(r.cashReward) || !fields.int32(r.endMessageTextId) ||
            !fields.string(r.giverIconLabel) || !fields.int32(r.nameTextId) || !fields.int32(r.locationTextId) ||
            !fields.string(r.titleSpriteBank) || !fields.int32(r.objectiveTextId) || !fields.int32(r.typeTextId))
        {
            refuseMissions(kMissionsFile, "a record's fields do not fit its length");
            return false;
        }
        // Longer records carry bytes this game ignores.
        in.Seek(start + length, 0);
        m_records.push_back(std::move(r));
    }
    if (in.Remaining() > 0)
        Logs::warning("Mission: bytes after the last record of ./Missions.gmap ignored");
    return true;
}

// The pointer leads into m_records and holds until the next load().
const Structs::MissionRecord* Mission::mission(int i) const
{
    return i >= 0 && i < static_cast<int>(m_records.size()) ? &m_records[static_cast<std::size_t>(i)] : nullptr;
}

// ---- start and frame ----

bool Mission::start(int index, int fadeDuration)
{
    const Structs::MissionRecord* record = mission(index);
    if (!record)
        return false;
    // Kept before the mission starts, so that a failure comes back here.
    SaveGame().SampleAndSave(SaveGame::GetDefaultFilename().c_str());
    setSlot(SLOT_OBJECTIVE, -1);

    m_currentMission = index;
    m_lastObjectiveText = -1;
    m_state = STATE_FADE_OUT;
    m_lastFailureCause = -1;
    touchLook(false);

    // The bank goes before the animation number, because a change of bank gives m_titleAnim a new
    // sprite and resets it.
    useTitleBank(record->titleSpriteBank);
    m_titleAnim.SetAnim(record->titleAnimation);
    m_timer = m_timerDuration = fadeDuration;

    if (fadeDuration == -1)
    {
        m_currentMessage = record->objectiveTextId;
        // The skip serves one start: the flag is dropped and the card comes up at once with its
        // full 3000 ms.
        if (m_fadeOutSkipped)
        {
            m_timer = m_timerDuration = TITLE_MS;
            m_fadeOutSkipped = false;
            if (Message* m = objectiveMessage())
                m->setMessage(m_currentMessage, Message::UNTIL_CLEARED, SLOT_TITLE);
            m_state = STATE_TITLE;
        }
        else
        {
            m_timer = m_timerDuration = FADE_OUT_MS;
            // Makes draw() go from clear to black as the timer runs down.
            m_fadeToBlack = 1;
        }
    }

    m_titleAnim.Restart();
    SoundManager::getInstance()->stop(SOUND_AFTER_MISSION);
    SoundManager::playPriorityAudio(SOUND_MISSION_MUSIC, false);
    CHudManager* hud = CHudManager::getInstance();
    // Remembered so that giveBackControls() does not bring up a HUD that was already hidden before
    // the mission.
    m_hudWasVisible = hud && hud->isVisible();
    if (m_hudWasVisible)
        hud->hide();
    resetWantedLevel();
    return true;
}

void Mission::useTitleBank(const std::string& name)
{
    if (name == m_titleBankName)
        return;
    // m_titleAnim still points at the old bank until SetSprite() below, so nothing may draw or
    // update it in between.
    delete m_titleBank;
    m_titleBank = nullptr;
    m_titleBankName = name;
    if (!name.empty())
    {
        m_titleBank = new ASprite(name.c_str());
        if (!m_titleBank->isLoaded())
        {
            char line[200];
            std::snprintf(line, sizeof line, "Mission: cannot load the title bank %.120s", name.c_str());
            Logs::error(line);
        }
        // The title card covers the whole screen from its left edge.
        m_titleBank->SetScreenOffset(false);
    }
    m_titleAnim.SetSprite(m_titleBank);
    m_titleAnim.Reset();
    m_titleAnim.SetPosition(0, 0, 0);
}

bool Mission::blockingCommandsSkipped() { return ScriptManager::getInstance()->areBlockingCommandsSkipped(); }

bool Mission::titleAnimPlays() const { return m_titleAnim.GetAnim() >= 0; }

void Mission::giveBackControls()
{
    touchLook(true);
    CHudManager* hud = CHudManager::getInstance();
    if (hud && m_hudWasVisible && !ScriptManager::getInstance()->isInCinematic())
        hud->show();
}

void Mission::update(int ms)
{
    // Counts down while above 0, so the last step may end below it: 10 ms left and a 33 ms frame
    // give -23. Hence the tests for <= 0 rather than for 0.
    if (m_timer > 0)
        m_timer -= ms;

    switch (m_state)
    {
    case STATE_FADE_OUT:
        if (m_timer <= 0 || blockingCommandsSkipped())
        {
            // The full card time is set before the check at the end of update(), which would
            // otherwise drop the card's text in this same frame.
            m_timer = m_timerDuration = TITLE_MS;
            if (Message* m = objectiveMessage())
                m->setMessage(m_currentMessage, Message::UNTIL_CLEARED, SLOT_TITLE);
            m_state = STATE_TITLE;
        }
        break;
    case STATE_TITLE:
    {
        if (titleAnimPlays() && !m_titleAnim.IsAnimOver())
            m_titleAnim.Update(ms);
        // Asked every frame of the card, before the rest: the question
        // clears the touches, so one tap ends one card.
        const bool pressed = ScriptManager::getInstance()->checkScreenPress();
        const bool skipped = blockingCommandsSkipped();
        if (pressed || skipped || m_timerDuration <= 0 || m_timer <= 0)
        {
            m_timer = m_timerDuration = FADE_IN_MS;
            m_state = STATE_FADE_IN;
            m_fadeToBlack = 0;
            m_currentMessage = -1;
            if (Message* m = objectiveMessage())
                m->clearMessage(false);
            if (skipped)
            {
                // Straight to the running phase, with no fade back. The timer is zeroed first
                // because showObjectiveOnceRunning() may start it again for the objective's own
                // 3000 ms.
                m_timer = m_timerDuration = 0;
                m_state = STATE_RUNNING;
                giveBackControls();
                showObjectiveOnceRunning();
            }
        }
        break;
    }
    case STATE_FADE_IN:
        if (m_timer <= 0 || blockingCommandsSkipped())
        {
            m_timer = m_timerDuration = 0;
            m_state = STATE_RUNNING;
            giveBackControls();
            // The line is emptied before the objective is shown, or the call would wipe the text
            // just put up.
            if (Message* m = objectiveMessage())
                m->clearMessage(true);
            showObjectiveOnceRunning();
        }
        break;
    case STATE_RUNNING:
        // A failing condition fails the mission, which deletes them all:
        // nothing after it is evaluated.
        for (int i = 0; i < m_conditionCount; ++i)
        {
            IMissionCondition* c = m_conditions[i];
            if (c && !c->evaluate(ms))
            {
                // The cause is read first, because fail() deletes c. The return matters for the
                // same reason: the loop must not go on with conditions that are gone.
                m_lastFailureCause = c->cause();
                fail();
                m_currentMessage = -1;
                return;
            }
        }
        break;
    case STATE_COMPLETED:
        if (m_timerDuration <= 0 || m_timer <= 0 || blockingCommandsSkipped())
        {
            m_currentMission = -1;
            m_currentMessage = -1;
            m_state = STATE_IDLE;
            // Emptied once the state has left STATE_COMPLETED, since draw() writes this slot again
            // in each frame of that state.
            setSlot(SLOT_COMPLETED, -1);
        }
        break;
    default:
        break;
    }

    // Forgets a text whose time is up, so that the same id given later counts as new and plays its
    // sound.
    if (m_currentMessage >= 0 && (m_timerDuration <= 0 || m_timer <= 0))
        m_currentMessage = -1;
}

// ---- drawing ----

void Mission::fillScreen(int alpha) const
{
    Application* app = Application::GetInstance();
    duz::VedidozeDevice* device = app ? app->getDevice() : nullptr;
    duz::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver)
        return;
    int w = 0, h = 0;
    app->GetScreenDimensions(w, h);
    driver->draw2DRectangle(duz::video::SColor(static_cast<duz::u32>(alpha), 0, 0, 0),
                            duz::core::rect<duz::s32>(0, 0, w, h));
}

void Mission::draw()
{
    switch (m_state)
    {
    case STATE_FADE_OUT:
    {
        const int a = m_timerDuration <= 0 ? 255 : alphaOf(m_timer, m_timerDuration);
        // With 100 of 500 ms left, a is 51: fading to black paints alpha 204, fading back would
        // paint 51. One falling timer thus serves both directions.
        fillScreen(m_fadeToBlack == 1 ? 255 - a : a);
        break;
    }
    case STATE_TITLE:
        if (titleAnimPlays())
        {
            fillScreen(255);
            m_titleAnim.Draw();
        }
        break;
    case STATE_FADE_IN:
    {
        // A message given during the fade can leave it no length: the fade
        // is then over.
        const int a = m_timerDuration <= 0 ? 0 : alphaOf(m_timer, m_timerDuration);
        fillScreen(m_fadeToBlack == 1 ? 255 - a : a);
        break;
    }
    case STATE_COMPLETED:
        setSlot(SLOT_COMPLETED, TEXT_MISSION_COMPLETE);
        break;
    default:
        // Reached when idle, running or failed. Conditions registered while idle are drawn here
        // but not evaluated until the running phase.
        for (int i = 0; i < m_conditionCount; ++i)
            if (m_conditions[i])
                m_conditions[i]->draw();
        break;
    }
}

// ---- texts ----

bool Mission::objective(int textId, bool silent)
{
    m_lastObjectiveText = textId;
    // During the fade to black, the title card and the fade back the timer
    // and the message line are the card's: shown now, the objective would
    // stretch the fade to the line's 3000 ms and take the card's text. It
    // shows once the mission runs (showObjectiveOnceRunning).
    const bool onTheCard = m_state >= STATE_FADE_OUT && m_state <= STATE_FADE_IN;
    if (!silent && !onTheCard)
        showMessage(textId);
    return true;
}

void Mission::message(int textId) { showMessage(textId); }

void Mission::showObjectiveOnceRunning()
{
    // An objective the script set while the title card was up went with
    // the card: the player sees it when he gets the controls back.
    if (m_lastObjectiveText != -1)
        showMessage(m_lastObjectiveText);
}

void Mission::showMessage(int textId)
{
    // The same text again gets a fresh 3000 ms without the sound; -1 empties the line, also
    // silently, with a duration of 0.
    if (textId != m_currentMessage)
    {
        m_currentMessage = textId;
        if (textId != -1)
            SoundManager::getInstance()->play(SOUND_MESSAGE, false, 0, true);
    }
    m_timer = m_timerDuration = textId == -1 ? 0 : MESSAGE_MS;
    if (Message* m = objectiveMessage())
        m->setMessage(m_currentMessage, m_timerDuration, SLOT_OBJECTIVE);
}

// ---- endings ----

bool Mission::end()
{
    const Structs::MissionRecord* record = mission(m_currentMission);
    if (m_currentMission < 0 || !record)
        return false;
    // Ended before its title card was over: the card's texts go and the
    // controls come back, as at the end of the fade-in.
    if (m_state >= STATE_FADE_OUT && m_state <= STATE_FADE_IN)
    {
        giveBackControls();
        setSlot(SLOT_TITLE, -1);
    }
    clearConditions();

    m_timer = m_timerDuration = MESSAGE_MS;
    m_currentMessage = record->endMessageTextId;
    if (Message* m = objectiveMessage())
        m->setMessage(m_currentMessage, MESSAGE_MS, SLOT_OBJECTIVE);

    if (PlayerTest* p = player())
    {
        p->addCash(record->cashReward, MESSAGE_MS);
        p->clearPhotoTargets();
    }
    AchievementManager::recordMissionCash(record->cashReward);

    m_state = STATE_COMPLETED;
    SoundManager::getInstance()->stop(SOUND_MISSION_MUSIC);
    SoundManager::playPriorityAudio(SOUND_AFTER_MISSION, false);
    AchievementManager::recordMissionEnded();
    resetWantedLevel();
    return true;
}

// A direct call from outside leaves the cause at the -1 that start() set; update() stores a
// condition's cause before calling. m_currentMission is kept, so the failed mission can still be
// asked for.
void Mission::fail()
{
    if (m_currentMission < 0 || m_state != STATE_RUNNING)
        return;
    // Set before clearConditions(), so a destructor that calls fail() again is turned away at the
    // top and the failure counts once.
    m_state = STATE_FAILED;
    m_timer = m_timerDuration = 0;
    ++m_failures;
    m_currentMessage = -1;
    clearConditions();
    if (PlayerTest* p = player())
        p->clearPhotoTargets();
    resetWantedLevel();
}

// Works from any state and keeps the failure count and cause. The phase is tested before m_state
// is reset, because it tells whether the controls are still to be given back.
void Mission::idle()
{
    // Abandoned during its title card: the controls come back.
    if (m_state >= STATE_FADE_OUT && m_state <= STATE_FADE_IN)
        giveBackControls();
    m_timer = 0;
    m_currentMessage = -1;
    m_currentMission = -1;
    m_timerDuration = 0;
    clearConditions();
    setSlot(SLOT_COMPLETED, -1);
    setSlot(SLOT_OBJECTIVE, -1);
    if (Message* m = objectiveMessage())
        m->clearMessage(true);
    m_state = STATE_IDLE;
}

// ---- conditions ----

void Mission::registerCondition(IMissionCondition* condition)
{
    if (!condition)
        return;
    if (m_conditionCount < MAX_CONDITIONS)
    {
        m_conditions[m_conditionCount++] = condition;
        return;
    }
    // Kept nowhere, it would leave its HUD up and its listeners attached
    // for good: its destructor takes them down.
    Logs::warning("Mission: eight conditions are registered; another is deleted");
    delete condition;
}

void Mission::clearConditions()
{
    // One at a time from the end, so that a destructor that reaches back
    // into the mission finds only live conditions.
    while (m_conditionCount > 0)
    {
        // Count and slot are updated before the delete, so a nested clearConditions() cannot
        // delete the same object twice.
        IMissionCondition* c = m_conditions[--m_conditionCount];
        m_conditions[m_conditionCount] = nullptr;
        delete c;
    }
}

void Mission::objectRemoved(const LevelObject* object)
{
    for (int i = 0; i < m_conditionCount; ++i)
        if (m_conditions[i])
            m_conditions[i]->objectRemoved(object);
}

// ---- sprite rectangles ----

Rct<int> getFrameModuleRect(const ASprite* sprite, int frame, int module, int n)
{
    const ASpriteData::Frame* f = sprite ? sprite->GetFrame(frame) : nullptr;
    if (!f || n < 0)
        return Rct<int>();
    int seen = 0;
    for (int i = 0; i < f->numFModules; ++i)
    {
        const ASpriteData::FModule* fm = sprite->GetFModule(f->startFModule + i);
        // A placed frame is no placement of a module.
        if (!fm || (fm->flags & ASpriteData::FLAG_FRAME) || fm->moduleIndex != module)
            continue;
        // Counts the matches alone: for n = 1 the first match is passed over and the second is
        // measured.
        if (seen++ < n)
            continue;
        const ASpriteData::Module* m = sprite->GetModule(module);
        if (!m)
            return Rct<int>();
        // Both x edges come first, then both y edges: a 16 by 8 module placed at (10, 20) gives
        // 10, 26, 20, 28.
        return Rct<int>(fm->ox, fm->ox + m->width, fm->oy, fm->oy + m->height);
    }
    return Rct<int>();
}
