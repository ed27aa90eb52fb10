/*
 * Keeps a list of source and data file pairs and checks it in two passes. The first marks the
 * entries whose source is newer; the second, after a single build for all of them, reopens each
 * marked data file for its reloader. The mark is kept in the entry, so it carries over between
 * checks.
 */
#include "Core/DataReloaderManager.h"

#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "Core/Logs.h"
#include "Core/Platform.h"

namespace
{
// The development set-up's data build.
const char* const kDataReloaderBuildCommand = "make data";
} // namespace

void DataReloaderManager::monitorFiles(const char*, const char*, IDataReloader*) {}

void DataReloaderManager::addEntry(const char* source, const char* data, IDataReloader* reloader)
{
    m_entries.push_back(Entry{reloader, source ? source : "", data ? data : "", false});
}

void DataReloaderManager::checkFiles() const
{
    FileSystemBase* files = Application::GetInstance()->getFileSystem();
    if (!files)
        return;
    bool anyChanged = false;
    for (Entry& e : m_entries)
    {
        if (files->isFileNewerThan(e.source.c_str(), e.data.c_str()))
            e.changed = true;
        // One that failed to reopen last time is still waiting.
        anyChanged = anyChanged || e.changed;
    }
    if (!anyChanged)
        return;
    ExecCommand(kDataReloaderBuildCommand);
    for (Entry& e : m_entries)
    {
        if (!e.changed)
            continue;
        IFileStream* handle = files->openResource(e.data.c_str());
        if (!handle)
        {
            Logs::error("Can't open file for reloading the data:");
            Logs::error(e.data.c_str());
            continue;
        }
        if (e.reloader)
            e.reloader->reload(handle, e.data.c_str());
        files->closeFile(handle);
        // Reached only after a successful open, so an entry that failed keeps its mark and makes
        // the next check build again.
        e.changed = false;
    }
}
