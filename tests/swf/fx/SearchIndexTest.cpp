// ZevezeRO's search index: partial dotted paths found by name.
#include "FxTestSupport.h"

#include <string>

namespace
{

using namespace fxtest;
using testsupport::TimelineBuilder;
using Frame = testsupport::TimelineBuilder::Frame;

// Root: "widgetTutorial" > "group" > "btnScroll" > field "txtContent"
// (x 100), then "other" > "txtContent" (x 200), the same name collected
// later.
std::vector<std::uint8_t> tutorialMovie()
{
    TimelineBuilder t;
    t.square(1, 400);
    t.sprite(30, {Frame().place(1, 1, "txtContent", 100)});
    t.sprite(31, {Frame().place(1, 30, "btnScroll")});
    t.sprite(32, {Frame().place(1, 31, "group")});
    t.sprite(33, {Frame().place(1, 1, "txtContent", 200)});
    return t.movie({Frame().place(1, 32, "widgetTutorial").place(2, 33, "other")});
}

class SearchIndexTest : public FxTest
{
protected:
    ZevezeRO z;
};

TEST_F(SearchIndexTest, FindsPartialPaths)
{
    ASSERT_NO_FATAL_FAILURE(load(z, tutorialMovie()));
    ZevezeRO::SearchIndex& index = z.GetSearchIndex();
    struct Case
    {
        const char* path;
        int x; // the found square's x (twips); -1 any clip, -2 none
        const char* name;
    };
    const Case cases[] = {
        {"group.txtContent", 100, "txtContent"},                           // second and last, not adjacent
        {"widgetTutorial.group.btnScroll.txtContent", 100, "txtContent"},  // whole
        {"roup.txtContent", 100, "txtContent"},                            // inside a longer name
        {"Tutorial.Scroll.txtContent", 100, "txtContent"},
        {"txtContent", 100, "txtContent"},                                 // two alike: the first collected
        {"other.txtContent", 200, "txtContent"},
        {"widgetTutorial.group", -1, "group"},
        {"txtContent.txtContent", -2, nullptr},                            // used up before the path ends
        {"btnScroll.group", -2, nullptr},                                  // out of order
        {"group.txtConten", -2, nullptr},                                  // no such name
        {"", -2, nullptr},
        {"widgetTutorial.", -2, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        swf::character* found = index.Find(c.path);
        if (c.x == -2)
        {
            EXPECT_EQ(nullptr, found);
            continue;
        }
        ASSERT_NE(nullptr, found);
        EXPECT_STREQ(c.name, found->get_name().c_str());
        if (c.x >= 0)
        {
            EXPECT_EQ(c.x, static_cast<int>(found->m_matrix.m_[0][2]));
        }
    }
    EXPECT_EQ(nullptr, index.Find(nullptr));
    EXPECT_EQ(5, index.NameCount()); // widgetTutorial, group, btnScroll, txtContent, other
}

TEST_F(SearchIndexTest, RebuiltOnEveryCallFromTheContext)
{
    ASSERT_NO_FATAL_FAILURE(load(z, tutorialMovie()));
    EXPECT_NE(nullptr, z.GetSearchIndex().Find("other.txtContent"));
    // Narrowed to the tutorial widget, the other field is no longer indexed.
    z.SetContext(z.Find("widgetTutorial"));
    ZevezeRO::SearchIndex& index = z.GetSearchIndex();
    EXPECT_EQ(nullptr, index.Find("other.txtContent"));
    EXPECT_NE(nullptr, index.Find("widgetTutorial.txtContent"));
    EXPECT_EQ(nullptr, index.Find("other"));

    // A new movie: the old characters are gone from the index.
    TimelineBuilder t;
    t.square(1, 400);
    ASSERT_NO_FATAL_FAILURE(load(z, t.movie({Frame().place(1, 1, "alone")})));
    ZevezeRO::SearchIndex& fresh = z.GetSearchIndex();
    EXPECT_EQ(nullptr, fresh.Find("txtContent"));
    EXPECT_NE(nullptr, fresh.Find("alone"));
    EXPECT_EQ(1, fresh.NameCount());
}

TEST_F(SearchIndexTest, DeepLongPathsFoundWhole)
{
    // 40 named levels of ten-character names: a path of 439 characters.
    TimelineBuilder t;
    t.square(1, 400);
    const int levels = 40;
    std::vector<std::string> names;
    for (int i = 0; i < levels; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "level%02dabc", i);
        names.push_back(name);
    }
    // Sprite 100 + i holds level i + 1; the last holds the square.
    t.sprite(100 + levels - 1, {Frame().place(1, 1, names[levels - 1], 300)});
    for (int i = levels - 2; i >= 0; --i)
    {
        t.sprite(static_cast<std::uint16_t>(100 + i), {Frame().place(1, static_cast<std::uint16_t>(101 + i), names[i])});
    }
    ASSERT_NO_FATAL_FAILURE(load(z, t.movie({Frame().place(1, 100, "top")})));
    std::string whole = "top";
    for (const std::string& n : names)
        whole += "." + n;
    ASSERT_GT(whole.size(), 400u);
    ZevezeRO::SearchIndex& index = z.GetSearchIndex();
    swf::character* found = index.Find(whole.c_str());
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(names.back(), found->get_name().c_str());
    EXPECT_EQ(300, static_cast<int>(found->m_matrix.m_[0][2]));
    EXPECT_EQ(found, index.Find(("top.level20abc." + names.back()).c_str()));
    EXPECT_EQ(nullptr, index.Find(("level20abc.top." + names.back()).c_str()));
}

} // namespace
