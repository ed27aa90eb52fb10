// The font-file chooser through which the SWF player finds its TrueType
// files: every font of the menu movie maps to one of the game's files in
// the resources folder.
#include "States/MenuFontHooks.h"

#include "Core/Application.h"
#include "Core/FileSystemWin32.h"
#include "States/MenuManager.h"
#include "display/player.h"
#include "display/root.h"
#include "text/glyph_provider.h"

#include <cstdio>
#include <cstring>

namespace
{

// The FreeType provider of the menu movie's player, once the movie has a
// root.
swf::glyph_provider* menuGlyphProvider()
{
    MenuFX* menu = MenuManager::getInstance()->getMenuFX();
    if (!menu || !menu->GetRoot() || !menu->GetPlayer())
        return nullptr;
    swf::player_context* context = menu->GetPlayer()->get_context();
    return context ? context->m_glyph_provider : nullptr;
}

} // namespace

int MenuFontFile(const char* name, bool /*bold*/, bool /*italic*/, char* path, int size)
{
    if (!path || size <= 0)
        return 0;
    const char* resources = "./";
    if (FileSystemWin32* files = Application::GetInstance()->getFileSystem())
        resources = files->getResourcesPath();
    const bool all = name && std::strcmp(name, "fontall") == 0;
    // The all-characters font is opened by path; the others are read whole.
    if (swf::glyph_provider* provider = menuGlyphProvider())
        provider->set_load_into_memory(!all);
    const char* file = all ? "fontall.ttf" : MenuManager::getInstance()->isAsianFont() ? "font02.ttf" : "font01.ttf";
    // The path must fit the caller's buffer whole: a cut path would name
    // some other file.
    const int written = std::snprintf(path, static_cast<size_t>(size), "%s%s", resources, file);
    if (written < 0 || written >= size)
    {
        path[0] = 0;
        std::fprintf(stderr, "MenuFontFile: the path of '%s' does not fit %d bytes\n", file, size);
        return 0;
    }
    return 1;
}

void InstallMenuFontLookup()
{
    swf::set_fontfile_lookup(&MenuFontFile);
}
