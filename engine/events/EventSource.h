#pragma once
// Per-name listeners with priorities and identities. Adding a listener that is already there
// (same name, owner, key and phase) changes nothing; removal is exact.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Subscription.h"
#include "engine/events/Event.h"

namespace engine {

using Listener = std::function<void(Event&)>;

// Who listens: an owner object and a handler key. An optional guard silences the listener once
// the guarded object is gone, for owners that may die before they unsubscribe.
struct ListenerId {
    const void* owner = nullptr;
    std::string key;
    std::weak_ptr<const void> guard = {};
    bool guarded = false;

    ListenerId() = default;
    ListenerId(const void* owner, std::string key) : owner(owner), key(std::move(key)) {}
    template <class T>
    ListenerId(const std::shared_ptr<T>& g, std::string key)
        : owner(g.get()), key(std::move(key)), guard(std::static_pointer_cast<const void>(g)), guarded(true) {}
    bool sameAs(const ListenerId& o) const { return owner == o.owner && key == o.key; }
};

class EventSource {
public:
    EventSource() = default;
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;
    virtual ~EventSource();

    void addEventListener(const std::string& type, const ListenerId& id, Listener fn, int priority = 0,
                          bool useCapture = false);
    // The listener stays until the returned handle is dropped or reset; each call adds a new one.
    Subscription listen(const std::string& type, Listener fn, int priority = 0, bool useCapture = false);
    void removeEventListener(const std::string& type, const ListenerId& id, bool useCapture = false);
    // Every listener of this owner, on every name (for dispose).
    void removeListenersOf(const void* owner);
    bool hasEventListener(const std::string& type) const;
    // This source or, for display objects, any ancestor listens.
    virtual bool willTrigger(const std::string& type) const { return hasEventListener(type); }

    // Returns false when a listener called preventDefault.
    virtual bool dispatchEvent(Event& e);
    bool dispatchEvent(const std::string& type) {
        Event e(type);
        return dispatchEvent(e);
    }

protected:
    // Runs this source's listeners of the event's current phase (capture list or target/bubble list).
    void invokeListeners(Event& e, bool capturePhase);
    virtual void onListenerAdded(const std::string& type) {}

private:
    struct Entry {
        ListenerId id;
        Listener fn;
        int priority;
        bool capture;
        bool removed = false;
    };
    std::unordered_map<std::string, std::vector<std::shared_ptr<Entry>>> listeners_;
    int dispatchDepth_ = 0;
    // Handles check it before they touch this source.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    void insert(const std::string& type, std::shared_ptr<Entry> entry);
    bool needsCompact_ = false;
    void compact();
};

}  // namespace engine
