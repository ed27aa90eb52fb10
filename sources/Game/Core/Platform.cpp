#include "Core/Platform.h"

#include "Core/Application.h"
#include "Core/FramePacer.h"

#include "device/VedidozeDevice.h"
#include "video/IVideoDriver.h"

#include <cin.h>
#include <pdl.h>

#include <SDL/SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

int ExecCommand(const char*)
{
    return -1;
}

char* _DUZ_REAL_RES_PATH_ = nullptr;
int _DUZ_REAL_RES_SIZE_ = 0;

const char* const USER_STORAGE_FOLDER = "/media/internal";

namespace
{

// ---- resource folder ----

// Never destroyed: the path is read until the process ends.
std::string& resourcePathStorage()
{
    static std::string* path = new std::string();
    return *path;
}

// ---- the movie ----

int sdlWaitEvent(SDL_Event* event)
{
    return SDL_WaitEvent(event);
}

void sdlDelay(unsigned ms)
{
    SDL_Delay(ms);
}

CinemaWaitFunction g_cinemaWait = &sdlWaitEvent;
CinemaDelayFunction g_cinemaDelay = &sdlDelay;

// A change of input focus or of the application's active state. The pointer
// leaving or entering the window is no interruption, as for the device.
bool isFocusChange(const SDL_Event& event)
{
    return event.type == SDL_ACTIVEEVENT && (event.active.state & (SDL_APPINPUTFOCUS | SDL_APPACTIVE)) != 0;
}

// ---- file moves ----

const char* const kPreferencesFile = "RookmereDEMO.preferences";
const char* const kSaveFile = "RookmereDEMO.sav";

bool canReadFile(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// Copies through a file beside the destination, renamed over it only when
// whole: a failed copy leaves what was there.
bool copyWholeFile(const std::string& from, const std::string& to)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in)
        return false;
    const std::string part = to + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out)
    {
        std::fclose(in);
        return false;
    }
    char buffer[16384];
    bool good = true;
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), in)) > 0)
        if (std::fwrite(buffer, 1, n, out) != n)
        {
            good = false;
            break;
        }
    good = good && !std::ferror(in);
    std::fclose(in);
    good = std::fclose(out) == 0 && good;
    if (!good || std::rename(part.c_str(), to.c_str()) != 0)
    {
        std::remove(part.c_str());
        return false;
    }
    return true;
}

bool moveWholeFile(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) == 0)
        return true;
    // Another file system: copy, then remove the source.
    if (errno != EXDEV || !copyWholeFile(from, to))
        return false;
    return std::remove(from.c_str()) == 0;
}

} // namespace

// ---- resource folder ----

std::string ExecutableFolder(const char* link)
{
    if (!link)
        return std::string();
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (error || target.empty())
        return std::string();
    if (target.is_relative())
        target = std::filesystem::path(link).parent_path() / target;
    const std::string path = target.string();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "./";
    return path.substr(0, slash + 1);
}

void SetResourcePath(const char* folder)
{
    std::string& path = resourcePathStorage();
    path = folder ? folder : "";
    _DUZ_REAL_RES_PATH_ = &path[0];
    _DUZ_REAL_RES_SIZE_ = static_cast<int>(path.size());
}

// ---- language ----

int getDeviceLanguage()
{
    char language[255] = {0};
    PDL_GetLanguage(language, static_cast<int>(sizeof(language)));
    static const char* const codes[] = {"en", "fr", "de", "es", "it"};
    for (int i = 0; i < 5; ++i)
        if (std::strncmp(language, codes[i], 2) == 0)
            return i;
    return 0;
}

// ---- the movie ----

void SetCinemaHooks(CinemaWaitFunction wait, CinemaDelayFunction delay)
{
    g_cinemaWait = wait ? wait : &sdlWaitEvent;
    g_cinemaDelay = delay ? delay : &sdlDelay;
}

