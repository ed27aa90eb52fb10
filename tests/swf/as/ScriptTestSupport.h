// Shared helpers of the script-object tests: the player log captured as
// lines, a fixture with a player and the standard method tables, functions
// made from lambdas, and objects that count their own destruction.
#pragma once

#include "as/as_environment.h"
#include "as/as_function.h"
#include "as/as_object.h"
#include "as/as_value.h"
#include "as/event_id.h"
#include "display/player.h"
#include "movie/log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace astest
{

inline std::vector<std::string>& scriptLog()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void recordScriptLog(bool error, const char* text)
{
    scriptLog().push_back(std::string(error ? "E:" : "M:") + text);
}

inline int countScriptLog(const std::string& fragment)
{
    int n = 0;
    for (const std::string& line : scriptLog())
        if (line.find(fragment) != std::string::npos)
            ++n;
    return n;
}

// A function whose body is a lambda (neither native nor script function:
// it answers only the function and object class ids).
class LambdaFunction : public swf::as_function
{
public:
    LambdaFunction(swf::player* p, std::function<void(const swf::fn_call&)> body)
        : swf::as_function(p), m_body(std::move(body))
    {
    }
    void operator()(const swf::fn_call& fn) override { m_body(fn); }

private:
    std::function<void(const swf::fn_call&)> m_body;
};

// A plain object that counts its destructions in the counter it is given.
class CountedObject : public swf::as_object
{
public:
    CountedObject(swf::player* p, int* deaths) : swf::as_object(p), m_deaths(deaths) {}
    ~CountedObject() override { ++*m_deaths; }

private:
    int* m_deaths;
};

// Arguments of a call as texts, argument 0 first.
inline std::vector<std::string> argTexts(const swf::fn_call& fn)
{
    std::vector<std::string> args;
    for (int i = 0; i < fn.nargs; ++i)
        args.push_back(fn.arg(i).to_string());
    return args;
}

// A player with the standard method tables and the log captured; every
// process-wide table is emptied again afterwards.
class ScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        swf::reset_log();
        swf::register_log_callback(recordScriptLog);
        scriptLog().clear();
        swf::standard_method_map_init();
        m_player = new swf::player(nullptr);
    }

    void TearDown() override
    {
        m_player = nullptr;
        swf::clear_standard_method_map();
        swf::clear_standard_property_map();
        swf::clear_standard_fnames();
        swf::reset_log();
    }

    swf::smart_ptr<swf::as_object> newObject() { return new swf::as_object(m_player.get_ptr()); }

    swf::smart_ptr<swf::as_function> newFunction(std::function<void(const swf::fn_call&)> body)
    {
        return new LambdaFunction(m_player.get_ptr(), std::move(body));
    }

    // A function that answers v and counts its calls.
    swf::smart_ptr<swf::as_function> constantFunction(const swf::as_value& v, int* calls)
    {
        return newFunction([v, calls](const swf::fn_call& fn) {
            ++*calls;
            if (fn.result)
                *fn.result = v;
        });
    }

    // A member as a script reads it (a property through its getter).
    swf::as_value member(swf::as_object* obj, const char* name)
    {
        swf::as_value v;
        obj->get_member(name, &v);
        if (!v.is_property())
            return v;
        swf::as_value read;
        v.get_property(&read);
        return read;
    }

    swf::smart_ptr<swf::player> m_player;
};

} // namespace astest
