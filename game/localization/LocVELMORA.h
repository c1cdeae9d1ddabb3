#pragma once
// The promotion client's language manager: one instance per run, made on first use, with 27
// languages and the three texts of the more-games list and the banner. A key missing in the current
// language is answered in English.
//
// How the more-games list and the banner use it:
//   LocVELMORA::INS().locText(field, LocVELMORA::IDS_TR_MORE_GAMES, 1, true, LocalizationVel::CASE_UP);
//   LocVELMORA::INS().writeInArea(titleField, upperCaseTitle, 1, 15);
//   LocVELMORA::INS().loadCookiesOrUseOSlangOrSetDefault();  // each time the list is shown
#include "game/localization/LocalizationVel.h"

namespace nimbleton {

class LocVELMORA : public LocalizationVel {
public:
    static constexpr const char* IDS_TR_MORE_GAMES = "IDS_TR_MORE_GAMES";
    static constexpr const char* IDS_TR_NEW = "IDS_TR_NEW";
    static constexpr const char* IDS_TR_INSTALL = "IDS_TR_INSTALL";
    // Resource names of the language files: this prefix and the file suffix ("LocVELMORA_EN").
    static constexpr const char* FILE_PREFIX = "LocVELMORA_";

    // The run's instance, made on first use (which chooses the start language).
    static LocVELMORA& INS();
    static LocVELMORA& instance() { return INS(); }

    LocVELMORA();

    struct Entry {
        const char* suffix;
        const char* iconLabel;
        const char* shortCode;
        const char* longName;
    };
    // The languages in the order they are added.
    static const Entry LANGUAGES[27];
};

}  // namespace nimbleton
