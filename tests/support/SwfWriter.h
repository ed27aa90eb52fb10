// The tests reach the content library's SwfWriter (tools/content/SwfWriter.h) by
// their own include path and namespace.
#pragma once

#include "content/SwfWriter.h"

namespace testsupport
{
using namespace content;
}
