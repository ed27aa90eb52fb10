// Interface of the engine's XML writer: wide text out to a write file.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/array.h"
#include "core/string.h"

namespace duz
{
namespace io
{

// Writes tags, attributes, comments, escaped text and line breaks; the
// caller decides the order of the calls and where line breaks go.
class IXMLWriter : public virtual IReferenceCounted
{
public:
    ~IXMLWriter() override = default;

    // Byte-order mark, XML declaration and a line break.
    virtual void writeXMLHeader() = 0;

    // A start tag (or an empty element) with up to five attributes; a pair
    // whose name or value is null is skipped.
    virtual void writeElement(const wchar_t* name, bool empty = false,
                              const wchar_t* attr1Name = nullptr, const wchar_t* attr1Value = nullptr,
                              const wchar_t* attr2Name = nullptr, const wchar_t* attr2Value = nullptr,
                              const wchar_t* attr3Name = nullptr, const wchar_t* attr3Value = nullptr,
                              const wchar_t* attr4Name = nullptr, const wchar_t* attr4Value = nullptr,
                              const wchar_t* attr5Name = nullptr, const wchar_t* attr5Value = nullptr) = 0;

    // A start tag with one attribute per index below the smaller array size.
    virtual void writeElement(const wchar_t* name, bool empty,
                              const core::array<core::string<wchar_t>>& names,
                              const core::array<core::string<wchar_t>>& values) = 0;

    virtual void writeComment(const wchar_t* comment) = 0;
    virtual void writeClosingTag(const wchar_t* name) = 0;

    // Text with "&", "<", ">" and the double quote escaped.
    virtual void writeText(const wchar_t* text) = 0;

    // One line feed.
    virtual void writeLineBreak() = 0;

    // True once the file took fewer bytes than it was given (a full disk, a
    // closed file): the document is incomplete from there on, and nothing
    // more is written to it.
    virtual bool hasWriteFailed() const = 0;
};

} // namespace io
} // namespace duz
