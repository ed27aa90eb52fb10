// This program's own answer to the player's font-file lookup: the test
// table of tests/support/TestFontFiles (DejaVu Sans, and what tests add).
#include "support/TestFontFiles.h"
#include "text/glyph_provider.h"

int get_fontfile(const char* name, bool bold, bool italic, char* buffer, int size)
{
    return testsupport::testFontFile(name, bold, italic, buffer, size);
}
