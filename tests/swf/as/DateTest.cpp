// The Date object: a snapshot of the clock whose getters equal the C
// library's local time of that second, in fixed time zones (one with a
// 45-minute offset) and past 2038; its constructor's arguments logged once.
#include "BuiltinTestSupport.h"

#include "as/as_date.h"
#include "base/ev_timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{

using testsupport::ActionAssembler;
namespace act = testsupport::act;

// The second that dateTestClock reports. Set it before makeDate: a Date reads the clock when it is
// made, and later changes do not reach it.
std::int64_t s_dateTestNow = 0;

std::int64_t dateTestClock()
{
    return s_dateTestNow;
}

class DateObject : public astest::BuiltinTest
{
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so the clock and zone change only while
        // its player exists.
        BuiltinTest::SetUp();
        const char* zone = std::getenv("TZ");
        // An unset TZ and an empty one are different states, so the flag remembers which it was.
        // The text is copied because setenv may invalidate the pointer from getenv.
        m_hadZone = zone != nullptr;
        if (zone)
            m_zone = zone;
        swf::ev_timer::set_systime_source(dateTestClock);
    }

    void TearDown() override
    {
        swf::ev_timer::set_systime_source(nullptr);
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library must read the restored TZ again, or later tests could still convert with
        // this test's zone.
        tzset();
        BuiltinTest::TearDown();
    }

    static void useZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

    // new Date(args...) kept in the variable d.
    void makeDate(const std::vector<ActionAssembler::Item>& args)
    {
        ActionAssembler a;
        a.push({"d"});
        // Arguments go on last to first, so the first lies nearest the top. For {2010, 1, 1} the
        // stack from the bottom is d, 1, 1, 2010, 3, Date; NewObject leaves the object above "d"
        // for SetVariable.
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            a.push({*it});
        a.push({static_cast<int>(args.size()), "Date"}).op(act::NewObject).op(act::SetVariable);
        runForTop(a);
    }

    double getter(const char* name) { return callOnVariable("d", name, {}).to_number(); }

    bool m_hadZone = false;
    std::string m_zone;
};

TEST_F(DateObject, GettersEqualTheLocalTimeOfGetTime)
{
    // POSIX offsets count westward, so NPT-5:45 is ahead of UTC. The rules after the commas switch
    // daylight time; the last zone has it over the new year, the second over July.
    const char* zones[] = {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "NPT-5:45", "CHAST-12:45CHADT,M9.5.0/2:45,M4.1.0/3:45"};
    // 1278000000 falls in July 2010, when the second zone is on daylight time. 2147483647 and the
    // value after it straddle the signed 32-bit limit, and the last value is the final second of
    // year 9999 in UTC.
    const std::int64_t times[] = {0, 1262304000, 1278000000, 2147483647, 2147483648LL, 4102444800LL + 86399,
                                  253402300799LL};
    for (const char* zone : zones)
    {
        useZone(zone);
        for (std::int64_t t : times)
        {
            SCOPED_TRACE(std::string(zone) + " at " + std::to_string(t));
            s_dateTestNow = t;
            makeDate({});
            const double ms = getter("getTime");
            // Exact comparison works because even the largest product, about 2.5e14, is a whole
            // number below 2^53.
            EXPECT_EQ(ms, static_cast<double>(t) * 1000.0);
            // The expected fields come from the time the object itself reports, so the getters are
            // checked against getTime.
            const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
            std::tm local = {};
            ASSERT_TRUE(localtime_r(&seconds, &local));
            EXPECT_EQ(getter("getFullYear"), local.tm_year + 1900);
            EXPECT_EQ(getter("getYear"), local.tm_year);
            EXPECT_EQ(getter("getFullYear") - getter("getYear"), 1900);
            EXPECT_EQ(getter("getMonth"), local.tm_mon);
            EXPECT_EQ(getter("getDate"), local.tm_mday);
            EXPECT_EQ(getter("getDay"), local.tm_wday);
            EXPECT_EQ(getter("getHours"), local.tm_hour);
            EXPECT_EQ(getter("getMinutes"), local.tm_min);
            EXPECT_EQ(getter("getSeconds"), local.tm_sec);
            EXPECT_EQ(getter("getMilliseconds"), 0);
        }
    }
}

