/*
 * Wraps SQLite's default VFS. open() builds a File in the memory SQLite provides, with the real
 * file object right behind it, and gives it a method table of the real one's version. File calls
 * then go to the real object, unless the layer's fault turns them into an error code first. The
 * fault is read at each call, so a change also reaches files already open; ReadOnly is the
 * exception, as it acts only in open(). Files and VFS both point back at the layer, which must
 * outlive the connections that use it.
 */
#include "engine/store/StoreFileLayer.h"

#include <cstdio>

namespace engine {

// A file of this layer: the system's own file object lives right behind it.
struct StoreFileLayer::File {
    sqlite3_file base;  // first, so SQLite's pointer is ours
    StoreFileLayer* layer;
    sqlite3_file* real;

    static File* of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static sqlite3_file* realOf(sqlite3_file* f) { return of(f)->real; }
    static Fault faultOf(sqlite3_file* f) { return of(f)->layer->fault_; }
};

// SQLite decides by iVersion which methods it may call, so a table must not promise more than the
// real file has. Versions of 1 or less get kV1, 3 or more get kV3. The tables are static because
// open files keep pointing at them.
const sqlite3_io_methods* StoreFileLayer::methodsFor(int version) {
    using F = StoreFileLayer::File;
    struct M {
        static int close(sqlite3_file* f) {
            int rc = F::realOf(f)->pMethods->xClose(F::realOf(f));
            // Null methods are SQLite's mark of a file that is not open.
            f->pMethods = nullptr;
            return rc;
        }
        static int read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
            if (F::faultOf(f) == Fault::IoError) return SQLITE_IOERR_READ;
            return F::realOf(f)->pMethods->xRead(F::realOf(f), buf, amount, offset);
        }
        static int write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
            // Only writes meet the full disk; reads, syncs and truncation still pass, so stored
            // data stays readable.
            if (F::faultOf(f) == Fault::DiskFull) return SQLITE_FULL;
            if (F::faultOf(f) == Fault::IoError) return SQLITE_IOERR_WRITE;
            return F::realOf(f)->pMethods->xWrite(F::realOf(f), buf, amount, offset);
        }
        static int truncate(sqlite3_file* f, sqlite3_int64 size) {
            if (F::faultOf(f) == Fault::IoError) return SQLITE_IOERR_TRUNCATE;
            return F::realOf(f)->pMethods->xTruncate(F::realOf(f), size);
        }
        static int sync(sqlite3_file* f, int flags) {
            if (F::faultOf(f) == Fault::IoError) return SQLITE_IOERR_FSYNC;
            return F::realOf(f)->pMethods->xSync(F::realOf(f), flags);
        }
        static int fileSize(sqlite3_file* f, sqlite3_int64* size) {
            return F::realOf(f)->pMethods->xFileSize(F::realOf(f), size);
        }
        // Locking calls carry no fault, so locks can still be taken and released while reads and
        // writes fail.
        static int lock(sqlite3_file* f, int level) {
            return F::realOf(f)->pMethods->xLock(F::realOf(f), level);
        }
        static int unlock(sqlite3_file* f, int level) {
            return F::realOf(f)->pMethods->xUnlock(F::realOf(f), level);
        }
        static int checkReserved(sqlite3_file* f, int* out) {
            return F::realOf(f)->pMethods->xCheckReservedLock(F::realOf(f), out);
        }
        static int fileControl(sqlite3_file* f, int op, void* arg) {
            return F::realOf(f)->pMethods->xFileControl(F::realOf(f), op, arg);
        }
        static int sectorSize(sqlite3_file* f) { return F::realOf(f)->pMethods->xSectorSize(F::realOf(f)); }
        static int deviceCharacteristics(sqlite3_file* f) {
            return F::realOf(f)->pMethods->xDeviceCharacteristics(F::realOf(f));
        }
        // The shared-memory calls serve SQLite's write-ahead log. Only tables of version 2 and up
        // list them, since a version 1 file need not have them.
        static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
            return F::realOf(f)->pMethods->xShmMap(F::realOf(f), region, size, extend, out);
        }
        static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
            return F::realOf(f)->pMethods->xShmLock(F::realOf(f), offset, n, flags);
        }
        static void shmBarrier(sqlite3_file* f) { F::realOf(f)->pMethods->xShmBarrier(F::realOf(f)); }
        static int shmUnmap(sqlite3_file* f, int deleteFlag) {
            return F::realOf(f)->pMethods->xShmUnmap(F::realOf(f), deleteFlag);
        }
        static int fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
            // Mapped reads would bypass the injected read errors; SQLite falls back to read() then.
            if (F::faultOf(f) == Fault::IoError) {
                *out = nullptr;
                // Success with a null pointer is how xFetch says that nothing is mapped.
                return SQLITE_OK;
            }
            return F::realOf(f)->pMethods->xFetch(F::realOf(f), offset, amount, out);
        }
        // Passed on even under IoError, because a page mapped before the fault was set must still
        // be given back.
        static int unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
            return F::realOf(f)->pMethods->xUnfetch(F::realOf(f), offset, p);
        }
    };
    static constexpr auto make = [](int v) {
        // Zeroed first, so the methods beyond version v stay null.
        sqlite3_io_methods m{};
        m.iVersion = v;
        m.xClose = M::close;
        m.xRead = M::read;
        m.xWrite = M::write;
        m.xTruncate = M::truncate;
        m.xSync = M::sync;
        m.xFileSize = M::fileSize;
        m.xLock = M::lock;
        m.xUnlock = M::unlock;
        m.xCheckReservedLock = M::checkReserved;
        m.xFileControl = M::fileControl;
        m.xSectorSize = M::sectorSize;
        m.xDeviceCharacteristics = M::deviceCharacteristics;
        if (v >= 2) {
            m.xShmMap = M::shmMap;
            m.xShmLock = M::shmLock;
            m.xShmBarrier = M::shmBarrier;
            m.xShmUnmap = M::shmUnmap;
        }
        if (v >= 3) {
            m.xFetch = M::fetch;
            m.xUnfetch = M::unfetch;
        }
        return m;
    };
    static constexpr sqlite3_io_methods kV1 = make(1), kV2 = make(2), kV3 = make(3);
    if (version >= 3) return &kV3;
    if (version == 2) return &kV2;
    return &kV1;
}

