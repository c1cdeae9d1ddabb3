// Every test runs in a fresh run of its own, with the app folders in a new temporary folder, so no
// test sees another test's services, class-wide values or stored records, nor the records, caches
// and files of the person running the tests. Tests that need folders of their own still override them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"

namespace {

class FreshRunPerTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        engine::Run::endImplicit();
        root_ = std::filesystem::temp_directory_path() /
                ("nimbleton-tests-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
        run_ = std::make_unique<engine::Run>();
        engine::AppFolders::overrideRoot(root_);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        run_.reset();
        engine::Run::endImplicit();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::unique_ptr<engine::Run> run_;
    std::filesystem::path root_;
    int count_ = 0;
};

// Registered before main() runs; GoogleTest owns the listener.
[[maybe_unused]] const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunPerTest);
    return true;
}();

}  // namespace
