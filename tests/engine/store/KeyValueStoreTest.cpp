/*
 * Tests the record store on real database files: saving and reading back, damaged files, opening
 * ahead, and a process killed in the middle of saving. Most tests open a store in an inner block
 * and let it close there, then open the same path again, so that what they read comes from disk
 * and not from memory. The shared store and SharedRecord are reached through the storage folder
 * instead of a path, so their test has to set the folder override before closing and reopening.
 * Logged lines are checked along with the data, since they tell which way the store took.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/SharedRecord.h"
#include "tests/engine/store/TempDir.h"

namespace {

using engine::KeyValueStore;
using engine::SharedRecord;
using nlohmann::json;
namespace fs = std::filesystem;

// dbFile is built from dir, so dir must stay declared first. The storage folder is not created
// here; the store makes it when it needs it.
class KeyValueStoreTest : public ::testing::Test {
protected:
    enginetest::TempDir dir;
    fs::path dbFile = dir / "storage/records.sqlite";
};

TEST_F(KeyValueStoreTest, RecordsRoundTripAndSurviveReopening) {
    // json::array is spelled out because a bare brace list whose elements are all pairs starting
    // with a string would be taken for an object.
    const json level = json::array({{{"name", "int_agree"}, {"type", "int"}, {"value", nullptr}},
                                    {{"name", "str_country"}, {"type", "str"}, {"value", "DE"}}});
    {
        KeyValueStore store(dbFile);
        EXPECT_EQ(store.read("velEU"), json::object());
        ASSERT_TRUE(
            store.write("velEU", {{"level", level}, {"defaultSettingsData", "onStart:' goto=game;'"}}));
        // One member for each simple JSON type, to show that bool, number and null come back as
        // themselves and not as text.
        ASSERT_TRUE(
            store.write("localization", {{"loc", "ru"}, {"flag", true}, {"n", 2.5}, {"none", nullptr}}));
    }
    KeyValueStore reopened(dbFile);
    json eu = reopened.read("velEU");
    EXPECT_EQ(eu["level"], level);
    EXPECT_EQ(eu["defaultSettingsData"], "onStart:' goto=game;'");
    EXPECT_EQ(reopened.read("localization"),
              json({{"loc", "ru"}, {"flag", true}, {"n", 2.5}, {"none", nullptr}}));

    // A save replaces the whole record: a member left out is gone, other records stay.
    ASSERT_TRUE(reopened.write("velEU", {{"level", json::array()}}));
    EXPECT_EQ(reopened.read("velEU"), json({{"level", json::array()}}));
    EXPECT_EQ(reopened.read("localization")["loc"], "ru");
    // Names come back sorted, although velEU was saved first.
    EXPECT_EQ(reopened.records(), (std::vector<std::string>{"localization", "velEU"}));

    ASSERT_TRUE(reopened.remove("velEU"));
    EXPECT_EQ(reopened.read("velEU"), json::object());
}

TEST_F(KeyValueStoreTest, NamesAndValuesAreDataNotSql) {
    KeyValueStore store(dbFile);
    // Pasted into a statement, this name would end the string and drop the table; bound as a value
    // it is just an odd name. The members do the same for keys and values, and an empty key is
    // allowed too.
    const std::string name = "x'); DROP TABLE members; --";
    const json members = {{"a\"b'c", "'; DELETE FROM members; --"}, {"", "empty name"}};
    ASSERT_TRUE(store.write(name, members));
    ASSERT_TRUE(store.write("other", {{"k", 1}}));
    EXPECT_EQ(store.read(name), members);
    EXPECT_EQ(store.read("other"), json({{"k", 1}}));
}

TEST_F(KeyValueStoreTest, MembersThatAreNotAnObjectAreRefused) {
    KeyValueStore store(dbFile);
    ASSERT_TRUE(store.write("r", {{"k", 1}}));
    engine::LogCapture log;
    // The refusal must come before the old record is touched, so the earlier content is still read
    // afterwards.
    EXPECT_FALSE(store.write("r", json::array({1, 2})));
    EXPECT_TRUE(log.contains("must be an object"));
    EXPECT_EQ(store.read("r"), json({{"k", 1}}));
}

TEST_F(KeyValueStoreTest, ACorruptFileIsSetAsideAndTheStoreStartsClean) {
    fs::create_directories(dbFile.parent_path());
    std::string garbage;
    // A repeatable byte pattern: the first values are 0, 239 and 222, so the file does not begin
    // with SQLite's header text.
    for (int i = 0; i < 8192; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    std::ofstream(dbFile, std::ios::binary) << garbage;

    engine::LogCapture log;
    {
        KeyValueStore store(dbFile);
        EXPECT_EQ(store.read("velEU"), json::object());
        EXPECT_TRUE(log.contains("cannot be used"));
        EXPECT_TRUE(log.contains("set aside as"));
        ASSERT_TRUE(store.write("velEU", {{"level", 1}}));
    }
    std::vector<fs::path> setAside;
    for (const auto& e : fs::directory_iterator(dbFile.parent_path())) {
        // Position 0 means that the name starts with this prefix; what follows it is left open.
        if (e.path().filename().string().find("records.sqlite.corrupt-") == 0) setAside.push_back(e.path());
    }
    ASSERT_EQ(setAside.size(), 1u);
    std::ifstream in(setAside[0], std::ios::binary);
    // The damaged file is moved aside whole, so its bytes can still be examined or recovered.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), garbage);

    KeyValueStore reopened(dbFile);
    EXPECT_EQ(reopened.read("velEU"), json({{"level", 1}}));
}

// Opened ahead on a thread (a new device's database is made there): the same store as one opened
// on first use, its file the user's alone; a damaged file is left to the first use, which says so
// and starts clean as ever.
TEST_F(KeyValueStoreTest, ADatabaseOpenedAheadIsTheSameStore) {
    {
        KeyValueStore store(dbFile);
        // Called directly here, without a thread, so isOpen() can be checked at once.
        store.openAhead();
        EXPECT_TRUE(store.isOpen());
        ASSERT_TRUE(store.write("velEU", {{"level", 3}}));
    }
    struct stat st {};
    ASSERT_EQ(::stat(dbFile.c_str(), &st), 0);
    // Only the permission bits are compared; st_mode also holds the file type.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        KeyValueStore again(dbFile);
        again.openAhead();
        EXPECT_EQ(again.read("velEU"), json({{"level", 3}}));
    }
    // Log files left from the old database must not be applied to the content written below.
    // remove() does not mind if they are already gone.
    fs::remove(dbFile.string() + "-wal");
    fs::remove(dbFile.string() + "-shm");
    std::ofstream(dbFile, std::ios::binary | std::ios::trunc) << std::string(8192, '\x5a');
    engine::LogCapture log;
    KeyValueStore damaged(dbFile);
    damaged.openAhead();
    // openAhead() has left the damaged file alone; this read is the first use that sets it aside.
    EXPECT_EQ(damaged.read("velEU"), json::object());
    EXPECT_TRUE(log.contains("set aside as"));
    ASSERT_TRUE(damaged.write("velEU", {{"level", 4}}));
    EXPECT_EQ(damaged.read("velEU"), json({{"level", 4}}));
}

TEST_F(KeyValueStoreTest, ADamagedPageIsFoundAtOpenAndSetAside) {
    {
        KeyValueStore store(dbFile);
        // 200 records of 500 characters are about 100,000 bytes, enough to pass the size check of
        // 16 pages, or 65,536 bytes, below.
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(store.write("r" + std::to_string(i), {{"v", std::string(500, 'x')}}));
        }
    }
    // Fold the write-ahead log into the main file, then scribble over a page in the middle of it.
    {
        KeyValueStore store(dbFile);
        store.read("r0");
    }
    auto size = fs::file_size(dbFile);
    ASSERT_GT(size, 16u * 4096u);
    {
        std::fstream f(dbFile, std::ios::in | std::ios::out | std::ios::binary);
        // Rounds the middle down to the start of a page: a size of 118,784 gives 59,392, then page
        // 14, then offset 57,344. The first page stays intact, so the file still opens as a
        // database and the damage must be found by checking its contents.
        f.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
        std::string junk(4096, '\xA5');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    engine::LogCapture log;
    KeyValueStore store(dbFile);
    // The damaged records are never read here, so it is not a failed read of one of them that
    // uncovers the damage.
    ASSERT_TRUE(store.write("fresh", {{"ok", true}}));
    EXPECT_TRUE(log.contains("set aside as")) << log.text();
    EXPECT_EQ(store.read("fresh"), json({{"ok", true}}));
}

TEST_F(KeyValueStoreTest, SharedStoreAndSharedRecordFollowTheStorageFolder) {
    engine::AppFolders::overrideRoot(dir.path());
    // The shared store may still be open elsewhere; once closed, it opens again under the folder
    // set just above.
    engine::run().closeStore();
    {
        SharedRecord record("VelMora_data");
        EXPECT_EQ(record.data, json::object());
        record.data["UDID"] = "abc";
        ASSERT_TRUE(record.flush());
        // Changes to data stay in memory until flush(), so reload() brings back "abc".
        record.data["UDID"] = "unsaved";
        record.reload();
        EXPECT_EQ(record.data["UDID"], "abc");
    }
    EXPECT_EQ(engine::run().store().file(), dir / "storage" / "records.sqlite");
    engine::run().closeStore();
    // A new record object on a reopened store, so the value has to come from the file.
    EXPECT_EQ(SharedRecord("VelMora_data").data["UDID"], "abc");
    EXPECT_TRUE(SharedRecord("VelMora_data").clear());
    EXPECT_EQ(SharedRecord("VelMora_data").data, json::object());
    engine::run().closeStore();
    engine::AppFolders::clearOverride();
}

// A child process saves one record in a loop and reports each completed save through a pipe; it is killed
// at a random moment. The record must then hold one whole save, no older than the last one reported.
TEST_F(KeyValueStoreTest, AKillDuringASaveLoopLeavesTheLastCompleteRecord) {
    // 24 members with 3,000 characters each make a save of over 72,000 bytes. It spans many pages,
    // which gives a kill the chance to fall inside it.
    constexpr int kMembers = 24;
    fs::create_directories(dbFile.parent_path());
    for (int round = 0; round < 5; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            KeyValueStore store(dbFile);
            // Each round counts from its own million, so round 2 starts at 2,000,000 and its
            // numbers cannot be mistaken for those of an earlier round.
            for (long long i = round * 1000000LL;; ++i) {
                json members;
                for (int m = 0; m < kMembers; ++m) {
                    members["m" + std::to_string(m)] = {{"save", i},
                                                        {"pad", std::string(3000, char('a' + m))}};
                }
                // The child leaves through _exit with its own code and never returns into the test
                // framework. A number goes into the pipe only after its save has succeeded.
                if (!store.write("save", members)) _exit(3);
                if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(4);
            }
        }
        // Without this the parent would itself hold the pipe's write end open, and the reading
        // loop after the kill would wait forever instead of meeting the end.
        close(fds[1]);
        long long last = -1;
        // Three reports are awaited first, so the kill comes while the loop is running and not
        // during the opening of the store.
        int acks = 0;
        while (acks < 3 && read(fds[0], &last, sizeof last) == static_cast<ssize_t>(sizeof last)) ++acks;
        // The wait grows by round from 1,000 to 15,800 microseconds, so the kills fall at
        // different points of a save.
        std::this_thread::sleep_for(std::chrono::microseconds(1000 + 3700 * round));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // A child that failed and left with code 3 or 4 was not ended by a signal, so it is caught
        // here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child ended by itself, status " << status;
        // Reports sent between the third one and the kill are still in the pipe; reading them all
        // makes last the newest.
        long long ack;
        while (read(fds[0], &ack, sizeof ack) == static_cast<ssize_t>(sizeof ack)) last = ack;
        close(fds[0]);
        ASSERT_GE(last, round * 1000000LL);

        KeyValueStore store(dbFile);
        json record = store.read("save");
        ASSERT_EQ(record.size(), static_cast<std::size_t>(kMembers)) << "round " << round;
        // The number in m0 is the measure for all the others: a member with a different number
        // would mean that two saves were mixed.
        long long saved = record["m0"]["save"].get<long long>();
        for (int m = 0; m < kMembers; ++m) {
            EXPECT_EQ(record["m" + std::to_string(m)]["save"], saved) << "round " << round << " member " << m;
            EXPECT_EQ(record["m" + std::to_string(m)]["pad"], std::string(3000, char('a' + m)));
        }
        // The save in flight when the kill came may have committed without being reported.
        EXPECT_TRUE(saved == last || saved == last + 1) << "saved " << saved << ", last reported " << last;
    }
}

}  // namespace
