// The engine's XML pull parser. It loads the whole source through a read
// callback at construction, recognises the source's encoding by its
// byte-order mark, brings the text into its own character type and then
// hands out one node after another. It does not validate, knows no document
// types and no namespaces, replaces only the five named entities, and reports
// every element as a start node followed by an end node.
#pragma once

#include "core/DuzAlloc.h"
#include "core/array.h"
#include "core/fast_atof.h"
#include "core/string.h"
#include "io/IDuzXMLReader.h"

#include <climits>
#include <cstddef>
#include <cstring>

namespace duz
{
namespace io
{

template <class char_type, class super_class>
class CXMLReaderImpl : public IDuzXMLReader<char_type, super_class>
{
public:
    // Loads the whole text from the callback (nothing without one) and
    // deletes the callback afterwards when asked to.
    explicit CXMLReaderImpl(IFileReadCallBack* callback, bool deleteCallBack = true)
    {
        if (callback)
        {
            ParserFormat = parserFormatOfWidth();
            readFile(callback);
            if (deleteCallBack)
                delete callback;
        }
        createSpecialCharacterList();
        P = TextBegin;
    }

    ~CXMLReaderImpl() override
    {
        DuzFree(TextData);
    }

    bool read() override
    {
        // The end of an element written empty comes out of the flag alone.
        if (IsEmptyElement)
        {
            CurrentNodeType = EXNK_ELEMENT_END;
            IsEmptyElement = false;
            Attributes.clear();
            return true;
        }

        if (P && static_cast<u32>(P - TextBegin) < static_cast<u32>(TextSize - 1) && *P != 0)
            return parseCurrentNode();
        return false;
    }

    E_XML_NODE_KIND getNodeType() const override { return CurrentNodeType; }

    s32 getAttributeCount() const override { return static_cast<s32>(Attributes.size()); }

    const char_type* getAttributeName(s32 idx) const override
    {
        if (static_cast<u32>(idx) >= Attributes.size())
            return nullptr;
        return Attributes[static_cast<u32>(idx)].Name.c_str();
    }

    const char_type* getAttributeValue(s32 idx) const override
    {
        if (static_cast<u32>(idx) >= Attributes.size())
            return nullptr;
        return Attributes[static_cast<u32>(idx)].Value.c_str();
    }

    const char_type* getAttributeValue(const char_type* name) const override
    {
        const SAttribute* attr = getAttributeByName(name);
        return attr ? attr->Value.c_str() : nullptr;
    }

    const char_type* getAttributeValueSafe(const char_type* name) const override
    {
        const SAttribute* attr = getAttributeByName(name);
        return attr ? attr->Value.c_str() : EmptyString.c_str();
    }

    s32 getAttributeValueAsInt(const char_type* name) const override
    {
        return toInt(this->getAttributeValueAsFloat(name));
    }

    s32 getAttributeValueAsInt(s32 idx) const override
    {
        return toInt(this->getAttributeValueAsFloat(idx));
    }

    f32 getAttributeValueAsFloat(const char_type* name) const override
    {
        const SAttribute* attr = getAttributeByName(name);
        return attr ? toFloat(attr->Value.c_str()) : 0.f;
    }

    f32 getAttributeValueAsFloat(s32 idx) const override
    {
        const char_type* value = this->getAttributeValue(idx);
        return value ? toFloat(value) : 0.f;
    }

    const char_type* getNodeName() const override { return NodeName.c_str(); }
    const char_type* getNodeData() const override { return NodeName.c_str(); }

    bool isEmptyElement() const override { return IsEmptyElement; }

    E_XML_TEXT_ENCODING getSourceFormat() const override { return SourceFormat; }
    E_XML_TEXT_ENCODING getParserFormat() const override { return ParserFormat; }

private:
    typedef core::string<char_type> string_type;

    struct SAttribute
    {
        string_type Name;
        string_type Value;
    };

    // Zero bytes added after the loaded data. Eight (not four) so that a 16-
    // or 32-bit source whose byte length is not a whole number of units
    // still ends with at least one whole zero unit.
    static const u32 Padding = 8;

    static bool isWhiteSpace(char_type c)
    {
        return c == char_type(' ') || c == char_type('\t') || c == char_type('\n') || c == char_type('\r');
    }

    static E_XML_TEXT_ENCODING parserFormatOfWidth()
    {
        if (sizeof(char_type) == 1)
            return EXTE_UTF8;
        if (sizeof(char_type) == 2)
            return EXTE_UTF16_LE;
        return EXTE_UTF32_LE;
    }

