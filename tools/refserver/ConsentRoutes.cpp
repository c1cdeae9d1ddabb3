// The consent server's routes: the popup script, the consent report, the privacy page and the notice-bar
// query, all GETs under the consent base path.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>

#include "tools/refserver/ServerState.h"

namespace refserver {
namespace {

// An empty file gives an empty string; only a file that cannot be opened gives none, which the
// callers turn into a fallback or a 500.
std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An application id names a file of the data folder, so only a plain file name is taken.
bool isSafeAppId(const std::string& id) {
    // The first character must be a letter or digit and no slash is allowed, so ".." or "a/b"
    // never becomes part of a path. The length is 1 to 128.
    static const std::regex safe("[A-Za-z0-9][A-Za-z0-9._-]{0,127}");
    return std::regex_match(id, safe);
}

// The first pair of the name wins. A missing name and an empty value both give "", so use
// hasName() where the two must be told apart.
std::string valueOf(const Pairs& pairs, const std::string& name) {
    for (const auto& [n, v] : pairs) {
        if (n == name) return v;
    }
    return {};
}

bool hasName(const Pairs& pairs, const std::string& name) {
    return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == name; });
}

void answerScript(ServerState& state, const Pairs& pairs, httplib::Response& res) {
    const std::filesystem::path dir = state.options.dataDir / "scripts";
    std::string id = valueOf(pairs, "application_id");
    std::optional<std::string> script;
    // Id "com.example.game" reads scripts/com.example.game.txt. A refused id, a missing one and
    // one without a file all fall through to default.txt, so the 500 comes only when that cannot
    // be read either.
    if (isSafeAppId(id)) script = readFile(dir / (id + ".txt"));
    if (!script) script = readFile(dir / "default.txt");
    if (!script) {
        res.status = 500;
        res.set_content("no script", "text/plain");
        return;
    }
    res.set_content(*script, "text/plain; charset=utf-8");
}

void answerNoticeBar(ServerState& state, httplib::Response& res) {
    auto text = readFile(state.options.dataDir / "cookie.privacy.json");
    // Parsing without exceptions turns malformed text into a discarded value; that and the null of
    // an unreadable file both fail the is_object() test below.
    nlohmann::json answer = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!answer.is_object()) {
        res.status = 500;
        res.set_content("no notice-bar answer", "text/plain");
        return;
    }
    {
        // A test may call setNoticeBarShown() from its own thread while this runs on a server
        // thread. When no override is set, the file's "ans" stays.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.noticeBarShown) answer["ans"] = *state.noticeBarShown;
    }
    // A link given relative to the consent base is made whole with this server's address.
    std::string link = answer.value("learn_more_link", std::string());
    // rfind with position 0 matches only at the start of the link. A missing link counts as
    // relative and becomes the bare consent base; "privacy.mobile.html" becomes that base followed
    // by the file name.
    if (link.rfind("http://", 0) != 0 && link.rfind("https://", 0) != 0) {
        answer["learn_more_link"] =
            "http://127.0.0.1:" + std::to_string(state.port) + state.options.consentBase + link;
    }
    res.set_content(answer.dump(), "application/json");
}

}  // namespace

// The handlers keep a reference to the state, so it must outlive the server. The base is escaped
// because the library reads route patterns as regular expressions.
void addConsentRoutes(httplib::Server& server, ServerState& state) {
    const std::string base = regexEscape(state.options.consentBase);

    server.Get(base + R"(consent\.php)", [&state](const httplib::Request& req, httplib::Response& res) {
        std::size_t q = req.target.find('?');
        Pairs pairs = ServerState::splitPairs(q == std::string::npos ? "" : req.target.substr(q + 1), false);
        // One address serves two purposes: a query naming application_id, even with an empty
        // value, asks for the script; any other query is a report.
        if (hasName(pairs, "application_id")) {
            state.serve("consent.php:script", req, res,
                        [&](httplib::Response& r) { answerScript(state, pairs, r); });
        } else {
            // The answer is fixed because the content of a report matters only in its record,
            // which RefServer::consentReports() reads back.
            state.serve("consent.php:report", req, res,
                        [](httplib::Response& r) { r.set_content("OK", "text/plain"); });
        }
    });

    server.Get(base + R"(privacy\.mobile\.html)",
               [&state](const httplib::Request& req, httplib::Response& res) {
                   state.serve("privacy.mobile.html", req, res, [&](httplib::Response& r) {
                       auto page = readFile(state.options.dataDir / "privacy.mobile.html");
                       if (!page) {
                           r.status = 500;
                           r.set_content("no privacy page", "text/plain");
                           return;
                       }
                       r.set_content(*page, "text/html; charset=utf-8");
                   });
               });

    server.Get(base + R"(cookie\.privacy\.php)", [&state](const httplib::Request& req,
                                                          httplib::Response& res) {
        state.serve("cookie.privacy.php", req, res, [&](httplib::Response& r) { answerNoticeBar(state, r); });
    });
}

}  // namespace refserver
