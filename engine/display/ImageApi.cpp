#include "engine/display/ImageApi.h"

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/text/FontRegistry.h"

namespace engine {

std::vector<std::string> ImageApi::defaultNames() {
    return {"libSDL2_image-2.0.so.0", "libSDL2_image.so", "libSDL2_image-2.0.0.dylib"};
}

std::unique_ptr<LibraryLoad> ImageApi::load(ImageApi& api, std::vector<std::string> names) {
    // PNG and JPEG are the formats read and written beside SVG.
    auto init = [&api] {
        api.IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        return true;
    };
#if NIMBLETON_LINK_IMAGE
    (void)names;
    return std::make_unique<LibraryLoad>([&api, init](void*) {
#define NIMBLETON_IMAGE_LINKED(f) api.f = &::f;
        NIMBLETON_IMAGE_FUNCTIONS(NIMBLETON_IMAGE_LINKED)
#undef NIMBLETON_IMAGE_LINKED
        return init();
    });
#else
    return std::make_unique<LibraryLoad>(std::move(names), [&api, init](void* lib) {
        bool all = true;
#define NIMBLETON_IMAGE_LOOKUP(f)                                           \
    api.f = reinterpret_cast<decltype(&::f)>(LibraryLoad::symbol(lib, #f)); \
    all = all && api.f != nullptr;
        NIMBLETON_IMAGE_FUNCTIONS(NIMBLETON_IMAGE_LOOKUP)
#undef NIMBLETON_IMAGE_LOOKUP
        return all && init();
    });
#endif
}

namespace {
// The run's table and its load; the library's set-up is undone when the run ends.
struct ImageRunState {
    std::unique_ptr<ImageApi> api;
    std::unique_ptr<LibraryLoad> load;
    std::vector<std::string> names = ImageApi::defaultNames();
    bool checked = false, ok = false;
    ImageRunState() = default;
    ImageRunState(ImageRunState&&) = default;
    ~ImageRunState() {
        if (load && load->wait() && api->IMG_Quit) api->IMG_Quit();
    }
};

ImageRunState& begun() {
    auto& st = run().state<ImageRunState>();
    if (!st.load) {
        st.api = std::make_unique<ImageApi>();
        st.load = ImageApi::load(*st.api, st.names);
        // The font library next, on the same thread: pictures not on disk are made before the first
        // frame's text is laid out, and no thread waits for a second library being opened.
        run().fonts().beginLoading(st.load.get());
    }
    return st;
}
}  // namespace

void ImageApi::start() { begun(); }

void ImageApi::useLibraryNames(std::vector<std::string> names) {
    auto& st = run().state<ImageRunState>();
    if (!st.load) st.names = std::move(names);
}

const ImageApi* ImageApi::get() {
    auto& st = begun();
    if (!st.checked) {
        st.checked = true;
        st.ok = st.load->wait();
        if (!st.ok)
            log("[display] the image library could not be opened (pictures cannot be read or written): " +
                st.load->failure());
    }
    return st.ok ? st.api.get() : nullptr;
}

namespace image {
namespace {
constexpr const char* kMissing = "the image library is not there";
}

SDL_Surface* load(SDL_RWops* src, bool freeSrc) {
    if (const ImageApi* api = ImageApi::get()) return api->IMG_Load_RW(src, freeSrc ? 1 : 0);
    if (src && freeSrc) SDL_RWclose(src);
    SDL_SetError("%s", kMissing);
    return nullptr;
}

SDL_Surface* loadSizedSvg(SDL_RWops* src, int width, int height) {
    if (const ImageApi* api = ImageApi::get()) return api->IMG_LoadSizedSVG_RW(src, width, height);
    SDL_SetError("%s", kMissing);
    return nullptr;
}

int savePng(SDL_Surface* surface, const char* file) {
    if (const ImageApi* api = ImageApi::get()) return api->IMG_SavePNG(surface, file);
    SDL_SetError("%s", kMissing);
    return -1;
}
}  // namespace image

}  // namespace engine
