// The tests reach the content library's NavMeshBuilder (tools/content/NavMeshBuilder.h) by
// their own include path and namespace.
#pragma once

#include "content/NavMeshBuilder.h"

namespace testsupport
{
using namespace content;
}
