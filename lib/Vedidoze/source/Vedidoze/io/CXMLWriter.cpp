/*
 * Turns calls for tags, attributes, text and comments into XML characters and sends them to a
 * file. Names and comments are checked before any of their markup is written, then everything
 * passes through putText, which encodes it, and put, which stops for good after a failed write.
 * Tabs counts the open elements: a start tag that is not empty raises it and a closing tag lowers
 * it, so the caller must pair them and supply the matching names. TextWrittenLast keeps a closing
 * tag directly behind the text it follows.
 */
#include "io/CXMLWriter.h"

#include "os/os.h"

namespace duz
{
namespace io
{

// A replacement is never scanned again, so the ampersand needs no special place in this table.
const XMLSpecialCharacters XMLWSChar[] = {
    {L'&', L"&amp;"},
    {L'<', L"&lt;"},
    {L'>', L"&gt;"},
    {L'"', L"&quot;"},
    {0, nullptr}};

namespace
{

bool isNameStartChar(u32 c)
{
    // The gaps matter as much as the ranges: surrogate halves fall between 0xD7FF and 0xF900, so
    // an accepted name never needs the replacement character in putText.
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(u32 c)
{
    // These may follow the first character but not be it: "a1" is a name, "1a" is not.
    return isNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// "--" may not occur inside a comment, and a comment ending in "-" would
// make "--->" when closed.
bool isValidCommentText(const wchar_t* text)
{
    const wchar_t* p = text;
    while (*p)
    {
        // Reading p[1] stays inside the text, since p[0] is not the terminator. "a-b" passes,
        // while "a--b" and "a-" fail; an empty comment passes.
        if (p[0] == L'-' && (p[1] == L'-' || p[1] == 0))
            return false;
        ++p;
    }
    return true;
}

const XMLSpecialCharacters* findSpecial(wchar_t c)
{
    for (const XMLSpecialCharacters* s = XMLWSChar; s->Character; ++s)
        if (c == s->Character)
            return s;
    return nullptr;
}

u32 symbolLength(const wchar_t* symbol)
{
    u32 n = 0;
    while (symbol[n])
        ++n;
    return n;
}

void logRefusal(const wchar_t* what, const wchar_t* name)
{
    core::string<wchar_t> message(what);
    message += L": ";
    message += name;
    os::Printer::log(message.c_str(), ELL_ERROR);
}

} // namespace

bool isValidXMLName(const wchar_t* name)
{
    // The order matters: null and empty are ruled out before the first character is judged.
    if (!name || !*name || !isNameStartChar(static_cast<u32>(name[0])))
        return false;
    for (const wchar_t* p = name + 1; *p; ++p)
        if (!isNameChar(static_cast<u32>(*p)))
            return false;
    return true;
}

CXMLWriter::CXMLWriter(IWriteFile* file, E_XML_FORM form)
    : File(file), Form(form), Tabs(0), TextWrittenLast(false), WriteFailed(false)
{
    if (File)
        File->grab();
}

CXMLWriter::~CXMLWriter()
{
    if (File)
        File->drop();
}

void CXMLWriter::put(const void* data, u32 bytes)
{
    // Nothing resets the flag, so one failure silences the writer for the rest of its life. File
    // is not tested here; the public methods must do that first.
    if (WriteFailed)
        return;
    // After a short write the file may end inside a character; anything
    // written after it would only hide where the document broke off.
    if (File->write(data, bytes) != static_cast<s32>(bytes))
    {
        WriteFailed = true;
        os::Printer::log("XML writer: could not write to file", File->getFileName(), ELL_ERROR);
    }
}

void CXMLWriter::putText(const wchar_t* text, u32 length)
{
    if (!length)
        return;
    if (Form == EXF_UTF32)
    {
        put(text, length * static_cast<u32>(sizeof(wchar_t)));
        return;
    }
    core::array<u8> bytes;
    // One byte per character is exact only for ASCII; other characters append two to four.
    bytes.reallocate(length + 1);
    for (u32 i = 0; i < length; ++i)
    {
        u32 c = static_cast<u32>(text[i]);
        // Surrogate halves and values past the last code point have no
        // UTF-8 form: the replacement character stands for them.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        // The lead byte tells the length and each later byte carries six bits: 0xE9 becomes C3 A9,
        // 0x20AC becomes E2 82 AC, and 0x1F600 becomes F0 9F 98 80.
        if (c < 0x80)
            bytes.push_back(static_cast<u8>(c));
        else if (c < 0x800)
        {
            bytes.push_back(static_cast<u8>(0xC0 | (c >> 6)));
            bytes.push_back(static_cast<u8>(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            bytes.push_back(static_cast<u8>(0xE0 | (c >> 12)));
            bytes.push_back(static_cast<u8>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<u8>(0x80 | (c & 0x3F)));
        }
        else
        {
            bytes.push_back(static_cast<u8>(0xF0 | (c >> 18)));
            bytes.push_back(static_cast<u8>(0x80 | ((c >> 12) & 0x3F)));
            bytes.push_back(static_cast<u8>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<u8>(0x80 | (c & 0x3F)));
        }
    }
    put(bytes.const_pointer(), bytes.size());
}

void CXMLWriter::writeRaw(const wchar_t* text)
{
    u32 len = 0;
    while (text[len])
        ++len;
    putText(text, len);
}

void CXMLWriter::writeIndentation()
{
    for (s32 i = 0; i < Tabs; ++i)
        putText(L"\t", 1);
}

bool CXMLWriter::acceptName(const wchar_t* name, const c8* what)
{
    if (isValidXMLName(name))
        return true;
    // The name must not be null, because it is appended to the log message; callers test for that
    // first. An empty name is refused and logged.
    core::string<wchar_t> message(what);
    logRefusal(message.c_str(), name);
    return false;
}

void CXMLWriter::writeXMLHeader()
{
    if (!File)
        return;
    // The byte-order mark as one unit: FF FE 00 00 on this little-endian
    // host. UTF-8, the encoding XML assumes without one, has none.
    if (Form == EXF_UTF32)
    {
        const wchar_t mark = static_cast<wchar_t>(0xFEFF);
        put(&mark, static_cast<u32>(sizeof(wchar_t)));
    }
    writeRaw(L"<?xml version=\"1.0\"?>");
    this->writeLineBreak();
    TextWrittenLast = false;
}

void CXMLWriter::writeElement(const wchar_t* name, bool empty,
                              const wchar_t* attr1Name, const wchar_t* attr1Value,
                              const wchar_t* attr2Name, const wchar_t* attr2Value,
                              const wchar_t* attr3Name, const wchar_t* attr3Value,
                              const wchar_t* attr4Name, const wchar_t* attr4Value,
                              const wchar_t* attr5Name, const wchar_t* attr5Value)
{
    if (!openStartTag(name))
        return;

    // A pair with a null name or value is skipped on its own, so unused defaults write nothing and
    // a gap does not hide later pairs.
    writeAttribute(attr1Name, attr1Value);
    writeAttribute(attr2Name, attr2Value);
    writeAttribute(attr3Name, attr3Value);
    writeAttribute(attr4Name, attr4Value);
    writeAttribute(attr5Name, attr5Value);

    closeStartTag(empty);
}

void CXMLWriter::writeElement(const wchar_t* name, bool empty,
                              const core::array<core::string<wchar_t>>& names,
                              const core::array<core::string<wchar_t>>& values)
{
    if (!openStartTag(name))
        return;

    // Surplus entries are ignored: three names with two values give two attributes.
    const u32 count = names.size() < values.size() ? names.size() : values.size();
    for (u32 i = 0; i < count; ++i)
        writeAttribute(names[i].c_str(), values[i].c_str());

    closeStartTag(empty);
}

bool CXMLWriter::openStartTag(const wchar_t* name)
{
    if (!File || !name)
        return false;
    if (!acceptName(name, "XML writer: element not written, its name is not an XML name"))
        return false;

    // No line break is written here; the caller must have written one for the tabs to start a
    // line.
    if (Tabs > 0)
        writeIndentation();
    writeRaw(L"<");
    writeRaw(name);
    return true;
}

void CXMLWriter::closeStartTag(bool empty)
{
    if (empty)
    {
        writeRaw(L" />");
    }
    else
    {
        writeRaw(L">");
        // Only this branch expects a closing tag. Calling writeClosingTag for an empty element
        // would put the depth out of step.
        ++Tabs;
    }
    // Attribute values pass through writeText, which sets this flag; without the reset they would
    // count as element text.
    TextWrittenLast = false;
}

void CXMLWriter::writeAttribute(const wchar_t* name, const wchar_t* value)
{
    // An empty value is not null and is written as "".
    if (!name || !value)
        return;
    if (!acceptName(name, "XML writer: attribute not written, its name is not an XML name"))
        return;

    writeRaw(L" ");
    writeRaw(name);
    writeRaw(L"=\"");
    this->writeText(value);
    writeRaw(L"\"");
}

void CXMLWriter::writeComment(const wchar_t* comment)
{
    if (!File || !comment)
        return;
    if (!isValidCommentText(comment))
    {
        logRefusal(L"XML writer: comment not written, it holds \"--\" or ends with \"-\"", comment);
        return;
    }
    writeRaw(L"<!--");
    this->writeText(comment);
    writeRaw(L"-->");
}

void CXMLWriter::writeClosingTag(const wchar_t* name)
{
    if (!File || !name)
        return;
    // A refused tag leaves the depth alone, so that the indentation of what
    // follows matches the refused start tag that never raised it.
    if (!acceptName(name, "XML writer: closing tag not written, its name is not an XML name"))
        return;

    // Lowered before indenting, so the tag lines up with its start tag: one written at depth 1
    // raised it to 2, and this returns it to 1.
    --Tabs;
    // Tabs placed after text would become part of the element's content.
    if (Tabs > 0 && !TextWrittenLast)
        writeIndentation();
    writeRaw(L"</");
    writeRaw(name);
    writeRaw(L">");
    TextWrittenLast = false;
}

void CXMLWriter::writeText(const wchar_t* text)
{
    if (!File || !text)
        return;

    // The escaped length first, so the text is built in one block.
    u32 length = 0;
    // For "a<b" this gives 1 + 4 + 1 = 6. Both passes must use the same lookup for the block to
    // fit.
    for (const wchar_t* p = text; *p; ++p)
    {
        const XMLSpecialCharacters* special = findSpecial(*p);
        length += special ? symbolLength(special->Symbol) : 1;
    }

    core::string<wchar_t> escaped;
    escaped.reallocate(length + 1);
    for (const wchar_t* p = text; *p; ++p)
    {
        const XMLSpecialCharacters* special = findSpecial(*p);
        if (special)
            escaped.append(special->Symbol);
        else
            escaped.append(*p);
    }

    // One write for the whole text.
    putText(escaped.c_str(), escaped.size());
    // Set even for an empty text, for which putText writes nothing.
    TextWrittenLast = true;
}

void CXMLWriter::writeLineBreak()
{
    if (!File)
        return;
    // Apart from writeXMLHeader, no method here breaks lines itself, so the layout is up to the
    // caller.
    writeRaw(L"\n");
}

} // namespace io
} // namespace duz
