#pragma once
// Device facts from SDL and the process environment. Works before SDL's video starts and without
// a display: it then reports a 1280 x 768 screen at 96 dots per inch.
#include <string>

#include "engine/device/DeviceInfo.h"

struct SDL_Window;

namespace engine {

class DesktopDeviceInfo final : public DeviceInfo {
public:
    // On a desktop the app's window is its screen: once set, the screen size is the window's size
    // in pixels (the diagonal stays the display's). Clear it before the window is destroyed.
    void setWindow(SDL_Window* window) { window_ = window; }

    int screenWidthPx() const override;
    int screenHeightPx() const override;
    double screenDiagonalInches() const override;
    // Only phones and tablets can be tablets: a desktop system never is, whatever its monitor.
    bool isTablet() const override;
    std::string manufacturer() const override;
    std::string platformDescription() const override;
    std::string appId() const override;
    // NIMBLETON_LANGUAGE, else the process locale (LC_ALL, LC_MESSAGES, LANG), else SDL's preferred
    // locale, else "en".
    std::string language() const override;
    int currentYear() const override;
    // There is no web page around the app: its domain is its application identifier.
    std::string contentDomain() const override;

    // SDL platform name ("Linux", "Android" …) to the operating-system code and maker text.
    static std::string osCodeForPlatform(const std::string& sdlPlatform);
    static std::string manufacturerForPlatform(const std::string& sdlPlatform);
    // A POSIX locale name ("pt_BR.UTF-8", "de_DE@euro", "fr") to a language code ("pt-BR",
    // "de-DE", "fr"); "" for "C", "POSIX" or anything that is not a locale name.
    static std::string languageFromLocale(const std::string& locale);

    static constexpr const char* kRuntimeVersion = "1,0,0,0";
    // Environment variable that overrides the device language ("fr", "pt-BR", "de_DE"); it comes
    // before the process locale.
    static constexpr const char* kLanguageVariable = "NIMBLETON_LANGUAGE";

private:
    void screenSize(int& w, int& h) const;
    SDL_Window* window_ = nullptr;
};

}  // namespace engine
