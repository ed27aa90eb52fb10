// One player: the owner of what a loaded movie shares. Definitions hold it
// weakly, so a definition that outlives its player answers null for it.
// It keeps the movies it has read (its library) by case-insensitive name.
#pragma once

#include "base/container.h"
#include "base/ev_string.h"
#include "base/ref_counted.h"
#include "base/smart_ptr.h"

namespace swf
{

class character_def;
class ev_file;
class movie_def_impl;

typedef ev_file* (*file_opener_callback)(const char* path);

// Opens files by name for every player; null: none.
void register_file_opener_callback(file_opener_callback opener);
file_opener_callback get_file_opener_callback();
// Whether create_movie also reads the cache file beside a movie.
void set_use_cache_files(bool on);
bool get_use_cache_files();

class player : public ref_counted
{
public:
    player();
    ~player() override;

    const char* get_workdir() const { return m_workdir.c_str(); }
    // Null leaves it unchanged.
    void set_workdir(const char* dir);

    // A movie read once and kept in the library; later calls with the same
    // name in any letter case get it again. Null for a file that does not
    // open, is no movie, or is still being read (a movie importing itself).
    // The library keeps the reference.
    movie_def_impl* create_movie(const char* name);

private:
    ev_string m_workdir;
    stringi_hash<smart_ptr<character_def>> m_movie_library;
    // Names whose movies are being read right now, outermost first (an
    // import reads its movie while the importer is still being read).
    array<ev_string> m_loading;
};

} // namespace swf
