// The font-file chooser through which the SWF player finds its TrueType
// files: every font of the menu movie maps to one of the game's files in
// the resources folder. It is a source of its own beside the file
// functions, so that a test program can link a chooser of its own.
#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "text/glyph_provider.h"

#include <cstdio>
#include <cstring>

int get_fontfile(const char* name, bool /*bold*/, bool /*italic*/, char* path, int size)
{
    if (!path || size <= 0)
        return 0;
    const char* resources = "./";
    if (FileSystemWin32* files = Application::GetInstance()->getFileSystem())
        resources = files->getResourcesPath();
    const bool all = name && std::strcmp(name, "fontall") == 0;
    const char* file = all ? "fontall.ttf" : "font01.ttf";
    // The path must fit the caller's buffer whole: a cut path would name
    // some other file.
    const int written = std::snprintf(path, static_cast<size_t>(size), "%s%s", resources, file);
    if (written < 0 || written >= size)
    {
        path[0] = 0;
        std::fprintf(stderr, "get_fontfile: the path of '%s' does not fit %d bytes\n", file, size);
        return 0;
    }
    return 1;
}
