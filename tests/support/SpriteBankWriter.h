// The tests reach the content library's SpriteBankWriter (tools/content/SpriteBankWriter.h) by
// their own include path and namespace.
#pragma once

#include "content/SpriteBankWriter.h"

namespace testsupport
{
using namespace content;
}
