// The font files of the SWF text tests. Test programs that want their own
// answers to the player's font-file lookup install testFontFile as the
// player's lookup (TestFontFileLookup, once per program); this table
// answers it. The
// table starts with the test sans (plain and italic: the regular file) and
// the test sans bold (and bold italic: the bold file); tests add names of
// their own (a file of garbage bytes, a built font) and clear them again.
#pragma once

#include "content/SystemFonts.h"

#include <string>

namespace testsupport
{

using content::kSansBoldFontFile;
using content::kSansFontFile;

//! The file for the name and style ("Test Sans" and its styles are there
//! from the start). An empty path makes the lookup fail.
void setTestFontFile(const std::string& name, bool bold, bool italic, const std::string& path);
//! Back to the starting table; the count of lookups to 0.
void resetTestFontFiles();
//! Lookups answered since the last reset.
int testFontFileLookups();
//! The lookup: the path into buffer (0 when the name has none, or the path
//! does not fit size bytes), 1 otherwise.
int testFontFile(const char* name, bool bold, bool italic, char* buffer, int size);

//! A static object of this type installs testFontFile as the player's
//! font-file lookup before the program's main runs.
struct TestFontFileLookup
{
    TestFontFileLookup();
};

} // namespace testsupport
