// The language manager: the start language, the stored choice, fitting texts into fields, and the
// redo of every field after a language change.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/core/Run.h"
#include "engine/device/TestDeviceInfo.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Sprite.h"
#include "engine/events/Event.h"
#include "engine/store/KeyValueStore.h"
#include "engine/text/TextField.h"
#include "game/localization/LocVELMORA.h"

using engine::TextField;
using engine::TextFieldPtr;
using nimbleton::LocalizationVel;
using nimbleton::LocVELMORA;

namespace {

class LocalizationVelTest : public ::testing::Test {
protected:
    void SetUp() override {
        device_ = std::make_shared<engine::TestDeviceInfo>();
        engine::run().installDevice(device_);
        engine::run().store().remove("localization");
    }
    void deviceLanguage(const std::string& lang) { device_->lang = lang; }
    void storeChoice(const nlohmann::json& loc) {
        engine::run().store().write("localization", {{"loc", loc}});
    }
    std::string storedChoice() {
        auto r = engine::run().store().read("localization");
        return r.contains("loc") ? r["loc"].get<std::string>() : "";
    }
    std::shared_ptr<engine::TestDeviceInfo> device_;
};

TextFieldPtr field(double w, double h, double size) {
    auto tf = TextField::create();
    tf->setDefaultTextFormat(engine::TextFormat("FontHouse", size, 0x3B2A20));
    tf->setBoxSize(w, h);
    tf->setText("placeholder");
    return tf;
}

double sizeOf(const TextField& tf) { return tf.getTextFormat().size.value_or(-1); }

// A manager with languages made from literal files.
struct Manager : LocalizationVel {
    using LocalizationVel::addLanguage;
    using LocalizationVel::changeLanguage;
};

}  // namespace

