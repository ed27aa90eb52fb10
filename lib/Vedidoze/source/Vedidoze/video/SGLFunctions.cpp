/*
 * Holds the library's entry-point table and the process-wide pointer through which the current
 * table is reached. The library table is filled by position from the same macro lists that declare
 * the fields, so core, OES and EGL must stay in that order. Swapping tables moves only the
 * pointer; extension entries belong to each table and are filled separately by the loader, which
 * matches whole names in the GL's extension string.
 */
#include "video/SGLFunctions.h"

#include <cstring>

namespace duz
{
namespace video
{

namespace
{

// Filled at load time: the core and EGL entries are the library's own
// addresses, so the table is usable before any constructor runs.
SGLFunctions s_libraryGL = {
#define DUZ_GL_LIBRARY_ENTRY(ret, name, params, args) &::name,
#define DUZ_GL_NO_ENTRY(ret, name, params, args) nullptr,
    DUZ_GL_CORE_FUNCTIONS(DUZ_GL_LIBRARY_ENTRY)
    DUZ_GL_OES_FUNCTIONS(DUZ_GL_NO_ENTRY)
    DUZ_EGL_FUNCTIONS(DUZ_GL_LIBRARY_ENTRY)
#undef DUZ_GL_NO_ENTRY
#undef DUZ_GL_LIBRARY_ENTRY
};

void clearExtensionEntries(SGLFunctions& table)
{
#define DUZ_GL_CLEAR_ENTRY(ret, name, params, args) table.name = nullptr;
    DUZ_GL_OES_FUNCTIONS(DUZ_GL_CLEAR_ENTRY)
#undef DUZ_GL_CLEAR_ENTRY
}

} // namespace

namespace detail
{
SGLFunctions* g_currentGLFunctions = &s_libraryGL;
} // namespace detail

SGLFunctions& libraryGLFunctions()
{
    return s_libraryGL;
}

// The returned pointer is never null, so passing it back later restores the earlier table.
SGLFunctions* setGLFunctions(SGLFunctions* table)
{
    SGLFunctions* previous = detail::g_currentGLFunctions;
    detail::g_currentGLFunctions = table ? table : &s_libraryGL;
    return previous;
}

SGLFunctions& currentGLFunctions()
{
    return *detail::g_currentGLFunctions;
}

// Only the library table loses its extension entries; a table swapped in before keeps its own. The
// loader has to run again before library extension calls work.
void resetGLFunctions()
{
    detail::g_currentGLFunctions = &s_libraryGL;
    clearExtensionEntries(s_libraryGL);
}

bool hasGLExtension(const char* extensions, const char* extension)
{
    // An empty name is refused here because a trailing blank in the list yields a zero-length word
    // that would match it.
    if (!extensions || !extension || !*extension)
        return false;
    const std::size_t length = std::strlen(extension);
    const char* p = extensions;
    while (*p)
    {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        // Comparing lengths first stops prefix matches: GL_OES_point_size (17 characters) does not
        // match GL_OES_point_size_array (23).
        if (static_cast<std::size_t>(end - p) == length && std::strncmp(p, extension, length) == 0)
            return true;
        p = end;
    }
    return false;
}

int loadGLExtensionFunctions(SGLFunctions& table)
{
    // Stays null if the table has no glGetString; then no extension counts as offered and the
    // result is 0.
    const char* extensions = nullptr;
    if (table.glGetString)
        extensions = reinterpret_cast<const char*>(table.glGetString(GL_EXTENSIONS));

    int loaded = 0;
    auto lookUp = [&table](const char* name) -> __eglMustCastToProperFunctionPointerType {
        return table.eglGetProcAddress ? table.eglGetProcAddress(name) : nullptr;
    };

// Reads a local named offered, so each block below declares its own before expanding a list.
#define DUZ_GL_LOAD_ENTRY(ret, name, params, args) \
    table.name = offered ? reinterpret_cast<decltype(table.name)>(lookUp(#name)) : nullptr; \
    if (table.name) \
        ++loaded;

    {
        const bool offered = hasGLExtension(extensions, "GL_OES_framebuffer_object");
        DUZ_GL_OES_FRAMEBUFFER_OBJECT_FUNCTIONS(DUZ_GL_LOAD_ENTRY)
    }
    {
        const bool offered = hasGLExtension(extensions, "GL_OES_point_size_array");
        DUZ_GL_OES_POINT_SIZE_ARRAY_FUNCTIONS(DUZ_GL_LOAD_ENTRY)
    }
#undef DUZ_GL_LOAD_ENTRY
    return loaded;
}

} // namespace video
} // namespace duz
