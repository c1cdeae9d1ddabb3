#pragma once
// A record of the key-value store held in memory: members are loaded when it is made, changed in `data`,
// and written back whole by flush().
#include <nlohmann/json.hpp>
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

    // The members; always an object after construction and reload().
    nlohmann::json data;

    // Writes `data` as the whole record; true once it is on disk.
    bool flush();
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
