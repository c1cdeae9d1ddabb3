#pragma once
// The language files of assets/lang, built into the program: the bytes of a file by its resource
// name ("LocVELMORA_EN"), empty when there is no such file.
#include <string_view>

namespace nimbleton {

std::string_view embeddedLangFile(std::string_view name);

}  // namespace nimbleton
