#include "engine/device/Browser.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/core/Run.h"

namespace engine {
namespace {

// Web pages and the two app stores the game links to. Schemes that install or run things
// (itms-services, intent, file, javascript …) are deliberately absent.
const char* const kAllowedSchemes[] = {"http", "https", "market", "itms-apps", "itms-appss"};
constexpr std::size_t kMaxUrlLength = 8192;

}  // namespace

bool Browser::isAllowed(const std::string& url) {
    if (url.empty() || url.size() > kMaxUrlLength) return false;
    for (char ch : url) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f) return false;
    }
    std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
        scheme += static_cast<char>(std::tolower(c));
    }
    bool known = false;
    for (const char* allowed : kAllowedSchemes) known = known || scheme == allowed;
    if (!known || url.compare(colon + 1, 2, "//") != 0) return false;
    // What follows "//" must start with a host (or, for the stores, a path word), not be empty and
    // not begin with a space.
    std::size_t rest = colon + 3;
    if (rest >= url.size()) return false;
    char first = url[rest];
    if (first == '/' || first == '?' || first == '#' || first == ' ') return false;
    if (scheme == "http" || scheme == "https") {
        std::size_t hostEnd = url.find_first_of("/?#", rest);
        std::string host =
            url.substr(rest, hostEnd == std::string::npos ? std::string::npos : hostEnd - rest);
        if (host.find(' ') != std::string::npos) return false;
    }
    return true;
}

bool Browser::open(const std::string& url, const std::string& window) {
    if (!isAllowed(url)) {
        log("[Browser] refused to open address: " + printableForLog(url, 200));
        return false;
    }
    return launch(url, window);
}

bool DesktopBrowser::launch(const std::string& url, const std::string&) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        log(std::string("[Browser] cannot open address: ") + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace engine
