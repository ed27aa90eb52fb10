// Member writes and reads of a script object: 1M sets and 1M gets on an
// object of 64 members, the names written in mixed letter case, beside the
// same names in a std::unordered_map keyed by the lower-cased text, in the
// same run. The ratio is the script object's cost over the map's.
#include "as/as_object.h"
#include "as/as_value.h"
#include "display/player.h"

#include "support/BenchTimes.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{

const int kMemberCount = 64;
const int kOperations = 1000000;

// The names as first stored, and as later written and read: each letter's
// case flipped by a pattern of its own, as scripts mix "onPress", "ONPRESS".
struct member_names
{
    std::vector<std::string> stored;
    std::vector<std::string> used;
};

const member_names& names()
{
    static const member_names n = [] {
        member_names m;
        const char* const stems[] = {"position", "velocity", "onEnterFrame", "textColor",
                                     "scoreLabel", "_visible", "itemCount", "selectedIndex"};
        for (int i = 0; i < kMemberCount; ++i)
        {
            std::string name = std::string(stems[i % 8]) + "_" + std::to_string(i);
            m.stored.push_back(name);
            for (size_t c = 0; c < name.size(); ++c)
            {
                if (((c + static_cast<size_t>(i)) % 3) == 0)
                    name[c] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[c])));
                else
                    name[c] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[c])));
            }
            m.used.push_back(name);
        }
        return m;
    }();
    return n;
}

std::string lower(const std::string& text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void BM_ScriptObjectMembers(benchmark::State& state)
{
    swf::standard_method_map_init();
    swf::smart_ptr<swf::player> p = new swf::player(nullptr);
    swf::smart_ptr<swf::as_object> obj = new swf::as_object(p.get_ptr());
    const member_names& n = names();
    std::vector<swf::ev_stringi> used;
    for (int i = 0; i < kMemberCount; ++i)
    {
        obj->set_member(n.stored[i].c_str(), swf::as_value(i));
        used.push_back(n.used[i].c_str());
    }
    double sum = 0;
    for (auto _ : state)
    {
        swf::as_value v;
        for (int i = 0; i < kOperations; ++i)
        {
            const swf::ev_stringi& name = used[i & (kMemberCount - 1)];
            obj->set_member(name, swf::as_value(i));
            obj->get_member(name, &v);
            sum += v.to_number();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kOperations * 2);
    obj = nullptr;
    p = nullptr;
    swf::clear_standard_method_map();
}

void BM_UnorderedMapMembers(benchmark::State& state)
{
    std::unordered_map<std::string, swf::as_value> members;
    const member_names& n = names();
    for (int i = 0; i < kMemberCount; ++i)
        members[lower(n.stored[i])] = swf::as_value(i);
    double sum = 0;
    for (auto _ : state)
    {
        swf::as_value v;
        for (int i = 0; i < kOperations; ++i)
        {
            const std::string& name = n.used[i & (kMemberCount - 1)];
            members[lower(name)] = swf::as_value(i);
            auto it = members.find(lower(name));
            if (it != members.end())
                v = it->second;
            sum += v.to_number();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kOperations * 2);
}

BENCHMARK(BM_ScriptObjectMembers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapMembers)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return testsupport::runWithRatios(argc, argv, {{"BM_ScriptObjectMembers", "BM_UnorderedMapMembers", "script object members / unordered_map of lower-cased names"}});
}
