/*
 * Decides whether an address may be used, before any request goes out. An address is encoded,
 * split into scheme and host, and passed to one judgement, which objects only to plain http
 * towards a host that is not loopback; parts split elsewhere enter at that same judgement. None
 * means allowed, a text is the reason for refusal. No state is kept between calls and no name is
 * resolved, so a host is judged by its spelling.
 */
#include "engine/net/AddressPolicy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>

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

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// The scheme libcurl guesses for an address written without one (by its host's first label).
std::string guessedScheme(std::string_view rest) {
    // The dot is part of the prefix: "ftp.example.com" gives ftp, while "ftpserver.example.com"
    // falls through to http.
    for (const char* s : {"ftp", "dict", "ldap", "imap", "smtp", "pop3"}) {
        std::string prefix = std::string(s) + ".";
        if (lower(rest.substr(0, prefix.size())) == prefix) return s;
    }
    return "http";
}

bool validHost(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        // An IPv6 address, maybe with a zone ("[fe80::1%25eth0]").
        if (host.size() < 3 || host.back() != ']') return false;
        for (char c : host.substr(1, host.size() - 2))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.' && c != '%' &&
                !std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '~')
                return false;
        return true;
    }
    // The characters libcurl refuses in a host name.
    return host.find_first_of(" \r\n\t/:#?!@{}[]\\$'\"^`*<>=;,+&()%") == std::string_view::npos;
}

// The scheme and host of an address, read as libcurl reads it (a scheme is guessed when there is none;
// user details before an "@" are no part of the host). Where this reading and libcurl's could differ,
// it is the stricter one; the client checks each request again with libcurl's own reading before it
// is sent (HttpClient), so this one serves to refuse early, without the library.
std::optional<UrlParts> partsOf(std::string_view url) {
    UrlParts parts;
    std::string_view rest = url;
    std::size_t colon = url.find(':');
    // A colon alone does not prove a scheme: "localhost:8080/x" passes this test too, but no slash
    // follows its colon, so it is read below as host and port with a guessed scheme.
    bool named = colon != std::string_view::npos && colon > 0 &&
                 std::isalpha(static_cast<unsigned char>(url[0])) &&
                 std::all_of(url.begin(), url.begin() + colon, isSchemeChar);
    std::size_t slashes = 0;
    if (named)
        while (colon + 1 + slashes < url.size() && url[colon + 1 + slashes] == '/') ++slashes;
    if (named && slashes > 0) {
        if (slashes > 3) return std::nullopt;
        parts.scheme = lower(url.substr(0, colon));
        rest = url.substr(colon + 1 + slashes);
    } else {
        parts.scheme = guessedScheme(rest);
    }
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Cut at the first "@". If a second one follows, it stays in the host or the port, and the
    // checks below refuse the address.
    std::size_t at = authority.find('@');
    std::string_view hostPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::string_view host, port;
    // An IPv6 host has colons of its own, so the port is sought only after the bracket:
    // "[::1]:8080" gives host "[::1]" and port "8080".
    if (!hostPort.empty() && hostPort.front() == '[') {
        std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = hostPort.substr(0, close + 1);
        std::string_view after = hostPort.substr(close + 1);
        if (!after.empty() && after.front() != ':') return std::nullopt;
        port = after.empty() ? after : after.substr(1);
    } else {
        std::size_t c = hostPort.find(':');
        host = hostPort.substr(0, c);
        port = c == std::string_view::npos ? std::string_view{} : hostPort.substr(c + 1);
    }
    if (!validHost(host) || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // At most five digits get here, so std::stoi cannot overflow; 65535 passes, 65536 is refused,
    // and an empty port as in "host:" is accepted.
    if (!port.empty() && std::stoi(std::string(port)) > 65535) return std::nullopt;
    parts.host = std::string(host);
    return parts;
}

std::optional<std::string> judge(const std::string& scheme, const std::string& host, bool plainHttpAllowed) {
    // Schemes other than http return none here whatever the host, so none is not a promise that
    // the client can use the scheme.
    if (scheme != "http" || plainHttpAllowed) return std::nullopt;
    if (AddressPolicy::isLoopbackHost(host)) return std::nullopt;
    return "refused: plain http to " + host.substr(0, 100) +
           ", a host other than loopback; such a server must be reached over https";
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
    return judge(parts->scheme, parts->host, plainHttpAllowed);
}

std::optional<std::string> AddressPolicy::refusalOfParts(std::string_view scheme, std::string_view host,
                                                         bool plainHttpAllowed) {
    // Only the scheme is lowered, because judge() compares it exactly; isLoopbackHost() lowers the
    // host itself.
    return judge(lower(scheme), std::string(host), plainHttpAllowed);
}

bool AddressPolicy::isPlainHttp(std::string_view url) {
    auto parts = partsOf(encodeUnsafeUrlBytes(std::string(url)));
    // An unreadable address also gives false, so false does not mean https.
    return parts && parts->scheme == "http";
}

bool AddressPolicy::checkServer(std::string_view name, std::string_view url, bool plainHttpAllowed) {
    auto why = refusal(url, plainHttpAllowed);
    if (!why) return true;
    // The reason itself begins with "refused", which completes the sentence; the query is kept out
    // of the log.
    log("[AddressPolicy] the " + std::string(name) + " address " +
        urlWithoutQuery(std::string(url)).substr(0, 200) + " is " + *why + "; the game goes on offline");
    return false;
}

}  // namespace engine
