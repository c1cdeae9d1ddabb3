#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/display/Shape.h"
#include "engine/library/Library.h"
#include "tests/engine/store/TempDir.h"

using namespace engine;

namespace {
const char* kDot =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-10 -10 20 20'><circle r='9' fill='#7BD389'/></svg>";

void write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}
}  // namespace

// A screen's file is read when one of its symbols is first needed; what it names in other files
// brings those in; the files nobody needs stay unread. The same whether the folder's files were
// read on a thread ahead of the load or by it.
TEST(LibraryOnDemandTest, AFileIsReadWhenItsSymbolIsFirstNeeded) {
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read by the load");
        Platform platform(true);
        enginetest::TempDir dir;
        write(
            dir.path() / "cover.json",
            R"({"symbols": {"Cover": {"children": [{"symbol": "Badge", "name": "badge", "x": 5}, {"art": "dot"}]},
                          "CoverButton": {"children": [{"art": "dot"}]}}})");
        write(dir.path() / "parts.json", std::string(R"({"art": {"dot": ")") + kDot + R"("},
          "symbols": {"Badge": {"frames": 2, "children": [{"art": "dot", "name": "face"}]}}})");
        write(dir.path() / "level.json", R"({"symbols": {"Level": {"children": [{"art": "dot"}]}}})");
        Library lib;
        if (ahead) lib.useFolderRead(std::make_unique<LibraryFolderRead>(dir.path().string()));
        EXPECT_TRUE(lib.loadFolder(dir.path().string(), dir.path().string()).empty());
        for (const char* f : {"cover.json", "parts.json", "level.json"}) EXPECT_FALSE(lib.fileLoaded(f)) << f;
        EXPECT_TRUE(lib.hasSymbol("Cover"));
        EXPECT_TRUE(lib.hasSymbol("Badge"));
        EXPECT_FALSE(lib.hasSymbol("Nothing"));
        EXPECT_EQ(lib.symbolNames(), (std::vector<std::string>{"Badge", "Cover", "CoverButton", "Level"}));

        auto cover = lib.createAs<MovieClip>("Cover");
        ASSERT_TRUE(cover);
        auto badge = cover->child<MovieClip>("badge");
        ASSERT_TRUE(badge);
        EXPECT_DOUBLE_EQ(badge->x, 5);
        EXPECT_EQ(badge->totalFrames(), 2);
        EXPECT_TRUE(badge->getChildByName("face"));
        EXPECT_TRUE(lib.fileLoaded("cover.json"));
        EXPECT_TRUE(lib.fileLoaded("parts.json"));
        EXPECT_FALSE(lib.fileLoaded("level.json"));
        // The picture comes from the other file: the same art object everywhere.
        EXPECT_EQ(lib.art("dot"), lib.art("dot"));
        // A picture of the art folder is found by its name, as a file naming it would find it.
        write(dir.path() / "loose.svg", kDot);
        EXPECT_TRUE(lib.art("loose"));
        EXPECT_FALSE(lib.art("../loose"));
        EXPECT_TRUE(lib.timeline("Level"));
        EXPECT_TRUE(lib.fileLoaded("level.json"));
    }
}

// Errors of a file read on demand name the file and the symbol when it is read; a file whose
// names cannot be found without reading it is read (and its errors returned) at once.
TEST(LibraryOnDemandTest, ErrorsOfAFileShowWhenItIsRead) {
    for (bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "read ahead" : "read by the load");
        Platform platform(true);
        enginetest::TempDir dir;
        write(dir.path() / "broken.json", R"({"symbols": {"Half": {"children": [)");
        write(
            dir.path() / "screen.json",
            R"({"symbols": {"Screen": {"children": [{"symbol": "Gone", "name": "g"}]}, "Other": {"children": []}}})");
        std::vector<std::string> lines;
        setLogSink([&](const std::string& line, bool) { lines.push_back(line); });
        Library lib;
        if (ahead) lib.useFolderRead(std::make_unique<LibraryFolderRead>(dir.path().string()));
        auto errors = lib.loadFolder(dir.path().string(), dir.path().string());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "broken.json: not a JSON object");
        EXPECT_TRUE(lib.fileLoaded("broken.json"));
        lines.clear();
        EXPECT_TRUE(lib.create("Other"));
        setLogSink(nullptr);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0],
                  "[library] screen.json: symbol \"Screen\": child \"g\" names the missing symbol \"Gone\"");
        // A folder that is not there fails the load the same way; a read of another folder is not taken.
        Library none;
        none.useFolderRead(std::make_unique<LibraryFolderRead>((dir.path() / "gone").string()));
        EXPECT_EQ(
            none.loadFolder((dir.path() / "gone").string(), dir.path().string()),
            (std::vector<std::string>{(dir.path() / "gone").string() + ": cannot read the library folder"}));
        Library other;
        other.useFolderRead(std::make_unique<LibraryFolderRead>((dir.path() / "gone").string()));
        EXPECT_EQ(other.loadFolder(dir.path().string(), dir.path().string()).size(), 1u);
    }
}

// The names are found without reading the file, past texts that hold quotes, backslashes, braces
// and brackets of their own.
TEST(LibraryOnDemandTest, NamesAreFoundPastTextsWithQuotesAndBraces) {
    Platform platform(true);
    enginetest::TempDir dir;
    write(
        dir.path() / "tricky.json",
        R"({"art": {"dot": "<svg viewBox='-10 -10 20 20'>{ [ \"q\" \\</svg>", "pad\\": "<svg viewBox='0 0 4 4'>]</svg>"},
              "note": "} ] \\\" {",
              "symbols": {"Say\"Hi": {"children": [{"art": "dot"}]}, "Plain": {"children": []}}})");
    Library lib;
    EXPECT_TRUE(lib.loadFolder(dir.path().string(), dir.path().string()).empty());
    EXPECT_FALSE(lib.fileLoaded("tricky.json"));
    EXPECT_EQ(lib.symbolNames(), (std::vector<std::string>{"Plain", "Say\"Hi"}));
    EXPECT_TRUE(lib.create("Say\"Hi"));
    EXPECT_TRUE(lib.fileLoaded("tricky.json"));
    EXPECT_TRUE(lib.art("pad\\"));
}
