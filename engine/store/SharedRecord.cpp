/*
 * Loads one record whole into a heap-held JSON value and hands it back whole to the store, which
 * is looked up again for each operation.
 */
#include "engine/store/SharedRecord.h"

#include <nlohmann/json.hpp>

#include "engine/core/Run.h"

namespace engine {

SharedRecord::SharedRecord(std::string name)
    : members_(std::make_unique<nlohmann::json>()), data(*members_), name_(std::move(name)) {
    reload();
}

SharedRecord::SharedRecord(std::string name, KeyValueStore& store)
    : members_(std::make_unique<nlohmann::json>()), data(*members_), name_(std::move(name)), store_(&store) {
    reload();
}

// Defined here, where the JSON type is complete; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
SharedRecord::~SharedRecord() = default;

// The members stay where they are; only their owner changes.
SharedRecord::SharedRecord(SharedRecord&& other) noexcept
    : members_(std::move(other.members_)),
      data(*members_),
      name_(std::move(other.name_)),
      store_(other.store_) {}

KeyValueStore& SharedRecord::store() { return store_ ? *store_ : run().store(); }

bool SharedRecord::flush() { return store().write(name_, data); }

bool SharedRecord::markChanged() { return store().markChanged(name_, data); }

// The assignment replaces the value that `data` refers to, so references to `data` itself stay
// good.
void SharedRecord::reload() { data = store().read(name_); }

bool SharedRecord::clear() {
    data = nlohmann::json::object();
    return store().remove(name_);
}

}  // namespace engine