TEST_F(LocalizationVelTest, StartLanguageFromStoredChoiceThenDeviceThenFirst) {
    struct Case {
        const char* device;
        std::optional<nlohmann::json> stored;
        const char* iconLabel;  // of the language chosen
        const char* storedAfter;
    };
    const Case cases[] = {
        {"en", {}, "en_uk", "EN"},                             // the later of the two English entries
        {"en-US", {}, "en_uk", "EN"}, {"ar", {}, "ar", "AR"},  // entry 19, never Spanish of Argentina
        {"ar-EG", {}, "ar", "AR"},    {"pt", {}, "pt", "PT"},
        {"pt-BR", {}, "pt", "PT"},  // the first two letters only
        {"zh-CN", {}, "zh", "ZH"},    {"zh-TW", {}, "zh", "ZH"},
        {"xx", {}, "en_us", "EN"},                               // no entry: the first one
        {"", {}, "en_us", "EN"},      {"de", "FR", "fr", "FR"},  // the stored code wins
        {"de", "AR", "ar", "AR"},     {"de", "sv", "sv", "SV"},
        {"de", "", "de", "DE"},  // an empty stored code counts as none
        {"de", 5, "de", "DE"},   // so does one that is not a text
        {"th", "KO", "ko", "KO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " / " + (c.stored ? c.stored->dump() : "none"));
        engine::run().store().remove("localization");
        if (c.stored) storeChoice(*c.stored);
        deviceLanguage(c.device);
        LocVELMORA m;
        ASSERT_NE(m.currentLanguage(), nullptr);
        EXPECT_EQ(m.currentLanguage()->iconLabel, c.iconLabel);
        EXPECT_EQ(storedChoice(), c.storedAfter);
    }
}

TEST_F(LocalizationVelTest, ALaterRunKeepsTheStoredLanguage) {
    deviceLanguage("de");
    { LocVELMORA first; }
    EXPECT_EQ(storedChoice(), "DE");
    deviceLanguage("fr");
    LocVELMORA later;
    EXPECT_EQ(later.currentLanguage()->short_, "DE");
    EXPECT_EQ(later.getTxt("IDS_TR_INSTALL"), "installieren");
    // The single instance of the run is made on first use, with a language already chosen.
    EXPECT_EQ(&LocVELMORA::INS(), &LocVELMORA::instance());
    EXPECT_EQ(LocVELMORA::INS().currentLanguage()->short_, "DE");
}

TEST_F(LocalizationVelTest, AFieldKeepsItsFirstCall) {
    deviceLanguage("en");
    LocVELMORA m;
    auto tf = field(400, 60, 30);
    tf->y = 100;
    m.locText(tf, LocVELMORA::IDS_TR_MORE_GAMES, 1, true, LocalizationVel::CASE_UP);
    EXPECT_EQ(tf->text(), "MORE GAMES");
    EXPECT_TRUE(tf->getTextFormat().bold.value_or(false));
    // Centred on the middle the field had: -2 + (100 + 60 / 2) - text height / 2.
    const double y = tf->y;
    EXPECT_NEAR(y, -2 + 130 - tf->textHeight() / 2, 1e-9);
    m.locText(tf, LocVELMORA::IDS_TR_INSTALL, 3, true, LocalizationVel::CASE_LOW, false);
    EXPECT_EQ(tf->text(), "MORE GAMES");
    EXPECT_NEAR(tf->y, y, 1e-9);

    // A text that no language has shows its key.
    auto missing = field(600, 60, 20);
    m.lcTxt(missing, "IDS_TR_NOWHERE");
    EXPECT_EQ(missing->text(), "!!!IDS_TR_NOWHERE!!!");
}

TEST_F(LocalizationVelTest, FittedSizeAndTheLanguagesSizeAdditions) {
    // A text that fits at once ends at the first size tried (the field's size + 1) plus the addition.
    struct Case {
        const char* device;
        double size;
    };
    for (Case c : {Case{"en", 21}, Case{"sv", 19}, Case{"fr", 20}, Case{"pl", 20}, Case{"de", 21}}) {
        SCOPED_TRACE(c.device);
        engine::run().store().remove("localization");
        deviceLanguage(c.device);
        LocVELMORA m;
        auto tf = field(1000, 200, 20);
        m.locText(tf, LocVELMORA::IDS_TR_NEW, 1, true, LocalizationVel::CASE_UP);
        EXPECT_DOUBLE_EQ(sizeOf(*tf), c.size);
        EXPECT_TRUE(tf->getTextFormat().bold.value_or(false));
    }
    // A text too wide for its field shrinks until it fits, with 5 units to spare.
    deviceLanguage("en");
    engine::run().store().remove("localization");
    LocVELMORA m;
    auto narrow = field(150, 60, 40);
    m.locText(narrow, LocVELMORA::IDS_TR_MORE_GAMES, 1, true, LocalizationVel::CASE_UP);
    EXPECT_LT(sizeOf(*narrow), 40);
    EXPECT_LE(narrow->textWidth() + 5, 150);
    EXPECT_EQ(narrow->text(), "MORE GAMES");
    // Two lines allowed: the text breaks at its space instead of shrinking as far.
    auto twoLines = field(150, 120, 40);
    m.locText(twoLines, LocVELMORA::IDS_TR_MORE_GAMES, 2, true, LocalizationVel::CASE_UP);
    EXPECT_EQ(twoLines->text(), "MORE\nGAMES");
    EXPECT_GT(sizeOf(*twoLines), sizeOf(*narrow));
}

TEST_F(LocalizationVelTest, AWordWiderThanTheFieldEndsAfterAHundredTries) {
    struct Case {
        const char* device;
        const char* text;
        double size;  // the hundredth size tried (150 + 1 - 99) plus the addition
    };
    for (Case c : {Case{"en", "INSTALL", 52}, Case{"sv", "INSTALLERA", 50}}) {
        SCOPED_TRACE(c.device);
        engine::run().store().remove("localization");
        deviceLanguage(c.device);
        LocVELMORA m;
        auto tf = field(20, 1000, 150);
        m.locText(tf, LocVELMORA::IDS_TR_INSTALL, 1, true, LocalizationVel::CASE_UP);
        EXPECT_EQ(tf->text(), c.text);  // without breaks
        EXPECT_DOUBLE_EQ(sizeOf(*tf), c.size);
    }
}

TEST_F(LocalizationVelTest, NothingHappensBeforeALanguageIsChosen) {
    Manager m;
    m.addLanguage("IDS_A=text\r\n", "en", "EN", "english");
    auto tf = field(300, 60, 20);
    tf->y = 7;
    m.locText(tf, "IDS_A");
    EXPECT_EQ(tf->text(), "placeholder");
    EXPECT_DOUBLE_EQ(tf->y, 7);
    EXPECT_DOUBLE_EQ(sizeOf(*tf), 20);
    EXPECT_FALSE(tf->getTextFormat().bold.value_or(false));
    EXPECT_EQ(m.currentLanguage(), nullptr);
}

TEST_F(LocalizationVelTest, CasesFollowTheLanguage) {
    struct Case {
        const char* iconLabel;
        const char* toCase;
        const char* text;  // in the file: a backslash is a line break
        const char* shown;
    };
    const Case cases[] = {
        {"en", "caseUpFirstAll", "two  words\\next line", "Two  Words\nnext Line"},
        {"en", "caseUpFirst", "more games", "More games"},
        {"en", "caseUpFirst", "élan vital", "Élan vital"},
        {"tr", "caseUp", "yeni ilk", "YENİ İLK"},
        {"de", "caseUp", "straße", "STRASSE"},
        {"en", "caseUp", "čeština új", "ČEŠTINA ÚJ"},
        {"en", "caseLow", "ÀÉÎ ΣΟΦΙΑ", "àéî σοφια"},
        {"en", "caseNo", "Keep It", "Keep It"},
        {"en", "somethingElse", "Keep It", "Keep It"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.toCase) + " " + c.text);
        Manager m;
        m.addLanguage(std::string("IDS_T=") + c.text + "\r\n", c.iconLabel, "XX", "test");
        m.changeLanguage(0);
        auto tf = field(2000, 400, 20);
        m.locText(tf, "IDS_T", 3, true, c.toCase);
        EXPECT_EQ(tf->text(), c.shown);
    }
}

