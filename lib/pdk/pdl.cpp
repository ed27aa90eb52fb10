#include "pdl.h"
#include "pdk_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pdk
{
namespace
{
State g_state;
bool g_echo = true;
} // namespace

State& state() { return g_state; }

void reset()
{
    // The echo switch lies outside State, so it survives a reset.
    g_state = State();
}

void setEcho(bool echo) { g_echo = echo; }

void record(const std::string& call)
{
    g_state.calls.push_back(call);
    if (g_echo)
        std::fprintf(stderr, "pdk: %s\n", call.c_str());
}

} // namespace pdk

namespace
{
// The two-letter language code of a locale name such as "de_DE.UTF-8".
std::string languageOf(const char* locale)
{
    std::string code;
    // Stops at the first separator or after eight characters and lowers ASCII capitals:
    // "de_DE.UTF-8" gives "de", and "POSIX" gives "posix", which the test below turns into "en".
    for (const char* p = locale; *p && code.size() < 8; ++p)
    {
        if (*p == '_' || *p == '.' || *p == '@' || *p == '-')
            break;
        code += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    }
    if (code.empty() || code == "c" || code == "posix")
        return "en";
    return code;
}
} // namespace

extern "C" PDL_Err PDL_GetLanguage(char* buffer, int bufferLen)
{
    if (!buffer || bufferLen <= 0)
        return PDL_INVALIDINPUT;
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as unset, so the next name is tried.
        if (v && *v)
        {
            locale = v;
            break;
        }
    }
    const std::string code = languageOf(locale ? locale : "");
    // snprintf cuts a long code to fit and still terminates it: with bufferLen 2, "de" arrives as
    // "d", while the record below keeps the whole code.
    std::snprintf(buffer, static_cast<size_t>(bufferLen), "%s", code.c_str());
    pdk::record("PDL_GetLanguage() = " + code);
    return PDL_NOERROR;
}

extern "C" PDL_Err PDL_SetOrientation(int orientation)
{
    pdk::state().orientation = orientation;
    pdk::record("PDL_SetOrientation(" + std::to_string(orientation) + ")");
    return PDL_NOERROR;
}

extern "C" PDL_Err PDL_ScreenTimeoutEnable(PDL_bool enable)
{
    pdk::state().screenTimeoutEnabled = enable ? 1 : 0;
    pdk::record("PDL_ScreenTimeoutEnable(" + std::to_string(enable ? 1 : 0) + ")");
    return PDL_NOERROR;
}

extern "C" PDL_Err PDL_BannerMessagesEnable(PDL_bool enable)
{
    pdk::state().bannerMessagesEnabled = enable ? 1 : 0;
    pdk::record("PDL_BannerMessagesEnable(" + std::to_string(enable ? 1 : 0) + ")");
    return PDL_NOERROR;
}

extern "C" PDL_Err PDL_NotifyMusicPlaying(PDL_bool playing)
{
    // Counts every notice, even one that repeats the last value.
    pdk::state().musicPlayingNotices++;
    pdk::state().lastMusicPlaying = playing ? 1 : 0;
    pdk::record("PDL_NotifyMusicPlaying(" + std::to_string(playing ? 1 : 0) + ")");
    return PDL_NOERROR;
}
