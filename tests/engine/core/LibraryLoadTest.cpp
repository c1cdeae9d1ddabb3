// Libraries opened on a thread, one after another when a load follows another.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/LibraryLoad.h"
#include "engine/core/Run.h"

using engine::LibraryLoad;

namespace {

// What the loads did, in order, and on which thread.
struct LoadJournal {
    std::mutex m;
    std::vector<std::string> names;
    std::vector<std::thread::id> threads;
    LibraryLoad::Fill fill(const std::string& name, bool ok = true) {
        return [this, name, ok](void* handle) {
            std::lock_guard<std::mutex> lock(m);
            names.push_back(name + (handle ? "" : " (no handle)"));
            threads.push_back(std::this_thread::get_id());
            return ok && LibraryLoad::symbol(handle, "zlibVersion") != nullptr;
        };
    }
};

}  // namespace

TEST(LibraryLoadTest, LoadsThatFollowRunInOrderOnTheFirstLoadsThread) {
    LoadJournal j;
    LibraryLoad first({"libnimbleton-no-such-library.so.0", "libz.so.1"}, j.fill("first"));
    LibraryLoad second({"libz.so.1"}, j.fill("second"), &first);
    LibraryLoad third({"libz.so.1"}, j.fill("third", false), &second);
    EXPECT_FALSE(third.wait());
    EXPECT_EQ(third.failure(), "a function of the library is missing");
    EXPECT_TRUE(second.wait());
    EXPECT_TRUE(first.wait());
    EXPECT_TRUE(first.failure().empty());
    ASSERT_EQ(j.names, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(j.threads[0], j.threads[1]);
    EXPECT_EQ(j.threads[1], j.threads[2]);
    EXPECT_NE(j.threads[0], std::this_thread::get_id());

    // A load set to follow one that is over runs on a thread of its own; a missing library is named.
    LibraryLoad late({"libnimbleton-no-such-library.so.0"}, j.fill("late"), &first);
    EXPECT_FALSE(late.wait());
    EXPECT_TRUE(late.done());
    EXPECT_EQ(late.failure(), "none of libnimbleton-no-such-library.so.0 could be loaded");
    EXPECT_EQ(j.names.size(), 3u) << "nothing to fill without the library";
    // So does one set to follow a follower that is over.
    LibraryLoad later({"libz.so.1"}, j.fill("later"), &third);
    EXPECT_TRUE(later.wait());
    EXPECT_EQ(j.names.back(), "later");
}

// A follower destroyed before its turn waits for it: the thread it follows never runs a freed load.
TEST(LibraryLoadTest, AFollowerDestroyedEarlyWaitsForItsTurn) {
    LoadJournal j;
    LibraryLoad first({"libz.so.1"}, j.fill("first"));
    { LibraryLoad second({"libz.so.1"}, j.fill("second"), &first); }
    EXPECT_TRUE(first.wait());
    std::lock_guard<std::mutex> lock(j.m);
    EXPECT_EQ(j.names, (std::vector<std::string>{"first", "second"}));
}

// The load begun last is there to follow while it is going; one that is over or gone is not, so a
// load begun later after it starts a thread of its own.
TEST(LibraryLoadTest, TheLatestLoadIsTheOneBegunLastWhileItGoes) {
    engine::Run run;
    LoadJournal j;
    std::mutex gate;
    std::unique_lock<std::mutex> held(gate);
    auto slow = [&](const std::string& name) {
        auto fill = j.fill(name);
        return [&gate, fill](void* handle) {
            std::lock_guard<std::mutex> wait(gate);
            return fill(handle);
        };
    };
    EXPECT_EQ(LibraryLoad::latest(), nullptr);
    {
        LibraryLoad first({"libz.so.1"}, slow("first"));
        EXPECT_EQ(LibraryLoad::latest(), &first);
        LibraryLoad second({"libz.so.1"}, j.fill("second"), LibraryLoad::latest());
        EXPECT_EQ(LibraryLoad::latest(), &second);
        held.unlock();
        EXPECT_TRUE(second.wait());
        EXPECT_EQ(LibraryLoad::latest(), nullptr) << "over";
        std::lock_guard<std::mutex> lock(j.m);
        ASSERT_EQ(j.threads.size(), 2u);
        EXPECT_EQ(j.threads[0], j.threads[1]) << "the second followed the first on its thread";
    }
    EXPECT_EQ(LibraryLoad::latest(), nullptr) << "gone";
}
