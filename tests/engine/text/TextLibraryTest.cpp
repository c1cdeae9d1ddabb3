// The font and Unicode libraries opened at run time, and large drawn texts kept on disk between starts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/text/FontRegistry.h"
#include "engine/text/IcuApi.h"
#include "engine/text/TextField.h"
#include "engine/text/TextLayout.h"
#include "engine/text/TtfApi.h"
#include "engine/text/Unicode.h"
#include "tests/engine/store/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

const SDL_Color kTitleWhite{255, 255, 255, 255};
const SDL_Color kTitleBrown{74, 50, 40, 255};

std::vector<uint32_t> titlePixels(SDL_Surface* s) {
    std::vector<uint32_t> out;
    if (!s) return out;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        out.insert(out.end(), row, row + s->w);
    }
    return out;
}

// One start's drawing of the title as the start-up screen draws it (the outlined run), with the
// disk cache in `folder`; how many fonts the start opened comes back in *opened.
std::vector<uint32_t> drawTitle(const fs::path& folder, SDL_Color color, uint64_t* opened,
                                const char* text = "Nimbleton") {
    FontRegistry reg;
    reg.setDiskCache(folder);
    const auto face = reg.chain("FontHouse", false, false, CjkVariant::SC).at(0);
    SDL_Surface* s = reg.drawText(face, 96, 5, unicode::Script::Latin, false, text, color);
    auto px = titlePixels(s);
    if (s) SDL_FreeSurface(s);
    *opened = reg.fontsOpened();
    return px;
}

size_t textEntriesIn(const fs::path& folder) {
    size_t n = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec)) n += e.path().extension() == ".txp";
    return n;
}

}  // namespace

// Without the font library no font opens: text measures and draws as nothing, one log line says why,
// and nothing crashes.
TEST(TextLibrary, WithoutTheFontLibraryTextIsNotDrawnAndOneLineSaysWhy) {
    if (TtfApi::kLinkedIn) GTEST_SKIP() << "the font library is linked in";
    int logged = 0;
    setLogSink([&](const std::string& line, bool) {
        logged += line.find("[text] the font library could not be opened") != std::string::npos;
    });
    {
        FontRegistry reg({"libnimbleton-no-such-ttf.so.0"});
        const auto face = reg.chain("FontHouse", false, false, CjkVariant::SC).at(0);
        EXPECT_FALSE(reg.usable(face));
        EXPECT_EQ(reg.font(face, 30), nullptr);
        EXPECT_EQ(reg.measure(face, 30, unicode::Script::Latin, false, "Nimbleton"), 0);
        EXPECT_FALSE(reg.provides(face, 'N'));
        EXPECT_EQ(reg.drawText(face, 30, 2, unicode::Script::Latin, false, "Nimbleton", kTitleWhite),
                  nullptr);
    }
    setLogSink(nullptr);
    EXPECT_EQ(logged, 1);
}

// Without ICU text still lays out: lines break at spaces only, everything runs left to right, case
// maps in ASCII, one log line says why, and nothing crashes.
TEST(TextLibrary, WithoutTheUnicodeLibraryLinesBreakAtSpaces) {
    if (IcuApi::kLinkedIn) GTEST_SKIP() << "ICU is linked in";
    int logged = 0;
    setLogSink([&](const std::string& line, bool) {
        logged += line.find("[text] the Unicode library could not be opened") != std::string::npos;
    });
    IcuApi::useLibraryNames({"libnimbleton-no-such-icu.so.0"});
    EXPECT_EQ(IcuApi::get(), nullptr);

    // ICU would also break after the hyphen and between the two ideographs.
    std::vector<uint8_t> marks = unicode::lineBreaks(U"red ball-game 中文");
    std::vector<int> lineStarts;
    for (size_t i = 1; i < marks.size(); ++i)
        if (marks[i]) lineStarts.push_back(static_cast<int>(i));
    EXPECT_EQ(lineStarts, (std::vector<int>{4, 14, 16}));
    std::vector<uint8_t> levels;
    bool rtl = true;
    unicode::bidiLevels(U"שלום abc", levels, rtl);
    EXPECT_FALSE(rtl);
    EXPECT_EQ(levels, std::vector<uint8_t>(8, 0));
    EXPECT_EQ(unicode::toUpper("straße ıi", "tr"), "STRAßE ıI");
    EXPECT_EQ(unicode::toLower("ÀB", "fr"), "Àb");

    // A field too narrow for "red ball-game" puts the whole second word on the next line.
    auto tf = TextField::create();
    tf->setDefaultTextFormat(TextFormat("FontHouse", 24));
    tf->setBoxSize(1000, 100);
    tf->setText("ball-game");
    const double word = tf->textWidth();
    tf->setText("red ball-game");
    const double both = tf->textWidth();
    ASSERT_GT(both, word);
    tf->setWordWrap(true);
    tf->setBoxSize((word + both) / 2, 100);
    ASSERT_EQ(tf->numLines(), 2);
    EXPECT_EQ(tf->getLineText(0), "red ");
    EXPECT_EQ(tf->getLineText(1), "ball-game");
    setLogSink(nullptr);
    EXPECT_EQ(logged, 1);
}

