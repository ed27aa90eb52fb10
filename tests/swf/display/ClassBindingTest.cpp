// ActionScript 3 classes bound to movie clips: a movie's DoABC block and
// SymbolClass records give a clip its class's traits as members and run the
// class's constructor on it at its first advance; a class registered by
// script wins while it lives.
#include "MovieTestFixture.h"

#include "as/abc_def.h"
#include "as/swf_avm2.h"
#include "movie/movie_def_impl.h"
#include "support/AbcBuilder.h"

#include <algorithm>
#include <functional>

namespace
{

using namespace displaytest;
using testsupport::AbcBuilder;
using testsupport::SwfWriter;
using testsupport::TimelineBuilder;

typedef TimelineBuilder::Frame Frame;

// A function of no player whose body is a lambda.
class BodyFunction : public swf::as_function
{
public:
    explicit BodyFunction(std::function<void(const swf::fn_call&)> body)
        : swf::as_function(nullptr), m_body(std::move(body))
    {
    }
    void operator()(const swf::fn_call& fn) override { m_body(fn); }

private:
    std::function<void(const swf::fn_call&)> m_body;
};

class ClassBindingTest : public MovieTest
{
protected:
    // A constructor that traces "t:<tag>" and sets this.who to the tag.
    static std::uint32_t tracingConstructor(AbcBuilder& b, const std::string& tag)
    {
        const std::uint8_t trace = static_cast<std::uint8_t>(b.qname("", "trace"));
        const std::uint8_t text = static_cast<std::uint8_t>(b.string("t:" + tag));
        const std::uint8_t value = static_cast<std::uint8_t>(b.string(tag));
        const std::uint8_t who = static_cast<std::uint8_t>(b.qname("", "who"));
        return b.method(tag, {0xD0, 0x30, 0x5D, trace, 0x2C, text, 0x4F, trace, 0x01, 0xD0, 0x2C, value, 0x68, who,
                              0x47});
    }

    // Classes Main (the main timeline), game.Hero (sprite 2, with a trait
    // of every kind) and Villain (sprite 3).
    AbcBuilder classes()
    {
        AbcBuilder b;
        m_mainCtor = tracingConstructor(b, "Main");
        m_heroCtor = tracingConstructor(b, "Hero");
        m_villainCtor = tracingConstructor(b, "Villain");
        m_runMethod = b.method("run", {0x47});
        AbcBuilder::Trait limit = b.slotTrait("limit", 6);
        limit.valueIndex = b.integer(9);
        limit.valueKind = 0x03;
        b.addClass("", "Main", m_mainCtor);
        b.addClass("game", "Hero", m_heroCtor,
                   {b.slotTrait("speed"), limit, b.methodTrait("run", m_runMethod),
                    b.methodTrait("size", m_runMethod, 2), b.methodTrait("size2", m_runMethod, 3),
                    b.methodTrait("Inner", 0, 4), b.methodTrait("helper", m_runMethod, 5),
                    b.methodTrait("far", 4000)});
        b.addClass("", "Villain", m_villainCtor);
        return b;
    }

    std::vector<std::uint8_t> movie(const std::vector<std::uint8_t>& abcRecords)
    {
        TimelineBuilder t;
        t.square(1, 400).sprite(2, {Frame()}).sprite(3, {Frame()});
        t.raw(abcRecords);
        return t.movie({Frame().place(1, 2, "hero").place(2, 3, "villain").place(3, 2, "hero2"), Frame(), Frame()});
    }

    std::vector<std::uint8_t> boundMovie()
    {
        SwfWriter w;
        w.doABC("classes", classes().bytes()).symbolClass({{0, "Main"}, {2, "game.Hero"}, {3, "Villain"}});
        return movie(w.bytes());
    }

    swf::as_value member(swf::as_object* obj, const char* name)
    {
        swf::as_value v;
        obj->get_member(name, &v);
        return v;
    }

    static int countLog(const std::string& fragment)
    {
        return static_cast<int>(std::count_if(displayLog().begin(), displayLog().end(), [&](const std::string& line) {
            return line.find(fragment) != std::string::npos;
        }));
    }

