// The reader of "./allscripts.gmap": every opcode's argument layout, the
// entries skipped by their length, commands realigned after short reads
// and dropped when their arguments run past their entry, counts and
// lengths that promise more than the file (no script loaded), AutoStart,
// and cleanCommand freeing exactly the names of a command.
#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Gameplay/Script.h"
#include "Gameplay/ScriptCommand.h"
#include "Gameplay/ScriptManager.h"

#include "support/ScriptBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using testsupport::ScriptBuilder;
using Arg = ScriptBuilder::Arg;

class ScriptLoaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ScriptManager::tearDown();
        Scripts = ScriptManager::getInstance();
    }
    void TearDown() override { ScriptManager::tearDown(); }

    //! Loads the bytes as the scripts file.
    bool load(const std::string& bytes)
    {
        Bytes = bytes;
        BufferStream file(0, static_cast<int>(Bytes.size()), Bytes.empty() ? nullptr : &Bytes[0]);
        return Scripts->loadScripts(file);
    }
    const Structs::ScriptCommand* command(int script, int index)
    {
        Script* s = Scripts->findScript(script);
        return s ? s->peekCommand(index) : nullptr;
    }

    //! The arguments an opcode's layout asks for: names "a0", "b1"...,
    //! integers 100, 101...
    static std::vector<Arg> argumentsFor(const char* layout)
    {
        std::vector<Arg> args;
        for (int k = 0; layout && layout[k]; ++k)
        {
            if (layout[k] == 'N')
                args.emplace_back(std::string(1, char('a' + k)) + std::to_string(k));
            else
                args.emplace_back(100 + k);
        }
        return args;
    }

    ScriptManager* Scripts = nullptr;
    std::string Bytes;
};

// All 118 opcodes in one file, script n holding opcode n and an Inert after
// it: the 97 with a layout read their arguments in layout order, the 21
// without one (given 12 bytes of payload) leave no command and the Inert
// after them is read from where their length ends.
TEST_F(ScriptLoaderTest, EveryOpcodeReadsItsLayoutAndTheRestAreSkippedByLength)
{
    ScriptBuilder b;
    for (int op = 0; op < scriptop::Count; ++op)
    {
        b.script();
        if (const char* layout = ScriptBuilder::layout(op))
            b.command(op, argumentsFor(layout));
        else
            b.entry(op, std::string(12, '\x07'));
        b.command("Inert", {"after"});
    }
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_TRUE(load(b.file()));
    ASSERT_EQ(scriptop::Count, Scripts->getScriptCount());

    int skipped = 0;
    for (int op = 0; op < scriptop::Count; ++op)
    {
        SCOPED_TRACE("opcode " + std::to_string(op));
        const char* layout = ScriptBuilder::layout(op);
        const char* loaded = ScriptManager::commandLayout(op);
        ASSERT_EQ(layout == nullptr, loaded == nullptr);
        Script* script = Scripts->findScript(op);
        ASSERT_NE(nullptr, script);
        EXPECT_EQ(2, script->getCapacity());
        if (!layout)
        {
            ++skipped;
            ASSERT_EQ(1, script->getCommandCount());
            EXPECT_EQ(scriptop::Inert, command(op, 0)->opcode);
            EXPECT_STREQ("after", command(op, 0)->name(0));
            continue;
        }
        EXPECT_STREQ(layout, loaded);
        ASSERT_EQ(2, script->getCommandCount());
        const Structs::ScriptCommand* c = command(op, 0);
        EXPECT_EQ(op, c->opcode);
        const std::vector<Arg> want = argumentsFor(layout);
        for (int k = 0; k < 3; ++k)
        {
            if (k < static_cast<int>(want.size()) && want[static_cast<std::size_t>(k)].isName)
            {
                EXPECT_STREQ(want[static_cast<std::size_t>(k)].name.c_str(), c->name(k)) << "argument " << k;
                EXPECT_EQ(0, c->value(k));
            }
            else
            {
                EXPECT_EQ(nullptr, c->name(k)) << "argument " << k;
                EXPECT_EQ(k < static_cast<int>(want.size()) ? 100 + k : 0, c->value(k)) << "argument " << k;
            }
        }
        EXPECT_STREQ("after", command(op, 1)->name(0));
    }
    EXPECT_EQ(21, skipped);
    EXPECT_EQ(nullptr, ScriptManager::commandLayout(-1));
    EXPECT_EQ(nullptr, ScriptManager::commandLayout(118));
}

