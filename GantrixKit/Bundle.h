// Bundle, a folder of read-only resources with an information dictionary, and the kit's own bundle.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace gantrix
{

/// A folder of read-only resources (texts, data files) with an optional information dictionary.
class Bundle final
{
public:
    /// A bundle over `folder`; the folder is not checked.
    explicit Bundle(std::filesystem::path folder);

    /// The bundle's folder.
    const std::filesystem::path &folder() const { return m_folder; }
    /// The path of the file `name` (may hold "/") inside the bundle, when it exists.
    std::optional<std::filesystem::path> resource(std::string_view name) const;
    /// The language names of the bundle's "<lang>.lproj" folders, sorted.
    std::vector<std::string> localizations() const;

    /// The main bundle: the running executable's folder, with the information dictionary registered at start.
    static Bundle main();
    /// The main bundle's information dictionary (a JSON object; empty when none was registered).
    static nlohmann::json mainInfo();
    /// Registers the executable's compiled-in Info.json as the main bundle's information dictionary.
    static void registerMainInfo(const nlohmann::json &info);
    /// `CFBundleIdentifier` of the main bundle's information, when it is a non-empty text.
    static std::optional<std::string> mainIdentifier();
    /// The identifier the program goes by when its main bundle names none.
    static constexpr std::string_view fallbackIdentifier = "com.gantrix.Brantle";

    /// The folders where the resources of `library` ("GantrixKit", "BrantleCore") may live, in search order.
    static std::vector<std::filesystem::path> candidates(std::string_view library);
    /// The first of `candidates(library)` that is a folder, or nothing.
    [[nodiscard]] static std::optional<Bundle> find(std::string_view library);
    /// `find(library)`, or a fatal stop with "unable to find bundle named <library>_<library>" when it finds none.
    static Bundle require(std::string_view library);

    bool operator==(const Bundle &) const = default;

private:
    std::filesystem::path m_folder;
};

/// The kit's own resource bundle ("GantrixKit_GantrixKit.bundle"), found once per process; stops the process
/// with "unable to find bundle named GantrixKit_GantrixKit" when it is missing.
const Bundle &kitResourceBundle();

} // namespace gantrix
