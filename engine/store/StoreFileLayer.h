#pragma once
// The file layer under one key-value store: an SQLite VFS that passes every call to the system's own
// and can be told to fail the way a disk does (full, I/O errors, read-only), so the store's handling of
// those troubles can be run for real, also by root, whom folder permissions stop from nothing. Each store
// registers a layer of its own (its name carries the object's address), so no state is shared between
// stores or runs.
#include <sqlite3.h>

#include <string>

namespace engine {

class StoreFileLayer {
public:
    enum class Fault {
        None,
        DiskFull,  // every write fails as on a full disk
        IoError,   // every read, write and sync fails with an I/O error
        ReadOnly,  // files open read-only, as on a write-protected file or file system
    };

    StoreFileLayer();
    ~StoreFileLayer();
    StoreFileLayer(const StoreFileLayer&) = delete;
    StoreFileLayer& operator=(const StoreFileLayer&) = delete;

    // The VFS name for sqlite3_open_v2; empty when it could not be registered (the system's is used then).
    const char* name() const { return ok_ ? name_.c_str() : nullptr; }

    void setFault(Fault fault) { fault_ = fault; }
    Fault fault() const { return fault_; }

private:
    struct File;
    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags);
    static const sqlite3_io_methods* methodsFor(int version);
    static sqlite3_vfs* realVfs(sqlite3_vfs* vfs);

    std::string name_;
    sqlite3_vfs vfs_{};
    sqlite3_vfs* real_ = nullptr;
    Fault fault_ = Fault::None;
    bool ok_ = false;
};

}  // namespace engine
