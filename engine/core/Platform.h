#pragma once
// Brings up SDL and its image, text and sound libraries for the life of the object.
#include <memory>

namespace engine {

class LibraryLoad;

class Platform {
public:
    // headless: no window; the dummy video and audio drivers are used.
    explicit Platform(bool headless);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    // SDL_image, opened on a thread as soon as SDL is up (each run takes its functions from it).
    std::unique_ptr<LibraryLoad> imageAhead_;
};

}  // namespace engine
