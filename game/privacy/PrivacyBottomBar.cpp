/*
 * Shows a message with a link word and a confirm button along the bottom of the screen, and hands
 * presses to callbacks. The constructor takes the parts from the library's art or draws plain
 * ones. Showing the bar first puts it on the stage and scales it, then lays it out by height: the
 * button is sized, the text is shrunk until it fits and rebuilt as HTML, and a transparent press
 * area is laid over the link word. Fitting measures through the text field itself, so it changes
 * the field's text, format and position.
 */
#include "game/privacy/PrivacyBottomBar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/display/Stage.h"
#include "engine/library/Library.h"
#include "engine/net/HttpClient.h"
#include "engine/text/HtmlText.h"
#include "engine/text/TextEvent.h"
#include "engine/text/Unicode.h"

namespace nimbleton {
namespace {

constexpr int kMaxFitSteps = 100;
constexpr double kMinFitSize = 1;

engine::Stage* stageOf(const std::shared_ptr<engine::DisplayObjectContainer>& container) {
    if (container && container->stage()) return container->stage();
    if (auto* app = engine::App::current()) return &app->stage();
    return nullptr;
}

// The art when the clip library lacks the bar's symbol: the same parts, plainly drawn.
engine::MovieClipPtr fallbackArt() {
    auto mc = std::make_shared<engine::MovieClip>();
    auto bg = std::make_shared<engine::Sprite>();
    // The names given here and below are the ones the constructor looks parts up by.
    bg->name = "bg";
    bg->graphics.beginFill(0x3B2A20, 0.92);
    // Drawn around x = 0, because show places the bar's origin at the middle of the stage.
    bg->graphics.drawRect(-640, 0, 1280, 100);
    bg->graphics.endFill();
    mc->addChild(bg);
    auto txt = engine::TextField::create();
    txt->name = "txt";
    txt->x = -610;
    txt->setBoxSize(860, 150);
    txt->setDefaultTextFormat(engine::TextFormat("NotoSans", 36, 0xFFFFFF, true));
    txt->setSelectable(false);
    mc->addChild(txt);
    auto link = std::make_shared<engine::Sprite>();
    link->name = "link";
    link->graphics.beginFill(0xFFFFFF);
    link->graphics.drawRect(0, 0, 100, 40);
    link->graphics.endFill();
    mc->addChild(link);
    auto ok = std::make_shared<engine::MovieClip>();
    ok->name = "btnOk";
    ok->x = 470;
    ok->graphics.beginFill(0xFFB84D);
    ok->graphics.drawRoundRect(-90, -38, 180, 76, 30);
    ok->graphics.endFill();
    auto labelClip = std::make_shared<engine::MovieClip>();
    labelClip->name = "txt";
    labelClip->x = -86;
    labelClip->y = -32;
    auto label = engine::TextField::create();
    label->name = "txt";
    label->setBoxSize(172, 64);
    label->setDefaultTextFormat(engine::TextFormat("NotoSans", 28, 0x3B2A20, true));
    label->setSelectable(false);
    labelClip->addChild(label);
    ok->addChild(labelClip);
    mc->addChild(ok);
    return mc;
}

// Sets both the default format and that of the present characters, since countLines replaces the
// text again and again after this call.
void applySize(engine::TextField& tf, double size) {
    auto def = tf.defaultTextFormat();
    def.size = size;
    tf.setDefaultTextFormat(def);
    engine::TextFormat f;
    f.size = size;
    tf.setTextFormat(f);
}

}  // namespace

PrivacyBottomBar::PrivacyBottomBar() {
    name = "PrivacyBottomBar";
    auto& lib = engine::run().library();
    if (lib.hasSymbol("McPrivacyBottomBar")) art = lib.createAs<engine::MovieClip>("McPrivacyBottomBar");
    if (!art) {
        engine::log(
            "[PrivacyBottomBar] no symbol \"McPrivacyBottomBar\" in the clip library; a plain bar is drawn");
        art = fallbackArt();
    }
    addChild(art);
    bg = art->getChildByName("bg");
    txt = art->child<engine::TextField>("txt");
    link = art->getChildByName("link");
    btnOk = art->getChildByName("btnOk");
    if (auto okBox = std::dynamic_pointer_cast<engine::DisplayObjectContainer>(btnOk)) {
        if (auto labelClip = okBox->child<engine::DisplayObjectContainer>("txt")) {
            btnOkLabel = labelClip->child<engine::TextField>("txt");
        }
    }
    if (!bg || !txt || !link || !btnOk || !btnOkLabel) {
        // A symbol without its parts would leave the bar without text or buttons: the plain bar is used.
        engine::log(
            "[PrivacyBottomBar] \"McPrivacyBottomBar\" lacks bg, txt, link or btnOk.txt.txt; a plain bar is "
            "drawn");
        art->removeFromParent();
        art = fallbackArt();
        addChild(art);
        bg = art->getChildByName("bg");
        txt = art->child<engine::TextField>("txt");
        link = art->getChildByName("link");
        btnOk = art->getChildByName("btnOk");
        btnOkLabel =
            std::static_pointer_cast<engine::DisplayObjectContainer>(
                std::static_pointer_cast<engine::DisplayObjectContainer>(btnOk)->getChildByName("txt"))
                ->child<engine::TextField>("txt");
    }

    // The word is drawn by txt; this shape only takes presses, so it is made transparent, while
    // its visible flag is left to placeLinkArea.
    link->alpha = 0;
    listeners_ += link->listen(engine::MouseEvent::MOUSE_DOWN, [this](engine::Event&) { learnMoreClick(); });
    listeners_ += txt->listen(engine::TextEvent::LINK, [this](engine::Event& e) { onLinkEvent(e); });
    listeners_ += btnOk->listen(engine::MouseEvent::MOUSE_DOWN, [this](engine::Event&) { okayClick(); });
}

PrivacyBottomBar::~PrivacyBottomBar() = default;

// An empty message or link word keeps the one from before, while the link address is replaced even
// when there is no stage. The screen height and scale must be set before setBarHeight, which
// places the bar with them.
void PrivacyBottomBar::show(const std::shared_ptr<engine::DisplayObjectContainer>& container, double height,
                            const std::string& newMessage, const std::string& newLearnMore,
                            const std::string& newLearnMoreLink, const std::string& btnOkText) {
    learnMoreLink = newLearnMoreLink;
    engine::Stage* stage = stageOf(container);
    if (!stage) {
        engine::log("[PrivacyBottomBar] show: there is no screen to show the bar on");
        return;
    }
    screenHeight = stage->stageHeight();
    stage->addChild(self());
    x = stage->stageWidth() / 2;
    scaleX = scaleY = screenHeight / engine::Stage::DESIGN_HEIGHT;
    y = screenHeight - barHeight * scaleY;
    if (!newMessage.empty()) message = newMessage;
    if (!newLearnMore.empty()) learnMore = newLearnMore;
    setBarHeight(height);
    fitText(*btnOkLabel, btnOkText, 1, 28);
}

void PrivacyBottomBar::setBarHeight(double h) {
    barHeight = h;
    bg->setHeight(h);
    btnOk->y = h / 2;
    btnOk->scaleX = btnOk->scaleY = 1.5;
    if (btnOk->height() > h) {
        double k = (h + 10) / btnOk->height();
        btnOk->scaleX *= k;
        btnOk->scaleY *= k;
    }

    txt->setBoxSize(txt->boxWidth(), h);
    double size = fitText(*txt, message + " " + learnMore, 3, 48);
    // The fitted text may have taken the space before the link word as its line break; that break stays,
    // so the word is not pushed back onto the line that it did not fit.
    std::u32string fitted = engine::unicode::decodeUtf8(txt->text());
    const std::u32string word = engine::unicode::decodeUtf8(learnMore);
    // Counted in code points, not bytes. Fitting swaps characters one for one, so the length
    // holds: "We use data More" has 16, the word 4, and cut = 16 - 4 - 1 = 11 is the place of the
    // space or break before the word.
    const std::size_t cut = fitted.size() >= word.size() + 1 ? fitted.size() - word.size() - 1 : 0;
    std::string separator = " ";
    if (cut < fitted.size() && engine::unicode::isLineBreak(fitted[cut])) separator = "\n";
    std::string html = engine::escapeHtml(engine::unicode::encodeUtf8(fitted.substr(0, cut))) + separator +
                       "<a href=\"event:" + LINK_EVENT + "\">" + engine::escapeHtml(learnMore) + "</a>";
    txt->setHtmlText(html);
    engine::TextFormat all;
    all.size = size;
    txt->setTextFormat(all);
    const int total = txt->length();
    const int wordChars = static_cast<int>(word.size());
    engine::TextFormat linkFmt;
    linkFmt.color = linkColor;
    linkFmt.bold = true;
    txt->setTextFormat(linkFmt, std::max(0, total - wordChars), total);
    placeLinkArea(std::max(0, total - wordChars), wordChars);

    if (screenHeight > 0) {
        y = screenHeight - h * scaleY;
        // The button's y and height are in the bar's units, hence the scale. With a bar of 100 and
        // a button of 110 the bottom lies at 50 + 55 = 105, and the button moves up by 5.
        const double okBottom = y + (btnOk->y + btnOk->height() / 2) * scaleY;
        if (okBottom > screenHeight) btnOk->y -= (okBottom - screenHeight) / scaleY;
    }
}

// Needs the text in its final format and place, because it reads character bounds and adds the
// field's own position. With no characters or no bounds the area is hidden, so it does not stay at
// an old place.
void PrivacyBottomBar::placeLinkArea(int firstChar, int chars) {
    auto first = txt->getCharBoundaries(firstChar);
    if (!first || chars <= 0) {
        link->visible = false;
        return;
    }
    link->visible = true;
    link->x = first->left() + txt->x;
    link->y = first->top() + txt->y + 5;
    // The area covers the whole word, so a finger anywhere on it counts.
    double right = first->right();
    for (int i = firstChar + 1; i < firstChar + chars; ++i) {
        if (auto b = txt->getCharBoundaries(i)) right = std::max(right, b->right());
    }
    if (right - first->left() > 0) link->setWidth(right - first->left());
    if (first->height > 0) link->setHeight(first->height);
}

void PrivacyBottomBar::onLinkEvent(engine::Event& e) {
    auto* te = dynamic_cast<engine::TextEvent*>(&e);
    if (te && te->text == LINK_EVENT) learnMoreClick();
}

void PrivacyBottomBar::learnMoreClick() {
    // The controller's handler may take the bar off the screen; the dispatch keeps it until it returns.
    if (showPrivacyFun) {
        auto* p = parent();
        std::shared_ptr<engine::DisplayObjectContainer> screen;
        if (p) screen = std::static_pointer_cast<engine::DisplayObjectContainer>(p->self());
        showPrivacyFun(screen);
    }
    // Read after the callback, so a link changed there is the one requested; the copy keeps the
    // logged address the same if the link changes while the request runs.
    const std::string url = learnMoreLink;
    engine::HttpRequestOptions options;
    options.owner = weak_from_this();
    learnMoreRequest_ = engine::HttpRequest::hold(engine::run().http().get(
        url, [url](const engine::HttpResponse&) { engine::log("[LEAR_MORE_CLICK]:" + url); },
        [url](const engine::HttpFailure& f) {
            engine::log("[errorLEAR_MORE_CLICK]:" + url + " " + f.reason);
        },
        options));
}

void PrivacyBottomBar::okayClick() {
    if (okayFun) okayFun();
}

// Compares horizontal with vertical scale in whole percent: 0.752 rounds to 75 and widens the
// measured text by a tenth, 0.76 does not. A zero or undefined vertical scale gives 1.
double PrivacyBottomBar::widthFactorOf(const engine::TextField& tf) {
    const engine::Matrix m = tf.concatenatedMatrix();
    const double sy = m.scaleYLen();
    if (!(sy > 0)) return 1;
    const long ratio = std::lround(m.scaleXLen() / sy * 100);
    return ratio == 75 || ratio == 80 ? 1.1 : 1;
}

// Wraps the text in the field itself and returns the line count. Characters are added one at a
// time; when the width passes the box, the last space becomes a line break, so the unfinished word
// moves down. If eight characters fit, "one two six" overflows at "s" and ends as "one two" and
// "six", 2 lines.
int PrivacyBottomBar::countLines(engine::TextField& tf, double widthFactor) {
    int lines = 1;
    if (tf.textWidth() * widthFactor + WIDTH_MARGIN <= tf.boxWidth()) return lines;
    const std::u32string source = engine::unicode::decodeUtf8(tf.text());
    std::u32string built;
    for (char32_t c : source) {
        built.push_back(c);
        tf.setText(engine::unicode::encodeUtf8(built));
        if (tf.textWidth() * widthFactor + WIDTH_MARGIN <= tf.boxWidth()) continue;
        ++lines;
        auto space = built.rfind(U' ');
        if (space != std::u32string::npos) {
            built[space] = U'\n';
        } else {
            built.back() = U'\n';
            // With no space left to break at, the text cannot be wrapped by words; the large count
            // makes fitText reject this size.
            lines += 1000;
        }
        tf.setText(engine::unicode::encodeUtf8(built));
    }
    return lines;
}

// Tries sizes downward in steps of one and returns the first that fits in lines, height and width,
// leaving the field bold, wrapped and centred. The smallest size is taken even if the text still
// does not fit.
double PrivacyBottomBar::fitText(engine::TextField& tf, const std::string& text, int maxLines,
                                 std::optional<double> startSize) {
    auto def = tf.defaultTextFormat();
    def.bold = true;
    tf.setDefaultTextFormat(def);
    engine::TextFormat bold;
    bold.bold = true;
    tf.setTextFormat(bold);

    // One is added because the loop subtracts before it tries: a start of 48 is tried at 48 first.
    double size = startSize ? *startSize + 1 : tf.getTextFormat().size.value_or(0) + 1;
    if (size < 0) size = 30;
    const double factor = widthFactorOf(tf);
    for (int i = 0; i < kMaxFitSteps; ++i) {
        // The unwrapped text is put back each time, since countLines leaves its breaks for the
        // former size in the field.
        tf.setText(text);
        // Sizes below one unit cannot be drawn; the smallest one ends the search.
        size = std::max(kMinFitSize, size - 1);
        applySize(tf, size);
        const int lines = countLines(tf, factor);
        if (lines <= maxLines && tf.textHeight() + 5 <= tf.boxHeight() &&
            tf.textWidth() * factor + 5 <= tf.boxWidth()) {
            break;
        }
        if (size <= kMinFitSize) break;
    }
    const engine::Matrix m = tf.concatenatedMatrix();
    const double ratio = m.scaleYLen() > 0 ? m.scaleXLen() / m.scaleYLen() : 1;
    // Done after the loop, when the text height is final: box 100, text 60 and ratio 1 give -2 +
    // 50 - 30 = 18.
    tf.y = -2 + tf.boxHeight() / 2 - tf.textHeight() * ratio / 2;
    return size;
}

}  // namespace nimbleton
