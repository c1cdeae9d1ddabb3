#pragma once
// One run of the app: the services of the run (clock, clip library, fonts, sounds, key-value store,
// HTTP, device facts, browser, advertising id, the tweens) and the run state of the layers above
// the engine, kept in typed slots. The app makes one at start and destroys it at exit; a test makes a
// fresh one per test. Nothing mutable lives outside it, so two runs in one process never share a value.
//
// run() reaches the current run. Without one made explicitly, a run is made on first use and lives
// until endImplicit() (the test main calls it after each test) or the process ends.
//
// Destruction: run state first (newest slot first), then the services, all while this run is still
// current, so destructors that reach run() find this run and never start a new one.
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

class Clock;
class Library;
class FontRegistry;
class SoundSystem;
class KeyValueStore;
class HttpClient;
class DeviceInfo;
class Browser;
class AdvertisingIdService;
class Printer;
class SaveDialog;
class Tween;

class Run {
public:
    Run();
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    static Run& current();
    static bool exists();
    // Ends a run made on first use (nothing when an explicit run is current).
    static void endImplicit();

    Clock& clock();
    Library& library();
    FontRegistry& fonts();
    SoundSystem& sounds();
    KeyValueStore& store();
    HttpClient& http();
    DeviceInfo& device();
    Browser& browser();
    AdvertisingIdService& advertisingId();
    Printer& printer();
    SaveDialog& saveDialog();

    // Services that tests and platforms replace (nullptr puts back the default on next use).
    void installSounds(std::shared_ptr<SoundSystem> s);
    void installDevice(std::shared_ptr<DeviceInfo> d);
    void installBrowser(std::shared_ptr<Browser> b);
    void installAdvertisingId(std::shared_ptr<AdvertisingIdService> a);
    void installPrinter(std::shared_ptr<Printer> p);
    void installSaveDialog(std::shared_ptr<SaveDialog> d);
    // Closes the key-value store; the next use opens it again (at the app folders of that moment).
    void closeStore();

    // The check before a link that leaves the app. linkOut(action) hands the action to the gate the
    // app installed for this run, which runs it only once the check is passed and drops it otherwise;
    // without a gate the action runs at once. The engine knows no gate of its own.
    using LinkOutGate = std::function<void(std::function<void()> onPass)>;
    void installLinkOutGate(LinkOutGate gate) { linkOutGate_ = std::move(gate); }
    void linkOut(std::function<void()> action);

    // A value of the run, made from `make` on first use and kept under `key` (any address that
    // names it, typically a class-wide accessor object) until the run ends.
    template <class T, class Make>
    T& slot(const void* key, Make&& make) {
        auto it = slots_.find(key);
        if (it == slots_.end()) {
            auto holder = std::make_unique<Holder<T>>(make());
            T& ref = holder->value;
            slots_.emplace(key, holder.get());
            order_.push_back(std::move(holder));
            return ref;
        }
        return static_cast<Holder<T>*>(it->second)->value;
    }
    // The run's one object of a type, made with its default constructor on first use.
    template <class T>
    T& state() {
        static const char key = 0;  // the address names the type; nothing is stored here
        return slot<T>(&key, [] { return T{}; });
    }

    // Keeps an object alive until the current callback (dispatch, tick, timer, tween, HTTP notice)
    // is over: a display object removed from inside one of its own callbacks dies at a safe point.
    void deferRelease(std::shared_ptr<const void> p);
    // Callbacks in progress; when the outermost ends, deferred objects are released.
    void enterCallback() { ++callbackDepth_; }
    void leaveCallback();
    bool inCallback() const { return callbackDepth_ > 0; }

    // The run's tweens (the tween runner keeps them here).
    std::vector<std::shared_ptr<Tween>>& tweensLive() { return tweensLive_; }
    std::vector<std::shared_ptr<Tween>>& tweensPending() { return tweensPending_; }
    int& tweensUpdating() { return tweensUpdating_; }

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T>
    struct Holder : HolderBase {
        explicit Holder(T v) : value(std::move(v)) {}
        T value;
    };
    std::unordered_map<const void*, HolderBase*> slots_;
    std::vector<std::unique_ptr<HolderBase>> order_;

    std::unique_ptr<Clock> clock_;
    std::unique_ptr<Library> library_;
    std::unique_ptr<FontRegistry> fonts_;
    std::shared_ptr<SoundSystem> sounds_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<HttpClient> http_;
    std::shared_ptr<DeviceInfo> device_;
    std::shared_ptr<Browser> browser_;
    std::shared_ptr<AdvertisingIdService> adId_;
    std::shared_ptr<Printer> printer_;
    std::shared_ptr<SaveDialog> saveDialog_;
    std::vector<std::shared_ptr<Tween>> tweensLive_, tweensPending_;
    std::vector<std::shared_ptr<const void>> deferred_;
    LinkOutGate linkOutGate_;
    int callbackDepth_ = 0;
    int tweensUpdating_ = 0;
    Run* previous_ = nullptr;
    bool ending_ = false;
    void releaseDeferred();
};

inline Run& run() { return Run::current(); }

// Marks a callback in progress for the current run (see Run::deferRelease).
class CallbackScope {
public:
    CallbackScope() : run_(Run::current()) { run_.enterCallback(); }
    ~CallbackScope() { run_.leaveCallback(); }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    Run& run_;
};

}  // namespace engine
