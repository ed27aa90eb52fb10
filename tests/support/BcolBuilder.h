// The tests reach the content library's BcolBuilder (tools/content/BcolBuilder.h) by
// their own include path and namespace.
#pragma once

#include "content/BcolBuilder.h"

namespace testsupport
{
using namespace content;
}
