/*
 * Answers font-file lookups in tests from a table in memory that maps a name and style to a path.
 * The static lookup object hands testFontFile to the player; tests then change the table and read
 * the count of lookups. Table and count are shared by the whole program, so a change lasts until
 * the reset.
 */
#include "support/TestFontFiles.h"

#include "text/glyph_provider.h"

#include <cstring>
#include <map>

namespace testsupport
{

namespace
{

std::string fontFileKey(const std::string& name, bool bold, bool italic)
{
    // Bold italic "Test Sans" gives "Test Sans|BI", the regular style "Test Sans|".
    return name + (bold ? "|B" : "|") + (italic ? "I" : "");
}

std::map<std::string, std::string> startingFontFiles()
{
    std::map<std::string, std::string> files;
    files[fontFileKey("Test Sans", false, false)] = kSansFontFile;
    files[fontFileKey("Test Sans", false, true)] = kSansFontFile;
    files[fontFileKey("Test Sans", true, false)] = kSansBoldFontFile;
    files[fontFileKey("Test Sans", true, true)] = kSansBoldFontFile;
    return files;
}

std::map<std::string, std::string>& fontFiles()
{
    // Built at first use, so it is ready even for calls made while other static objects are
    // constructed.
    static std::map<std::string, std::string> files = startingFontFiles();
    return files;
}

int& fontFileLookups()
{
    static int n = 0;
    return n;
}

} // namespace

void setTestFontFile(const std::string& name, bool bold, bool italic, const std::string& path)
{
    fontFiles()[fontFileKey(name, bold, italic)] = path;
}

void resetTestFontFiles()
{
    fontFiles() = startingFontFiles();
    fontFileLookups() = 0;
}

int testFontFileLookups()
{
    return fontFileLookups();
}

int testFontFile(const char* name, bool bold, bool italic, char* buffer, int size)
{
    // Counted before the checks, so failed lookups count too.
    ++fontFileLookups();
    if (!name || !buffer || size <= 0)
        return 0;
    const auto it = fontFiles().find(fontFileKey(name, bold, italic));
    // The terminator needs room as well: a path of 10 characters needs a size of at least 11.
    if (it == fontFiles().end() || it->second.empty() || it->second.size() + 1 > static_cast<std::size_t>(size))
        return 0;
    std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
    return 1;
}

TestFontFileLookup::TestFontFileLookup()
{
    swf::set_fontfile_lookup(&testFontFile);
}

} // namespace testsupport
