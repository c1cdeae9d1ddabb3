/*
 * Builds and reads percent-encoded text one byte at a time, with no regard to character
 * boundaries. The two encoders share appendEscaped() and differ only in which bytes they let
 * through; encodeForm() is built on the strict one.
 */
#include "engine/net/UrlEncoding.h"

namespace engine {
namespace {

const char kHex[] = "0123456789ABCDEF";

// Takes an unsigned byte so that c >> 4 stays within 0 to 15: "/" is 0x2F and becomes "%2F".
void appendEscaped(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string urlEncodeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

std::string encodeForm(const HttpFormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // After the first pair out holds at least "=", so even an empty name gets its separator.
        if (!out.empty()) out += '&';
        out += urlEncodeComponent(name);
        out += '=';
        out += urlEncodeComponent(value);
    }
    return out;
}

std::string urlDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // The bound makes sure both digits exist: "%41" has i + 2 = 2 below size 3, while "%4" is
        // copied as it is.
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                // Skips the digits, so decoded bytes are not looked at again: "%2541" gives "%41",
                // and "%2B" stays a plus.
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

std::string encodeUnsafeUrlBytes(std::string_view url) {
    static constexpr std::string_view kNever = "\"<>\\^`{|}";
    std::string out;
    out.reserve(url.size());
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        // Since "%" passes, a second run changes nothing: "a b" becomes "a%20b" and stays so.
        if (c <= 0x20 || c >= 0x7F || kNever.find(ch) != std::string_view::npos) {
            appendEscaped(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

std::string urlWithoutQuery(std::string_view url) {
    return std::string(url.substr(0, url.find_first_of("?#")));
}

}  // namespace engine
