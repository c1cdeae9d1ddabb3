/*
 * Keeps one text snapshot of the network state and compares each new one with it. tick() counts
 * calls down, takes a snapshot from source_ or hostInterfaces(), and calls notify() when the text
 * differs from last_. Nothing here locks the shared state, so all calls belong on one thread.
 */
#include "engine/net/NetworkWatcher.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {
namespace {

// At 30 frames a second this looks about every three seconds; getifaddrs costs tens of microseconds.
constexpr int kDefaultInterval = 90;

// Tells "never given an owner" from "owner already gone", which expired() cannot: an expired
// pointer still orders differently from an empty one.
bool isSet(const std::weak_ptr<void>& w) {
    return w.owner_before(std::weak_ptr<void>{}) || std::weak_ptr<void>{}.owner_before(w);
}

}  // namespace

NetworkWatcher::NetworkWatcher() : interval_(kDefaultInterval) {}

NetworkWatcher::ListenerId NetworkWatcher::addListener(Listener listener, std::weak_ptr<void> owner) {
    ListenerId id = nextId_++;
    // Must be read before the owner is moved into the entry.
    bool hasOwner = isSet(owner);
    listeners_.push_back(Entry{id, std::move(listener), std::move(owner), hasOwner});
    return id;
}

void NetworkWatcher::removeListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void NetworkWatcher::setInterval(int calls) {
    interval_ = std::max(0, calls);
    // The next tick() looks at once; the baseline stays, so a change since the last snapshot is
    // still reported.
    countdown_ = 0;
}

void NetworkWatcher::setSnapshotSource(SnapshotSource source) {
    source_ = std::move(source);
    haveBaseline_ = false;
    countdown_ = 0;
}

void NetworkWatcher::tick() {
    if (interval_ <= 0) return;
    if (countdown_ > 0) {
        --countdown_;
        return;
    }
    // With interval 90 this stores 89: the next 89 calls only count down and the 90th after this
    // one looks again.
    countdown_ = interval_ - 1;
    std::string now = source_ ? source_() : hostInterfaces();
    if (!haveBaseline_) {
        last_ = std::move(now);
        haveBaseline_ = true;
        return;
    }
    if (now == last_) return;
    last_ = std::move(now);
    log("[NetworkWatcher] the network configuration changed");
    notify();
}

void NetworkWatcher::notify() {
    // A listener may add or remove listeners: walk a copy and skip the ones removed meanwhile.
    std::vector<Entry> snapshot = listeners_;
    // Listeners added during the walk are not in the copy and first hear of the next change.
    for (const Entry& e : snapshot) {
        bool stillThere = std::any_of(listeners_.begin(), listeners_.end(),
                                      [&](const Entry& cur) { return cur.id == e.id; });
        if (!stillThere) continue;
        std::shared_ptr<void> guard;
        if (e.hasOwner) {
            guard = e.owner.lock();
            if (!guard) continue;
        }
        e.fn();
    }
    // Entries with a dead owner are dropped only here, so listenerCount() may include them until a
    // change is reported.
    std::erase_if(listeners_, [](const Entry& e) { return e.hasOwner && e.owner.expired(); });
}

std::string NetworkWatcher::hostInterfaces() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "getifaddrs failed";
    std::vector<std::string> lines;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        std::string line = a->ifa_name ? a->ifa_name : "?";
        line += (a->ifa_flags & IFF_UP) ? " up" : " down";
        line += (a->ifa_flags & IFF_RUNNING) ? " running" : "";
        char buf[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
            line += std::string(" inet ") + buf;
        } else if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, buf, sizeof buf);
            line += std::string(" inet6 ") + buf;
        }
        lines.push_back(std::move(line));
    }
    freeifaddrs(list);
    // Sorted and without duplicates, so a different order from getifaddrs alone does not count as
    // a change.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

}  // namespace engine
