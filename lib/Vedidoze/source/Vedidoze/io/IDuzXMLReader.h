// The engine's XML pull-reader interface, its byte source and its enumerations.
#pragma once

#include "core/IReferenceCounted.h"
#include "core/duzTypes.h"

#include <cstdio>

namespace duz
{
namespace io
{

// Kind of the node a reader stands on.
enum E_XML_NODE_KIND
{
    EXNK_NONE = 0,        // nothing read yet
    EXNK_ELEMENT = 1,     // a start tag, also one written empty
    EXNK_ELEMENT_END = 2, // an end tag, or the end reported after an empty element
    EXNK_TEXT = 3,        // characters between two nodes
    EXNK_COMMENT = 4,     // a "<!" node that is not CDATA (also "<!DOCTYPE")
    EXNK_CDATA = 5,       // a "<![" section
    EXNK_UNKNOWN = 6      // a "<?" node
};

// Text format of a source (found by its byte-order mark) or of a reader.
enum E_XML_TEXT_ENCODING
{
    EXTE_ASCII = 0,
    EXTE_UTF8 = 1,
    EXTE_UTF16_BE = 2,
    EXTE_UTF16_LE = 3,
    EXTE_UTF32_BE = 4,
    EXTE_UTF32_LE = 5
};

// Character types of the 16- and 32-bit readers. The 32-bit one is a
// distinct 32-bit unsigned type, so it stays 32 bits wide on hosts whose long
// is wider and the engine string can tell a character from a number.
typedef u16 char16;
typedef char32_t char32;

// Abstract byte source a reader loads its whole text from.
class IFileReadCallBack
{
public:
    virtual ~IFileReadCallBack() = default;

    // Reads up to sizeToRead bytes into buffer; returns the bytes delivered.
    virtual s32 read(void* buffer, s32 sizeToRead) = 0;

    // Total size in bytes; negative when no source is available.
    virtual s32 getSize() = 0;
};

// Empty base of the readers that their owner deletes.
class IXMLBase
{
};

// The pull reader: `read` moves to the next node, the other operations
// inspect it. Every pointer handed out points into the reader and stays valid
// until the next `read` (the empty string: until destruction).
template <class char_type, class super_class>
class IDuzXMLReader : public super_class
{
public:
    virtual ~IDuzXMLReader() = default;

    virtual bool read() = 0;
    virtual E_XML_NODE_KIND getNodeType() const = 0;
    virtual s32 getAttributeCount() const = 0;
    virtual const char_type* getAttributeName(s32 idx) const = 0;
    virtual const char_type* getAttributeValue(s32 idx) const = 0;
    virtual const char_type* getAttributeValue(const char_type* name) const = 0;
    virtual const char_type* getAttributeValueSafe(const char_type* name) const = 0;
    virtual s32 getAttributeValueAsInt(const char_type* name) const = 0;
    virtual s32 getAttributeValueAsInt(s32 idx) const = 0;
    virtual f32 getAttributeValueAsFloat(const char_type* name) const = 0;
    virtual f32 getAttributeValueAsFloat(s32 idx) const = 0;
    virtual const char_type* getNodeName() const = 0;
    virtual const char_type* getNodeData() const = 0;
    virtual bool isEmptyElement() const = 0;
    virtual E_XML_TEXT_ENCODING getSourceFormat() const = 0;
    virtual E_XML_TEXT_ENCODING getParserFormat() const = 0;
};

// Readers that their owner deletes (over C library files or a callback).
typedef IDuzXMLReader<c8, IXMLBase> DuzXMLReader;
typedef IDuzXMLReader<char16, IXMLBase> DuzXMLReaderUTF16;
typedef IDuzXMLReader<char32, IXMLBase> DuzXMLReaderUTF32;

// Reference-counted readers over engine files, released with drop.
typedef IDuzXMLReader<wchar_t, IReferenceCounted> IXMLReader;
typedef IDuzXMLReader<c8, IReferenceCounted> IXMLReaderUTF8;

class IReadFile;

// Reference-counted readers over engine files; null for a null file. The
// text is loaded at once and the reader keeps no reference to the file, so
// the file's reference count is the same after the call as before it.
IXMLReader* createIXMLReader(IReadFile* file);
IXMLReaderUTF8* createIXMLReaderUTF8(IReadFile* file);

// Readers that the caller deletes: over a file opened by name (no archive
// search), over an open C library file (read from its start, left open), or
// over the caller's callback (used during the call only, never deleted).
// Null when there is no source.
DuzXMLReader* createDuzXMLReader(const c8* filename);
DuzXMLReader* createDuzXMLReader(FILE* file);
DuzXMLReader* createDuzXMLReader(IFileReadCallBack* callback);
DuzXMLReaderUTF16* createDuzXMLReaderUTF16(const c8* filename);
DuzXMLReaderUTF16* createDuzXMLReaderUTF16(FILE* file);
DuzXMLReaderUTF16* createDuzXMLReaderUTF16(IFileReadCallBack* callback);
DuzXMLReaderUTF32* createDuzXMLReaderUTF32(const c8* filename);
DuzXMLReaderUTF32* createDuzXMLReaderUTF32(FILE* file);
DuzXMLReaderUTF32* createDuzXMLReaderUTF32(IFileReadCallBack* callback);

} // namespace io
} // namespace duz
