// The network library, loaded when a fetch first needs it rather than at every program start.
#pragma once

#include <curl/curl.h>

namespace gantrix
{

/// The functions of libcurl the fetches use. Loading the library and the ~30 it depends on costs every start tens
/// of milliseconds; only an update check or a catalog read needs it.
struct Curl {
    CURLcode (*globalInit)(long flags) = nullptr;
    CURL *(*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL *handle, CURLoption option, ...) = nullptr;
    CURLcode (*easyPerform)(CURL *handle) = nullptr;
    CURLcode (*easyGetinfo)(CURL *handle, CURLINFO info, ...) = nullptr;
    void (*easyCleanup)(CURL *handle) = nullptr;
    const char *(*easyStrerror)(CURLcode code) = nullptr;

    /// The library, loaded and set up (curl_global_init) on the first call; none when it cannot be loaded.
    static const Curl *library();
};

} // namespace gantrix
