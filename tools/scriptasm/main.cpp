// scriptasm [-o FOLDER] TEXT: assembles the text (tools/scriptasm/ScriptAsm.h
// describes it) into "allscripts.gmap", "Missions.gmap" and
// "Achievements.gmap" in FOLDER (the working directory by default), each
// written when the text holds any of its kind; faulty lines are reported
// as TEXT:LINE: message and nothing is written.
// scriptasm --list FILE: prints a data file back as text, read through the
// game's own readers (the kind by the file's name: "Missions.gmap",
// "Achievements.gmap", anything else scripts).
#include "scriptasm/ScriptAsm.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{

int usage()
{
    std::fprintf(stderr, "usage: scriptasm [-o FOLDER] TEXT\n       scriptasm --list FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0)
    {
        std::string text, error;
        if (!scriptasm::listFile(argv[2], text, error))
        {
            std::fprintf(stderr, "scriptasm: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    std::string folder = ".";
    const char* source = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            folder = argv[++i];
        else if (!source && argv[i][0] != '-')
            source = argv[i];
        else
            return usage();
    }
    if (!source)
        return usage();
    std::ifstream in(source, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "scriptasm: cannot read %s\n", source);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    scriptasm::Assembly assembly;
    std::vector<scriptasm::LineError> errors;
    if (!scriptasm::assemble(text.str(), assembly, errors))
    {
        for (const scriptasm::LineError& e : errors)
            std::fprintf(stderr, "%s:%d: %s\n", source, e.line, e.message.c_str());
        return 1;
    }
    std::vector<std::string> written;
    std::string error;
    if (!scriptasm::writeFiles(assembly, folder, &written, error))
    {
        std::fprintf(stderr, "scriptasm: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& path : written)
        std::printf("%s\n", path.c_str());
    return 0;
}
