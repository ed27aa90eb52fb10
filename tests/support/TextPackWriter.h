// The tests reach the content library's TextPackWriter (tools/content/TextPackWriter.h) by
// their own include path and namespace.
#pragma once

#include "content/TextPackWriter.h"

namespace testsupport
{
using namespace content;
}
