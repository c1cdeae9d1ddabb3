// A first start of the game on a device with no stored decision: the boot gate holds the preloader
// until the consent popups end, then the bar fills and the cover opens.
#include <gtest/gtest.h>

#include "engine/display/MovieClip.h"
#include "game/boot/BootUp.h"
#include "game/privacy/CtrlEU.h"
#include "tests/e2e/GameHarness.h"

namespace {

using e2e::GameHarness;
using e2e::HarnessOptions;

std::shared_ptr<engine::DisplayObject> cover(GameHarness& h) { return h.player().find("gameLayer.KcSkin"); }

TEST(FirstRunConsentTest, TheServersPopupsHoldThePreloaderAndTheCoverWaits) {
    HarnessOptions o;
    o.consentStored = false;
    GameHarness h(o);
    ASSERT_TRUE(h.server() && h.server()->running());
    // The script arrives, the bar makes way for the popups, and the game waits behind them.
    ASSERT_TRUE(h.runUntil([&] { return h.server()->requests("consent.php:script").size() == 1; }, 300));
    ASSERT_TRUE(h.runUntil(
        [&] {
            return nimbleton::CtrlEU::INS && nimbleton::CtrlEU::INS->curPopUp &&
                   nimbleton::CtrlEU::INS->curPopUp->numChildren() > 0;
        },
        300));
    h.player().frames(300);  // ten seconds with the popups open
    EXPECT_FALSE(nimbleton::BootUp::instance().isInit());
    EXPECT_FALSE(cover(h));
    auto bar = h.player().find("bar_content");
    ASSERT_TRUE(bar);
    EXPECT_FALSE(bar->visible);
    h.player().screenshot("first_run_consent_popup");
}

TEST(FirstRunConsentTest, AnOfflineFirstStartSettlesTwiceShowsTheBarOnceAndOpensTheCover) {
    HarnessOptions o;
    o.consentStored = false;
    o.startServer = false;
    GameHarness h(o);
    int acquired = 0;
    // The gate is made in the shell's first frame.
    ASSERT_TRUE(h.runUntil([] { return nimbleton::BootUp::exists(); }, 10));
    auto consent = nimbleton::BootUp::instance().listen(nimbleton::BootUp::CONSENT_ACQUIRE,
                                                        [&](engine::Event&) { ++acquired; });
    // The request fails at once, the built-in script runs twice, the gate settles each time.
    ASSERT_TRUE(h.runUntil([] { return nimbleton::BootUp::instance().isInit(); }, 300));
    h.player().frames(5);
    EXPECT_EQ(acquired, 2);
    // The bar fills over 4 seconds and the cover opens about a second after that.
    ASSERT_TRUE(h.runUntil([&] { return cover(h) != nullptr; }, 30 * 8));
}

}  // namespace
