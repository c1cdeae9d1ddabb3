#pragma once
// The one logger: plain lines to standard error, with a sink that tests can capture.
#include <cstddef>
#include <functional>
#include <string>

namespace engine {

void log(const std::string& line);
// Lines that carry personal data (device identifiers) go to the debug log only.
void debugLog(const std::string& line);

// Replaces the output of log/debugLog (both) until reset with nullptr.
using LogSink = std::function<void(const std::string& line, bool debug)>;
void setLogSink(LogSink sink);
void setDebugLogEnabled(bool on);

// Outside text made safe for a log line: control characters as \xNN (so a text cannot forge a line
// of its own), cut after maxChars with "...".
std::string printableForLog(const std::string& text, std::size_t maxChars);

// Captures lines for the lifetime of the object (tests).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::string& text() const { return text_; }
    bool contains(const std::string& s) const { return text_.find(s) != std::string::npos; }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

}  // namespace engine
