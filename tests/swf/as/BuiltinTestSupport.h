// Calls of built-in methods and functions as scripts make them (CallMethod
// and CallFunction over assembled actions), with the answer described as a
// short text that tells its kind: "undefined", numbers as the player prints
// them, "true"/"false", texts in quotes, "null", arrays as [a|b].
#pragma once

#include "ActionTestSupport.h"

#include "as/as_array.h"

#include <string>
#include <vector>

namespace astest
{

class BuiltinTest : public ActionTest
{
protected:
    typedef testsupport::ActionAssembler ActionAssembler;

    // receiver.method(args...): the answer, the stack emptied again.
    swf::as_value callOn(const ActionAssembler::Item& receiver, const char* method,
                         const std::vector<ActionAssembler::Item>& args)
    {
        ActionAssembler a;
        pushArgs(a, args);
        a.push({receiver, method}).op(testsupport::act::CallMethod);
        return runForTop(a);
    }

    // The method called on the value a variable holds.
    swf::as_value callOnVariable(const char* variable, const char* method,
                                 const std::vector<ActionAssembler::Item>& args)
    {
        ActionAssembler a;
        pushArgs(a, args);
        a.push({variable}).op(testsupport::act::GetVariable).push({method}).op(testsupport::act::CallMethod);
        return runForTop(a);
    }

    // name(args...) through CallFunction.
    swf::as_value callGlobal(const char* name, const std::vector<ActionAssembler::Item>& args)
    {
        ActionAssembler a;
        pushArgs(a, args);
        a.push({name}).op(testsupport::act::CallFunction);
        return runForTop(a);
    }

    // receiver.member through GetMember.
    swf::as_value memberOf(const ActionAssembler::Item& receiver, const char* name)
    {
        ActionAssembler a;
        a.push({receiver, name}).op(testsupport::act::GetMember);
        return runForTop(a);
    }

    swf::as_value runForTop(const ActionAssembler& a)
    {
        m_env->set_stack_size(0);
        run(a);
        swf::as_value top;
        if (m_env->get_stack_size() > 0)
            top = m_env->top(0);
        m_env->set_stack_size(0);
        return top;
    }

    static std::string describe(const swf::as_value& v)
    {
        if (v.is_string())
            return std::string("\"") + v.to_string() + "\"";
        if (v.is_object() && v.to_object() && v.to_object()->is(15))
        {
            swf::as_object* array = v.to_object();
            const int n = static_cast<swf::as_array*>(array)->size();
            std::string text = "[";
            for (int i = 0; i < n; ++i)
            {
                swf::as_value element;
                array->get_member(swf::array_index_name(i), &element);
                text += (i ? "|" : "") + std::string(element.to_string());
            }
            return text + "]";
        }
        return v.to_string();
    }

private:
    static void pushArgs(ActionAssembler& a, const std::vector<ActionAssembler::Item>& args)
    {
        for (auto it = args.rbegin(); it != args.rend(); ++it)
            a.push({*it});
        a.push({static_cast<int>(args.size())});
    }
};

} // namespace astest
