/*
 * Keeps two caches keyed by raster identity: SDL textures, refreshed when a raster's version moves
 * on, and stretched copies, which age out by frame. The cache owns both and hands out raw
 * pointers. Texture entries hold their raster weakly and leave through purge() or reset();
 * nextFrame() must run once per frame for the stretched copies to expire.
 */
#include "engine/display/TextureCache.h"

#include "engine/display/SoftwareBlit.h"

namespace engine {

TextureCache::TextureCache(SDL_Renderer* r) : renderer_(r) {
    SDL_RendererInfo info;
    gpu_ = r && SDL_GetRendererInfo(r, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE);
}

TextureCache::~TextureCache() {
    // The renderer must still exist here, because SDL frees a renderer's textures along with it.
    for (auto& [uid, e] : entries_) SDL_DestroyTexture(e.tex);
}

const Raster* TextureCache::scaled(const Raster& r, const SDL_Rect& part, int w, int h, const SDL_Rect& win) {
    // The version is part of the key, so changed content misses and gets a new copy while the old
    // one ages out.
    ScaledKey key{r.uid(), r.version(), part.x, part.y, part.w, part.h, w, h, win.x, win.y, win.w, win.h};
    auto it = scaled_.find(key);
    // Marked drawn in this frame, as the pictures they stand for are.
    if (it != scaled_.end()) {
        it->second.lastFrame = frame_;
        it->second.raster->markDrawn(frame_);
        return it->second.raster.get();
    }
    auto out = Raster::create(win.w, win.h);
    if (!out) return nullptr;
    stretchLinear(r.surface(), part, w, h, win, out->surface());
    // Stretching keeps alpha 255 where every source pixel has it.
    out->setOpaque(r.opaque());
    out->markDrawn(frame_);
    // The returned pointer stays valid until nextFrame() drops the entry; rehashing moves only the
    // shared_ptr.
    scaled_[key] = {out, frame_};
    return out.get();
}

void TextureCache::nextFrame() {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
        // Kept a few frames: a moving picture's whole-pixel size may change back and forth.
        if (it->second.lastFrame + 4 < frame_) {
            it = scaled_.erase(it);
        } else {
            ++it;
        }
    }
    ++frame_;
}

SDL_Texture* TextureCache::textureFor(const Raster& r) {
    auto it = entries_.find(r.uid());
    if (it != entries_.end() && it->second.version == r.version()) return it->second.tex;
    // Same size but newer content: the texture is reused, and only the changed part is sent when
    // the raster can name it.
    if (it != entries_.end() && it->second.w == r.width() && it->second.h == r.height()) {
        SDL_Rect part;
        SDL_Surface* s = r.surface();
        if (r.changedSince(it->second.version, part)) {
            // Four bytes per pixel: a part at x 3, y 2 with pitch 400 starts at byte 812.
            auto* px = static_cast<const uint8_t*>(s->pixels) + part.y * s->pitch + part.x * 4;
            SDL_UpdateTexture(it->second.tex, &part, px, s->pitch);
        } else {
            SDL_UpdateTexture(it->second.tex, nullptr, s->pixels, s->pitch);
        }
        r.markUploaded();
        it->second.version = r.version();
        ++uploads_;
        return it->second.tex;
    }
    // The size changed, and an SDL texture cannot be resized, so it is replaced.
    if (it != entries_.end()) {
        SDL_DestroyTexture(it->second.tex);
        entries_.erase(it);
    }
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                         r.width(), r.height());
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    const SDL_Surface* s = r.surface();
    SDL_UpdateTexture(tex, nullptr, s->pixels, s->pitch);
    r.markUploaded();
    ++uploads_;
    entries_[r.uid()] = {tex, r.version(), r.width(), r.height(), r.weak_from_this()};
    if (gpu_) r.dropPixels();
    return tex;
}

void TextureCache::reset() {
    for (auto& [uid, e] : entries_) SDL_DestroyTexture(e.tex);
    entries_.clear();
}

void TextureCache::purge() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.source.expired()) {
            SDL_DestroyTexture(it->second.tex);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
