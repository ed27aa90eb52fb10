// The factories of XML readers and their byte sources.
#include "core/DuzAlloc.h"
#include "io/CDuzXMLFileReadCallBack.h"
#include "io/CFileReadCallBack.h"
#include "io/CFileSystem.h"
#include "io/CXMLReaderImpl.h"

#include <climits>

namespace duz
{
namespace io
{

// The five reader instances the engine offers.
template class CXMLReaderImpl<c8, IXMLBase>;
template class CXMLReaderImpl<char16, IXMLBase>;
template class CXMLReaderImpl<char32, IXMLBase>;
template class CXMLReaderImpl<c8, IReferenceCounted>;
template class CXMLReaderImpl<wchar_t, IReferenceCounted>;

// ---- CFileReadCallBack ----

CFileReadCallBack::CFileReadCallBack(const c8* filename) : File(nullptr), Size(-1), Close(true)
{
    if (filename)
        File = CFileSystem::open(filename, "rb");
    if (File)
        getFileSize();
}

CFileReadCallBack::CFileReadCallBack(FILE* file) : File(file), Size(-1), Close(false)
{
    if (File)
        getFileSize();
}

CFileReadCallBack::~CFileReadCallBack()
{
    if (Close && File)
        std::fclose(File);
}

void CFileReadCallBack::getFileSize()
{
    // A file that cannot be measured, or that no 32-bit size can describe,
    // counts as no source at all.
    Size = -1;
    if (std::fseek(File, 0, SEEK_END) != 0)
        return;
    const long end = std::ftell(File);
    std::fseek(File, 0, SEEK_SET);
    if (end >= 0 && end <= INT_MAX)
        Size = static_cast<s32>(end);
}

s32 CFileReadCallBack::read(void* buffer, s32 sizeToRead)
{
    if (!File || sizeToRead <= 0)
        return 0;
    return static_cast<s32>(std::fread(buffer, 1, static_cast<size_t>(sizeToRead), File));
}

s32 CFileReadCallBack::getSize()
{
    return Size;
}

// ---- CDuzXMLFileReadCallBack ----

CDuzXMLFileReadCallBack::CDuzXMLFileReadCallBack(IReadFile* file) : ReadFile(file)
{
    ReadFile->grab();
}

CDuzXMLFileReadCallBack::~CDuzXMLFileReadCallBack()
{
    ReadFile->drop();
}

s32 CDuzXMLFileReadCallBack::read(void* buffer, s32 sizeToRead)
{
    if (sizeToRead <= 0)
        return 0;
    return ReadFile->read(buffer, static_cast<u32>(sizeToRead));
}

s32 CDuzXMLFileReadCallBack::getSize()
{
    return ReadFile->getSize();
}

// ---- factories ----

namespace
{

// Over an engine file: the callback holds the file only while the reader
// loads; there is no size test, so an unreadable file gives a reader
// without text.
template <class char_type>
IDuzXMLReader<char_type, IReferenceCounted>* readerOverEngineFile(IReadFile* file)
{
    if (!file)
        return nullptr;
    CDuzXMLFileReadCallBack* callback = DUZ_NEW CDuzXMLFileReadCallBack(file);
    if (!callback)
        return nullptr;
    IDuzXMLReader<char_type, IReferenceCounted>* reader =
        DUZ_NEW CXMLReaderImpl<char_type, IReferenceCounted>(callback, false);
    delete callback;
    return reader;
}

template <class char_type>
IDuzXMLReader<char_type, IXMLBase>* readerOverCallBack(IFileReadCallBack* callback)
{
    if (!callback || callback->getSize() < 0)
        return nullptr;
    return DUZ_NEW CXMLReaderImpl<char_type, IXMLBase>(callback, false);
}

// Over a C library file, opened here by name or given: the callback is
// deleted before returning on every path, closing a file it opened.
template <class char_type, class source_type>
IDuzXMLReader<char_type, IXMLBase>* readerOverCFile(source_type source)
{
    CFileReadCallBack* callback = DUZ_NEW CFileReadCallBack(source);
    if (!callback)
        return nullptr;
    IDuzXMLReader<char_type, IXMLBase>* reader = nullptr;
    if (callback->getSize() >= 0)
        reader = DUZ_NEW CXMLReaderImpl<char_type, IXMLBase>(callback, false);
    delete callback;
    return reader;
}

} // namespace

IXMLReader* createIXMLReader(IReadFile* file)
{
    return readerOverEngineFile<wchar_t>(file);
}

IXMLReaderUTF8* createIXMLReaderUTF8(IReadFile* file)
{
    return readerOverEngineFile<c8>(file);
}

DuzXMLReader* createDuzXMLReader(const c8* filename)
{
    return readerOverCFile<c8>(filename);
}

DuzXMLReader* createDuzXMLReader(FILE* file)
{
    return readerOverCFile<c8>(file);
}

DuzXMLReader* createDuzXMLReader(IFileReadCallBack* callback)
{
    return readerOverCallBack<c8>(callback);
}

DuzXMLReaderUTF16* createDuzXMLReaderUTF16(const c8* filename)
{
    return readerOverCFile<char16>(filename);
}

DuzXMLReaderUTF16* createDuzXMLReaderUTF16(FILE* file)
{
    return readerOverCFile<char16>(file);
}

DuzXMLReaderUTF16* createDuzXMLReaderUTF16(IFileReadCallBack* callback)
{
    return readerOverCallBack<char16>(callback);
}

DuzXMLReaderUTF32* createDuzXMLReaderUTF32(const c8* filename)
{
    return readerOverCFile<char32>(filename);
}

DuzXMLReaderUTF32* createDuzXMLReaderUTF32(FILE* file)
{
    return readerOverCFile<char32>(file);
}

DuzXMLReaderUTF32* createDuzXMLReaderUTF32(IFileReadCallBack* callback)
{
    return readerOverCallBack<char32>(callback);
}

} // namespace io
} // namespace duz
