// Reading one small document from the web with verified TLS, within size and time bounds.
#include "Platform/HttpFetch.h"

#include <memory>

#include "BrantleCore/WordsDesktop.h"
#include "GantrixKit/Curl.h"
#include "Platform/PlatformError.h"

namespace platform::HttpFetch
{

namespace
{

// The write callback's state: the bytes gathered so far, the cap taken from `Limits::maxBytes`,
// and whether a chunk would have passed that cap.
struct Body {
    std::string bytes;
    std::size_t limit = 0;
    bool tooLarge = false;
};

// Write callback: accepts a chunk only while the total stays within `limit`, e.g. with a limit of
// 1048576 and 1048000 bytes held, a chunk of 1000 makes 1049000 and is refused. Returning 0, less
// than offered, makes the library abort the transfer.
std::size_t collect(char *data, std::size_t size, std::size_t count, void *user)
{
    auto *body = static_cast<Body *>(user);
    const std::size_t length = size * count;
    if (body->bytes.size() + length > body->limit) {
        body->tooLarge = true;
        return 0; // stops the transfer
    }
    body->bytes.append(data, length);
    return length;
}

// Deleter, so that every return of `get` releases the easy handle.
struct EasyFree {
    void operator()(CURL *handle) const { gantrix::Curl::library()->easyCleanup(handle); }
};

} // namespace

gantrix::Expected<std::string> get(const std::string &url, const std::string &userAgent, const Limits &limits)
{
    const gantrix::Curl *curl = gantrix::Curl::library();
    // Without the library the handle stays null and the fetch ends at once.
    std::unique_ptr<CURL, EasyFree> handle(curl != nullptr ? curl->easyInit() : nullptr);
    if (!handle) {
        return platformError(brantle::Words::fetchNotStarted());
    }
    Body body;
    body.limit = limits.maxBytes;
    // Zeroed so that an empty first byte means the library wrote no message and `easyStrerror` is
    // used instead; it must outlive `easyPerform`.
    char message[CURL_ERROR_SIZE] = {};
    CURL *h = handle.get();
    curl->easySetopt(h, CURLOPT_URL, url.c_str());
    curl->easySetopt(h, CURLOPT_ERRORBUFFER, message);
    // never in clear text: a feed read over plain http could be changed on the way
    const char *protocols = limits.clearText ? "http,https" : "https";
    curl->easySetopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects get the same protocol set, so a redirect cannot switch to clear text.
    curl->easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl->easySetopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easySetopt(h, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl->easySetopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easySetopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easySetopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeout.count()));
    curl->easySetopt(h, CURLOPT_TIMEOUT, static_cast<long>(limits.totalTimeout.count()));
    curl->easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    // Refuses an answer whose announced size is too large before its body arrives; `collect`
    // bounds answers that announce none.
    curl->easySetopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl->easySetopt(h, CURLOPT_USERAGENT, userAgent.c_str());
    curl->easySetopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl->easySetopt(h, CURLOPT_WRITEDATA, &body);

    const CURLcode code = curl->easyPerform(h);
    // Checked before `code`, since the abort from `collect` surfaces as a write error rather than
    // as a size error.
    if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        return platformError(brantle::Words::fetchTooLarge(url));
    }
    if (code != CURLE_OK) {
        // the network library's own words (English, its own terms) go to the log, not to the notice that shows this
        platformLog().info("a fetch of {} failed: {}", url, message[0] != '\0' ? message : curl->easyStrerror(code));
        return platformError(brantle::Words::fetchFailed(url));
    }
    long status = 0;
    curl->easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // Any answer outside 200 to 299, e.g. 404, fails with its status.
    if (status < 200 || status > 299) {
        return platformError(brantle::Words::fetchStatus(url, status));
    }
    return std::move(body.bytes);
}

} // namespace platform::HttpFetch
