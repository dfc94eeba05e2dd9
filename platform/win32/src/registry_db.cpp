#include "registry_db.h"
#include "registry_names.h"

#include "velm/win32/paths.h"

#include "winerror.h"

#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace velm::win32::registry::detail {
namespace {

constexpr int kBusyTimeoutMs = 10000;
constexpr int kMaxAttempts = 200;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER NOT NULL,
    name BLOB NOT NULL,
    fold BLOB NOT NULL,
    written INTEGER NOT NULL DEFAULT 0,
    UNIQUE(parent, fold));
CREATE TABLE IF NOT EXISTS vals(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key INTEGER NOT NULL,
    name BLOB NOT NULL,
    fold BLOB NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE(key, fold));
)sql";

} // namespace

// Prepared statements of one connection, kept for the next use of the same text: preparing
// (parsing and planning) took most of each short registry call. Statements in use are not
// here; a second user of the same text while one is in use prepares another.
class StatementCache {
public:
    sqlite3_stmt* take(sqlite3* db, const char* sql, int* rc) {
        if (auto it = idle_.find(std::string_view(sql)); it != idle_.end() && !it->second.empty()) {
            sqlite3_stmt* stmt = it->second.back();
            it->second.pop_back();
            *rc = SQLITE_OK;
            return stmt;
        }
        sqlite3_stmt* stmt = nullptr;
        *rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        return stmt;
    }

    void give_back(sqlite3_stmt* stmt) {
        if (!stmt)
            return;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        const char* sql = sqlite3_sql(stmt);
        auto it = idle_.find(std::string_view(sql));
        auto& idle = it != idle_.end() ? it->second : idle_[sql];
        if (idle.size() < kIdlePerText)
            idle.push_back(stmt);
        else
            sqlite3_finalize(stmt);
    }

    void finalize_all() {
        for (auto& [sql, idle] : idle_)
            for (sqlite3_stmt* stmt : idle)
                sqlite3_finalize(stmt);
        idle_.clear();
    }

    // Leaves the statements of a connection that crossed fork to it.
    void forget() { idle_.clear(); }

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };

    static constexpr size_t kIdlePerText = 4;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>, TextHash, std::equal_to<>> idle_;
};

namespace {

struct Connection {
    std::mutex lock;
    sqlite3* db = nullptr;
    StatementCache statements;
    pid_t pid = 0;
    std::string path;
    std::string home_setting; // what the path was worked out from (see home_setting())
    // A connection must not cross fork: SQLite's per-process lock and shared-memory state would
    // be wrong in the child. fork() closes it first (see connection()); one that crossed some
    // other way is never used or closed by the child, only kept reachable here.
    std::vector<sqlite3*> inherited;
};

void drop(Connection& c) {
    if (c.db && c.pid == getpid()) {
        c.statements.finalize_all();
        sqlite3_close(c.db);
    } else if (c.db) {
        c.statements.forget();
        c.inherited.push_back(c.db);
    }
    c.db = nullptr;
    c.path.clear();
    c.home_setting.clear();
}

Connection& connection();

void before_fork() {
    auto& c = connection();
    c.lock.lock();
    drop(c);
}

void after_fork_in_parent() {
    connection().lock.unlock();
}

// The child's thread has another id, so it could not unlock the mutex; it starts a new one.
void after_fork_in_child() {
    new (&connection().lock) std::mutex();
}

Connection& connection() {
    static auto* c = [] {
        pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);
        return new Connection; // outlives static destructors that still use the registry
    }();
    return *c;
}

bool is_busy(int rc) {
    int primary = rc & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void back_off(int attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt % 10));
}

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Creates the schema and the hives; HKEY_CLASSES_ROOT lives at HKLM\SOFTWARE\Classes.
int create_schema(sqlite3* db) {
    static constexpr const char* kHives[] = {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER",
                                             "HKEY_USERS"};
    int rc = exec(db, kSchema);
    for (const char* hive : kHives) {
        if (rc != SQLITE_OK)
            break;
        std::u16string name(hive, hive + std::strlen(hive));
        std::string fold = fold_key(name);
        Stmt insert(db, "INSERT OR IGNORE INTO keys(parent, name, fold) VALUES(0, ?1, ?2)");
        insert.bind(1, name).bind(2, fold.data(), fold.size());
        rc = insert.step() == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    }
    return rc;
}

// Whether the schema and the hives are there: a read, which waits for no writer.
bool schema_ready(sqlite3* db) {
    Stmt hives(db, "SELECT count(*) FROM keys WHERE parent = 0");
    return hives.step() == SQLITE_ROW && hives.integer(0) >= 3;
}

