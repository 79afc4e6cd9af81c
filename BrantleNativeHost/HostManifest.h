// The native-messaging host manifests: browser manifest folders, allowed extensions and manifest text.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// The native-messaging host manifests that tell browsers where the host program is and which extensions may
/// start it.
namespace brantle::HostManifest
{

/// The host's name in every manifest (and the manifest file's name without ".json").
inline constexpr std::string_view hostName = "com.gantrix.brantle";

/// Which manifest form a browser reads.
enum class Family {
    /// Chrome, Chromium, Brave, Edge, Vivaldi: `allowed_origins`.
    chromium,
    /// Firefox: `allowed_extensions`.
    firefox,
};

/// The extensions allowed to start the host.
struct Allowed {
    /// Chromium-family extension origins, each "chrome-extension://<32 letters a-p>/".
    std::vector<std::string> chromiumOrigins;
    /// Firefox extension IDs ("name@example.org" or "{uuid}").
    std::vector<std::string> firefoxExtensions;

    bool operator==(const Allowed &) const = default;
};

/// The Chromium-family ID of the extension Brantle ships: it follows from the public key in that extension's
/// manifest, so every browser gives the extension this ID.
inline constexpr std::string_view shippedChromiumId = "dapimcdfccdebpoepbgagbbccegbdaep";
/// The Firefox ID of the extension Brantle ships, as its manifest sets it.
inline constexpr std::string_view shippedFirefoxId = "open-with-brantle@gantrix";

/// The extensions Brantle ships, which every manifest allows.
Allowed shipped();
/// `allowed` with the entries of `more` it lacks added after its own.
Allowed merged(Allowed allowed, const Allowed &more);

/// One folder a browser reads user manifests from.
struct Folder {
    std::filesystem::path path;
    Family family = Family::chromium;

    bool operator==(const Folder &) const = default;
};

/// The manifest folders of the browsers installed for the user, including Snap and Flatpak installs: those whose
/// own folder exists under `home` or `config`, and those that have never run but whose desktop entry is there
/// (`hasEntry` answers for a desktop-file ID, such as "chromium.desktop"). A native Firefox gets both
/// `home`/.mozilla and `config`/mozilla, as which one it reads depends on its release.
std::vector<Folder> folders(const std::filesystem::path &home,
    const std::filesystem::path &config,
    const std::function<bool(std::string_view)> &hasEntry = {});

/// True for "chrome-extension://" followed by 32 letters a to p and "/".
bool isChromiumOrigin(std::string_view origin);
/// True for a Firefox extension ID: printable ASCII without blanks, quotes or slashes, 1 to 255 characters.
bool isFirefoxExtension(std::string_view id);

/// The manifest text for `family`, naming the host program at the absolute path `host`.
std::string manifest(Family family, const std::filesystem::path &host, const Allowed &allowed);

/// What installing did.
struct Outcome {
    std::vector<std::filesystem::path> written;
    /// Manifests already there and left as they are (only when existing ones are kept).
    std::vector<std::filesystem::path> kept;
    /// One line per manifest that could not be written.
    std::vector<std::string> failures;
};

/// Writes the manifest of each family with allowed extensions into each of `targets`, making the folders missing
/// (a browser that has not run yet has none) with the mode browsers give their own: the user's alone. A family
/// with none is passed over. With `keepExisting`, a folder that holds the host's manifest already (one written
/// before, or changed by the user) is left as it is.
Outcome install(const std::vector<Folder> &targets,
    const std::filesystem::path &host,
    const Allowed &allowed,
    bool keepExisting = false);

} // namespace brantle::HostManifest
