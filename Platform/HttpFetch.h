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
    /// Larger answers are cut off and fail: a feed or a catalog is a few kilobytes.
    std::size_t maxBytes = 1024 * 1024;
    int maxRedirects = 5;
    /// Plain http besides https: only a test's server on the loopback address speaks it; every live fetch is https.
    bool clearText = false;
};

/// The body of a successful (2xx) answer to a GET of `url`. Only https is spoken, redirects included (see
/// `Limits::clearText`); TLS certificates and host names are always verified. Otherwise the platform error with the
/// reason.
gantrix::Expected<std::string> get(const std::string &url, const std::string &userAgent, const Limits &limits = {});

} // namespace platform::HttpFetch
