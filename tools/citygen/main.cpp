// citygen CITY.txt FOLDER: writes the city described by CITY.txt, with the
// tables of the folder "tables" beside it (CityTables.h), into FOLDER, made
// when it is not there.
#include "citygen/CityGenerator.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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
    const std::string city = argv[1];
    const std::size_t slash = city.rfind('/');
    const std::string tables = (slash == std::string::npos ? std::string(".") : city.substr(0, slash)) + "/tables";
    if (!citygen::useCityTables(tables, error))
    {
        std::fprintf(stderr, "citygen: %s\n", error.c_str());
        return 1;
    }
    if (!citygen::writeCity(text.str(), argv[2], error, &summary))
    {
        std::fprintf(stderr, "citygen: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::printf("%s\n", summary.c_str());
    return 0;
}
