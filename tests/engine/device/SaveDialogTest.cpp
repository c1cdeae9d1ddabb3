// The save dialog: the desktop dialog as a real child process (a stand-in program that answers as
// zenity does), polled while frames go on; whole-file writes; the fallback that never overwrites.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Platform.h"
#include "engine/device/SaveDialog.h"
#include "engine/device/TestSaveDialog.h"
#include "engine/store/AppFolders.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Binary, so the bytes compare exactly. A file that cannot be opened gives an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test a temporary folder of its own that also stands in for the user's home
// (root/home), an app whose frames are stepped by hand, and a way to write small shell scripts
// that play the dialog.
class SaveDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("nimbleton-save-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "chosen");
        AppFolders::overrideRoot(root);
        app = std::make_unique<App>(std::make_unique<HeadlessBackend>(), 30);
    }
    void TearDown() override {
        // The app goes while its folders are still redirected, and the files go last.
        app.reset();
        AppFolders::clearOverride();
        // With an error code remove_all() does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A stand-in dialog program: it writes its arguments to args.txt, then runs `body`.
    fs::path program(const std::string& body) {
        fs::path p = root / "dialog.sh";
        // The arguments are written one to a line, and the quoted "$@" keeps those with spaces
        // whole. The stream is a temporary, so the script is closed and complete when this
        // statement ends, before anything runs it. Each call overwrites the same script.
        std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '"
                         << (root / "args.txt").string() << "'\n"
                         << body << "\n";
        // The script is started as a program, so it needs the execute permission.
        fs::permissions(p, fs::perms::owner_all);
        return p;
    }
    // Runs frames until the answer comes (false after about ten seconds of real time).
    bool frameUntil(const bool& done, int& framesRun) {
        // done is a reference that the test's callback sets from within a step, so it is looked at
        // again after each frame.
        for (framesRun = 0; framesRun < 2000 && !done; ++framesRun) {
            app->step();
            if (!done) SDL_Delay(5);
        }
        return done;
    }
    std::vector<std::uint8_t> bytes{0xFF, 0xD8, 'p', 'i', 'c', 0xFF, 0xD9};
    fs::path root;
    // Declared before app, so it is there before the app and is destroyed after it.
    Platform platform{true};
    std::unique_ptr<App> app;
};

