#include "game/privacy/PrivacyTextScreen.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/library/Library.h"
#include "engine/net/HttpClient.h"
#include "engine/text/Unicode.h"
#include "engine/time/Clock.h"
#include "game/privacy/PrivacyTextCache.h"
#include "game/privacy/ScriptValue.h"
#include "game/settings/Settings.h"

namespace nimbleton {
namespace {

constexpr std::uint32_t kLinkColor = 0xFF9715;
constexpr double kMessageHeight = 100;
constexpr double kMessageSize = 35;
constexpr double kLoadingHeight = 15000;
constexpr std::size_t kMaxNoticeBarAnswer = 64 * 1024;

engine::Stage* stageOf(const std::shared_ptr<engine::DisplayObjectContainer>& container) {
    if (container && container->stage()) return container->stage();
    if (auto* app = engine::App::current()) return &app->stage();
    return nullptr;
}

std::string textOf(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Whether an object is the given one or lies inside it.
bool isInside(const engine::DisplayObject* o, const engine::DisplayObject* container) {
    for (; o; o = o->parent()) {
        if (o == container) return true;
    }
    return false;
}

}  // namespace

PrivacyTextScreen::PrivacyTextScreen() {
    name = "PrivacyPolicy";
    auto& lib = engine::run().library();
    if (lib.hasSymbol("McPolicy")) art = lib.createAs<engine::MovieClip>("McPolicy");
    if (art) {
        addChild(art);
        txt = art->child<engine::TextField>("txt");
        btnScroll = art->getChildByName("btnScroll");
        btnClose = art->getChildByName("btnClose");
    }
    if (!txt || !btnScroll || !btnClose) {
        engine::log(
            "[PrivacyPolicy] no complete symbol \"McPolicy\" (txt, btnScroll, btnClose) in the clip "
            "library; a plain screen is drawn");
        buildFallbackArt();
    }
    // The text takes the pointer, so its links can be pressed (a field of the library takes none).
    if (txt) txt->mouseEnabled = true;
    // Art drawn over the text (its frame) must not take the pointer from the text's links: it goes into
    // a holder that neither it nor its contents take the pointer in, so presses pass to the text.
    if (art && txt) {
        const auto parts = art->children();
        bool aboveText = false;
        for (const auto& c : parts) {
            if (c == txt) {
                aboveText = true;
                continue;
            }
            if (!aboveText || c == btnScroll || c == btnClose) continue;
            auto holder = std::make_shared<engine::Sprite>();
            holder->mouseEnabled = false;
            holder->mouseChildren = false;
            art->addChildAt(holder, art->getChildIndex(c.get()));
            holder->addChild(c);
        }
    }
    // The page's line ends are layout, not breaks: runs of white space show as one space, as in a browser.
    txt->setCondenseWhite(true);
    txt->setSelectable(false);
    ys_ = txt->y;
    artFormat_ = txt->defaultTextFormat();

    bottomBar = std::make_shared<PrivacyBottomBar>();
    bottomBar->okayFun = [this] {
        saveAgree();
        hideBar();
    };
    bottomBar->showPrivacyFun = [this](const std::shared_ptr<engine::DisplayObjectContainer>& c) { show(c); };
}

PrivacyTextScreen::~PrivacyTextScreen() {
    if (bottomBar) {
        bottomBar->okayFun = nullptr;
        bottomBar->showPrivacyFun = nullptr;
        bottomBar->removeFromParent();
    }
}

void PrivacyTextScreen::buildFallbackArt() {
    if (art) art->removeFromParent();
    art = std::make_shared<engine::MovieClip>();
    art->graphics.beginFill(0xFFF8EC);
    art->graphics.drawRect(-640, -384, 1280, 768);
    art->graphics.endFill();
    addChild(art);
    txt = engine::TextField::create();
    txt->name = "txt";
    txt->x = -580;
    txt->y = TEXT_TOP;
    txt->setBoxSize(1000, 680);
    txt->setWordWrap(true);
    txt->setMultiline(true);
    txt->setDefaultTextFormat(engine::TextFormat("NotoSans", 28, 0x3B2A20));
    art->addChild(txt);
    auto thumb = std::make_shared<engine::Sprite>();
    thumb->name = "btnScroll";
    thumb->x = 515;
    thumb->graphics.beginFill(0xFFB84D);
    thumb->graphics.drawRoundRect(-28, -36, 56, 72, 28);
    thumb->graphics.endFill();
    art->addChild(thumb);
    btnScroll = thumb;
    auto close = std::make_shared<engine::Sprite>();
    close->name = "btnClose";
    close->x = 508;
    close->y = -330;
    close->graphics.beginFill(0xFF5A5F);
    close->graphics.drawCircle(0, 0, 50);
    close->graphics.endFill();
    art->addChild(close);
    btnClose = close;
}

void PrivacyTextScreen::startTextWork() {
    loadingTick_ = engine::run().clock().tick([this] { retryTick(); });
    auto cached = PrivacyTextCache::readPolicy();
    updText(cached.value_or(std::string()), false);
    requestPage();
}

std::size_t PrivacyTextScreen::charCount(const std::string& text) { return engine::unicode::charCount(text); }

bool PrivacyTextScreen::showsPleaseConnect() const { return txt->text() == TXT_PLEASE_CONNECT; }

void PrivacyTextScreen::requestPage() {
    // One fetch at a time: a retry replaces a fetch that is still under way.
    pageRequest_.reset();
    ++pageRequests_;
    const std::string url = Settings::consentServer() + PAGE;
    engine::HttpRequestOptions options;
    options.owner = weak_from_this();
    pageRequest_ = engine::HttpRequest::hold(engine::run().http().get(
        url, [this](const engine::HttpResponse& r) { onPage(r.body); },
        [this, url](const engine::HttpFailure& f) {
            pageRequest_.release();
            engine::log("[errorPrivacyLoad]:" + url + " " + f.reason);
        },
        options));
}

void PrivacyTextScreen::onPage(const std::string& body) {
    pageRequest_.release();
    disposeLoading();
    updText(body, true);
}

void PrivacyTextScreen::retryTick() {
    if (hasHost_) {
        auto host = hostClip_.lock();
        auto* clip = dynamic_cast<engine::MovieClip*>(host.get());
        if (!host || (clip && clip->currentFrame() != hostFrame_)) {
            disposeLoading();
            return;
        }
    }
    if (!showsPleaseConnect() || retries_ >= CALL_TRY_MAX) return;
    if (--countdown_ > 0) return;
    countdown_ = CALL_TRY_EVERY_SEC;
    ++retries_;
    requestPage();
    // The last retry's answer is still taken when it comes; nothing is left for the watcher to do.
    if (retries_ >= CALL_TRY_MAX) disposeLoading();
}

void PrivacyTextScreen::disposeLoading() { loadingTick_.reset(); }

std::string PrivacyTextScreen::cleanPage(std::string text) {
    if (text.size() > MAX_PAGE_BYTES) {
        engine::log("[PrivacyPolicy] the privacy page of " + std::to_string(text.size()) +
                    " bytes is cut to " + std::to_string(MAX_PAGE_BYTES));
        text.resize(MAX_PAGE_BYTES);
    }
    // Each pass takes the first occurrence of each mark out. No occurrence lies before a mark's cursor;
    // a cut can make a new one only across the place of the cut, so the cursors go back at most that far,
    // and every search goes on from where the last one ended instead of from the start.
    struct Mark {
        const char* what;
        std::size_t cut;  // characters taken out at an occurrence
        std::size_t from = 0;
    };
    Mark marks[] = {{"  ", 2}, {"\t", 1}, {"<br /><br />", 6}, {"<br />", 6}};
    for (int pass = 0; pass < CLEAN_PASSES; ++pass) {
        bool changed = false;
        for (auto& m : marks) {
            const auto at = text.find(m.what, m.from);
            if (at == std::string::npos) {
                m.from = text.size();
                continue;
            }
            text.erase(at, m.cut);
            changed = true;
            for (auto& o : marks) {
                const std::size_t olen = std::char_traits<char>::length(o.what);
                const std::size_t back = at + 1 > olen ? at + 1 - olen : 0;
                if (o.from > at) o.from = o.from >= at + m.cut ? o.from - m.cut : at;
                o.from = std::min(o.from, back);
            }
        }
        // A pass that changed nothing leaves nothing for the next one.
        if (!changed) break;
    }
    std::size_t begin = text.find("<body>");
    if (begin == std::string::npos) begin = 0;
    std::size_t end = text.find("</body>", begin);
    end = end == std::string::npos ? text.size() : end + 7;
    return text.substr(begin, end - begin);
}

void PrivacyTextScreen::updText(const std::string& text, bool clean) {
    if (charCount(text) < static_cast<std::size_t>(MIN_TEXT_LEN)) {
        if (hasText_) {
            // A short or empty page must not take the place of a real text already on show.
            engine::log("[PrivacyPolicy] a privacy text of " + std::to_string(charCount(text)) +
                        " characters counts as missing; the text on show stays");
            return;
        }
        txt->setBoxSize(txt->boxWidth(), kMessageHeight);
        engine::TextFormat message = artFormat_;
        message.size = kMessageSize;
        message.align = engine::TextAlign::Center;
        txt->setDefaultTextFormat(message);
        txt->setText(TXT_PLEASE_CONNECT);
        txt->y = ym_;
        placeThumb();
        return;
    }
    txt->y = TEXT_TOP;
    placeThumb();
    txt->setBoxSize(txt->boxWidth(), kLoadingHeight);

    txt->setDefaultTextFormat(artFormat_);
    engine::TextFormat linkStyle;
    linkStyle.bold = true;
    linkStyle.color = kLinkColor;
    txt->setLinkFormat(linkStyle);
    txt->setHtmlText(clean ? cleanPage(text) : text);
    hasText_ = true;
    PrivacyTextCache::writePolicy(txt->htmlText());

    txt->setBoxSize(txt->boxWidth(), txt->textHeight() + 100);
    ym_ = TEXT_BOTTOM - txt->boxHeight();
}

double PrivacyTextScreen::thumbY() const {
    if (ym_ == ys_) return THUMB_TOP;
    return THUMB_TOP + THUMB_TRAVEL * (txt->y - ys_) / (ym_ - ys_);
}

void PrivacyTextScreen::placeThumb() { btnScroll->y = thumbY(); }

void PrivacyTextScreen::show(const std::shared_ptr<engine::DisplayObjectContainer>& container) {
    engine::Stage* stage = stageOf(container);
    if (!stage) {
        engine::log("[PrivacyPolicy] show: there is no screen to show the privacy text on");
        return;
    }
    stage->addChild(self());
    x = stage->stageWidth() / 2;
    y = stage->stageHeight() / 2;
    scaleX = scaleY = stage->stageHeight() / engine::Stage::DESIGN_HEIGHT;
    if (shown_) return;
    shown_ = true;
    scrolling_ += engine::run().clock().tick([this] { scrollTick(); });
    scrolling_ += listen(engine::MouseEvent::MOUSE_DOWN, [this](engine::Event& e) { onPress(e); });
    // The release may come anywhere on the screen, also off the panel.
    scrolling_ += stage->listen(engine::MouseEvent::MOUSE_UP, [this](engine::Event&) { dragging_ = false; });
}

void PrivacyTextScreen::disposeScrolling() {
    if (!shown_) return;
    shown_ = false;
    dragging_ = false;
    scrolling_.clear();
}

void PrivacyTextScreen::hide() {
    if (!shown_) return;
    // The screen may be held by nothing but its parent: a removal inside a callback is released after it.
    disposeScrolling();
    removeFromParent();
}

void PrivacyTextScreen::onPress(engine::Event& e) {
    e.stopPropagation();
    if (auto* st = stage()) lastPointerY_ = st->mouseY;
    auto* target = dynamic_cast<engine::DisplayObject*>(e.target);
    if (isInside(target, btnClose.get())) {
        hide();
        return;
    }
    dragging_ = true;
}

void PrivacyTextScreen::scrollTick() {
    if (!dragging_) return;
    auto* st = stage();
    if (!st) return;
    const double pointerY = st->mouseY;
    const double moved = scaleY != 0 ? (pointerY - lastPointerY_) / scaleY : 0;
    lastPointerY_ = pointerY;
    txt->y = std::clamp(txt->y + moved, std::min(ym_, ys_), std::max(ym_, ys_));
    placeThumb();
}

void PrivacyTextScreen::EUzone(const std::shared_ptr<engine::DisplayObjectContainer>& root,
                               double newBarHeight) {
    euRoot_ = root;
    show_EUbar = true;
    if (newBarHeight != 0) barHeight = newBarHeight;
    hostClip_ = root;
    hasHost_ = true;
    auto* clip = dynamic_cast<engine::MovieClip*>(root.get());
    hostFrame_ = clip ? clip->currentFrame() : 0;

    barRequest_.reset();
    const std::string url = Settings::consentServer() + NOTICE_BAR_QUERY;
    engine::HttpRequestOptions options;
    options.owner = weak_from_this();
    // The answer is a small JSON object; anything much larger is no answer.
    options.maxBytes = kMaxNoticeBarAnswer;
    barRequest_ = engine::HttpRequest::hold(engine::run().http().get(
        url,
        [this](const engine::HttpResponse& r) {
            barRequest_.release();
            onNoticeBarAnswer(r.body);
        },
        [this, url](const engine::HttpFailure& f) {
            barRequest_.release();
            engine::log("[errorPrivacyEUzone]:" + url + " " + f.reason);
        },
        options));
}

void PrivacyTextScreen::onNoticeBarAnswer(const std::string& body) {
    if (DEBUG == 0) {
        auto agree = PrivacyTextCache::readAgree();
        const double agreed = agree ? textToNumber(*agree) : std::nan("");
        if (!std::isnan(agreed) && agreed != 0) return;
    }
    auto answer = nlohmann::json::parse(body, nullptr, false);
    if (!answer.is_object()) {
        engine::log("[PrivacyPolicy] the notice-bar answer is not a JSON object; no bar is shown");
        return;
    }
    // The bar shows unless the answer says "ans": false.
    auto ans = answer.find("ans");
    const bool refused = ans != answer.end() && ans->is_boolean() && !ans->get<bool>();
    if (refused && DEBUG == 0) return;
    auto root = euRoot_.lock();
    if (!show_EUbar || !root) return;
    std::string okay = textOf(answer, "okay_button_msg");
    bottomBar->show(root, barHeight, textOf(answer, "text_msg"), textOf(answer, "learn_more_msg"),
                    textOf(answer, "learn_more_link"), okay.empty() ? "Okay" : okay);
}

void PrivacyTextScreen::hideBar() {
    show_EUbar = false;
    if (bottomBar) bottomBar->removeFromParent();
}

void PrivacyTextScreen::saveAgree() {
    if (!PrivacyTextCache::writeAgree("1"))
        engine::log("[PrivacyPolicy] saveAgree: \"agree.ptx\" was not written");
}

}  // namespace nimbleton
