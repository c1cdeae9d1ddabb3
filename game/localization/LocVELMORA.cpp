/*
 * Makes the run's one language manager from a fixed table of languages and the files built into
 * the program. INS() creates it on first use in the run's state; its constructor adds the table's
 * languages, picks the start language and then fills the English reserve. After that the inherited
 * methods do the work on texts and fields.
 */
#include "game/localization/LocVELMORA.h"

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "game/localization/EmbeddedLangFiles.h"

namespace nimbleton {

namespace {

struct LocVELMORAState {
    std::unique_ptr<LocVELMORA> instance;
};

// An absent file is logged and gives an empty view: its language is still added, without entries,
// so its texts come from the reserve.
std::string_view fileOf(const char* suffix) {
    const std::string name = std::string(LocVELMORA::FILE_PREFIX) + suffix;
    std::string_view bytes = embeddedLangFile(name);
    if (bytes.empty())
        engine::log(std::string(LocalizationDictionary::ERROR_PREFIX) + "file absent: " + name);
    return bytes;
}

}  // namespace

// Short codes repeat, and the start search runs from the end: "EN" finds "en_uk" at index 1 before
// "en_us" at index 0, so the order matters.
const LocVELMORA::Entry LocVELMORA::LANGUAGES[27] = {
    {"EN", "en_us", "EN", "english"},   {"UK", "en_uk", "EN", "english"},
    {"RU", "ru", "RU", "русский"},      {"FR", "fr", "FR", "français"},
    {"AR", "es_ar", "AR", "español"},   {"MX", "es_mx", "MX", "español"},
    {"BR", "br", "BR", "português"},    {"PT", "pt", "PT", "português"},
    {"NL", "nl", "NL", "nederlands"},   {"ZH", "zh", "ZH", "中文"},
    {"DE", "de", "DE", "deutsch"},      {"ES", "es", "ES", "español"},
    {"IT", "it", "IT", "italiano"},     {"JA", "ja", "JA", "日本語"},
    {"PL", "pl", "PL", "język polsk"},  {"SV", "sv", "SV", "svenska"},
    {"TR", "tr", "TR", "türkçe"},       {"KO", "ko", "KO", "한국어"},
    {"ARA", "ar", "AR", "العربية"},     {"MS", "ms", "MS", "bahasa Melayu"},
    {"TH", "th", "TH", "ไทย"},          {"DA", "da", "DA", "dansk"},
    {"FI", "fi", "FI", "suomi"},        {"HU", "hu", "HU", "magyar"},
    {"NB", "nb", "NB", "norsk bokmål"}, {"HI", "hi", "HI", "हिन्दी, हिंदी"},
    {"CS", "cs", "CS", "čeština"},
};

LocVELMORA& LocVELMORA::INS() {
    auto& state = engine::run().state<LocVELMORAState>();
    // The instance is stored only after its constructor has returned, so nothing the constructor
    // runs may call INS().
    if (!state.instance) state.instance = std::make_unique<LocVELMORA>();
    return *state.instance;
}

LocVELMORA::LocVELMORA() : LocalizationVel(3, MENU_ALIGNMENT_CENTER) {
    for (const Entry& e : LANGUAGES) addLanguage(fileOf(e.suffix), e.iconLabel, e.shortCode, e.longName);
    loadCookiesOrUseOSlangOrSetDefault();
    reserveDictionary(fileOf("EN"));
}

}  // namespace nimbleton
