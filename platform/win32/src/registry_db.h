// The registry's SQLite connection: one per process (a forked child opens its own), statements,
// and transactions that are run again when another process holds the database.
#pragma once

#include "velm_basetypes.h"

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace velm::win32::registry::detail {

// Internal result of a step: the database was busy; the transaction is rolled back and retried.
constexpr LONG kBusy = -1;

// Maps a failed SQLite result code to kBusy or ERROR_REGISTRY_IO_FAILED.
LONG sql_failure(int rc);

class StatementCache;

// A prepared statement; on the process's connection it comes from and goes back to the
// connection's statement cache.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int index, int64_t value);
    Stmt& bind(int index, const void* data, size_t size);
    Stmt& bind(int index, const std::u16string& text) {
        return bind(index, text.data(), text.size() * sizeof(char16_t));
    }

    // SQLITE_ROW, SQLITE_DONE, or the failure code (also when preparing failed).
    int step();

    bool is_null(int column) const;
    int64_t integer(int column) const;
    std::vector<BYTE> blob(int column) const;
    std::u16string text(int column) const; // a UTF-16LE blob column

private:
    sqlite3_stmt* stmt_ = nullptr;
    StatementCache* cache_ = nullptr;
    int prepare_rc_;
};

// Runs body(db) in a transaction (IMMEDIATE when it writes) on this process's connection,
// serialised with the process's other calls. The body returns a Win32 error or kBusy; anything
// but ERROR_SUCCESS rolls back, kBusy runs the body again.
LONG transact(bool write, const std::function<LONG(sqlite3*)>& body);

// Runs body(db), a single statement, without a transaction around it (one statement is atomic
// by itself): a read saves the BEGIN and COMMIT round trips. kBusy runs the body again.
LONG run_alone(const std::function<LONG(sqlite3*)>& body);

void close_connection();

} // namespace velm::win32::registry::detail
