#pragma once
// A browser for tests: records the addresses that passed the scheme check instead of opening them.
#include <string>
#include <vector>

#include "engine/device/Browser.h"

namespace engine {

class TestBrowser final : public Browser {
public:
    struct Opened {
        std::string url;
        std::string window;
    };
    const std::vector<Opened>& opened() const { return opened_; }
    std::string lastUrl() const { return opened_.empty() ? std::string() : opened_.back().url; }
    void clear() { opened_.clear(); }

protected:
    bool launch(const std::string& url, const std::string& window) override {
        opened_.push_back({url, window});
        return true;
    }

private:
    std::vector<Opened> opened_;
};

}  // namespace engine
