// Helpers of the XML tests: byte sources and sinks in memory, encoders that
// turn code points into the byte layouts a reader recognises, and a printer
// that turns a reader's node sequence into comparable text.
#pragma once

#include "core/duzTypes.h"
#include "io/CXMLReaderImpl.h"
#include "io/IWriteFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace xmltest
{

using duz::s32;
using duz::u32;

typedef std::vector<unsigned char> Bytes;

// A byte source over memory whose reported size and delivered byte count can
// lie, and which counts its own destruction.
class MemoryCallBack : public duz::io::IFileReadCallBack
{
public:
    explicit MemoryCallBack(Bytes bytes, int* destroyed = nullptr)
        : Data(std::move(bytes)), ReportedSize(static_cast<s32>(Data.size())), Destroyed(destroyed)
    {
    }
    ~MemoryCallBack() override
    {
        if (Destroyed)
            ++*Destroyed;
    }

    s32 read(void* buffer, s32 sizeToRead) override
    {
        ++Reads;
        s32 n = sizeToRead;
        if (n > static_cast<s32>(Data.size()))
            n = static_cast<s32>(Data.size());
        if (DeliverAtMost >= 0 && n > DeliverAtMost)
            n = DeliverAtMost;
        if (n > 0)
            std::memcpy(buffer, Data.data(), static_cast<size_t>(n));
        return n;
    }
    s32 getSize() override { return ReportedSize; }

    Bytes Data;
    s32 ReportedSize;
    s32 DeliverAtMost = -1;
    int Reads = 0;
    int* Destroyed;
};

// A write file that keeps every byte written to it; it can be told to take
// nothing in one write call (numbered from 0), as a file whose disk is
// briefly full.
class MemoryWriteFile : public duz::io::IWriteFile
{
public:
    s32 write(const void* buffer, u32 sizeToWrite) override
    {
        if (Writes++ == RefusedWrite)
            return 0;
        const unsigned char* p = static_cast<const unsigned char*>(buffer);
        Data.insert(Data.end(), p, p + sizeToWrite);
        return static_cast<s32>(sizeToWrite);
    }
    bool seek(s32, bool) override { return false; }
    s32 getPos() const override { return static_cast<s32>(Data.size()); }
    const duz::c8* getFileName() const override { return "memory"; }

    // The bytes read back as 32-bit little-endian units.
    std::u32string units() const
    {
        std::u32string out;
        for (size_t i = 0; i + 3 < Data.size(); i += 4)
            out.push_back(static_cast<char32_t>(Data[i] | Data[i + 1] << 8 | Data[i + 2] << 16 |
                                                static_cast<u32>(Data[i + 3]) << 24));
        return out;
    }

    Bytes Data;
    int Writes = 0;
    int RefusedWrite = -1;
};

enum class Layout
{
    Bytes8,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE
};

// Code points laid out one unit each (no surrogates, nothing decoded), with
// the byte-order mark of the layout; 8-bit layouts keep each low byte.
inline Bytes encode(const std::u32string& text, Layout layout)
{
    Bytes out;
    auto put16 = [&](u32 v, bool big) {
        if (big)
        {
            out.push_back(static_cast<unsigned char>(v >> 8));
            out.push_back(static_cast<unsigned char>(v));
        }
        else
        {
            out.push_back(static_cast<unsigned char>(v));
            out.push_back(static_cast<unsigned char>(v >> 8));
        }
    };
    auto put32 = [&](u32 v, bool big) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(v >> (big ? 24 - 8 * i : 8 * i)));
    };
    switch (layout)
    {
    case Layout::Bytes8:
        for (char32_t c : text)
            out.push_back(static_cast<unsigned char>(c));
        break;
    case Layout::Utf16LE:
    case Layout::Utf16BE:
        put16(0xFEFF, layout == Layout::Utf16BE);
        for (char32_t c : text)
            put16(static_cast<u32>(c), layout == Layout::Utf16BE);
        break;
    case Layout::Utf32LE:
    case Layout::Utf32BE:
        put32(0xFEFF, layout == Layout::Utf32BE);
        for (char32_t c : text)
            put32(static_cast<u32>(c), layout == Layout::Utf32BE);
        break;
    }
    return out;
}

inline std::u32string widen(const std::string& ascii)
{
    return std::u32string(ascii.begin(), ascii.end());
}

// Characters of a reader as 32-bit values (each element zero-extended from
// its own width, so a signed 8-bit 0xE9 reads 0xE9 here).
template <class char_type>
std::u32string units(const char_type* text)
{
    std::u32string out;
    if (!text)
        return out;
    for (; *text; ++text)
    {
        u32 v = static_cast<u32>(*text);
        if (sizeof(char_type) == 1)
            v &= 0xFF;
        else if (sizeof(char_type) == 2)
            v &= 0xFFFF;
        out.push_back(static_cast<char32_t>(v));
    }
    return out;
}

template <class char_type>
std::string ascii(const char_type* text)
{
    std::string out;
    for (char32_t c : units(text))
        out.push_back(static_cast<char>(c));
    return out;
}

// One line per node: "E:name[a=1,b=2]" (start tag, "E/" when written empty),
// "/:name" (end), "T:text", "C:text" (comment), "D:text" (CDATA), "U"
// (unknown); the attribute list is printed for start tags only.
template <class char_type, class super_class>
std::vector<std::string> nodes(duz::io::IDuzXMLReader<char_type, super_class>& reader, int limit = 100)
{
    std::vector<std::string> out;
    while (limit-- > 0 && reader.read())
    {
        std::string line;
        switch (reader.getNodeType())
        {
        case duz::io::EXNK_ELEMENT:
        {
            line = reader.isEmptyElement() ? "E/:" : "E:";
            line += ascii(reader.getNodeName());
            if (reader.getAttributeCount())
            {
                line += "[";
                for (s32 i = 0; i < reader.getAttributeCount(); ++i)
                {
                    if (i)
                        line += ",";
                    line += ascii(reader.getAttributeName(i)) + "=" + ascii(reader.getAttributeValue(i));
                }
                line += "]";
            }
            break;
        }
        case duz::io::EXNK_ELEMENT_END:
            line = "/:" + ascii(reader.getNodeName());
            break;
        case duz::io::EXNK_TEXT:
            line = "T:" + ascii(reader.getNodeData());
            break;
        case duz::io::EXNK_COMMENT:
            line = "C:" + ascii(reader.getNodeData());
            break;
        case duz::io::EXNK_CDATA:
            line = "D:" + ascii(reader.getNodeData());
            break;
        case duz::io::EXNK_UNKNOWN:
            line = "U";
            break;
        default:
            line = "?";
        }
        out.push_back(line);
    }
    return out;
}

// A reader of the given instance over the bytes (the callback is deleted by
// the reader once the text is loaded).
template <class char_type, class super_class = duz::io::IXMLBase>
duz::io::CXMLReaderImpl<char_type, super_class>* readerOver(const Bytes& bytes)
{
    return new duz::io::CXMLReaderImpl<char_type, super_class>(new MemoryCallBack(bytes), true);
}

} // namespace xmltest
