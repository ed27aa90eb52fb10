// citygen CITY.txt FOLDER: writes the city's ground (height map and
// navigation file) into FOLDER, made when it is not there.
#include "citygen/CityGenerator.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: citygen CITY.txt FOLDER\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "citygen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error, summary;
    if (!citygen::writeCity(text.str(), argv[2], error, &summary))
    {
        std::fprintf(stderr, "citygen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::printf("%s\n", summary.c_str());
    return 0;
}
