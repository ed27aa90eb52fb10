// Desktop stand-in for the platform's movie library. A movie "plays" by
// posting its end-of-movie event at once, so the caller's event loop runs
// exactly as on the phone and a touch can still skip it.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef int CIN_Err;
enum { CIN_NOERROR = 0, CIN_ERROR = -1 };

// SDL user-event code that tells the movie has ended.
enum { CIN_EVENT_MOVIE_END = 0xE000 };

CIN_Err CIN_Init(void);
// url is "file://" followed by an absolute path.
CIN_Err CIN_LoadCIN(const char* url);
CIN_Err CIN_Play(void);
CIN_Err CIN_Pause(void);
CIN_Err CIN_Stop(void);
CIN_Err CIN_DeInit(void);

#ifdef __cplusplus
}
#endif
