// Reads one large generated XML document with the engine's XML reader and,
// in the same run, with libexpat, and reports the engine reader's throughput
// as a ratio of libexpat's. Both walk every node and look at every attribute.
#include "io/CXMLReaderImpl.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace duz;
using namespace duz::io;

namespace
{

// A scene-like document of about 4 MB: nested elements with several
// attributes (some with entities), comments, text and empty elements.
const std::string& document()
{
    // Built once and shared, so generating the text is not repeated per iteration. Each pass adds
    // 6 elements and 10 attributes; with the root that makes 72001 elements and 120001 attributes.
    static const std::string doc = [] {
        std::string d = "<?xml version=\"1.0\"?>\n<scene name=\"generated\">\n";
        char line[512];
        for (int i = 0; i < 12000; ++i)
        {
            // The seven arguments fill the seven %d in order. A node takes well under 512
            // characters even with five-digit numbers; a longer template would be cut by snprintf
            // and break the markup.
            std::snprintf(line, sizeof(line),
                          "\t<node type=\"mesh\" id=\"%d\" name=\"node %d &amp; friends\" "
                          "position=\"%d.5, %d.25, -3.125\">\n"
                          "\t\t<!-- node number %d -->\n"
                          "\t\t<attributes>\n"
                          "\t\t\t<string name=\"Name\" value=\"object_%d\" />\n"
                          "\t\t\t<float name=\"Scale\" value=\"1.250000\" />\n"
                          "\t\t\t<bool name=\"Visible\" value=\"true\" />\n"
                          "\t\t</attributes>\n"
                          "\t\t<text>value &lt;%d&gt; of the node</text>\n"
                          "\t</node>\n",
                          i, i, i, i, i, i, i);
            d += line;
        }
        d += "</scene>\n";
        return d;
    }();
    return doc;
}

// The same document as UTF-32 little-endian with its mark, as the engine's
// writer makes its files.
const std::vector<unsigned char>& documentUtf32()
{
    static const std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b = {0xFF, 0xFE, 0x00, 0x00};
        for (char c : document())
        {
            // Each byte becomes one four-byte unit, low byte first: '<' turns into 3C 00 00 00.
            // This holds only while the document is pure ASCII, where a byte equals its code
            // point.
            b.push_back(static_cast<unsigned char>(c));
            b.insert(b.end(), {0, 0, 0});
        }
        return b;
    }();
    return bytes;
}

// Serves a caller's buffer as a file without owning it, so the buffer must outlive the reader. No
// read position is kept: every call copies from the start, which suits a reader that fetches the
// whole input in one call.
class MemoryCallBack : public IFileReadCallBack
{
public:
    MemoryCallBack(const void* data, s32 size) : Data(data), Size(size) {}
    s32 read(void* buffer, s32 sizeToRead) override
    {
        const s32 n = sizeToRead < Size ? sizeToRead : Size;
        std::memcpy(buffer, Data, static_cast<size_t>(n));
        return n;
    }
    s32 getSize() override { return Size; }

private:
    const void* Data;
    s32 Size;
};

// What a reader saw, for comparing the readers with each other. An elements value of -1 marks a
// failed expat parse.
struct Tally
{
    long elements = 0;
    long attributes = 0;
    long attributeChars = 0;
};

template <class char_type>
Tally readWithEngine(const void* data, size_t size)
{
    // Declared before the reader so that it is destroyed after it.
    MemoryCallBack callback(data, static_cast<s32>(size));
    CXMLReaderImpl<char_type, IXMLBase> reader(&callback, false);
    Tally t;
    while (reader.read())
    {
        // Other nodes are still parsed by read(), so their cost is timed, but only elements enter
        // the tally.
        if (reader.getNodeType() != EXNK_ELEMENT)
            continue;
        ++t.elements;
        const s32 count = reader.getAttributeCount();
        t.attributes += count;
        for (s32 i = 0; i < count; ++i)
        {
            const char_type* v = reader.getAttributeValue(i);
            // Counts units of char_type up to the terminator. The wide and 8-bit counts can be
            // equal because the document is ASCII; an entity such as &amp; must count as the one
            // character it stands for, as it does with expat.
            while (*v++)
                ++t.attributeChars;
        }
    }
    return t;
}

