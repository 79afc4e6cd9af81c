// Loads libcurl and its functions on first use, once per process.
#include "GantrixKit/Curl.h"

#include <mutex>

#include <dlfcn.h>

namespace gantrix
{

namespace
{

template<typename Function>
bool bind(void *handle, const char *name, Function &slot)
{
    slot = reinterpret_cast<Function>(::dlsym(handle, name));
    return slot != nullptr;
}

} // namespace

const Curl *Curl::library()
{
    static const Curl *loaded = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // the soname of the ABI the headers describe; kept loaded for the rest of the run
        void *handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return;
        }
        static Curl curl;
        const bool complete = bind(handle, "curl_global_init", curl.globalInit)
            && bind(handle, "curl_easy_init", curl.easyInit) && bind(handle, "curl_easy_setopt", curl.easySetopt)
            && bind(handle, "curl_easy_perform", curl.easyPerform)
            && bind(handle, "curl_easy_getinfo", curl.easyGetinfo)
            && bind(handle, "curl_easy_cleanup", curl.easyCleanup)
            && bind(handle, "curl_easy_strerror", curl.easyStrerror);
        if (!complete || curl.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            return;
        }
        loaded = &curl;
    });
    return loaded;
}

} // namespace gantrix