    static s32 toInt(f32 f)
    {
        // Truncation toward zero; values no int can hold are clamped rather
        // than converted with undefined results.
        if (!(f == f))
            return 0;
        if (f >= 2147483648.f)
            return INT_MAX;
        if (f <= -2147483648.f)
            return INT_MIN;
        return static_cast<s32>(f);
    }

    // The value narrowed to 8 bits per character, read as a number.
    static f32 toFloat(const char_type* value)
    {
        u32 len = 0;
        while (value[len])
            ++len;
        const core::string<c8> narrow(value, len);
        return core::fast_atof(narrow.c_str());
    }

    const SAttribute* getAttributeByName(const char_type* name) const
    {
        if (!name)
            return nullptr;
        for (u32 i = 0; i < Attributes.size(); ++i)
            if (Attributes[i].Name == name)
                return &Attributes[i];
        return nullptr;
    }

    // Each entry is the replacement character followed by the entity's name
    // and semicolon, so an entry is as long as the entity in the document.
    void createSpecialCharacterList()
    {
        SpecialCharacters.push_back(string_type("&amp;"));
        SpecialCharacters.push_back(string_type("<lt;"));
        SpecialCharacters.push_back(string_type(">gt;"));
        SpecialCharacters.push_back(string_type("\"quot;"));
        SpecialCharacters.push_back(string_type("'apos;"));
    }

    // ---- loading ----

    static u32 unitWidth(E_XML_TEXT_ENCODING format)
    {
        switch (format)
        {
        case EXTE_UTF16_BE:
        case EXTE_UTF16_LE:
            return 2;
        case EXTE_UTF32_BE:
        case EXTE_UTF32_LE:
            return 4;
        default:
            return 1;
        }
    }

    static bool isLittleClass(E_XML_TEXT_ENCODING format)
    {
        return format != EXTE_UTF16_BE && format != EXTE_UTF32_BE;
    }

    // One source unit as a 32-bit value: 8-bit units widen as signed bytes,
    // wider ones are zero-extended.
    static u32 sourceUnit(const u8* p, u32 width)
    {
        if (width == 1)
            return static_cast<u32>(static_cast<s32>(static_cast<s8>(p[0])));
        if (width == 2)
        {
            u16 v;
            std::memcpy(&v, p, 2);
            return v;
        }
        u32 v;
        std::memcpy(&v, p, 4);
        return v;
    }

    void readFile(IFileReadCallBack* callback)
    {
        const s32 size = callback->getSize();
        if (size < 0)
            return;

        const u32 blockBytes = static_cast<u32>(size) + Padding;
        u8* data = static_cast<u8*>(DuzAlloc(blockBytes, MEM_HINT_DEFAULT));
        if (!data)
            return;

        const s32 got = size ? callback->read(data, size) : 0;
        if (got <= 0)
        {
            DuzFree(data);
            return;
        }
        // A short read leaves the rest as zeros; a source that claims more
        // than was asked for is held to the size.
        const u32 filled = got > size ? static_cast<u32>(size) : static_cast<u32>(got);
        std::memset(data + filled, 0, blockBytes - filled);

        u32 markBytes = 0;
        if (data[0] == 0x00 && data[1] == 0x00 && data[2] == 0xFE && data[3] == 0xFF)
        {
            SourceFormat = EXTE_UTF32_BE;
            markBytes = 4;
        }
        else if (data[0] == 0xFF && data[1] == 0xFE && data[2] == 0x00 && data[3] == 0x00)
        {
            SourceFormat = EXTE_UTF32_LE;
            markBytes = 4;
        }
        else if (data[0] == 0xFE && data[1] == 0xFF)
        {
            SourceFormat = EXTE_UTF16_BE;
            markBytes = 2;
        }
        else if (data[0] == 0xFF && data[1] == 0xFE)
        {
            SourceFormat = EXTE_UTF16_LE;
            markBytes = 2;
        }
        else
        {
            SourceFormat = EXTE_ASCII;
        }

        const u32 width = unitWidth(SourceFormat);
        u8* units = data + markBytes;
        const u32 unitCount = (blockBytes - markBytes) / width;
        // The length is a signed count; the few padding units past it of a
        // source near 2 GiB are never reached by the parser anyway.
        const s32 textSize = unitCount > static_cast<u32>(INT_MAX) ? INT_MAX : static_cast<s32>(unitCount);

        if (!isLittleClass(SourceFormat))
            swapUnits(units, unitCount, width);

        if (width == sizeof(char_type))
        {
            // Parsed in place: the block already holds the reader's
            // characters, and malloc's alignment suits every unit width.
            TextData = reinterpret_cast<char_type*>(data);
            TextBegin = reinterpret_cast<char_type*>(units);
            TextSize = textSize;
            return;
        }

        const u64 convertedBytes = static_cast<u64>(unitCount) * sizeof(char_type);
        if (convertedBytes > 0xFFFFFFFFull)
        {
            DuzFree(data);
            return;
        }
        char_type* text = static_cast<char_type*>(DuzAlloc(static_cast<u32>(convertedBytes), MEM_HINT_DEFAULT));
        if (!text)
        {
            DuzFree(data);
            return;
        }
        // One source unit always gives one character: nothing is decoded.
        for (u32 i = 0; i < unitCount; ++i)
            text[i] = static_cast<char_type>(sourceUnit(units + i * width, width));
        DuzFree(data);

        TextData = text;
        TextBegin = text;
        TextSize = textSize;
    }

