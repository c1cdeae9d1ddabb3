#include "engine/store/SharedRecord.h"
#include "engine/core/Run.h"

namespace engine {

SharedRecord::SharedRecord(std::string name) : name_(std::move(name)) { reload(); }

SharedRecord::SharedRecord(std::string name, KeyValueStore& store) : name_(std::move(name)), store_(&store) {
    reload();
}

KeyValueStore& SharedRecord::store() { return store_ ? *store_ : run().store(); }

bool SharedRecord::flush() { return store().write(name_, data); }

bool SharedRecord::markChanged() { return store().markChanged(name_, data); }

void SharedRecord::reload() { data = store().read(name_); }

bool SharedRecord::clear() {
    data = nlohmann::json::object();
    return store().remove(name_);
}

}  // namespace engine
