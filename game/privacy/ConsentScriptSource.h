#pragma once
// Where a start's popup script comes from: the stored script when an earlier run stored the decision
// (int_agree 1); otherwise the consent server's answer, taken when it arrives within POPUP_REQUST_DELAY
// frames and is a popup script; otherwise, on a failure or after the wait, the bundled fallback script.
// The first script taken is the start's: an answer after it is ignored.
#include <functional>
#include <string>

#include "engine/core/Subscription.h"

namespace nimbleton {

class ConsentScriptSource {
public:
    static constexpr int POPUP_REQUST_DELAY = 150;

    // What the controller does with each outcome.
    struct Outcomes {
        std::function<void()> stored;                    // run the stored script
        std::function<void(const std::string&)> server;  // the server's script arrived
        std::function<void()> fallback;                  // run the bundled script
        std::function<void()> failed;                    // after the fallback of a failed request
    };

    explicit ConsentScriptSource(Outcomes outcomes) : outcomes_(std::move(outcomes)) {}

    // Starts a start: the stored script at once, or the request and the wait.
    void start(bool decisionStored, const std::string& requestUrl);
    // Ends the request and the wait (a second start, the end of the run).
    void stop();

    // What makes an answer a popup script: a text of at most 512 KB with no control byte but line ends
    // and tabs, that does not begin with "<" (a page), whose values are all closed, and that either holds
    // the group it names ("popup_group", its block closed, with at least one popup) or, without a group,
    // is a head of named parameters that ends with its last value.
    static bool isPopupScript(const std::string& text);

    // The script taken at this start (server's, stored or fallback); empty while none is.
    const std::string& receivedScript() const { return received_; }
    void take(const std::string& script) { received_ = script; }
    bool scriptTaken() const { return !received_.empty(); }
    bool waiting() const { return wait_.active(); }
    int waitCounter() const { return counter_; }
    bool requestPending() const { return request_.active(); }

    void waitTick();

private:
    void onAnswer(const std::string& body);
    void onFailure(const std::string& request);

    Outcomes outcomes_;
    std::string received_;
    int counter_ = 0;
    engine::Subscription request_;
    engine::Subscription wait_;
};

}  // namespace nimbleton