    std::uint32_t m_mainCtor = 0, m_heroCtor = 0, m_villainCtor = 0, m_runMethod = 0;
};

TEST_F(ClassBindingTest, ClipsGetTheirClassAtTheirFirstAdvance)
{
    load(boundMovie());
    swf::abc_def* abc = m_root->get_movie_def()->get_abc();
    ASSERT_TRUE(abc);
    EXPECT_STREQ("classes", m_root->get_movie_def()->get_abc_name().c_str());
    // Nothing runs before the first advance.
    EXPECT_TRUE(takeTraces().empty());
    advance(3);
    std::vector<std::string> traces = takeTraces();
    std::sort(traces.begin(), traces.end());
    // Each constructor once per clip of its class, however often they advance.
    EXPECT_EQ((std::vector<std::string>{"Hero", "Hero", "Main", "Villain"}), traces);

    swf::character* hero = child("hero");
    ASSERT_TRUE(hero);
    EXPECT_STREQ("Hero", member(hero, "who").to_string());
    EXPECT_STREQ("Hero", member(child("hero2"), "who").to_string());
    EXPECT_STREQ("Villain", member(child("villain"), "who").to_string());
    EXPECT_STREQ("Main", member(clip(), "who").to_string());

    // Traits: slots and constants 0, methods, getters and setters their
    // functions, class and function traits undefined; a method index the
    // block lacks gives undefined.
    EXPECT_EQ(0.0, member(hero, "speed").to_number());
    EXPECT_TRUE(member(hero, "speed").is_number());
    EXPECT_EQ(0.0, member(hero, "limit").to_number());
    swf::as_object* run = abc->get_method(static_cast<int>(m_runMethod));
    EXPECT_EQ(run, member(hero, "run").to_object());
    EXPECT_EQ(run, member(hero, "size").to_object());
    EXPECT_EQ(run, member(hero, "size2").to_object());
    EXPECT_TRUE(hero->get_own_member("Inner", nullptr));
    EXPECT_TRUE(member(hero, "Inner").is_undefined());
    EXPECT_TRUE(member(hero, "helper").is_undefined());
    EXPECT_TRUE(hero->get_own_member("far", nullptr));
    EXPECT_TRUE(member(hero, "far").is_undefined());
    // The villain has none of the hero's traits.
    EXPECT_FALSE(child("villain")->get_own_member("speed", nullptr));
    // The clip's constructor is its class's.
    swf::as_value ctor;
    ASSERT_TRUE(hero->get_ctor(&ctor));
    EXPECT_EQ(abc->get_method(static_cast<int>(m_heroCtor)), ctor.to_object());
}

TEST_F(ClassBindingTest, ARegisteredClassWinsWhileItLives)
{
    load(boundMovie());
    advance();
    takeTraces();
    swf::movie_def_impl* def = m_root->get_movie_def();
    swf::character_def* heroDef = def->get_character_def(2);
    ASSERT_TRUE(heroDef);

    int registeredCalls = 0;
    swf::as_object* registeredThis = nullptr;
    swf::smart_ptr<swf::as_function> registered = new BodyFunction([&](const swf::fn_call& fn) {
        ++registeredCalls;
        registeredThis = fn.this_ptr;
    });
    heroDef->set_registered_class_constructor(swf::as_value(registered.get_ptr()));
    swf::smart_ptr<swf::character> first = heroDef->create_character_instance(clip(), 2);
    heroDef->instanciate_registered_class(first.get_ptr());
    EXPECT_EQ(1, registeredCalls);
    EXPECT_EQ(first.get_ptr(), registeredThis);
    EXPECT_TRUE(takeTraces().empty());

    // Once it is gone (the clip it made holds it as its constructor), the
    // symbol class answers again.
    registered = nullptr;
    first = nullptr;
    m_player->set_as_garbage();
    m_player->clear_garbage();
    swf::smart_ptr<swf::character> second = heroDef->create_character_instance(clip(), 2);
    heroDef->instanciate_registered_class(second.get_ptr());
    EXPECT_EQ(1, registeredCalls);
    EXPECT_EQ((std::vector<std::string>{"Hero"}), takeTraces());
    EXPECT_STREQ("Hero", member(second.get_ptr(), "who").to_string());

    // A definition without any class changes nothing.
    swf::character_def* square = def->get_character_def(1);
    swf::smart_ptr<swf::character> plain = square->create_character_instance(clip(), 1);
    const int members = plain->count_enumerable_members();
    square->instanciate_registered_class(plain.get_ptr());
    EXPECT_EQ(members, plain->count_enumerable_members());
    EXPECT_FALSE(plain->get_own_member("who", nullptr));
}

TEST_F(ClassBindingTest, SymbolClassesWithoutTheirClassBindNothing)
{
    SwfWriter w;
    w.doABC("classes", classes().bytes()).symbolClass({{2, "Hero"}, {3, "game.Villain"}});
    load(movie(w.bytes()));
    advance(2);
    EXPECT_TRUE(takeTraces().empty());
    EXPECT_FALSE(child("hero")->get_own_member("who", nullptr));
    EXPECT_EQ(nullptr, m_root->get_movie_def()->instanciate_class(child("villain")));

    // Symbol classes without a block.
    SwfWriter bare;
    bare.symbolClass({{2, "game.Hero"}});
    load(movie(bare.bytes()));
    advance(2);
    EXPECT_TRUE(takeTraces().empty());
}

TEST_F(ClassBindingTest, TheLastWholeBlockIsKept)
{
    AbcBuilder other;
    other.addClass("", "Villain", other.method("Villain", {0x47}));
    std::vector<std::uint8_t> shortBlock = classes().bytes();
    shortBlock.resize(shortBlock.size() - 3);
    SwfWriter w;
    w.doABC("first", other.bytes()).doABC("second", classes().bytes()).doABC("short", shortBlock);
    // Read after the short block: the reader stopped at its record's end.
    w.symbolClass({{2, "game.Hero"}});
    load(movie(w.bytes()));
    EXPECT_STREQ("second", m_root->get_movie_def()->get_abc_name().c_str());
    EXPECT_EQ(1, countLog("abc: the block runs short"));
    advance();
    std::vector<std::string> traces = takeTraces();
    EXPECT_EQ((std::vector<std::string>{"Hero", "Hero"}), traces);
}

// The movie and its block free each other: nothing is left once the root
// and the player's library let go.
TEST_F(ClassBindingTest, AMovieWithABlockIsFreed)
{
    load(boundMovie());
    advance();
    takeTraces();
    swf::weak_ptr<swf::abc_def> block = m_root->get_movie_def()->get_abc();
    swf::weak_ptr<swf::as_3_function> ctor = block.get_ptr()->get_method(static_cast<int>(m_heroCtor));
    m_root = nullptr;
    m_player->set_as_garbage();
    m_player->clear_garbage();
    m_player->clear_library();
    EXPECT_EQ(nullptr, block.get_ptr());
    EXPECT_EQ(nullptr, ctor.get_ptr());
}

} // namespace
