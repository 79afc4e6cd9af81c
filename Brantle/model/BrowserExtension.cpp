// The shipped browser extension: finding it in the resources and exporting a copy for the user.
#include "Brantle/model/BrowserExtension.h"

#include <system_error>

#include "GantrixKit/Bundle.h"
#include "GantrixKit/FileIO.h"

namespace brantle::BrowserExtension
{

namespace fs = std::filesystem;

std::optional<fs::path> resourceFolder()
{
    for (const fs::path &folder : gantrix::Bundle::candidates("Brantle")) {
        std::error_code error;
        const fs::path candidate = folder / resourceName;
        if (fs::is_directory(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string withScheme(std::string_view script, std::string_view scheme)
{
    constexpr std::string_view shipped = "\"brantle://";
    const std::string replacement = "\"" + std::string(scheme) + "://";
    std::string result;
    result.reserve(script.size());
    std::size_t from = 0;
    for (std::size_t at = script.find(shipped); at != std::string_view::npos; at = script.find(shipped, from)) {
        result.append(script.substr(from, at - from));
        result += replacement;
        from = at + shipped.size();
    }
    result.append(script.substr(from));
    return result;
}

void exportTo(const std::optional<fs::path> &resource,
    const fs::path &target,
    std::string_view scheme,
    const std::function<void(const std::vector<fs::path> &)> &reveal)
{
    if (!resource) {
        return;
    }
    // every step goes on after a failure: the folder (or where it belongs) is shown either way, and pressing the
    // button again repairs whatever the last export left
    std::error_code error;
    fs::remove_all(target, error);
    fs::create_directories(target.parent_path(), error);
    fs::copy(*resource, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    const fs::path script = target / "background.js";
    std::error_code readError;
    const std::string text = gantrix::readFile(script, readError);
    if (!readError) {
        try {
            gantrix::writeFileAtomically(script, withScheme(text, scheme));
        } catch (const fs::filesystem_error &) {
            // the copy keeps the shipped scheme
        }
    }
    if (reveal) {
        reveal({target});
    }
}

} // namespace brantle::BrowserExtension
