#pragma once
// A record of the key-value store held in memory: members are loaded when it is made, changed in `data`,
// and written back whole: at once by flush(), or with the frame's other saves by markChanged().
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "engine/core/Run.h"
#include "engine/store/KeyValueStore.h"

namespace engine {

class SharedRecord {
public:
    // A record of the app's store (run().store(), looked up at each use).
    explicit SharedRecord(std::string name);
    // A record of the given store, which must outlive this object.
    SharedRecord(std::string name, KeyValueStore& store);
    ~SharedRecord();
    SharedRecord(SharedRecord&&) noexcept;
    SharedRecord(const SharedRecord&) = delete;
    SharedRecord& operator=(const SharedRecord&) = delete;

private:
    std::unique_ptr<nlohmann::json> members_;

public:
    // The members; always an object after construction and reload(). (Code that reads or changes them
    // includes <nlohmann/json.hpp>.)
    nlohmann::json& data;

    // Writes `data` as the whole record; true once it is on disk.
    bool flush();
    // Hands `data` to the store as the record's new members; the store writes it at the end of the frame
    // (KeyValueStore::flushChanges), so saving many times in one frame costs one disk write. False when
    // the store refuses the members (with a log line).
    bool markChanged();
    // Drops unsaved changes and loads the record again.
    void reload();
    // Empties `data` and the stored record.
    bool clear();

    const std::string& name() const { return name_; }

private:
    KeyValueStore& store();

    std::string name_;
    KeyValueStore* store_ = nullptr;
};

}  // namespace engine
