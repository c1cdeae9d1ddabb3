#pragma once
// Notices that the host's network configuration changed. Desktop systems send no such notice to a plain
// program, so the watcher compares a snapshot of the interface list (names, up/running flags, IPv4 and IPv6
// addresses, from getifaddrs) every `interval` checks and tells its listeners when the snapshot differs
// from the last one. The first snapshot is the baseline and gives no notice.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class NetworkWatcher {
public:
    using Listener = std::function<void()>;
    using ListenerId = std::uint64_t;
    using SnapshotSource = std::function<std::string()>;

    NetworkWatcher();

    // Listeners with an owner go quiet once the owner is gone.
    ListenerId addListener(Listener listener, std::weak_ptr<void> owner = {});
    void removeListener(ListenerId id);
    std::size_t listenerCount() const { return listeners_.size(); }

    // Called once per poll; takes a snapshot every `interval` calls. An interval of 0 turns it off.
    void tick();
    void setInterval(int calls);
    int interval() const { return interval_; }

    // Tests replace the interface list; nullptr restores it. The next snapshot becomes the new baseline.
    void setSnapshotSource(SnapshotSource source);

    static std::string hostInterfaces();

private:
    struct Entry {
        ListenerId id;
        Listener fn;
        std::weak_ptr<void> owner;
        bool hasOwner;
    };
    void notify();

    std::vector<Entry> listeners_;
    ListenerId nextId_ = 1;
    SnapshotSource source_;
    std::string last_;
    bool haveBaseline_ = false;
    int interval_;
    int countdown_ = 0;
};

}  // namespace engine
