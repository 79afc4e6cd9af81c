// The catalog of the maker's other applications: fetched from the web, with a built-in copy.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "GantrixKit/Bundle.h"
#include "GantrixKit/Url.h"

/// The list of the maker's other applications: a small JSON catalog fetched from the web, with a built-in copy
/// ("quib-apps.json" in the kit's resources) whenever the web gives none.
namespace gantrix::QuibCatalog
{

/// One application of the catalog.
struct App {
    /// Its bundle identifier; also the row's identity in lists.
    std::string id;
    /// Its display name; never empty in a loaded list.
    std::string name;
    /// One line about it; may be empty.
    std::string line;
    /// Its page; always an https address in a loaded list.
    Url url;

    /// Reads {"id", "name", "line", "url"}, all four required texts; throws DecodingError.
    static App fromJson(const nlohmann::json &json);
    /// The same four members, the URL as its text.
    nlohmann::json toJson() const;

    bool operator==(const App &) const = default;
};

/// Thrown by `bundled` when the built-in copy is not among the resources.
class MissingResource final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A web server's answer.
struct Response {
    long status = 0;
    std::string body;
};

/// Fetches a document; nothing when no answer came (no network, time-out, refused address, answer too large).
using Fetch = std::function<std::optional<Response>(const Url &)>;

/// Where `load` finds its documents.
struct Sources {
    /// The remote catalog.
    Fetch fetch;
    /// The bundle that holds the built-in copy.
    Bundle resources;

    /// `fetchOverHttps` and the kit's resource bundle.
    static Sources live();
};

/// A plain GET of `url` over HTTPS only (redirects too), with verified certificates and host names, bounded in
/// time and to 1 MiB. Blocks the calling thread.
[[nodiscard]] std::optional<Response> fetchOverHttps(const Url &url);

/// The rows of a catalog document, in order, without the row of `excluding` and without rows with an empty name
/// or an address that is not an https URL. Throws DecodingError when the document is not a catalog (one bad row
/// spoils it).
[[nodiscard]] std::vector<App> decode(std::string_view bytes, std::string_view excluding);

/// The rows of the built-in copy in `resources`; throws MissingResource when it is absent, else the read or
/// decoding error.
[[nodiscard]] std::vector<App> bundled(std::string_view excluding, const Bundle &resources = kitResourceBundle());

/// Fetches the catalog at `from` off the calling thread and hands the rows to `done` there (a caller with an event
/// loop hops back to its own thread). Never fails: without an address, when the fetch fails, the status is not
/// exactly 200 or the document does not decode, the rows are the built-in copy's (none when that fails too). A
/// remote catalog that decodes is used even when no row is left.
void load(std::optional<Url> from,
    std::string excluding,
    std::function<void(std::vector<App>)> done,
    Sources sources = Sources::live());

} // namespace gantrix::QuibCatalog
