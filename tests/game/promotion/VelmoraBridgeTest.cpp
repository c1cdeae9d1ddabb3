// The device bridge: its single instance, the native calls and their failures, status messages as
// events, and the desktop stand-in's id.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>

#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"
#include "game/promotion/extension/Velmora.h"
#include "game/promotion/extension/Version.h"
#include "tests/engine/store/TempDir.h"

namespace nimbleton::extension {
namespace {

class VelmoraBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { engine::AppFolders::overrideRoot(dir.path()); }
    void simulate() {
        native = std::make_shared<SimulatedNativeContext>();
        // The factory reads native when it is called, not when it is installed. A test can
        // therefore swap the object and the next bridge gets the new one. Another context id gets
        // nullptr, and made counts the calls.
        NativeContext::installFactory([this](const std::string& id) -> std::shared_ptr<NativeContext> {
            ++made;
            return id == Velmora::EXT_CONTEXT_ID ? native : nullptr;
        });
    }
    engine::Run run;
    enginetest::TempDir dir;
    std::shared_ptr<SimulatedNativeContext> native;
    int made = 0;
};

TEST_F(VelmoraBridgeTest, OneInstanceMadeOnlyThroughService) {
    simulate();
    EXPECT_FALSE(Velmora::exists());
    Velmora::init("ignored");
    Velmora& bridge = Velmora::service();
    EXPECT_EQ(&bridge, &Velmora::service());
    // One call of the factory covers init and the service calls before it.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(bridge.extensionId(), "com.velmora.Plugin");
    EXPECT_EQ(bridge.version(), "1.0.119");
    EXPECT_STREQ(Version::VERSION, "1.0.119");
    try {
        // Direct construction is refused with a logic_error while the instance exists.
        Velmora outside;
        FAIL() << "made outside service";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(
            e.what(),
            "The singleton has already been created. Use Velmora.service to access the functionality");
    }
    bridge.dispose();
    EXPECT_TRUE(native->disposed);
    EXPECT_FALSE(Velmora::exists());
    // The replacement must be in place before the next use, since isSupported makes the new bridge
    // by itself.
    native = std::make_shared<SimulatedNativeContext>();
    EXPECT_TRUE(Velmora::isSupported());  // a new instance on a new channel
    EXPECT_EQ(made, 2);
}

TEST_F(VelmoraBridgeTest, AbsentExtensionFailsConstructionAndTheNextUseTriesAgain) {
    NativeContext::installFactory(NativeContext::absent());
    // The second round shows that a failed construction leaves no half-made instance: it fails
    // with the same error again instead of handing one out.
    for (int i = 0; i < 2; ++i) {
        try {
            Velmora::service();
            FAIL() << "made without an extension";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "The native extension context could not be created");
        }
        EXPECT_FALSE(Velmora::exists());
    }
    simulate();
    EXPECT_NO_THROW(Velmora::service());
}

TEST_F(VelmoraBridgeTest, NativeCallsAndTheirFailures) {
    simulate();
    Velmora& bridge = Velmora::service();
    EXPECT_EQ(bridge.nativeVersion(), "2.3.4");
    EXPECT_EQ(bridge.implementation(), "simulated");
    EXPECT_EQ(bridge.uniqueId(), "sim-device-0001:vendor");
    // Called without an argument, uniqueId passes "vendor" to the native side as the kind of id.
    EXPECT_EQ(native->log.back().second, std::vector<nlohmann::json>{"vendor"});
    // The failures are handled in two ways. The two descriptive calls fall back to "0" and
    // "unknown", while uniqueId and isSupported let the error through, so their callers must
    // expect an exception.
    native->failing = {"version", "implementation", "deviceUniqueId", "isSupported"};
    EXPECT_EQ(bridge.nativeVersion(), "0");
    EXPECT_EQ(bridge.implementation(), "unknown");
    EXPECT_THROW(bridge.uniqueId(), std::runtime_error);
    EXPECT_THROW(Velmora::isSupported(), std::runtime_error);
}

TEST_F(VelmoraBridgeTest, PackageNoticesAskTheNativeSideOncePerSubscriptionAndArriveAsEvents) {
    simulate();
    Velmora& bridge = Velmora::service();
    std::vector<std::string> heard;
    auto removed = bridge.listen(PackageManagerEvent::PACKAGE_REMOVED, [&](engine::Event& e) {
        auto& p = dynamic_cast<PackageManagerEvent&>(e);
        heard.push_back(p.packageName.value_or("<none>"));
        PackageManagerEvent copy = p.clone();
        EXPECT_EQ(copy.type, "packagemanager:packageremoved");
        EXPECT_FALSE(copy.bubbles);
        EXPECT_FALSE(copy.cancelable);
    });
    bridge.addEventListener(PackageManagerEvent::PACKAGE_REMOVED, {this, "second"}, [](engine::Event&) {});
    auto error = bridge.listen("error", [&](engine::Event& e) {
        heard.push_back("error:" + dynamic_cast<ExtensionErrorEvent&>(e).text);
    });
    // Two subscriptions to package removal make two native calls; the one to "error" makes none.
    EXPECT_EQ(native->calls("addEventListener"), 2);

    native->status("packagemanager:packageremoved", R"({"packageName": "air.com.orbello.snailmail"})");
    native->status("packagemanager:packageremoved", "not json");
    native->status("packagemanager:packageremoved", "[1, 2]");
    native->status("extension:error", "the store is gone");
    native->status("something:else", "{}");
    // Five messages give three entries. Of the two malformed package notices one arrives as an
    // event without a name and the other not at all, the extension:error message arrives under the
    // type "error", and the unknown code reaches neither listener.
    EXPECT_EQ(heard,
              (std::vector<std::string>{"air.com.orbello.snailmail", "<none>", "error:the store is gone"}));
}

TEST_F(VelmoraBridgeTest, TheDesktopStandInKeepsARandomIdPerInstallReadableByTheUserAlone) {
    std::string id;
    {
        Velmora& bridge = Velmora::service();
        EXPECT_FALSE(Velmora::isSupported());
        EXPECT_EQ(bridge.implementation(), "desktop-standin");
        id = bridge.uniqueId();
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
        EXPECT_EQ(bridge.uniqueId(), id);
        // On a machine without this file nothing is read, and the comparison holds by itself.
        std::ifstream machine("/etc/machine-id");
        std::string machineId;
        machine >> machineId;
        EXPECT_NE(id, machineId);
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir / "storage/velmoraPlugin/device.id").c_str(), &st), 0);
    // The mask drops the file type bits, and 0600 leaves reading and writing to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second Run on the same folder plays the next start, so the equal id must come from the
    // file and not from memory. The root is set again for this run.
    engine::Run next;
    engine::AppFolders::overrideRoot(dir.path());
    EXPECT_EQ(Velmora::service().uniqueId(), id);
    // The id also depends on the kind asked for, so another kind gives another value on the same
    // install.
    EXPECT_NE(Velmora::service().uniqueId("other kind"), id);
}

}  // namespace
}  // namespace nimbleton::extension
