// The tests reach the content library's HudBankBuilder (tools/content/HudBankBuilder.h) by
// their own include path and namespace.
#pragma once

#include "content/HudBankBuilder.h"

namespace testsupport
{
using namespace content;
}
