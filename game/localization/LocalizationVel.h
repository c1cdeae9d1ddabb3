#pragma once
// A language manager for on-screen text fields (version 1.73): a list of languages, the start
// language (the stored choice, else the device language, else the first language), the choice kept
// in the key-value store, and texts put into fields so that they fit.
//
// Fitting (writeInArea, and locText for a text by key): every fitted text is bold; the font shrinks
// one point at a time from a start size until the text fits the field's box (its height, and its
// width times the width factor, each with 5 units to spare) within a maximum number of lines, for at
// most 100 tries; lines break at spaces. A text that cannot fit in 100 tries keeps the last size
// tried, without line breaks. The language's size addition is applied to the size that fitted
// ("SV" -2, "FR" -1, "PL" -1). With centring, the text block is centred vertically on the middle the
// field had at its first call. Widths are measured on the shaped text, so they hold for every script;
// the line count rebuilds a text one grapheme cluster at a time and never splits one.
//
// Every field is remembered with the parameters of its first call; a language change redoes all of
// them, on screen or not, from the last registered to the first; fields that no longer exist are
// dropped. Fields are held weakly: the manager never keeps one alive.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"
#include "engine/text/TextField.h"
#include "game/localization/LocLanguage.h"
#include "game/localization/LocalizationDictionary.h"

namespace nimbleton {

class LocalizationVel : public LocalizationDictionary {
public:
    static constexpr const char* VERSION = "1.73";
    static constexpr const char* MENU_ALIGNMENT_LEFT = "menuAlignmentLeft";
    static constexpr const char* MENU_ALIGNMENT_CENTER = "menuAlignmentCenter";
    static constexpr const char* CASE_UP = "caseUp";
    static constexpr const char* CASE_LOW = "caseLow";
    static constexpr const char* CASE_NO = "caseNo";
    static constexpr const char* CASE_UP_FIRST_ALL = "caseUpFirstAll";
    static constexpr const char* CASE_UP_FIRST = "caseUpFirst";
    // The stored choice: record "localization", field "loc", the short code of the current language.
    static constexpr const char* STORE_RECORD = "localization";
    static constexpr const char* STORE_FIELD = "loc";
    static constexpr int MAX_TRIES = 100;

    // The arguments are the layout of a language selector, which this version does not have.
    explicit LocalizationVel(int flagColumnNum = 3, const std::string& alignment = MENU_ALIGNMENT_CENTER);
    ~LocalizationVel() override;

    // Chooses the start language and changes to it: the stored code, else the device language
    // (first two letters, upper-cased), searched from the last language to the first; the first
    // language when none matches. The choice is stored at once and all fields are redone.
    void loadCookiesOrUseOSlangOrSetDefault();

    // Puts the text for the key into the field, fitted into at most maxLine lines (1 to 999), in a
    // case (CASE_*), starting at the field's font size + 1. With setY the field's middle is saved and
    // the block centred on it when toCenter. A field's first call fixes its key and parameters: later
    // calls, and every redo, use those. Does nothing before a language is chosen. A text that no
    // language has shows as "!!!" + key + "!!!".
    void locText(const engine::TextFieldPtr& field, const std::string& key, int maxLine = 3, bool setY = true,
                 const std::string& toCase = CASE_NO, bool toCenter = true);
    // locText with the field's middle saved and the block centred.
    void lcTxt(const engine::TextFieldPtr& field, const std::string& key, int maxLine = 3,
               const std::string& toCase = CASE_NO);
    // Fits a given text into the field from a start size (size + 1; the field's font size + 1 when
    // size is -1; 30 when that is below 0). A field's first call (fromLoc false) registers it and
    // saves its text, middle, maximum lines, start size and centring for redoing.
    void writeInArea(const engine::TextFieldPtr& field, const std::string& text, int maxLine = 1,
                     int size = -1, bool toCenter = true, bool setY = true, bool fromLoc = false);

    // Redoes every localized field, then every fitted field (redrawAreas).
    void redrawTextFieldsText();
    // Redoes every fitted field with its current text.
    void redrawAreas();
    // Takes the field out of the fitted fields (the localized fields keep it).
    void removeTextFieldFromRedrawList(const engine::TextFieldPtr& field);

    // Records the schedule entry "RedrawEveryNSec": a period of n x fps frames (cut to a whole
    // number) and a count of 999999999. Nothing reads the schedule in this version.
    void redrawEveryNseconds(double n, int fps = 30);
    struct RedrawSchedule {
        int framesElapsed = 0;
        int periodFrames = 0;
        int remaining = 0;
    };
    const std::map<std::string, RedrawSchedule>& redrawSchedule() const { return schedule_; }

    // Makes a two-frame clip a hover button: the hand pointer over it, its children out of pointer
    // input, frame 2 while the pointer is over it, frame 1 when it leaves. A clip made so once is
    // left alone after. The manager holds the listeners, not the clip.
    void mcToBtn(const std::shared_ptr<engine::MovieClip>& clip);
    // The language selector's clip: this version has none.
    engine::MovieClip* mcComboBox() const { return nullptr; }

    // Called after every language change.
    std::function<void()> changeLangEvent;

    const std::vector<LocLanguage>& languages() const { return languages_; }
    // The current language; nullptr until the first change.
    const LocLanguage* currentLanguage() const;
    // Points added to a fitted size in a language (by short code).
    int sizeAddition(const std::string& shortCode) const;
    // The width factor of the last fit (1, or 1.1 for fields whose scale ratio is 0.75 or 0.8).
    double widthFactor() const { return widthFactor_; }
    // The language's rules for case mapping (an ICU locale name such as "tr" or "pt_BR").
    static std::string caseLocale(const LocLanguage& lang);

protected:
    // Decodes an embedded language file and appends the language.
    void addLanguage(std::string_view file, const std::string& iconLabel, const std::string& shortCode,
                     const std::string& longName);
    // Makes the language at the index current, stores it, parses its file and redoes all fields.
    void changeLanguage(size_t index);

private:
    struct Localized {
        std::weak_ptr<engine::TextField> field;
        bool saved = false;
        std::string key;
        int centreY = 0;
        int maxLine = 3;
        std::string toCase;
        int startSize = 0;
        bool toCenter = true;
    };
    struct Fitted {
        std::weak_ptr<engine::TextField> field;
        bool saved = false;
        std::string text;
        double centreY = 0;
        int maxLine = 1;
        int startSize = 0;
        bool toCenter = true;
    };
    struct HoverButton {
        std::weak_ptr<engine::MovieClip> clip;
        engine::Subscriptions listeners;
    };

    // Lines of the text at the format in the field; leaves the text with its line breaks in it.
    int lineCount(engine::TextField& field, const engine::TextFormat& format, const std::string& text) const;
    std::string applyCase(const std::string& text, const std::string& toCase) const;

    std::vector<LocLanguage> languages_;
    int current_ = -1;
    std::map<std::string, int> sizeAdditions_;
    double widthFactor_ = 1;
    std::vector<Localized> localized_;
    std::vector<Fitted> fitted_;
    std::map<std::string, RedrawSchedule> schedule_;
    std::vector<HoverButton> buttons_;
};

}  // namespace nimbleton
