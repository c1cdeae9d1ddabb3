/*
 * Checks where the app keeps its files and how it reads and writes them, on real temporary
 * folders. One fixture puts all folders under an overridden root and tests joining, writing and
 * removing. The other clears that override and steers the folder choice through environment
 * variables and the account's home entry. The override, the environment and the shared store
 * outlive a single test, so each fixture undoes what it changed. A test that changes the home
 * folder closes the shared store first if the store is to open from the new place.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "tests/engine/store/TempDir.h"

namespace {

using engine::AppFolders;
namespace fs = std::filesystem;

// Gives each test its own root folder. The override is static state of AppFolders, so TearDown has
// to clear it or the next test would still be pointed at this one's folder.
class AppFoldersTest : public ::testing::Test {
protected:
    void SetUp() override { AppFolders::overrideRoot(root.path()); }
    void TearDown() override { AppFolders::clearOverride(); }

    enginetest::TempDir root;
};

TEST_F(AppFoldersTest, SafeJoinKeepsPathsInsideTheirFolder) {
    const fs::path folder = "/data/app";
    struct Case {
        std::string relative;
        std::optional<std::string> expected;
    };
    // Paths are judged after "." and ".." are resolved: "./a/./b.txt" becomes a/b.txt, while
    // "a/.." comes out as the folder itself and is refused like ".". "..data" merely begins with
    // two dots and is an ordinary name. The last case gives its length of 3, since the literal
    // would otherwise end at the zero byte and become just "a".
    const Case cases[] = {
        {"agree.ptx", "/data/app/agree.ptx"},
        {"privacyPolicyTarnwick/privacypolicy.ptx", "/data/app/privacyPolicyTarnwick/privacypolicy.ptx"},
        {"./a/./b.txt", "/data/app/a/b.txt"},
        {"..data", "/data/app/..data"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {"../secret", std::nullopt},
        {"a/../../secret", std::nullopt},
        {"a/..", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {std::string("a\0b", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that a refusal logged by one case cannot satisfy the
        // check of the next.
        engine::LogCapture log;
        auto joined = AppFolders::safeJoin(folder, c.relative);
        if (c.expected) {
            ASSERT_TRUE(joined.has_value()) << c.relative;
            EXPECT_EQ(joined->string(), *c.expected);
            EXPECT_EQ(log.text(), "");
        } else {
            EXPECT_FALSE(joined.has_value()) << c.relative;
            EXPECT_TRUE(log.contains("[AppFolders] refused path")) << c.relative;
        }
    }
}

TEST_F(AppFoldersTest, OverrideRootPutsTheThreeFoldersUnderIt) {
    EXPECT_EQ(AppFolders::storage(), root / "storage");
    EXPECT_EQ(AppFolders::documents(), root / "documents");
    EXPECT_EQ(AppFolders::home(), root / "home");
    EXPECT_EQ(*AppFolders::file(AppFolders::Folder::Documents, "Nimbleton.jpg"),
              root / "documents/Nimbleton.jpg");
}

TEST_F(AppFoldersTest, WriteCreatesFoldersReplacesWholeAndLeavesNoTemporaryFile) {
    // The velmoramoreApps folder does not exist yet; the first write has to make it.
    const fs::path file = *AppFolders::file(AppFolders::Folder::Storage, "velmoramoreApps/list.bin");
    EXPECT_FALSE(AppFolders::exists(file));
    EXPECT_FALSE(AppFolders::readBytes(file).has_value());

    // Zero bytes at the start and in the middle show that the content is not handled as a C
    // string.
    const std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0x10, 0x00, 0x7F};
    ASSERT_TRUE(AppFolders::writeBytes(file, bytes));
    EXPECT_TRUE(AppFolders::isFile(file));
    EXPECT_EQ(*AppFolders::readBytes(file), bytes);

    ASSERT_TRUE(AppFolders::writeText(file, "shorter"));
    EXPECT_EQ(*AppFolders::readText(file), "shorter");

    // After two writes the folder must hold the file alone; a leftover from writing would raise
    // the count and fail the name check.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
        ++entries;
        EXPECT_EQ(e.path().filename(), "list.bin");
    }
    EXPECT_EQ(entries, 1);

    EXPECT_TRUE(AppFolders::remove(file));
    EXPECT_FALSE(AppFolders::exists(file));
}

TEST_F(AppFoldersTest, WriteIntoAPlaceThatCannotHoldAFolderFailsWithALogLine) {
    // "plain" is a file, so no folder of that name can be made for inside.txt. The failed write
    // must leave its content untouched.
    ASSERT_TRUE(AppFolders::writeText(root / "storage/plain", "x"));
    engine::LogCapture log;
    EXPECT_FALSE(AppFolders::writeText(root / "storage/plain/inside.txt", "y"));
    EXPECT_TRUE(log.contains("[AppFolders] cannot"));
    EXPECT_EQ(*AppFolders::readText(root / "storage/plain"), "x");
}

// The desktop folders follow the XDG conventions under $HOME.
class DesktopFoldersTest : public ::testing::Test {
protected:
    // Saves the variables before changing them, then leaves HOME as the one setting, pointing at
    // an empty temporary folder. An unset variable is saved as nullopt, which TearDown must tell
    // apart from one set to an empty string.
    void SetUp() override {
        AppFolders::clearOverride();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR"}) {
            const char* v = std::getenv(name);
            saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("HOME", home.path().c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override {
        AppFolders::clearAccountHomeOverride();
        // The shared store may have been opened in this test's folder; closing it makes the next
        // user open it again from the folder then in force.
        engine::run().closeStore();
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

    enginetest::TempDir home;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DesktopFoldersTest, DefaultsUnderHome) {
    EXPECT_EQ(AppFolders::home(), home.path());
    EXPECT_EQ(AppFolders::storage(), home / ".local/share/nimbleton");
    EXPECT_EQ(AppFolders::documents(), home / "Documents");
}

TEST_F(DesktopFoldersTest, XdgSettingsWin) {
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    fs::create_directories(home / ".config");
    // The file is looked for in .config under HOME because SetUp unset XDG_CONFIG_HOME. The reader
    // has to skip the comment and the desktop line and put the home folder in place of $HOME.
    std::ofstream(home / ".config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    EXPECT_EQ(AppFolders::storage(), home / "data/nimbleton");
    EXPECT_EQ(AppFolders::documents(), home / "Dokumente");
}

TEST_F(DesktopFoldersTest, WithoutHomeTheAccountsHomeFromTheUserDatabaseIsUsed) {
    unsetenv("HOME");
    // getpwuid_r stores the strings in this buffer and pw.pw_dir points into it, so it must live
    // until the last use below.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* out = nullptr;
    ASSERT_EQ(getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &out), 0);
    // A return value of 0 with a null result means that the user has no entry, so both checks are
    // needed.
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(AppFolders::storage(), fs::path(pw.pw_dir) / ".local/share/nimbleton");
    EXPECT_EQ(AppFolders::home(), fs::path(pw.pw_dir));
    // A relative XDG setting is ignored, as the XDG rules say.
    setenv("XDG_DATA_HOME", "data", 1);
    EXPECT_EQ(AppFolders::storage(), fs::path(pw.pw_dir) / ".local/share/nimbleton");
}

// Another local user planted a store with consent given in the shared temporary folder, where the data
// folder used to fall back to without HOME.
TEST_F(DesktopFoldersTest, WithNoHomeAtAllNothingIsStoredAndNothingPlantedIsRead) {
    enginetest::TempDir shared;
    setenv("TMPDIR", shared.path().c_str(), 1);
    {
        // Closed again at the end of this block, so the record is on disk before the folder choice
        // is tested.
        engine::KeyValueStore planted(shared / ".local/share/nimbleton/records.sqlite");
        ASSERT_TRUE(planted.write("velEU", {{"level", "consent given"}}));
    }
    unsetenv("HOME");
    // Stands for an account without a home entry. With HOME unset as well, no source for a home
    // folder is left.
    AppFolders::overrideAccountHome(std::nullopt);
    // Makes the store() call below open anew under these settings.
    engine::run().closeStore();

    engine::LogCapture log;
    EXPECT_EQ(AppFolders::storage(), fs::path());
    EXPECT_EQ(AppFolders::home(), fs::path());
    EXPECT_TRUE(log.contains("no home folder; nothing is stored this run")) << log.text();
    auto& store = engine::run().store();
    EXPECT_EQ(store.read("velEU"), nlohmann::json::object());
    // The run goes on with its records in memory; no file is made anywhere.
    EXPECT_TRUE(store.write("velEU", {{"level", 1}}));
    EXPECT_EQ(store.read("velEU"), nlohmann::json({{"level", 1}}));
    // With an empty storage folder this join gives the relative path
    // privacyPolicyTarnwick/agree.ptx, which would land in the working directory. The write must
    // be refused, and the two checks after it look there for stray files.
    EXPECT_FALSE(AppFolders::writeText(AppFolders::storage() / "privacyPolicyTarnwick/agree.ptx", "x"));
    EXPECT_FALSE(fs::exists("privacyPolicyTarnwick"));
    EXPECT_FALSE(fs::exists("records.sqlite"));
    // The line is known to be present, so the first and last place being equal means it occurs
    // exactly once, although the folders were asked for several times.
    EXPECT_EQ(log.text().find("no home folder"), log.text().rfind("no home folder")) << "said once";
}

// A data folder that another account could have filled is not used.
TEST_F(DesktopFoldersTest, ADataFolderOfAnotherUserOrWritableByOthersIsRefused) {
    struct Case {
        const char* what;
        mode_t mode;
        bool otherOwner;  // needs root to set up
        bool refused;
    };
    // What counts besides the owner is the write bits of group and others, mask 022: 0755 leaves
    // 0, 0770 leaves 020 and 0777 leaves 022. Being readable by others is accepted.
    const Case cases[] = {
        {"the user's own, private", 0700, false, false},
        {"the user's own, readable by others", 0755, false, false},
        {"writable by everyone", 0777, false, true},
        {"writable by the group", 0770, false, true},
        {"owned by another user", 0700, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only root can give a folder away with chown, so this case is passed over for other
        // users.
        if (c.otherOwner && geteuid() != 0) continue;
        enginetest::TempDir home2;
        setenv("HOME", home2.path().c_str(), 1);
        const fs::path data = home2 / ".local/share/nimbleton";
        engine::run().closeStore();
        {
            // Opening by path goes around the folder check, and the store creates the folder, so
            // mode and owner can be changed only afterwards.
            engine::KeyValueStore planted(data / engine::KeyValueStore::kFileName);
            ASSERT_TRUE(planted.write("velEU", {{"level", "consent given"}}));
        }
        ASSERT_EQ(::chmod(data.c_str(), c.mode), 0);
        if (c.otherOwner) {
            ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
        }

        engine::LogCapture log;
        EXPECT_EQ(AppFolders::storage(), c.refused ? fs::path() : data);
        EXPECT_EQ(log.contains("is refused"), c.refused) << log.text();
        // An accepted folder gives back the record written above; a refused one must read as
        // empty.
        EXPECT_EQ(engine::run().store().read("velEU").empty(), c.refused);
        // Closed before home2 is deleted at the end of the pass.
        engine::run().closeStore();
    }
}

}  // namespace
