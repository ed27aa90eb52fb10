// The tests reach the content library's ByteWriter (tools/content/ByteWriter.h) by
// their own include path and namespace.
#pragma once

#include "content/ByteWriter.h"

namespace testsupport
{
using namespace content;
}
