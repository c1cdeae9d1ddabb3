#pragma once
// Percent-encoding for addresses and URL-encoded form bodies.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using HttpFormFields = std::vector<std::pair<std::string, std::string>>;

// Every byte except the unreserved ones (letters, digits, "-", ".", "_", "~") as %XX.
std::string urlEncodeComponent(std::string_view text);

// name=value pairs joined by "&", both sides encoded with urlEncodeComponent, in the given order.
std::string encodeForm(const HttpFormFields& fields);

// Decodes %XX (and "+" as a space when plusIsSpace); a "%" without two hex digits stays as it is.
std::string urlDecode(std::string_view text, bool plusIsSpace);

// Encodes only the bytes that can never stand in an address (spaces, control and non-ASCII bytes,
// and " < > \ ^ ` { | }), so an address built from unescaped values still reaches the server as meant;
// everything else, "%", "&" and "=" included, is left as it is.
std::string encodeUnsafeUrlBytes(std::string_view url);

// The address up to its query or fragment, for log lines that must not carry the values of a query.
std::string urlWithoutQuery(std::string_view url);

}  // namespace engine
