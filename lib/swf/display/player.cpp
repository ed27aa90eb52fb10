#include "display/player.h"

#include "base/ev_file.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/tag_loader.h"

namespace swf
{

namespace
{
file_opener_callback s_opener_function = nullptr;
bool s_use_cache_files = false;
} // namespace

void register_file_opener_callback(file_opener_callback opener)
{
    s_opener_function = opener;
}

file_opener_callback get_file_opener_callback()
{
    return s_opener_function;
}

void set_use_cache_files(bool on)
{
    s_use_cache_files = on;
}

bool get_use_cache_files()
{
    return s_use_cache_files;
}

player::player() {}

player::~player()
{
    m_movie_library.clear();
}

void player::set_workdir(const char* dir)
{
    if (dir)
        m_workdir = dir;
}

movie_def_impl* player::create_movie(const char* name)
{
    if (!name)
        return nullptr;
    smart_ptr<character_def> cached;
    if (m_movie_library.get(ev_stringi(name), &cached))
        return cached && cached->is(7) ? static_cast<movie_def_impl*>(cached.get_ptr()) : nullptr;
    // A movie that imports itself, or a cycle of imports, asks for a movie
    // that is not in the library yet because it is still being read.
    for (int i = 0; i < m_loading.size(); ++i)
    {
        if (ev_string::stricmp(m_loading[i].c_str(), name) == 0)
            return nullptr;
    }

    if (!s_opener_function)
    {
        log_error("error: no file opener function; can't create movie.\tSee swf::register_file_opener_callback\n");
        return nullptr;
    }
    ev_file* in = s_opener_function(name);
    if (!in)
    {
        log_error("failed to open '%s'; can't create movie.\n", name);
        return nullptr;
    }
    if (in->get_error() != 0)
    {
        log_error("error: file opener can't open '%s'\n", name);
        delete in;
        return nullptr;
    }

    ensure_loaders_registered();
    smart_ptr<movie_def_impl> def = new movie_def_impl(this, DO_LOAD_BITMAPS, DO_LOAD_FONT_SHAPES);
    m_loading.push_back(name);
    def->read(in);
    m_loading.resize(m_loading.size() - 1);

    if (s_use_cache_files)
    {
        ev_file* cache = s_opener_function((ev_string(name) + ".gsc").c_str());
        if (cache && cache->get_error() == 0)
        {
            def->input_cached_data(cache);
            cache->close();
        }
        delete cache;
    }

    // A refused header leaves a definition without frames: no movie.
    if (def->get_frame_count() == 0)
        return nullptr;
    m_movie_library.add(ev_stringi(name), def.get_ptr());
    return def.get_ptr();
}

} // namespace swf
