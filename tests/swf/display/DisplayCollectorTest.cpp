// The player's collector over characters: what placed characters' members
// hold survives a pass, and rings through characters nothing reaches are
// freed (the leak checker watches).
#include "DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using displaytest::DisplayTest;
using displaytest::TestClip;
using displaytest::TraceNode;
using swf::as_value;

class DyingNode : public TraceNode
{
public:
    DyingNode(swf::player* p, swf::character* parent, const std::string& name, int* deaths)
        : TraceNode(p, parent, name), m_deaths(deaths)
    {
    }
    ~DyingNode() override { ++*m_deaths; }

private:
    int* m_deaths;
};

class DisplayCollector : public DisplayTest
{
protected:
    // One pass the way the root runs it: everything unreached, the tree
    // marked from its top, then the sweep.
    void collect(swf::character* top)
    {
        m_player->set_as_garbage();
        if (top)
            top->alive();
        m_player->clear_garbage();
    }
};

TEST_F(DisplayCollector, WhatPlacedCharactersMembersHoldSurvivesAPass)
{
    int deaths = 0;
    swf::smart_ptr<TestClip> top = new TestClip(m_player.get_ptr(), nullptr, "top");
    DyingNode* shape = new DyingNode(m_player.get_ptr(), top.get_ptr(), "shape", &deaths);
    top->place(shape, 1);
    // A member object that points back at its character, and one further on.
    swf::as_object* data = new swf::as_object(m_player.get_ptr());
    swf::as_object* further = new swf::as_object(m_player.get_ptr());
    shape->set_member("data", as_value(data));
    data->set_member("owner", as_value(shape));
    data->set_member("next", as_value(further));
    const int heap = m_player->get_heap_size();

    collect(top.get_ptr());
    collect(top.get_ptr());
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(m_player->get_heap_size(), heap);
    EXPECT_EQ(member(shape, "data").to_object(), data);
    EXPECT_EQ(member(data, "owner").to_object(), shape);
    EXPECT_EQ(member(data, "next").to_object(), further);

    // Removed from the stage and held by nothing else, the character and
    // its ring go in the next pass.
    top->list.remove_display_object(shape);
    collect(top.get_ptr());
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(m_player->get_heap_size(), heap - 3);
}

TEST_F(DisplayCollector, ARingThroughTwoCharactersIsFreed)
{
    int deaths = 0;
    {
        DyingNode* a = new DyingNode(m_player.get_ptr(), nullptr, "a", &deaths);
        DyingNode* b = new DyingNode(m_player.get_ptr(), a, "b", &deaths);
        a->set_member("child", as_value(b));
        b->set_member("owner", as_value(a));
    }
    collect(nullptr);
    EXPECT_EQ(deaths, 2);
}

TEST_F(DisplayCollector, TheListPassesTheCutToEveryEntry)
{
    swf::smart_ptr<TestClip> top = new TestClip(m_player.get_ptr(), nullptr, "top");
    TraceNode* a = new TraceNode(m_player.get_ptr(), top.get_ptr(), "a");
    TraceNode* b = new TraceNode(m_player.get_ptr(), top.get_ptr(), "b");
    top->place(a, 1);
    top->place(b, 2);
    swf::smart_ptr<swf::as_object> target = new swf::as_object(m_player.get_ptr());
    swf::as_object* holder = new swf::as_object(m_player.get_ptr());
    a->set_member("holder", as_value(holder));
    holder->set_member("target", as_value(target.get_ptr()));
    b->set_member("target", as_value(target.get_ptr()));
    b->set_member("kept", as_value(holder));

    swf::as_object_set visited;
    top->list.clear_refs(&visited, target.get_ptr());
    EXPECT_TRUE(member(holder, "target").is_undefined());
    EXPECT_TRUE(member(b, "target").is_undefined());
    EXPECT_EQ(member(b, "kept").to_object(), holder);
}

} // namespace
