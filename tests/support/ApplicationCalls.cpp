#include "support/ApplicationCalls.h"

#include <pdk_state.h>

namespace testsupport
{

namespace
{
std::vector<ApplicationCall>& record()
{
    static std::vector<ApplicationCall> calls;
    return calls;
}
} // namespace

void recordApplicationCall(const std::string& text)
{
    record().push_back(ApplicationCall{text, pdk::state().calls.size()});
}

const std::vector<ApplicationCall>& applicationCalls()
{
    return record();
}

std::vector<std::string> applicationCallTexts()
{
    std::vector<std::string> texts;
    for (const ApplicationCall& c : record())
        texts.push_back(c.text);
    return texts;
}

void resetApplicationCalls()
{
    record().clear();
}

} // namespace testsupport
