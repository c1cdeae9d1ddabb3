/*
 * Answers questions about the screen, system and language by trying sources in order and ending in
 * a fixed default, so each query returns something usable. Screen queries go from the window to
 * its display to constants, and language queries from environment variables to SDL's locale to
 * "en". Nothing is cached: a later call sees a new window or a changed environment. The static
 * helpers turn platform and locale names into the short codes the queries return.
 */
#include "engine/device/DesktopDeviceInfo.h"

#include <SDL.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace engine {
namespace {

constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 768;
constexpr float kDefaultDpi = 96.0f;

// Display queries need the video subsystem, so it is checked before displays are counted.
bool videoReady() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_GetNumVideoDisplays() > 0; }

int displayIndex(SDL_Window* window) {
    int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    // SDL reports failure as a negative index; the first display is used then.
    return index < 0 ? 0 : index;
}

// On failure w and h keep the caller's values, which screenDiagonalInches relies on for its
// defaults.
bool displaySize(SDL_Window* window, int& w, int& h) {
    SDL_Rect r;
    if (!videoReady() || SDL_GetDisplayBounds(displayIndex(window), &r) != 0 || r.w <= 0 || r.h <= 0)
        return false;
    w = r.w;
    h = r.h;
    return true;
}

bool isDesktopCode(const std::string& code) { return code == "WIN" || code == "MAC" || code == "LNX"; }

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// True for an empty string, so callers check the length as well.
bool allLetters(const std::string& s) {
    for (char c : s)
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    return true;
}
bool allDigits(const std::string& s) {
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

void DesktopDeviceInfo::screenSize(int& w, int& h) const {
    if (window_ && videoReady()) {
        SDL_GetWindowSizeInPixels(window_, &w, &h);
        // A window without a usable size falls through to the display.
        if (w > 0 && h > 0) return;
    }
    if (displaySize(window_, w, h)) return;
    w = kDefaultWidth;
    h = kDefaultHeight;
}

int DesktopDeviceInfo::screenWidthPx() const {
    int w, h;
    screenSize(w, h);
    return w;
}

int DesktopDeviceInfo::screenHeightPx() const {
    int w, h;
    screenSize(w, h);
    return h;
}

double DesktopDeviceInfo::screenDiagonalInches() const {
    int w = kDefaultWidth, h = kDefaultHeight;
    float dpi = 0.0f;
    // A display with known bounds but no usable density still gives its real size, divided by 96.
    // With no display, 1280 x 768 gives about 1493 / 96, or 15.5 inches.
    if (displaySize(window_, w, h) && SDL_GetDisplayDPI(displayIndex(window_), &dpi, nullptr, nullptr) == 0 &&
        dpi > 1.0f) {
        return std::hypot(w, h) / dpi;
    }
    return std::hypot(w, h) / kDefaultDpi;
}

bool DesktopDeviceInfo::isTablet() const {
    return !isDesktopCode(osCode()) && screenDiagonalInches() >= kTabletMinInches;
}

std::string DesktopDeviceInfo::manufacturer() const { return manufacturerForPlatform(SDL_GetPlatform()); }

std::string DesktopDeviceInfo::platformDescription() const {
    return osCodeForPlatform(SDL_GetPlatform()) + " " + kRuntimeVersion;
}

std::string DesktopDeviceInfo::appId() const { return NIMBLETON_APP_ID; }

std::string DesktopDeviceInfo::language() const {
    // A person (or a test) who wants the app in another language than the desktop's.
    if (const char* chosen = std::getenv(kLanguageVariable); chosen && *chosen) {
        // An unusable override is ignored and the search goes on, whereas an unusable process
        // locale ends the loop below: LC_ALL "C" hides LANG "fr_FR".
        std::string code = languageFromLocale(chosen);
        if (!code.empty()) return code;
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value || !*value) continue;
        std::string code = languageFromLocale(value);
        if (!code.empty()) return code;
        break;  // a set but unusable value ("C") means the user chose no language
    }
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        std::string code;
        if (locales[0].language) {
            // Joined with an underscore so that SDL's answer passes the same checks as a POSIX
            // name; the country may be null.
            code = languageFromLocale(std::string(locales[0].language) +
                                      (locales[0].country ? std::string("_") + locales[0].country : ""));
        }
        // The code is already a copy, so the list can be freed before returning.
        SDL_free(locales);
        if (!code.empty()) return code;
    }
    return "en";
}

int DesktopDeviceInfo::currentYear() const {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900.
    return local.tm_year + 1900;
}

std::string DesktopDeviceInfo::contentDomain() const { return appId(); }

std::string DesktopDeviceInfo::osCodeForPlatform(const std::string& p) {
    if (p == "Linux") return "LNX";
    if (p == "Windows" || p == "WinRT") return "WIN";
    if (p == "Mac OS X") return "MAC";
    if (p == "Android") return "AND";
    if (p == "iOS") return "IOS";
    // Other names give their first three letters in capitals, padded with X: "FreeBSD" becomes
    // "FRE", and an empty name "XXX".
    std::string code;
    for (char c : p)
        if (std::isalpha(static_cast<unsigned char>(c)) && code.size() < 3) code += c;
    code = upper(code);
    while (code.size() < 3) code += 'X';
    return code;
}

std::string DesktopDeviceInfo::manufacturerForPlatform(const std::string& p) {
    if (p == "Android") return "Android Linux";
    if (p == "iOS") return "Apple iOS";
    if (p == "Mac OS X") return "Desktop Macintosh";
    return "Desktop " + p;
}

std::string DesktopDeviceInfo::languageFromLocale(const std::string& locale) {
    // language[_territory][.codeset][@modifier]; a hyphen is accepted for the territory too.
    std::string s = locale.substr(0, locale.find_first_of(".@"));
    std::size_t sep = s.find_first_of("_-");
    std::string lang = s.substr(0, sep);
    std::string region = sep == std::string::npos ? "" : s.substr(sep + 1);
    // The length test turns away "C" and "POSIX".
    if (lang.size() < 2 || lang.size() > 3 || !allLetters(lang)) return "";
    lang = lower(lang);
    // A region is two letters or three digits, as in "es_419", which gives "es-419". Any other is
    // dropped and the language kept: "zh-Hans-CN" splits into "zh" and "Hans-CN", and gives "zh".
    bool regionOk = (region.size() == 2 && allLetters(region)) || (region.size() == 3 && allDigits(region));
    return regionOk ? lang + "-" + upper(region) : lang;
}

}  // namespace engine
