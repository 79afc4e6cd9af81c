// Test file helpers: writing and reading text, and reading recorded NUL-ended arguments.
#include "testsupport/Files.h"

#include <fstream>
#include <sstream>

namespace testsupport
{

void writeText(const std::filesystem::path &path, const std::string &text)
{
    // A bare file name has no parent, so no folders are created for it.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    // Binary mode writes the bytes unchanged, and trunc drops any longer old content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readText(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // An unopened file streams nothing, which gives the empty result the header promises.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> readArgs(const std::filesystem::path &path)
{
    const std::string raw = readText(path);
    std::vector<std::string> args;
    // Only NUL-ended pieces count: "a\0b\0c" yields {"a", "b"}, and a trailing "c" without its NUL
    // is dropped.
    for (std::size_t start = 0, end = 0; (end = raw.find('\0', start)) != std::string::npos; start = end + 1) {
        args.push_back(raw.substr(start, end - start));
    }
    return args;
}

} // namespace testsupport
