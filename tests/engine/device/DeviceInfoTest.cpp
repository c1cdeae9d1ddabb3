/*
 * Checks the facts the game reads about its device: the desktop's own, worked out from locale
 * names, platform names and the environment, and those of a test device installed in run(). The
 * parsing helpers are static and tested by table; language() is tested by changing environment
 * variables for the length of a block.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Run.h"
#include "engine/device/DesktopDeviceInfo.h"
#include "engine/device/DeviceInfo.h"
#include "engine/device/TestDeviceInfo.h"

namespace engine {
namespace {

TEST(DeviceInfoTest, LocaleNamesBecomeLanguageCodes) {
    struct Case {
        const char* locale;
        const char* language;
    };
    // The encoding after "." and the modifier after "@" are dropped, and case is put right:
    // "FR_ca" gives "fr-CA". An unfit region such as "USA" is left out while the language stays;
    // an unfit language gives an empty result.
    const Case cases[] = {
        {"en_US.UTF-8", "en-US"},
        {"pt_BR", "pt-BR"},
        {"de_DE@euro", "de-DE"},
        {"fr", "fr"},
        {"zh_TW.Big5", "zh-TW"},
        {"es_419.UTF-8", "es-419"},
        {"sr_RS@latin", "sr-RS"},
        {"en-GB", "en-GB"},
        {"FR_ca", "fr-CA"},
        {"ast_ES", "ast-ES"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
        {"", ""},
        {"e", ""},
        {"english", ""},
        {"en_USA", "en"},
        {"12_34", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(DesktopDeviceInfo::languageFromLocale(c.locale), c.language);
    }
}

TEST(DeviceInfoTest, PlatformsGiveTheirCodeAndMaker) {
    struct Case {
        const char* platform;
        const char* code;
        const char* maker;
    };
    const Case cases[] = {
        {"Linux", "LNX", "Desktop Linux"},
        {"Windows", "WIN", "Desktop Windows"},
        {"Mac OS X", "MAC", "Desktop Macintosh"},
        {"Android", "AND", "Android Linux"},
        {"iOS", "IOS", "Apple iOS"},
        {"FreeBSD", "FRE", "Desktop FreeBSD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        EXPECT_EQ(DesktopDeviceInfo::osCodeForPlatform(c.platform), c.code);
        EXPECT_EQ(DesktopDeviceInfo::manufacturerForPlatform(c.platform), c.maker);
    }
    // The shell looks for "Android" in the maker text; only Android may carry it.
    EXPECT_EQ(DesktopDeviceInfo::manufacturerForPlatform("Linux").find("Android"), std::string::npos);
}

// Sets a variable, or unsets it when value is null, and puts the former state back at the end of
// the scope. Several on one name undo each other correctly because they are destroyed in reverse
// order.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied at once, because the text getenv() points to may change with the next setenv().
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a literal does.
    const char* name_;
    // Empty means the variable was not set, which differs from being set to an empty text.
    std::optional<std::string> old_;
};

TEST(DeviceInfoTest, DesktopFactsOnThisMachine) {
    DesktopDeviceInfo info;
    EXPECT_GT(info.screenWidthPx(), 0);
    EXPECT_GT(info.screenHeightPx(), 0);
    EXPECT_GT(info.screenDiagonalInches(), 1.0);
#ifdef __linux__
    EXPECT_EQ(info.osCode(), "LNX");
    // rfind() from position 0 can only match at the start, so this is a prefix check.
    EXPECT_EQ(info.platformDescription().rfind("LNX ", 0), 0u);
    EXPECT_FALSE(info.isTablet());
#endif
    EXPECT_EQ(info.appId(), NIMBLETON_APP_ID);
    EXPECT_EQ(info.contentDomain(), NIMBLETON_APP_ID);
    EXPECT_GE(info.currentYear(), 2024);
    EXPECT_LT(info.currentYear(), 2200);
}

TEST(DeviceInfoTest, DesktopLanguageFollowsTheEnvironment) {
    // One object serves all the blocks below, so language() has to read the environment on each
    // call.
    DesktopDeviceInfo info;
    {
        ScopedEnv all("LC_ALL", "pt_BR.UTF-8");
        EXPECT_EQ(info.language(), "pt-BR");
    }
    {
        // LC_ALL and LC_MESSAGES come before LANG, so they are cleared or the machine's own values
        // could win.
        ScopedEnv all("LC_ALL", nullptr);
        ScopedEnv messages("LC_MESSAGES", nullptr);
        ScopedEnv lang("LANG", "ru_RU.UTF-8");
        EXPECT_EQ(info.language(), "ru-RU");
    }
    {
        // "C" names no language, so the answer must come from elsewhere; only its presence is
        // checked, as it may depend on the machine.
        ScopedEnv all("LC_ALL", "C");
        EXPECT_FALSE(info.language().empty());
    }
    // The app's own setting comes first; a value that is no language is passed over.
    {
        ScopedEnv all("LC_ALL", "pt_BR.UTF-8");
        ScopedEnv chosen("NIMBLETON_LANGUAGE", "fr");
        EXPECT_EQ(info.language(), "fr");
        ScopedEnv region("NIMBLETON_LANGUAGE", "de_AT");
        EXPECT_EQ(info.language(), "de-AT");
        ScopedEnv bad("NIMBLETON_LANGUAGE", "12");
        EXPECT_EQ(info.language(), "pt-BR");
    }
}

TEST(DeviceInfoTest, InstalledFactsAreWhatEveryoneReads) {
    auto test = std::make_shared<TestDeviceInfo>();
    test->platform = "AND 1,0,0,0";
    test->maker = "Android Linux";
    test->tablet = true;
    test->applicationId = "";
    run().installDevice(test);
    EXPECT_EQ(run().device().osCode(), "AND");
    EXPECT_TRUE(run().device().isTablet());
    EXPECT_EQ(run().device().appId(), "");
    // Changed after installing: run() hands out this same object, not a copy.
    test->year = 2031;
    EXPECT_EQ(run().device().currentYear(), 2031);
    run().installDevice(nullptr);
    EXPECT_NE(dynamic_cast<DesktopDeviceInfo*>(&run().device()), nullptr);
}

}  // namespace
}  // namespace engine
