// The game's own file layer, apart from the engine's file system: three
// folders (root, resources, save files) and the handles opened in them.
#pragma once

#include "Core/IStreamBase.h"

class FileSystemBase
{
public:
    virtual ~FileSystemBase() {}
    // Each ends in "/".
    virtual const char* getRootPath() const = 0;
    virtual const char* getResourcesPath() const = 0;
    virtual const char* getSaveFilesPath() const = 0;
    //! Deletes the handle (closing its file) and nulls the caller's pointer.
    virtual void closeFile(IFileStream*& handle) = 0;
    // Each returns a new handle the caller gives back with closeFile, or null.
    virtual IFileStream* openFile(const char* name) = 0;
    virtual IFileStream* openResource(const char* name) = 0;
    virtual IFileStream* openSavefile(const char* name) = 0;
    virtual bool isFileNewerThan(const char* first, const char* second) const = 0;
};
