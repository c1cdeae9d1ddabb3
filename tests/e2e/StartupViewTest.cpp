#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Run.h"
#include "engine/library/Library.h"
#include "tests/e2e/GameHarness.h"

namespace {
constexpr uint32_t kSky = 0x8FD3F4;  // the top of the start-up picture's sky

uint32_t rgb(e2e::GameHarness& h, int x, int y) { return h.backend().pixel(x, y) & 0xFFFFFFu; }
}  // namespace

// On a new device the first frame shows the start-up screen at once, its big picture's place in the
// sky's colour, and the picture a few frames later; the next start reads the picture from disk and
// shows it in its first frame.
TEST(StartupViewTest, TheFirstFrameDoesNotWaitForTheStartUpPicture) {
    std::filesystem::path folders;
    {
        e2e::GameHarness h;
        h.keepFolders();
        folders = h.folders();
        h.player().frames(1);
        EXPECT_EQ(rgb(h, 640, 720), kSky) << "the hills are not drawn yet";
        EXPECT_EQ(rgb(h, 20, 300), kSky);
        EXPECT_NE(rgb(h, 640, 600), kSky) << "the bar is drawn";
        EXPECT_EQ(h.app().backgroundColor, kSky);
        ASSERT_TRUE(h.runUntil([] { return !engine::run().library().hiding(); }, 200));
        h.player().frames(2);
        EXPECT_NE(rgb(h, 640, 720), kSky) << "the hills are drawn";
        EXPECT_EQ(h.app().backgroundColor, 0x000000u);
    }
    {
        e2e::HarnessOptions o;
        o.reuseFolders = folders;
        e2e::GameHarness h(o);
        h.player().frames(1);
        EXPECT_NE(rgb(h, 640, 720), kSky) << "read from the disk cache in the first frame";
        EXPECT_EQ(h.app().backgroundColor, 0x000000u);
    }
    std::error_code ec;
    std::filesystem::remove_all(folders, ec);
}
