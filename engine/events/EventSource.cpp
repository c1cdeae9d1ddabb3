#include "engine/events/EventSource.h"

#include <algorithm>

#include "engine/core/Run.h"

namespace engine {

EventSource::~EventSource() = default;

void EventSource::addEventListener(const std::string& type, const ListenerId& id, Listener fn, int priority,
                                   bool useCapture) {
    auto& list = listeners_[type];
    for (auto& e : list) {
        if (!e->removed && e->capture == useCapture && e->id.sameAs(id)) return;
    }
    insert(type, std::make_shared<Entry>(Entry{id, std::move(fn), priority, useCapture}));
}

void EventSource::insert(const std::string& type, std::shared_ptr<Entry> entry) {
    auto& list = listeners_[type];
    int priority = entry->priority;
    // Higher priority first; equal priorities keep the order of adding.
    auto pos = std::find_if(list.begin(), list.end(),
                            [&](const std::shared_ptr<Entry>& e) { return e->priority < priority; });
    list.insert(pos, std::move(entry));
    onListenerAdded(type);
}

Subscription EventSource::listen(const std::string& type, Listener fn, int priority, bool useCapture) {
    auto entry = std::make_shared<Entry>(Entry{ListenerId{}, std::move(fn), priority, useCapture});
    // The entry is its own identity: nothing else can match or remove it.
    entry->id.owner = entry.get();
    insert(type, entry);
    return Subscription([this, alive = std::weak_ptr<char>(alive_), w = std::weak_ptr<Entry>(entry)] {
        if (alive.expired()) return;
        if (auto e = w.lock()) {
            e->removed = true;
            e->fn = nullptr;  // a closure holding its owner lets go now
            needsCompact_ = true;
            if (dispatchDepth_ == 0) compact();
        }
    });
}

void EventSource::removeEventListener(const std::string& type, const ListenerId& id, bool useCapture) {
    auto it = listeners_.find(type);
    if (it == listeners_.end()) return;
    for (auto& e : it->second) {
        if (!e->removed && e->capture == useCapture && e->id.sameAs(id)) {
            e->removed = true;
            needsCompact_ = true;
        }
    }
    if (dispatchDepth_ == 0) compact();
}

void EventSource::removeListenersOf(const void* owner) {
    for (auto& [type, list] : listeners_) {
        for (auto& e : list) {
            if (e->id.owner == owner) {
                e->removed = true;
                needsCompact_ = true;
            }
        }
    }
    if (dispatchDepth_ == 0) compact();
}

bool EventSource::hasEventListener(const std::string& type) const {
    auto it = listeners_.find(type);
    if (it == listeners_.end()) return false;
    for (auto& e : it->second) {
        if (!e->removed && !(e->id.guarded && e->id.guard.expired())) return true;
    }
    return false;
}

void EventSource::compact() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        auto& list = it->second;
        list.erase(std::remove_if(list.begin(), list.end(), [](auto& e) { return e->removed; }), list.end());
        if (list.empty())
            it = listeners_.erase(it);
        else
            ++it;
    }
}

void EventSource::invokeListeners(Event& e, bool capturePhase) {
    auto it = listeners_.find(e.type);
    if (it == listeners_.end()) return;
    // Dispatch walks a snapshot so handlers may add or remove listeners, or dispose this source's
    // owner; entries removed meanwhile are skipped by their flag.
    auto snapshot = it->second;
    // An object removed by one of these handlers is released when the outermost callback ends,
    // after this loop has finished with this source.
    CallbackScope scope;
    ++dispatchDepth_;
    e.currentTarget = this;
    for (auto& entry : snapshot) {
        if (entry->removed || entry->capture != capturePhase) continue;
        if (entry->id.guarded && entry->id.guard.expired()) {
            entry->removed = true;
            needsCompact_ = true;
            continue;
        }
        auto fn = entry->fn;  // the handler may remove itself and drop its closure
        fn(e);
        if (e.immediateStopped()) break;
    }
    --dispatchDepth_;
    if (dispatchDepth_ == 0) compact();
}

bool EventSource::dispatchEvent(Event& e) {
    e.target = this;
    e.phase = EventPhase::AtTarget;
    invokeListeners(e, false);
    return !e.isDefaultPrevented();
}

}  // namespace engine
