#include "engine/net/AddressPolicy.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "engine/core/Log.h"
#include "engine/net/UrlEncoding.h"

namespace engine {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// Parsed by libcurl's own URL parser, so the host judged here is the host the request goes to.
std::optional<UrlParts> partsOf(std::string_view url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), &curl_url_cleanup);
    if (!u) return std::nullopt;
    std::string text(url);
    // The client guesses a scheme for an address without one, as libcurl does; so does this.
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) !=
        CURLUE_OK)
        return std::nullopt;
    UrlParts parts;
    for (auto [part, into] :
         {std::pair{CURLUPART_SCHEME, &parts.scheme}, std::pair{CURLUPART_HOST, &parts.host}}) {
        char* value = nullptr;
        if (curl_url_get(u.get(), part, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        *into = value;
        curl_free(value);
    }
    parts.scheme = lower(parts.scheme);
    return parts;
}

}  // namespace

bool AddressPolicy::isLoopbackAddress(std::string_view numeric) {
    std::string text(numeric);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

bool AddressPolicy::isLoopbackHost(std::string_view host) {
    std::string h = lower(host);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    // A zone index ("fe80::1%eth0") never names loopback.
    if (h.find('%') != std::string::npos) return false;
    return h == "localhost" || isLoopbackAddress(h);
}

std::optional<std::string> AddressPolicy::refusal(std::string_view url, bool plainHttpAllowed) {
    auto parts = partsOf(encodeUnsafeUrlBytes(std::string(url)));
    if (!parts) return "refused: the address cannot be read";
    if (parts->scheme != "http" || plainHttpAllowed) return std::nullopt;
    if (isLoopbackHost(parts->host)) return std::nullopt;
    return "refused: plain http to " + parts->host.substr(0, 100) +
           ", a host other than loopback; such a server must be reached over https";
}

bool AddressPolicy::isPlainHttp(std::string_view url) {
    auto parts = partsOf(encodeUnsafeUrlBytes(std::string(url)));
    return parts && parts->scheme == "http";
}

bool AddressPolicy::checkServer(std::string_view name, std::string_view url, bool plainHttpAllowed) {
    auto why = refusal(url, plainHttpAllowed);
    if (!why) return true;
    log("[AddressPolicy] the " + std::string(name) + " address " +
        urlWithoutQuery(std::string(url)).substr(0, 200) + " is " + *why + "; the game goes on offline");
    return false;
}

}  // namespace engine
