#pragma once
// The screen that shows the maker's privacy rules: a panel with a long text that the user drags up and
// down, a scroll thumb and a close button. The text comes from the consent server's privacy page, is cleaned
// of layout noise and cached (PrivacyTextCache), so that it shows offline; while there is none the screen
// says "Please connect to Internet to read our Privacy Rules" and fetches the page again, 240 frames apart,
// at most 5 times. The screen also owns the notice bar (PrivacyBottomBar) that EUzone may show.
//
// The privacy controller PrivacyPolicy is this screen too: it derives from it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Sprite.h"
#include "engine/net/HttpRequest.h"
#include "engine/text/TextField.h"
#include "game/privacy/PrivacyBottomBar.h"

namespace nimbleton {

class PrivacyTextScreen : public engine::Sprite {
public:
    static constexpr const char* TXT_PLEASE_CONNECT = "Please connect to Internet to read our Privacy Rules";
    static constexpr int MIN_TEXT_LEN = 3000;
    static constexpr const char* LINK_COLOR = "#FF9715";
    static constexpr const char* DIRECTORY = "privacyPolicyTarnwick";
    static constexpr int CALL_TRY_EVERY_SEC = 240;  // frames between two fetches of a missing page
    static constexpr int CALL_TRY_MAX = 5;
    static constexpr const char* PAGE = "privacy.mobile.html";
    static constexpr const char* NOTICE_BAR_QUERY = "cookie.privacy.php";
    // The thumb's travel: from the upper scroll limit to the lower one.
    static constexpr double THUMB_TOP = -260;
    static constexpr double THUMB_TRAVEL = 555;
    // Where a text's field starts, and the bottom line its end scrolls up to.
    static constexpr double TEXT_TOP = -340;
    static constexpr double TEXT_BOTTOM = 400;
    static constexpr int CLEAN_PASSES = 500;
    // A privacy page is cut to this size before it is cleaned (real pages hold a few tens of KB).
    static constexpr std::size_t MAX_PAGE_BYTES = 256 * 1024;

    PrivacyTextScreen();
    ~PrivacyTextScreen() override;

    // 1 shows the notice bar whatever the stored agreement and the server say.
    int DEBUG = 0;
    // Whether the notice bar may appear.
    bool show_EUbar = false;
    // The notice bar's height in design units (EUzone may replace it).
    double barHeight = 150;

    // The screen's art (McPolicy) and its parts.
    engine::MovieClipPtr art;
    engine::TextFieldPtr txt;
    engine::DisplayObjectPtr btnScroll;
    engine::DisplayObjectPtr btnClose;
    PrivacyBottomBarPtr bottomBar;

    // Shows the screen over everything on the container's screen.
    void show(const std::shared_ptr<engine::DisplayObjectContainer>& container);
    void hide();
    // Asks the consent server whether the notice bar is to be shown, and shows it on the root.
    void EUzone(const std::shared_ptr<engine::DisplayObjectContainer>& root, double newBarHeight = 0);
    void hideBar();
    // Stores that the notice was agreed to ("1" in "agree.ptx").
    void saveAgree();
    void disposeScrolling();
    void disposeLoading();

    // Shows a text: a page (clean) or the cached text; one that is missing or shorter than MIN_TEXT_LEN
    // characters shows the "Please connect" text instead, unless a text is on show already.
    void updText(const std::string& text, bool clean = true);
    // The page's clean-up: 500 passes over spaces, tabs and "<br />", then the part from "<body>" to
    // "</body>".
    static std::string cleanPage(std::string text);
    // Characters (code points) of a UTF-8 text.
    static std::size_t charCount(const std::string& text);

    // State, for the controller and tests.
    double Ys() const { return ys_; }
    double Ym() const { return ym_; }
    bool shown() const { return shown_; }
    bool dragging() const { return dragging_; }
    bool showsPleaseConnect() const;
    bool showsText() const { return hasText_; }
    int retriesMade() const { return retries_; }
    int retryCountdown() const { return countdown_; }
    bool loading() const { return loadingTick_.active(); }
    int pageRequests() const { return pageRequests_; }
    // The thumb's position for the field's current top.
    double thumbY() const;

protected:
    // Starts the text work: the retry watcher, the cached text and the page request. Needs the screen to be
    // owned by a shared pointer.
    void startTextWork();
    // The screen's host for EUzone's retry limit.
    std::weak_ptr<engine::DisplayObjectContainer> euRoot_;

private:
    void requestPage();
    void onPage(const std::string& body);
    void retryTick();
    void scrollTick();
    void onPress(engine::Event& e);
    void placeThumb();
    void onNoticeBarAnswer(const std::string& body);
    void buildFallbackArt();

    double ys_ = TEXT_TOP;
    double ym_ = 0;
    bool shown_ = false;
    bool dragging_ = false;
    double lastPointerY_ = 0;
    int countdown_ = CALL_TRY_EVERY_SEC;
    int retries_ = 0;
    int pageRequests_ = 0;
    bool hasText_ = false;
    engine::TextFormat artFormat_;
    engine::Subscription loadingTick_;
    // The handlers of a shown screen: its scroll tick, its presses and the releases on the stage.
    engine::Subscriptions scrolling_;
    std::weak_ptr<engine::DisplayObject> hostClip_;
    int hostFrame_ = 0;
    bool hasHost_ = false;
    engine::Subscription pageRequest_;
    engine::Subscription barRequest_;
};

}  // namespace nimbleton
