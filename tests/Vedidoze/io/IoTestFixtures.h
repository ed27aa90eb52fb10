// Fixtures for the file tests: the scratch folder each test runs in,
// archive readers over bytes in memory, and comparisons of the bytes read
// back.
#pragma once

#include "io/IReadFile.h"
#include "support/ScratchFolderTest.h"
#include "support/TempDir.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace iotest
{

using testsupport::ScratchFolderTest;

// The bytes left in a read file from its current position on.
template <class File>
std::string readRest(File* file)
{
    std::string out;
    char buf[4096];
    for (;;)
    {
        const int got = file->read(buf, sizeof(buf));
        if (got <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
}

// Compares byte strings without printing megabytes when they differ.
inline ::testing::AssertionResult sameBytes(const std::string& got, const std::string& want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    auto shown = [](const std::string& s) { return s.size() <= 40 ? '"' + s + '"' : std::to_string(s.size()) + " bytes"; };
    return ::testing::AssertionFailure() << "got " << shown(got) << ", want " << shown(want) << ", first difference at "
                                         << at;
}

// An archive reader over bytes held in memory, the archive file named
// fileName. The reader grabs the file, so the caller's reference is dropped
// at once.
template <class TReader>
TReader* archiveOver(std::string& bytes, const char* fileName, bool ignoreCase, bool ignorePaths)
{
    duz::io::IReadFile* file =
        duz::io::createMemoryReadFile(&bytes[0], static_cast<duz::s32>(bytes.size()), fileName, false);
    TReader* reader = new TReader(file, ignoreCase, ignorePaths);
    file->drop();
    return reader;
}

// The whole content of a member, or "<null>" when it does not open; the
// size the opened member claims must be what it delivers.
template <class TReader>
std::string contentOf(TReader* reader, const char* name)
{
    duz::io::IReadFile* file = reader->openFile(name);
    if (!file)
        return "<null>";
    std::string out = readRest(file);
    EXPECT_EQ(static_cast<duz::s32>(out.size()), file->getSize()) << name;
    file->drop();
    return out;
}

// A name looked up under the reader's case and path options, and the
// member content it must open.
struct LookupCase
{
    bool ignoreCase;
    bool ignorePaths;
    const char* name;
    const char* expected; // member content, or "<null>"
};

// Each case over a fresh reader of the archive bytes: the content the name
// opens, and whether findFile finds it.
template <class TReader, std::size_t N>
void expectLookups(std::string& bytes, const char* fileName, const LookupCase (&cases)[N])
{
    for (const LookupCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.ignoreCase ? " ignoring case" : " with case") +
                     (c.ignorePaths ? ", ignoring paths" : ", with paths"));
        TReader* reader = archiveOver<TReader>(bytes, fileName, c.ignoreCase, c.ignorePaths);
        EXPECT_EQ(contentOf(reader, c.name), c.expected);
        EXPECT_EQ(reader->findFile(c.name) != -1, std::string(c.expected) != "<null>");
        reader->drop();
    }
}

} // namespace iotest
