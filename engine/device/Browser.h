#pragma once
// Opens an address in the system's browser or app store. Only web addresses (http, https) and
// store addresses (market://, itms-apps://, itms-appss://) are handed over, and without a shell;
// anything else is refused with a log line. One instance is installed for the app
// (DesktopBrowser by default; tests install a TestBrowser).
#include <memory>
#include <string>

namespace engine {

class Browser {
public:
    virtual ~Browser() = default;

    // Returns true when the address was handed over. `window` is the target window's name, which
    // only a browser host can honour; the system browser opens a new window or tab either way.
    bool open(const std::string& url, const std::string& window = "_blank");

    // The scheme check that open() applies: a scheme on the allowed list (any letter case), then
    // "//" and a non-empty host or path, no control characters and at most 8192 bytes.
    // Spaces are allowed: the site link carries a campaign text with spaces.
    static bool isAllowed(const std::string& url);

protected:
    virtual bool launch(const std::string& url, const std::string& window) = 0;
};

// Hands the address to SDL_OpenURL, which starts the system's opener as a process of its own.
class DesktopBrowser final : public Browser {
protected:
    bool launch(const std::string& url, const std::string& window) override;
};

}  // namespace engine
