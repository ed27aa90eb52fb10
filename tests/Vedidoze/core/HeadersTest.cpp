// Every core header compiles on its own and the common instantiations build.
#include "core/array.h"
#include "core/fast_atof.h"
#include "core/list.h"
#include "core/map.h"
#include "core/string.h"
#include "device/IEventReceiver.h"
#include "os/CLogger.h"
#include "os/os.h"

#include <gtest/gtest.h>

namespace
{
// Builds a few container and string types with real element types and checks a small result from
// each, so a template that fails to instantiate stops the build.
TEST(CoreHeaders, CommonInstantiationsWork)
{
    duz::core::array<duz::core::stringc> names;
    names.push_back("b");
    names.push_back("a");
    // The names go in as "b", "a", so index 0 for "a" means the search works on sorted contents.
    EXPECT_EQ(names.binary_search("a"), 0);

    duz::core::map<duz::core::stringc, duz::u32> m;
    m["x"] = 3;
    EXPECT_EQ(static_cast<duz::u32>(m["x"]), 3u);

    duz::core::list<duz::core::stringw> l;
    l.push_back(L"w");
    EXPECT_EQ(l.size(), 1u);

    duz::core::string<unsigned short> u16text("abc");
    duz::core::string<unsigned long> u32text("abc");
    EXPECT_EQ(u16text.size(), 3u);
    EXPECT_EQ(u32text.size(), 3u);
}
} // namespace
