// Start-up as whole processes, against the least a headless start must do, in one run:
// - the baseline: bench_sdl_minimal (SDL with the dummy driver, a software renderer on a 1280 × 768
//   picture, one frame, the end);
// - the scripted player with a one-line script (the game started to its first frame, then closed), with
//   a new data folder each time (a fresh device) and with the folder of an earlier run (warm).
// Both are started the same way (posix_spawn, dummy video and audio drivers) and waited for.
// The ratios come from rounds that start the three one after another (minimal, warm, fresh), so a
// stretch of a busy machine weighs on all three alike; each is the median of the rounds' times.
// NIMBLETON_BENCH_PLAYER names another player to time (an earlier build, for a before-and-after figure).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/FrameBaselines.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuild = fs::path(NIMBLETON_GEN_DIR).parent_path();

fs::path makeTemp(const char* what) {
    std::string pattern =
        (fs::temp_directory_path() / (std::string("nimbleton-start-") + what + "-XXXXXX")).string();
    char* made = mkdtemp(pattern.data());
    return made ? fs::path(made) : fs::path();
}

// Runs a program to its end with the given data folder as home; true when it exits with 0.
bool runProcess(const std::vector<std::string>& args, const fs::path& home) {
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + home.string(),
                                    "XDG_DATA_HOME=" + (home / "data").string(),
                                    "XDG_CONFIG_HOME=" + (home / "config").string()};
    if (const char* path = getenv("PATH")) env.push_back(std::string("PATH=") + path);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Scratch {
    fs::path dir = makeTemp("run");
    fs::path script = dir / "first_frame.play";
    // The earlier run of a warm start plays two seconds, so what the start-up screen makes after its
    // first frame (pictures made a slice a frame) is in the data folder as after any real start.
    fs::path earlier = dir / "earlier_run.play";
    Scratch() {
        std::ofstream(script) << "wait 1\n";
        std::ofstream(earlier) << "wait 60\n";
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::vector<std::string> player(const fs::path& play = {}) const {
        const char* other = getenv("NIMBLETON_BENCH_PLAYER");
        std::string program = other && *other ? other : (kBuild / "tools/play/play").string();
        return {program, (play.empty() ? script : play).string(), "--out", (dir / "shots").string()};
    }
};

void BM_SdlMinimalProcess(benchmark::State& state) {
    Scratch s;
    std::vector<std::string> args = {(kBuild / "bench_sdl_minimal").string()};
    for (auto _ : state)
        if (!runProcess(args, s.dir)) state.SkipWithError("bench_sdl_minimal failed");
}

void BM_PlayerFirstFrameFresh(benchmark::State& state) {
    Scratch s;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path home = makeTemp("home");
        state.ResumeTiming();
        runProcess(s.player(), home);
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(home, ec);
        state.ResumeTiming();
    }
}

void BM_PlayerFirstFrameWarm(benchmark::State& state) {
    Scratch s;
    fs::path home = s.dir / "home";
    fs::create_directories(home);
    runProcess(s.player(s.earlier), home);  // the earlier run that leaves its files
    for (auto _ : state) runProcess(s.player(), home);
}

double msOf(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Rounds of the three starts in turn; false when one of them fails.
bool alternatedRatios(int rounds) {
    Scratch s;
    fs::path warmHome = s.dir / "warm-home";
    fs::create_directories(warmHome);
    if (!runProcess(s.player(s.earlier), warmHome)) return false;
    const std::vector<std::string> minimal = {(kBuild / "bench_sdl_minimal").string()};
    std::vector<double> tMin, tWarm, tFresh;
    bool ok = true;
    for (int r = 0; r < rounds && ok; ++r) {
        tMin.push_back(msOf([&] { ok = runProcess(minimal, s.dir) && ok; }));
        tWarm.push_back(msOf([&] { ok = runProcess(s.player(), warmHome) && ok; }));
        fs::path home = makeTemp("home");
        tFresh.push_back(msOf([&] { ok = runProcess(s.player(), home) && ok; }));
        std::error_code ec;
        fs::remove_all(home, ec);
    }
    if (!ok) return false;
    const double base = median(tMin);
    std::printf(
        "%d alternated rounds: minimal SDL process %.1f ms, player warm %.1f ms, fresh %.1f ms (medians)\n",
        rounds, base, median(tWarm), median(tFresh));
    std::printf("player to first frame, warm / minimal SDL process = %.2f (goal 2)\n", median(tWarm) / base);
    std::printf("player to first frame, fresh device / minimal SDL process = %.2f (goal 3)\n",
                median(tFresh) / base);
    return true;
}

}  // namespace

BENCHMARK(BM_SdlMinimalProcess)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerFirstFrameFresh)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerFirstFrameWarm)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The benchmarks one by one (five repetitions each), for their times; the ratios from rounds
    // that alternate the three, which a shared machine's slow and quick stretches move alike.
    bench::RatioReporter rep;
    if (!bench::runWithRatios(argc, argv, rep)) return 1;
    std::fflush(stdout);
    const bool ok = alternatedRatios(40);
    if (!ok) std::printf("a start failed: no ratios\n");
    std::fflush(stdout);
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
