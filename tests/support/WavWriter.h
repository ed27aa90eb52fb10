// The tests reach the content library's WavWriter (tools/content/WavWriter.h) by
// their own include path and namespace.
#pragma once

#include "content/WavWriter.h"

namespace testsupport
{
using namespace content;
}
