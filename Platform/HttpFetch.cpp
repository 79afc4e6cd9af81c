#include "Platform/HttpFetch.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "Platform/PlatformError.h"

namespace platform::HttpFetch
{

namespace
{

struct Body {
    std::string bytes;
    std::size_t limit = 0;
    bool tooLarge = false;
};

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

struct EasyFree {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};

void setUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
    });
}

} // namespace

std::string get(const std::string &url, const std::string &userAgent, const Limits &limits)
{
    setUp();
    std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
    if (!handle) {
        throw PlatformError("The network library could not start.");
    }
    Body body;
    body.limit = limits.maxBytes;
    char message[CURL_ERROR_SIZE] = {};
    CURL *h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(limits.totalTimeout.count()));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);

    const CURLcode code = curl_easy_perform(h);
    if (body.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        throw PlatformError("The answer from " + url + " is too large.");
    }
    if (code != CURLE_OK) {
        throw PlatformError(std::string(message[0] != '\0' ? message : curl_easy_strerror(code)));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        throw PlatformError(url + " answered with status " + std::to_string(status) + ".");
    }
    return std::move(body.bytes);
}

} // namespace platform::HttpFetch
