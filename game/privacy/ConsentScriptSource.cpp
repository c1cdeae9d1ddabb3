#include "game/privacy/ConsentScriptSource.h"

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/net/HttpClient.h"
#include "engine/time/Clock.h"
#include "game/privacy/PopupScript.h"

namespace nimbleton {

namespace {
// A popup script of the consent server is a few tens of kilobytes; a larger answer is no script.
constexpr std::size_t kMaxScriptBytes = 512 * 1024;
}  // namespace

bool ConsentScriptSource::isPopupScript(const std::string& text) {
    if (text.empty() || text.size() > kMaxScriptBytes) return false;
    std::size_t quotes = 0;
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') return false;
        quotes += c == '\'';
    }
    // A page (a Wi-Fi login, an error page of a proxy) is no script.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || text[first] == '<') return false;
    // Every value closed: an answer cut inside a value ends with one open.
    if (quotes % 2 != 0) return false;
    const std::string_view all(text);
    const auto cut = all.find("popup_group");
    if (cut != std::string_view::npos) {
        // The group the head names, closed and with a popup in it: an answer cut inside it lost its "}".
        auto blocks = parseObj(all.substr(cut));
        return !blocks.empty() && !parseObj(blocks.front().second).empty();
    }
    // A head alone: named parameters, and nothing after the last value but white space.
    const auto last = text.find_last_not_of(" \t\r\n");
    if (text[last] != '\'') return false;
    for (const auto& [name, value] : parsePrm(all)) {
        if (!name.empty()) return true;
    }
    return false;
}

void ConsentScriptSource::start(bool decisionStored, const std::string& url) {
    stop();
    received_.clear();
    counter_ = 0;
    if (decisionStored) {
        if (outcomes_.stored) outcomes_.stored();
        return;
    }
    engine::HttpRequestOptions options;
    options.maxBytes = kMaxScriptBytes;
    request_ = engine::HttpRequest::hold(engine::run().http().get(
        url, [this](const engine::HttpResponse& r) { onAnswer(r.body); },
        [this, url](const engine::HttpFailure& f) { onFailure(url + " (" + f.reason + ")"); }, options));
    wait_ = engine::run().clock().tick([this] { waitTick(); });
}

void ConsentScriptSource::stop() {
    request_.reset();
    wait_.reset();
}

void ConsentScriptSource::onAnswer(const std::string& body) {
    request_.release();
    // Once a script is taken (the fallback after the wait), a late answer must not run over it.
    if (scriptTaken()) return;
    // A login page of a Wi-Fi, garbage or a cut answer is no script: it counts as a failed request.
    if (!isPopupScript(body)) {
        engine::log("\t!!!!\tERROR [PrivacyPolice] loadPopupData: the answer (" +
                    std::to_string(body.size()) +
                    " bytes) is not a popup script: " + engine::printableForLog(body, 60));
        onFailure("the answer is not a popup script");
        return;
    }
    if (outcomes_.server) outcomes_.server(body);
}

void ConsentScriptSource::onFailure(const std::string& request) {
    request_.release();
    engine::log("\t!!!!\tERROR [PrivacyPolice] loadPopupData: " + engine::printableForLog(request, 200));
    if (outcomes_.fallback) outcomes_.fallback();
    // The next tick passes the limit: the fallback runs once more and the wait ends.
    counter_ = POPUP_REQUST_DELAY;
    if (outcomes_.failed) outcomes_.failed();
}

void ConsentScriptSource::waitTick() {
    bool end = scriptTaken();
    ++counter_;
    if (counter_ > POPUP_REQUST_DELAY) {
        request_.reset();
        if (outcomes_.fallback) outcomes_.fallback();
        end = true;
    }
    if (end) wait_.reset();
}

}  // namespace nimbleton
