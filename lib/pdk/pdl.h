// Desktop stand-in for the phone platform's library: the calls the engine
// and the game make of it, with the platform's C signatures.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef int PDL_Err;
typedef int PDL_bool;

enum { PDL_NOERROR = 0, PDL_EMEMORY = 1, PDL_INVALIDINPUT = 2 };

enum PDL_Orientation {
    PDL_ORIENTATION_0 = 0,
    PDL_ORIENTATION_90 = 1,
    PDL_ORIENTATION_180 = 2,
    PDL_ORIENTATION_270 = 3
};

// Writes the interface language ("en", "de", ...) into buffer, at most
// bufferLen bytes including the terminator. On the desktop it comes from the
// C library's locale: LC_ALL, LC_MESSAGES, LANG, in that order; "C" and
// "POSIX" (or nothing set) read as "en".
PDL_Err PDL_GetLanguage(char* buffer, int bufferLen);
PDL_Err PDL_SetOrientation(int orientation);
PDL_Err PDL_ScreenTimeoutEnable(PDL_bool enable);
PDL_Err PDL_BannerMessagesEnable(PDL_bool enable);
PDL_Err PDL_NotifyMusicPlaying(PDL_bool playing);

#ifdef __cplusplus
}
#endif
