#pragma once
// The names and built-in scripts of the consent package as its rules give them, written out here so that a
// test compares against the rule, not against the constant of the code it tests.
namespace nimbleton::test {

// The interpreter's record in the local key-value store.
inline constexpr const char* kConsentRecord = "velEU";

// The script kept when the record holds none.
inline constexpr const char* kStoredScript =
    "btnMainConsent.scaleX:'0', onStart:' int_callback=0; int_iba=1; int_age=null; str_country=null; "
    "int_agree=null; int_coppa=0; int_parental_check=0; goto=game;'";

// The script the controller runs when the consent server gives none.
inline constexpr const char* kFallbackScript =
    "btnMainConsent.scaleX:'0', onStart:' int_callback=0; int_iba=1; int_age=null; str_country=null; "
    "int_agree=null; int_coppa=0; int_coppa_eu=0; int_parental_check=0; goto=game;'";

}  // namespace nimbleton::test
