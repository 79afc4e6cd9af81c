// Picks the first free result-file name in the series "Name.ext", "Name 2.ext", ...
#include "GantrixKit/Documents/OutputNaming.h"

#include <cstdint>
#include <stdexcept>

#include "GantrixKit/Documents/FileNames.h"
#include "GantrixKit/Text.h"

namespace gantrix::OutputNaming
{
namespace
{

namespace fs = std::filesystem;

/// The path compared for sameness: "." and ".." resolved without following links, no trailing separator, lower case.
std::string comparable(const fs::path &path)
{
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.ends_with('/')) {
        text.pop_back();
    }
    return Text::lowercased(text);
}

fs::path firstFree(const fs::path &folder,
    std::string_view stem,
    std::string_view ext,
    const std::optional<fs::path> &source,
    const Exists &exists)
{
    // an extension with a separator would make every candidate end in its last part ("x/.." is the folder itself
    // for every number), so no candidate could ever differ from the source
    if (ext.find('/') != std::string_view::npos || ext == "." || ext == "..") {
        throw std::invalid_argument("the extension is not part of a file name");
    }
    const std::string skipped = source ? comparable(*source) : std::string();
    for (std::int64_t n = 1;; ++n) {
        fs::path candidate = folder / FileNames::numbered(stem, n, ext);
        if (source && comparable(candidate) == skipped) {
            continue;
        }
        if (!exists(candidate)) {
            return candidate;
        }
    }
}

} // namespace

fs::path url(const fs::path &source,
    std::string_view ext,
    const std::optional<std::string> &suffix,
    const std::optional<fs::path> &folder,
    const Exists &exists)
{
    const fs::path file = source.has_filename() ? source : source.parent_path();
    std::string stem = FileNames::split(file.filename().string()).base;
    if (suffix) {
        stem += ' ';
        stem += *suffix;
    }
    return firstFree(folder ? *folder : file.parent_path(), stem, ext, source, exists);
}

fs::path named(std::string_view name, std::string_view ext, const fs::path &folder, const Exists &exists)
{
    return firstFree(folder, name, ext, std::nullopt, exists);
}

} // namespace gantrix::OutputNaming
