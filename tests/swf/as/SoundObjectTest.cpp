// The Sound object over a recording sound handler: what reaches the handler
// and what does not, loaded and attached sounds and which of them a Sound
// deletes, the read-only position, and file names a script may not load.
#include "MovieScriptSupport.h"

#include "as/as_sound.h"
#include "movie/sound.h"
#include "support/RecordingSoundHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
using testsupport::RecordingSoundHandler;
using Frame = testsupport::TimelineBuilder::Frame;
namespace act = testsupport::act;

// Scripts call methods of Sound objects in a small loaded movie, and the tests compare the calls
// that reach a recording handler. The handler's list is shared by all steps of a test, and
// takeCalls empties it, so each check sees only what happened since the last one. Handles tell the
// origin of a sound: the movie's exported sound has 7, loaded ones count up from 100, and -1 means
// none. The handler must be registered before the movie loads and stay until the player is gone.
class SoundObject : public astest::MovieScriptTest
{
protected:
    void SetUp() override
    {
        MovieScriptTest::SetUp();
        // Set before loading, because the movie's sound gets its handle then. The value keeps it
        // apart from the handles that loadSound receives.
        m_sounds.firstHandle = 7;
        swf::set_sound_handler(&m_sounds);
        // Sound 3 exported as "snd" (handle 7), sprite 2 as "clipA"; the
        // sprite placed as "a".
        testsupport::TimelineBuilder t;
        testsupport::SwfWriter sound;
        // The sound's id, four format bits, two rate bits and two flags, then a count of 2 samples
        // and the two 16-bit samples themselves.
        sound.u16(3).ubits(3, 4).ubits(0, 2).flag(true).flag(false).u32(2).u16(1).u16(2);
        t.raw(testsupport::SwfWriter().record(14, sound.bytes()).bytes());
        t.square(1, 200).sprite(2, {Frame().place(1, 1, "sq")});
        testsupport::SwfWriter exports;
        exports.u16(2).u16(3).stringz("snd").u16(2).stringz("clipA");
        t.raw(testsupport::SwfWriter().record(56, exports.bytes()).bytes());
        load(t.movie({Frame().place(1, 2, "a")}));
        advance();
        // Drops whatever loading the movie has recorded, so that a test starts with an empty list.
        m_sounds.calls.clear();
    }

    void TearDown() override
    {
        // Let go before the player, so the fixture's own reference does not keep the root alive
        // past it.
        m_root = nullptr;
        // Sounds die with the player's heap, while the handler is there.
        m_player = nullptr;
        // The handler is a member of this fixture and registered by address, so it must be
        // unregistered before the fixture is destroyed.
        swf::set_sound_handler(nullptr);
        MovieScriptTest::TearDown();
    }

    // var = new Sound(args...).
    swf::as_sound* make(const char* var, const std::vector<ActionAssembler::Item>& args = {})
    {
        ActionAssembler a;
        // The variable name lies at the bottom until SetVariable pairs it with the finished
        // object. The arguments follow in reverse, so the first one ends nearest the top.
        a.push({var});
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            a.push({*it});
        a.push({static_cast<int>(args.size()), "Sound"}).op(act::NewObject).op(act::SetVariable);
        evaluate(a);
        swf::as_value v;
        clip()->get_member(var, &v);
        swf::as_object* obj = v.to_object();
        // The class id is checked before the cast, so a failed construction gives null. The
        // pointer does not own the object: it is good only while the script variable keeps the
        // Sound alive.
        return obj && obj->is(17) ? static_cast<swf::as_sound*>(obj) : nullptr;
    }

    std::vector<std::string> takeCalls()
    {
        std::vector<std::string> calls = m_sounds.calls;
        m_sounds.calls.clear();
        return calls;
    }

    RecordingSoundHandler m_sounds;
};