TEST_F(LocalizationVelTest, ALanguageChangeRedoesEveryField) {
    deviceLanguage("en");
    LocVELMORA m;
    int changes = 0;
    m.changeLangEvent = [&] { ++changes; };
    // None of these is on a stage; the redo reaches them all the same.
    auto holder = std::make_shared<engine::Sprite>();
    auto header = field(500, 70, 40), install = field(220, 50, 30), badge = field(100, 36, 22);
    holder->addChild(header);
    m.locText(header, LocVELMORA::IDS_TR_MORE_GAMES, 1, true, LocalizationVel::CASE_UP);
    m.locText(install, LocVELMORA::IDS_TR_INSTALL, 1, true, LocalizationVel::CASE_UP);
    m.locText(badge, LocVELMORA::IDS_TR_NEW, 1, true, LocalizationVel::CASE_UP);
    auto title = field(250, 30, 15);
    m.writeInArea(title, "DOCTOR PIP", 1, 15);
    auto removed = field(250, 30, 15);
    m.writeInArea(removed, "LEFT ALONE", 1, 15);
    m.removeTextFieldFromRedrawList(removed);
    // First calls without setY keep their parameters for the redo too.
    auto noY = field(300, 60, 20);
    m.locText(noY, LocVELMORA::IDS_TR_NEW, 1, false, LocalizationVel::CASE_UP, false);
    auto areaNoY = field(300, 40, 20);
    m.writeInArea(areaNoY, "PET PARADE", 1, 20, false, false);
    {
        auto gone = field(200, 40, 20);
        m.locText(gone, LocVELMORA::IDS_TR_NEW, 1);
        m.writeInArea(gone, "GONE", 1);
    }
    EXPECT_EQ(install->text(), "INSTALL");

    storeChoice("FR");
    m.loadCookiesOrUseOSlangOrSetDefault();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(header->text(), "PLUS DE JEUX");
    EXPECT_EQ(install->text(), "INSTALLER");
    EXPECT_EQ(badge->text(), "NOUVEAU");
    // The fitted title keeps its text and is fitted again from its saved start: size 15 fits, and
    // French takes 1 off.
    EXPECT_EQ(title->text(), "DOCTOR PIP");
    EXPECT_DOUBLE_EQ(sizeOf(*title), 14);
    EXPECT_DOUBLE_EQ(sizeOf(*removed), 15);  // not redone: still the English fit
    EXPECT_TRUE(install->getTextFormat().bold.value_or(false));
    EXPECT_EQ(noY->text(), "NOUVEAU");
    EXPECT_EQ(areaNoY->text(), "PET PARADE");
    EXPECT_DOUBLE_EQ(sizeOf(*areaNoY), 19);  // 20 fits; French takes 1 off
}

