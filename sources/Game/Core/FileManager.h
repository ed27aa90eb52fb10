// The resource index: the game's resource files read from "./Res.array",
// each with its path in the resource folder (its DVD name) and a short
// name (lower case, "." turned into "_"). An entry's index is its id.
#pragma once

class FileManager
{
public:
    struct Mapping
    {
        char* dvdName;
        char* name;
    };

    //! Reads "./Res.array"; an unreadable or malformed index is empty.
    explicit FileManager(bool unused = false);
    //! Reads an index held in memory (size bytes, which stay the caller's).
    FileManager(const void* bytes, int size);
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    static FileManager* s_mgr;
    static void Init();
    static void InitArgMapping();
    static void Destroy();

    int _GetNumMappings() const { return m_count; }
    int _Debug_GetMaxFileCount() const { return m_count; }
    // Null or 0 for an id outside the table (a failed lookup's -1 included).
    const Mapping* _GetMapping(int id) const;
    const char* _GetDvdName(int id) const;
    const char* _GetName(int id) const;
    int _GetFileSize(int id) const;

    // The first match, ignoring case; -1 when none.
    int _GetIdFromDvdName(const char* name) const;
    int _GetId(const char* name) const;
    int _GetFirstIdFromPrefix(const char* prefix) const;
    //! Copies, in table order, the short names beginning with prefix into
    //! at most slots 256-byte slots (each cut to 255 characters); returns how
    //! many were copied.
    int _GetNamesFromPrefix(const char* prefix, char names[][256], int slots) const;
    //! The entries lying directly in folder ("" the top level): with ids
    //! null the count; otherwise their ids, at most capacity of them, and
    //! the full count all the same.
    int _GetResIdsFromDvdFolder(const char* folder, int* ids, int capacity) const;

    //! The entry's bytes, loaded on the first call and counted; null when
    //! the id is bad or the file cannot be read.
    void* _Load(int id, int* size);
    void _Unload(int id);
    //! Unloads the entry whose bytes these are; nothing for others.
    void _Unload(void* bytes);

    int _Debug_GetLoadedRessourcesCount() const;
    int _Debug_GetLoadedRessources(int* ids) const;
    void _Debug_ClearLoadedRessources();

    //! Over the first size - 1 characters: "." to "_", A-Z to a-z.
    static char* StringToShortName(char* text, int size);
    static char* StringToShortName(char* text);
    //! Ends the text at its first "_" within length.
    static char* StringToBaseName(char* text, int length);
    static char* StringToBaseName(char* text);

private:
    struct LoadRecord
    {
        int references;
        void* bytes;
        int size;
        bool loadedOnce;
    };

    bool valid(int id) const { return id >= 0 && id < m_count; }
    // Both entries: the index from its bytes.
    void readIndex(const void* bytes, int size);
    void release();

    int m_count = 0;
    Mapping* m_mappings = nullptr;
    LoadRecord* m_records = nullptr;
};
