#pragma once
// The log lines of the consent package that a script can cause (its diagnostics, "tr", the null notes
// of the value table). A hostile script could write them without end; one frame writes at most
// MAX_LINES_PER_FRAME of them, then one line that says the rest of the frame's are left out.
#include <cstddef>
#include <string>

namespace nimbleton {

constexpr std::size_t CONSENT_LOG_LINES_PER_FRAME = 64;

void consentLog(const std::string& line);
// Lines written and left out in the current frame (tests).
std::size_t consentLogLinesThisFrame();

}  // namespace nimbleton
