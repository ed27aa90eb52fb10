// The tests reach the content library's CitySceneBuilder (tools/content/CitySceneBuilder.h) by
// their own include path and namespace.
#pragma once

#include "content/CitySceneBuilder.h"

namespace testsupport
{
using namespace content;
}
