#include "engine/core/Log.h"

#include <cstdio>

namespace engine {
namespace {
LogSink& sink() {
    static LogSink s;
    return s;
}
bool& debugEnabled() {
    static bool on = false;
    return on;
}
}  // namespace

void log(const std::string& line) {
    if (sink()) {
        sink()(line, false);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void debugLog(const std::string& line) {
    if (sink()) {
        sink()(line, true);
        return;
    }
    if (debugEnabled()) std::fprintf(stderr, "[debug] %s\n", line.c_str());
}

void setLogSink(LogSink s) { sink() = std::move(s); }
void setDebugLogEnabled(bool on) { debugEnabled() = on; }

LogCapture::LogCapture() {
    setLogSink([this](const std::string& line, bool) { text_ += line + "\n"; });
}
LogCapture::~LogCapture() { setLogSink(nullptr); }

}  // namespace engine
