/*
 * Fills the caller's table of libcurl functions, from the linked library or by looking each name
 * up in an opened one, and then runs libcurl's global set-up through that table. The table must
 * outlive the load, which holds a reference to it.
 */
#include "engine/net/CurlApi.h"

namespace engine {

std::vector<std::string> CurlApi::defaultNames() { return {"libcurl.so.4", "libcurl.so", "libcurl.4.dylib"}; }

std::unique_ptr<LibraryLoad> CurlApi::load(CurlApi& api, std::vector<std::string> names, LibraryLoad* after) {
    // The one-time set-up (TLS among it) is part of the load, off the frame thread.
    auto init = [&api] { return api.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; };
#if NIMBLETON_LINK_CURL
    (void)names;
    (void)after;
    return std::make_unique<LibraryLoad>([&api, init](void*) {
#define NIMBLETON_CURL_LINKED(f) api.f = &::f;
        NIMBLETON_CURL_FUNCTIONS(NIMBLETON_CURL_LINKED)
#undef NIMBLETON_CURL_LINKED
        return init();
    });
#else
    return std::make_unique<LibraryLoad>(
        std::move(names),
        [&api, init](void* lib) {
            bool all = true;
#define NIMBLETON_CURL_LOOKUP(f)                                            \
    api.f = reinterpret_cast<decltype(&::f)>(LibraryLoad::symbol(lib, #f)); \
    all = all && api.f != nullptr;
            NIMBLETON_CURL_FUNCTIONS(NIMBLETON_CURL_LOOKUP)
#undef NIMBLETON_CURL_LOOKUP
            return all && init();
        },
        after);
#endif
}

}  // namespace engine
