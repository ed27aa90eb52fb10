// Free functions and globals through which the platform and the game reach
// each other: the resource folder, the interface language, the introductory
// movie, the moves of the save files, and the program's life from start-up
// to tear-down once the device exists.
#pragma once

#include "device/IEventReceiver.h"

#include <string>

namespace duz
{
class VedidozeDevice;
}

union SDL_Event;

//! Runs a development command line; this platform runs nothing and answers -1.
int ExecCommand(const char* command);

//! The resource folder, ending in "/" (null until the entry point finds it);
//! every data file, the movie and the working directory come from it.
extern char* _DUZ_REAL_RES_PATH_;
//! Its length in characters.
extern int _DUZ_REAL_RES_SIZE_;

//! The folder of the executable a symbolic link names ("/proc/self/exe" is
//! the running program's), with its trailing "/"; empty when the link
//! cannot be read.
std::string ExecutableFolder(const char* link);
//! Makes folder the resource folder: _DUZ_REAL_RES_PATH_ points at a copy
//! kept for the rest of the run, _DUZ_REAL_RES_SIZE_ holds its length.
void SetResourcePath(const char* folder);

//! The platform's interface language as the game's index: "en" 0, "fr" 1,
//! "de" 2, "es" 3, "it" 4, anything else 0.
int getDeviceLanguage();

//! Plays a movie of the resource folder through the platform's movie
//! library until it ends or a touch skips it; it starts only while the
//! application has focus, and a focus loss pauses it.
void PlayCinema(const char* name);
//! Clears the screen to black and shows it: the frame behind a movie.
void ClearMovieFrame();
//! Where PlayCinema blocks for the next event (answering 0 on failure) and
//! where it sleeps while paused; null puts back SDL_WaitEvent and SDL_Delay
//! (tests feed events and count sleeps through them).
typedef int (*CinemaWaitFunction)(SDL_Event* event);
typedef void (*CinemaDelayFunction)(unsigned ms);
void SetCinemaHooks(CinemaWaitFunction wait, CinemaDelayFunction delay);

//! The phone's user storage folder.
extern const char* const USER_STORAGE_FOLDER;
//! Moves (true) the preferences file from the user storage folder into the
//! resource folder, or copies it (false) the other way; 0 when done or
//! when there is no source, -1 when the copy or move failed.
int checkProfile(bool direction);
//! The same for the saved game.
int checkSaveFiles(bool direction);
//! The work of both: name between the resource folder and storageFolder.
int RelocateFile(const char* name, const char* storageFolder, bool toResources);

//! An engine receiver that absorbs nothing.
class ResizingWindow : public duz::IEventReceiver
{
public:
    static ResizingWindow* inst();
    bool OnEvent(const duz::SEvent&) override { return false; }
};

//! The program's life once its device exists: the application's start-up
//! over the device (taking over the caller's reference), the introductory
//! movie, the main loop until the device closes (a frame a turn, a 1 ms
//! sleep a turn while paused), then the application's tear-down. Returns
//! the exit status, 0.
int RunGame(duz::VedidozeDevice* device);
