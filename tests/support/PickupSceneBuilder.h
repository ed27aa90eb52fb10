// The tests reach the content library's PickupSceneBuilder (tools/content/PickupSceneBuilder.h) by
// their own include path and namespace.
#pragma once

#include "content/PickupSceneBuilder.h"

namespace testsupport
{
using namespace content;
}