void XMLCALL expatStart(void* user, const XML_Char*, const XML_Char** atts)
{
    Tally* t = static_cast<Tally*>(user);
    ++t->elements;
    // Expat passes names and values alternately, ended by a null name, so i steps over pairs and
    // atts[i + 1] is the value.
    for (int i = 0; atts[i]; i += 2)
    {
        ++t->attributes;
        t->attributeChars += static_cast<long>(std::strlen(atts[i + 1]));
    }
}

// Does nothing, but being registered makes expat report end tags too, so that both readers go
// through every node.
void XMLCALL expatEnd(void*, const XML_Char*) {}

// The text is not null-terminated and may come in several pieces, so only the length can be relied
// on.
void XMLCALL expatText(void* user, const XML_Char*, int len)
{
    benchmark::DoNotOptimize(user);
    benchmark::DoNotOptimize(len);
}

Tally readWithExpat(const std::string& doc)
{
    Tally t;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &t);
    XML_SetElementHandler(parser, expatStart, expatEnd);
    XML_SetCharacterDataHandler(parser, expatText);
    // The final 1 says that this buffer is the whole document, so expat also reports an unfinished
    // one as an error.
    if (XML_Parse(parser, doc.data(), static_cast<int>(doc.size()), 1) != XML_STATUS_OK)
        t.elements = -1;
    XML_ParserFree(parser);
    return t;
}

// Both readers must see the same document before their times mean anything.
bool sameContent(benchmark::State& state, const Tally& t)
{
    // Expat's tally is the reference, parsed on the first call and reused after that.
    static const Tally reference = readWithExpat(document());
    if (t.elements != reference.elements || t.attributes != reference.attributes ||
        t.attributeChars != reference.attributeChars)
    {
        // SkipWithError does not leave the benchmark loop by itself, so the callers break when
        // this returns false.
        state.SkipWithError("readers disagree on the document");
        return false;
    }
    return true;
}

void BM_EngineReader8(benchmark::State& state)
{
    const std::string& doc = document();
    for (auto _ : state)
    {
        const Tally t = readWithEngine<c8>(doc.data(), doc.size());
        benchmark::DoNotOptimize(t.elements);
        if (!sameContent(state, t))
            break;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void BM_EngineReaderWideFromUtf32(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = documentUtf32();
    for (auto _ : state)
    {
        // The same text as in the 8-bit run, but four times the bytes plus the mark, read into
        // wchar_t strings.
        const Tally t = readWithEngine<wchar_t>(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(t.elements);
        if (!sameContent(state, t))
            break;
    }
    // Counted in characters of the document, so that it compares with the
    // 8-bit runs.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document().size()));
}

// This name is also the key that the reporter looks up, so the two must change together.
void BM_Expat(benchmark::State& state)
{
    const std::string& doc = document();
    for (auto _ : state)
    {
        const Tally t = readWithExpat(doc);
        benchmark::DoNotOptimize(t.elements);
        if (!sameContent(state, t))
            break;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

// All three use the same time unit, which lets the reporter divide their times directly.
BENCHMARK(BM_EngineReader8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineReaderWideFromUtf32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond);

// Prints the usual table, then each engine run's throughput relative to
// libexpat's on the same document (above 1: faster than libexpat).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Plain output, readable in logs.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& r : reports)
        {
            // A run that failed has no meaningful time and must not enter a ratio.
            if (r.error_occurred)
                continue;
            // With repetitions, the single runs are reported before the aggregates, so the mean
            // overwrites the last repetition's time. Without this test a median or standard
            // deviation would replace it.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "mean")
                continue;
            std::string name = r.run_name.function_name;
            Times[name] = r.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto expat = Times.find("BM_Expat");
        // Without a time for libexpat, for example when a filter leaves it out or its run failed,
        // there is nothing to compare with.
        if (expat == Times.end())
            return;
        // Because the document is the same, the throughput ratio is the inverse ratio of times: 20
        // ms for libexpat and 10 ms for the engine print 2.00. The test for a positive time avoids
        // dividing by zero.
        for (const auto& entry : Times)
            if (entry.first != "BM_Expat" && entry.second > 0)
                std::printf("throughput ratio %s / BM_Expat: %.2f\n", entry.first.c_str(),
                            expat->second / entry.second);
    }

private:
    std::map<std::string, double> Times;
};

} // namespace

int main(int argc, char** argv)
{
    // Initialize removes the flags it knows from argv, so it must run before the check that
    // rejects whatever is left.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
