/*
 * Keeps the run's consent: builds the typed value from the script table, loads and writes the
 * store record, and tells listeners of changes. Changing the table writes nothing by itself; save
 * and saveScript mark what is dirty, and flush writes it at once or when the outermost batch ends.
 * Listeners hear nothing before markSettled; from then on announce sends a value only if it
 * differs from the last one sent.
 */
#include "game/privacy/ConsentRecord.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/store/SharedRecord.h"

namespace nimbleton {

namespace {

const char* const kLogPrefix = "\t!!!\t[CtrlEU]:";

bool setAndNotZero(const ScriptValue& v) { return !v.isNull() && toNumber(v) != 0; }

}  // namespace

ConsentRecord& ConsentRecord::current() { return engine::run().state<ConsentRecord>(); }

ConsentRecord::ConsentRecord() = default;
ConsentRecord::~ConsentRecord() { flush(); }

Consent ConsentRecord::value() const {
    Consent c;
    if (auto age = get("int_age"); !age.isNull()) c.age = toInteger(age);
    if (auto country = get("str_country"); !country.isNull()) c.country = toText(country);
    c.child = setAndNotZero(get("int_coppa"));
    c.euChild = setAndNotZero(get("int_coppa_eu"));
    c.contentRating = toText(get("str_content_rating")).value_or("");
    c.personalisedAds = personalisedAds_;
    c.settled = settled_;
    return c;
}

engine::Subscription ConsentRecord::onChange(std::function<void(const Consent&)> fn) {
    const std::uint64_t id = nextId_++;
    listeners_->push_back({id, std::move(fn)});
    // The handle holds the list weakly and finds its entry by id, since erasing shifts positions;
    // once the list is gone, ending the subscription does nothing.
    return engine::Subscription([weak = std::weak_ptr<std::vector<Listener>>(listeners_), id] {
        auto list = weak.lock();
        if (!list) return;
        for (auto it = list->begin(); it != list->end(); ++it) {
            if (it->id == id) {
                list->erase(it);
                return;
            }
        }
    });
}

void ConsentRecord::load() {
    engine::SharedRecord record(RECORD_NAME);
    const auto& d = record.data;
    if (d.contains("defaultSettingsData")) {
        const auto& s = d["defaultSettingsData"];
        if (s.is_string()) {
            if (!s.get<std::string>().empty()) storedScript_ = s.get<std::string>();
        } else {
            engine::log(std::string(kLogPrefix) +
                        "record 'defaultSettingsData' is not a text; the built-in script is kept");
        }
    }
    if (d.contains("level")) table_.loadJson(d["level"]);
}

void ConsentRecord::reset() {
    // Must come first: what still waits would otherwise be written as an empty table and an empty
    // script.
    flush();
    table_.clear();
    storedScript_.reset();
}

void ConsentRecord::save() {
    levelDirty_ = true;
    if (batchDepth_ == 0) flush();
}

void ConsentRecord::saveScript(const std::string& text) {
    storedScript_ = text;
    scriptDirty_ = true;
    if (batchDepth_ == 0) flush();
}

void ConsentRecord::flush() {
    if (levelDirty_ || scriptDirty_) writeNow();
}

void ConsentRecord::writeNow() {
    if (!levelDirty_ && !scriptDirty_) return;
    if (!persistent) {
        levelDirty_ = scriptDirty_ = false;
        return;
    }
    // Read-modify-write of the whole record, so a field that is not written stays as it was stored.
    engine::SharedRecord record(RECORD_NAME);
    if (levelDirty_) record.data["level"] = table_.toJson();
    if (scriptDirty_) record.data["defaultSettingsData"] = storedScript_.value_or("");
    levelDirty_ = scriptDirty_ = false;
    ++diskWrites_;
    if (!record.flush())
        engine::log(std::string(kLogPrefix) + "the record '" + RECORD_NAME + "' was not written");
}

void ConsentRecord::markSettled() {
    settled_ = true;
    announce();
}

void ConsentRecord::restartGate() {
    personalisedAds_ = true;
    settled_ = false;
    // Forgetting the last announced value makes the next settling send its event even when the
    // consent is the same.
    announced_.reset();
}

void ConsentRecord::announce() {
    if (!settled_) return;
    const Consent now = value();
    if (announced_ && *announced_ == now) return;
    // Stored before the calls, so a listener that calls announce again with an unchanged value
    // returns at the check above instead of recursing.
    announced_ = now;
    // A snapshot: a listener may drop its own handle or another one.
    auto snapshot = *listeners_;
    // Held weakly: when a listener ends the record, the lock fails before the next one and the
    // round stops.
    std::weak_ptr<std::vector<Listener>> weak = listeners_;
    for (const auto& l : snapshot) {
        auto list = weak.lock();
        if (!list) return;
        // The live list decides: a listener dropped earlier in this round is skipped, and one
        // added meanwhile is not called in it.
        bool still = false;
        for (const auto& x : *list) still = still || x.id == l.id;
        if (still && l.fn) l.fn(now);
    }
}

}  // namespace nimbleton
