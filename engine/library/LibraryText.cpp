/*
 * Turns the JSON description of a text child into a configured TextField. makeLibraryText fills a
 * TextFormat from the keys, hands it to the field before any text goes in, and falls back to a
 * default where a key is absent. installLibraryText registers it as the library's text factory, so
 * it has to run before text children are made.
 */
#include "engine/library/LibraryText.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/library/Library.h"

namespace engine {

namespace {
// Numbers and hex strings both end as 24-bit RGB: "#FF8000" loses its "#" and parses to 0xFF8000,
// while "80FF0000" is masked to 0xFF0000. Other JSON types give def silently; unparsable strings
// also log.
uint32_t colorOf(const nlohmann::json& v, uint32_t def) {
    if (v.is_number_unsigned() || v.is_number_integer()) return uint32_t(v.get<int64_t>()) & 0xFFFFFF;
    if (!v.is_string()) return def;
    std::string s = v.get<std::string>();
    if (!s.empty() && s[0] == '#') s = s.substr(1);
    if (s.rfind("0x", 0) == 0) s = s.substr(2);
    try {
        return uint32_t(std::stoul(s, nullptr, 16)) & 0xFFFFFF;
    } catch (...) {
        log("[library] text colour \"" + v.get<std::string>() + "\" is not a colour");
        return def;
    }
}
}  // namespace

std::shared_ptr<TextField> makeLibraryText(const nlohmann::json& j) {
    auto tf = TextField::create();
    TextFormat f;
    f.font = j.value("font", std::string("FontHouse"));
    // value() covers only a missing key; one of the wrong type, such as "size": "24", throws.
    f.size = j.value("size", 24.0);
    f.color = j.contains("color") ? colorOf(j["color"], 0) : 0x3B2A20u;
    f.bold = j.value("bold", false);
    if (j.contains("align")) {
        if (auto a = textAlignFromName(j.value("align", std::string("left")))) f.align = *a;
    }
    if (j.contains("leading")) f.leading = j.value("leading", 0.0);
    if (j.contains("outline")) {
        f.outlineWidth = j.value("outline", 0.0);
        f.outlineColor = j.contains("outlineColor") ? colorOf(j["outlineColor"], 0x3B2A20) : 0x3B2A20u;
    }
    tf->setDefaultTextFormat(f);
    tf->setMultiline(j.value("multiline", false));
    tf->setWordWrap(j.value("wordWrap", false));
    tf->setSelectable(j.value("selectable", false));
    tf->mouseEnabled = j.value("mouseEnabled", false);
    tf->setBoxSize(j.value("width", 200.0), j.value("height", 40.0));
    // When both keys are present, html wins and text is ignored.
    if (j.contains("html"))
        tf->setHtmlText(j.value("html", std::string()));
    else
        tf->setText(j.value("text", std::string()));
    return tf;
}

void installLibraryText() {
    run().library().setTextFactory([](const nlohmann::json& fields) { return makeLibraryText(fields); });
}

}  // namespace engine
