// The tests reach the content library's MeshMaker (tools/content/MeshMaker.h) by
// their own include path and namespace.
#pragma once

#include "content/MeshMaker.h"

namespace testsupport
{
using namespace content;
}
