#include "engine/core/LibraryLoad.h"

#include <dlfcn.h>

namespace engine {

LibraryLoad::LibraryLoad(std::vector<std::string> names, Fill fill)
    : names_(std::move(names)), fill_(std::move(fill)) {
    thread_ = std::thread([this] { load(); });
}

LibraryLoad::LibraryLoad(Fill fill) : fill_(std::move(fill)) {
    ok_ = fill_(nullptr);
    if (!ok_) failure_ = "the linked library could not be set up";
    done_.store(true, std::memory_order_release);
}

LibraryLoad::~LibraryLoad() {
    if (thread_.joinable()) thread_.join();
}

bool LibraryLoad::wait() {
    if (thread_.joinable()) thread_.join();
    return ok_;
}

void* LibraryLoad::symbol(void* handle, const char* name) { return handle ? dlsym(handle, name) : nullptr; }

void LibraryLoad::load() {
    void* handle = nullptr;
    std::string tried;
    for (const auto& name : names_) {
        // Bound at once: a missing function shows now, and no call pays for a lazy lookup later.
        if ((handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
        tried += (tried.empty() ? "" : ", ") + name;
    }
    if (!handle) {
        failure_ = "none of " + tried + " could be loaded";
    } else if (!(ok_ = fill_(handle))) {
        failure_ = "a function of the library is missing";
    }
    done_.store(true, std::memory_order_release);
}

}  // namespace engine
