#pragma once
// The local key-value store: named records of members (JSON values) that persist between runs, kept in an
// SQLite database in the app storage folder. A save replaces the whole record in one transaction, so a
// crash or a kill during a save leaves the last complete record.
//
// Saving. markChanged() keeps a record's new members in memory and marks it changed; flushChanges(), which
// the app calls once at the end of every frame, writes all changed records in one transaction. So code
// that saves often (a script saving in a loop) costs at most one disk write per frame. write() saves at
// once. Reads see changes that are not on disk yet.
//
// Trouble. Only a file that is not a database or is damaged is set aside (renamed beside it, at most
// kSetAsideKept such copies kept) and the store starts empty. A full disk, an I/O error, a read-only file
// or a write lock held by another process is not damage: what can be read is read (read-only where
// needed), a save that fails is kept in memory and tried again on a later frame, and the log says so
// once, not at every try. A held lock makes a save fail after a few milliseconds, never seconds.
// A stored value nested deeper than JsonLimits::kMaxDepth makes its record count as damaged: it reads as
// empty, with a log line.
//
// Without a data folder (an empty or relative path) records live in memory for the run. The database and
// its side files are readable by the user alone.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/store/StoreFileLayer.h"

namespace engine {

class KeyValueStore {
public:
    static constexpr const char* kFileName = "records.sqlite";
    static constexpr int kSetAsideKept = 3;
    // After a failed save the store waits 1, 2, 4 ... up to this many frames before the next try.
    static constexpr int kMaxRetryGapFrames = 32;
    using Fault = StoreFileLayer::Fault;

    // The database opens on first use, not here.
    explicit KeyValueStore(std::filesystem::path file);
    // Opens the database on a thread of its own meanwhile (a first start creates it, which waits on
    // the disk for each of its syncs); the first use waits for it, and opens it itself (saying what
    // is wrong) when it did not open cleanly for writing there.
    void openAhead();
    // Gives changes not yet on disk a last try.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The record's members as an object; an empty object when there is no such record or it is damaged.
    nlohmann::json read(const std::string& record);
    // Replaces the record by `members`, which must be an object nesting no deeper than the limit (anything
    // else is refused with a log line). True once the record is on disk; false too when the save is kept
    // for a later frame.
    bool write(const std::string& record, const nlohmann::json& members);
    bool remove(const std::string& record);
    std::vector<std::string> records();

    // Marks the record changed, holding `members` (same rules as write()); the next flushChanges() writes
    // it. False, with a log line, when the members are refused.
    bool markChanged(const std::string& record, nlohmann::json members);
    // Writes every changed record (and saves kept after a failure, when their wait is over) in one
    // transaction. True when nothing is left unwritten.
    bool flushChanges();
    bool hasChanges() const { return !pending_.empty(); }
    // Transactions committed to the database so far (tests count disk writes per frame with it).
    std::uint64_t commits() const { return commits_; }

    const std::filesystem::path& file() const { return file_; }
    // False until first use, and while no database could be opened.
    bool isOpen() const {
        waitOpening();
        return db_ != nullptr;
    }
    // Open, but only for reading (a write-protected file or file system).
    bool isReadOnly() const {
        waitOpening();
        return db_ != nullptr && readOnly_;
    }

    // Tests: makes the store's file layer fail like a disk does (see StoreFileLayer). Takes effect for
    // files opened from then on and for every read and write.
    void injectFault(Fault fault) {
        waitOpening();
        layer_.setFault(fault);
    }

private:
    using Rows = std::vector<std::pair<std::string, std::string>>;

    bool ensureOpen();
    mutable std::thread opening_;  // openAhead()'s, until the first use
    void waitOpening() const {
        if (opening_.joinable()) opening_.join();
    }
    // Snapshot: read-only without locks or a WAL file (SQLite's immutable open), the last way to read a
    // file in a write-protected folder.
    enum class Access { ReadWrite, ReadOnly, Snapshot };
    bool openAt(const std::filesystem::path& file, Access access, std::string& why, int& code);
    void close();
    void setAsideAndStartClean(const std::string& why);
    void pruneSetAside();
    bool accept(const std::string& record, const nlohmann::json& members, const char* what);
    // All records in one transaction; code gets SQLite's answer.
    bool writeRecords(const std::map<std::string, nlohmann::json>& records, int& code);
    // Keeps the save for a later frame, saying so when the trouble is new.
    void keep(const std::string& record, const nlohmann::json& members, const std::string& trouble);
    void troubled(const std::string& trouble);
    void backOff();
    void recovered();

    StoreFileLayer layer_;
    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* names_ = nullptr;
    bool readOnly_ = false;
    bool memoryOnly_ = false;

    std::map<std::string, nlohmann::json> pending_;
    std::string trouble_;  // the trouble last said in the log; empty while all is well
    int retryGap_ = 0;
    int waitFrames_ = 0;
    std::uint64_t commits_ = 0;
};

}  // namespace engine
