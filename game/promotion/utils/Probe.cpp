/*
 * Tests for write access by really opening the file; a failed step gives false.
 */
#include "game/promotion/utils/Probe.h"

#include <fcntl.h>
#include <unistd.h>

namespace nimbleton {

bool probeWritable(const std::optional<std::filesystem::path>& file) {
    if (!file) return false;
    std::error_code ec;
    std::filesystem::create_directories(file->parent_path(), ec);
    if (ec) return false;
    // Without O_TRUNC, a file already there keeps its content.
    int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    return ::close(fd) == 0;
}

}  // namespace nimbleton
