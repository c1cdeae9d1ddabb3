/*
 * Keeps named JSON records in one SQLite table, a row per member, and shields callers from trouble
 * with the file. Calls that need the database pass through ensureOpen(), which joins the opening
 * thread and settles on writing, reading, a snapshot or memory, in that order of need. Saves meet
 * in writeRecords(); what fails there stays in pending_, which read() and records() consult so
 * callers see their newest data. flushChanges() retries pending_, spaced by waitFrames_. A code
 * that isDamage() accepts leads to setAsideAndStartClean(), which replaces the connection, so db_
 * must be tested again afterwards.
 */
#include "engine/store/KeyValueStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"
#include "engine/store/JsonLimits.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// A record exists only through its rows, so one with no members cannot be told from one that was
// never stored; remove() builds on this. The primary key without a rowid keeps the rows of one
// record side by side in the table.
const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS members("
    " record TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " value TEXT NOT NULL,"
    " PRIMARY KEY(record, name)) WITHOUT ROWID";

// The only codes that say the file itself is damaged or is no database. Everything else (busy, locked,
// full, I/O errors, read-only, cannot open) is trouble of the moment or of the place, and the records in
// the file are still good.
bool isDamage(int code) {
    // openAt() turns extended result codes on, which carry the primary code in their low byte: 267
    // (SQLITE_CORRUPT_VTAB) & 0xFF gives 11, SQLITE_CORRUPT.
    int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// A short wait on a lock held by another connection: a second instance of the app must not stall a
// frame; the save is tried again on a later frame instead.
constexpr int kBusyWaitMs = 10;

// Names and texts from the file go into log lines cut short and with control characters escaped.
std::string shown(const std::string& text) { return printableForLog(text, 80); }

// The database file is made by us, readable by the user alone; SQLite gives its journal, WAL and
// shared-memory files the same permissions. Files from before are tightened to the same.
void preparePrivateFile(const fs::path& file) {
    // O_EXCL makes this succeed only when the file is new, so the mode 0600 holds from its first
    // moment. SQLite takes the resulting empty file for an empty database.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    // Reached when the file exists or could not be made; in the second case openAt() reports the
    // reason. lstat() keeps links out, since chmod() would follow them to another file. Mode 0644
    // & 077 gives 044, so it is tightened; 0600 gives 0 and is left alone.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        fs::path p = file.string() + suffix;
        struct stat st {};
        if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (st.st_mode & 077))
            ::chmod(p.c_str(), 0600);
    }
}

