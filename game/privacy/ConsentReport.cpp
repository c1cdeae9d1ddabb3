/*
 * Builds the report address from the value table: buildReportUrl walks the entries and passes each
 * name and each value's text form through encodeReportText.
 */
#include "game/privacy/ConsentReport.h"

namespace nimbleton {

std::string encodeReportText(std::string_view text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, so bytes from 0x80 up compare and index as 128 to 255: 0xC3 splits into 12 and
        // 3 and becomes "%C3".
        auto c = static_cast<unsigned char>(ch);
        bool breaks =
            c == '&' || c == '=' || c == '#' || c == '%' || c == '+' || c == ' ' || c < 0x20 || c >= 0x7F;
        if (!breaks) {
            out += ch;
            continue;
        }
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

std::string buildReportUrl(const std::string& base, const ValueTable& table) {
    std::string url = base + "consent.php?";
    for (const auto& [name, value] : table.entries()) {
        if (name == "int_from_menu") continue;
        url += encodeReportText(name) + "=" + encodeReportText(textForm(value)) + "&";
    }
    url.pop_back();
    return url;
}

}  // namespace nimbleton
