// Bundle lookups: resource files, language folders, the main bundle and finding a library's bundle.
#include "GantrixKit/Bundle.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "BuildPaths.h"

namespace gantrix
{

namespace
{

namespace fs = std::filesystem;

std::mutex &infoMutex()
{
    static std::mutex mutex;
    return mutex;
}

nlohmann::json &infoStore()
{
    static nlohmann::json info = nlohmann::json::object();
    return info;
}

// The running executable's folder, or nothing when the kernel does not tell it.
std::optional<fs::path> executableFolder()
{
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) {
        return std::nullopt;
    }
    return exe.parent_path();
}

bool isFolder(const fs::path &path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

Bundle::Bundle(std::filesystem::path folder)
    : m_folder(std::move(folder))
{
}

std::optional<std::filesystem::path> Bundle::resource(std::string_view name) const
{
    const fs::path relative = fs::path(name).lexically_normal();
    // a resource name never leaves the bundle's folder
    if (name.empty() || relative.is_absolute() || relative.empty() || *relative.begin() == "..") {
        return std::nullopt;
    }
    const fs::path path = m_folder / relative;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    return path;
}

std::vector<std::string> Bundle::localizations() const
{
    std::vector<std::string> found;
    std::error_code error;
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path &path = it->path();
        if (path.extension() == ".lproj" && isFolder(path)) {
            found.push_back(path.stem().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

Bundle Bundle::main()
{
    return Bundle(executableFolder().value_or(fs::path()));
}

nlohmann::json Bundle::mainInfo()
{
    const std::lock_guard lock(infoMutex());
    return infoStore();
}

void Bundle::registerMainInfo(const nlohmann::json &info)
{
    const std::lock_guard lock(infoMutex());
    infoStore() = info.is_object() ? info : nlohmann::json::object();
}

std::optional<std::string> Bundle::mainIdentifier()
{
    const nlohmann::json info = mainInfo();
    const auto it = info.find("CFBundleIdentifier");
    if (it == info.end() || !it->is_string() || it->get_ref<const std::string &>().empty()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

std::vector<std::filesystem::path> Bundle::candidates(std::string_view library)
{
    const std::string name(library);
    std::vector<fs::path> folders;
    const std::optional<fs::path> exeFolder = executableFolder();
    // the main bundle's resource folder: <prefix>/share/brantle beside <prefix>/bin
    if (exeFolder) {
        folders.push_back((*exeFolder / ".." / "share" / "brantle" / name).lexically_normal());
    }
    // the folder that holds this library's own resources: its source tree, then its install prefix
    folders.push_back(fs::path(BRANTLE_SOURCE_DIR) / name / "Resources");
    folders.push_back(fs::path(BRANTLE_INSTALL_DATADIR) / name);
    // the main bundle's own folder
    if (exeFolder) {
        folders.push_back(*exeFolder / name);
    }
    return folders;
}

std::optional<Bundle> Bundle::find(std::string_view library)
{
    for (const fs::path &folder : candidates(library)) {
        if (isFolder(folder)) {
            return Bundle(folder);
        }
    }
    return std::nullopt;
}

Bundle Bundle::require(std::string_view library)
{
    std::optional<Bundle> found = find(library);
    if (!found) {
        // a missing resource folder is a broken installation: nothing can show its texts
        const std::string name(library);
        std::fprintf(stderr, "unable to find bundle named %s_%s\n", name.c_str(), name.c_str());
        std::abort();
    }
    return std::move(*found);
}

const Bundle &kitResourceBundle()
{
    static const Bundle bundle = Bundle::require("GantrixKit");
    return bundle;
}

} // namespace gantrix