TEST_F(SoundObject, WithoutAnOpenHandlerNothingReachesIt)
{
    swf::as_sound* s = make("s");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->is(0));
    EXPECT_FALSE(s->is(1));
    EXPECT_EQ(s->count_enumerable_members(), 0);
    EXPECT_EQ(s->get_id(), -1);
    // With the handler closed, methods answer undefined and load nothing, so the id stays -1.
    // Position reads as undefined too, not as 0.
    m_sounds.open = false;
    EXPECT_EQ(describe(callOnVariable("s", "start", {0, 2})), "undefined");
    EXPECT_EQ(describe(callOnVariable("s", "stop", {})), "undefined");
    EXPECT_EQ(describe(callOnVariable("s", "setVolume", {50})), "undefined");
    EXPECT_EQ(describe(callOnVariable("s", "loadSound", {"a.mp3", false})), "undefined");
    ActionAssembler position;
    position.push({"s"}).op(act::GetVariable).push({"position"}).op(act::GetMember);
    EXPECT_EQ(describe(evaluate(position)), "undefined");
    EXPECT_TRUE(takeCalls().empty());
    EXPECT_EQ(s->get_id(), -1);
    // setVolume without its argument still says so.
    callOnVariable("s", "setVolume", {});
    // The argument check does not depend on the handler. The earlier call with 50 logged nothing,
    // hence exactly one message.
    EXPECT_EQ(countLog("E:set volume of sound needs one argument\n"), 1);
    // No handler at all: the same.
    swf::set_sound_handler(nullptr);
    callOnVariable("s", "start", {});
    callOnVariable("s", "loadSound", {"a.mp3", false});
    // Registered again so that the sounds still have a handler when TearDown destroys them.
    swf::set_sound_handler(&m_sounds);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(SoundObject, VolumeLoopsStopAndPosition)
{
    swf::as_sound* s = make("s");
    const struct
    {
        std::vector<ActionAssembler::Item> args;
        // Null means that no call is expected. Volumes outside 0 to 100 are ignored, not clamped;
        // 50.9 is cut to 50 and the text "70" is converted. The -1 is the id of a Sound that has
        // nothing loaded.
        const char* call;
    } volumes[] = {{{0}, "volume -1 0"}, {{100}, "volume -1 100"}, {{101}, nullptr},
                   {{-1}, nullptr},     {{50.9}, "volume -1 50"},  {{"70"}, "volume -1 70"}};
    for (const auto& v : volumes)
    {
        callOnVariable("s", "setVolume", v.args);
        EXPECT_EQ(takeCalls(), v.call ? std::vector<std::string>{v.call} : std::vector<std::string>{});
    }

    callOnVariable("s", "loadSound", {"a.mp3", true});
    ASSERT_EQ(s->get_id(), 100);
    takeCalls();
    callOnVariable("s", "start", {});
    callOnVariable("s", "start", {2.5});
    callOnVariable("s", "start", {2.5, 3.9});
    callOnVariable("s", "stop", {1});
    // The first argument of start does not reach the handler; the second is the loop count, cut
    // from 3.9 to 3. The argument given to stop makes no difference once a sound is loaded.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"play 100 0", "play 100 0", "play 100 3", "stop 100"}));

    // position reads the handler; writing it changes nothing.
    m_sounds.position = 1234;
    ActionAssembler read;
    read.push({"s"}).op(act::GetVariable).push({"position"}).op(act::GetMember);
    EXPECT_EQ(describe(evaluate(read)), "1234");
    ActionAssembler write;
    write.push({"s"}).op(act::GetVariable).push({"position", 5}).op(act::SetMember);
    evaluate(write);
    EXPECT_EQ(describe(evaluate(read)), "1234");
    // One entry for each of the two reads and none for the write between them.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"position 100", "position 100"}));
}

TEST_F(SoundObject, LoadedSoundsAreDeletedAndAttachedOnesNever)
{
    // File names are joined to this directory, which is why the handler sees full paths.
    m_player->set_workdir("/data/menus/");
    swf::as_sound* s = make("s");
    callOnVariable("s", "loadSound", {"one.mp3"});
    EXPECT_TRUE(takeCalls().empty()) << "one argument does nothing";
    callOnVariable("s", "loadSound", {"one.mp3", false});
    EXPECT_EQ(s->get_id(), 100);
    EXPECT_TRUE(s->owns_sound());
    callOnVariable("s", "loadSound", {"sub/two.mp3", false});
    // The new sound is loaded before the old one is deleted. That order lets a failed load leave
    // the current sound in place.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"load /data/menus/one.mp3", "load /data/menus/sub/two.mp3",
                                                     "delete 100"}));
    EXPECT_EQ(s->get_id(), 101);
    // A failed load leaves the sound as it was.
    m_sounds.failLoads = true;
    callOnVariable("s", "loadSound", {"three.mp3", false});
    m_sounds.failLoads = false;
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"load /data/menus/three.mp3"}));
    EXPECT_EQ(s->get_id(), 101);

    // Attaching deletes the loaded sound and takes the movie's one.
    callOnVariable("s", "attachSound", {"snd"});
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"delete 101"}));
    EXPECT_EQ(s->get_id(), 7);
    EXPECT_FALSE(s->owns_sound());
    callOnVariable("s", "attachSound", {"SND"});
    callOnVariable("s", "loadSound", {"four.mp3", false});
    // Replacing an attached sound deletes nothing, because handle 7 belongs to the movie and not
    // to this object.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"load /data/menus/four.mp3"})) << "the attached sound stays";
    callOnVariable("s", "attachSound", {"snd"});
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"delete 102"}));

    // A Sound that dies deletes a loaded sound only.
    swf::as_sound* loaded = make("loaded");
    callOnVariable("loaded", "loadSound", {"five.mp3", false});
    takeCalls();
    ActionAssembler drop;
    // Overwriting both variables drops the script's references. At this point s has the attached
    // sound 7 and loaded has 103.
    drop.push({"s", ActionAssembler::undefined()}).op(act::SetVariable);
    drop.push({"loaded", ActionAssembler::undefined()}).op(act::SetVariable);
    evaluate(drop);
    // Both pointers may dangle once the objects are freed, so they are cleared before the movie
    // runs on.
    s = loaded = nullptr;
    advance(50);
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"delete 103"}));
}

