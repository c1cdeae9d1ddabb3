#pragma once
// The local key-value store: named records of members (JSON values) that persist between runs, kept in an
// SQLite database in the app storage folder. A save replaces the whole record in one transaction, so a
// crash or a kill during a save leaves the last complete record; a database file that cannot be used is set
// aside and the store starts empty instead of failing.
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

class KeyValueStore {
public:
    static constexpr const char* kFileName = "records.sqlite";

    // The database opens on first use, not here.
    explicit KeyValueStore(std::filesystem::path file);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The app's store, AppFolders::storage() / kFileName, made on first use.
    static KeyValueStore& shared();
    // Closes the app's store; the next shared() opens it again in the then current storage folder (tests).
    static void resetShared();

    // The record's members as an object; an empty object when there is no such record.
    nlohmann::json read(const std::string& record);
    // Replaces the record by `members`, which must be an object (anything else is refused with a log line).
    // True once the record is on disk.
    bool write(const std::string& record, const nlohmann::json& members);
    bool remove(const std::string& record);
    std::vector<std::string> records();

    const std::filesystem::path& file() const { return file_; }
    // False until first use, and when even an empty database could not be made.
    bool isOpen() const { return db_ != nullptr; }

private:
    bool ensureOpen();
    bool openAt(const std::filesystem::path& file, std::string& why, int& code);
    void close();
    // A failed statement: sets the file aside when the code says the database is damaged.
    bool recoverFrom(int code, const std::string& what);
    void setAsideAndStartClean(const std::string& why);
    bool writeOnce(const std::string& record, const std::vector<std::pair<std::string, std::string>>& rows,
                   int& code);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* names_ = nullptr;
};

}  // namespace engine
