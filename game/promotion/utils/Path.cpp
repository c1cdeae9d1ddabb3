#include "game/promotion/utils/Path.h"

#include "engine/net/AddressPolicy.h"
#include "game/privacy/ConsentReport.h"
#include "game/settings/Settings.h"

namespace nimbleton {

std::string Path::server() {
    std::string s = Settings::promoServer();
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

std::string Path::url() { return server() + "/index.php?r="; }

std::string Path::icon(const std::string& id) { return server() + "/images/uploads/" + id; }

std::string Path::value(std::string_view text) { return encodeReportText(text); }

bool Path::carriesPersonalData() { return carriesPersonalData(server()); }

bool Path::carriesPersonalData(const std::string& address) {
    // The engine's one rule for personal data on the wire, without the build's plain-http allowance.
    return !engine::AddressPolicy::refusal(address, false).has_value();
}

}  // namespace nimbleton
