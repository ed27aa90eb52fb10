#include "io/CZipReader.h"

#include "core/DuzAlloc.h"
#include "core/byteOrder.h"
#include "io/archiveUtil.h"
#include "io/CLimitReadFile.h"
#include "io/CMemoryReadFile.h"
#include "os/os.h"

#include <climits>
#include <cstring>
#include <zlib.h>

namespace duz
{
namespace io
{

namespace
{

using core::le16;
using core::le32;

// Deflate cannot expand data by more than about 1032 to 1; a header that
// claims more is lying, and its size is not worth allocating.
const u64 MAX_DEFLATE_RATIO = 1032;

} // namespace

CZipReader::CZipReader(IReadFile* file, bool ignoreCase, bool ignorePaths)
    : File(file), IgnoreCase(ignoreCase), IgnorePaths(ignorePaths)
{
    if (File)
    {
        File->grab();
        while (scanLocalHeader())
        {
        }
        FileList.sort();
    }
}

CZipReader::~CZipReader()
{
    if (File)
        File->drop();
}

bool CZipReader::readHeader(SZIPFileHeader& header)
{
    u8 raw[ZIP_LOCAL_HEADER_SIZE] = {};
    const s32 got = File->read(raw, sizeof(raw));
    header.Sig = le32(raw);
    if (header.Sig != ZIP_LOCAL_HEADER_SIGNATURE)
        return false;
    if (got < ZIP_LOCAL_HEADER_SIZE)
    {
        os::Printer::log("ZIP archive ends inside a local header", File->getFileName(), ELL_ERROR);
        return false;
    }
    header.VersionToExtract = le16(raw + 4);
    header.GeneralBitFlag = le16(raw + 6);
    header.CompressionMethod = le16(raw + 8);
    header.LastModFileTime = le16(raw + 10);
    header.LastModFileDate = le16(raw + 12);
    header.DataDescriptor.CRC32 = le32(raw + 14);
    header.DataDescriptor.CompressedSize = le32(raw + 18);
    header.DataDescriptor.UncompressedSize = le32(raw + 22);
    header.FilenameLength = le16(raw + 26);
    header.ExtraFieldLength = le16(raw + 28);
    return true;
}

// A member written as a stream (flag bit 3) may leave its CRC and sizes (or
// some of them) at 0 in the local header and give them in a data descriptor
// after its data.
// The descriptor is found by its signature and by its compressed size, which
// must equal its distance from the start of the data.
bool CZipReader::findDataDescriptor(SZipFileEntry& entry, s64& descriptorEnd)
{
    const s64 fileSize = File->getSize();
    const s64 dataPos = entry.fileDataPosition;
    const s32 DESCRIPTOR = 16;
    u8 buf[8192];

    s64 pos = dataPos;
    while (pos + DESCRIPTOR <= fileSize)
    {
        s64 want = fileSize - pos;
        if (want > static_cast<s64>(sizeof(buf)))
            want = sizeof(buf);
        if (!File->seek(static_cast<s32>(pos)))
            return false;
        const s32 got = File->read(buf, static_cast<u32>(want));
        if (got < DESCRIPTOR)
            return false;
        for (s32 i = 0; i + DESCRIPTOR <= got; ++i)
        {
            if (buf[i] != 'P' || le32(buf + i) != ZIP_DATA_DESCRIPTOR_SIGNATURE)
                continue;
            const s64 at = pos + i;
            if (le32(buf + i + 8) != static_cast<u64>(at - dataPos))
                continue;
            entry.header.DataDescriptor.CRC32 = le32(buf + i + 4);
            entry.header.DataDescriptor.CompressedSize = le32(buf + i + 8);
            entry.header.DataDescriptor.UncompressedSize = le32(buf + i + 12);
            descriptorEnd = at + DESCRIPTOR;
            return true;
        }
        // Step on, keeping enough overlap to see a descriptor that straddles
        // the two reads.
        pos += got - (DESCRIPTOR - 1);
    }
    return false;
}

bool CZipReader::scanLocalHeader()
{
    SZipFileEntry entry;
    const s64 fileSize = File->getSize();
    const s64 headerPos = File->getPos();

    if (!readHeader(entry.header))
        return false;

    // Both lengths are unsigned 16-bit; the name is read whole, however
    // long, and never into a fixed buffer.
    const u32 nameLength = entry.header.FilenameLength;
    const u32 extraLength = entry.header.ExtraFieldLength;
    const s64 dataPos = headerPos + ZIP_LOCAL_HEADER_SIZE + nameLength + extraLength;
    if (dataPos > fileSize)
    {
        os::Printer::log("ZIP archive ends inside a member's name", File->getFileName(), ELL_ERROR);
        return false;
    }

    if (nameLength)
    {
        c8* name = DUZ_NEW c8[nameLength + 1];
        if (!name)
        {
            os::Printer::log("Not enough memory for a ZIP member's name", File->getFileName(), ELL_ERROR);
            return false;
        }
        const s32 got = File->read(name, nameLength);
        if (got != static_cast<s32>(nameLength))
        {
            delete[] name;
            os::Printer::log("ZIP archive ends inside a member's name", File->getFileName(), ELL_ERROR);
            return false;
        }
        name[nameLength] = 0;
        // The stored name ends at its first zero byte.
        entry.zipFileName = name;
        delete[] name;
    }
    extractFilename(&entry);

    entry.fileDataPosition = static_cast<s32>(dataPos);

    // Where the next local header starts.
    s64 next = 0;
    const SZIPFileDataDescriptor& dd = entry.header.DataDescriptor;
    if ((entry.header.GeneralBitFlag & 8) && dd.CompressedSize == 0)
    {
        if (!findDataDescriptor(entry, next))
        {
            os::Printer::log("ZIP member's data descriptor not found", entry.zipFileName.c_str(), ELL_ERROR);
            return false;
        }
    }
    else
    {
        next = dataPos + static_cast<s64>(dd.CompressedSize);
        if (next > fileSize)
        {
            os::Printer::log("ZIP member's data reaches past the end of the archive", entry.zipFileName.c_str(),
                             ELL_ERROR);
            return false;
        }
        if (entry.header.GeneralBitFlag & 8)
        {
            // The sizes were known after all; the descriptor still follows
            // the data, with or without its signature.
            u8 sig[4] = {};
            if (File->seek(static_cast<s32>(next)) && File->read(sig, 4) == 4 &&
                le32(sig) == ZIP_DATA_DESCRIPTOR_SIGNATURE)
                next += 16;
            else
                next += 12;
            if (next > fileSize)
                next = fileSize;
        }
    }

    // Every step moves forward through a file of bounded size, so the walk
    // always ends.
    if (next <= headerPos || next > fileSize || !File->seek(static_cast<s32>(next)))
        return false;

    FileList.push_back(entry);
    return true;
}

void CZipReader::extractFilename(SZipFileEntry* entry)
{
    if (entry->header.FilenameLength == 0)
        return;
    archive::splitStoredName(entry->zipFileName, entry->simpleFileName, entry->path, IgnoreCase, IgnorePaths);
}

void CZipReader::deletePathFromFilename(core::stringc& filename)
{
    archive::deletePathFromFilename(filename);
}

s32 CZipReader::findFile(const c8* filename)
{
    return archive::findEntry(FileList, filename, IgnoreCase, IgnorePaths);
}

IReadFile* CZipReader::openFile(const c8* filename)
{
    const s32 index = findFile(filename);
    if (index == -1)
        return nullptr;
    return openFile(index);
}

IReadFile* CZipReader::openFile(s32 index)
{
    const SZipFileEntry& entry = FileList[static_cast<u32>(index)];
    switch (entry.header.CompressionMethod)
    {
    case 0:
        return openStored(entry);
    case 8:
        return openDeflated(entry);
    default:
        os::Printer::log("file has unsupported compression method.", entry.simpleFileName.c_str(), ELL_ERROR);
        return nullptr;
    }
}

IReadFile* CZipReader::openStored(const SZipFileEntry& entry)
{
    const SZIPFileDataDescriptor& dd = entry.header.DataDescriptor;
    // A stored member is its own bytes; sizes that disagree would let the
    // window show bytes of whatever follows it.
    if (dd.UncompressedSize != dd.CompressedSize)
    {
        os::Printer::log("stored file's sizes disagree.", entry.simpleFileName.c_str(), ELL_ERROR);
        return nullptr;
    }
    if (!File->seek(entry.fileDataPosition))
        return nullptr;
    return createLimitReadFile(entry.simpleFileName.c_str(), File, static_cast<s32>(dd.UncompressedSize));
}

IReadFile* CZipReader::openDeflated(const SZipFileEntry& entry)
{
    const SZIPFileDataDescriptor& dd = entry.header.DataDescriptor;
    const u32 uncompressedSize = dd.UncompressedSize;
    const u32 compressedSize = dd.CompressedSize;

    if (uncompressedSize > static_cast<u32>(INT_MAX) ||
        static_cast<u64>(uncompressedSize) > static_cast<u64>(compressedSize) * MAX_DEFLATE_RATIO + 64)
    {
        os::Printer::log("Error decompressing", entry.simpleFileName.c_str(), ELL_ERROR);
        return nullptr;
    }

    // An empty member needs no block of its own; its stream is still
    // checked below, against a dummy byte of output space.
    u8 none = 0;
    u8* pBuf = uncompressedSize ? DUZ_NEW u8[uncompressedSize] : nullptr;
    u8* pcData = compressedSize ? DUZ_NEW u8[compressedSize] : nullptr;
    if ((uncompressedSize && !pBuf) || (compressedSize && !pcData))
    {
        os::Printer::log("Not enough memory for decompressing", entry.simpleFileName.c_str(), ELL_ERROR);
        delete[] pBuf;
        delete[] pcData;
        return nullptr;
    }

    bool ok = File->seek(entry.fileDataPosition) &&
              File->read(pcData ? pcData : &none, compressedSize) == static_cast<s32>(compressedSize);

    if (ok)
    {
        z_stream stream;
        std::memset(&stream, 0, sizeof(stream));
        stream.next_in = pcData ? pcData : &none;
        stream.avail_in = compressedSize;
        stream.next_out = pBuf ? pBuf : &none;
        stream.avail_out = uncompressedSize;

        // Raw deflate data: no zlib header, no trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        {
            ok = false;
        }
        else
        {
            // The stream must end, and end exactly at the stated size; what
            // it gives must match the stated CRC-32.
            const int err = inflate(&stream, Z_FINISH);
            ok = err == Z_STREAM_END && stream.total_out == uncompressedSize;
            inflateEnd(&stream);
            if (ok)
            {
                const uLong crc = crc32(crc32(0L, Z_NULL, 0), pBuf ? pBuf : &none, uncompressedSize);
                ok = crc == dd.CRC32;
            }
        }
    }

