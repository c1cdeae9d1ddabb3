// The store under trouble that is not damage (full disk, I/O errors, a read-only file, a lock held by
// another process), damaged contents, saves once a frame, and private files. The troubles are made in
// ways that hold for root too: an injected fault in the store's file layer, SQLite's own read-only open,
// and a second process holding the write lock.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"
#include "engine/store/JsonLimits.h"
#include "engine/store/KeyValueStore.h"
#include "engine/store/LengthPrefixedFile.h"
#include "engine/store/SharedRecord.h"
#include "engine/time/Clock.h"
#include "tests/engine/store/TempDir.h"

namespace {

using engine::KeyValueStore;
using nlohmann::json;
namespace fs = std::filesystem;
using Fault = KeyValueStore::Fault;

const json kConsent = {{"level", json::array({{{"name", "int_agree"}, {"type", "int"}, {"value", 1}}})}};
const json kNewer = {{"level", json::array({{{"name", "int_agree"}, {"type", "int"}, {"value", 0}}})}};

class KeyValueStoreTroubleTest : public ::testing::Test {
protected:
    std::vector<fs::path> setAside() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dbFile.parent_path()))
            if (e.path().filename().string().find("records.sqlite.corrupt-") == 0) out.push_back(e.path());
        return out;
    }
    // Frames of a running app: the store's end-of-frame flush until it has written everything.
    static int framesUntilWritten(KeyValueStore& store, int limit = 100) {
        for (int frame = 1; frame <= limit; ++frame)
            if (store.flushChanges()) return frame;
        return -1;
    }
    static std::size_t count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    enginetest::TempDir dir;
    fs::path dbFile = dir / "storage/records.sqlite";
};

TEST_F(KeyValueStoreTroubleTest, TroubleThatIsNotDamageKeepsTheRecordsAndRetriesTheSave) {
    struct Case {
        const char* what;
        Fault fault;
        bool whileOpen;     // the trouble starts after the store has opened and read
        bool readsRecords;  // the stored record is still read when the trouble is there from the start
    };
    const Case cases[] = {
        {"a full disk from the start", Fault::DiskFull, false, true},
        {"the disk filling up while running", Fault::DiskFull, true, true},
        {"I/O errors from the start", Fault::IoError, false, false},
        {"I/O errors while running", Fault::IoError, true, true},
        {"a read-only file", Fault::ReadOnly, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dbFile.parent_path());
        ASSERT_TRUE(KeyValueStore(dbFile).write("velEU", kConsent));

        engine::LogCapture log;
        {
            KeyValueStore store(dbFile);
            if (c.whileOpen) {
                EXPECT_EQ(store.read("velEU"), kConsent);
                store.injectFault(c.fault);
            } else {
                store.injectFault(c.fault);
                EXPECT_EQ(store.read("velEU"), c.readsRecords ? kConsent : json::object()) << log.text();
            }
            EXPECT_EQ(store.isReadOnly(), c.fault == Fault::ReadOnly) << log.text();

            EXPECT_FALSE(store.write("velEU", kNewer));
            EXPECT_TRUE(log.contains("tried again on a later frame")) << log.text();
            // The kept save is what the game reads meanwhile.
            EXPECT_EQ(store.read("velEU"), kNewer);
            // Frames go on in trouble: tries, but the log does not grow with them.
            for (int frame = 0; frame < 200; ++frame) EXPECT_FALSE(store.flushChanges());
            EXPECT_LE(count(log.text(), "[KeyValueStore]"), 3u) << log.text();

            store.injectFault(Fault::None);
            int frames = framesUntilWritten(store);
            EXPECT_GE(frames, 1);
            EXPECT_LE(frames, 33) << "a save kept after trouble waits at most 32 frames for its next try";
            EXPECT_TRUE(log.contains("written again")) << log.text();
        }
        EXPECT_FALSE(log.contains("set aside")) << log.text();
        EXPECT_TRUE(setAside().empty());
        EXPECT_EQ(KeyValueStore(dbFile).read("velEU"), kNewer);
    }
}