sqlite3_vfs* StoreFileLayer::realVfs(sqlite3_vfs* vfs) {
    return static_cast<StoreFileLayer*>(vfs->pAppData)->real_;
}

int StoreFileLayer::open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* layer = static_cast<StoreFileLayer*>(vfs->pAppData);
    File* file = File::of(f);
    file->layer = layer;
    // Inside the same allocation, because szOsFile asks for room for both objects.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    // SQLite calls xClose after a failed open if methods are set, so this must be null until the
    // real file has some.
    file->base.pMethods = nullptr;
    int use = flags;
    if (layer->fault_ == Fault::ReadOnly && (flags & SQLITE_OPEN_READWRITE)) {
        // A request for READWRITE | CREATE (2 | 4) becomes READONLY (1). CREATE has to go as well,
        // since it is only allowed together with READWRITE; the other flags stay.
        use = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    int out = 0;
    int rc = layer->real_->xOpen(layer->real_, name, file->real, use, &out);
    if (outFlags) *outFlags = out;
    // Decided by the real file's methods and not by rc: a failed open that still left methods
    // behind needs its xClose.
    if (file->real->pMethods) file->base.pMethods = methodsFor(file->real->pMethods->iVersion);
    return rc;
}

StoreFileLayer::StoreFileLayer() {
    real_ = sqlite3_vfs_find(nullptr);
    // Without a default VFS ok_ stays false, and name() returns null.
    if (!real_) return;
    char id[40];
    // Two living layers cannot share an address, so the name is unique. The text takes 16
    // characters and a 64-bit address up to 18, which fits the 40.
    std::snprintf(id, sizeof id, "nimbleton-store-%p", static_cast<void*>(this));
    name_ = id;

    // Version 3 would add the system call methods, which this layer does not supply, so 2 is the
    // limit.
    vfs_.iVersion = real_->iVersion < 2 ? real_->iVersion : 2;
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.mxPathname = real_->mxPathname;
    // SQLite keeps this pointer and makes no copy, so name_ must not change while the VFS is
    // registered.
    vfs_.zName = name_.c_str();
    vfs_.pAppData = this;
    vfs_.xOpen = &StoreFileLayer::open;
    // Lambdas without captures turn into the plain function pointers SQLite wants. Each hands over
    // the real VFS as first argument, since the real method expects its own object there, and none
    // of them looks at the fault.
    vfs_.xDelete = [](sqlite3_vfs* v, const char* n, int syncDir) {
        return realVfs(v)->xDelete(realVfs(v), n, syncDir);
    };
    vfs_.xAccess = [](sqlite3_vfs* v, const char* n, int flags, int* out) {
        return realVfs(v)->xAccess(realVfs(v), n, flags, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs* v, const char* n, int size, char* out) {
        return realVfs(v)->xFullPathname(realVfs(v), n, size, out);
    };
    vfs_.xDlOpen = [](sqlite3_vfs* v, const char* n) { return realVfs(v)->xDlOpen(realVfs(v), n); };
    vfs_.xDlError = [](sqlite3_vfs* v, int n, char* out) { realVfs(v)->xDlError(realVfs(v), n, out); };
    vfs_.xDlSym = [](sqlite3_vfs* v, void* h, const char* s) { return realVfs(v)->xDlSym(realVfs(v), h, s); };
    vfs_.xDlClose = [](sqlite3_vfs* v, void* h) { realVfs(v)->xDlClose(realVfs(v), h); };
    vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) {
        return realVfs(v)->xRandomness(realVfs(v), n, out);
    };
    vfs_.xSleep = [](sqlite3_vfs* v, int us) { return realVfs(v)->xSleep(realVfs(v), us); };
    vfs_.xCurrentTime = [](sqlite3_vfs* v, double* out) { return realVfs(v)->xCurrentTime(realVfs(v), out); };
    vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
        return realVfs(v)->xGetLastError(realVfs(v), n, out);
    };
    // The method exists from version 2 on; an older real VFS has no such field to call.
    if (vfs_.iVersion >= 2) {
        vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* out) {
            return realVfs(v)->xCurrentTimeInt64(realVfs(v), out);
        };
    }
    // The 0 leaves the system's VFS as the default, so only connections that name this layer pass
    // through it.
    ok_ = sqlite3_vfs_register(&vfs_, 0) == SQLITE_OK;
}

StoreFileLayer::~StoreFileLayer() {
    if (ok_) sqlite3_vfs_unregister(&vfs_);
}

}  // namespace engine
