// What the program says on its console. Quiet, as a player runs it: one
// start-up line (version, resource folder, driver), each warning or error
// once a run, no information and no echo of the platform's calls. Verbose
// (`--verbose`, or ROOKMERE_VERBOSE set to anything but "" or "0") brings
// the whole log back: the engine's information, the game's, the player's
// messages and every call made to the platform stand-in.
#pragma once

namespace duz
{
class CLogger;
class VedidozeDevice;
} // namespace duz

// True when asked for the whole log; a "--verbose" argument is taken out of
// argv (argc shrinks), wherever it stands.
bool ConsoleVerboseAsked(int& argc, char** argv);

// Sets the engine's logger, the game's log, the SWF player's log and the
// platform's echo to the quiet or the verbose console.
void SetConsoleVerbose(bool verbose, duz::CLogger* logger);
bool ConsoleVerbose();

// "rookmere VERSION: resources in FOLDER, driver NAME" on standard output.
void PrintStartLine(duz::VedidozeDevice* device, const char* folder);
