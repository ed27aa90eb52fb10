// The test city laid out by the generator from its text, for the tests
// that walk its streets or look for its trees and buildings. The targets
// that include this name the text's path in ROOKMERE_TEST_CITY_TEXT.
#pragma once

#include "citygen/CityGenerator.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport
{

// False, with the reason in error, when the text cannot be read or laid out.
inline bool layoutTestCity(std::vector<CityPartLayout>& parts, std::string& error)
{
    std::ifstream in(ROOKMERE_TEST_CITY_TEXT);
    if (!in)
    {
        error = std::string("cannot read ") + ROOKMERE_TEST_CITY_TEXT;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return citygen::layoutCity(text, parts, error);
}

} // namespace testsupport
