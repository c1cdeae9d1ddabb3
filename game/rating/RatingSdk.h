#pragma once
// The seam between the rating prompt and a rating SDK: the installer store, the thresholds, launch
// and significant-event notices, the conditions test, the store's in-app review or the SDK's own rate
// dialog, the store page, a reset, and four reports. One SDK is installed per run: the build's
// default (unsupported on the desktop, or the simulated one when the build asks for simulated ads),
// or whatever a test installs. Reports arrive on the frame thread.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Subscription.h"

namespace nimbleton {

class RatingSdk {
public:
    enum class Store { Amazon, GooglePlay, AppStore, NotIdentified };
    enum class Implementation { Android, Ios };

    struct Reports {
        std::function<void()> rated;
        std::function<void()> later;
        std::function<void()> never;
        std::function<void()> displayed;
    };

    virtual ~RatingSdk() = default;

    virtual bool isSupported() const = 0;
    virtual Store installerStore() const = 0;
    virtual void setApplicationId(const std::string& appId, Implementation impl) = 0;
    virtual std::string applicationId() const = 0;
    virtual void setAutoPrompt(bool on) = 0;
    virtual void setLaunchesUntilPrompt(int n) = 0;
    virtual void setDaysUntilPrompt(int days) = 0;
    virtual void setDaysBeforeReminding(int days) = 0;
    virtual void setSignificantEventsUntilPrompt(int n) = 0;
    virtual void setMessage(const std::string& text) = 0;
    virtual void setTitle(const std::string& text) = 0;
    virtual void setRateLabel(const std::string& text) = 0;
    virtual void setLaterLabel(const std::string& text) = 0;
    virtual void setNeverLabel(const std::string& text) = 0;
    virtual void applicationLaunched() = 0;
    virtual void significantEvent() = 0;
    virtual bool areConditionsMet() = 0;
    virtual bool isInAppReviewSupported() const = 0;
    virtual void requestInAppReview() = 0;
    virtual void showRateDialog() = 0;
    virtual void openStorePage() = 0;
    virtual void reset() = 0;

    // One set of reports; the handle clears it.
    engine::Subscription subscribe(Reports r);

    static std::shared_ptr<RatingSdk> current();
    // nullptr puts back the build's default.
    static void install(std::shared_ptr<RatingSdk> sdk);

protected:
    Reports reports() const { return reports_; }

private:
    Reports reports_;
    std::shared_ptr<int> generation_ = std::make_shared<int>(0);
};

// The desktop's: no store, no counters; the conditions are never met and every call is safe.
class UnsupportedRatingSdk final : public RatingSdk {
public:
    bool isSupported() const override { return false; }
    Store installerStore() const override { return Store::NotIdentified; }
    void setApplicationId(const std::string&, Implementation) override {}
    std::string applicationId() const override { return ""; }
    void setAutoPrompt(bool) override {}
    void setLaunchesUntilPrompt(int) override {}
    void setDaysUntilPrompt(int) override {}
    void setDaysBeforeReminding(int) override {}
    void setSignificantEventsUntilPrompt(int) override {}
    void setMessage(const std::string&) override {}
    void setTitle(const std::string&) override {}
    void setRateLabel(const std::string&) override {}
    void setLaterLabel(const std::string&) override {}
    void setNeverLabel(const std::string&) override {}
    void applicationLaunched() override {}
    void significantEvent() override {}
    bool areConditionsMet() override { return false; }
    bool isInAppReviewSupported() const override { return false; }
    void requestInAppReview() override {}
    void showRateDialog() override {}
    void openStorePage() override {}
    void reset() override {}
};

}  // namespace nimbleton