void ClearMovieFrame()
{
    duz::VedidozeDevice* device = Application::GetInstance()->getDevice();
    duz::video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    if (!driver)
        return;
    // The GL ES context is the driver's (made with EGL): it clears and
    // presents.
    driver->setClearColor(duz::video::SColor(0, 0, 0, 0));
    driver->clearBuffers(1);
    driver->swapBuffers(0);
}

void PlayCinema(const char* name)
{
    // The movie starts once the queue is empty and the application has
    // focus. Without focus nothing happens until an event comes, so the
    // wait blocks rather than polls.
    SDL_Event event;
    bool inactive = false;
    for (;;)
    {
        const int got = inactive ? g_cinemaWait(&event) : SDL_PollEvent(&event);
        if (!got)
        {
            if (inactive)
                return;
            break;
        }
        if (isFocusChange(event))
            inactive = event.active.gain == 0;
    }

    if (CIN_Init() != CIN_NOERROR)
        return;
    const std::string url =
        std::string("file://") + (_DUZ_REAL_RES_PATH_ ? _DUZ_REAL_RES_PATH_ : "") + (name ? name : "");
    if (CIN_LoadCIN(url.c_str()) != CIN_NOERROR)
    {
        CIN_DeInit();
        return;
    }
    CIN_Play();

    bool paused = false;
    bool keepPlaying = true;
    while (keepPlaying)
    {
        if (paused)
            g_cinemaDelay(1);
        else
            ClearMovieFrame();
        if (!g_cinemaWait(&event))
            break;
        do
        {
            switch (event.type)
            {
            case SDL_MOUSEBUTTONDOWN:
                // A touch skips the movie, but not one made while it is
                // paused.
                if (!paused)
                    keepPlaying = false;
                break;
            case SDL_USEREVENT:
                if (event.user.code == CIN_EVENT_MOVIE_END)
                    keepPlaying = false;
                break;
            case SDL_ACTIVEEVENT:
                if (!isFocusChange(event))
                    break;
                PDL_NotifyMusicPlaying(1);
                paused = event.active.gain == 0;
                if (keepPlaying)
                {
                    if (paused)
                        CIN_Pause();
                    else
                        CIN_Play();
                }
                break;
            default:
                break;
            }
        } while (SDL_PollEvent(&event));
    }

    CIN_Stop();
    CIN_DeInit();
}

// ---- file moves ----

int RelocateFile(const char* name, const char* storageFolder, bool toResources)
{
    const std::string resources = _DUZ_REAL_RES_PATH_ ? _DUZ_REAL_RES_PATH_ : "./";
    const std::string inResources = resources + "/" + name;
    const std::string inStorage = std::string(storageFolder) + "/" + name;
    const std::string& from = toResources ? inStorage : inResources;
    const std::string& to = toResources ? inResources : inStorage;
    if (!canReadFile(from))
        return 0;
    const bool done = toResources ? moveWholeFile(from, to) : copyWholeFile(from, to);
    if (done)
        return 0;
    std::fprintf(stderr, "Could not %s %s to %s\n", toResources ? "move" : "copy", from.c_str(), to.c_str());
    return -1;
}

int checkProfile(bool direction)
{
    return RelocateFile(kPreferencesFile, USER_STORAGE_FOLDER, direction);
}

int checkSaveFiles(bool direction)
{
    return RelocateFile(kSaveFile, USER_STORAGE_FOLDER, direction);
}

// ---- the program's life ----

ResizingWindow* ResizingWindow::inst()
{
    static ResizingWindow window;
    return &window;
}

int RunGame(duz::VedidozeDevice* device)
{
    Application* app = Application::GetInstance();
    app->InitWin32(device);
    app->RegisterForVedidozeEvents(ResizingWindow::inst());
    PlayCinema("trailer.m4v");
    // Frames paced to the display's rate: unpaced, the loop drew a
    // thousand frames a second of a picture that changes sixty times.
    FramePacer pacer;
    // The application holds the device until Quit.
    while (device->run())
    {
        if (app->IsPaused())
            device->sleep(1);
        else
        {
            app->Update();
            pacer.endFrame();
        }
    }
    app->Quit();
    return 0;
}
