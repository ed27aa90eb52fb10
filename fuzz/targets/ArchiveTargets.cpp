// ZIP and PAK archives: the member table is read at once, then every member
// is opened by index and by name and read whole, and pairs of members are
// read in turns in small pieces with seeks in between, as a loader reading
// two members at once would.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "io/CPakReader.h"
#include "io/CZipReader.h"

namespace rookfuzz
{

namespace
{

unsigned readArchiveMemberWhole(duz::io::IReadFile* member)
{
    if (!member)
        return 0;
    unsigned sum = static_cast<unsigned>(member->getSize());
    char buffer[4096];
    for (;;)
    {
        const duz::s32 got = member->read(buffer, sizeof(buffer));
        if (got <= 0)
            break;
        sum += fuzzTouchBytes(buffer, static_cast<std::size_t>(got));
    }
    member->drop();
    return sum;
}

unsigned readArchiveMembersInTurns(duz::io::IReadFile* a, duz::io::IReadFile* b)
{
    unsigned sum = 0;
    if (a && b)
    {
        char buffer[7];
        for (int step = 0; step < 64; ++step)
        {
            duz::io::IReadFile* f = (step & 1) ? b : a;
            const duz::s32 got = f->read(buffer, sizeof(buffer));
            if (got > 0)
                sum += fuzzTouchBytes(buffer, static_cast<std::size_t>(got));
            if (step % 5 == 4)
                f->seek(-3, true);
            if (step == 40)
                f->seek(f->getSize());
        }
    }
    if (a)
        a->drop();
    if (b)
        b->drop();
    return sum;
}

template <class TReader>
unsigned walkArchive(const std::uint8_t* data, std::size_t size, const char* name, bool ignoreCase,
                     bool ignorePaths)
{
    FuzzMemoryFile file(data, size, name);
    TReader* reader = new TReader(file.get(), ignoreCase, ignorePaths);
    unsigned sum = 0;
    const duz::s32 count = reader->getFileCount();
    for (duz::s32 i = 0; i < count; ++i)
    {
        sum += readArchiveMemberWhole(reader->openFile(i));
        const auto* info = reader->getFileInfo(i);
        if (info)
        {
            sum += static_cast<unsigned>(reader->findFile(info->simpleFileName.c_str()));
            sum += readArchiveMemberWhole(reader->openFile(info->simpleFileName.c_str()));
        }
    }
    // Each member with the next one, and the first with itself.
    for (duz::s32 i = 0; i < count; ++i)
        sum += readArchiveMembersInTurns(reader->openFile(i), reader->openFile((i + 1) % count));
    sum += static_cast<unsigned>(reader->findFile("no such member"));
    reader->drop();
    return sum;
}

} // namespace

int fuzzZipArchive(const std::uint8_t* data, std::size_t size)
{
    // The two name modes take different paths through the name handling.
    walkArchive<duz::io::CZipReader>(data, size, "fuzz.zip", true, true);
    walkArchive<duz::io::CZipReader>(data, size, "fuzz.zip", false, false);
    return 0;
}

int fuzzPakArchive(const std::uint8_t* data, std::size_t size)
{
    walkArchive<duz::io::CPakReader>(data, size, "fuzz.pak", true, true);
    walkArchive<duz::io::CPakReader>(data, size, "fuzz.pak", false, false);
    return 0;
}

} // namespace rookfuzz
