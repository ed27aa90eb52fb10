// The generated city's parts, listed in "./cityparts.array" of the working
// folder, added to the world as the game adds them (their objects, without
// the spawn points' pass): what the tests and benchmarks that run scripts
// against the city stand on.
#pragma once

#include "Core/WorldDescriptor.h"
#include "World/World.h"
#include "World/ZA3DAdavi.h"

namespace testsupport
{

//! The number of parts added (0 when the list cannot be read).
inline int addCityParts()
{
    char** names = nullptr;
    const int parts = ZA3DAdavi::loadCityDesc("./cityparts.array", names);
    for (int i = 0; i < parts; ++i)
    {
        WorldDescriptor descriptor(names[i]);
        World::GetInstance()->AddFromDescriptor(&descriptor, false);
    }
    ZA3DAdavi::freeCityDesc(names, parts);
    return parts;
}

} // namespace testsupport
