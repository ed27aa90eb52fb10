// Scripts run in the root movie clip of a loaded movie: assembled actions
// executed in the clip's environment, with the value they leave on top of
// the stack, for the built-ins that need a root (its SWF version, its
// advance list, its exports and paths).
#pragma once

#include "ActionTestSupport.h"

#include "swf/display/MovieTestFixture.h"

#include <string>
#include <vector>

namespace astest
{

class MovieScriptTest : public displaytest::MovieTest
{
protected:
    typedef testsupport::ActionAssembler ActionAssembler;

    // Runs the actions in the root movie clip's environment; the value
    // they leave on top, the stack emptied again.
    swf::as_value evaluate(const ActionAssembler& a)
    {
        swf::as_environment* env = clip()->get_environment();
        env->set_stack_size(0);
        ActionAssembler ended = a;
        ended.end();
        readActions(ended.bytes())->execute(env);
        swf::as_value top;
        if (env->get_stack_size() > 0)
            top = env->top(0);
        env->set_stack_size(0);
        return top;
    }

    // variable.method(args...).
    swf::as_value callOnVariable(const char* variable, const char* method,
                                 const std::vector<ActionAssembler::Item>& args)
    {
        ActionAssembler a;
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            a.push({*it});
        a.push({static_cast<int>(args.size()), variable}).op(testsupport::act::GetVariable);
        a.push({method}).op(testsupport::act::CallMethod);
        return evaluate(a);
    }

    // "undefined", numbers and booleans as printed, texts in quotes.
    static std::string describe(const swf::as_value& v)
    {
        if (v.is_string())
            return std::string("\"") + v.to_string() + "\"";
        return v.to_string();
    }
};

} // namespace astest
