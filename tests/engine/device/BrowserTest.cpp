/*
 * Checks which addresses may be handed to a browser and what becomes of the others. One table
 * feeds both the bare check and open() on a recording browser installed in run(), so the two must
 * agree row by row. Tests that install a browser put null back at their end, since run() is shared
 * by all of them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/device/Browser.h"
#include "engine/device/TestBrowser.h"

namespace engine {
namespace {

struct UrlCase {
    std::string url;
    bool allowed;
};

// Accepted schemes match in any case, and web addresses need "//" and a host. Spaces pass in the
// query of the first row but not in or before a host; control characters and overlong addresses
// are refused.
const UrlCase kUrls[] = {
    {"http://127.0.0.1:8765/site/?utm_source=air.com.orbello.nimbleton&utm_medium=game&utm_campaign=Orbello "
     "- Nimbleton",
     true},
    {"https://example.org/", true},
    {"HTTPS://Example.org/path?q=1#top", true},
    {"https://example.org", true},
    {"market://details?id=air.com.orbello.other", true},
    {"itms-apps://itunes.apple.com/app/id000000000", true},
    {"itms-appss://apps.apple.com/app/id000000000", true},
    {"", false},
    {"example.org", false},
    {"//example.org/", false},
    {"http:", false},
    {"http://", false},
    {"https:///etc/passwd", false},
    {"http:example.org", false},
    {"http://exa mple.org/", false},
    {"http:// example.org/", false},
    {" https://example.org/", false},
    {"https://example.org/\nsecond line", false},
    {"https://example.org/\x7f", false},
    {"file:///etc/passwd", false},
    {"javascript:alert(1)", false},
    {"data:text/html,hi", false},
    {"ftp://example.org/", false},
    {"mailto:someone@example.org", false},
    {"intent://scan/#Intent;scheme=zxing;end", false},
    {"itms-services://?action=download-manifest&url=https://example.org/x.plist", false},
    {"-https://example.org/", false},
    {"https://example.org/" + std::string(9000, 'a'), false},
};

TEST(BrowserTest, OnlyWebAndStoreAddressesPassTheCheck) {
    for (const auto& c : kUrls) {
        // The last row is over 9000 characters long, so the trace shows only its start.
        SCOPED_TRACE(c.url.substr(0, 80));
        EXPECT_EQ(Browser::isAllowed(c.url), c.allowed);
    }
}

TEST(BrowserTest, RefusedAddressesAreLoggedAndNeverHandedOver) {
    auto browser = std::make_shared<TestBrowser>();
    run().installBrowser(browser);
    std::size_t allowed = 0;
    for (const auto& c : kUrls) {
        SCOPED_TRACE(c.url.substr(0, 80));
        // A new capture for each row, so an earlier refusal cannot count for this one.
        LogCapture logs;
        EXPECT_EQ(run().browser().open(c.url, "blank"), c.allowed);
        EXPECT_EQ(logs.contains("[Browser] refused to open address: "), !c.allowed);
        if (c.allowed) {
            ++allowed;
            EXPECT_EQ(browser->lastUrl(), c.url);
            EXPECT_EQ(browser->opened().back().window, "blank");
        }
    }
    // Equal counts show that no refused address was recorded.
    EXPECT_EQ(browser->opened().size(), allowed);
    run().installBrowser(nullptr);
}

TEST(BrowserTest, ALoggedAddressCannotForgeLogLines) {
    auto browser = std::make_shared<TestBrowser>();
    run().installBrowser(browser);
    LogCapture logs;
    run().browser().open("javascript:x\n[Sound] fake line");
    // The line break arrives as the four characters \x0a, so the text after it stays on the same
    // log line.
    EXPECT_TRUE(logs.contains("javascript:x\\x0a[Sound] fake line"));
    EXPECT_TRUE(browser->opened().empty());
    run().installBrowser(nullptr);
}

}  // namespace
}  // namespace engine
