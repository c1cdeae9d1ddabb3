/*
 * Sends each line to the installed sink or, without one, to standard error. Sink and debug switch
 * are process-wide and reached through functions, so they exist on first use, even during static
 * initialisation.
 */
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
    // A sink gets debug lines even while debug logging is off; the switch governs standard error
    // only.
    if (sink()) {
        sink()(line, true);
        return;
    }
    if (debugEnabled()) std::fprintf(stderr, "[debug] %s\n", line.c_str());
}

void setLogSink(LogSink s) { sink() = std::move(s); }

std::string printableForLog(const std::string& text, std::size_t maxChars) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < maxChars; ++i) {
        // Unsigned, so UTF-8 bytes from 0x80 up pass unchanged instead of comparing as negative
        // and being escaped.
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > maxChars) out += "...";
    return out;
}
void setDebugLogEnabled(bool on) { debugEnabled() = on; }

LogCapture::LogCapture() {
    setLogSink([this](const std::string& line, bool) { text_ += line + "\n"; });
}
LogCapture::~LogCapture() { setLogSink(nullptr); }

}  // namespace engine
