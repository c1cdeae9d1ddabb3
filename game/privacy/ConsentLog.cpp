/*
 * Caps the consent log lines of a frame: each consentLog call counts itself in a budget kept in
 * the run's state, and calls past the limit write nothing.
 */
#include "game/privacy/ConsentLog.h"

#include <cstdint>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/time/Clock.h"

namespace nimbleton {

namespace {
struct LogBudget {
    std::uint64_t frame = UINT64_MAX;
    std::size_t lines = 0;
};
LogBudget& budget() {
    auto& b = engine::run().state<LogBudget>();
    const auto now = engine::run().clock().frameCount();
    if (b.frame != now) {
        b.frame = now;
        b.lines = 0;
    }
    return b;
}
}  // namespace

void consentLog(const std::string& line) {
    auto& b = budget();
    // Counted even when the line is left out, so the equality below holds for one call per frame
    // and the notice appears once.
    ++b.lines;
    if (b.lines < CONSENT_LOG_LINES_PER_FRAME) {
        engine::log(line);
    } else if (b.lines == CONSENT_LOG_LINES_PER_FRAME) {
        engine::log("\t!!!\t[CtrlEU]:further lines of the consent script in this frame are left out");
    }
}

std::size_t consentLogLinesThisFrame() { return budget().lines; }

}  // namespace nimbleton
