// Fetches the catalog of the maker's other applications over HTTPS, else reads the built-in copy.
#include "GantrixKit/QuibCatalog.h"

#include <memory>
#include <new>
#include <system_error>

#include <nlohmann/json.hpp>

#include "GantrixKit/Curl.h"
#include "GantrixKit/Deadline.h"
#include "GantrixKit/FileIO.h"
#include "GantrixKit/Json.h"

namespace gantrix::QuibCatalog
{
namespace
{

// This name is looked up in the `Bundle` that `bundled` receives.
constexpr std::string_view resourceName = "quib-apps.json";
/// The catalog is a few rows; anything larger is not one.
constexpr std::size_t maxBytes = 1024 * 1024;
// Both timeouts and the redirect limit are passed to libcurl as longs, the type its options
// expect.
constexpr long connectTimeoutSeconds = 15;
constexpr long totalTimeoutSeconds = 60;
constexpr long maxRedirects = 5;

/// A row as the document holds it: four texts, the address not yet judged.
struct Row {
    std::string id;
    std::string name;
    std::string line;
    std::string url;
};

// The object check comes first, so a row that is not an object fails before any key is read. The
// URL is kept as text, so `decode` can skip a row with a bad address instead of rejecting the
// whole document.
Row readRow(const nlohmann::json &json)
{
    Json::asObject(json);
    return Row{Json::decode(json, "id", Json::asString),
        Json::decode(json, "name", Json::asString),
        Json::decode(json, "line", Json::asString),
        Json::decode(json, "url", Json::asString)};
}

// Shared between `fetchOverHttps` and `collect` through CURLOPT_WRITEDATA. `tooLarge` records that
// `collect` refused a chunk.
struct Body {
    std::string bytes;
    bool tooLarge = false;
};

// This is libcurl's write callback. Returning fewer bytes than were offered makes libcurl abort
// the transfer. Example: with 1,048,000 bytes held and a chunk of 1,000 bytes, the total of
// 1,049,000 exceeds 1,048,576, so the callback sets `tooLarge` and returns 0.
std::size_t collect(char *data, std::size_t size, std::size_t count, void *user)
{
    auto *body = static_cast<Body *>(user);
    const std::size_t length = size * count;
    // CURLOPT_MAXFILESIZE_LARGE only helps when the server announces the size, so the limit is
    // also enforced here, chunk by chunk.
    if (body->bytes.size() + length > maxBytes) {
        body->tooLarge = true;
        return 0; // stops the transfer
    }
    body->bytes.append(data, length);
    return length;
}

// The handle is released through the same `Curl` library object that created it, whichever return
// path `fetchOverHttps` takes.
struct EasyFree {
    void operator()(CURL *handle) const { Curl::library()->easyCleanup(handle); }
};

/// The built-in rows, or none when the copy is missing or broken.
std::vector<App> builtIn(std::string_view excluding, const Bundle &resources)
{
    // Out-of-memory is passed on. A missing, unreadable or undecodable built-in copy turns into an
    // empty list.
    try {
        return bundled(excluding, resources);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        return {};
    }
}

// The fallback order is: remote document, then built-in copy, then nothing. The remote document is
// tried only when there is both an address and a fetch function.
std::vector<App> fetchRows(const std::optional<Url> &from, std::string_view excluding, const Sources &sources)
{
    if (!from || !sources.fetch) {
        return builtIn(excluding, sources.resources);
    }
    // This call is outside the try block, so an exception thrown by a custom `fetch` reaches the
    // handler in `load`.
    const std::optional<Response> response = sources.fetch(*from);
    if (!response || response->status != 200) {
        return builtIn(excluding, sources.resources);
    }
    try {
        // A remote document that decodes to zero rows is returned as it is; only a decoding
        // failure falls back to the built-in copy.
        return decode(response->body, excluding);
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &) {
        return builtIn(excluding, sources.resources);
    }
}

} // namespace

// Unlike `decode`, this needs only a URL that parses: it does not require https or a non-empty
// name. A bad URL is reported under the path "url".
App App::fromJson(const nlohmann::json &json)
{
    Row row = readRow(json);
    std::optional<Url> url = Url::parse(row.url);
    if (!url) {
        throw DecodingError(DecodingError::Kind::dataCorrupted, "Invalid URL string.", {"url"});
    }
    return App{std::move(row.id), std::move(row.name), std::move(row.line), std::move(*url)};
}

nlohmann::json App::toJson() const
{
    return {{"id", id}, {"name", name}, {"line", line}, {"url", url.absoluteString()}};
}

Sources Sources::live()
{
    return Sources{fetchOverHttps, kitResourceBundle()};
}

std::optional<Response> fetchOverHttps(const Url &url)
{
    // never in clear text: a catalog read over plain HTTP could be changed on the way
    if (url.scheme() != "https") {
        return std::nullopt;
    }
    // `Curl::library()` can return null, in which case no fetch is attempted.
    const Curl *curl = Curl::library();
    if (curl == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<CURL, EasyFree> handle(curl->easyInit());
    if (!handle) {
        return std::nullopt;
    }
    Body body;
    CURL *h = handle.get();
    curl->easySetopt(h, CURLOPT_URL, url.absoluteString().c_str());
    // Both the first request and every redirect are limited to https.
    curl->easySetopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl->easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl->easySetopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easySetopt(h, CURLOPT_MAXREDIRS, maxRedirects);
    curl->easySetopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easySetopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easySetopt(h, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl->easySetopt(h, CURLOPT_TIMEOUT, totalTimeoutSeconds);
    // libcurl otherwise may use signals for name-resolution timeouts, which does not suit the
    // worker thread `load` runs on.
    curl->easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    curl->easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl->easySetopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl->easySetopt(h, CURLOPT_WRITEDATA, &body);
    // A transfer stopped by `collect` fails with a write error; `tooLarge` is checked as well so
    // that an oversized body is never returned.
    if (curl->easyPerform(h) != CURLE_OK || body.tooLarge) {
        return std::nullopt;
    }
    long status = 0;
    // The status is returned whatever its value; `fetchRows` is the one that requires 200.
    curl->easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return Response{status, std::move(body.bytes)};
}

// Decoding runs in two passes. First every row is read strictly, so one malformed row throws for
// the whole document. Only then are rows filtered. Prepending the index and then "apps" makes the
// error path read "apps", "Index 3", followed by the failing key.
std::vector<App> decode(std::string_view bytes, std::string_view excluding)
{
    const nlohmann::json document = Json::parseJson(bytes);
    const nlohmann::json &apps = Json::decode(document, "apps", Json::asArray);
    std::vector<Row> rows;
    for (std::size_t i = 0; i < Json::arraySize(apps); ++i) {
        try {
            rows.push_back(readRow(Json::element(apps, i)));
        } catch (DecodingError &error) {
            error.prependPath("Index " + std::to_string(i));
            error.prependPath("apps");
            throw;
        }
    }
    std::vector<App> kept;
    for (Row &row : rows) {
        // Both the excluded identifier and rows with an empty name are dropped silently, not
        // treated as errors.
        if (row.id == excluding || row.name.empty()) {
            continue;
        }
        std::optional<Url> url = Url::parse(row.url);
        if (!url || url->scheme() != "https") {
            continue;
        }
        kept.push_back(App{std::move(row.id), std::move(row.name), std::move(row.line), std::move(*url)});
    }
    return kept;
}

// The built-in copy goes through the same `decode`, so it is filtered exactly like a remote
// catalog.
std::vector<App> bundled(std::string_view excluding, const Bundle &resources)
{
    const std::optional<std::filesystem::path> file = resources.resource(resourceName);
    if (!file) {
        throw MissingResource("The resource " + std::string(resourceName) + " is missing.");
    }
    std::error_code error;
    const std::string bytes = readFile(*file, error);
    if (error) {
        throw std::filesystem::filesystem_error("cannot read the built-in catalog", *file, error);
    }
    return decode(bytes, excluding);
}

// Every argument is moved into the task, so the task owns its own copies. `done` runs on the
// worker thread.
void load(std::optional<Url> from, std::string excluding, std::function<void(std::vector<App>)> done, Sources sources)
{
    Deadline::submit(nullptr,
        [from = std::move(from),
            excluding = std::move(excluding),
            done = std::move(done),
            sources = std::move(sources)] {
            std::vector<App> rows;
            try {
                // Besides out-of-memory, this also catches any exception a custom `fetch` throws.
                rows = fetchRows(from, excluding, sources);
            } catch (const std::exception &) {
                // out of memory on a worker thread: nothing to list rather than a stopped process
                rows.clear();
            }
            done(std::move(rows));
        });
}

} // namespace gantrix::QuibCatalog
