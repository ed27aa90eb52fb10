// The process-wide table from record type to loader.
#include "MovieTestSupport.h"

namespace
{

// The body is empty because the tests only compare this function's address; it marks an output
// that a lookup has not written.
void firstTestLoader(swf::stream*, int, swf::movie_definition_sub*) {}

class TagLoaderTable : public movietest::MovieLoadingTest
{
};

TEST_F(TagLoaderTable, LookupsWithoutAnEntryLeaveTheOutputAlone)
{
    // A known non-null value goes in first, so a failed lookup that still writes null or another
    // loader is caught. The lookup below also needs an empty table, so entries from an earlier
    // test must not survive into this one.
    swf::tag_loader_function lf = firstTestLoader;
    EXPECT_FALSE(swf::get_tag_loader(0, &lf));
    EXPECT_EQ(firstTestLoader, lf);

    swf::ensure_loaders_registered();
    EXPECT_TRUE(swf::get_tag_loader(0, &lf));
    EXPECT_EQ(swf::end_loader, lf);
    // A null output pointer turns the lookup into a plain question of whether an entry exists.
    EXPECT_TRUE(swf::get_tag_loader(24, nullptr));

    swf::clears_tag_loaders();
    lf = firstTestLoader;
    EXPECT_FALSE(swf::get_tag_loader(0, &lf));
    EXPECT_EQ(firstTestLoader, lf);
    EXPECT_EQ(0, swf::get_tag_loader_count());
}

TEST_F(TagLoaderTable, RegisteringTwiceAddsNothingAndClearingStartsOver)
{
    EXPECT_FALSE(swf::is_tag_loaders_initialized());
    swf::ensure_loaders_registered();
    // The count is compared with itself later, so new loaders can be added without changing this
    // test. Two is the floor because types 0 and 24 both have entries.
    const int count = swf::get_tag_loader_count();
    EXPECT_GE(count, 2);
    EXPECT_TRUE(swf::is_tag_loaders_initialized());
    swf::ensure_loaders_registered();
    EXPECT_EQ(count, swf::get_tag_loader_count());

    // Clearing has to reset the initialized state together with the entries, or the next ensure
    // call could take the empty table for a filled one.
    swf::clears_tag_loaders();
    EXPECT_FALSE(swf::is_tag_loaders_initialized());
    swf::ensure_loaders_registered();
    EXPECT_EQ(count, swf::get_tag_loader_count());
}

TEST_F(TagLoaderTable, RecordsHandledElsewhereHaveNoEntry)
{
    swf::ensure_loaders_registered();
    swf::tag_loader_function lf = firstTestLoader;
    for (int type : {1, 3, 16, 23, 1000})
    {
        EXPECT_FALSE(swf::get_tag_loader(type, &lf)) << "type " << type;
        EXPECT_EQ(firstTestLoader, lf);
    }
    // An entry holding null_loader is still a hit, unlike the types above, which have no entry at
    // all.
    EXPECT_TRUE(swf::get_tag_loader(24, &lf));
    EXPECT_EQ(swf::null_loader, lf);
}

TEST_F(TagLoaderTable, RegisteredLoaderIsFound)
{
    swf::register_tag_loader(700, firstTestLoader);
    swf::tag_loader_function lf = nullptr;
    EXPECT_TRUE(swf::get_tag_loader(700, &lf));
    EXPECT_EQ(firstTestLoader, lf);
    // A table holding only test entries counts as filled.
    EXPECT_TRUE(swf::is_tag_loaders_initialized());
}

} // namespace