// The title drawn at one start is read at the next, pixel for pixel, without opening its outlined
// font; a damaged entry is drawn again (one log line) and a drawing of other colours or text is not
// taken for it.
TEST(TextLibrary, ALargeDrawnTextIsReadBackAtTheNextStartUnlessItChanged) {
    enginetest::TempDir dir;
    const fs::path folder = dir / "textcache";
    uint64_t opened = 0;
    const auto drawn = drawTitle({}, kTitleWhite, &opened);
    ASSERT_GT(drawn.size(), 64u * 64u);
    EXPECT_EQ(opened, 2u) << "the file's probe and the outlined size";

    EXPECT_EQ(drawTitle(folder, kTitleWhite, &opened), drawn);
    EXPECT_EQ(textEntriesIn(folder), 1u);
    EXPECT_EQ(drawTitle(folder, kTitleWhite, &opened), drawn);
    EXPECT_EQ(opened, 1u) << "read from the disk: only the probe is opened";

    // Another colour or another text is drawn, not read, and kept beside.
    EXPECT_NE(drawTitle(folder, kTitleBrown, &opened), drawn);
    EXPECT_EQ(opened, 2u);
    drawTitle(folder, kTitleWhite, &opened, "Nimbletons");
    EXPECT_EQ(opened, 2u);
    EXPECT_EQ(textEntriesIn(folder), 3u);

    // A pixel changed on disk: refused, logged once, drawn again and written anew.
    std::vector<fs::path> entries;
    for (auto& e : fs::directory_iterator(folder)) entries.push_back(e.path());
    int logged = 0;
    setLogSink([&](const std::string& line, bool) {
        logged += line.find("[text] a drawn text on disk does not check out") != std::string::npos;
    });
    for (const auto& e : entries) {
        std::fstream f(e, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-4, std::ios::end);
        f.put('\x5a');
    }
    EXPECT_EQ(drawTitle(folder, kTitleWhite, &opened), drawn);
    EXPECT_EQ(opened, 2u);
    setLogSink(nullptr);
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(drawTitle(folder, kTitleWhite, &opened), drawn);
    EXPECT_EQ(opened, 1u);

    // A cut-short entry and a file of some other kind under an entry's name are refused the same way.
    for (const auto& e : entries) fs::resize_file(e, 100);
    EXPECT_EQ(drawTitle(folder, kTitleWhite, &opened), drawn);
    EXPECT_EQ(opened, 2u);
}

// Small runs are cheap to draw again and are not kept; without a folder nothing is.
TEST(TextLibrary, SmallRunsAndRunsWithoutAFolderAreNotKept) {
    enginetest::TempDir dir;
    const fs::path folder = dir / "textcache";
    {
        FontRegistry reg;
        reg.setDiskCache(folder);
        const auto face = reg.chain("FontHouse", false, false, CjkVariant::SC).at(0);
        SDL_Surface* s = reg.drawText(face, 14, 0, unicode::Script::Latin, false, "ok", kTitleBrown);
        ASSERT_NE(s, nullptr);
        SDL_FreeSurface(s);
    }
    EXPECT_EQ(textEntriesIn(folder), 0u);
    uint64_t opened = 0;
    drawTitle({}, kTitleWhite, &opened);
    EXPECT_FALSE(fs::exists(dir / "textcache"));
}

// The outlined title laid out and drawn over a half-covered band, as the start-up screen draws it:
// read back at the next start (its outline and its letters one colour each), the band comes out the
// same to the bit as when its runs were drawn.
TEST(TextLibrary, ATitleReadBackDrawsTheSameBandAsWhenItWasDrawn) {
    enginetest::TempDir dir;
    const fs::path folder = dir / "textcache";
    auto band = [&](uint64_t* opened) {
        FontRegistry reg;
        reg.setDiskCache(folder);
        TextLayout layout;
        std::vector<ResolvedFormat> formats(1);
        formats[0].font = "FontHouse";
        formats[0].size = 96;
        formats[0].color = 0xFFFFFF;
        formats[0].outlineColor = 0x4A3228;
        formats[0].outlineWidth = 5;
        const std::u32string text = U"Nimbleton";
        layout.build(reg, text, std::vector<uint32_t>(text.size(), 0), formats, {});
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 700, 160, 32, SDL_PIXELFORMAT_ARGB8888);
        // Half of it a see-through blue, half left clear: both ways a run is blended onto.
        SDL_Rect left{0, 0, 350, 160};
        SDL_FillRect(s, &left, 0x808FD3F4u);
        layout.render(reg, s, 1.0, 10, 10);
        auto px = titlePixels(s);
        SDL_FreeSurface(s);
        *opened = reg.fontsOpened();
        return px;
    };
    uint64_t openedDrawing = 0, openedReading = 0;
    const auto drawn = band(&openedDrawing);
    EXPECT_EQ(textEntriesIn(folder), 2u) << "the outline and the letters";
    size_t white = 0, brown = 0;
    for (uint32_t p : drawn) white += p == 0xFFFFFFFFu, brown += p == 0xFF4A3228u;
    EXPECT_GT(white, 2000u);
    EXPECT_GT(brown, 2000u);
    const auto read = band(&openedReading);
    EXPECT_EQ(openedReading + 1, openedDrawing) << "read from the disk: the outlined font is not opened";
    EXPECT_TRUE(read == drawn);
}
