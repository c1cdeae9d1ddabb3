// Build-time sound generator: `soundgen OUTDIR [NAME...]` writes OUTDIR/<NAME>.wav for each named
// sound (all of them when no name is given). An unknown name fails the build, so the list in
// CMakeLists.txt and the recipes here cannot drift apart silently.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Sounds.h"

namespace {

bool makeSound(const std::string& name, soundgen::Buffer& out) {
    if (name == "BGM") {
        out = soundgen::makeBgm();
        return true;
    }
    for (const auto& recipe : soundgen::effectRecipes()) {
        if (recipe.name == name) {
            out = recipe.make();
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: soundgen OUTDIR [NAME...]\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i) names.emplace_back(argv[i]);
    if (names.empty()) {
        names.emplace_back("BGM");
        for (const auto& recipe : soundgen::effectRecipes()) names.push_back(recipe.name);
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "soundgen: cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    for (const auto& name : names) {
        soundgen::Buffer buffer(44100, 1, 0.0);
        if (!makeSound(name, buffer)) {
            std::fprintf(stderr, "soundgen: no recipe for sound \"%s\"\n", name.c_str());
            return 1;
        }
        std::string error;
        if (!soundgen::writeWav16(buffer, (dir / (name + ".wav")).string(), error)) {
            std::fprintf(stderr, "soundgen: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
