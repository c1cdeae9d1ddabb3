/*
 * Fills a table of ICU function pointers, either from a shared library opened at run time or from
 * the functions linked in, and keeps one table for each run. start begins the load, and get waits
 * for it the first time and remembers the outcome for later calls. The load's callback also opens
 * the two break iterators, and the run's state closes them when it is destroyed.
 */
#include "engine/text/IcuApi.h"

#include "engine/core/Log.h"
#include "engine/core/Run.h"

// The name a function goes by in the library: its name after the headers' renaming.
#define NIMBLETON_ICU_STR(f) #f
// The extra step lets the argument expand before # quotes it, so u_charType gives "u_charType_72"
// under ICU 72 and not the unrenamed name.
#define NIMBLETON_ICU_NAME(f) NIMBLETON_ICU_STR(f)

namespace engine {

std::vector<std::string> IcuApi::defaultNames() {
    return {"libicuuc.so." U_ICU_VERSION_SHORT, "libicuuc.so", "libicuuc." U_ICU_VERSION_SHORT ".dylib"};
}

namespace {

// Break iterators are costly to make and cheap to reuse: the run's are made once, on the loading thread.
bool openBreakers(IcuApi& api) {
    UErrorCode err = U_ZERO_ERROR;
    api.lineBreaker = api.ubrk_open(UBRK_LINE, "", nullptr, 0, &err);
    if (U_FAILURE(err)) api.lineBreaker = nullptr;
    // ICU functions do nothing when handed a failed code, so it is reset before the second
    // iterator. A failure leaves only that iterator null and the load still succeeds.
    err = U_ZERO_ERROR;
    api.charBreaker = api.ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
    if (U_FAILURE(err)) api.charBreaker = nullptr;
    return true;
}

// The run's table and its load; the break iterators are closed when the run ends.
struct IcuRunState {
    std::unique_ptr<IcuApi> api;
    // Declared after api, so it is destroyed first: the load's callback holds a reference to the
    // table.
    std::unique_ptr<LibraryLoad> load;
    std::vector<std::string> names = IcuApi::defaultNames();
    bool checked = false, ok = false;
    IcuRunState() = default;
    IcuRunState(IcuRunState&&) = default;
    ~IcuRunState() {
        // Waiting comes first because the loading thread writes the iterators. After a failed load
        // ubrk_close itself may be null.
        if (!load || !load->wait()) return;
        if (api->lineBreaker) api->ubrk_close(api->lineBreaker);
        if (api->charBreaker) api->ubrk_close(api->charBreaker);
    }
};

}  // namespace

std::unique_ptr<LibraryLoad> IcuApi::load(IcuApi& api, std::vector<std::string> names, LibraryLoad* after) {
#if NIMBLETON_LINK_ICU
    (void)names;
    (void)after;
    return std::make_unique<LibraryLoad>([&api](void*) {
#define NIMBLETON_ICU_LINKED(f) api.f = &::f;
        NIMBLETON_ICU_FUNCTIONS(NIMBLETON_ICU_LINKED)
#undef NIMBLETON_ICU_LINKED
        return openBreakers(api);
    });
#else
    return std::make_unique<LibraryLoad>(
        std::move(names),
        [&api](void* lib) {
            // One missing symbol fails the whole load, so get never hands out a table with gaps.
            bool all = true;
#define NIMBLETON_ICU_LOOKUP(f)                                                                \
    api.f = reinterpret_cast<decltype(&::f)>(LibraryLoad::symbol(lib, NIMBLETON_ICU_NAME(f))); \
    all = all && api.f != nullptr;
            NIMBLETON_ICU_FUNCTIONS(NIMBLETON_ICU_LOOKUP)
#undef NIMBLETON_ICU_LOOKUP
            return all && openBreakers(api);
        },
        after);
#endif
}

void IcuApi::start(LibraryLoad* after) {
    auto& st = run().state<IcuRunState>();
    if (st.load) return;
    st.api = std::make_unique<IcuApi>();
    st.load = load(*st.api, st.names, after);
}

void IcuApi::useLibraryNames(std::vector<std::string> names) {
    auto& st = run().state<IcuRunState>();
    if (!st.load) st.names = std::move(names);
}

const IcuApi* IcuApi::get() {
    auto& st = run().state<IcuRunState>();
    if (!st.checked) {
        // Does nothing when the load was started earlier, so that load keeps the names and the
        // thread it was given.
        start();
        st.checked = true;
        st.ok = st.load->wait();
        if (!st.ok)
            log("[text] the Unicode library could not be opened (lines break at spaces, text runs left to "
                "right): " +
                st.load->failure());
    }
    return st.ok ? st.api.get() : nullptr;
}

}  // namespace engine

#undef NIMBLETON_ICU_NAME
#undef NIMBLETON_ICU_STR
