// The clip timeline (ranges, looping, scale, clips by name, jumps) and the
// triggered events an animator fires as its timeline moves.
#include "ColladaBuildFixture.h"

#include "collada/CSceneNodeAnimator.h"
#include "collada/CTimelineController.h"
#include "support/CapturingLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace duz;
using namespace duz::collada;
using testsupport::BcolDocument;

namespace
{

// Counts how often a timeline reports its end. The callback is a plain function pointer, so the
// static onEnd finds its counter through the user pointer, which has to be the address of a
// TimelineEndCount.
struct TimelineEndCount
{
    int calls = 0;
    static void onEnd(scene::ITimelineController*, void* user) { ++static_cast<TimelineEndCount*>(user)->calls; }
};

// One update and what must hold after it. The endCalls value is the running total since the
// counter was created, not the calls made by this step.
struct TimelineStep
{
    u32 scene;
    s32 expected;
    int endCalls;
};

// Feeds the steps to the timeline in order. Each update moves the clip by the scene time since the
// previous one, so a step's result depends on all steps before it and they cannot be reordered.
// The given counter must already be the callback's user data.
void timelineRun(CTimelineController& c, TimelineEndCount& ends, const std::vector<TimelineStep>& steps,
                 const char* what)
{
    for (const TimelineStep& s : steps)
    {
        c.update(s.scene);
        EXPECT_EQ(s.expected, c.CurrentTime) << what << " at scene time " << s.scene;
        EXPECT_EQ(s.endCalls, ends.calls) << what << " at scene time " << s.scene;
    }
}

} // namespace

TEST(ColladaTimeline, rangesLoopsScalesAndJumps)
{
    struct Case
    {
        const char* what;
        s32 start, end;
        bool loop;
        f32 scale;
        std::vector<TimelineStep> steps;
    };
    // The first update only notes the scene time, so 5000 leaves the clip at 1000 and 5400 adds
    // 400. Held: 6200 would reach 2200, stops at 2000 and reports the end once; staying there
    // reports nothing more. Looping: 2200 wraps to 1200, yet landing exactly on 2000 at 7000
    // neither wraps nor reports, and 2250 then wraps to 1250. Half speed: 500 of scene time
    // becomes 250. Running backwards passes the start without a stop or a report. With length 0
    // every step past the end reports.
    const std::vector<Case> cases = {
        {"held at the end", 1000, 2000, false, 1.0f, {{5000, 1000, 0}, {5400, 1400, 0}, {6200, 2000, 1}, {6500, 2000, 1}}},
        {"looping", 1000, 2000, true, 1.0f, {{5000, 1000, 0}, {5400, 1400, 0}, {6200, 1200, 1}, {6800, 1800, 1}, {7000, 2000, 1}, {7250, 1250, 2}}},
        {"half speed", 0, 5000, false, 0.5f, {{1000, 0, 0}, {1500, 250, 0}, {3500, 1250, 0}}},
        {"backwards below the range", 1000, 2000, false, -1.0f, {{0, 1000, 0}, {500, 500, 0}, {1500, -500, 0}}},
        {"a loop of length 0", 300, 300, true, 1.0f, {{0, 300, 0}, {100, 300, 1}, {250, 300, 2}}},
    };
    // Each case gets a new timeline and counter, because both the noted scene time and the end
    // count carry over between updates.
    for (const Case& c : cases)
    {
        CTimelineController timeline;
        TimelineEndCount ends;
        timeline.EndCallback = &TimelineEndCount::onEnd;
        timeline.EndCallbackUserData = &ends;
        timeline.setRange(c.start, c.end);
        timeline.setLoop(c.loop);
        timeline.setScale(c.scale);
        // Setting the range alone already puts the time at its start, before any update.
        EXPECT_EQ(c.start, timeline.CurrentTime) << c.what;
        timelineRun(timeline, ends, c.steps, c.what);
    }
}

TEST(ColladaTimeline, jumpToTakesNoStepOnTheNextUpdate)
{
    CTimelineController timeline;
    TimelineEndCount ends;
    timeline.EndCallback = &TimelineEndCount::onEnd;
    timeline.EndCallbackUserData = &ends;
    timeline.setRange(0, 1000);
    // 1200 is cut to 1000 and reports the first end, so the jump below starts from a finished
    // timeline.
    timelineRun(timeline, ends, {{0, 0, 0}, {1200, 1000, 1}}, "to the end");
    timeline.jumpTo(500);
    EXPECT_EQ(500, timeline.CurrentTime);
    // The update to 9000 only renews the noted scene time. Counting the 7800 since 1200 would
    // throw the clip straight to its end. From there 9100 adds 100, and 9600 would give 1100,
    // which is cut to 1000 and reports a second end: leaving the end by a jump lets it be reported
    // again.
    timelineRun(timeline, ends, {{9000, 500, 1}, {9100, 600, 1}, {9600, 1000, 2}}, "after the jump");
}

