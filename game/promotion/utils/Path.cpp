#include "game/promotion/utils/Path.h"

#include <algorithm>
#include <cctype>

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
    std::string a = address;
    std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (a.rfind("https://", 0) == 0) return true;
    if (a.rfind("http://", 0) != 0) return false;
    std::string host = a.substr(7);
    host = host.substr(0, host.find_first_of("/?#"));
    if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    if (!host.empty() && host.front() == '[') {
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

}  // namespace nimbleton
