// Reading one small document from the web (an update feed), blocking the calling thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "GantrixKit/Expected.h"

/// Reading one small document from the web (an update feed), blocking the calling thread.
namespace platform::HttpFetch
{

/// The bounds of one fetch.
struct Limits {
    std::chrono::seconds connectTimeout{15};
    std::chrono::seconds totalTimeout{60};
    /// Larger answers are cut off and fail.
    std::size_t maxBytes = 4 * 1024 * 1024;
    int maxRedirects = 5;
};

/// The body of a successful (2xx) answer to a GET of `url`. Only http and https are spoken, redirects included;
/// TLS certificates and host names are always verified. Otherwise the platform error with the reason.
gantrix::Expected<std::string> get(const std::string &url, const std::string &userAgent, const Limits &limits = {});

} // namespace platform::HttpFetch
