// The tests reach the content library's OggWriter (tools/content/OggWriter.h) by
// their own include path and namespace.
#pragma once

#include "content/OggWriter.h"

namespace testsupport
{
using namespace content;
}
