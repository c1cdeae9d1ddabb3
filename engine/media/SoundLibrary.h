#pragma once
// Finds sound assets by name in one folder: the sound "Name" is the file "<folder>/Name.wav".
#include <map>
#include <optional>
#include <string>

#include "engine/media/WavInfo.h"

namespace engine {

class SoundLibrary {
public:
    explicit SoundLibrary(std::string folder = defaultFolder());

    // Where the build writes the generated sounds.
    static std::string defaultFolder();
    // Asset names are plain words (letters, digits, '_' and '-'), never a path: a name can't
    // reach outside the sounds folder.
    static bool isValidName(const std::string& name);

    const std::string& folder() const { return folder_; }
    // The file of the sound, or nullopt when the name is invalid or there is no such file.
    std::optional<std::string> pathOf(const std::string& name) const;
    // The file's header facts, read once per name. A missing file gives nullopt silently; a file
    // that is not a valid WAVE gives nullopt and one log line.
    std::optional<WavInfo> info(const std::string& name) const;

private:
    std::string folder_;
    mutable std::map<std::string, std::optional<WavInfo>> cache_;
};

// A name made safe to print in a log line (control characters escaped, length capped).
std::string printableSoundName(const std::string& name);

}  // namespace engine