TEST_F(ScriptLoaderTest, Opcode40WithTwelveBytesIsSkippedAndTheNextEntryStartsSixteenOn)
{
    ScriptBuilder b;
    b.script().entry(40, std::string("\x00\x00\x00\x38\x00\x00\x00\x01\x00\x00\x00\x02", 12)).command("Wait", {250});
    ASSERT_TRUE(load(b.file()));
    Script* s = Scripts->findScript(0);
    ASSERT_EQ(1, s->getCommandCount());
    EXPECT_EQ(scriptop::Wait, command(0, 0)->opcode);
    EXPECT_EQ(250, command(0, 0)->value(0));
}

// Unknown opcodes (past 117, negative) are skipped like those without
// layout; opcodes 56, 103, 47 and 112 read their mixed layouts.
TEST_F(ScriptLoaderTest, UnknownOpcodesAreSkippedAndMixedLayoutsRead)
{
    ScriptBuilder b;
    b.script()
        .command(118, {1})
        .command(-7, {"x"})
        .command(0x7FFFFFFF)
        .command("SayLine", {3000, 2, 12001})
        .command("AddRaceOpponent", {"car_1", 120, "path_1"})
        .command("ShowTutorial", {12400, 12401})
        .command("ShowBlockingTutorial", {12402, 12403});
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_TRUE(load(b.file()));
    Script* s = Scripts->findScript(0);
    EXPECT_EQ(7, s->getCapacity());
    ASSERT_EQ(4, s->getCommandCount());
    const Structs::ScriptCommand* say = command(0, 0);
    EXPECT_EQ(3000, say->value(0));
    EXPECT_EQ(2, say->value(1));
    EXPECT_EQ(12001, say->value(2));
    const Structs::ScriptCommand* racer = command(0, 1);
    EXPECT_STREQ("car_1", racer->name(0));
    EXPECT_EQ(120, racer->value(1));
    EXPECT_STREQ("path_1", racer->name(2));
    EXPECT_EQ(12400, command(0, 2)->value(0));
    EXPECT_EQ(12401, command(0, 2)->value(1));
    EXPECT_EQ(scriptop::ShowBlockingTutorial, command(0, 3)->opcode);
    EXPECT_EQ(12403, command(0, 3)->value(1));
}

