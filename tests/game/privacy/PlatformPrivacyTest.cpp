// The platform facts that the consent request carries.
#include <gtest/gtest.h>

#include "engine/core/Run.h"
#include "engine/device/DeviceInfo.h"
#include "engine/device/TestDeviceInfo.h"
#include "game/privacy/PlatformPrivacy.h"
#include "game/settings/Settings.h"

namespace nimbleton {
namespace {

// The rows pin the edge cases too: a lower-case name comes out in capitals, and an empty
// description gives an empty OS that counts as mobile.
TEST(PlatformPrivacyTest, FactsFromThePlatformDescription) {
    struct Case {
        const char* description;
        const char* appId;
        const char* os;
        bool mobile;
        const char* id;
    };
    const Case cases[] = {
        {"LNX 1,0,0,0", "air.com.orbello.nimbleton", "LNX", false, "air.com.orbello.nimbleton"},
        {"WIN 32,0,0,0", "x", "WIN", false, "x"},
        {"MAC 1", "x", "MAC", false, "x"},
        {"AND 1,0,0,0", "x", "AND", true, "x"},
        {"IOS 1,0", "", "IOS", true, "none"},  // no application runtime
        {"lnx", "x", "LNX", false, "x"},
        {"", "x", "", true, "x"},
    };
    for (const auto& c : cases) {
        PlatformPrivacy p(c.description, c.appId);
        EXPECT_EQ(p.platformOS(), c.os) << c.description;
        EXPECT_EQ(p.mobile(), c.mobile) << c.description;
        EXPECT_EQ(p.applicationID(), c.id) << c.description;
        // An empty id means no application runtime, and applicationID() then reads "none" instead
        // of an empty text.
        EXPECT_EQ(p.hasApplicationRuntime(), std::string(c.appId) != "") << c.description;
    }
}

TEST(PlatformPrivacyTest, OnTheDesktop) {
    auto device = std::make_shared<engine::TestDeviceInfo>();
    // The test device is installed only while the object is built; the facts are read after its
    // removal.
    engine::run().installDevice(device);
    PlatformPrivacy p;
    engine::run().installDevice(nullptr);
    EXPECT_EQ(p.platformOS(), "LNX");
    EXPECT_FALSE(p.mobile());
    const std::string id = Settings::applicationId();
    // The expected value follows the same "none" rule, so the test holds whether or not the
    // settings name an application.
    EXPECT_EQ(p.applicationID(), id.empty() ? "none" : id);
}

}  // namespace
}  // namespace nimbleton