    delete[] pcData;
    if (!ok)
    {
        os::Printer::log("Error decompressing", entry.simpleFileName.c_str(), ELL_ERROR);
        delete[] pBuf;
        return nullptr;
    }

    return createMemoryReadFile(pBuf, static_cast<s32>(uncompressedSize), entry.zipFileName.c_str(), true);
}

s32 CZipReader::getFileCount() const
{
    return static_cast<s32>(FileList.size());
}

const SZipFileEntry* CZipReader::getFileInfo(s32 index) const
{
    return &FileList[static_cast<u32>(index)];
}

// ---- folder archives ----

CUnzipReadFile::CUnzipReadFile(const c8* realName, const c8* hashName) : CReadFile(realName), CallFileName(hashName)
{
}

const c8* CUnzipReadFile::getFileName() const
{
    return CallFileName.c_str();
}

CUnZipReader::CUnZipReader(IFileSystem* parent, const c8* basename, bool ignoreCase, bool ignorePaths)
    : CZipReader(nullptr, ignoreCase, ignorePaths), Parent(parent), Basename(basename)
{
    // The separator is added even after one that is there already; the
    // operating system reads the doubled one as one.
    Basename += "/";
}

IReadFile* CUnZipReader::openFile(const c8* filename)
{
    core::stringc fullPath = Basename;
    fullPath += filename;

    CUnzipReadFile* file = DUZ_NEW CUnzipReadFile(fullPath.c_str(), filename);
    if (file && file->isOpen())
        return file;
    if (file)
        file->drop();
    return nullptr;
}

s32 CUnZipReader::findFile(const c8* filename)
{
    IReadFile* file = openFile(filename);
    if (!file)
        return -1;
    file->drop();
    return 1;
}

void CUnZipReader::buildDirectory()
{
}

} // namespace io
} // namespace duz
