// The tests reach the content library's MissionTableBuilder (tools/content/MissionTableBuilder.h) by
// their own include path and namespace.
#pragma once

#include "content/MissionTableBuilder.h"

namespace testsupport
{
using namespace content;
}