TEST(ColladaTimeline, withoutClipsTheRangeStandsForTheClip)
{
    CTimelineController timeline;
    timeline.setRange(250, 750);
    EXPECT_EQ(0, timeline.getClipCount());
    EXPECT_EQ(250, timeline.getCurrentClipStart());
    EXPECT_EQ(750, timeline.getCurrentClipEnd());
    EXPECT_EQ(500, timeline.getCurrentClipLength());
    EXPECT_EQ(-1, timeline.getClipIndex("walk"));
    // A failed lookup by name answers -1, while a failed choice by index answers 0, so the two
    // overloads need different checks.
    EXPECT_EQ(-1, timeline.setClip("walk"));
    EXPECT_EQ(0, timeline.setClip(0)) << "no library, no clip";
    EXPECT_EQ(0, timeline.getClipStart(0));
    EXPECT_EQ(nullptr, timeline.getClipName(0));
    EXPECT_EQ(250, timeline.RangeStart);
}

// A file with two clips that leave a gap between 1000 and 2000, and a timeline on its clip
// library. Each test starts with "Walk" chosen.
class ColladaTimelineClips : public colladatest::ColladaBuildFixture
{
protected:
    void SetUp() override
    {
        ColladaBuildFixture::SetUp();
        BcolDocument doc;
        doc.clips = {{"Walk", 0, 1000}, {"Run", 2000, 2500}};
        load(doc);
        Timeline = new CTimelineController();
        Timeline->setClipLibrary(Db.getRoot().getAnimationClipLibrary());
        Timeline->setClip(0);
    }
    void TearDown() override
    {
        // The timeline works on a library that came from Db, so it is released before the base
        // fixture takes the file down.
        Timeline->drop();
        ColladaBuildFixture::TearDown();
    }
    CTimelineController* Timeline = nullptr;
};

TEST_F(ColladaTimelineClips, clipsByNameIgnoringCaseAndByIndex)
{
    EXPECT_EQ(2, Timeline->getClipCount());
    // The name overload returns the index of the clip it found. Choosing a clip also sets the
    // range and puts the time at the clip's start.
    EXPECT_EQ(1, Timeline->setClip("RUN"));
    EXPECT_EQ(1, Timeline->getCurrentClipIndex());
    EXPECT_EQ(2000, Timeline->RangeStart);
    EXPECT_EQ(2500, Timeline->RangeEnd);
    EXPECT_EQ(2000, Timeline->CurrentTime);
    EXPECT_STREQ("Run", Timeline->getClipName(1));
    EXPECT_EQ(500, Timeline->getCurrentClipLength());

    EXPECT_EQ(-1, Timeline->setClip("jump"));
    EXPECT_EQ(1, Timeline->getCurrentClipIndex()) << "an unknown name changes nothing";

    // Indices outside the library change nothing and answer 0.
    EXPECT_EQ(0, Timeline->setClip(2));
    EXPECT_EQ(0, Timeline->setClip(-1));
    EXPECT_EQ(1, Timeline->getCurrentClipIndex());
    EXPECT_EQ(0, Timeline->getClipStart(7));
    EXPECT_EQ(0, Timeline->getClipEnd(-3));
    EXPECT_EQ(nullptr, Timeline->getClipName(2));

    // A range is ignored with clips: the time only goes back to the clip start.
    Timeline->update(0);
    // The update before this one only noted scene time 0, so this step adds 300 to the clip start:
    // 2000 + 300 = 2300.
    Timeline->update(300);
    EXPECT_EQ(2300, Timeline->CurrentTime);
    Timeline->setRange(0, 500);
    EXPECT_EQ(2000, Timeline->RangeStart);
    EXPECT_EQ(2500, Timeline->RangeEnd);
    EXPECT_EQ(2000, Timeline->CurrentTime);

    // The jump left the next update without a step; a clip change keeps
    // that, and play goes on from the clip start.
    EXPECT_EQ(1000, Timeline->setClip(0));
    // The last noted scene time was 300, so an ordinary step would give 200. The time stays at 0
    // because the earlier setRange call still suppresses this step, even though another clip was
    // chosen in between.
    Timeline->update(500);
    EXPECT_EQ(0, Timeline->CurrentTime);
    Timeline->update(750);
    EXPECT_EQ(250, Timeline->CurrentTime);
}

// ---- events ----

