// The libFuzzer entry of one fuzz program; the build names its target in
// ROOKMERE_FUZZ_TARGET_NAME.
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const rookfuzz::FuzzTarget* target = [] {
        const rookfuzz::FuzzTarget* t = rookfuzz::findFuzzTarget(ROOKMERE_FUZZ_TARGET_NAME);
        if (!t)
        {
            std::fprintf(stderr, "no fuzz target named %s\n", ROOKMERE_FUZZ_TARGET_NAME);
            std::abort();
        }
        return t;
    }();
    return target->entry(data, size);
}
