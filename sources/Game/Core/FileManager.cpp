/*
 * Reads a table of resource paths and short names from an index, then finds and loads files by
 * their position in it. Lookups scan the table from the start and turn a name into an id; _Load
 * and _Unload take that id, read the file through FileStream and share one block among its holders
 * by a reference count. The mappings and load records are parallel arrays, so one range check on
 * the id guards both. After a failed index read the count is 0, and lookups and loads simply fail.
 */
#include "Core/FileManager.h"

#include "Core/BufferStream.h"
#include "Core/DataStream.h"
#include "Core/FileStream.h"
#include "Core/Logs.h"
#include "core/DuzAlloc.h"

#include <cstring>
#include <strings.h>

FileManager* FileManager::s_mgr = nullptr;

FileManager::FileManager(bool)
{
    int size = 0;
    void* file = FileStream::Load("./Res.array", &size);
    if (!file)
        return;
    // The names are allocated separately and freed in release(), so the file's block can go as
    // soon as the index is read.
    readIndex(file, size);
    FileStream::Unload(file);
}

FileManager::FileManager(const void* bytes, int size)
{
    if (bytes && size > 0)
        readIndex(bytes, size);
}

void FileManager::readIndex(const void* bytes, int size)
{
    // The stream only reads: the bytes stay const.
    BufferStream buffer(0, size, const_cast<void*>(bytes));
    DataStream data(buffer, DataStream::BIG);
    // The count is checked before anything is allocated from it: with 20 bytes left, 20 / 8 allows
    // at most 2 entries, so a count of 3 is refused.
    const int count = data.ReadInt();
    // Each entry holds two lengths at least.
    if (count < 0 || count > data.Remaining() / 8)
    {
        Logs::error("Resource index entry count beyond the data");
        return;
    }
    // The trailing () zeroes the entries, so a name not yet read is null; the check in the loop
    // depends on that.
    m_mappings = new Mapping[count > 0 ? count : 1]();
    // Set before the names are read, so that release() also reaches the entries of a half-read
    // table.
    m_count = count;
    for (int i = 0; i < count; ++i)
    {
        // A length cut short would read as 0 and make an empty name up.
        if (data.Remaining() >= 4)
            m_mappings[i].dvdName = data.ReadAndAllocateString();
        if (m_mappings[i].dvdName && data.Remaining() >= 4)
            m_mappings[i].name = data.ReadAndAllocateString();
        // Testing name alone covers both strings, since it is read only after dvdName succeeded.
        // The lookups compare names without a null check, so one incomplete entry empties the
        // whole table.
        if (!m_mappings[i].name)
        {
            Logs::error("Resource index cut short: index left empty");
            release();
            return;
        }
    }
    m_records = new LoadRecord[count > 0 ? count : 1]();
}

FileManager::~FileManager()
{
    release();
}

// Leaves the object as an empty table, so the destructor can run again after readIndex() has
// already released it.
void FileManager::release()
{
    for (int i = 0; i < m_count; ++i)
    {
        CustomFree(m_mappings[i].dvdName);
        CustomFree(m_mappings[i].name);
    }
    delete[] m_mappings;
    delete[] m_records;
    m_mappings = nullptr;
    m_records = nullptr;
    m_count = 0;
}

// s_mgr is set even when the index could not be read; the manager then has no entries.
void FileManager::Init()
{
    s_mgr = new FileManager(false);
}

void FileManager::InitArgMapping()
{
    Init();
}

void FileManager::Destroy()
{
    delete s_mgr;
    s_mgr = nullptr;
}

const FileManager::Mapping* FileManager::_GetMapping(int id) const
{
    return valid(id) ? &m_mappings[id] : nullptr;
}

const char* FileManager::_GetDvdName(int id) const
{
    return valid(id) ? m_mappings[id].dvdName : nullptr;
}

const char* FileManager::_GetName(int id) const
{
    return valid(id) ? m_mappings[id].name : nullptr;
}

// The size is known only from loading: 0 before the first _Load, and still the last loaded size
// after the entry is unloaded.
int FileManager::_GetFileSize(int id) const
{
    return valid(id) ? m_records[id].size : 0;
}

int FileManager::_GetIdFromDvdName(const char* name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < m_count; ++i)
        if (strcasecmp(m_mappings[i].dvdName, name) == 0)
            return i;
    return -1;
}

int FileManager::_GetId(const char* name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < m_count; ++i)
        if (strcasecmp(m_mappings[i].name, name) == 0)
            return i;
    return -1;
}

// An empty prefix matches the first entry, because comparing zero characters counts as equal.
int FileManager::_GetFirstIdFromPrefix(const char* prefix) const
{
    if (!prefix)
        return -1;
    const size_t n = std::strlen(prefix);
    for (int i = 0; i < m_count; ++i)
        if (strncasecmp(m_mappings[i].name, prefix, n) == 0)
            return i;
    return -1;
}

