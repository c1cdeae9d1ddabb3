#pragma once
// A handle to something registered for a later callback: a listener, a frame tick, a timer, an
// interval, a delayed call, a tween, an HTTP request, a picture load. Dropping the handle (or
// reset()) removes what it stands for, so an owner that keeps its handles as members goes quiet
// when it is destroyed. Handles move, never copy. Cancelling is safe after the source is gone.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& o) noexcept : cancel_(std::exchange(o.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            cancel_ = std::exchange(o.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    // Removes it now (nothing when already removed).
    void reset() {
        // Cleared before the call: cancelling may destroy the owner of this handle.
        if (auto c = std::exchange(cancel_, nullptr)) c();
    }
    // Lets it run on without a handle (a one-shot whose owner lives as long as the run).
    void release() { cancel_ = nullptr; }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// Several handles held as one member; clear() removes them all.
class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(Subscriptions&&) = default;
    Subscriptions& operator=(Subscriptions&&) = default;
    Subscriptions& operator+=(Subscription s) {
        items_.push_back(std::move(s));
        return *this;
    }
    void add(Subscription s) { items_.push_back(std::move(s)); }
    void clear() {
        // Moved out first: a cancel may come back here.
        auto items = std::move(items_);
        items_.clear();
        items.clear();
    }
    std::size_t size() const { return items_.size(); }

private:
    std::vector<Subscription> items_;
};

}  // namespace engine