TEST_F(LocalizationVelTest, WidthFactorFollowsTheScaleRatio) {
    deviceLanguage("en");
    LocVELMORA m;
    struct Case {
        double scaleX, scaleY, factor;
    };
    for (Case c : {Case{1, 1, 1}, Case{0.8, 1, 1.1}, Case{0.75, 1, 1.1}, Case{1, 1.25, 1.1}, Case{0.9, 1, 1},
                   Case{1, 0.8, 1}}) {
        auto parent = std::make_shared<engine::Sprite>();
        parent->scaleX = c.scaleX;
        parent->scaleY = c.scaleY;
        auto tf = field(300, 60, 20);
        parent->addChild(tf);
        m.writeInArea(tf, "MORE GAMES", 1);
        EXPECT_DOUBLE_EQ(m.widthFactor(), c.factor) << c.scaleX << " x " << c.scaleY;
    }
}

TEST_F(LocalizationVelTest, LinesBreakOnlyAtSpacesInEveryScript) {
    Manager m;
    m.addLanguage("IDS_H=और अधिक गेम्स\r\nIDS_A=المزيد من الألعاب\r\n", "hi", "HI", "hindi");
    m.changeLanguage(0);
    for (const char* key : {"IDS_H", "IDS_A"}) {
        SCOPED_TRACE(key);
        auto tf = field(120, 200, 30);
        m.locText(tf, key, 3);
        std::string shown = tf->text();
        EXPECT_NE(shown.find('\n'), std::string::npos);
        std::string joined = shown;
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        EXPECT_EQ(joined, m.getTxt(key));
        EXPECT_LE(tf->textWidth() + 5, 120);
    }
}

TEST_F(LocalizationVelTest, HoverButtonAndRedrawSchedule) {
    deviceLanguage("en");
    LocVELMORA m;
    auto timeline = std::make_shared<engine::Timeline>();
    timeline->totalFrames = 2;
    auto clip = std::make_shared<engine::MovieClip>();
    clip->setTimeline(timeline, [](const engine::InstanceSpec&) { return nullptr; });
    m.mcToBtn(clip);
    m.mcToBtn(clip);  // marked once: no second pair of listeners
    EXPECT_TRUE(clip->buttonMode);
    EXPECT_FALSE(clip->mouseChildren);
    int over = 0;
    auto count = clip->listen(
        engine::MouseEvent::MOUSE_OVER, [&](engine::Event&) { ++over; }, -1);
    engine::MouseEvent in(engine::MouseEvent::MOUSE_OVER, 0, 0);
    clip->dispatchEvent(in);
    EXPECT_EQ(clip->currentFrame(), 2);
    EXPECT_EQ(over, 1);
    engine::MouseEvent out(engine::MouseEvent::MOUSE_OUT, 0, 0);
    clip->dispatchEvent(out);
    EXPECT_EQ(clip->currentFrame(), 1);

    m.redrawEveryNseconds(2.5);
    ASSERT_EQ(m.redrawSchedule().count("RedrawEveryNSec"), 1u);
    EXPECT_EQ(m.redrawSchedule().at("RedrawEveryNSec").periodFrames, 75);
    EXPECT_EQ(m.redrawSchedule().at("RedrawEveryNSec").remaining, 999999999);
    m.redrawEveryNseconds(1.01, 24);
    EXPECT_EQ(m.redrawSchedule().at("RedrawEveryNSec").periodFrames, 24);
    EXPECT_EQ(m.mcComboBox(), nullptr);
}
