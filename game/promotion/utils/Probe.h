#pragma once
// Whether a folder can be written: opens a file in it for writing (creating the folders on its path)
// and closes it at once. Nothing is flushed to disk; the file is only a probe.
#include <filesystem>
#include <optional>

namespace nimbleton {

bool probeWritable(const std::optional<std::filesystem::path>& file);

}  // namespace nimbleton
