// Free functions and globals through which the platform and the game reach
// each other.
#pragma once

//! Runs a development command line; this platform runs nothing and answers -1.
int ExecCommand(const char* command);

//! The resource folder, ending in "/" (null until the entry point finds it);
//! sound files are opened by it and their paths in the resource index.
extern char* _DUZ_REAL_RES_PATH_;
//! Its length in characters.
extern int _DUZ_REAL_RES_SIZE_;