TEST_F(SoundObject, AttachSoundSearchesTheClipsExports)
{
    // The clip given (by path), the running script's clip without one.
    ActionAssembler empty;
    // This is _root.createEmptyMovieClip("e", 1), with the arguments pushed in reverse.
    empty.push({1, "e", 2, "_root"}).op(act::GetVariable).push({"createEmptyMovieClip"}).op(act::CallMethod);
    evaluate(empty);
    ASSERT_TRUE(child("e"));
    swf::as_sound* s = make("s", {"e"});
    EXPECT_EQ(s->get_target(), child("e"));
    callOnVariable("s", "attachSound", {"snd"});
    EXPECT_EQ(s->get_id(), 7);
    // A path that names no clip leaves the target null, and attachSound then searches from the
    // running script's clip.
    swf::as_sound* free = make("free", {"nothing"});
    EXPECT_EQ(free->get_target(), nullptr);
    callOnVariable("free", "attachSound", {"snd"});
    EXPECT_EQ(free->get_id(), 7);
    displaytest::displayLog().clear();

    // A missing export is silent; an export that is no sound and a missing
    // argument are logged.
    swf::as_sound* other = make("other");
    callOnVariable("other", "attachSound", {"none"});
    EXPECT_EQ(countLog("E:"), 0);
    // The name is exported but belongs to a sprite, so it is found and then logged as having no
    // sound.
    callOnVariable("other", "attachSound", {"clipA"});
    callOnVariable("other", "attachSound", {});
    EXPECT_EQ(countLog("E:sound sample is NULL\n"), 1);
    EXPECT_EQ(countLog("E:attach sound needs one argument\n"), 1);
    EXPECT_EQ(other->get_id(), -1);
    EXPECT_TRUE(takeCalls().empty());

    // A target that is gone is forgotten; the script's clip serves.
    ActionAssembler remove;
    remove.push({0, "e"}).op(act::GetVariable).push({"removeMovieClip"}).op(act::CallMethod).op(act::Pop);
    evaluate(remove);
    // Lets the removed clip really go; only then does the Sound report a null target.
    advance(50);
    EXPECT_EQ(s->get_target(), nullptr);
    callOnVariable("s", "attachSound", {"snd"});
    EXPECT_EQ(s->get_id(), 7);
}

// A refused name is logged and never reaches the handler. Refused are absolute paths, drive
// letters, backslashes, names that climb out of the directory and the empty name;
// "sub/../../a.mp3" goes one level down and two up, so it ends outside.
TEST_F(SoundObject, LoadSoundNamesOnlyFilesBesideTheMovie)
{
    m_player->set_workdir("/data/menus/");
    make("s");
    for (const char* name : {"/etc/passwd", "c:\\sounds\\a.mp3", "d:a.mp3", "../a.mp3", "sub/../../a.mp3",
                             "sub\\a.mp3", "", ".."})
    {
        SCOPED_TRACE(name);
        callOnVariable("s", "loadSound", {name, false});
        EXPECT_TRUE(takeCalls().empty());
        // The log grows over the rows, but the match includes the name and the line end, so each
        // count covers its own row.
        EXPECT_EQ(countLog(std::string("E:can't load sound from url ") + name + "\n"), 1);
    }
    // Two dots count as a step up only when they are the whole path part; "..a.mp3" is an ordinary
    // file name.
    callOnVariable("s", "loadSound", {"sub/..a.mp3", false});
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"load /data/menus/sub/..a.mp3"}));
}

} // namespace
