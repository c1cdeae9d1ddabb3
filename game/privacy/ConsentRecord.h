#pragma once
// The consent of this run as one typed value, and the one class that keeps it.
//
// Reading (ads, promotion, anything outside the consent package):
//
//     const Consent c = ConsentRecord::current().value();
//     if (c.settled && c.child) ...            // child-directed ads
//
// Following changes: keep the handle as a member; dropping it ends the subscription.
//
//     engine::Subscription consent_ = ConsentRecord::current().onChange([this](const Consent& c) { ... });
//
// The event runs after a settling of the consent gate and whenever a value of the typed consent changes
// afterwards; `value()` already answers with the new value inside it. The record belongs to the run
// (engine::run().state<ConsentRecord>()), so two runs never see each other's consent.
//
// Inside the consent package the record also holds what the popup scripts work on: the typed value
// table of the scripts ("level" of the store record "velEU") and the stored script
// ("defaultSettingsData"). Only this class reads and writes that store record.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Subscription.h"
#include "game/privacy/ScriptValue.h"
#include "game/privacy/ValueTable.h"

namespace nimbleton {

// The consent as the rest of the game reads it.
struct Consent {
    std::optional<int> age;              // int_age
    std::optional<std::string> country;  // str_country
    bool child = false;                  // int_coppa set and not 0: child-directed ads
    bool euChild = false;                // int_coppa_eu set and not 0: under the age of consent
    std::string contentRating;           // str_content_rating, "" when unset
    bool personalisedAds = true;         // int_iba read 1 at the last settling (true before the first)
    bool settled = false;                // the gate has settled at least once in this run

    bool operator==(const Consent&) const = default;
};

class ConsentRecord {
public:
    static constexpr const char* RECORD_NAME = "velEU";

    // The record of the current run.
    static ConsentRecord& current();

    Consent value() const;
    engine::Subscription onChange(std::function<void(const Consent&)> fn);

    // ---- for the consent package -------------------------------------------------------------------
    ConsentRecord();
    ~ConsentRecord();
    ConsentRecord(ConsentRecord&&) = default;
    ConsentRecord& operator=(ConsentRecord&&) = default;

    // The scripts' values and the stored script, as read from the store (load) or set since.
    ValueTable& table() { return table_; }
    const ValueTable& table() const { return table_; }
    ScriptValue get(const std::string& name) const { return table_.getVal(name); }
    void set(const std::string& name, const ScriptValue& v) { table_.setVal(name, v); }
    void setRaw(const std::string& name, const ScriptValue& v) { table_.setRaw(name, v); }
    const std::optional<std::string>& storedScript() const { return storedScript_; }

    // Empties table and stored script (what waits to be written is written first).
    void reset();
    // Replaces table and stored script by what the store holds.
    void load();
    // The table is to be written ("save", the end of the popups, the report's completion). Inside a
    // batch (one run of script commands: a parse, a press, one frame's pass) the saves only mark the
    // record, and it is written once when the batch ends, so a script that saves in a loop costs one
    // write per frame.
    void save();
    void saveScript(const std::string& text);
    // Writes what is waiting now.
    void flush();
    std::uint64_t diskWrites() const { return diskWrites_; }
    // False: the record stays in memory (a tool that runs scripts without a store).
    bool persistent = true;

    class Batch {
    public:
        explicit Batch(ConsentRecord& r) : r_(r) { ++r_.batchDepth_; }
        ~Batch() {
            if (--r_.batchDepth_ == 0) r_.flush();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ConsentRecord& r_;
    };

    // A settling of the gate: first the advertising-personalisation flag of this settling (readers of
    // the gate's event see it), then, once the gate's event is over, settled and the change event.
    void setPersonalisedAds(bool on) { personalisedAds_ = on; }
    void markSettled();
    // A new gate in this run: nothing settled yet.
    void restartGate();
    // Announces the typed value when it differs from the last one announced.
    void announce();

private:
    void writeNow();

    ValueTable table_;
    std::optional<std::string> storedScript_;
    bool personalisedAds_ = true;
    bool settled_ = false;
    bool levelDirty_ = false;
    bool scriptDirty_ = false;
    int batchDepth_ = 0;
    std::uint64_t diskWrites_ = 0;
    std::optional<Consent> announced_;
    struct Listener {
        std::uint64_t id;
        std::function<void(const Consent&)> fn;
    };
    // Shared with the handles, which may outlive the run.
    std::shared_ptr<std::vector<Listener>> listeners_ = std::make_shared<std::vector<Listener>>();
    std::uint64_t nextId_ = 1;
};

}  // namespace nimbleton
