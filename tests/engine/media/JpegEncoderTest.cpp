// The JPEG encoder: what a picture turns into when decoded again, whatever its pixel format and alpha.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/media/JpegEncoder.h"

namespace engine {
namespace {

// Each row fills a 64 by 48 surface with one colour, encodes it at quality 80, decodes it with
// SDL_image and compares one pixel.
TEST(JpegEncoderTest, DecodesToThePictureWithTransparencyOnWhite) {
    struct Case {
        const char* what;
        Uint32 format;
        Uint8 r, g, b, a;
        int wantR, wantG, wantB;
    };
    // The want columns are the colour blended over white. Red at alpha 128 keeps 255 in red, while
    // green and blue become 0 * 128/255 + 255 * 127/255 = 127. At alpha 0 the stored 10, 10, 10
    // must vanish into 255.
    const Case cases[] = {
        {"opaque", SDL_PIXELFORMAT_ARGB8888, 40, 120, 200, 255, 40, 120, 200},
        {"half transparent", SDL_PIXELFORMAT_ARGB8888, 255, 0, 0, 128, 255, 127, 127},
        {"transparent", SDL_PIXELFORMAT_ARGB8888, 10, 10, 10, 0, 255, 255, 255},
        {"three bytes", SDL_PIXELFORMAT_RGB24, 200, 60, 30, 255, 200, 60, 30},
        {"another format", SDL_PIXELFORMAT_ABGR8888, 30, 160, 90, 255, 30, 160, 90},
    };
    for (const Case& c : cases) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 48, 32, c.format);
        ASSERT_TRUE(s) << c.what;
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
        auto bytes = JpegEncoder::encode(s, 80);
        SDL_FreeSurface(s);
        ASSERT_GT(bytes.size(), 100u) << c.what;
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
        // The stream reads straight from bytes, which must outlive the decode; the final 1 makes
        // IMG_Load_RW close the stream.
        SDL_Surface* back = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(back->w, 64);
        EXPECT_EQ(back->h, 48);
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(back, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(back);
        // The pitch is in bytes, so dividing by 4 gives pixels per row: row 24, column 32 is the
        // centre.
        Uint32 p = static_cast<Uint32*>(argb->pixels)[24 * argb->pitch / 4 + 32];
        SDL_FreeSurface(argb);
        // JPEG is lossy, so a channel may be off by up to 6.
        EXPECT_NEAR(int((p >> 16) & 0xFF), c.wantR, 6) << c.what;
        EXPECT_NEAR(int((p >> 8) & 0xFF), c.wantG, 6) << c.what;
        EXPECT_NEAR(int(p & 0xFF), c.wantB, 6) << c.what;
    }
}

TEST(JpegEncoderTest, NoPictureGivesNoBytesAndSaysWhy) {
    std::string error;
    EXPECT_TRUE(JpegEncoder::encode(nullptr, 80, &error).empty());
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace engine
