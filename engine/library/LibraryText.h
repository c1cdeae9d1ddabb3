#pragma once
// Text field children of library symbols: {"font", "size", "color", "bold", "align", "x", "y",
// "width", "height", "text" | "html", "multiline", "wordWrap", "outline", "outlineColor", "leading",
// "selectable", "mouseEnabled"}.
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "engine/text/TextField.h"

namespace engine {

std::shared_ptr<TextField> makeLibraryText(const nlohmann::json& spec);
// Installs makeLibraryText as the library's text factory.
void installLibraryText();

}  // namespace engine
