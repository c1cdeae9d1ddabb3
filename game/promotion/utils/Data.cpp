/*
 * Keeps values as members of one JSON record: save() reads the whole record, changes one member
 * and writes it back, so the other members survive.
 */
#include "game/promotion/utils/Data.h"

#include "engine/core/Run.h"
#include "engine/store/KeyValueStore.h"

namespace nimbleton {

void Data::save(const std::string& name, const nlohmann::json& value) {
    auto& store = engine::run().store();
    nlohmann::json members = store.read(RECORD);
    members[name] = value;
    store.write(RECORD, members);
}

nlohmann::json Data::load(const std::string& name) {
    nlohmann::json members = engine::run().store().read(RECORD);
    auto it = members.find(name);
    // A member saved as null looks the same as a missing one.
    return it == members.end() ? nlohmann::json() : *it;
}

void Data::clear() { engine::run().store().remove(RECORD); }

}  // namespace nimbleton
