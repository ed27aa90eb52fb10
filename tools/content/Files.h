// Whole-file reading and writing for the content writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace content
{

//! Writes `size` bytes as the whole file at `path` (replacing it).
bool writeFile(const std::string& path, const void* data, std::size_t size);
bool writeFile(const std::string& path, const std::string& contents);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& contents);

//! Reads the whole file at `path`; false when it cannot be read.
bool readFile(const std::string& path, std::string& contents);
bool readFile(const std::string& path, std::vector<std::uint8_t>& contents);
//! The whole file at `path`; empty when it cannot be read.
std::string readFile(const std::string& path);

} // namespace content