namespace
{

// Collects fired events in two parallel lists: the same index in names and elapsed belongs to the
// same event. Elapsed is how far the timeline had moved past the key when the update finished.
struct EventsSeen
{
    std::vector<std::string> names;
    std::vector<s32> elapsed;
    static void record(const STriggeredEvent& e, void* user)
    {
        auto* seen = static_cast<EventsSeen*>(user);
        seen->names.push_back(e.Name);
        seen->elapsed.push_back(e.Elapsed);
    }
    void clear()
    {
        names.clear();
        elapsed.clear();
    }
};

} // namespace

// Builds an animator from event keys and clips and records what it fires in Seen. Seen is a
// member, so it outlives the animator that holds a pointer to it.
class ColladaTriggeredEvents : public colladatest::ColladaBuildFixture
{
protected:
    void TearDown() override
    {
        // The pointer is still null when a test stopped before an animator was made.
        if (Animator)
            Animator->drop();
        ColladaBuildFixture::TearDown();
    }
    // An animator of a file with events (and the given clips, no track).
    CSceneNodeAnimator* build(const std::vector<testsupport::BcolEventKeyDesc>& keys,
                              const std::vector<testsupport::BcolClipDesc>& clips)
    {
        BcolDocument doc;
        doc.events = keys;
        doc.clips = clips;
        load(doc);
        Animator = Db.constructAnimator();
        // A missing animator or events manager is left for the calling test to assert on, so that
        // it fails there instead of crashing here.
        if (Animator && Animator->getEventsManager())
        {
            Animator->getEventsManager()->EventsCallback = &EventsSeen::record;
            Animator->getEventsManager()->EventsUserData = &Seen;
        }
        return Animator;
    }
    CTimelineController* timeline() { return static_cast<CTimelineController*>(Animator->getTimelineCtrl()); }

    CSceneNodeAnimator* Animator = nullptr;
    EventsSeen Seen;
};

TEST_F(ColladaTriggeredEvents, keysBetweenTwoTimesFireOncePerPass)
{
    ASSERT_NE(nullptr, build({{100, {"a"}}, {200, {"b"}}}, {{"all", 0, 1000}}));
    ASSERT_NE(nullptr, Animator->getEventsManager());
    timeline()->jumpTo(50);
    // The jump makes this first update only note the scene time; the clip stays at 50.
    Animator->updateTime(0);
    EXPECT_TRUE(Seen.names.empty());
    // The clip goes from 50 to 150 and passes the key at 100, which is then 150 - 100 = 50 in the
    // past.
    Animator->updateTime(100);
    EXPECT_EQ(std::vector<std::string>{"a"}, Seen.names);
    EXPECT_EQ(std::vector<s32>{50}, Seen.elapsed);

    Seen.clear();
    Animator->updateTime(100);
    EXPECT_TRUE(Seen.names.empty()) << "150 to 150 fires nothing";

    // The clip lands exactly on 200. The end of a step belongs to it and its beginning does not,
    // so "b" fires now with 0 elapsed and not again on the way from 200 to 300.
    Animator->updateTime(150);
    EXPECT_EQ(std::vector<std::string>{"b"}, Seen.names);
    EXPECT_EQ(std::vector<s32>{0}, Seen.elapsed);
    Seen.clear();
    Animator->updateTime(250);
    EXPECT_TRUE(Seen.names.empty()) << "the key at 200 fired on the previous update";
}

TEST_F(ColladaTriggeredEvents, aWrapFiresTheClipsEndThenItsStart)
{
    ASSERT_NE(nullptr, build({{10, {"start"}}, {200, {"end"}}, {240, {"skipped"}}}, {{"loop", 0, 250}}));
    timeline()->setLoop(true);
    timeline()->jumpTo(125);
    Animator->updateTime(0);
    // The clip reaches 250 exactly, which does not wrap yet. The keys at 200 and 240 fire here and
    // are cleared below.
    Animator->updateTime(125);
    EXPECT_EQ(250, timeline()->CurrentTime);
    Seen.clear();
    // 250 + 125 = 375 wraps to 125. Nothing is left of the old pass, so only the key at 10 fires,
    // 125 - 10 = 115 ago.
    Animator->updateTime(250);
    ASSERT_EQ(125, timeline()->CurrentTime);
    EXPECT_EQ((std::vector<std::string>{"start"}), Seen.names)
        << "200 and 240 fired on the way to 250, the end of the previous pass";
    EXPECT_EQ((std::vector<s32>{115}), Seen.elapsed);

    Seen.clear();
    timeline()->jumpTo(150);
    Animator->updateTime(1000);
    // From 150 the clip moves 225 to 375 and wraps to 125, so one update covers the rest of the
    // old pass and the start of the new one. Elapsed counts across the wrap: (250 - 200) + 125 =
    // 175 for "end" and (250 - 240) + 125 = 135 for "skipped".
    Animator->updateTime(1225);
    ASSERT_EQ(125, timeline()->CurrentTime);
    EXPECT_EQ((std::vector<std::string>{"end", "skipped", "start"}), Seen.names);
    EXPECT_EQ((std::vector<s32>{175, 135, 115}), Seen.elapsed);
}

