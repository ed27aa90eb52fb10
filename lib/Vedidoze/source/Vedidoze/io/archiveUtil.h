// Small helpers shared by the archive readers: the way a member's stored name
// becomes the key it is found by.
// Every reader names and finds its members the same way, so a name that
// opens a member in one kind of archive opens it in every other kind.
#pragma once

#include "core/array.h"
#include "core/duzTypes.h"
#include "core/string.h"

namespace duz
{
namespace io
{
namespace archive
{

// Lower-cases the stored name when case is ignored (only "A" to "Z" fold;
// other bytes stay as they are), then splits it at its last "/": path gets
// the part up to and including that "/", or empty; simpleName gets the rest
// when paths are ignored, else the whole name.
void splitStoredName(core::stringc& storedName, core::stringc& simpleName, core::stringc& path, bool ignoreCase,
                     bool ignorePaths);

// Cuts everything up to and including the last "/" or "\" from a name.
void deletePathFromFilename(core::stringc& filename);

// The key a name asked for is looked up by, made the way splitStoredName
// makes the keys of the stored names.
core::stringc lookupKey(const c8* filename, bool ignoreCase, bool ignorePaths);

// Index of the member with this name in a sorted member table, or -1. An
// entry is ordered by its simpleFileName.
template <class TEntry>
s32 findEntry(core::array<TEntry>& entries, const c8* filename, bool ignoreCase, bool ignorePaths)
{
    TEntry key;
    key.simpleFileName = lookupKey(filename, ignoreCase, ignorePaths);
    return entries.binary_search(key);
}

} // namespace archive
} // namespace io
} // namespace duz
