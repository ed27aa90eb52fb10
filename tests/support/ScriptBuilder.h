// The tests reach the content library's ScriptBuilder (tools/content/ScriptBuilder.h) by
// their own include path and namespace.
#pragma once

#include "content/ScriptBuilder.h"

namespace testsupport
{
using namespace content;
}
