// swf_rewrite [-r] [-z] IN OUT: copies a SWF movie record by record into an
// uncompressed movie; -r puts a tiny placeholder in place of every image,
// -z asks for a compressed output (not supported: logged).
#include "base/ev_file.h"
#include "movie/processor.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    swf::tools::process_options options;
    const char* paths[2] = {nullptr, nullptr};
    int path_count = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-r") == 0)
            options.m_remove_image_data = true;
        else if (std::strcmp(argv[i], "-z") == 0)
            options.m_zip_whole_file = true;
        else if (path_count < 2)
            paths[path_count++] = argv[i];
        else
            path_count = 3;
    }
    if (path_count != 2)
    {
        std::fprintf(stderr, "usage: swf_rewrite [-r] [-z] IN.swf OUT.swf\n"
                             "  -r  replace image data by placeholder bitmaps\n"
                             "  -z  compress the output (not supported)\n");
        return 2;
    }
    swf::ev_file in(paths[0], "rb");
    if (in.get_error() != 0)
    {
        std::fprintf(stderr, "swf_rewrite: cannot open %s\n", paths[0]);
        return 1;
    }
    swf::ev_file out(paths[1], "wb");
    if (out.get_error() != 0)
    {
        std::fprintf(stderr, "swf_rewrite: cannot write %s\n", paths[1]);
        return 1;
    }
    const int result = swf::tools::process_swf(&out, &in, options);
    out.close();
    if (out.get_error() != 0)
    {
        std::fprintf(stderr, "swf_rewrite: write failure to %s\n", paths[1]);
        return 1;
    }
    return result;
}