TEST_F(DateObject, KnownFields)
{
    useZone("UTC0");
    s_dateTestNow = 1262304000; // 2010-01-01 00:00:00, a Friday
    makeDate({});
    // getYear counts from 1900: 2010 gives 110, and 2100 below gives 200.
    EXPECT_EQ(getter("getYear"), 110);
    EXPECT_EQ(getter("getFullYear"), 2010);
    EXPECT_EQ(getter("getMonth"), 0);
    EXPECT_EQ(getter("getDate"), 1);
    EXPECT_EQ(getter("getDay"), 5);
    EXPECT_EQ(describe(callOnVariable("d", "getTime", {})), "1262304000000");

    // Five hours and 45 minutes ahead; the year after 2038 in full.
    useZone("NPT-5:45");
    makeDate({});
    EXPECT_EQ(getter("getHours"), 5);
    EXPECT_EQ(getter("getMinutes"), 45);
    useZone("UTC0");
    // 3661 is 3600 + 60 + 1, so hour, minute and second are each 1.
    s_dateTestNow = 4102444800LL + 3661; // 2100-01-01 01:01:01
    makeDate({});
    EXPECT_EQ(getter("getFullYear"), 2100);
    EXPECT_EQ(getter("getYear"), 200);
    EXPECT_EQ(getter("getHours"), 1);
    EXPECT_EQ(getter("getSeconds"), 1);
    EXPECT_EQ(describe(callOnVariable("d", "getTime", {})), "4102448461000");
}

TEST_F(DateObject, ArgumentsAreLoggedOnceAndIgnored)
{
    useZone("UTC0");
    s_dateTestNow = 1278000000;
    astest::scriptLog().clear();
    // As a date these arguments would differ from the clock's second, so getTime below tells
    // whether they were used.
    makeDate({2010, 1, 1});
    EXPECT_EQ(astest::countScriptLog("E:Additional parameters are not supported yet\n"), 1);
    EXPECT_EQ(getter("getTime"), 1278000000000.0);
    makeDate({});
    EXPECT_EQ(astest::countScriptLog("Additional parameters"), 1);
    // Called as a function it makes one too.
    EXPECT_EQ(describe(callGlobal("Date", {5})).substr(0, 7), "[object");
    EXPECT_EQ(astest::countScriptLog("Additional parameters"), 2);
}

TEST_F(DateObject, TheSnapshotStaysAndGettersAreHidden)
{
    s_dateTestNow = 1000;
    makeDate({});
    s_dateTestNow = 2000;
    EXPECT_EQ(getter("getTime"), 1000000.0);

    swf::as_value d;
    m_clip->get_member("d", &d);
    swf::as_object* date = d.to_object();
    ASSERT_TRUE(date && date->is(29) && date->is(0));
    EXPECT_FALSE(date->is(15));
    EXPECT_EQ(date->count_enumerable_members(), 0);
    // The C++ side keeps seconds, the script's getTime gives milliseconds: 1000 here, 1000000
    // above.
    EXPECT_EQ(static_cast<swf::as_date*>(date)->get_time(), 1000);

    // A getter taken to another object answers nothing there.
    ActionAssembler a;
    a.push({"o", 0, "Object"}).op(act::NewObject).op(act::SetVariable);
    // SetMember needs object, name and value in that order: o, "g", then the function read from d.
    a.push({"o"}).op(act::GetVariable).push({"g", "d"}).op(act::GetVariable).push({"getTime"}).op(act::GetMember);
    a.op(act::SetMember);
    run(a);
    EXPECT_EQ(describe(callOnVariable("o", "g", {})), "undefined");
}

} // namespace