// A second instance of the app (here: a child process) holds the write lock for as long as it likes.
TEST_F(KeyValueStoreTroubleTest, ALockHeldByAnotherProcessNeverStallsASave) {
    ASSERT_TRUE(KeyValueStore(dbFile).write("velEU", kConsent));
    int locked[2], release[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(locked[0]);
        close(release[1]);
        sqlite3* db = nullptr;
        if (sqlite3_open(dbFile.c_str(), &db) != SQLITE_OK) _exit(2);
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) _exit(3);
        char byte = 1;
        if (write(locked[1], &byte, 1) != 1) _exit(4);
        if (read(release[0], &byte, 1) < 0) _exit(5);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        _exit(0);
    }
    close(locked[1]);
    close(release[0]);
    char byte = 0;
    ASSERT_EQ(read(locked[0], &byte, 1), 1);

    engine::LogCapture log;
    {
        KeyValueStore store(dbFile);
        EXPECT_EQ(store.read("velEU"), kConsent);
        // Far below the seconds a waiting save took: a few milliseconds are allowed for the lock.
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(store.write("velEU", kNewer));
        for (int frame = 0; frame < 40; ++frame) EXPECT_FALSE(store.flushChanges());
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(1500))
            << "a save and 40 frames of retries waited on the lock";
        EXPECT_TRUE(log.contains("locked")) << log.text();
        EXPECT_EQ(store.read("velEU"), kNewer);

        close(release[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_GE(framesUntilWritten(store), 1);
    }
    close(locked[0]);
    EXPECT_TRUE(setAside().empty());
    EXPECT_EQ(KeyValueStore(dbFile).read("velEU"), kNewer);
}

