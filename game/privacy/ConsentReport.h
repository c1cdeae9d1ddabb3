#pragma once
// The address of the consent report: "consent.php?" and one name=value pair per value, joined by "&".
#include <string>
#include <string_view>

#include "game/privacy/ValueTable.h"

namespace nimbleton {

// Writes a name or value as it is, except the bytes that would break the address: "&", "=", "#", "%",
// "+", space, control and non-ASCII bytes are percent-encoded. A plain value reads as before.
std::string encodeReportText(std::string_view text);

// base + "consent.php?" + the pairs of every entry except "int_from_menu", in the table's order, values
// in their text forms (null as "null"); the last character of the built text is dropped, which takes
// the trailing "&", or the "?" when there is no pair.
std::string buildReportUrl(const std::string& base, const ValueTable& table);

}  // namespace nimbleton
