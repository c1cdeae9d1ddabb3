#pragma once
// The simple HTML of text fields: <a href target>, <b>/<strong>, <i>/<em>, <u>,
// <font color size face letterspacing>, <br>, <p align>, <li>, <textformat leading>, the usual
// entities and numeric references. Unknown tags are dropped with their markup (their text stays);
// the content of <script>, <style>, <head> and <title> is dropped. Malformed markup shows as text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/TextFormat.h"

namespace engine {

struct HtmlContent {
    std::u32string text;              // line breaks as '\n'
    std::vector<uint32_t> fmtOf;      // per character, into formats
    std::vector<TextFormat> formats;  // what the tags set (unset fields: the field's format)
};

// base gives the size that relative sizes ("+2") start from. With condenseWhite, runs of white space
// (line ends included) show as one space, as in a browser; otherwise line ends in the source break.
HtmlContent parseHtmlText(std::string_view html, const ResolvedFormat& base, bool condenseWhite);

// HTML that parseHtmlText reads back to the same text and character formats: one <p> per paragraph.
std::string toHtmlText(const std::u32string& text, const std::vector<uint32_t>& fmtOf,
                       const std::vector<ResolvedFormat>& formats);

// "&", "<", ">", '"' and "'" as entities.
std::string escapeHtml(std::string_view s);

}  // namespace engine
