#pragma once
// The functions of libcurl the app calls, as one table. The library is opened at run time by its names
// (LibraryLoad), so a start does not wait for it and its many dependencies; a build made with
// NIMBLETON_LINK_CURL (a platform that links it in) fills the table when it is compiled.
#ifndef CURL_DISABLE_TYPECHECK
#define CURL_DISABLE_TYPECHECK  // the table's members bear the functions' names, which must stay plain
#endif
#include <curl/curl.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/LibraryLoad.h"

#ifndef NIMBLETON_LINK_CURL
#define NIMBLETON_LINK_CURL 0
#endif

// clang-format off
#define NIMBLETON_CURL_FUNCTIONS(X) \
    X(curl_global_init) \
    X(curl_easy_init) \
    X(curl_easy_setopt) \
    X(curl_easy_getinfo) \
    X(curl_easy_cleanup) \
    X(curl_easy_strerror) \
    X(curl_multi_init) \
    X(curl_multi_cleanup) \
    X(curl_multi_add_handle) \
    X(curl_multi_remove_handle) \
    X(curl_multi_perform) \
    X(curl_multi_info_read) \
    X(curl_url) \
    X(curl_url_cleanup) \
    X(curl_url_set) \
    X(curl_url_get) \
    X(curl_free)
// clang-format on

namespace engine {

struct CurlApi {
#define NIMBLETON_CURL_MEMBER(f) decltype(&::f) f = nullptr;
    NIMBLETON_CURL_FUNCTIONS(NIMBLETON_CURL_MEMBER)
#undef NIMBLETON_CURL_MEMBER

    static constexpr bool kLinkedIn = NIMBLETON_LINK_CURL != 0;

    // The names libcurl goes by on the platforms we build for.
    static std::vector<std::string> defaultNames();
    // Starts filling `api` (and libcurl's one-time set-up) from the first of `names` that loads; with
    // NIMBLETON_LINK_CURL the names are not used and the table is filled at once.
    // `after`: a load still going that this one follows on its thread (see LibraryLoad).
    static std::unique_ptr<LibraryLoad> load(CurlApi& api, std::vector<std::string> names,
                                             LibraryLoad* after = nullptr);
};

}  // namespace engine
