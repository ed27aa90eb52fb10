// The tests reach the content library's ActionAssembler (tools/content/ActionAssembler.h) by
// their own include path and namespace.
#pragma once

#include "content/ActionAssembler.h"

namespace testsupport
{
using namespace content;
}
