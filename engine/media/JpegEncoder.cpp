/*
 * Encodes an SDL surface as a baseline JPEG held in memory. encode() first brings the picture to
 * one of two layouts the encoder reads directly, 32-bit ARGB8888 or 24-bit RGB24, flattening
 * transparency on the way, then compress() feeds the rows to libjpeg. Library errors jump back
 * into compress(), which turns them into a false result and a message. An empty vector tells the
 * caller that encoding failed.
 */
#include "engine/media/JpegEncoder.h"

// libjpeg-turbo's API is C; its error exit is a longjmp, so the function that sets the jump point
// below holds nothing with a destructor.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {
namespace {

// pub has to stay the first member: libjpeg only keeps a pointer to it, and onError casts that
// pointer back to the whole struct to reach jump and message.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, so this formats the text while the compressor
// still exists and then jumps to the setjmp in compress().
void onError(j_common_ptr c) {
    auto* e = reinterpret_cast<ErrorManager*>(c->err);
    (*c->err->format_message)(c, e->message);
    std::longjmp(e->jump, 1);
}

// Replaces the default handler, which would print warnings to stderr.
void onMessage(j_common_ptr, int) {}

// Baseline JPEG of the rows; the file in a buffer from malloc (*out), or false with the message.
bool compress(const std::uint8_t* pixels, int w, int h, int pitch, J_COLOR_SPACE space, int components,
              int quality, unsigned char** out, unsigned long* size, char* message) {
    jpeg_compress_struct c;
    ErrorManager err;
    c.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = onMessage;
    // setjmp gives 0 on the first pass and 1 when onError jumps here. The message is copied out
    // because err lives in this stack frame.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        std::memcpy(message, err.message, sizeof err.message);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = space;
    // The defaults depend on in_color_space, so it is set before this call, and the quality after
    // it, since the defaults would overwrite it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // Rows are stepped by pitch, not width times components, because SDL may pad them: an
        // RGB24 row 5 pixels wide holds 15 bytes but can take 16. jpeg_write_scanlines advances
        // next_scanline, which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t(c.next_scanline) * pitch);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

// Expects 32-bit pixels with alpha in the top byte, so encode() tests for ARGB8888 before calling
// it. Stops at the first pixel whose alpha is below 0xFF.
bool opaque(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) +
                                                           y * s->pitch);
        for (int x = 0; x < s->w; ++x)
            if ((row[x] >> 24) != 0xFF) return false;
    }
    return true;
}

}  // namespace

// A failure's text goes to *error when the caller passes one, otherwise to the log, never to both.
std::vector<std::uint8_t> JpegEncoder::encode(SDL_Surface* picture, int quality, std::string* error) {
    auto report = [error](const std::string& line) {
        if (error)
            *error = line;
        else
            log(line);
    };
    std::vector<std::uint8_t> bytes;
    if (!picture || picture->w <= 0 || picture->h <= 0) {
        report("[jpeg] no picture to encode");
        return bytes;
    }
    quality = quality < 0 ? 0 : quality > 100 ? 100 : quality;
    Uint32 format = picture->format->format;
    SDL_Surface* flat = nullptr;
    SDL_Surface* source = picture;
    if (format == SDL_PIXELFORMAT_ARGB8888 && !opaque(picture)) {
        // Transparent parts blend onto white, as the picture is seen on a white page.
        flat = SDL_CreateRGBSurfaceWithFormat(0, picture->w, picture->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (flat) {
            SDL_FillRect(flat, nullptr, 0xFFFFFFFF);
            // The blend mode belongs to the caller's surface, so it is saved and put back after
            // the blit.
            SDL_BlendMode mode;
            SDL_GetSurfaceBlendMode(picture, &mode);
            SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(picture, nullptr, flat, nullptr);
            SDL_SetSurfaceBlendMode(picture, mode);
        }
        source = flat;
    } else if (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB24) {
        flat = SDL_ConvertSurfaceFormat(picture, SDL_PIXELFORMAT_RGB24, 0);
        source = flat;
    }
    // source is null here only if creating or converting the temporary surface failed.
    if (!source) {
        report(std::string("[jpeg] cannot make the picture: ") + SDL_GetError());
        return bytes;
    }
    // ARGB8888 lies in memory as B, G, R, A on the little-endian machines the game runs on.
    bool fourBytes = source->format->format == SDL_PIXELFORMAT_ARGB8888;
    bool locked = SDL_MUSTLOCK(source) && SDL_LockSurface(source) == 0;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX] = {0};
    bool ok = compress(static_cast<const std::uint8_t*>(source->pixels), source->w, source->h, source->pitch,
                       fourBytes ? JCS_EXT_BGRX : JCS_RGB, fourBytes ? 4 : 3, quality, &out, &size, message);
    if (locked) SDL_UnlockSurface(source);
    // source may be flat itself, so it is freed only after compressing and unlocking.
    if (flat) SDL_FreeSurface(flat);
    if (ok && out) bytes.assign(out, out + size);
    std::free(out);
    if (!ok) report(std::string("[jpeg] encoding failed: ") + message);
    return bytes;
}

}  // namespace engine
