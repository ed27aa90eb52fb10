// The tests reach the content library's TexFileBuilder (tools/content/TexFileBuilder.h) by
// their own include path and namespace.
#pragma once

#include "content/TexFileBuilder.h"

namespace testsupport
{
using namespace content;
}