TEST_F(ColladaTriggeredEvents, aPassFiresEveryNameInListOrderFromTheClipStart)
{
    ASSERT_NE(nullptr, build({{0, {"one", "two"}}, {500, {"three"}}}, {{"clip", 0, 600}}));
    Animator->updateTime(1000);
    EXPECT_TRUE(Seen.names.empty());
    // Leaving the clip start also fires the key at 0, although the beginning of a step is
    // otherwise left out. Both names of that key are 600 old, and "three" is 600 - 500 = 100 old.
    Animator->updateTime(1600);
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), Seen.names);
    EXPECT_EQ((std::vector<s32>{600, 600, 100}), Seen.elapsed);
}

TEST_F(ColladaTriggeredEvents, withoutCallbackOrTimelineNothingFires)
{
    ASSERT_NE(nullptr, build({{100, {"a"}}}, {{"clip", 0, 600}}));
    Animator->getEventsManager()->EventsCallback = nullptr;
    Animator->updateTime(0);
    Animator->updateTime(300);
    EXPECT_EQ(300, timeline()->CurrentTime) << "the timeline still advances";

    // The recorder is put back so that the second half depends on the missing timeline alone.
    Animator->getEventsManager()->EventsCallback = &EventsSeen::record;
    Animator->setTimelineCtrl(nullptr);
    Animator->updateTime(500);
    Animator->applyAnimationValues(900);
    EXPECT_TRUE(Seen.names.empty());
}

TEST_F(ColladaTriggeredEvents, theDefaultCallbackLogsTheEvent)
{
    testsupport::CapturingLogger log;
    ASSERT_NE(nullptr, build({{100, {"door_opens"}}}, {{"clip", 0, 600}}));
    Animator->getEventsManager()->EventsCallback = &FxEchoNotHandledEvents;
    Animator->applyAnimationValues(0);
    // applyAnimationValues moves the time and fires events just as updateTime does: the call
    // before noted scene time 0, and this one passes the key at 100.
    Animator->applyAnimationValues(200);
    // One event makes two lines, a hint and then the event's name. Both have information level,
    // even though the first text begins with "Warning".
    ASSERT_EQ(2u, log.lines().size());
    EXPECT_EQ("Warning - Event not handled : See collada::CSceneNodeAnimator::setEventsCallback", log.lines()[0].text);
    EXPECT_EQ("door_opens", log.lines()[1].text);
    EXPECT_EQ(ELL_INFORMATION, log.lines()[0].level);
    EXPECT_EQ(ELL_INFORMATION, log.lines()[1].level);
}

TEST_F(ColladaTriggeredEvents, aFileWithoutClipsWrapsOverItsTrackRange)
{
    BcolDocument doc;
    testsupport::BcolAnimationDesc move;
    move.id = "move";
    move.target = "box";
    move.type = SChannel::CT_POSITION;
    move.times = {0, 1000};
    move.values = {0, 0, 0, 10, 0, 0};
    doc.animations.push_back(move);
    doc.events = {{100, {"early"}}, {900, {"late"}}};
    load(doc);
    Animator = Db.constructAnimator();
    ASSERT_NE(nullptr, Animator);
    // This test loads its own document because build() adds no animation, so the recorder has to
    // be connected here too.
    Animator->getEventsManager()->EventsCallback = &EventsSeen::record;
    Animator->getEventsManager()->EventsUserData = &Seen;
    timeline()->setLoop(true);
    Animator->updateTime(0);
    Animator->updateTime(600);
    EXPECT_EQ(std::vector<std::string>{"early"}, Seen.names);
    Seen.clear();
    // 1200 wraps at the track's last key time, 1000, to 200. "late" is (1000 - 900) + 200 = 300
    // old, and "early" fires again at 200 - 100 = 100.
    Animator->updateTime(1200);
    ASSERT_EQ(200, timeline()->CurrentTime);
    EXPECT_EQ((std::vector<std::string>{"late", "early"}), Seen.names) << "the range stands for the clip";
    EXPECT_EQ((std::vector<s32>{300, 100}), Seen.elapsed);
}
