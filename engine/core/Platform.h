#pragma once
// Brings up SDL and its image, text and sound libraries for the life of the object.
namespace engine {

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
};

}  // namespace engine