// Local time in exactly 15 characters, such as 20300102-030405. setAsideKey() cuts names at that
// length, so the two must change together.
std::string stamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// The length is passed in bytes, so a zero byte inside the text does not end it. SQLITE_TRANSIENT
// has SQLite copy the text, so the caller's string may go away before the step.
void bindText(sqlite3_stmt* st, int index, const std::string& text) {
    sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The text must be fetched before its byte count, and copied here because SQLite's pointer is good
// only until the next step or reset. A NULL column gives an empty string.
std::string columnText(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

// A statement that returns at most rows we do not need.
int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// A strict dump() throws on invalid UTF-8. The second try swaps the bad bytes for replacement
// characters, so one bad member does not hold up the whole transaction; the value in memory stays
// as it was.
std::string dumpMember(const std::string& record, const std::string& name, const nlohmann::json& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::type_error&) {
        log("[KeyValueStore] member \"" + shown(name) + "\" of record \"" + shown(record) +
            "\" holds text that is not UTF-8; stored with replacement characters");
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

// A path as the path part of an SQLite URI.
std::string uriPath(const std::string& path) {
    std::string out;
    // Unsigned bytes keep isalnum() within its allowed range and make each escape two digits. A
    // '?' or '%' left plain would be read as URI syntax: "a b?" becomes "a%20b%3F".
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// A set-aside copy's name: <file>.corrupt-<YYYYmmdd-HHMMSS>[-n]; its sort key (time, n), or none.
std::optional<std::pair<std::string, int>> setAsideKey(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0) return std::nullopt;
    std::string rest = name.substr(prefix.size());
    if (rest.size() < 15) return std::nullopt;
    std::string time = rest.substr(0, 15);
    rest = rest.substr(15);
    if (rest.empty()) return std::pair{time, 0};
    // At most a dash and eight digits, so the largest number, 99999999, fits the int that
    // std::stoi returns.
    if (rest[0] != '-' || rest.size() < 2 || rest.size() > 9) return std::nullopt;
    for (std::size_t i = 1; i < rest.size(); ++i)
        if (rest[i] < '0' || rest[i] > '9') return std::nullopt;
    return std::pair{time, std::stoi(rest.substr(1))};
}

}  // namespace

KeyValueStore::KeyValueStore(fs::path file) : file_(std::move(file)) {}

KeyValueStore::~KeyValueStore() {
    // Destroying a std::thread that is still joinable would end the program, and the thread works
    // on this object's members.
    waitOpening();
    if (!pending_.empty()) {
        // Without this, flushChanges() would only count down a running wait and return without
        // trying.
        waitFrames_ = 0;
        flushChanges();
        if (!pending_.empty()) {
            log("[KeyValueStore] " + std::to_string(pending_.size()) +
                " changed records could not be written before the store closed; their changes are lost");
        }
    }
    close();
}

// Leaves the object as if not yet opened, so the next ensureOpen() starts afresh. It also serves
// half-opened connections: finalizing a null statement does nothing. Statements go before the
// connection they belong to.
void KeyValueStore::close() {
    for (sqlite3_stmt** st : {&select_, &delete_, &insert_, &names_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    readOnly_ = false;
}

// Expects db_ to be null. On failure everything is closed again, `why` holds text for the log and
// `code` tells the caller whether the file is damaged or merely out of reach; on success the
// statements that can be used are prepared.
bool KeyValueStore::openAt(const fs::path& file, Access access, std::string& why, int& code) {
    // SQLITE_OPEN_NOMUTEX drops SQLite's own lock on the connection, so two threads must not use
    // it at once. Joining the opening thread before first use keeps to that.
    int flags =
        (access == Access::ReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
        SQLITE_OPEN_NOMUTEX;
    bool memory = file == ":memory:";
    std::string name = file.string();
    if (access == Access::Snapshot) {
        flags |= SQLITE_OPEN_URI;
        // The immutable parameter can only be given in a URI, hence SQLITE_OPEN_URI and the
        // escaped path.
        name = "file:" + uriPath(name) + "?immutable=1";
    }
    // Files go through layer_, which is how injected faults reach them; the in-memory database
    // uses SQLite's default file system.
    code = sqlite3_open_v2(name.c_str(), &db_, flags, memory ? nullptr : layer_.name());
    // The message is read before close(), since it belongs to the connection. SQLite may hand back
    // a connection even when opening fails, and that one has to be closed too.
    auto fail = [&](const std::string& what) {
        why = what + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
        close();
        return false;
    };
    if (code != SQLITE_OK) return fail("open");
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyWaitMs);
    // SQLite opens a write-protected file for reading only, even when asked for more.
    bool ro = sqlite3_db_readonly(db_, "main") == 1;
    // WAL with synchronous FULL: each committed save is on disk before the commit returns, and a save
    // cut short by a kill is rolled back when the file is next opened.
    if (!ro && (code = exec(db_, "PRAGMA journal_mode=WAL")) != SQLITE_OK) return fail("journal mode");
    if ((code = exec(db_, "PRAGMA synchronous=FULL")) != SQLITE_OK) return fail("synchronous mode");

    sqlite3_stmt* check = nullptr;
    // quick_check reports damage as rows of text while its own result code stays fine; a healthy
    // file gives the single row "ok".
    code = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    if (code != SQLITE_OK) return fail("integrity check");
    std::string verdict;
    int rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) verdict = columnText(check, 0);
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        code = rc;
        return fail("integrity check");
    }
    if (verdict != "ok") {
        // Set by hand, since no call failed, so that ensureOpen() sees damage and sets the file
        // aside.
        code = SQLITE_CORRUPT;
        why = "integrity check: " + shown(verdict);
        close();
        return false;
    }

    bool hasTable = true;
    if (ro) {
        // A read-only file made by nothing but our pre-creation holds no table yet: an empty store.
        sqlite3_stmt* probe = nullptr;
        code = sqlite3_prepare_v2(db_, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='members'",
                                  -1, &probe, nullptr);
        if (code != SQLITE_OK) return fail("schema");
        rc = sqlite3_step(probe);
        sqlite3_finalize(probe);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            code = rc;
            return fail("schema");
        }
        hasTable = rc == SQLITE_ROW;
    } else if ((code = exec(db_, kSchema)) != SQLITE_OK) {
        return fail("schema");
    }
    struct Prep {
        const char* sql;
        sqlite3_stmt** st;
        bool writes;
    };
    // A statement skipped here stays null, and its users test for that: read() gives an empty
    // object, records() lists only pending names, and writeRecords() answers SQLITE_READONLY.
    for (const Prep& p : {Prep{"SELECT name, value FROM members WHERE record = ?1", &select_, false},
                          Prep{"DELETE FROM members WHERE record = ?1", &delete_, true},
                          Prep{"INSERT INTO members(record, name, value) VALUES(?1, ?2, ?3)", &insert_, true},
                          Prep{"SELECT DISTINCT record FROM members ORDER BY record", &names_, false}}) {
        if (!hasTable || (ro && p.writes)) continue;
        if ((code = sqlite3_prepare_v2(db_, p.sql, -1, p.st, nullptr)) != SQLITE_OK) return fail("prepare");
    }
    readOnly_ = ro;
    return true;
}

void KeyValueStore::openAhead() {
    // Also needed for a second call: assigning to a std::thread that is still joinable would end
    // the program.
    waitOpening();
    if (db_ || memoryOnly_ || file_.empty() || !file_.is_absolute()) return;
    // Only the plain way here: anything else (a read-only or damaged file, a folder that cannot be
    // made) is left to the first use, which logs it and finds another way.
    opening_ = std::thread([this] {
        if (!AppFolders::makeFolders(file_.parent_path())) return;
        preparePrivateFile(file_);
        std::string why;
        int code = SQLITE_OK;
        // Closing a read-only result leaves db_ null, so ensureOpen() opens the file again on the
        // caller's thread and logs the trouble there. The thread itself touches neither pending_
        // nor trouble_.
        if (openAt(file_, Access::ReadWrite, why, code) && readOnly_) close();
    });
}

// Tries each way in turn and stops at the first that works. Each failed openAt() has closed its
// connection, so the next try starts with db_ null. True means db_ can be used, though perhaps
// only for reading.
bool KeyValueStore::ensureOpen() {
    waitOpening();
    if (db_) return true;
    std::string why;
    int code = SQLITE_OK;
    if (memoryOnly_ || file_.empty() || !file_.is_absolute()) {
        if (!memoryOnly_) {
            log("[KeyValueStore] no data folder: records are kept in memory for this run");
            memoryOnly_ = true;
        }
        return openAt(":memory:", Access::ReadWrite, why, code);
    }
    if (!AppFolders::makeFolders(file_.parent_path())) {
        troubled("the folder of " + file_.string() + " cannot be made");
        return false;
    }
    preparePrivateFile(file_);
    if (openAt(file_, Access::ReadWrite, why, code)) {
        if (readOnly_) troubled("the database " + file_.string() + " can only be read");
        return true;
    }
    if (isDamage(code)) {
        setAsideAndStartClean(why);
        // A clean start may have ended in a new file, in memory or in nothing, so db_ gives the
        // answer.
        return db_ != nullptr;
    }
    // Not damage: what the file holds may still be read.
    std::string roWhy;
    // The reason goes into roWhy, so that the final log line can still tell why opening for
    // writing failed.
    if (openAt(file_, Access::ReadOnly, roWhy, code)) {
        troubled("the database " + file_.string() + " can only be read");
        return true;
    }
    if (isDamage(code)) {
        setAsideAndStartClean(roWhy);
        return db_ != nullptr;
    }
    // A WAL file that cannot be made (a write-protected folder): a snapshot can still be read. Only then:
    // a snapshot taken while another process writes could look damaged, so it never sets a file aside.
    if ((code & 0xFF) == SQLITE_CANTOPEN && openAt(file_, Access::Snapshot, roWhy, code)) {
        troubled("the database " + file_.string() + " can only be read");
        return true;
    }
    troubled("cannot open " + file_.string() + ": " + why);
    return false;
}

void KeyValueStore::setAsideAndStartClean(const std::string& why) {
    // The connection must go before the rename, or it would carry on with the damaged file under
    // its new name. pending_ is left alone, so kept saves can go into the new store.
    close();
    std::error_code ec;
    // Named after the newest copy of the same second, so names sort by age.
    const std::string time = stamp();
    const std::string prefix = file_.filename().string() + ".corrupt-";
    // Counting on from the highest number matters once pruning has removed low ones. With -1, -2
    // and -3 left from this second, the new copy becomes -4; taking the free name without a number
    // would make it sort as the oldest. With no copy, -1 + 1 gives 0 and no number is added.
    int after = -1;
    for (const auto& e : fs::directory_iterator(file_.parent_path(), ec)) {
        auto key = setAsideKey(e.path().filename().string(), prefix);
        if (key && key->first == time) after = std::max(after, key->second);
    }
    std::string base = file_.string() + ".corrupt-" + time;
    int n = after + 1;
    std::string target = n == 0 ? base : base + "-" + std::to_string(n);
    while (fs::exists(target, ec)) target = base + "-" + std::to_string(++n);
    fs::rename(file_, target, ec);
    if (ec) {
        log("[KeyValueStore] the database " + file_.string() + " cannot be used (" + why +
            ") nor set aside (" + ec.message() + "); records are kept in memory for this run");
        // Lasts for the run, so a later ensureOpen() does not return to the damaged file.
        memoryOnly_ = true;
        std::string memWhy;
        int code = SQLITE_OK;
        if (!openAt(":memory:", Access::ReadWrite, memWhy, code))
            log("[KeyValueStore] no in-memory store either: " + memWhy);
        return;
    }
    ::chmod(target.c_str(), 0600);
    // The journal files belong to the damaged database; they must not be replayed into the new one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fs::path side = file_.string() + suffix;
        if (fs::exists(side, ec)) {
            // The side file keeps the copy's name plus its suffix, the pairing by which SQLite
            // finds a database's journal files.
            fs::rename(side, target + suffix, ec);
            ::chmod((target + suffix).c_str(), 0600);
        }
    }
    log("[KeyValueStore] the database " + file_.string() + " cannot be used (" + why + "); set aside as " +
        target + ", starting with an empty store");
    pruneSetAside();
    preparePrivateFile(file_);
    std::string freshWhy;
    int code = SQLITE_OK;
    if (!openAt(file_, Access::ReadWrite, freshWhy, code))
        log("[KeyValueStore] cannot make a new database: " + freshWhy);
}

