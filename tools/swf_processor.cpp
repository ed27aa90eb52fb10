// swf_processor [-h] [-w] [-v|-va|-vp] FILE...: loads SWF movies, plays each
// through once so that every shape builds its meshes, and with -w writes a
// cache file (FILE.gsc) beside each movie. Exit status 0 when it has run
// through, 1 on a movie that does not load or play, or a cache file that
// cannot be made (a failed write is reported and the next movie follows).
#include "base/container.h"
#include "base/ev_file.h"
#include "base/ev_string.h"
#include "base/smart_ptr.h"
#include "display/player.h"
#include "display/root.h"
#include "movie/character_def.h"
#include "movie/log.h"
#include "movie/movie_def_impl.h"
#include "movie/processor.h"

#include <cstdio>
#include <cstring>

namespace
{

// Reads the options and paths, loads and plays the movies in the order given, and only then writes
// cache files. run does the work: it registers the file opener and log callback with the library,
// then gives each movie an instance and hands it to play_through with a listener that prints its
// progress. Each definition that got that far is kept in a list with its path, and the -w pass
// walks this list. s_verbose links option parsing to the log callback.
bool s_verbose = false;

const char* const k_usage =
    "swf_processor -- a SWF preprocessor for the SWF player.\n"
    "\n"
    "It is free software of this project, made to prepare the movies the game's\n"
    "menus play; it comes with no warranty.\n"
    "\n"
    "usage: swf_processor [options] [swf files to process...]\n"
    "\n"
    "Preprocesses the given SWF movie files.  Optionally write preprocessed shape\n"
    "and font data to cache files, so the associated SWF files can be loaded\n"
    "faster by the SWF player.\n"
    "\n"
    "options:\n"
    "\n"
    "  -h          Print this info.\n"
    "  -w          Write a .gsc file with preprocessed info, for each input file.\n"
    "  -v          Be verbose; i.e. print log messages to stdout\n"
    "  -vp         Be verbose about movie parsing\n"
    "  -va         Be verbose about ActionScript\n";

// The block ends with its own line break.
void print_usage()
{
    std::fputs(k_usage, stdout);
}

// Returns the new file object without looking at its error state, so whoever asked for it has to
// check whether the open worked. Nothing here deletes it.
swf::ev_file* file_opener(const char* path)
{
    return new swf::ev_file(path, "rb");
}

// Errors go to stderr in every mode and, when verbose, to stdout as well, so a captured stdout log
// keeps them in sequence with the ordinary messages. Without -v, ordinary messages are dropped.
void log_callback(bool error, const char* text)
{
    if (error)
    {
        if (s_verbose)
            std::fputs(text, stdout);
        std::fputs(text, stderr);
    }
    else if (s_verbose)
    {
        std::fputs(text, stdout);
    }
}

// Prints what playing a movie through meets, in place of the log.
class printing_listener : public swf::play_through_listener
{
public:
    void kicked(int kicks_before) override { std::printf("kicking movie, kick ct = %d\n", kicks_before); }
    void stalled() override { std::printf("movie is stalled; giving up on playing it through.\n"); }
    void looped_back(int frame) override { std::printf("loop back; jumping to frame %d\n", frame); }
    void stuck(int frame) override
    {
        std::printf("movie does not leave frame %d; giving up on playing it through.\n", frame);
    }
};

// The smart pointer keeps the definition alive after the loop's own def and instance are gone,
// until the cache pass has used it.
struct movie_data
{
    swf::smart_ptr<swf::movie_def_impl> m_movie;
    swf::ev_string m_filename;
};

// The preprocessor's work; its status is the program's.
int run(int argc, char** argv)
{
    bool write_cache = false;
    swf::array<const char*> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        if (arg[0] != '-')
        {
            inputs.push_back(arg);
            continue;
        }
        // A lone "-" has the terminator at arg[1] and lands in default, where it is ignored like
        // an unknown letter.
        switch (arg[1])
        {
        case 'h':
            print_usage();
            return 1;
        case 'w':
            write_cache = true;
            break;
        case 'v':
            // Set for -va and -vp too. For a plain -v, arg[2] is the string's terminator and
            // neither branch is taken.
            s_verbose = true;
            if (arg[2] == 'a')
                swf::set_verbose_action(true);
            else if (arg[2] == 'p')
                swf::set_verbose_parse(true);
            break;
        default:
            break;
        }
    }
    if (inputs.size() == 0)
    {
        std::printf("no input files\n");
        print_usage();
        return 1;
    }

    swf::register_file_opener_callback(file_opener);
    swf::register_log_callback(log_callback);
    swf::set_use_cache_files(false);
    swf::smart_ptr<swf::player> p = new swf::player(nullptr);
    swf::array<movie_data> movies;
    int status = 0;
    // The first failure ends the loop. With three inputs and a bad second one, the third is not
    // tried and no cache file is written, not even for the first.
    for (int i = 0; i < inputs.size() && status == 0; ++i)
    {
        swf::smart_ptr<swf::movie_def_impl> def = p->create_movie(inputs[i]);
        if (!def)
        {
            std::fprintf(stderr, "error: can't play movie '%s'\n", inputs[i]);
            status = 1;
            break;
        }
        swf::root* r = def->create_instance();
        if (!r)
        {
            std::fprintf(stderr, "error: can't create instance of movie '%s'\n", inputs[i]);
            status = 1;
            break;
        }
        // Takes its own reference before the drop below; in the other order the count could reach
        // zero while r is still needed.
        swf::smart_ptr<swf::root> instance = r;
        // create_instance's reference, now held by the smart pointer.
        r->drop_ref();
        p->set_root(r);
        printing_listener listener;
        swf::play_through(r, &listener);
        movie_data md;
        md.m_movie = def;
        md.m_filename = inputs[i];
        movies.push_back(md);
    }

    if (status == 0 && write_cache)
    {
        for (int i = 0; i < movies.size(); ++i)
        {
            // The suffix is appended, not swapped in: "menu.swf" gives "menu.swf.gsc".
            const swf::ev_string cache_name = movies[i].m_filename + ".gsc";
            swf::ev_file out(cache_name.c_str(), "wb");
            if (out.get_error() != swf::ev_file::NO_ERROR)
            {
                std::fprintf(stderr, "error: can't open '%s' for cache file output\n", cache_name.c_str());
                std::fprintf(stderr, "error processing movie '%s', quitting\n", movies[i].m_filename.c_str());
                status = 1;
                break;
            }
            swf::cache_options options;
            options.m_include_font_bitmaps = true;
            movies[i].m_movie->output_cached_data(&out, options);
            // Closed before the error is read, so the check comes after the last of the output. A
            // failure here leaves status at 0.
            out.close();
            if (out.get_error() != swf::ev_file::NO_ERROR)
                std::fprintf(stderr, "error: write failure to '%s'\n", cache_name.c_str());
            else
                std::printf("wrote '%s'\n", cache_name.c_str());
        }
    }
    // The definitions go before the player, and the log callback goes last, so messages logged
    // during this release still reach it.
    movies.clear();
    p = nullptr;
    swf::register_log_callback(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const int status = run(argc, argv);
    std::fflush(stdout);
    return status;
}
