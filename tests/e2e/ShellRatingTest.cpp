// The rating prompt end to end with the simulated ads and rating SDKs: the cover tests the
// conditions before it counts its visit, the counters carry over to the next run on the same device,
// and that run's cover shows the rate dialog, whose rate button opens the store page.
#include <gtest/gtest.h>

#include "game/rating/RateBoxExample.h"
#include "game/rating/SimulatedRatingSdk.h"
#include "tests/e2e/ShellTestSupport.h"

namespace e2e {
namespace {

class ShellRatingTest : public ShellE2E {
protected:
    // The rating SDK of the device's next start.
    std::shared_ptr<nimbleton::SimulatedRatingSdk> newRatingSdk() {
        nimbleton::SimulatedRatingSdk::Config c;
        c.today = [] { return 20000; };
        auto sdk = std::make_shared<nimbleton::SimulatedRatingSdk>(c);
        ratingSdk = sdk;
        return sdk;
    }
    engine::DisplayObjectPtr dialog() { return h->app().stage().getChildByName("rateDialogMc"); }
    static int channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }
};

TEST_F(ShellRatingTest, TheNextRunsCoverShowsTheRateDialog) {
    SimulatedAds ads{adsSdk};
    auto rating = newRatingSdk();
    startGame();
    h->device().maker = "Android Linux";  // the shell gives the prompt no store id there
    ASSERT_TRUE(waitFor("KcSkin"));
    ASSERT_TRUE(nimbleton::RateBoxExample::ins);
    frames(40);
    EXPECT_FALSE(dialog());  // one launch: not yet
    EXPECT_EQ(rating->launches(), 1);
    EXPECT_EQ(rating->events(), 1);  // the visit was counted after the test
    h->player().screenshot("ads_rate_cover_before");
    uint32_t coverCorner = h->backend().pixel(60, 300);
    h->keepFolders();
    auto folders = h->folders();
    h.reset();

    rating = newRatingSdk();
    HarnessOptions second = options();
    second.reuseFolders = folders;
    start(std::move(second));
    h->device().maker = "Android Linux";
    ASSERT_TRUE(waitFor("KcSkin"));
    EXPECT_EQ(rating->launches(), 2);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(rating->events(), 2);
    frames(40);
    EXPECT_FALSE(h->player().screenshot("ads_rate_dialog").empty());
    // The game behind is dimmed; the panel and its orange rate button are drawn over it.
    uint32_t dimmed = h->backend().pixel(60, 300);
    for (int shift : {0, 8, 16}) EXPECT_LT(channel(dimmed, shift), channel(coverCorner, shift));
    EXPECT_EQ(h->backend().pixel(640, 470) & 0xFFFFFF, 0xFFF6E8u);
    uint32_t rate = h->backend().pixel(300, 560);
    EXPECT_GT(channel(rate, 16), 0xF0);
    EXPECT_LT(channel(rate, 0), 0x90);
    // Rate opens the store's page through the engine's browser, once a grown-up passed the check.
    ASSERT_TRUE(h->player().tap("rateDialogMc.panelMc.rateBt"));
    EXPECT_FALSE(dialog());
    EXPECT_EQ(rating->answer(), "");
    EXPECT_TRUE(h->browser().opened().empty());
    ASSERT_TRUE(h->player().runLine("gate pass"));
    EXPECT_EQ(h->browser().lastUrl(), "market://details?id=" NIMBLETON_APP_ID);
    EXPECT_EQ(rating->answer(), "rated");
    EXPECT_TRUE(screen("KcSkin"));
}

}  // namespace
}  // namespace e2e