int initialise(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    int rc = exec(db, "PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK)
        rc = exec(db, "PRAGMA synchronous=NORMAL");
    if (rc == SQLITE_OK && schema_ready(db))
        return SQLITE_OK;
    if (rc == SQLITE_OK)
        rc = exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return rc;
    rc = create_schema(db);
    exec(db, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK");
    return rc;
}

// The settings velmora_home() follows. While they stay the same so does the database's path,
// which is not worked out again (that creates the home directory: system calls on every call).
std::string home_setting() {
    std::string setting;
    for (const char* name : {"VELMORA_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        setting.append(value ? value : "").push_back('\0');
    }
    return setting;
}

// Opens VELMORA_HOME/registry.db when there is no connection for this process and home.
LONG ensure_open(Connection& c) {
    std::string setting = home_setting();
    const bool ours = c.db && c.pid == getpid();
    if (ours && c.home_setting == setting)
        return ERROR_SUCCESS;
    std::string path = (velmora_home() / "registry.db").string();
    if (ours && c.path == path) {
        c.home_setting = std::move(setting);
        return ERROR_SUCCESS;
    }
    drop(c);
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    for (int attempt = 0; rc == SQLITE_OK; ++attempt) {
        rc = initialise(db);
        if (!is_busy(rc) || attempt == kMaxAttempts)
            break;
        back_off(attempt);
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return ERROR_REGISTRY_IO_FAILED;
    }
    c.db = db;
    c.pid = getpid();
    c.path = path;
    c.home_setting = std::move(setting);
    return ERROR_SUCCESS;
}

// One statement without rows through the statement cache; SQLITE_OK when it ran.
int run_statement(sqlite3* db, const char* sql) {
    Stmt stmt(db, sql);
    int rc = stmt.step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

LONG run_once(sqlite3* db, bool write, const std::function<LONG(sqlite3*)>& body) {
    int rc = run_statement(db, write ? "BEGIN IMMEDIATE" : "BEGIN");
    if (rc != SQLITE_OK)
        return sql_failure(rc);
    LONG result = body(db);
    if (result == ERROR_SUCCESS) {
        rc = run_statement(db, "COMMIT");
        if (rc == SQLITE_OK)
            return ERROR_SUCCESS;
        result = sql_failure(rc);
    }
    run_statement(db, "ROLLBACK");
    return result;
}

} // namespace

LONG sql_failure(int rc) {
    return is_busy(rc) ? kBusy : ERROR_REGISTRY_IO_FAILED;
}

// Statements run only under the connection's lock, so the cache is used without another. The
// schema set-up runs before the connection is published and prepares its own.
Stmt::Stmt(sqlite3* db, const char* sql) {
    auto& c = connection();
    if (db == c.db) {
        cache_ = &c.statements;
        stmt_ = cache_->take(db, sql, &prepare_rc_);
    } else {
        prepare_rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
}

Stmt::~Stmt() {
    if (cache_)
        cache_->give_back(stmt_);
    else
        sqlite3_finalize(stmt_);
}

Stmt& Stmt::bind(int index, int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Stmt& Stmt::bind(int index, const void* data, size_t size) {
    // A null pointer would bind SQL NULL; an empty blob is wanted.
    sqlite3_bind_blob64(stmt_, index, size ? data : "", size, SQLITE_TRANSIENT);
    return *this;
}

int Stmt::step() {
    return prepare_rc_ != SQLITE_OK ? prepare_rc_ : sqlite3_step(stmt_);
}

bool Stmt::is_null(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

int64_t Stmt::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::vector<BYTE> Stmt::blob(int column) const {
    auto* data = static_cast<const BYTE*>(sqlite3_column_blob(stmt_, column));
    int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
}

std::u16string Stmt::text(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    size_t units = size_t(sqlite3_column_bytes(stmt_, column)) / sizeof(char16_t);
    std::u16string out(units, u'\0');
    if (units)
        std::memcpy(out.data(), data, units * sizeof(char16_t));
    return out;
}

namespace {

// Runs once(db) on the process's connection until the database is not busy.
template <class Once> LONG with_retries(Once once) {
    auto& c = connection();
    std::lock_guard guard(c.lock);
    LONG result = ensure_open(c);
    for (int attempt = 0; result == ERROR_SUCCESS; ++attempt) {
        result = once(c.db);
        if (result != kBusy)
            break;
        if (attempt == kMaxAttempts)
            return ERROR_REGISTRY_IO_FAILED;
        back_off(attempt);
    }
    return result;
}

} // namespace

LONG transact(bool write, const std::function<LONG(sqlite3*)>& body) {
    return with_retries([&](sqlite3* db) { return run_once(db, write, body); });
}

LONG run_alone(const std::function<LONG(sqlite3*)>& body) {
    return with_retries(body);
}

void close_connection() {
    auto& c = connection();
    std::lock_guard guard(c.lock);
    drop(c);
}

} // namespace velm::win32::registry::detail
