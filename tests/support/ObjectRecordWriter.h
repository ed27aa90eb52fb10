// The tests reach the content library's ObjectRecordWriter (tools/content/ObjectRecordWriter.h) by
// their own include path and namespace.
#pragma once

#include "content/ObjectRecordWriter.h"

namespace testsupport
{
using namespace content;
}