    // Big-endian units are turned in place, up to the first zero unit.
    static void swapUnits(u8* units, u32 count, u32 width)
    {
        for (u32 i = 0; i < count; ++i)
        {
            u8* u = units + i * width;
            bool zero = true;
            for (u32 k = 0; k < width; ++k)
                zero = zero && u[k] == 0;
            if (zero)
                return;
            for (u32 k = 0; k < width / 2; ++k)
            {
                const u8 t = u[k];
                u[k] = u[width - 1 - k];
                u[width - 1 - k] = t;
            }
        }
    }

    // ---- parsing ----

    // A truncated construct (a name, an end tag, a "<?" node or a comment
    // that runs into the end of the text) gives no node: false, with the
    // read position left on the terminator so that every later read is
    // false too.
    bool parseCurrentNode()
    {
        char_type* start = P;
        while (*P != char_type('<') && *P)
            ++P;
        if (!*P)
            return false;

        if (P != start && setText(start, P))
            return true;

        ++P;
        switch (*P)
        {
        case char_type('/'):
            return parseClosingXMLElement();
        case char_type('?'):
            return ignoreDefinition();
        case char_type('!'):
            if (P[1] == char_type('['))
                return parseCDATA();
            return parseComment();
        default:
            return parseOpeningXMLElement();
        }
    }

    // Characters between two tags. At most two characters of whitespace are
    // passed over silently (a line break); anything longer is a text node,
    // untrimmed.
    bool setText(const char_type* start, const char_type* end)
    {
        if (end - start <= 2)
        {
            bool allWhite = true;
            for (const char_type* p = start; p != end; ++p)
                allWhite = allWhite && isWhiteSpace(*p);
            if (allWhite)
                return false;
        }
        NodeName = replaceSpecialCharacters(string_type(start, static_cast<u32>(end - start)));
        CurrentNodeType = EXNK_TEXT;
        return true;
    }

    bool ignoreDefinition()
    {
        while (*P && *P != char_type('>'))
            ++P;
        if (!*P)
            return false;
        ++P;
        CurrentNodeType = EXNK_UNKNOWN;
        return true;
    }

    bool parseClosingXMLElement()
    {
        ++P;
        const char_type* nameBegin = P;
        while (*P && *P != char_type('>'))
            ++P;
        if (!*P)
            return false;
        CurrentNodeType = EXNK_ELEMENT_END;
        IsEmptyElement = false;
        Attributes.clear();
        NodeName = string_type(nameBegin, static_cast<u32>(P - nameBegin));
        ++P;
        return true;
    }

    // Any "<![" opens a section; its "CDATA[" is not checked.
    bool parseCDATA()
    {
        CurrentNodeType = EXNK_CDATA;
        for (int i = 0; *P && i < 8; ++i)
            ++P;
        if (!*P)
            return true;

        const char_type* dataBegin = P;
        const char_type* dataEnd = nullptr;
        while (*P && !dataEnd)
        {
            if (*P == char_type('>') && P[-1] == char_type(']') && P[-2] == char_type(']'))
                dataEnd = P - 2;
            ++P;
        }

        if (dataEnd && dataEnd > dataBegin)
            NodeName = string_type(dataBegin, static_cast<u32>(dataEnd - dataBegin));
        else
            NodeName = string_type();
        return true;
    }

