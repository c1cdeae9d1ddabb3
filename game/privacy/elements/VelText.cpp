#include "game/privacy/elements/VelText.h"

#include <algorithm>
#include <cmath>

#include "engine/text/Unicode.h"
#include "game/privacy/elements/VelButton.h"
#include "game/privacy/elements/VelPicture.h"

namespace nimbleton {

namespace {

constexpr const char* kDeviceSans = "_sans";

struct ParsedText {
    std::string shown;
    std::optional<VelText::Link> link;
};

// The link markup: the first "<a" starts the tag, the first ">" after it ends it, and the first
// "</a>" after that ends the link. The settings are sought anywhere in the value.
ParsedText parseLinkMarkup(const std::string& value) {
    ParsedText out;
    const auto s = value.find("<a");
    if (s == std::string::npos) {
        out.shown = value;
        return out;
    }
    const auto gt = value.find('>', s);
    if (gt == std::string::npos) {
        // A tag that never closes marks no link; the text shows as written.
        out.shown = value;
        return out;
    }
    const auto a = gt + 1;
    const auto f = value.find("</a>", a);
    // Without "</a>" the link runs to the end of the text.
    std::string linkText = value.substr(a, f == std::string::npos ? std::string::npos : f - a);
    out.shown =
        value.substr(0, s) + linkText + (f == std::string::npos ? std::string() : value.substr(f + 4));

    VelText::Link link;
    link.begin = static_cast<int>(engine::unicode::charIndexOfByte(out.shown, s));
    link.length = static_cast<int>(engine::unicode::charCount(linkText));
    if (auto p = value.find("color="); p != std::string::npos) {
        double d = textToNumber(value.substr(p + 6, 8));
        link.color = std::isfinite(d)
                         ? static_cast<std::uint32_t>(toInteger(ScriptValue::ofNumber(d))) & 0xFFFFFF
                         : 0u;
    }
    if (auto p = value.find("underline="); p != std::string::npos) {
        link.underline = p + 10 < value.size() && value[p + 10] == '1';
    }
    if (auto p = value.find("textSize="); p != std::string::npos) {
        auto b = p + 9, e = b;
        while (e < value.size() && (std::isdigit(static_cast<unsigned char>(value[e])) || value[e] == '.'))
            ++e;
        double d = textToNumber(value.substr(b, e - b));
        if (e > b && std::isfinite(d)) link.size = std::trunc(d);
    }
    if (auto p = value.find("onPress=["); p != std::string::npos) {
        auto b = p + 9;
        auto e = value.find(']', b);
        if (e != std::string::npos) link.commands = value.substr(b, e - b);
    }
    out.link = link;
    return out;
}

}  // namespace

VelText::VelText() {
    fmt_.bold = true;
    fmt_.font = kDeviceSans;
    tf = engine::TextField::create();
    tf->setSelectable(false);
    tf->mouseEnabled = false;
    tf->setMultiline(true);
    tf->setWordWrap(true);
    tf->setBoxSize(FIELD_WIDTH, FIELD_HEIGHT);
    addChild(tf);
    applyFormats();
}

void VelText::setText(const std::string& value) {
    if (!tf) return;
    value_ = value;
    auto parsed = parseLinkMarkup(value);
    link_ = parsed.link;
    tf->setText(parsed.shown);
    applyFormats();
}

double VelText::textSize() const { return fmt_.size.value_or(FIELD_TEXT_SIZE); }

void VelText::setTextSize(double size) {
    fmt_.size = size;
    applyFormats();
}

void VelText::setFont(const std::string& font) {
    fmt_.font = font;
    applyFormats();
}

void VelText::setAlign(const std::string& align) {
    if (auto a = engine::textAlignFromName(align)) {
        fmt_.align = *a;
    } else {
        fmt_.align.reset();
    }
    applyFormats();
}

void VelText::setColor(std::uint32_t rgb) {
    fmt_.color = rgb & 0xFFFFFF;
    applyFormats();
}

void VelText::setTextColor(std::uint32_t rgb) {
    fieldColor_ = rgb & 0xFFFFFF;
    if (tf) tf->setTextColor(fieldColor_);
}

void VelText::setFieldSize(double w, double h) {
    if (!tf) return;
    tf->setBoxSize(w, h);
    placeLinkArea();
}

void VelText::applyFormats() {
    if (!tf) return;
    // What the element's format leaves open comes from the field: its size and its colour.
    engine::TextFormat whole = fmt_;
    if (!whole.size) whole.size = FIELD_TEXT_SIZE;
    if (!whole.color) whole.color = fieldColor_;
    if (!whole.align) whole.align = engine::TextAlign::Left;
    tf->setDefaultTextFormat(whole);
    tf->setTextFormat(whole);
    // The link style goes over the element's format again after every change of it, so a size or a
    // colour that a script sets after the text keeps the link as it was written.
    if (link_ && link_->length > 0) {
        engine::TextFormat style;
        style.color = link_->color ? *link_->color : *whole.color;
        style.size = link_->size ? *link_->size : *whole.size;
        style.underline = link_->underline;
        tf->setTextFormat(style, link_->begin, link_->begin + link_->length);
    }
    placeLinkArea();
}

std::optional<engine::Rect> VelText::linkArea() const {
    if (!tf || !link_ || link_->length <= 0) return std::nullopt;
    const int b = link_->begin, n = link_->length;
    auto first = tf->getCharBoundaries(b);
    auto after = tf->getCharBoundaries(b + n);
    engine::Rect r;
    if (first && after && after->x > first->x && tf->getLineIndexOfChar(b) == tf->getLineIndexOfChar(b + n)) {
        r = {first->x, first->y, after->x - first->x, after->height};
    } else {
        // The link ends the text, ends its line or wraps: the boxes of its own characters.
        bool any = false;
        for (int i = b; i < b + n; ++i) {
            auto c = tf->getCharBoundaries(i);
            if (!c) continue;
            r = any ? r.united(*c) : *c;
            any = true;
        }
        if (!any) return std::nullopt;
    }
    r.x += tf->x;
    r.y += tf->y;
    return r;
}

void VelText::placeLinkArea() {
    const bool wanted = link_ && !link_->commands.empty();
    auto area = wanted ? linkArea() : std::nullopt;
    if (!area) {
        // A later text without link commands must not leave the old link's press area behind.
        if (btn && btn->parent() == this) removeChild(btn);
        return;
    }
    if (!btn) {
        btn = std::make_shared<VelButton>();
        btn->name = "btn";
        btn->setText("");
        btn->setLabelBox(2, 2);
        if (btn->bg) btn->bg->setDefPic("BmpBgDark");
    }
    btn->onPress = link_->commands;
    btn->scaleX = btn->scaleY = 1;
    btn->x = area->x;
    btn->y = area->y;
    btn->setWidth(area->width);
    btn->setHeight(area->height);
    btn->alpha = 0;
    addChild(btn);
}

void VelText::dispose() {
    if (disposed()) return;
    fmt_ = {};
    link_.reset();
    if (btn) {
        btn->dispose();
        btn->removeFromParent();
        btn.reset();
    }
    if (tf) {
        tf->removeFromParent();
        tf.reset();
    }
    VelEf::dispose();
}

const ScriptMembers<VelText>& VelText::scriptMembers() {
    // A size that is not a number leaves the field as it is (the set is still accepted).
    auto boxSide = [](bool width) {
        return [width](VelText& t, const ScriptValue& v) {
            const double d = asNumber(v);
            if (!std::isfinite(d) || !t.tf) return;
            width ? t.setFieldSize(d, t.tf->boxHeight()) : t.setFieldSize(t.tf->boxWidth(), d);
        };
    };
    static const ScriptMembers<VelText> members = {
        {"text", [](VelText& t, const ScriptValue& v) { t.setText(asText(v)); }, {}, {}},
        {"textSize",
         [](VelText& t, const ScriptValue& v) { t.setTextSize(asInt(v)); },
         [](const VelText& t) { return ScriptValue::ofInt(static_cast<std::int32_t>(t.textSize())); },
         {}},
        {"font", [](VelText& t, const ScriptValue& v) { t.setFont(asText(v)); }, {}, {}},
        {"align", [](VelText& t, const ScriptValue& v) { t.setAlign(asText(v)); }, {}, {}},
        {"color",
         [](VelText& t, const ScriptValue& v) { t.setColor(numberColorOf(v)); },
         [](const VelText& t) {
             return ScriptValue::ofText(numberToText(t.fmt_.color.value_or(t.fieldColor_)));
         },
         {}},
        {"textColor",
         [](VelText& t, const ScriptValue& v) { t.setTextColor(static_cast<std::uint32_t>(asInt(v))); },
         [](const VelText& t) {
             return ScriptValue::ofInt(static_cast<std::int32_t>(t.tf ? t.tf->textColor() : t.fieldColor_));
         },
         {}},
        {"width",
         boxSide(true),
         [](const VelText& t) { return ScriptValue::ofNumber(t.tf ? t.tf->boxWidth() : 0); },
         {}},
        {"height",
         boxSide(false),
         [](const VelText& t) { return ScriptValue::ofNumber(t.tf ? t.tf->boxHeight() : 0); },
         {}},
        objectMember<VelText>("tf", &VelText::tf),
        objectMember<VelText>("btn", &VelText::btn),
    };
    return members;
}

}  // namespace nimbleton
