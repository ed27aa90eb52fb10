// Free functions through which the platform and the game reach each other.
#pragma once

//! Runs a development command line; this platform runs nothing and answers -1.
int ExecCommand(const char* command);