// A command that reads less than its length announces is realigned; one
// whose arguments need more than its entry holds is dropped (it would read
// the next entry's bytes), and the entry after it is read where it starts.
TEST_F(ScriptLoaderTest, ShortReadsAreRealignedAndCommandsPastTheirEntryDropped)
{
    struct Case
    {
        const char* what;
        std::function<void(ScriptBuilder&)> middle;
        bool kept;
    };
    const std::string oneInt("\x00\x00\x0B\xB8", 4);
    const Case cases[] = {
        {"trailing bytes", [](ScriptBuilder& b) { b.command("SetMe", {"Taxi"}).trailing("trailing bytes"); }, true},
        {"SayLine with one of its three integers", [&](ScriptBuilder& b) { b.entry(scriptop::SayLine, oneInt); },
         false},
        {"a name longer than its entry",
         [](ScriptBuilder& b) { b.command(scriptop::SetMe, {ScriptBuilder::lyingName(1000, "Taxi")}); }, false},
        {"a negative name length",
         [](ScriptBuilder& b) { b.command(scriptop::SetMe, {ScriptBuilder::lyingName(-5, "Taxi")}); }, false},
        {"two names of three", [](ScriptBuilder& b) { b.command(scriptop::PlayAnimationThen, {"walk", "run"}); },
         false},
        {"an entry too short for its opcode", [](ScriptBuilder& b) { b.rawEntry("ab"); }, false},
        {"an empty entry", [](ScriptBuilder& b) { b.rawEntry(""); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The case's entry between two good ones.
        ScriptBuilder b;
        b.script().command("Wait", {1});
        c.middle(b);
        b.command("Wait", {3});
        ASSERT_TRUE(load(b.file()));
        Script* s = Scripts->findScript(0);
        ASSERT_EQ(c.kept ? 3 : 2, s->getCommandCount());
        EXPECT_EQ(1, command(0, 0)->value(0));
        EXPECT_EQ(3, command(0, c.kept ? 2 : 1)->value(0));
        if (c.kept)
        {
            EXPECT_STREQ("Taxi", command(0, 1)->name(0));
        }
    }
}

// Counts and lengths that promise more than the file, and every cut of a
// good file: no script is loaded (the old table is gone too), nothing is
// read past the bytes.
TEST_F(ScriptLoaderTest, CountsAndLengthsBeyondTheFileLoadNoScript)
{
    ScriptBuilder good;
    good.script().command("AutoStart").command("SayLine", {1000, 1, 12001}).command("PlaceObject", {"m", "o"});
    good.script().command("Wait", {5}).command(40, {1, 2});
    ASSERT_TRUE(load(good.file()));
    ASSERT_EQ(2, Scripts->getScriptCount());

    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    ScriptBuilder b = good;
    cases.push_back({"a script count of 9000", b.scriptCountLie(9000).file()});
    b = good;
    cases.push_back({"a negative script count", b.scriptCountLie(-1).file()});
    b = good;
    cases.push_back({"a huge command count", b.commandCountLie(0x7FFFFFFF).file()});
    b = good;
    cases.push_back({"a negative command count", b.commandCountLie(-2).file()});
    b = good;
    cases.push_back({"a length beyond the file", b.lengthLie(5000).file()});
    b = good;
    cases.push_back({"a negative length", b.lengthLie(-4).file()});
    cases.push_back({"no bytes", ""});
    cases.push_back({"three bytes", std::string("\0\0\0", 3)});
    const std::string whole = good.file();
    for (std::size_t n = 4; n < whole.size(); ++n)
        cases.push_back({"cut", whole.substr(0, n)});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.what) + " (" + std::to_string(c.bytes.size()) + " bytes)");
        ASSERT_TRUE(load(whole));
        EXPECT_FALSE(load(c.bytes));
        EXPECT_EQ(0, Scripts->getScriptCount());
        EXPECT_EQ(nullptr, Scripts->findScript(0));
    }
    // A count smaller than the scripts present leaves the rest as bytes
    // after the table: read, with a warning.
    b = good;
    EXPECT_TRUE(load(b.scriptCountLie(1).file()));
    EXPECT_EQ(1, Scripts->getScriptCount());
    b = ScriptBuilder();
    EXPECT_TRUE(load(b.file())) << "no scripts at all";
    EXPECT_EQ(0, Scripts->getScriptCount());
}