void KeyValueStore::pruneSetAside() {
    const std::string prefix = file_.filename().string() + ".corrupt-";
    std::vector<std::pair<std::pair<std::string, int>, fs::path>> copies;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(file_.parent_path(), ec)) {
        if (auto key = setAsideKey(e.path().filename().string(), prefix)) copies.emplace_back(*key, e.path());
    }
    if (copies.size() <= static_cast<std::size_t>(kSetAsideKept)) return;
    std::sort(copies.begin(), copies.end());
    // Sorted oldest first, so the front is removed: with five copies and three kept, i takes 0 and
    // 1. Each goes together with its side files.
    for (std::size_t i = 0; i + kSetAsideKept < copies.size(); ++i) {
        const fs::path& old = copies[i].second;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(old.string() + suffix, ec);
        log("[KeyValueStore] removed the oldest set-aside copy " + old.string());
    }
}

// The gate for write() and markChanged(), so pending_ holds only objects of bounded depth and
// writeRecords() can iterate and dump them without checking again. `what` is the verb for the log
// line.
bool KeyValueStore::accept(const std::string& record, const nlohmann::json& members, const char* what) {
    if (!members.is_object()) {
        log("[KeyValueStore] refused to " + std::string(what) + " record \"" + shown(record) +
            "\": its members must be an object, not " + members.type_name());
        return false;
    }
    // One level more than a member may have, because the record's own object encloses it: a member
    // 64 levels deep makes the record 65. read() parses members singly against 64, so whatever
    // passes here can be read back.
    if (!JsonLimits::valueWithinDepth(members, JsonLimits::kMaxDepth + 1)) {
        log("[KeyValueStore] refused to " + std::string(what) + " record \"" + shown(record) +
            "\": a member nests deeper than " + std::to_string(JsonLimits::kMaxDepth) + " levels");
        return false;
    }
    return true;
}