    // Everything after "<!" up to the matching ">", nested "<" and ">"
    // counted; the first three characters and the last two are cut.
    bool parseComment()
    {
        const char_type* bang = P;
        ++P;
        int depth = 1;
        while (depth)
        {
            if (!*P)
                return false;
            if (*P == char_type('>'))
                --depth;
            else if (*P == char_type('<'))
                ++depth;
            ++P;
        }
        const std::ptrdiff_t length = (P - 1 - 2) - (bang + 3);
        if (length > 0)
            NodeName = string_type(bang + 3, static_cast<u32>(length));
        else
            NodeName = string_type();
        CurrentNodeType = EXNK_COMMENT;
        return true;
    }

    bool parseOpeningXMLElement()
    {
        CurrentNodeType = EXNK_ELEMENT;
        IsEmptyElement = false;
        Attributes.clear();

        const char_type* nameBegin = P;
        while (*P && *P != char_type('>') && !isWhiteSpace(*P))
            ++P;
        if (!*P)
            return false;
        const char_type* nameEnd = P;

        while (*P != char_type('>'))
        {
            if (isWhiteSpace(*P))
            {
                ++P;
            }
            else if (*P == char_type('/'))
            {
                ++P;
                IsEmptyElement = true;
                break;
            }
            else
            {
                const char_type* attrNameBegin = P;
                while (*P && !isWhiteSpace(*P) && *P != char_type('='))
                    ++P;
                if (!*P)
                    return false;
                const char_type* attrNameEnd = P;
                ++P;

                // An attribute without both quotes before the end of the
                // text ends the tag: the node keeps the attributes read so
                // far and the previous node's name.
                while (*P && *P != char_type('"') && *P != char_type('\''))
                    ++P;
                if (!*P)
                    return true;
                const char_type quote = *P;
                ++P;
                const char_type* valueBegin = P;
                while (*P && *P != quote)
                    ++P;
                if (!*P)
                    return true;
                const char_type* valueEnd = P;
                ++P;

                SAttribute attr;
                attr.Name = string_type(attrNameBegin, static_cast<u32>(attrNameEnd - attrNameBegin));
                attr.Value = replaceSpecialCharacters(
                    string_type(valueBegin, static_cast<u32>(valueEnd - valueBegin)));
                Attributes.push_back(attr);
            }
        }

        if (nameEnd > nameBegin && nameEnd[-1] == char_type('/'))
        {
            IsEmptyElement = true;
            --nameEnd;
        }
        NodeName = string_type(nameBegin, static_cast<u32>(nameEnd - nameBegin));

        // Past the ">" (or the character after a "/"), never past the end.
        if (*P)
            ++P;
        return true;
    }

    // Replaces the five named entities in one pass; a replaced character is
    // not looked at again. A new string is built only when there is an "&".
    string_type replaceSpecialCharacters(const string_type& origstr) const
    {
        const u32 len = origstr.size();
        const char_type* s = origstr.c_str();
        u32 first = 0;
        while (first < len && s[first] != char_type('&'))
            ++first;
        if (first == len)
            return origstr;

        string_type newstr;
        newstr.reallocate(len + 1);
        for (u32 i = 0; i < first; ++i)
            newstr.append(s[i]);

        u32 i = first;
        while (i < len)
        {
            if (s[i] == char_type('&') && i + 2 < len)
            {
                bool matched = false;
                for (u32 e = 0; e < SpecialCharacters.size() && !matched; ++e)
                {
                    const string_type& entity = SpecialCharacters[e];
                    const u32 entityLen = entity.size();
                    if (i + entityLen > len)
                        continue;
                    bool same = true;
                    for (u32 k = 1; k < entityLen && same; ++k)
                        same = s[i + k] == entity[k];
                    if (same)
                    {
                        newstr.append(entity[0]);
                        i += entityLen;
                        matched = true;
                    }
                }
                if (!matched)
                {
                    newstr.append(s[i]);
                    ++i;
                }
            }
            else
            {
                newstr.append(s[i]);
                ++i;
            }
        }
        return newstr;
    }

    // The block holding the text (the loaded bytes or their converted copy).
    char_type* TextData = nullptr;
    char_type* P = nullptr;
    char_type* TextBegin = nullptr;
    s32 TextSize = 0;

    E_XML_NODE_KIND CurrentNodeType = EXNK_NONE;
    E_XML_TEXT_ENCODING SourceFormat = EXTE_ASCII;
    E_XML_TEXT_ENCODING ParserFormat = EXTE_ASCII;

    string_type NodeName;
    string_type EmptyString;

    bool IsEmptyElement = false;

    core::array<string_type> SpecialCharacters;
    core::array<SAttribute> Attributes;
};

} // namespace io
} // namespace duz
