#pragma once
// The run of one start of the app, for tests that play several starts on one device: a run of its own,
// current while this lives, on the app folders of the run it is made in, so a start finds what the
// earlier ones stored (the store of the run it is made in is closed first, as at the end of a start).
// Everything else of the start (its library, app, services, settings) is made in it by the test.
#include <filesystem>

#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"

namespace nimbleton::testing {

class NextStart {
public:
    NextStart() : folders_(current()), run_() {
        engine::AppFolders::overrideFolders(folders_.storage, folders_.documents, folders_.home);
    }
    NextStart(const NextStart&) = delete;
    NextStart& operator=(const NextStart&) = delete;

private:
    struct Folders {
        std::filesystem::path storage, documents, home;
    };
    static Folders current() {
        engine::run().closeStore();
        return {engine::AppFolders::storage(), engine::AppFolders::documents(), engine::AppFolders::home()};
    }
    Folders folders_;
    engine::Run run_;
};

}  // namespace nimbleton::testing
