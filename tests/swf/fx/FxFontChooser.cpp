// This program's own answer to the player's font-file lookup: the test
// table of tests/support/TestFontFiles (the test sans, and what tests add).
#include "support/TestFontFiles.h"

namespace
{
const testsupport::TestFontFileLookup installed;
} // namespace
