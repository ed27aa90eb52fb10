// Writes text packs ("./<sheet>.<language>"): a little-endian 16-bit count,
// then each string as a 16-bit length and its bytes. The count can lie.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content
{

std::string buildTextPack(const std::vector<std::string>& strings, int count = -1);

} // namespace content
