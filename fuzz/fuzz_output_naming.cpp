// Arbitrary source paths, extensions, suffixes and folders through output naming, with a number of taken names from
// the first byte. Every input must come back within a fraction of a second: run with a per-input limit, for example
// build-fuzz/fuzz/fuzz_output_naming -timeout=2 -max_total_time=300, so that a naming loop without end shows up as a
// timeout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "GantrixKit/Documents/OutputNaming.h"

namespace
{

namespace fs = std::filesystem;

/// The input's parts, cut at NUL bytes: source, extension, suffix, folder.
std::vector<std::string> parts(std::string_view text)
{
    std::vector<std::string> found;
    while (found.size() < 3) {
        const std::size_t end = text.find('\0');
        if (end == std::string_view::npos) {
            break;
        }
        found.emplace_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    found.emplace_back(text);
    found.resize(4);
    return found;
}

bool refusedExtension(std::string_view ext)
{
    return ext.find('/') != std::string_view::npos || ext == "." || ext == "..";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    // the flags choose whether a suffix and a folder are given; the rest says how many candidates are taken
    const unsigned flags = data[0] & 0x3U;
    const unsigned taken = data[0] >> 2;
    const std::vector<std::string> input = parts(std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1));
    const fs::path source = input[0];
    const std::string &ext = input[1];
    const std::optional<std::string> suffix = (flags & 0x1U) != 0 ? std::optional(input[2]) : std::nullopt;
    const std::optional<fs::path> folder = (flags & 0x2U) != 0 ? std::optional(fs::path(input[3])) : std::nullopt;

    unsigned asked = 0;
    const gantrix::OutputNaming::Exists exists = [&asked, taken](const fs::path &) {
        return asked++ < taken;
    };
    try {
        (void)gantrix::OutputNaming::url(source, ext, suffix, folder, exists);
        if (refusedExtension(ext)) {
            std::abort();
        }
        asked = 0;
        (void)gantrix::OutputNaming::named(input[2], ext, input[3], exists);
    } catch (const std::invalid_argument &) {
        if (!refusedExtension(ext)) {
            std::abort();
        }
    }
    return 0;
}
