#pragma once
// Figures of a list of frame times (the player's --times report, the frame benchmark's scenes), so a
// real scene is measured the same way everywhere.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace play {

struct FrameStats {
    size_t frames = 0;
    double p50 = 0, p95 = 0, max = 0;
    size_t over33 = 0;  // frames longer than one frame at 30 frames a second
    // The three longest frames, longest first: (index of the frame in the script, ms).
    std::vector<std::pair<size_t, double>> longest;
};

inline FrameStats frameStats(std::vector<double> ms) {
    FrameStats s;
    s.frames = ms.size();
    if (ms.empty()) return s;
    for (size_t i = 0; i < ms.size(); ++i) s.longest.push_back({i, ms[i]});
    std::stable_sort(s.longest.begin(), s.longest.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    s.longest.resize(std::min<size_t>(3, s.longest.size()));
    std::sort(ms.begin(), ms.end());
    s.over33 = size_t(ms.end() - std::upper_bound(ms.begin(), ms.end(), 1000.0 / 30.0));
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5))]; };
    s.p50 = at(0.50);
    s.p95 = at(0.95);
    s.max = ms.back();
    return s;
}

inline std::string describe(const FrameStats& s) {
    char line[160];
    std::snprintf(line, sizeof line, "frames %zu: p50 %.2f ms, p95 %.2f ms, max %.2f ms, over 33.3 ms: %zu",
                  s.frames, s.p50, s.p95, s.max, s.over33);
    std::string out = line;
    for (size_t i = 0; i < s.longest.size(); ++i) {
        std::snprintf(line, sizeof line, "%s frame %zu %.2f ms", i ? "," : "; longest:", s.longest[i].first,
                      s.longest[i].second);
        out += line;
    }
    return out;
}

}  // namespace play
