#include "engine/store/KeyValueStore.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/store/AppFolders.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS members("
    " record TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " value TEXT NOT NULL,"
    " PRIMARY KEY(record, name)) WITHOUT ROWID";

bool isDamage(int code) {
    int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Errors where the file itself is unusable for us (damaged, unreadable, not writable) rather than busy
// for a moment.
bool isUnusableFile(int code) {
    int primary = code & 0xFF;
    return isDamage(code) || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
           primary == SQLITE_READONLY || primary == SQLITE_IOERR || primary == SQLITE_FORMAT;
}

std::string stamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

void bindText(sqlite3_stmt* st, int index, const std::string& text) {
    sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, col))) : std::string();
}

// A statement that returns at most rows we do not need.
int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::string dumpMember(const std::string& record, const std::string& name, const nlohmann::json& value) {
    try {
        return value.dump();
    } catch (const nlohmann::json::type_error&) {
        log("[KeyValueStore] member \"" + name + "\" of record \"" + record +
            "\" holds text that is not UTF-8; stored with replacement characters");
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

}  // namespace

KeyValueStore::KeyValueStore(fs::path file) : file_(std::move(file)) {}

KeyValueStore::~KeyValueStore() { close(); }

KeyValueStore& KeyValueStore::shared() {
    return run().store();
}

void KeyValueStore::resetShared() { run().closeStore(); }

void KeyValueStore::close() {
    for (sqlite3_stmt** st : {&select_, &delete_, &insert_, &names_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

bool KeyValueStore::openAt(const fs::path& file, std::string& why, int& code) {
    code = sqlite3_open_v2(file.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto fail = [&](const std::string& what) {
        why = what + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
        close();
        return false;
    };
    if (code != SQLITE_OK) return fail("open");
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 2000);
    // WAL with synchronous FULL: each committed save is on disk before write() returns, and a save cut
    // short by a kill is rolled back when the file is next opened.
    if ((code = exec(db_, "PRAGMA journal_mode=WAL")) != SQLITE_OK) return fail("journal mode");
    if ((code = exec(db_, "PRAGMA synchronous=FULL")) != SQLITE_OK) return fail("synchronous mode");

    sqlite3_stmt* check = nullptr;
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
        code = SQLITE_CORRUPT;
        why = "integrity check: " + verdict.substr(0, 200);
        close();
        return false;
    }

    if ((code = exec(db_, kSchema)) != SQLITE_OK) return fail("schema");
    struct Prep {
        const char* sql;
        sqlite3_stmt** st;
    };
    for (const Prep& p : {Prep{"SELECT name, value FROM members WHERE record = ?1", &select_},
                          Prep{"DELETE FROM members WHERE record = ?1", &delete_},
                          Prep{"INSERT INTO members(record, name, value) VALUES(?1, ?2, ?3)", &insert_},
                          Prep{"SELECT DISTINCT record FROM members ORDER BY record", &names_}}) {
        if ((code = sqlite3_prepare_v2(db_, p.sql, -1, p.st, nullptr)) != SQLITE_OK) return fail("prepare");
    }
    return true;
}

bool KeyValueStore::ensureOpen() {
    if (db_) return true;
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    std::string why;
    int code = SQLITE_OK;
    if (openAt(file_, why, code)) return true;
    if (!isUnusableFile(code) || !fs::exists(file_, ec)) {
        log("[KeyValueStore] cannot open " + file_.string() + ": " + why);
        return false;
    }
    setAsideAndStartClean(why);
    return db_ != nullptr;
}

void KeyValueStore::setAsideAndStartClean(const std::string& why) {
    close();
    std::error_code ec;
    std::string base = file_.string() + ".corrupt-" + stamp();
    std::string target = base;
    for (int n = 1; fs::exists(target, ec); ++n) target = base + "-" + std::to_string(n);
    fs::rename(file_, target, ec);
    if (ec) {
        log("[KeyValueStore] the database " + file_.string() + " cannot be used (" + why +
            ") nor set aside (" + ec.message() + "); records are kept in memory for this run");
        std::string memWhy;
        int code = SQLITE_OK;
        if (!openAt(":memory:", memWhy, code)) log("[KeyValueStore] no in-memory store either: " + memWhy);
        return;
    }
    // The journal files belong to the damaged database; they must not be replayed into the new one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fs::path side = file_.string() + suffix;
        if (fs::exists(side, ec)) fs::rename(side, target + suffix, ec);
    }
    log("[KeyValueStore] the database " + file_.string() + " cannot be used (" + why + "); set aside as " +
        target + ", starting with an empty store");
    std::string freshWhy;
    int code = SQLITE_OK;
    if (!openAt(file_, freshWhy, code)) log("[KeyValueStore] cannot make a new database: " + freshWhy);
}

bool KeyValueStore::recoverFrom(int code, const std::string& what) {
    if (!isDamage(code)) {
        log("[KeyValueStore] " + what + " failed: " + sqlite3_errstr(code));
        return false;
    }
    setAsideAndStartClean(what + ": " + sqlite3_errstr(code));
    return db_ != nullptr;
}

nlohmann::json KeyValueStore::read(const std::string& record) {
    nlohmann::json out = nlohmann::json::object();
    if (!ensureOpen()) return out;
    sqlite3_reset(select_);
    bindText(select_, 1, record);
    int rc;
    while ((rc = sqlite3_step(select_)) == SQLITE_ROW) {
        std::string name = columnText(select_, 0);
        auto value = nlohmann::json::parse(columnText(select_, 1), nullptr, false);
        if (value.is_discarded()) {
            log("[KeyValueStore] member \"" + name + "\" of record \"" + record + "\" is not JSON; skipped");
            continue;
        }
        out[name] = std::move(value);
    }
    sqlite3_reset(select_);
    if (rc != SQLITE_DONE) {
        recoverFrom(rc, "reading record \"" + record + "\"");
        return nlohmann::json::object();
    }
    return out;
}

bool KeyValueStore::writeOnce(const std::string& record,
                              const std::vector<std::pair<std::string, std::string>>& rows, int& code) {
    code = exec(db_, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) return false;
    auto step = [&](sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    sqlite3_clear_bindings(delete_);
    bindText(delete_, 1, record);
    code = step(delete_);
    for (std::size_t i = 0; code == SQLITE_OK && i < rows.size(); ++i) {
        bindText(insert_, 1, record);
        bindText(insert_, 2, rows[i].first);
        bindText(insert_, 3, rows[i].second);
        code = step(insert_);
    }
    if (code == SQLITE_OK) code = exec(db_, "COMMIT");
    if (code != SQLITE_OK) {
        exec(db_, "ROLLBACK");
        return false;
    }
    return true;
}

bool KeyValueStore::write(const std::string& record, const nlohmann::json& members) {
    if (!members.is_object()) {
        log("[KeyValueStore] refused to write record \"" + record +
            "\": its members must be an object, not " + members.type_name());
        return false;
    }
    std::vector<std::pair<std::string, std::string>> rows;
    rows.reserve(members.size());
    for (auto it = members.begin(); it != members.end(); ++it) {
        rows.emplace_back(it.key(), dumpMember(record, it.key(), it.value()));
    }
    if (!ensureOpen()) return false;
    int code = SQLITE_OK;
    if (writeOnce(record, rows, code)) return true;
    // A damaged file is set aside; the save then goes into the fresh database.
    if (!recoverFrom(code, "writing record \"" + record + "\"")) return false;
    if (writeOnce(record, rows, code)) return true;
    log("[KeyValueStore] writing record \"" + record + "\" failed: " + sqlite3_errstr(code));
    return false;
}

bool KeyValueStore::remove(const std::string& record) { return write(record, nlohmann::json::object()); }

std::vector<std::string> KeyValueStore::records() {
    std::vector<std::string> out;
    if (!ensureOpen()) return out;
    sqlite3_reset(names_);
    int rc;
    while ((rc = sqlite3_step(names_)) == SQLITE_ROW) out.push_back(columnText(names_, 0));
    sqlite3_reset(names_);
    if (rc != SQLITE_DONE) recoverFrom(rc, "listing records");
    return out;
}

}  // namespace engine
