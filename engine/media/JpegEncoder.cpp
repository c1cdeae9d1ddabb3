#include "engine/media/JpegEncoder.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {

// An SDL stream that appends to a byte vector, so the encoder never touches a file.
struct VectorStream {
    std::vector<std::uint8_t>* out;
    std::size_t pos = 0;
};

Sint64 streamSize(SDL_RWops* rw) {
    auto* s = static_cast<VectorStream*>(rw->hidden.unknown.data1);
    return Sint64(s->out->size());
}

Sint64 streamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* s = static_cast<VectorStream*>(rw->hidden.unknown.data1);
    Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? Sint64(s->pos) : Sint64(s->out->size());
    Sint64 p = base + offset;
    if (p < 0) return -1;
    s->pos = std::size_t(p);
    return p;
}

size_t streamRead(SDL_RWops* rw, void* ptr, size_t size, size_t n) {
    auto* s = static_cast<VectorStream*>(rw->hidden.unknown.data1);
    if (size == 0 || s->pos >= s->out->size()) return 0;
    size_t count = std::min(n, (s->out->size() - s->pos) / size);
    std::memcpy(ptr, s->out->data() + s->pos, count * size);
    s->pos += count * size;
    return count;
}

size_t streamWrite(SDL_RWops* rw, const void* ptr, size_t size, size_t n) {
    auto* s = static_cast<VectorStream*>(rw->hidden.unknown.data1);
    size_t bytes = size * n;
    if (s->pos + bytes > s->out->size()) s->out->resize(s->pos + bytes);
    std::memcpy(s->out->data() + s->pos, ptr, bytes);
    s->pos += bytes;
    return n;
}

int streamClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

std::vector<std::uint8_t> JpegEncoder::encode(SDL_Surface* picture, int quality, std::string* error) {
    auto log = [error](const std::string& line) {
        if (error)
            *error = line;
        else
            engine::log(line);
    };
    std::vector<std::uint8_t> bytes;
    if (!picture || picture->w <= 0 || picture->h <= 0) {
        log("[jpeg] no picture to encode");
        return bytes;
    }
    // An opaque copy: transparent parts become white.
    SDL_Surface* flat = SDL_CreateRGBSurfaceWithFormat(0, picture->w, picture->h, 24, SDL_PIXELFORMAT_RGB24);
    if (!flat) {
        log(std::string("[jpeg] cannot make the picture: ") + SDL_GetError());
        return bytes;
    }
    SDL_FillRect(flat, nullptr, SDL_MapRGB(flat->format, 255, 255, 255));
    SDL_BlendMode mode;
    SDL_GetSurfaceBlendMode(picture, &mode);
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(picture, nullptr, flat, nullptr);
    SDL_SetSurfaceBlendMode(picture, mode);

    VectorStream stream{&bytes};
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(flat);
        log(std::string("[jpeg] cannot make a stream: ") + SDL_GetError());
        return bytes;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = streamSize;
    rw->seek = streamSeek;
    rw->read = streamRead;
    rw->write = streamWrite;
    rw->close = streamClose;
    rw->hidden.unknown.data1 = &stream;
    int rc = IMG_SaveJPG_RW(flat, rw, 1, std::clamp(quality, 0, 100));
    SDL_FreeSurface(flat);
    if (rc != 0) {
        log(std::string("[jpeg] encoding failed: ") + IMG_GetError());
        bytes.clear();
    }
    return bytes;
}

}  // namespace engine