TEST_F(KeyValueStoreTroubleTest, ADeeplyNestedStoredValueMakesItsRecordDamagedNotACrash) {
    ASSERT_TRUE(KeyValueStore(dbFile).write("velEU", kConsent));
    ASSERT_TRUE(KeyValueStore(dbFile).write("localization", {{"loc", "de"}}));
    {
        // Another program (or a damaged disk) leaves a value nested 100,000 levels deep.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dbFile.c_str(), &db), SQLITE_OK);
        std::string deep = std::string(100000, '[') + std::string(100000, ']');
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(
            sqlite3_prepare_v2(db, "UPDATE members SET value = ?1 WHERE record = 'velEU'", -1, &st, nullptr),
            SQLITE_OK);
        sqlite3_bind_text(st, 1, deep.data(), static_cast<int>(deep.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    engine::LogCapture log;
    KeyValueStore store(dbFile);
    EXPECT_EQ(store.read("velEU"), json::object());
    EXPECT_TRUE(log.contains("\"velEU\" is damaged")) << log.text();
    EXPECT_LT(log.text().size(), 1000u);
    EXPECT_EQ(store.read("localization"), json({{"loc", "de"}}));
    EXPECT_TRUE(setAside().empty());

    // Asked again, the new answer replaces the damaged record.
    ASSERT_TRUE(store.write("velEU", kNewer));
    EXPECT_EQ(KeyValueStore(dbFile).read("velEU"), kNewer);

    // A value built too deep in memory is refused, not written for the next start to choke on.
    json deep = json::array();
    for (int i = 0; i < 1000; ++i) {
        json outer = json::array();
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    EXPECT_FALSE(store.write("velEU", {{"level", deep}}));
    EXPECT_FALSE(store.markChanged("velEU", {{"level", deep}}));
    EXPECT_TRUE(log.contains("nests deeper than 64 levels")) << log.text();
    EXPECT_EQ(store.read("velEU"), kNewer);
    EXPECT_EQ(engine::JsonLimits::dumpForLog(deep), "(a value nested deeper than 64 levels)");
}

TEST(JsonLimitsTest, DepthCountsBracketsOutsideStrings) {
    struct Case {
        std::string text;
        bool within;
    };
    const Case cases[] = {
        {R"({"level":[{"name":"int_agree","value":1}]})", true},
        {std::string(64, '[') + std::string(64, ']'), true},
        {std::string(65, '[') + std::string(65, ']'), false},
        {std::string(65, '{'), false},  // cut short: still too deep
        {"\"" + std::string(1000, '[') + "\"", true},
        {R"(["a\"[[[[[[[[", 1])" + std::string(60, '[') + std::string(60, ']'), true},
        {R"(["a\\")" + std::string(64, '[') + "\"]", false},  // the backslash is escaped, the string ends
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::JsonLimits::textWithinDepth(c.text), c.within) << c.text.substr(0, 80);
}

TEST_F(KeyValueStoreTroubleTest, OnlyAFewSetAsideCopiesAreKeptEachReadableByTheUserAlone) {
    fs::create_directories(dbFile.parent_path());
    for (int i = 0; i < 5; ++i) {
        std::ofstream(dbFile, std::ios::binary) << "not a database, round " << i << std::string(4096, 'x');
        KeyValueStore store(dbFile);
        EXPECT_EQ(store.read("velEU"), json::object());
    }
    auto copies = setAside();
    ASSERT_EQ(copies.size(), 3u);
    bool newestKept = false;
    for (const auto& p : copies) {
        EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << p;
        std::ifstream in(p, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.rfind("not a database, round 4", 0) == 0) newestKept = true;
        EXPECT_EQ(text.find("round 0"), std::string::npos) << "the oldest copy is still there";
    }
    EXPECT_TRUE(newestKept);
}

// Every file and folder the app makes is the user's alone, whatever the umask.
TEST_F(KeyValueStoreTroubleTest, FilesAndFoldersOfTheAppAreReadableByTheUserAlone) {
    engine::AppFolders::overrideRoot(dir.path());
    mode_t saved = ::umask(0);
    {
        KeyValueStore store(engine::AppFolders::storage() / KeyValueStore::kFileName);
        ASSERT_TRUE(store.write("velEU", kConsent));
        ASSERT_TRUE(engine::LengthPrefixedFile::write(
            *engine::AppFolders::file(engine::AppFolders::Folder::Storage, "privacyPolicyTarnwick/agree.ptx"),
            "agreed"));
        ASSERT_TRUE(engine::AppFolders::writeText(
            *engine::AppFolders::file(engine::AppFolders::Folder::Storage, "velmoramoreApps/cache/list.json"),
            "[]"));
        // While the store is open its WAL and shared-memory files exist too.
        int files = 0, folders = 0;
        for (const auto& e : fs::recursive_directory_iterator(engine::AppFolders::storage())) {
            auto perms = e.status().permissions() & fs::perms::all;
            if (e.is_directory()) {
                ++folders;
                EXPECT_EQ(perms, fs::perms::owner_all) << e.path();
            } else {
                ++files;
                EXPECT_EQ(perms, fs::perms::owner_read | fs::perms::owner_write) << e.path();
            }
        }
        EXPECT_EQ(folders, 3);
        EXPECT_GE(files, 5) << "records.sqlite with -wal and -shm, agree.ptx, list.json";
    }
    EXPECT_EQ(fs::status(engine::AppFolders::storage()).permissions() & fs::perms::all, fs::perms::owner_all);
    ::umask(saved);
    engine::AppFolders::clearOverride();
}

// The consent code saves through markChanged(); the app's frame writes what changed once.
TEST_F(KeyValueStoreTroubleTest, SavesMarkedChangedReachTheDiskOnceAFrame) {
    engine::AppFolders::overrideRoot(dir.path());
    engine::run().closeStore();
    {
        engine::Platform platform(true);
        engine::App app(std::make_unique<engine::HeadlessBackend>(), 30);
        KeyValueStore& store = engine::run().store();
        int saves = 0;
        auto tick = engine::run().clock().tick([&] {
            engine::SharedRecord record("velEU");
            for (int i = 0; i < 500; ++i) {
                record.data["n"] = ++saves;
                ASSERT_TRUE(record.markChanged());
            }
        });
        app.step();
        auto first = store.commits();
        EXPECT_EQ(KeyValueStore(dbFile).read("velEU"), json({{"n", 500}}));
        for (int frame = 0; frame < 5; ++frame) app.step();
        EXPECT_EQ(store.commits() - first, 5u) << "one write per frame for 2,500 saves";
        EXPECT_EQ(KeyValueStore(dbFile).read("velEU"), json({{"n", 3000}}));
        tick = engine::Subscription();
        app.step();
        EXPECT_EQ(store.commits() - first, 5u) << "a frame without saves writes nothing";
    }
    engine::run().closeStore();
    engine::AppFolders::clearOverride();
}

}  // namespace