nlohmann::json KeyValueStore::read(const std::string& record) {
    // Unwritten changes win over the file. A pending empty object thus reads as a removed record
    // even while its old rows are still stored.
    if (auto it = pending_.find(record); it != pending_.end()) return it->second;
    nlohmann::json out = nlohmann::json::object();
    if (!ensureOpen() || !select_) return out;
    sqlite3_reset(select_);
    bindText(select_, 1, record);
    int rc;
    std::string damage;
    while ((rc = sqlite3_step(select_)) == SQLITE_ROW) {
        std::string name = columnText(select_, 0);
        std::string why;
        auto value = JsonLimits::parse(columnText(select_, 1), &why);
        if (!value) {
            // This depends on the exact wording JsonLimits::parse() gives. Text that is not JSON
            // costs only its own member; any other reason makes the whole record read as empty.
            if (why == "not JSON") {
                log("[KeyValueStore] member \"" + shown(name) + "\" of record \"" + shown(record) +
                    "\" is not JSON; skipped");
                continue;
            }
            damage = "member \"" + shown(name) + "\" is " + why;
            break;
        }
        out[name] = std::move(*value);
    }
    // Ends the read, which would otherwise stay open after the early break. rc still holds the
    // result of the last step.
    sqlite3_reset(select_);
    // Must come before the test of rc, which after the break is still SQLITE_ROW and would pass
    // for a failed read. The stored rows are left as they are.
    if (!damage.empty()) {
        log("[KeyValueStore] the stored record \"" + shown(record) + "\" is damaged (" + damage +
            "); it is read as empty");
        return nlohmann::json::object();
    }
    if (rc != SQLITE_DONE) {
        if (isDamage(rc)) {
            setAsideAndStartClean("reading record \"" + shown(record) + "\": " + sqlite3_errstr(rc));
        } else {
            troubled(std::string("reading failed: ") + sqlite3_errstr(rc));
        }
        return nlohmann::json::object();
    }
    return out;
}

