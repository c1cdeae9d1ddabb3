// The installed-games record: three places and the local record, shared by the maker's games.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/LengthPrefixedFile.h"
#include "game/promotion/StorageInstalledGames.h"
#include "tests/engine/store/TempDir.h"

namespace nimbleton {
namespace {

namespace fs = std::filesystem;

// Checks how a game's key joins a list kept in four places: a file in the game's own storage
// folder, one each in the shared documents and home folders, and a record in the key-value store.
// istalledGames() merges what it reads there, and when the game's key is missing it adds the key
// and writes the list back. Each Game sets the folders for its run, so a different storage folder
// beside the same shared ones plays another game on one device.
const std::string kFirst = "5f1c0a9e3b7d4e21a8c6f0b2d9e4a713";
const std::string kSecond = "c5023245db070b82d5e6b7e9457fe677";

class StorageInstalledGamesTest : public ::testing::Test {
protected:
    // A game of the maker: its own storage folder, the documents and home folders shared.
    struct Game {
        Game(const fs::path& storage, const fs::path& shared) {
            engine::AppFolders::overrideFolders(storage, shared / "documents", shared / "home");
        }
        engine::Run run;
        std::string list(const std::string& key) {
            // A new object for each call, so the list comes from the stored places and not from an
            // earlier call.
            StorageInstalledGames record(key);
            return record.istalledGames();
        }
        static std::optional<std::string> file(const fs::path& folder) {
            return engine::LengthPrefixedFile::read(folder / "velmorainstalledList/installedGames.str");
        }
        std::string stored() {
            return engine::run().store().read("velmorainstalledList").value("list", "<none>");
        }
    };

    enginetest::TempDir dir;
};

TEST_F(StorageInstalledGamesTest, TwoGamesOfTheMakerShareTheirList) {
    {
        Game first(dir / "first", dir.path());
        EXPECT_EQ(first.list(kFirst), kFirst);
        for (const char* place : {"first", "documents", "home"})
            EXPECT_EQ(Game::file(dir / place), kFirst) << place;
        EXPECT_EQ(first.stored(), kFirst);
    }
    {
        Game second(dir / "second", dir.path());
        EXPECT_EQ(second.list(kSecond), kFirst + "," + kSecond);
        for (const char* place : {"second", "documents", "home"})
            EXPECT_EQ(Game::file(dir / place), kFirst + "," + kSecond) << place;
        EXPECT_EQ(second.stored(), kFirst + "," + kSecond);
    }
    {
        // The first game again: it reads both, finds its own key and writes nothing.
        Game first(dir / "first", dir.path());
        // The game's own storage file is read before the documents: kFirst comes from there, and
        // the documents, read last to first, then add kSecond.
        EXPECT_EQ(first.list(kFirst), kFirst + "," + kSecond);
        EXPECT_EQ(Game::file(dir / "first"), kFirst);
        EXPECT_EQ(first.stored(), kFirst);
        EXPECT_EQ(Game::file(dir / "documents"), kFirst + "," + kSecond);
    }
}

TEST_F(StorageInstalledGamesTest, LoadingDropsShortPiecesAndRepeatsAndReadsLastToFirst) {
    Game game(dir / "app", dir.path());
    ASSERT_TRUE(engine::LengthPrefixedFile::write(dir / "documents/velmorainstalledList/installedGames.str",
                                                  "aaa,bb,ccc,,aaa,dddd"));
    ASSERT_TRUE(
        engine::LengthPrefixedFile::write(dir / "home/velmorainstalledList/installedGames.str", "ccc,eee"));
    engine::run().store().write("velmorainstalledList", {{"list", "x,fff"}});
    // The documents give dddd, aaa and ccc, as bb and the empty piece are too short and the other
    // aaa is a repeat; home adds eee and the record fff. The key ccc is there already, so nothing
    // is appended.
    EXPECT_EQ(game.list("ccc"), "dddd,aaa,ccc,eee,fff");
}

TEST_F(StorageInstalledGamesTest, UnwritableSharedFoldersLeaveTheAppStorageAndTheRecord) {
    // The documents "folder" is a file: nothing can be written in it.
    fs::create_directories(dir.path());
    std::ofstream(dir / "documents") << "not a folder";
    Game game(dir / "app", dir.path());
    engine::run().store().write("velmorainstalledList", {{"list", kSecond}});
    StorageInstalledGames record(kFirst);
    EXPECT_FALSE(record.externalWrite());
    // The failing shared write does not stop the call: kSecond comes from the record written
    // above, and the own key follows it.
    EXPECT_EQ(record.istalledGames(), kSecond + "," + kFirst);
    EXPECT_EQ(Game::file(dir / "app"), kSecond + "," + kFirst);
    // Home gets no folder either: the shared write does not go on to it once the documents have
    // failed.
    EXPECT_FALSE(fs::exists(dir / "home/velmorainstalledList"));
    EXPECT_EQ(game.stored(), kSecond + "," + kFirst);
}

TEST_F(StorageInstalledGamesTest, AFileThatIsNoLengthPrefixedTextAddsNothing) {
    Game game(dir / "app", dir.path());
    fs::create_directories(dir / "documents/velmorainstalledList");
    std::ofstream(dir / "documents/velmorainstalledList/installedGames.str", std::ios::binary)
        << "\xff\x01zz";
    // The unreadable file counts as an empty list, so just the game's own key is left.
    EXPECT_EQ(game.list(kFirst), kFirst);
}

}  // namespace
}  // namespace nimbleton