// AutoStart first starts a script at load in the player's context (the
// city without a player); anywhere else it does not; a script of skipped
// entries only has no command and never starts.
TEST_F(ScriptLoaderTest, AutoStartFirstStartsTheScript)
{
    ScriptBuilder b;
    b.script().command("AutoStart").command("Wait", {10});
    b.script().command("Wait", {10}).command("AutoStart");
    b.script().command(40, {1}).command(58).command(200);
    b.script();
    ASSERT_TRUE(load(b.file()));
    ASSERT_EQ(4, Scripts->getScriptCount());
    EXPECT_EQ(Script::Running, Scripts->findScript(0)->getState());
    EXPECT_EQ(0, Scripts->findScript(0)->getContext());
    EXPECT_TRUE(Scripts->isScriptRunning(0));
    EXPECT_EQ(Script::Stopped, Scripts->findScript(1)->getState());
    EXPECT_EQ(-1, Scripts->findScript(1)->getContext());
    Script* empty = Scripts->findScript(2);
    EXPECT_EQ(0, empty->getCommandCount());
    EXPECT_EQ(Script::Stopped, empty->getState());
    EXPECT_TRUE(empty->isEnded());
    EXPECT_EQ(nullptr, empty->peekCommand(0));
    EXPECT_EQ(0, Scripts->findScript(3)->getCapacity());
    EXPECT_FALSE(Scripts->isScriptRunning(2));
    EXPECT_FALSE(Scripts->isScriptRunning(4));
    EXPECT_FALSE(Scripts->isScriptRunning(-1));

    Scripts->executeScripts(16);
    EXPECT_EQ(Script::Running, Scripts->findScript(0)->getState()) << "waiting";
    EXPECT_EQ(Script::Stopped, empty->getState()) << "never runs";
}

// cleanCommand frees exactly the name positions of the layout: with a
// heap string in every slot, the others are left for the test to free
// (a double free or a leak is the sanitizers' to report).
TEST_F(ScriptLoaderTest, CleanCommandFreesExactlyTheNamePositions)
{
    for (int op = -1; op <= scriptop::Count; ++op)
    {
        SCOPED_TRACE("opcode " + std::to_string(op));
        Structs::ScriptCommand c;
        c.opcode = op;
        for (char*& name : c.names)
        {
            name = new char[4];
            std::strcpy(name, "abc");
        }
        ScriptManager::cleanCommand(&c);
        const char* layout = ScriptBuilder::layout(op);
        for (int k = 0; k < 3; ++k)
        {
            const bool isName = layout && k < static_cast<int>(std::strlen(layout)) && layout[k] == 'N';
            EXPECT_EQ(isName, c.names[k] == nullptr) << "argument " << k;
            delete[] c.names[k];
        }
    }
    // Loaded commands free their names with their script (the leak checker
    // watches the three of opcode 7 and the two of opcode 103).
    ScriptBuilder b;
    b.script().command("PlayAnimationThen", {"walk", "run", "Me"}).command("AddRaceOpponent", {"car", 90, "path"});
    ASSERT_TRUE(load(b.file()));
    Scripts->deleteScripts();
    EXPECT_EQ(0, Scripts->getScriptCount());
}

// A script keeps at most its file's command count; StartMission names its
// mission; peekCommand answers within the script only.
TEST_F(ScriptLoaderTest, ScriptHoldsItsCapacityAndNamesItsMission)
{
    Script none(-3);
    EXPECT_EQ(0, none.getCapacity());
    auto* lost = new Structs::ScriptCommand();
    lost->opcode = scriptop::Wait;
    EXPECT_FALSE(none.addCommand(lost));
    delete lost;

    Script s(2);
    EXPECT_EQ(-1, s.getMissionId());
    EXPECT_EQ(-1, s.getCommandTimer());
    EXPECT_EQ(-1, s.getContext());
    auto* start = new Structs::ScriptCommand();
    start->opcode = scriptop::StartMission;
    start->values[0] = 7;
    ASSERT_TRUE(s.addCommand(start));
    EXPECT_EQ(7, s.getMissionId());
    auto* wait = new Structs::ScriptCommand();
    wait->opcode = scriptop::Wait;
    ASSERT_TRUE(s.addCommand(wait));
    auto* third = new Structs::ScriptCommand();
    EXPECT_FALSE(s.addCommand(third)) << "beyond the capacity";
    delete third;
    EXPECT_EQ(start, s.peekCommand(0));
    EXPECT_EQ(wait, s.peekCommand(1));
    EXPECT_EQ(nullptr, s.peekCommand(2));
    EXPECT_EQ(nullptr, s.peekCommand(-1));
    EXPECT_EQ(nullptr, s.peekCommand(-2147483647 - 1));
}

} // namespace
