// The tests reach the content library's CarSceneBuilder (tools/content/CarSceneBuilder.h) by
// their own include path and namespace.
#pragma once

#include "content/CarSceneBuilder.h"

namespace testsupport
{
using namespace content;
}
