// Test file helpers: writing and reading text, and reading recorded NUL-ended arguments.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{

/// Writes `text` to `path`, creating its folders and replacing what was there.
void writeText(const std::filesystem::path &path, const std::string &text);
/// The whole text of a file; empty when it cannot be read.
std::string readText(const std::filesystem::path &path);
/// The NUL-ended arguments in a file, in order; empty when it cannot be read.
std::vector<std::string> readArgs(const std::filesystem::path &path);

} // namespace testsupport
