// Every test process starts with the app folders in a new temporary folder, so no test reads or
// writes the records, caches and files of the person running the tests. Tests that need folders of
// their own still override them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"

namespace {

class TemporaryAppFolders : public ::testing::Environment {
public:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() / ("nimbleton-tests-" + std::to_string(::getpid()));
        engine::AppFolders::overrideRoot(root_);
        engine::KeyValueStore::resetShared();
    }
    void TearDown() override {
        engine::KeyValueStore::resetShared();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

private:
    std::filesystem::path root_;
};

[[maybe_unused]] ::testing::Environment* const kFolders =
    ::testing::AddGlobalTestEnvironment(new TemporaryAppFolders);

}  // namespace
