/*
 * Settles how much a run says on its console. ConsoleVerboseAsked works out the answer from the
 * environment and the arguments. SetConsoleVerbose passes the answer it is given to the engine,
 * the game, the platform echo and the SWF player, and keeps it for ConsoleVerbose, which says true
 * until then.
 */
#include "Console.h"

#include "Core/Logs.h"

#include "device/VedidozeDevice.h"
#include "movie/log.h"
#include "os/CLogger.h"
#include "pdk_state.h"
#include "video/IVideoDriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#ifndef ROOKMERE_VERSION
#define ROOKMERE_VERSION "unknown"
#endif

using namespace duz;

namespace
{

bool g_verbose = true;

// The player's messages dropped, each error text printed once.
void quietPlayerLog(bool error, const char* text)
{
    // The set lasts as long as the program, so registering this callback again does not let an old
    // text through twice.
    static std::set<std::string> printed;
    if (error && printed.insert(text ? text : "").second)
        swf::standard_logger(true, text);
}

} // namespace

bool ConsoleVerboseAsked(int& argc, char** argv)
{
    bool verbose = false;
    // ROOKMERE_VERBOSE=0 does not overrule the argument: with --verbose the result is still true.
    if (const char* v = std::getenv("ROOKMERE_VERBOSE"))
        verbose = *v && std::strcmp(v, "0") != 0;
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--verbose") == 0)
            verbose = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // With argc at least 1, kept never exceeds the old argc, so the closing null stays within
    // argv.
    argv[argc] = nullptr;
    return verbose;
}

void SetConsoleVerbose(bool verbose, CLogger* logger)
{
    g_verbose = verbose;
    if (logger)
    {
        logger->setLogLevel(verbose ? ELL_INFORMATION : ELL_WARNING);
        logger->setRepeatsDropped(!verbose);
    }
    Logs::setVerbose(verbose);
    pdk::setEcho(verbose);
    swf::register_log_callback(verbose ? swf::standard_logger : quietPlayerLog);
}

bool ConsoleVerbose()
{
    return g_verbose;
}

void PrintStartLine(VedidozeDevice* device, const char* folder)
{
    video::IVideoDriver* driver = device ? device->getVideoDriver() : nullptr;
    const core::stringc name = driver && driver->getName() ? core::stringc(driver->getName()) : core::stringc("none");
    std::printf("rookmere %s: resources in %s, driver %s\n", ROOKMERE_VERSION, folder ? folder : "?", name.c_str());
    std::fflush(stdout);
}
