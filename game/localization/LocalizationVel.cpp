/*
 * Keeps a list of languages with one current index, and writes texts into fields at a size that
 * fits. changeLanguage stores the choice, parses that language's file into the inherited map,
 * redoes the remembered fields and then calls changeLangEvent. locText turns a key into a text in
 * the wanted case and hands it to writeInArea, which tries smaller and smaller sizes while
 * lineCount breaks the lines. Two lists of weak field records, one by key and one for given texts,
 * hold the values of a first call, which redraws use in place of their own arguments.
 */
#include "game/localization/LocalizationVel.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/DeviceInfo.h"
#include "engine/events/Event.h"
#include "engine/store/KeyValueStore.h"
#include "engine/text/Unicode.h"

namespace nimbleton {

using engine::TextField;
using engine::TextFormat;

namespace {

constexpr int kWidthMargin = 0;
// Above kMaxLines, so a limit of 1 to 999 fails the first test and writeInArea measures at least
// one size.
constexpr int kStartLines = 10000;
constexpr int kMaxLines = 999;
constexpr int kDefaultStartSize = 30;
constexpr int kScheduleCount = 999999999;

double fontSizeOf(const TextField& f) {
    TextFormat fmt = f.getTextFormat();
    if (fmt.size) return *fmt.size;
    return f.defaultTextFormat().size.value_or(12);
}

// The text in the field with every character in the format.
void put(TextField& f, const std::string& text, const TextFormat& fmt) {
    TextFormat d = f.defaultTextFormat();
    d.merge(fmt);
    f.setDefaultTextFormat(d);
    f.setText(text);
}

// A size below one point is no size: the shrink loop may count past it, the font does not follow.
TextFormat sized(TextFormat fmt, int size) {
    // From a start of 31, the hundredth try counts down to -69 while the font stays at 1.
    fmt.size = std::max(1, size);
    return fmt;
}

// The field's overall horizontal scale over its overall vertical scale (its own and its parents').
double scaleRatio(const engine::DisplayObject& o) {
    double sx = 1, sy = 1;
    for (const engine::DisplayObject* p = &o; p; p = p->parent()) {
        sx *= p->scaleX;
        sy *= p->scaleY;
    }
    return sy != 0 ? sx / sy : 1;
}

// Compares addresses. A record whose field is gone gives null here, so callers rule out a null
// field first. The result points into the vector and is void once an element is added or removed.
template <class Entry>
Entry* findEntry(std::vector<Entry>& list, const TextField* field) {
    for (Entry& e : list) {
        if (e.field.lock().get() == field) return &e;
    }
    return nullptr;
}

}  // namespace

LocalizationVel::LocalizationVel(int /*flagColumnNum*/, const std::string& /*alignment*/) {
    engine::log(std::string("[LocalizationVel v") + VERSION + "]");
    sizeAdditions_ = {{"SV", -2}, {"FR", -1}, {"PL", -1}};
}

LocalizationVel::~LocalizationVel() = default;

void LocalizationVel::addLanguage(std::string_view file, const std::string& iconLabel,
                                  const std::string& shortCode, const std::string& longName) {
    // Growing the list can move its elements: a pointer from currentLanguage() is void after this,
    // while the index current_ stays right.
    languages_.emplace_back(decodeFile(file), iconLabel, shortCode, longName);
}

const LocLanguage* LocalizationVel::currentLanguage() const {
    return current_ >= 0 ? &languages_[static_cast<size_t>(current_)] : nullptr;
}

int LocalizationVel::sizeAddition(const std::string& shortCode) const {
    auto it = sizeAdditions_.find(shortCode);
    return it == sizeAdditions_.end() ? 0 : it->second;
}

std::string LocalizationVel::caseLocale(const LocLanguage& lang) {
    // The icon labels are language codes with an optional region ("es_ar"), except Brazil's "br",
    // which as a language code would be Breton.
    if (lang.iconLabel == "br") return "pt_BR";
    return lang.iconLabel;
}

void LocalizationVel::loadCookiesOrUseOSlangOrSetDefault() {
    if (languages_.empty()) return;
    std::string code;
    nlohmann::json record = engine::run().store().read(STORE_RECORD);
    // find gives end() for a record that is not an object, so such a record leads on to the device
    // language.
    auto stored = record.find(STORE_FIELD);
    if (stored != record.end() && stored->is_string()) code = stored->get<std::string>();
    if (code.empty()) code = engine::run().device().language();
    // "en-US" becomes "en" and then "EN"; a stored code goes through the same cut.
    std::u32string letters = engine::unicode::decodeUtf8(code);
    if (letters.size() > 2) letters.resize(2);
    code = engine::unicode::toUpper(engine::unicode::encodeUtf8(letters));
    size_t chosen = 0;
    for (size_t i = languages_.size(); i-- > 0;) {
        if (languages_[i].short_ == code) {
            chosen = i;
            break;
        }
    }
    // This also stores the chosen code, so the device language decides only until a choice has
    // been stored.
    changeLanguage(chosen);
}

void LocalizationVel::changeLanguage(size_t index) {
    if (index >= languages_.size()) return;
    // The index and the map must both be new before the redraw: applyCase and the size addition
    // read current_, getTxt reads the map.
    current_ = static_cast<int>(index);
    const LocLanguage& lang = languages_[index];
    nlohmann::json record = engine::run().store().read(STORE_RECORD);
    if (!record.is_object()) record = nlohmann::json::object();
    record[STORE_FIELD] = lang.short_;
    engine::run().store().write(STORE_RECORD, record);
    parseAndFillDic(lang.strFile);
    redrawTextFieldsText();
    // A copy: the callback may set another one.
    if (auto event = changeLangEvent) event();
}

// For "more GAMES now", CASE_UP_FIRST gives "More GAMES now" and CASE_UP_FIRST_ALL gives "More
// GAMES Now": the letters after a word's first stay as they are. An unknown case name returns the
// text unchanged.
std::string LocalizationVel::applyCase(const std::string& text, const std::string& toCase) const {
    const std::string locale = current_ >= 0 ? caseLocale(languages_[static_cast<size_t>(current_)]) : "";
    if (toCase == CASE_UP) return engine::unicode::toUpper(text, locale);
    if (toCase == CASE_LOW) return engine::unicode::toLower(text, locale);
    const bool all = toCase == CASE_UP_FIRST_ALL;
    if (!all && toCase != CASE_UP_FIRST) return text;
    // A word begins at the start and after each space; the first cluster of a word is upper-cased.
    std::string out;
    bool wordStart = true, first = true;
    size_t prev = 0;
    for (size_t end : engine::unicode::graphemeEnds(text)) {
        std::string cluster = text.substr(prev, end - prev);
        prev = end;
        if (cluster == " ") {
            wordStart = true;
            out += cluster;
            continue;
        }
        if (wordStart && (all || first)) cluster = engine::unicode::toUpper(cluster, locale);
        wordStart = false;
        first = false;
        out += cluster;
    }
    return out;
}

void LocalizationVel::lcTxt(const engine::TextFieldPtr& field, const std::string& key, int maxLine,
                            const std::string& toCase) {
    locText(field, key, maxLine, true, toCase, true);
}

void LocalizationVel::locText(const engine::TextFieldPtr& field, const std::string& keyArg, int maxLineArg,
                              bool setY, const std::string& toCaseArg, bool toCenterArg) {
    if (current_ < 0 || !field) return;
    TextField& f = *field;
    std::string key = keyArg, toCase = toCaseArg;
    int maxLine = maxLineArg;
    bool toCenter = toCenterArg;
    // writeInArea adds one more and lowers the size before it measures: a field at 20 passes 21,
    // starts at 22 and is first measured at 21.
    int startSize = static_cast<int>(fontSizeOf(f)) + 1;
    Localized* entry = findEntry(localized_, &f);
    if (!entry) {
        Localized fresh;
        fresh.field = field;
        localized_.push_back(std::move(fresh));
        entry = &localized_.back();
    } else {
        setY = false;  // the parameters of the first call stay
    }
    int centreY = 0;
    if (setY) {
        // Saved once, because centring moves f.y and a middle taken again on a redo would drift.
        // The cast drops the fraction: 22.5 becomes 22.
        centreY = static_cast<int>(f.y + f.height() / 2);
        maxLine = std::clamp(maxLine, 1, kMaxLines);
        *entry = {field, true, key, centreY, maxLine, toCase, startSize, toCenter};
    } else if (entry->saved) {
        key = entry->key;
        centreY = entry->centreY;
        maxLine = entry->maxLine;
        toCase = entry->toCase;
        startSize = entry->startSize;
        toCenter = entry->toCenter;
    } else {
        // A first call without setY keeps its arguments too (with a centre of 0): a redo would
        // otherwise ask for no key and show "!!!!!!" in the field.
        *entry = {field, true, key, 0, std::clamp(maxLine, 1, kMaxLines), toCase, startSize, toCenter};
    }
    std::string text = getTxt(key);
    if (text.empty()) text = "!!!" + key + "!!!";
    text = applyCase(text, toCase);
    // Centring is left to the next line, and fromLoc keeps the field from being added to the
    // fitted list. A field already in that list is fitted with the limits saved there.
    writeInArea(field, text, maxLine, startSize, false, false, true);
    if (toCenter) f.y = -2 + centreY - (f.textHeight() * scaleRatio(f) / 2);
}

void LocalizationVel::writeInArea(const engine::TextFieldPtr& field, const std::string& text, int maxLine,
                                  int size, bool toCenter, bool setY, bool fromLoc) {
    if (!field) return;
    TextField& f = *field;
    TextFormat fmt = f.getTextFormat();
    fmt.bold = true;
    const int w = static_cast<int>(f.width()), h = static_cast<int>(f.height());
    double centreY = f.y + f.height() / 2;
    Fitted* entry = findEntry(fitted_, &f);
    bool first = false;
    if (!entry && !fromLoc) {
        Fitted fresh;
        fresh.field = field;
        fitted_.push_back(std::move(fresh));
        entry = &fitted_.back();
        first = true;
    } else {
        setY = false;
    }
    int start = size == -1 ? static_cast<int>(fontSizeOf(f)) + 1 : size + 1;
    const int rememberedStart = start;
    // A redo starts from the saved size, not from the present font, which may already be shrunk:
    // from there a shorter text could never grow back.
    if (!setY && entry && entry->saved) {
        centreY = entry->centreY;
        maxLine = entry->maxLine;
        start = entry->startSize;
        toCenter = entry->toCenter;
    }
    // rememberedStart holds the value from before this step, so a redo arrives at the same default
    // again.
    if (start < 0) start = kDefaultStartSize;
    const double s = scaleRatio(f);
    // Rounded to whole hundredths, so that a ratio such as 0.7999999 still counts as 80.
    const long ratio = std::lround(s * 100);
    widthFactor_ = ratio == 75 || ratio == 80 ? 1.1 : 1;

    int lines = kStartLines, tries = 0;
    int current = start;
    // Lines, height and width must all fit at the same size: a box 30 high takes a text height of
    // up to 25.
    while (lines > maxLine || f.textHeight() + 5 > h || f.textWidth() * widthFactor_ + 5 > w) {
        if (++tries > MAX_TRIES) {
            put(f, text, sized(fmt, current));  // the given text, without the breaks of the last try
            break;
        }
        --current;
        // The line count puts the given text in again at this size, then breaks it.
        lines = lineCount(f, sized(fmt, current), text);
    }
    const std::string fitted = f.text();
    const std::string code = current_ >= 0 ? languages_[static_cast<size_t>(current_)].short_ : "";
    // Added after the fit and not measured again: a text that fitted at 24 is set at 22 in "SV".
    // An addition above zero could push a text out of its box.
    put(f, fitted, sized(fmt, current + sizeAddition(code)));
    // A first call without setY is saved as well: a redo (0 lines, size -1) would otherwise try 100
    // sizes and leave the text at the smallest.
    if ((setY || first) && entry) {
        *entry = {field, true, fitted, centreY, std::clamp(maxLine, 1, kMaxLines), rememberedStart, toCenter};
    }
    if (toCenter) f.y = -2 + centreY - (f.textHeight() * s / 2);
}

// With characters of equal width and a field that holds 7, "more games" grows to "more gam", is
// too wide, and the space at 4 becomes a break; the rest fits, which gives 2 lines. A text too
// wide for one line is put in again for each cluster at each size tried, so long texts are costly.
int LocalizationVel::lineCount(TextField& f, const TextFormat& format, const std::string& text) const {
    f.setText("");
    const int limit = static_cast<int>(f.width());
    put(f, text, format);
    int lines = 1;
    if (static_cast<int>(f.textWidth() * widthFactor_) + kWidthMargin <= limit) return lines;
    // Rebuilt one grapheme cluster at a time, so a break never falls inside a cluster or a UTF-8
    // sequence.
    std::string partial;
    size_t prev = 0;
    bool changed = false;
    for (size_t end : engine::unicode::graphemeEnds(text)) {
        const size_t clusterStart = partial.size();
        partial.append(text, prev, end - prev);
        prev = end;
        put(f, partial, format);
        changed = false;
        if (static_cast<int>(f.textWidth() * widthFactor_) > limit) {
            ++lines;
            size_t space = partial.rfind(' ');
            if (space != std::string::npos) {
                partial[space] = '\n';
            } else {
                // A word wider than the field: its last cluster gives way, and the size must shrink.
                partial.replace(clusterStart, std::string::npos, "\n");
                // Lifts the count above kMaxLines, so no limit up to 999 accepts this size. The
                // dropped cluster is missing from this try only, as the next one starts from the
                // given text.
                lines += 1000;
            }
            changed = true;
        }
    }
    // Until this, the field shows the partial text from before the last break.
    if (changed) put(f, partial, format);
    return lines;
}

void LocalizationVel::redrawTextFieldsText() {
    // Runs backwards, so that erasing an entry does not move those still to be visited.
    for (size_t i = localized_.size(); i-- > 0;) {
        if (i >= localized_.size()) continue;  // a redo may have dropped entries meanwhile
        engine::TextFieldPtr field = localized_[i].field.lock();
        if (!field) {
            localized_.erase(localized_.begin() + static_cast<long>(i));
            continue;
        }
        locText(field, "", 0, false);
    }
    // Comes after the localized fields, so that a field in both lists is fitted again with its new
    // text.
    redrawAreas();
}

void LocalizationVel::redrawAreas() {
    for (size_t i = fitted_.size(); i-- > 0;) {
        if (i >= fitted_.size()) continue;
        engine::TextFieldPtr field = fitted_[i].field.lock();
        if (!field) {
            fitted_.erase(fitted_.begin() + static_cast<long>(i));
            continue;
        }
        writeInArea(field, field->text(), 0, -1);
    }
}

void LocalizationVel::removeTextFieldFromRedrawList(const engine::TextFieldPtr& field) {
    // Records of fields that are gone leave too. If a removed field is fitted again, that counts
    // as a first call and saves new values.
    std::erase_if(fitted_, [&](const Fitted& e) {
        auto f = e.field.lock();
        return !f || f == field;
    });
}

void LocalizationVel::redrawEveryNseconds(double n, int fps) {
    schedule_["RedrawEveryNSec"] = {0, static_cast<int>(n * fps), kScheduleCount};
}

void LocalizationVel::mcToBtn(const std::shared_ptr<engine::MovieClip>& clip) {
    if (!clip) return;
    std::erase_if(buttons_, [](const HoverButton& b) { return b.clip.expired(); });
    for (const HoverButton& b : buttons_) {
        if (b.clip.lock() == clip) return;  // already carries the mark
    }
    clip->buttonMode = true;
    clip->useHandCursor = true;
    clip->mouseChildren = false;
    HoverButton b;
    b.clip = clip;
    // The listeners capture a weak pointer: a strong one would keep the clip alive for as long as
    // they exist.
    std::weak_ptr<engine::MovieClip> weak = clip;
    b.listeners += clip->listen(engine::MouseEvent::MOUSE_OVER, [weak](engine::Event&) {
        if (auto c = weak.lock()) c->gotoAndStop(2);
    });
    b.listeners += clip->listen(engine::MouseEvent::MOUSE_OUT, [weak](engine::Event&) {
        if (auto c = weak.lock()) c->gotoAndStop(1);
    });
    buttons_.push_back(std::move(b));
}

}  // namespace nimbleton
