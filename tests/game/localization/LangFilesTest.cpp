// The 27 language files built into the app: their exact format and their texts.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "game/localization/EmbeddedLangFiles.h"
#include "game/localization/LocalizationDictionary.h"

using nimbleton::LocalizationDictionary;

namespace {

// Compares each embedded language file byte for byte with text rebuilt from a table, then parses
// it and looks up the same three texts. The table is thus the single source for both checks, and a
// changed translation has to be changed here too.
struct Texts {
    const char* suffix;
    const char* moreGames;
    const char* newGame;
    const char* install;
};

// The spaces at the end of some ARA, MS and HI texts belong to the files and must stay, since both
// the byte comparison and the lookups include them. AR holds Spanish texts; the Arabic ones are
// under ARA.
const Texts kTexts[] = {
    {"EN", "more games", "New", "Install"},
    {"UK", "more games", "New", "Install"},
    {"RU", "больше игр", "нова", "устанавливать"},
    {"FR", "plus de jeux", "nouveau", "installer"},
    {"AR", "más juegos", "nuevo", "instalar"},
    {"MX", "más juegos", "nuevo", "instalar"},
    {"BR", "mais jogos", "novo", "instalar"},
    {"PT", "mais jogos", "novo", "instalar"},
    {"NL", "Meer spellen", "nieuw", "installeren"},
    {"ZH", "更多游戏", "新", "设置"},
    {"DE", "mehr Spiele", "Neuer", "installieren"},
    {"ES", "más juegos", "nuevo", "instalar"},
    {"IT", "altri giochi", "nuovo", "installare"},
    {"JA", "より多くゲーム", "新しい", "インストール"},
    {"PL", "więcej gier", "nowy", "zainstalować"},
    {"SV", "mer spel", "nytt", "Installera"},
    {"TR", "daha fazla oyun", "yeni", "kurmak"},
    {"KO", "더 많은 게임", "새로", "설치하다"},
    {"ARA", "المزيد من الألعاب ", "جديد", "التثبت"},
    {"MS", "lebih banyak permainan", "baru ", "memasang"},
    {"TH", "เกมเพิ่มเติม", "ใหม่", "ติดตั้ง"},
    {"DA", "flere spil", "Ny", "installere"},
    {"FI", "lisää pelejä", "uusi", "asenna"},
    {"HU", "még több játék", "új", "telepítés"},
    {"NB", "flere spill", "Ny", "installere"},
    {"HI", "और अधिक गेम्स", "नया ", "इंस्टॉल करें"},
    {"CS", "více her", "nový", "Nainstalujte"},
};

// The using line makes the parsing method callable from the test without changing the dictionary
// class.
struct LangFileDictionary : LocalizationDictionary {
    using LocalizationDictionary::parseAndFillDic;
};

}  // namespace

TEST(LangFiles, EveryFileHasTheExactFormatAndItsTexts) {
    for (const Texts& t : kTexts) {
        SCOPED_TRACE(t.suffix);
        const std::string bytes(nimbleton::embeddedLangFile(std::string("LocVELMORA_") + t.suffix));
        ASSERT_FALSE(bytes.empty());
        // The UTF-8 byte order mark, checked apart from the whole so that a missing one shows up
        // as its own failure.
        EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
        // Lines end in CR LF, except the closing marker line, which ends the file with no line
        // break.
        const std::string expected = std::string("\xEF\xBB\xBF") + "IDS_TR_MORE_GAMES=" + t.moreGames +
                                     "\r\nIDS_TR_NEW=" + t.newGame + "\r\nIDS_TR_INSTALL=" + t.install +
                                     "\r\n// end of document DO NOT REMOVE THAT LINE";
        EXPECT_EQ(bytes, expected);

        engine::LogCapture logs;
        LangFileDictionary d;
        d.parseAndFillDic(LocalizationDictionary::decodeFile(bytes));
        // Parsing must log nothing, not even for the marker line. The count of three below shows
        // that this line makes no entry either.
        EXPECT_EQ(logs.text(), "");
        EXPECT_EQ(d.entries().size(), 3u);
        // The first key follows the byte order mark directly, so finding it shows that the mark
        // did not end up in the key.
        EXPECT_EQ(d.getTxt("IDS_TR_MORE_GAMES"), t.moreGames);
        EXPECT_EQ(d.getTxt("IDS_TR_NEW"), t.newGame);
        EXPECT_EQ(d.getTxt("IDS_TR_INSTALL"), t.install);
    }
    // An unknown suffix gives empty content, which is why the loop first asserts that the bytes
    // are not empty.
    EXPECT_TRUE(nimbleton::embeddedLangFile("LocVELMORA_XX").empty());
}
