// The engine's XML writer. In its wide form every character goes out as one
// 32-bit little-endian unit, so the files are UTF-32 with a byte-order mark,
// which the wide reader reads back as they were written. Its 8-bit form
// writes UTF-8 without a byte-order mark, for documents other programs read.
#pragma once

#include "io/IWriteFile.h"
#include "io/IXMLWriter.h"

namespace duz
{
namespace io
{

// Characters escaped in text and attribute values, ending with a zero entry.
// The apostrophe is not among them: values are always in double quotes.
struct XMLSpecialCharacters
{
    wchar_t Character;
    const wchar_t* Symbol;
};

extern const XMLSpecialCharacters XMLWSChar[];

// True when the text is an XML name (a start character, then name
// characters). Names that are not are refused rather than written.
bool isValidXMLName(const wchar_t* name);

class CXMLWriter : public IXMLWriter
{
public:
    enum E_XML_FORM
    {
        EXF_UTF32,
        EXF_UTF8
    };

    // Grabs the file when there is one; without a file nothing is written.
    explicit CXMLWriter(IWriteFile* file, E_XML_FORM form = EXF_UTF32);
    ~CXMLWriter() override;

    void writeXMLHeader() override;

    void writeElement(const wchar_t* name, bool empty = false,
                      const wchar_t* attr1Name = nullptr, const wchar_t* attr1Value = nullptr,
                      const wchar_t* attr2Name = nullptr, const wchar_t* attr2Value = nullptr,
                      const wchar_t* attr3Name = nullptr, const wchar_t* attr3Value = nullptr,
                      const wchar_t* attr4Name = nullptr, const wchar_t* attr4Value = nullptr,
                      const wchar_t* attr5Name = nullptr, const wchar_t* attr5Value = nullptr) override;

    void writeElement(const wchar_t* name, bool empty,
                      const core::array<core::string<wchar_t>>& names,
                      const core::array<core::string<wchar_t>>& values) override;

    void writeComment(const wchar_t* comment) override;
    void writeClosingTag(const wchar_t* name) override;
    void writeText(const wchar_t* text) override;
    void writeLineBreak() override;
    bool hasWriteFailed() const override { return WriteFailed; }

private:
    // Hands bytes to the file unless an earlier write failed; a short write
    // marks the writer failed and is logged once.
    void put(const void* data, u32 bytes);
    // Writes characters in the writer's form, in one write.
    void putText(const wchar_t* text, u32 length);
    // Writes the characters of a zero-terminated wide text as they are.
    void writeRaw(const wchar_t* text);
    void writeIndentation();
    void writeAttribute(const wchar_t* name, const wchar_t* value);
    bool acceptName(const wchar_t* name, const c8* what);
    // The start tag of an element up to its attributes; false (nothing
    // written) without a file or with a name that is not an XML name.
    bool openStartTag(const wchar_t* name);
    // Ends a start tag: as an empty element, or opening one level deeper.
    void closeStartTag(bool empty);

    IWriteFile* File;
    E_XML_FORM Form;
    s32 Tabs;
    bool TextWrittenLast;
    bool WriteFailed;
};

} // namespace io
} // namespace duz
