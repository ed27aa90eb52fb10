// XML readers in each character width, walked node by node to the end with
// everything a node offers read (names, data, every attribute by index and
// by name, as text, integer and float), and the attribute container reading
// its block from a wide reader.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "core/DuzAlloc.h"
#include "io/CAttributes.h"
#include "io/CDuzXMLFileReadCallBack.h"
#include "io/IDuzXMLReader.h"

namespace rookfuzz
{

namespace
{

// Reads each character up to the terminator, so a bad pointer or an unterminated string from a
// reader is met as a real memory access. The sum wraps as unsigned arithmetic does and exists to
// make the reads count: "ab" gives 97 + 98 = 195. Null gives 0, as does an empty text.
template <class char_type>
unsigned touchXmlText(const char_type* text)
{
    unsigned sum = 0;
    if (text)
        for (const char_type* p = text; *p; ++p)
            sum += static_cast<unsigned>(*p);
    return sum;
}

// Drives one reader of any character width from its first node to the end. It neither owns nor
// releases the reader, since some callers must delete theirs and others drop it. A null reader
// gives 0, so callers may pass a failed creation straight in.
template <class char_type, class super_class>
unsigned walkXmlReader(duz::io::IDuzXMLReader<char_type, super_class>* reader)
{
    if (!reader)
        return 0;
    // Spelled out as single characters because a string literal has one fixed character type,
    // while this array converts to each width.
    static const char_type missingName[] = {'n', 'o', 'n', 'e', 0};
    unsigned sum = static_cast<unsigned>(reader->getSourceFormat()) + static_cast<unsigned>(reader->getParserFormat());
    while (reader->read())
    {
        sum += static_cast<unsigned>(reader->getNodeType());
        sum += touchXmlText(reader->getNodeName());
        sum += touchXmlText(reader->getNodeData());
        sum += reader->isEmptyElement() ? 1u : 0u;
        const duz::s32 count = reader->getAttributeCount();
        // Runs one index past each end of the valid range, so the bounds handling is exercised on
        // every node. With 2 attributes, i takes -1, 0, 1 and 2; with none, it still takes -1 and
        // 0.
        for (duz::s32 i = -1; i <= count; ++i)
        {
            const char_type* name = reader->getAttributeName(i);
            sum += touchXmlText(name);
            sum += touchXmlText(reader->getAttributeValue(i));
            sum += static_cast<unsigned>(reader->getAttributeValueAsInt(i));
            // Compared with zero instead of cast: converting a float outside the range of unsigned
            // is undefined, and the input can spell any number.
            sum += static_cast<unsigned>(reader->getAttributeValueAsFloat(i) != 0.0f);
            // The lookups by name need a real name, and an index out of range may have given null.
            if (name)
            {
                sum += touchXmlText(reader->getAttributeValue(name));
                sum += touchXmlText(reader->getAttributeValueSafe(name));
                sum += static_cast<unsigned>(reader->getAttributeValueAsInt(name));
                sum += static_cast<unsigned>(reader->getAttributeValueAsFloat(name) != 0.0f);
            }
        }
        // Asks for a name the node normally lacks, which takes the not-found path of both lookups.
        // The result is only read, so a node that does carry this name is fine too.
        sum += touchXmlText(reader->getAttributeValueSafe(missingName));
        sum += touchXmlText(reader->getAttributeValue(missingName));
    }
    return sum;
}

// Readers that their owner deletes, over a callback.
template <class char_type>
unsigned walkXmlOverCallBack(const std::uint8_t* data, std::size_t size,
                             duz::io::IDuzXMLReader<char_type, duz::io::IXMLBase>* (*create)(
                                 duz::io::IFileReadCallBack*))
{
    // Declaration order matters: the callback reads from the file and the reader from the
    // callback, so each must outlive the next one.
    FuzzMemoryFile file(data, size, "fuzz.xml");
    duz::io::CDuzXMLFileReadCallBack callback(file.get());
    duz::io::IDuzXMLReader<char_type, duz::io::IXMLBase>* reader = create(&callback);
    const unsigned sum = walkXmlReader(reader);
    // Deleted here, while the callback and the file still exist. Deleting null does nothing, which
    // covers a failed creation.
    delete reader;
    return sum;
}

} // namespace

int fuzzXmlUtf8(const std::uint8_t* data, std::size_t size)
{
    // Both 8-bit readers: the one over an engine file the engine's loaders
    // use, and the one over a callback.
    {
        // The block gives this reader a file of its own and ends both before the second walk,
        // which opens the same bytes again from the start.
        FuzzMemoryFile file(data, size, "fuzz.xml");
        duz::io::IXMLReaderUTF8* reader = duz::io::createIXMLReaderUTF8(file.get());
        walkXmlReader(reader);
        // This reader is reference counted, so it is released with drop(), unlike the callback
        // readers that are deleted.
        if (reader)
            reader->drop();
    }
    walkXmlOverCallBack<duz::c8>(data, size, duz::io::createDuzXMLReader);
    return 0;
}

int fuzzXmlUtf16(const std::uint8_t* data, std::size_t size)
{
    // The bytes go in as they come, with no conversion to 16-bit text first, so the reader's own
    // handling of the source format is exercised.
    walkXmlOverCallBack<duz::io::char16>(data, size, duz::io::createDuzXMLReaderUTF16);
    return 0;
}

int fuzzXmlUtf32(const std::uint8_t* data, std::size_t size)
{
    walkXmlOverCallBack<duz::io::char32>(data, size, duz::io::createDuzXMLReaderUTF32);
    return 0;
}

int fuzzXmlWide(const std::uint8_t* data, std::size_t size)
{
    FuzzMemoryFile file(data, size, "fuzz.xml");
    duz::io::IXMLReader* reader = duz::io::createIXMLReader(file.get());
    walkXmlReader(reader);
    if (reader)
        reader->drop();
    return 0;
}

int fuzzXmlAttributes(const std::uint8_t* data, std::size_t size)
{
    // Read from anywhere (the first block met), then every value read back
    // in each form, which runs the text conversions of every kind.
    FuzzMemoryFile file(data, size, "fuzz.xml");
    duz::io::IXMLReader* reader = duz::io::createIXMLReader(file.get());
    if (!reader)
        return 0;
    duz::io::CAttributes* attributes = DUZ_NEW duz::io::CAttributes();
    // Called without an element name; the second read below names the element instead, so both
    // ways of starting are covered.
    attributes->read(reader, false, nullptr);
    unsigned sum = 0;
    const duz::u32 count = attributes->getAttributeCount();
    for (duz::u32 i = 0; i < count; ++i)
    {
        const duz::s32 index = static_cast<duz::s32>(i);
        // Kept for the whole round, because findAttribute() at its end looks the same name up
        // again.
        const duz::c8* name = attributes->getAttributeName(index);
        sum += touchXmlText(name);
        sum += touchXmlText(attributes->getAttributeTypeString(index));
        // A string returned by value lives until the end of the full statement, so its characters
        // are still there while touchXmlText() walks them.
        sum += touchXmlText(attributes->getAttributeAsStringW(index).c_str());
        sum += touchXmlText(attributes->getAttributeAsString(index).c_str());
        sum += static_cast<unsigned>(attributes->getAttributeAsInt(index));
        sum += static_cast<unsigned>(attributes->getAttributeAsFloat(index) != 0.0f);
        sum += attributes->getAttributeAsBool(index) ? 1u : 0u;
        sum += static_cast<unsigned>(attributes->getAttributeAsColor(index).color);
        sum += static_cast<unsigned>(attributes->getAttributeAsVector3d(index).X != 0.0f);
        sum += static_cast<unsigned>(attributes->getAttributeAsRect(index).UpperLeftCorner.X);
        sum += static_cast<unsigned>(attributes->getAttributeAsMatrix(index)[0] != 0.0f);
        sum += touchXmlText(attributes->getAttributeAsEnumeration(index));
        sum += attributes->getAttributeAsArray(index).size();
        // Only a destination: its size is passed along as the limit for the copy, and its bytes
        // are not read afterwards because some may never have been written.
        duz::u8 binary[64];
        attributes->getAttributeAsBinaryData(index, binary, sizeof(binary));
        if (name)
            sum += static_cast<unsigned>(attributes->findAttribute(name));
    }
    // A second read from where the first one stopped.
    attributes->read(reader, true, L"attributes");
    attributes->drop();
    reader->drop();
    // Masking with 0 gives 0 for any sum, so the target returns 0 like its neighbours while the
    // sum still counts as used.
    return static_cast<int>(sum & 0);
}

} // namespace rookfuzz