bool KeyValueStore::writeRecords(const std::map<std::string, nlohmann::json>& records, int& code) {
    if (!insert_ || !delete_) {
        code = SQLITE_READONLY;
        return false;
    }
    // The JSON text is made before the transaction begins, so the write lock is held only for the
    // writing and an exception here leaves no transaction open.
    std::vector<std::pair<std::string, Rows>> all;
    for (const auto& [record, members] : records) {
        Rows rows;
        rows.reserve(members.size());
        for (auto it = members.begin(); it != members.end(); ++it)
            rows.emplace_back(it.key(), dumpMember(record, it.key(), it.value()));
        all.emplace_back(record, std::move(rows));
    }
    // IMMEDIATE takes the write lock at once, so a lock held elsewhere shows here, before a row
    // has changed.
    code = exec(db_, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return false;
    // The reset readies the statement for its next binding; SQLITE_DONE becomes SQLITE_OK so that
    // the loops can test a single value and stop at the first failure.
    auto step = [&](sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    for (std::size_t r = 0; code == SQLITE_OK && r < all.size(); ++r) {
        const auto& [record, rows] = all[r];
        bindText(delete_, 1, record);
        // Deleting first drops members the new object lacks and avoids key clashes: stored a and
        // b, saved b and c, leaves b and c.
        code = step(delete_);
        for (std::size_t i = 0; code == SQLITE_OK && i < rows.size(); ++i) {
            bindText(insert_, 1, record);
            bindText(insert_, 2, rows[i].first);
            bindText(insert_, 3, rows[i].second);
            code = step(insert_);
        }
    }
    if (code == SQLITE_OK) code = exec(db_, "COMMIT");
    if (code != SQLITE_OK) {
        // Needed after a failed COMMIT too, which can leave the transaction open. Its own result
        // is ignored, so `code` keeps the first failure for the caller.
        exec(db_, "ROLLBACK");
        return false;
    }
    ++commits_;
    return true;
}

void KeyValueStore::troubled(const std::string& trouble) {
    // Compares whole texts, so a message holding a changing detail, such as a count, would be
    // logged at every try.
    if (trouble == trouble_) return;
    trouble_ = trouble;
    log("[KeyValueStore] " + trouble +
        "; the stored records are kept, and saves are kept in memory and "
        "tried again on a later frame");
}

void KeyValueStore::recovered() {
    if (trouble_.empty()) return;
    trouble_.clear();
    log("[KeyValueStore] the database can be written again; the kept saves are on disk");
}

void KeyValueStore::backOff() {
    // The gap runs 1, 2, 4, 8, 16, 32 and stays there until a save succeeds and sets it to 0.
    retryGap_ = retryGap_ == 0 ? 1 : std::min(retryGap_ * 2, kMaxRetryGapFrames);
    waitFrames_ = retryGap_;
}

void KeyValueStore::keep(const std::string& record, const nlohmann::json& members,
                         const std::string& trouble) {
    pending_[record] = members;
    troubled(trouble);
    // A wait already running is not lengthened, so many failing write() calls within one frame
    // count as one failure.
    if (waitFrames_ == 0) backOff();
}

bool KeyValueStore::write(const std::string& record, const nlohmann::json& members) {
    if (!accept(record, members, "write")) return false;
    if (!ensureOpen()) {
        // Passing on the trouble ensureOpen() just logged keeps a vaguer text from being logged
        // after it.
        keep(record, members, trouble_.empty() ? "the database cannot be opened" : trouble_);
        return false;
    }
    int code = SQLITE_OK;
    std::map<std::string, nlohmann::json> one{{record, members}};
    if (writeRecords(one, code)) {
        // An older pending version must go, or the next flush would overwrite what was just saved.
        pending_.erase(record);
        // The trouble is over; what is still kept goes at the next frame.
        retryGap_ = waitFrames_ = 0;
        // Only when nothing is pending, because the message says that the kept saves are on disk.
        if (pending_.empty()) recovered();
        return true;
    }
    if (isDamage(code)) {
        setAsideAndStartClean("writing record \"" + shown(record) + "\": " + sqlite3_errstr(code));
        // One more try, on the store that took the damaged one's place; if it fails as well, the
        // save is kept like any other.
        if (db_ && writeRecords(one, code)) {
            pending_.erase(record);
            return true;
        }
    }
    keep(record, members,
         readOnly_ ? "the database " + file_.string() + " can only be read"
                   : std::string("saving failed: ") + sqlite3_errstr(code));
    return false;
}

// With no members, writeRecords() deletes the rows and inserts none. False can mean that the
// removal is only pending; read() and records() honour it already.
bool KeyValueStore::remove(const std::string& record) { return write(record, nlohmann::json::object()); }

bool KeyValueStore::markChanged(const std::string& record, nlohmann::json members) {
    if (!accept(record, members, "save")) return false;
    // Replaces an earlier change to the same record, so of several in one frame only the last is
    // written.
    pending_[record] = std::move(members);
    return true;
}

bool KeyValueStore::flushChanges() {
    if (pending_.empty()) return true;
    // The wait is counted in calls, which is why this should run once per frame. After a first
    // failure the next call only counts down, and the one after it tries again.
    if (waitFrames_ > 0) {
        --waitFrames_;
        return false;
    }
    // A read-only file may have become writable (a file system mounted again): open anew.
    if (readOnly_) close();
    if (!ensureOpen()) {
        backOff();
        return false;
    }
    int code = SQLITE_OK;
    bool ok = writeRecords(pending_, code);
    if (!ok && isDamage(code)) {
        setAsideAndStartClean(std::string("saving: ") + sqlite3_errstr(code));
        ok = db_ && writeRecords(pending_, code);
    }
    if (!ok) {
        troubled(readOnly_ ? "the database " + file_.string() + " can only be read"
                           : std::string("saving failed: ") + sqlite3_errstr(code));
        backOff();
        return false;
    }
    // The transaction stored all the records or none, so they can be dropped together; after a
    // failure all of them stay.
    pending_.clear();
    retryGap_ = waitFrames_ = 0;
    recovered();
    return true;
}

std::vector<std::string> KeyValueStore::records() {
    std::vector<std::string> out;
    if (ensureOpen() && names_) {
        sqlite3_reset(names_);
        int rc;
        while ((rc = sqlite3_step(names_)) == SQLITE_ROW) out.push_back(columnText(names_, 0));
        sqlite3_reset(names_);
        if (isDamage(rc)) {
            // The names read so far belong to the file now set aside. After other errors the
            // partial list is kept.
            out.clear();
            setAsideAndStartClean(std::string("listing records: ") + sqlite3_errstr(rc));
        } else if (rc != SQLITE_DONE) {
            troubled(std::string("listing records failed: ") + sqlite3_errstr(rc));
        }
    }
    // Brings the list in line with what read() would give: a pending empty record hides a stored
    // name, and a pending record with members adds a missing one. Added names go to the end, hence
    // the sort below.
    for (const auto& [record, members] : pending_) {
        auto at = std::find(out.begin(), out.end(), record);
        if (members.empty() && at != out.end()) out.erase(at);
        if (!members.empty() && at == out.end()) out.push_back(record);
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine
