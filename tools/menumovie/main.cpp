// make_menu_movie DIR [FONT]: writes the project's menu movie and the files
// the menus read beside it into DIR (FONT: the TrueType file copied as the
// three menu fonts, DejaVu Sans by default).
#include "menumovie/MenuMovie.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        std::fprintf(stderr, "usage: %s DIR [FONT]\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!menumovie::writeMenuFiles(argv[1], argc == 3 ? argv[2] : menumovie::defaultFontFile(), &error))
    {
        std::fprintf(stderr, "make_menu_movie: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
