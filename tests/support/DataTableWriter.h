// The tests reach the content library's DataTableWriter (tools/content/DataTableWriter.h) by
// their own include path and namespace.
#pragma once

#include "content/DataTableWriter.h"

namespace testsupport
{
using namespace content;
}
