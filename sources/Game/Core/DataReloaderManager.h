// A development aid: objects name the source file and the built data file
// they depend on, and a check rebuilds stale data and hands it back to them.
// On this platform registration keeps nothing and no file is ever newer.
#pragma once

#include <string>
#include <vector>

class IFileStream;

class IDataReloader
{
public:
    virtual ~IDataReloader() {}
    virtual void reload(IFileStream* handle, const char* dataFile) = 0;
};

class DataReloaderManager
{
public:
    DataReloaderManager() = default;
    virtual ~DataReloaderManager() = default;

    //! Keeps nothing in this build.
    void monitorFiles(const char* source, const char* data, IDataReloader* reloader);
    //! Rebuilds (once) when a source is newer than its data, then hands each
    //! changed data file to its reloader.
    void checkFiles() const;

protected:
    struct Entry
    {
        IDataReloader* reloader;
        std::string source;
        std::string data;
        bool changed;
    };

    // The entries as a build that watches files would keep them.
    void addEntry(const char* source, const char* data, IDataReloader* reloader);
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    mutable std::vector<Entry> m_entries;
};
