#pragma once
// Where the app may send requests. Requests carry personal data (a child's age and country, device
// ids), so a host other than loopback is reached over https only, where HttpClient checks certificates;
// plain http is left for the reference server on loopback. A build for local testing may allow plain
// http to any host (the cache setting NIMBLETON_ALLOW_PLAIN_HTTP, off by default).
//
// HttpClient applies the policy to every request and every redirect; a refused request fails as a bad
// address without being sent. checkServer() is for start-up, so a refused server setting is said once,
// clearly, and the game goes on as it does offline.
#include <optional>
#include <string>
#include <string_view>

#ifndef NIMBLETON_ALLOW_PLAIN_HTTP
#define NIMBLETON_ALLOW_PLAIN_HTTP 0
#endif

namespace engine {

class AddressPolicy {
public:
    static constexpr bool kPlainHttpAllowed = NIMBLETON_ALLOW_PLAIN_HTTP != 0;

    // Why the address must not be used, or none. An address that cannot be read is refused; other
    // schemes than http and https are left to the client, which refuses them itself.
    static std::optional<std::string> refusal(std::string_view url,
                                              bool plainHttpAllowed = kPlainHttpAllowed);
    // The same judgement of an address the HTTP library has taken apart itself.
    static std::optional<std::string> refusalOfParts(std::string_view scheme, std::string_view host,
                                                     bool plainHttpAllowed = kPlainHttpAllowed);
    // "localhost", 127.0.0.0/8 and ::1 (also written as an IPv4-mapped address). Host names that merely
    // end in "localhost" are not taken on trust.
    static bool isLoopbackHost(std::string_view host);
    static bool isLoopbackAddress(std::string_view numericAddress);
    static bool isPlainHttp(std::string_view url);

    // A server setting at start: true when it may be used; otherwise false with one log line naming the
    // setting and why, saying the game goes on offline.
    static bool checkServer(std::string_view name, std::string_view url,
                            bool plainHttpAllowed = kPlainHttpAllowed);
};

}  // namespace engine