TEST_F(SaveDialogTest, DesktopDialogRunsBesideTheFramesAndTheChosenFileIsWritten) {
    fs::path chosen = root / "chosen" / "My picture.jpg";
    // The 0.3 seconds keep the dialog open over many frames of about 5 ms. The quotes carry the
    // space in the file name through the shell.
    DesktopSaveDialog dialog(program("sleep 0.3; echo '" + chosen.string() + "'"),
                             DesktopSaveDialog::Kind::Zenity);
    bool done = false;
    SaveDialog::Result result;
    // The handle must be kept: dropping it withdraws the offer, as a later test shows.
    auto handle = dialog.offer(bytes, "Nimbleton.jpg", [&](const SaveDialog::Result& r) {
        done = true;
        result = r;
    });
    EXPECT_FALSE(done);  // never inside the offer
    int framesRun = 0;
    ASSERT_TRUE(frameUntil(done, framesRun));
    EXPECT_GT(framesRun, 5);  // the game drew frames while the dialog was open
    EXPECT_EQ(result.outcome, SaveDialog::Outcome::Saved);
    // echo ends the path with a line break, which must not become part of the name.
    EXPECT_EQ(result.path, chosen);
    EXPECT_EQ(readAll(chosen), std::string(bytes.begin(), bytes.end()));
    std::string args = readAll(root / "args.txt");
    EXPECT_NE(args.find("--save"), std::string::npos);
    // The dialog is offered the suggested name inside the Pictures folder of the redirected home.
    EXPECT_NE(args.find("--filename=" + (root / "home" / "Pictures" / "Nimbleton.jpg").string()),
              std::string::npos);
    // No temporary file is left beside it.
    int files = 0;
    for (auto& e : fs::directory_iterator(root / "chosen")) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(SaveDialogTest, AnswersThatSaveNothing) {
    struct Case {
        const char* what;
        std::string body;
        SaveDialog::Outcome outcome;
    };
    // Exit status 1, or success with no path, counts as the player's cancelling; the rest are
    // failures. "kill -9 $$" ends the shell by a signal instead of a status. The endless output
    // still exits with 0, so there the failure has to come from what was printed.
    const Case cases[] = {
        {"cancelled", "exit 1", SaveDialog::Outcome::Cancelled},
        {"closed without a path", "exit 0", SaveDialog::Outcome::Cancelled},
        {"a relative path", "echo '../escape.jpg'", SaveDialog::Outcome::Failed},
        {"a folder", "echo '" + (root / "chosen").string() + "'", SaveDialog::Outcome::Failed},
        {"a crash", "kill -9 $$", SaveDialog::Outcome::Failed},
        {"an error status", "exit 5", SaveDialog::Outcome::Failed},
        {"endless output", "yes /tmp/x | head -c 200000", SaveDialog::Outcome::Failed},
    };
    for (const Case& c : cases) {
        DesktopSaveDialog dialog(program(c.body), DesktopSaveDialog::Kind::Zenity);
        bool done = false;
        SaveDialog::Result result;
        auto handle = dialog.offer(bytes, "Nimbleton.jpg", [&](const SaveDialog::Result& r) {
            done = true;
            result = r;
        });
        int framesRun = 0;
        ASSERT_TRUE(frameUntil(done, framesRun)) << c.what;
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        EXPECT_TRUE(fs::is_empty(root / "chosen")) << c.what;
        EXPECT_FALSE(fs::exists(root / "escape.jpg")) << c.what;
        // A dialog that ran but gave no usable path must not lead to the fallback, which would
        // write to the Pictures folder.
        EXPECT_FALSE(fs::exists(root / "home" / "Pictures")) << c.what;
    }
}

TEST_F(SaveDialogTest, DroppedOfferClosesTheDialogAndWritesNothing) {
    fs::path chosen = root / "chosen" / "late.jpg";
    // Far longer than the test takes, so the dialog is surely still open when the offer is
    // dropped.
    DesktopSaveDialog dialog(program("sleep 30; echo '" + chosen.string() + "'"),
                             DesktopSaveDialog::Kind::Zenity);
    bool done = false;
    {
        // The inner block ends the life of this handle, and that is what drops the offer.
        auto handle = dialog.offer(bytes, "Nimbleton.jpg", [&](const SaveDialog::Result&) { done = true; });
        for (int i = 0; i < 5; ++i) app->step();
        EXPECT_TRUE(dialog.busy());
        // A second offer while it is open is refused.
        auto second = dialog.offer(bytes, "Other.jpg", [&](const SaveDialog::Result&) { done = true; });
        EXPECT_FALSE(second.active());
    }
    EXPECT_FALSE(dialog.busy());
    // A few more frames, in which a late answer would show itself. done lives outside the block,
    // so the callback could still set it.
    for (int i = 0; i < 5; ++i) app->step();
    EXPECT_FALSE(done);
    EXPECT_FALSE(fs::exists(chosen));
}

TEST_F(SaveDialogTest, WithoutADialogThePicturesFolderGetsANewFileEachTime) {
    fs::path pictures = root / "home" / "Pictures";
    fs::create_directories(pictures);
    // Takes the plain name beforehand, so the two offers must move on to "-2" and then "-3".
    std::ofstream(pictures / "Nimbleton.jpg") << "older picture";
    TestSaveDialog dialog;
    dialog.reply(TestSaveDialog::Reply::NoDialog);
    std::vector<fs::path> written;
    for (int i = 0; i < 2; ++i) {
        bool done = false;
        auto handle = dialog.offer(bytes, "Nimbleton.jpg", [&](const SaveDialog::Result& r) {
            done = true;
            EXPECT_EQ(r.outcome, SaveDialog::Outcome::Saved);
            written.push_back(r.path);
        });
        // With no dialog to wait for, a single frame brings the answer.
        app->step();
        ASSERT_TRUE(done);
    }
    EXPECT_EQ(readAll(pictures / "Nimbleton.jpg"), "older picture");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], pictures / "Nimbleton-2.jpg");
    EXPECT_EQ(written[1], pictures / "Nimbleton-3.jpg");
    EXPECT_EQ(readAll(written[1]), std::string(bytes.begin(), bytes.end()));
}

TEST_F(SaveDialogTest, PicturesFolderFollowsTheUserDirsFile) {
    fs::create_directories(root / "home" / ".config");
    // $HOME stands for the redirected home folder, so the result is root/home/Bilder.
    std::ofstream(root / "home" / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(SaveDialog::picturesFolder(), root / "home" / "Bilder");
}

TEST_F(SaveDialogTest, NamesThatAreNotPlainFileNamesAreRefused) {
    TestSaveDialog dialog;
    dialog.reply(TestSaveDialog::Reply::NoDialog);
    for (const char* name : {"../up.jpg", "a/b.jpg", "", ".."}) {
        // A refused offer returns an inactive handle and never calls back, so the callback itself
        // is a failure.
        auto handle = dialog.offer(bytes, name, [](const SaveDialog::Result&) { ADD_FAILURE(); });
        EXPECT_FALSE(handle.active()) << name;
    }
    // One frame, so that an answer or a write put off until later would be noticed.
    app->step();
    EXPECT_FALSE(fs::exists(root / "home" / "Pictures"));
}

}  // namespace
}  // namespace engine