int FileManager::_GetNamesFromPrefix(const char* prefix, char names[][256], int slots) const
{
    if (!prefix || !names)
        return 0;
    const size_t n = std::strlen(prefix);
    int copied = 0;
    for (int i = 0; i < m_count && copied < slots; ++i)
    {
        if (strncasecmp(m_mappings[i].name, prefix, n) != 0)
            continue;
        std::strncpy(names[copied], m_mappings[i].name, 255);
        // strncpy writes no terminator when the name has 255 characters or more.
        names[copied][255] = 0;
        ++copied;
    }
    return copied;
}

int FileManager::_GetResIdsFromDvdFolder(const char* folder, int* ids, int capacity) const
{
    if (!folder)
        return 0;
    const size_t n = std::strlen(folder);
    int count = 0;
    for (int i = 0; i < m_count; ++i)
    {
        const char* dvd = m_mappings[i].dvdName;
        if (strncasecmp(dvd, folder, n) != 0)
            continue;
        const char* rest = dvd + n;
        // A folder named without its "/" must end at one: "b" holds b/c.wav,
        // not bar.wav.
        if (n > 0 && folder[n - 1] != '/' && *rest != 0 && *rest != '/')
            continue;
        // For folder "b", "b/c.wav" leaves "c.wav" and counts, while "b/d/e.wav" leaves "d/e.wav",
        // whose slash puts it in a subfolder.
        if (*rest == '/')
            ++rest;
        if (std::strchr(rest, '/'))
            continue;
        if (ids && count < capacity)
            ids[count] = i;
        ++count;
    }
    return count;
}

// Every successful call needs its own _Unload: after two loads the first unload leaves one
// reference and the second frees the block. All holders get the same pointer, so a change made
// through one is seen by the others.
void* FileManager::_Load(int id, int* size)
{
    if (size)
        *size = 0;
    if (!valid(id))
        return nullptr;
    LoadRecord& r = m_records[id];
    if (r.references > 0)
    {
        ++r.references;
        if (size)
            *size = r.size;
        return r.bytes;
    }
    int loaded = 0;
    void* bytes = FileStream::Load(m_mappings[id].dvdName, &loaded);
    if (!bytes)
        return nullptr;
    r.references = 1;
    r.bytes = bytes;
    r.size = loaded;
    r.loadedOnce = true;
    if (size)
        *size = loaded;
    return bytes;
}

void FileManager::_Unload(int id)
{
    if (!valid(id) || m_records[id].references <= 0)
        return;
    LoadRecord& r = m_records[id];
    if (--r.references == 0)
    {
        FileStream::Unload(r.bytes);
        // Cleared so that _Unload(void*) cannot match this entry by an address that has been freed
        // and may be handed out again.
        r.bytes = nullptr;
    }
}

void FileManager::_Unload(void* bytes)
{
    if (!bytes)
        return;
    for (int i = 0; i < m_count; ++i)
        if (m_records[i].bytes == bytes)
        {
            _Unload(i);
            return;
        }
}

int FileManager::_Debug_GetLoadedRessourcesCount() const
{
    return _Debug_GetLoadedRessources(nullptr);
}

// ids has no capacity argument: it needs room for the full count, which a call with null gives.
// Entries since unloaded are included until the flags are cleared.
int FileManager::_Debug_GetLoadedRessources(int* ids) const
{
    int count = 0;
    for (int i = 0; i < m_count; ++i)
        if (m_records[i].loadedOnce)
        {
            if (ids)
                ids[count] = i;
            ++count;
        }
    return count;
}

void FileManager::_Debug_ClearLoadedRessources()
{
    for (int i = 0; i < m_count; ++i)
        m_records[i].loadedOnce = false;
}

// Works in place, and size includes the terminator: "Car.WAV" with size 8 becomes "car_wav", with
// size 4 only "car.WAV".
char* FileManager::StringToShortName(char* text, int size)
{
    if (!text)
        return text;
    for (int i = 0; i < size - 1 && text[i]; ++i)
    {
        if (text[i] == '.')
            text[i] = '_';
        else if (text[i] >= 'A' && text[i] <= 'Z')
            text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
    return text;
}

char* FileManager::StringToShortName(char* text)
{
    return text ? StringToShortName(text, static_cast<int>(std::strlen(text)) + 1) : text;
}

// Cuts in place, "car_wav" becoming "car". The loop does not stop at the terminator, so length
// must stay within the buffer.
char* FileManager::StringToBaseName(char* text, int length)
{
    if (!text)
        return text;
    for (int i = 0; i < length; ++i)
        if (text[i] == '_')
            text[i] = 0;
    return text;
}

char* FileManager::StringToBaseName(char* text)
{
    return text ? StringToBaseName(text, static_cast<int>(std::strlen(text))) : text;
}
