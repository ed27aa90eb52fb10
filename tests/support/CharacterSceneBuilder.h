// The tests reach the content library's CharacterSceneBuilder (tools/content/CharacterSceneBuilder.h) by
// their own include path and namespace.
#pragma once

#include "content/CharacterSceneBuilder.h"

namespace testsupport
{
using namespace content;
}
