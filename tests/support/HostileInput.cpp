/*
 * Feeds a loader many broken versions of one file and judges each result. checkHostileInput()
 * first cuts the bytes at rising lengths, then makes damaged copies from a seeded generator. Each
 * variant goes through hostileLoadOnce(), which passes a returned mesh to meshIsWhole() and
 * otherwise counts the log lines about the refusal. The first bad variant ends the run, and its
 * message says which prefix or copy it was.
 */
#include "support/HostileInput.h"

#include "core/DuzAlloc.h"
#include "io/IReadFile.h"
#include "scene/IAnimatedMesh.h"
#include "scene/IMeshBuffer.h"
#include "scene/IMeshLoader.h"
#include "support/CapturingLogger.h"

#include <cstring>
#include <random>

namespace testsupport
{

using namespace duz;

::testing::AssertionResult meshIsWhole(scene::IAnimatedMesh* mesh)
{
    if (!mesh)
        return ::testing::AssertionFailure() << "no mesh";
    // A mesh without frames, or with empty buffers, passes: there is no index that could be out of
    // range.
    for (u32 f = 0; f < mesh->getFrameCount(); ++f)
    {
        scene::IMesh* frame = mesh->getMesh(static_cast<s32>(f));
        if (!frame)
            return ::testing::AssertionFailure() << "frame " << f << " is null";
        for (u32 b = 0; b < frame->getMeshBufferCount(); ++b)
        {
            const scene::IMeshBuffer* buffer = frame->getMeshBuffer(b);
            if (!buffer)
                return ::testing::AssertionFailure() << "frame " << f << " buffer " << b << " is null";
            const u32 vertices = buffer->getVertexCount();
            for (u32 k = 0; k < buffer->getIndexCount(); ++k)
            {
                // The index type decides how the raw index memory is read; both widths end up as
                // u32 for one comparison.
                const u32 index = buffer->getIndexType() == video::EIT_32BIT
                                      ? static_cast<const u32*>(buffer->getIndices())[k]
                                      : static_cast<const u16*>(buffer->getIndices())[k];
                // An index equal to the count already fails: with 24 vertices the highest valid
                // index is 23.
                if (index >= vertices)
                    return ::testing::AssertionFailure() << "frame " << f << " buffer " << b << " index " << k
                                                         << " is " << index << " of " << vertices << " vertices";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

namespace
{

// One load of one variant; the message says what went wrong with it.
::testing::AssertionResult hostileLoadOnce(const std::function<scene::IAnimatedMesh*(io::IReadFile*)>& load,
                                           const std::vector<std::uint8_t>& bytes, const std::string& fileName,
                                           int lowestFailureLevel)
{
    // A new logger for every load keeps the lines of earlier variants out of this one's count.
    CapturingLogger log;
    // The extra byte keeps the block from being empty for the prefix of length 0; the size given
    // to the file leaves it out.
    u8* copy = DUZ_NEW u8[bytes.size() + 1];
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    io::IReadFile* file = io::createMemoryReadFile(copy, static_cast<s32>(bytes.size()), fileName.c_str(), true);
    scene::IAnimatedMesh* mesh = load(file);
    // Dropped before the mesh is examined, so the check looks at the mesh after our reference to
    // its file is gone.
    file->drop();

    if (mesh)
    {
        ::testing::AssertionResult whole = meshIsWhole(mesh);
        mesh->drop();
        return whole;
    }

    // Only a null result gets here. Exactly one line must count: none means a silent refusal, two
    // or more a repeated report. ELL_NONE is ruled out by name, since the level test sets only a
    // lower bound.
    std::size_t errors = 0;
    for (const CapturingLogger::Line& line : log.lines())
        if (static_cast<int>(line.level) >= lowestFailureLevel && line.level != ELL_NONE &&
            line.text.find(fileName) != std::string::npos)
            ++errors;
    if (errors != 1)
        return ::testing::AssertionFailure() << "null with " << errors << " error lines naming the file";
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult checkHostileInput(const std::function<scene::IAnimatedMesh*(io::IReadFile*)>& load,
                                             const std::vector<std::uint8_t>& bytes, const std::string& fileName,
                                             const HostileInputOptions& options)
{
    // Every prefix (the whole file excluded) while they are short, then
    // a spread of longer ones.
    for (std::size_t length = 0; length < bytes.size();)
    {
        std::vector<std::uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        ::testing::AssertionResult r = hostileLoadOnce(load, prefix, fileName, options.lowestFailureLevel);
        if (!r)
            return ::testing::AssertionFailure() << "prefix of " << length << " bytes: " << r.message();
        // Past the limit the step grows with the file: 100000 bytes give steps of 1 + 195 = 196.
        // The leading 1 keeps the loop moving when the file is shorter than 512 bytes.
        length += length < options.everyPrefixUpTo ? 1 : 1 + bytes.size() / 512;
    }

    // One generator runs through all the copies, so an added or removed draw changes the damage of
    // every later copy. With empty input neither loop runs, and the check succeeds without a load.
    std::mt19937 random(options.seed);
    for (int copy = 0; copy < options.damagedCopies && !bytes.empty(); ++copy)
    {
        std::vector<std::uint8_t> damaged = bytes;
        // The kinds take turns: random bytes, single flipped bits, runs of four equal bytes. A
        // copy may by chance end up equal to the original; that does no harm, as a whole mesh also
        // passes.
        const int kind = copy % 3;
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int c = 0; c < changes; ++c)
        {
            const std::size_t at = random() % damaged.size();
            if (kind == 0)
                damaged[at] = static_cast<std::uint8_t>(random());
            else if (kind == 1)
                damaged[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
            else
            {
                // Four bytes of a lying length or count: huge, negative or zero.
                static const std::uint8_t patterns[3] = {0xFF, 0x7F, 0x00};
                // As a 32-bit value, four bytes of 0xFF read as -1 or 4294967295, and four of 0x7F
                // as 2139062143.
                const std::uint8_t p = patterns[random() % 3];
                // A run that starts in the last three bytes is cut off at the end, so the file's
                // length never changes.
                for (std::size_t k = at; k < at + 4 && k < damaged.size(); ++k)
                    damaged[k] = p;
            }
        }
        ::testing::AssertionResult r = hostileLoadOnce(load, damaged, fileName, options.lowestFailureLevel);
        if (!r)
            return ::testing::AssertionFailure() << "damaged copy " << copy << ": " << r.message();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult checkHostileInput(scene::IMeshLoader& loader, const std::vector<std::uint8_t>& bytes,
                                             const std::string& fileName, const HostileInputOptions& options)
{
    return checkHostileInput([&loader](io::IReadFile* file) { return loader.createMesh(file); }, bytes, fileName,
                             options);
}

} // namespace testsupport
