// Printing through libcups to a real IPP printer on loopback: ippeveprinter (cups-ipp-utils) is
// started on a free port with a spool folder of its own, and the job it keeps is read back as PWG
// raster. Also a print with no print service to reach.
#include <cups/raster.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>

#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/device/Printer.h"
#include "engine/display/Bitmap.h"

extern char** environ;

namespace engine {
namespace {

namespace fs = std::filesystem;

int freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool accepts(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

pid_t spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore(extraEnv);
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// A picture of 1280 × 768: black, with a white block over its top left corner (320 × 192).
std::shared_ptr<BitmapData> testPicture() {
    auto p = BitmapData::create(1280, 768, false, 0xFF000000);
    p->fillRect({0, 0, 320, 192}, 0xFFFFFFFF);
    return p;
}

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<App>(std::make_unique<HeadlessBackend>(), 30);
        root = fs::temp_directory_path() / ("nimbleton-print-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "spool");
    }
    void TearDown() override {
        stop(printerPid);
        stop(busPid);
        app.reset();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // The IPP printer on loopback; false when it cannot be started here.
    bool startPrinter() {
        // ippeveprinter announces itself over DNS-SD and needs a message bus for that; a private bus
        // keeps the announcement inside the test.
        std::string bus = "unix:path=" + (root / "bus").string();
        busPid = spawn({"dbus-daemon", "--session", "--nofork", "--address=" + bus}, {});
        port = freePort();
        if (busPid <= 0 || port <= 0) return false;
        for (int i = 0; i < 100 && !fs::exists(root / "bus"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        printerPid =
            spawn({"ippeveprinter", "-p", std::to_string(port), "-d", (root / "spool").string(), "-k", "-f",
                   "image/pwg-raster,image/jpeg", "-r", "off", "-n", "localhost", "NimbletonTest"},
                  {"DBUS_SYSTEM_BUS_ADDRESS=" + bus});
        if (printerPid <= 0) return false;
        for (int i = 0; i < 250; ++i) {
            if (accepts(port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    Printer::Result printAndWait(Printer& printer, int& framesRun) {
        Printer::Result result;
        bool done = false;
        auto handle = printer.print(*testPicture()->raster(), "Nimbleton", [&](const Printer::Result& r) {
            result = r;
            done = true;
        });
        EXPECT_FALSE(done);  // never inside the call
        for (framesRun = 0; framesRun < 3000 && !done; ++framesRun) {
            app->step();
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(done);
        return result;
    }
    fs::path spooledJob() {
        for (int i = 0; i < 500; ++i) {
            for (auto& e : fs::recursive_directory_iterator(root / "spool"))
                if (e.is_regular_file() && e.path().extension() == ".pwg") return e.path();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    Platform platform{true};
    std::unique_ptr<App> app;
    fs::path root;
    pid_t busPid = -1, printerPid = -1;
    int port = 0;
};

TEST_F(PrinterTest, OnePageWithThePictureFittedArrivesAtTheIppPrinter) {
    if (!startPrinter())
        GTEST_SKIP() << "ippeveprinter (cups-ipp-utils) and dbus-daemon are needed for this test";
    CupsPrinter printer({"", "ipp://127.0.0.1:" + std::to_string(port) + "/ipp/print", 10000});
    int framesRun = 0;
    Printer::Result r = printAndWait(printer, framesRun);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_GT(r.jobId, 0);
    EXPECT_GT(framesRun, 1);  // the frames went on while the job was sent

    fs::path job = spooledJob();
    ASSERT_FALSE(job.empty());
    int fd = ::open(job.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    cups_raster_t* ras = cupsRasterOpen(fd, CUPS_RASTER_READ);
    ASSERT_TRUE(ras);
    cups_page_header2_t h, next;
    int pages = 0;
    std::vector<std::uint8_t> page;
    while (cupsRasterReadHeader2(ras, &next)) {
        ++pages;
        h = next;
        page.assign(std::size_t(h.cupsBytesPerLine) * h.cupsHeight, 0);
        for (unsigned y = 0; y < h.cupsHeight; ++y)
            cupsRasterReadPixels(ras, page.data() + std::size_t(y) * h.cupsBytesPerLine, h.cupsBytesPerLine);
    }
    cupsRasterClose(ras);
    ::close(fd);
    EXPECT_EQ(pages, 1);
    // The test printer's default paper: US letter, 8.5 × 11 inches at 300 dpi, grey.
    ASSERT_EQ(h.cupsWidth, 2550u);
    ASSERT_EQ(h.cupsHeight, 3300u);
    ASSERT_EQ(h.cupsBitsPerPixel, 8u);
    auto at = [&](int x, int y) { return int(page[std::size_t(y) * h.cupsBytesPerLine + x]); };
    // Margins of 1/4 inch (75 px) leave 2400 × 3150; the wide picture turns a quarter and fills the
    // height: 1890 × 3150 from (330, 75). Its top left corner lies at the printed area's lower left.
    EXPECT_GT(at(40, 40), 240);     // paper margin
    EXPECT_GT(at(200, 1650), 240);  // beside the picture
    EXPECT_LT(at(1275, 1650), 20);  // the black picture
    EXPECT_LT(at(2150, 3150), 20);
    EXPECT_GT(at(330 + 236, 75 + 2800), 235);  // the white block
    EXPECT_LT(at(330 + 236, 75 + 2200), 20);   // just above it: black
}

TEST_F(PrinterTest, NoPrintServiceIsReportedAndTheGameGoesOn) {
    // A service address where nothing listens.
    CupsPrinter printer({"127.0.0.1:" + std::to_string(freePort()), "", 2000});
    int framesRun = 0;
    Printer::Result r = printAndWait(printer, framesRun);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.message.empty());
    EXPECT_FALSE(printer.busy());
}

TEST_F(PrinterTest, WithoutLibcupsPrintingIsUnsupportedAndSaidInTheLog) {
    if (CupsPrinter::kLibraryLinkedIn) GTEST_SKIP() << "libcups is linked into this build";
    LogCapture log;
    CupsPrinter printer({"", "ipp://127.0.0.1:" + std::to_string(freePort()) + "/ipp/print", 2000},
                        {"libnimbleton-no-such-cups.so.9"});
    int framesRun = 0;
    Printer::Result r = printAndWait(printer, framesRun);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.unsupported);
    EXPECT_EQ(r.message,
              "printing is not supported on this device (libcups: none of libnimbleton-no-such-cups.so.9 "
              "could be loaded)");
    EXPECT_EQ(log.text(),
              "[Printer] printing is not supported on this device (libcups: none of "
              "libnimbleton-no-such-cups.so.9 could be loaded)\n");
    EXPECT_FALSE(printer.busy());
}

TEST_F(PrinterTest, PrinterAddressWhereNoneAnswersIsReported) {
    CupsPrinter printer({"", "ipp://127.0.0.1:" + std::to_string(freePort()) + "/ipp/print", 2000});
    int framesRun = 0;
    Printer::Result r = printAndWait(printer, framesRun);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("printer"), std::string::npos) << r.message;
}

}  // namespace
}  // namespace engine
