// The cost of a key-value save (one SQLite transaction, synced to disk) against the plain baseline of
// writing the same bytes to a file atomically and syncing it; and the cost of a read against reading the
// file. Both sides do the same work (the record is built and turned into text on both), the figures are
// ratios in the same run, so they hold on a noisy machine, and the file system they ran on is named.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/vfs.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/store/AppFolders.h"
#include "engine/store/KeyValueStore.h"

namespace {

namespace fs = std::filesystem;

struct Scratch {
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "nimbleton-bench-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

// A "velEU"-like record: a table of consent values and a stored script of a few kilobytes.
nlohmann::json consentRecord(int generation) {
    nlohmann::json level = nlohmann::json::array();
    for (int i = 0; i < 12; ++i) {
        level.push_back(
            {{"name", "int_value" + std::to_string(i)}, {"type", "int"}, {"value", generation + i}});
    }
    return {{"level", level}, {"defaultSettingsData", std::string(4000, 's')}};
}

// The kind of file system under a folder, by its statfs magic number.
std::string fileSystemOf(const fs::path& p) {
    struct statfs st {};
    if (statfs(p.c_str(), &st) != 0) return "unknown";
    switch (static_cast<unsigned long>(st.f_type)) {
        case 0xEF53:
            return "ext2/3/4";
        case 0x01021994:
            return "tmpfs";
        case 0x794C7630:
            return "overlayfs";
        case 0x9123683E:
            return "btrfs";
        case 0x58465342:
            return "xfs";
        case 0x2FC12FC1:
            return "zfs";
        case 0xF2F52010:
            return "f2fs";
        default: {
            char hex[32];
            std::snprintf(hex, sizeof hex, "magic 0x%lX", static_cast<unsigned long>(st.f_type));
            return hex;
        }
    }
}

void BM_FileWriteBaseline(benchmark::State& state) {
    Scratch dir;
    int generation = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            engine::AppFolders::writeText(dir.path / "record.json", consentRecord(generation++).dump()));
    }
}
BENCHMARK(BM_FileWriteBaseline)->Unit(benchmark::kMicrosecond);

void BM_KeyValueSave(benchmark::State& state) {
    Scratch dir;
    engine::KeyValueStore store(dir.path / "records.sqlite");
    int generation = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.write("velEU", consentRecord(generation++)));
    }
}
BENCHMARK(BM_KeyValueSave)->Unit(benchmark::kMicrosecond);

void BM_FileReadBaseline(benchmark::State& state) {
    Scratch dir;
    engine::AppFolders::writeText(dir.path / "record.json", consentRecord(0).dump());
    for (auto _ : state) {
        auto text = engine::AppFolders::readText(dir.path / "record.json");
        benchmark::DoNotOptimize(nlohmann::json::parse(*text));
    }
}
BENCHMARK(BM_FileReadBaseline)->Unit(benchmark::kMicrosecond);

void BM_KeyValueRead(benchmark::State& state) {
    Scratch dir;
    engine::KeyValueStore store(dir.path / "records.sqlite");
    store.write("velEU", consentRecord(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.read("velEU"));
    }
}
BENCHMARK(BM_KeyValueRead)->Unit(benchmark::kMicrosecond);

// Prints save/baseline and read/baseline after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ratio = [&](const char* a, const char* b) {
            return times_.count(a) && times_.count(b) && times_[b] > 0 ? times_[a] / times_[b] : 0.0;
        };
        std::printf("save / atomic file write: %.2f\n", ratio("BM_KeyValueSave", "BM_FileWriteBaseline"));
        std::printf("read / file read and parse: %.2f\n", ratio("BM_KeyValueRead", "BM_FileReadBaseline"));
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    {
        Scratch dir;
        std::printf("file system of the scratch folder %s: %s\n", dir.path.parent_path().c_str(),
                    fileSystemOf(dir.path).c_str());
    }
    benchmark::Shutdown();
    return 0;
}
