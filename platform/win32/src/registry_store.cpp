// The operations of the registry store on keys and values.
#include "velm/win32/registry.h"

#include "file_time.h"
#include "registry_db.h"
#include "registry_names.h"
#include "registry_store.h"

#include <algorithm>

namespace velm::win32::registry {
namespace {

using detail::Stmt;
using detail::transact;

// For statements that return no rows: a row counts as a failure as well.
LONG step_done(Stmt& stmt) {
    int rc = stmt.step();
    return rc == SQLITE_DONE ? ERROR_SUCCESS : detail::sql_failure(rc);
}

void bind_fold(Stmt& stmt, int index, std::u16string_view name) {
    // The folded name is a local string; it may go away after the bind because Stmt::bind has
    // SQLite copy the bytes.
    std::string fold = detail::fold_key(name);
    stmt.bind(index, fold.data(), fold.size());
}

// ERROR_SUCCESS when the key exists, ERROR_KEY_DELETED when it is gone.
LONG check_key(sqlite3* db, KeyId key) {
    Stmt stmt(db, "SELECT 1 FROM keys WHERE id = ?1");
    stmt.bind(1, key);
    int rc = stmt.step();
    if (rc == SQLITE_ROW)
        return ERROR_SUCCESS;
    return rc == SQLITE_DONE ? LONG(ERROR_KEY_DELETED) : detail::sql_failure(rc);
}

// Runs a query for one row about an existing key; on_row reads the row; missing when none.
template <class OnRow>
LONG one_row(sqlite3* db, KeyId key, Stmt& stmt, LONG missing, OnRow on_row) {
    // Checking the key first tells a deleted key from one that merely lacks the row: without it,
    // both would give the missing code.
    LONG result = check_key(db, key);
    if (result != ERROR_SUCCESS)
        return result;
    int rc = stmt.step();
    if (rc == SQLITE_ROW) {
        on_row(stmt);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? missing : detail::sql_failure(rc);
}

// Sets the key's last write time. An id without a row still succeeds, since an UPDATE that matches
// nothing is no error, so callers establish first that the key exists.
LONG touch(sqlite3* db, KeyId key) {
    Stmt stmt(db, "UPDATE keys SET written = ?2 WHERE id = ?1");
    stmt.bind(1, key).bind(2, int64_t(filetime_ticks(filetime_now())));
    return step_done(stmt);
}

// Matches on the folded name, so case does not count, and UNIQUE(parent, fold) allows one row at
// most. The hive roots are the children of parent 0. The result is written only when a row is
// found.
LONG find_child(sqlite3* db, KeyId parent, std::u16string_view name, KeyId* child) {
    Stmt stmt(db, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    stmt.bind(1, parent);
    bind_fold(stmt, 2, name);
    int rc = stmt.step();
    if (rc == SQLITE_ROW) {
        *child = stmt.integer(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? LONG(ERROR_FILE_NOT_FOUND) : detail::sql_failure(rc);
}

// Stores the name as the caller spelled it next to its folded form. The parent's write time
// changes too, because its list of subkeys did.
LONG insert_child(sqlite3* db, KeyId parent, std::u16string_view name, KeyId* child) {
    Stmt stmt(db, "INSERT INTO keys(parent, name, fold, written) VALUES(?1, ?2, ?3, ?4)");
    stmt.bind(1, parent).bind(2, name.data(), name.size() * sizeof(char16_t));
    bind_fold(stmt, 3, name);
    stmt.bind(4, int64_t(filetime_ticks(filetime_now())));
    LONG result = step_done(stmt);
    if (result == ERROR_SUCCESS) {
        *child = sqlite3_last_insert_rowid(db);
        result = touch(db, parent);
    }
    return result;
}

// The levels between a key and its hive's root (0 for the root), counted no further than one
// past kMaxKeyDepth.
LONG depth_of(sqlite3* db, KeyId key, size_t* depth) {
    // The first row holds the key's parent with n = 0, and each join climbs one level. A hive's
    // root gives only (0, 0), so depth 0; a key directly below it adds a row with n = 1. The bound
    // on n also ends the climb if parents ever formed a loop.
    Stmt stmt(db, "WITH RECURSIVE up(id, n) AS (SELECT parent, 0 FROM keys WHERE id = ?1 "
                  "UNION ALL SELECT k.parent, up.n + 1 FROM keys k JOIN up ON k.id = up.id "
                  "WHERE up.n <= ?2) SELECT ifnull(max(n), 0) FROM up");
    stmt.bind(1, key).bind(2, int64_t(kMaxKeyDepth));
    int rc = stmt.step();
    if (rc != SQLITE_ROW)
        return detail::sql_failure(rc);
    *depth = size_t(stmt.integer(0));
    return ERROR_SUCCESS;
}

// Follows the components of a relative path from a key, creating missing keys when asked, none
// deeper than kMaxKeyDepth.
LONG walk(sqlite3* db, KeyId from, std::u16string_view path, bool create, KeyId* key,
          bool* created) {
    // With an empty path the loop does not run, so this check is what reports a deleted starting
    // key.
    LONG result = check_key(db, from);
    size_t depth = 0;
    // The depth matters only for inserting, so a plain open saves the query.
    if (result == ERROR_SUCCESS && create)
        result = depth_of(db, from, &depth);
    bool made = false;
    for (auto part : detail::split_path(path)) {
        if (result != ERROR_SUCCESS)
            break;
        // The same variable is parent and result. A failed lookup leaves it alone, so insert_child
        // below still gets the right parent.
        result = find_child(db, from, part, &from);
        if (result == ERROR_FILE_NOT_FOUND && create) {
            // Here depth is the parent's level and the new key would be one deeper: a parent at
            // kMaxKeyDepth - 1 may still get a child, one at kMaxKeyDepth may not. The error makes
            // the transaction roll back, which also removes keys made earlier on this path.
            result = depth < kMaxKeyDepth ? insert_child(db, from, part, &from)
                                          : LONG(ERROR_FILENAME_EXCED_RANGE);
            made = true;
        }
        ++depth;
    }
    // The outputs are set only once the whole path has been followed.
    if (result == ERROR_SUCCESS) {
        *key = from;
        if (created)
            *created = made;
    }
    return result;
}

LONG hive_id(sqlite3* db, detail::Hive hive, bool create, KeyId* key) {
    KeyId root = 0;
    LONG result = find_child(db, 0, detail::hive_root_name(hive), &root);
    // The classes hive has no root row of its own. Without create, a missing SOFTWARE\Classes
    // gives ERROR_FILE_NOT_FOUND, which hive_key and open_full_path take as the sign to make it.
    if (result == ERROR_SUCCESS && hive == detail::Hive::ClassesRoot)
        return walk(db, root, u"SOFTWARE\\Classes", create, key, nullptr);
    *key = root;
    return result;
}

// Expects the columns name, type and data in this order; queries that feed it must select them so.
Value read_value(const Stmt& stmt) {
    Value v;
    v.name = stmt.text(0);
    v.type = DWORD(stmt.integer(1));
    v.data = stmt.blob(2);
    return v;
}

LONG path_of(sqlite3* db, KeyId key, std::u16string* path) {
    std::vector<std::u16string> names;
    // Climbs to the root, whose parent is 0, so the names come leaf first: Classes, SOFTWARE,
    // HKEY_LOCAL_MACHINE. The loop below joins them in reverse to
    // HKEY_LOCAL_MACHINE\SOFTWARE\Classes.
    for (KeyId at = key; at != 0;) {
        Stmt stmt(db, "SELECT parent, name FROM keys WHERE id = ?1");
        stmt.bind(1, at);
        int rc = stmt.step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? LONG(ERROR_KEY_DELETED) : detail::sql_failure(rc);
        names.push_back(stmt.text(1));
        at = stmt.integer(0);
    }
    path->clear();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path->empty())
            *path += u'\\';
        *path += *it;
    }
    return ERROR_SUCCESS;
}

// Appends a key's values.
LONG read_values(sqlite3* db, KeyId key, std::vector<Value>* values) {
    // Order by id is the order in which values were first set, the same as in enum_value.
    Stmt stmt(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id");
    stmt.bind(1, key);
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW)
        values->push_back(read_value(stmt));
    return rc == SQLITE_DONE ? ERROR_SUCCESS : detail::sql_failure(rc);
}

// A key still to be read by read_below, with its full path and its level below the hive's root.
struct Pending {
    KeyId key;
    std::u16string path;
    size_t depth;
};

// Appends a key's subkeys to the walk's stack, last first, so that the first is read next.
LONG push_subkeys(sqlite3* db, const Pending& parent, std::vector<Pending>* stack) {
    // Descending order suits a stack read from its end: with subkeys A and B, B is pushed first,
    // so A and all below it are read before B.
    Stmt stmt(db, "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY fold DESC");
    stmt.bind(1, parent.key);
    int rc;
    while ((rc = stmt.step()) == SQLITE_ROW)
        stack->push_back({stmt.integer(0), parent.path + u'\\' + stmt.text(1), parent.depth + 1});
    return rc == SQLITE_DONE ? ERROR_SUCCESS : detail::sql_failure(rc);
}

// Appends the key at path with its values, then its subkeys the same way: depth first on a
// stack of its own, so that no depth of tree costs the thread's stack.
LONG read_below(sqlite3* db, KeyId key, const std::u16string& path, std::vector<KeyValues>* tree) {
    size_t depth = 0;
    // Starting from the key's real level measures the limit from the hive's root, wherever the
    // reading begins.
    LONG result = depth_of(db, key, &depth);
    std::vector<Pending> stack{{key, path, depth}};
    while (result == ERROR_SUCCESS && !stack.empty()) {
        // The entry is moved out before the pop because push_subkeys appends to the same stack,
        // which could invalidate a reference into it.
        Pending at = std::move(stack.back());
        stack.pop_back();
        if (at.depth > kMaxKeyDepth)
            return ERROR_FILENAME_EXCED_RANGE;
        tree->push_back({at.path, {}});
        result = read_values(db, at.key, &tree->back().values);
        if (result == ERROR_SUCCESS)
            result = push_subkeys(db, at, &stack);
    }
    return result;
}

// Deletes the subkeys of a key (and the key itself when asked) with their values.
LONG delete_below(sqlite3* db, KeyId key, bool including_key) {
    // The tree starts with the key itself, so the key's own values are deleted even when the key
    // stays.
    static constexpr const char* kTree = "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
                                         "SELECT k.id FROM keys k JOIN tree t ON k.parent = t.id) ";
    std::string vals = std::string(kTree) + "DELETE FROM vals WHERE key IN tree";
    // Ids start at 1, so 0 for ?2 spares no row, while the key's own id spares just that key.
    std::string keys = std::string(kTree) + "DELETE FROM keys WHERE id IN tree AND id != ?2";
    Stmt delete_vals(db, vals.c_str());
    delete_vals.bind(1, key);
    Stmt delete_keys(db, keys.c_str());
    delete_keys.bind(1, key).bind(2, including_key ? KeyId(0) : key);
    // Values go first: the tree is found through the rows in keys, and once those were deleted the
    // values of the subkeys could no longer be reached.
    LONG result = step_done(delete_vals);
    if (result == ERROR_SUCCESS)
        result = step_done(delete_keys);
    // A key that was deleted has no write time left to set; its parent's is up to the caller.
    if (result == ERROR_SUCCESS && !including_key)
        result = touch(db, key);
    return result;
}

LONG parent_of(sqlite3* db, KeyId key, KeyId* parent) {
    Stmt stmt(db, "SELECT parent FROM keys WHERE id = ?1");
    stmt.bind(1, key);
    int rc = stmt.step();
    if (rc == SQLITE_ROW) {
        *parent = stmt.integer(0);
        return ERROR_SUCCESS;
    }
    return rc == SQLITE_DONE ? LONG(ERROR_KEY_DELETED) : detail::sql_failure(rc);
}

LONG count_rows(sqlite3* db, const char* sql, KeyId key, DWORD* count) {
    Stmt stmt(db, sql);
    stmt.bind(1, key);
    int rc = stmt.step();
    // A count gives one row even when nothing matches, so any other result is a failure.
    if (rc != SQLITE_ROW)
        return detail::sql_failure(rc);
    *count = DWORD(stmt.integer(0));
    return ERROR_SUCCESS;
}

} // namespace

namespace detail {

LONG hive_key(Hive hive, KeyId* key) {
    // The read comes first, so that the write lock is taken only when the classes key is missing.
    // If another process makes it in between, the second walk simply finds it.
    LONG result = transact(false, [&](sqlite3* db) { return hive_id(db, hive, false, key); });
    if (result == ERROR_FILE_NOT_FOUND && hive == Hive::ClassesRoot)
        result = transact(true, [&](sqlite3* db) { return hive_id(db, hive, true, key); });
    return result;
}

} // namespace detail

namespace {

// Opens (or creates) the key at a full path: the hive and the path below it in one transaction.
LONG open_full_path(std::u16string_view full_path, bool create, KeyId* key, bool* created) {
    detail::Hive hive{};
    std::u16string_view rest;
    if (!detail::parse_hive(full_path, &hive, &rest))
        return ERROR_BAD_PATHNAME;
    // The body runs again when the database is busy, so it only assigns its outputs and keeps
    // nothing from one run to the next.
    LONG result = transact(create, [&](sqlite3* db) {
        KeyId root = 0;
        LONG found = hive_id(db, hive, create, &root);
        return found == ERROR_SUCCESS ? walk(db, root, rest, create, key, created) : found;
    });
    // Not found can mean that the classes key is missing or that something below it is. In both
    // cases hive_key makes sure the former exists, and the rest is then looked up once more
    // without creating it.
    if (result != ERROR_FILE_NOT_FOUND || create || hive != detail::Hive::ClassesRoot)
        return result;
    KeyId root = 0; // HKEY_CLASSES_ROOT is made on first use, also by an open
    result = detail::hive_key(hive, &root);
    return result == ERROR_SUCCESS ? open_subkey(root, rest, key) : result;
}

} // namespace

LONG open_key(std::u16string_view full_path, KeyId* key) {
    return open_full_path(full_path, false, key, nullptr);
}

// An existing key is opened by a read, which does not wait for the database's write lock.
LONG create_key(std::u16string_view full_path, KeyId* key, bool* created) {
    // Any failure goes on to the creating call, which meets a lasting error such as a bad path
    // again and returns it.
    if (open_full_path(full_path, false, key, nullptr) == ERROR_SUCCESS) {
        if (created)
            *created = false;
        return ERROR_SUCCESS;
    }
    // The walk looks up each component before inserting, so a key made by another process since
    // the first try is opened and reported as not created.
    return open_full_path(full_path, true, key, created);
}

// An empty subkey has no components, so the result is the parent itself, provided it still exists.
LONG open_subkey(KeyId parent, std::u16string_view subkey, KeyId* key) {
    return transact(false,
                    [&](sqlite3* db) { return walk(db, parent, subkey, false, key, nullptr); });
}

LONG create_subkey(KeyId parent, std::u16string_view subkey, KeyId* key, bool* created) {
    if (open_subkey(parent, subkey, key) == ERROR_SUCCESS) {
        if (created)
            *created = false;
        return ERROR_SUCCESS;
    }
    return transact(true,
                    [&](sqlite3* db) { return walk(db, parent, subkey, true, key, created); });
}

// One statement: a row tells that the key exists, its value columns whether the value does.
LONG query_value(KeyId key, std::u16string_view name, Value* value) {
    return detail::run_alone([&](sqlite3* db) {
        // The left join keeps the key's row when no value matches: no row means the key is gone, a
        // row of nulls means only the value is missing.
        Stmt stmt(db, "SELECT v.name, v.type, v.data FROM keys k "
                      "LEFT JOIN vals v ON v.key = k.id AND v.fold = ?2 WHERE k.id = ?1");
        stmt.bind(1, key);
        bind_fold(stmt, 2, name);
        int rc = stmt.step();
        if (rc == SQLITE_DONE)
            return LONG(ERROR_KEY_DELETED);
        if (rc != SQLITE_ROW)
            return detail::sql_failure(rc);
        // The name column is NOT NULL, so null can come only from the join. A value with an empty
        // name is stored as an empty blob and still counts as found.
        if (stmt.is_null(0))
            return LONG(ERROR_FILE_NOT_FOUND);
        *value = read_value(stmt);
        return LONG(ERROR_SUCCESS);
    });
}

LONG set_value(KeyId key, std::u16string_view name, DWORD type, const void* data, size_t size) {
    return transact(true, [&](sqlite3* db) {
        // The tables have no foreign key between them, so without this check a value could be
        // stored for a key that no longer exists.
        LONG result = check_key(db, key);
        if (result != ERROR_SUCCESS)
            return result;
        // On a conflict only type and data change: setting "FOO" after "Foo" keeps the name "Foo"
        // and the row's id, and with it the value's place in enum_value.
        Stmt stmt(db, "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                      "ON CONFLICT(key, fold) DO UPDATE SET type = ?4, data = ?5");
        stmt.bind(1, key).bind(2, name.data(), name.size() * sizeof(char16_t));
        bind_fold(stmt, 3, name);
        stmt.bind(4, int64_t(type)).bind(5, data, size);
        result = step_done(stmt);
        return result == ERROR_SUCCESS ? touch(db, key) : result;
    });
}

LONG delete_value(KeyId key, std::u16string_view name) {
    return transact(true, [&](sqlite3* db) {
        // Tells a deleted key from a missing value, as the DELETE affects no rows in either case.
        LONG result = check_key(db, key);
        if (result != ERROR_SUCCESS)
            return result;
        Stmt stmt(db, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
        stmt.bind(1, key);
        bind_fold(stmt, 2, name);
        result = step_done(stmt);
        // The change count must be read before touch, whose own UPDATE would replace it.
        if (result == ERROR_SUCCESS && sqlite3_changes(db) == 0)
            return LONG(ERROR_FILE_NOT_FOUND);
        return result == ERROR_SUCCESS ? touch(db, key) : result;
    });
}

LONG delete_key(KeyId key) {
    return transact(true, [&](sqlite3* db) {
        KeyId parent = 0;
        DWORD subkeys = 0;
        LONG result = parent_of(db, key, &parent);
        if (result == ERROR_SUCCESS)
            result = count_rows(db, "SELECT count(*) FROM keys WHERE parent = ?1", key, &subkeys);
        if (result != ERROR_SUCCESS)
            return result;
        // A parent of 0 marks a hive's root, which cannot be deleted. A key with subkeys is
        // refused too; delete_tree is the call that removes them.
        if (parent == 0 || subkeys != 0)
            return LONG(ERROR_ACCESS_DENIED);
        result = delete_below(db, key, true);
        return result == ERROR_SUCCESS ? touch(db, parent) : result;
    });
}

LONG delete_tree(KeyId key, bool including_key) {
    return transact(true, [&](sqlite3* db) {
        KeyId parent = 0;
        LONG result = parent_of(db, key, &parent);
        if (result != ERROR_SUCCESS)
            return result;
        // A hive's root may be emptied but not removed.
        if (including_key && parent == 0)
            return LONG(ERROR_ACCESS_DENIED);
        result = delete_below(db, key, including_key);
        // When the key stays, delete_below has already set its write time; when it goes, the
        // change belongs to its parent.
        return result == ERROR_SUCCESS && including_key ? touch(db, parent) : result;
    });
}

LONG enum_subkey(KeyId key, DWORD index, std::u16string* name, FILETIME* last_write) {
    return transact(false, [&](sqlite3* db) {
        // Sorting by the folded name makes an index mean the same subkey from call to call, as
        // long as none is added or removed: index 0 is the first in that order. An index past the
        // end gives no row and so ERROR_NO_MORE_ITEMS.
        Stmt stmt(db, "SELECT name, written FROM keys WHERE parent = ?1 ORDER BY fold "
                      "LIMIT 1 OFFSET ?2");
        stmt.bind(1, key).bind(2, int64_t(index));
        return one_row(db, key, stmt, ERROR_NO_MORE_ITEMS, [&](const Stmt& row) {
            *name = row.text(0);
            if (last_write)
                *last_write = filetime_from_ticks(ULONGLONG(row.integer(1)));
        });
    });
}

LONG enum_value(KeyId key, DWORD index, Value* value) {
    return transact(false, [&](sqlite3* db) {
        // Values are numbered in the order they were first set. Deleting one moves the later ones
        // down, so a caller that deletes while counting up would skip some.
        Stmt stmt(db, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id "
                      "LIMIT 1 OFFSET ?2");
        stmt.bind(1, key).bind(2, int64_t(index));
        return one_row(db, key, stmt, ERROR_NO_MORE_ITEMS,
                       [&](const Stmt& row) { *value = read_value(row); });
    });
}

LONG query_info(KeyId key, KeyInfo* info) {
    return transact(false, [&](sqlite3* db) {
        Stmt written(db, "SELECT written FROM keys WHERE id = ?1");
        // The length of a blob is in bytes, so it is halved to UTF-16 units: "Software" takes 16
        // bytes and counts 8. The maximum over no rows is null, which becomes 0.
        Stmt subkeys(db, "SELECT count(*), ifnull(max(length(name)), 0) / 2 FROM keys "
                         "WHERE parent = ?1");
        // The name's length is halved as above, but the data's length stays in bytes.
        Stmt values(db, "SELECT count(*), ifnull(max(length(name)), 0) / 2, "
                        "ifnull(max(length(data)), 0) FROM vals WHERE key = ?1");
        written.bind(1, key);
        subkeys.bind(1, key);
        values.bind(1, key);
        // Only this query can come back empty, so it is the one that shows whether the key exists.
        int rc = written.step();
        if (rc != SQLITE_ROW)
            return rc == SQLITE_DONE ? LONG(ERROR_KEY_DELETED) : detail::sql_failure(rc);
        // The short circuit leaves rc at the step that failed. The info is filled in only after
        // all three have succeeded, so a failure leaves it as it was.
        if ((rc = subkeys.step()) != SQLITE_ROW || (rc = values.step()) != SQLITE_ROW)
            return detail::sql_failure(rc);
        info->last_write = filetime_from_ticks(ULONGLONG(written.integer(0)));
        info->subkeys = DWORD(subkeys.integer(0));
        info->max_subkey_len = DWORD(subkeys.integer(1));
        info->values = DWORD(values.integer(0));
        info->max_value_name_len = DWORD(values.integer(1));
        info->max_value_len = DWORD(values.integer(2));
        return LONG(ERROR_SUCCESS);
    });
}

LONG key_path(KeyId key, std::u16string* path) {
    return transact(false, [&](sqlite3* db) { return path_of(db, key, path); });
}

LONG read_tree(KeyId key, std::vector<KeyValues>* tree) {
    // One transaction covers the path and the whole tree, so a writer in another process cannot
    // change the keys halfway through.
    return transact(false, [&](sqlite3* db) {
        tree->clear(); // a retried transaction starts again
        std::u16string path;
        // This also proves that the key exists, which read_below does not check.
        LONG result = path_of(db, key, &path);
        return result == ERROR_SUCCESS ? read_below(db, key, path, tree) : result;
    });
}

// The next operation opens a connection again by itself, so the store stays usable after this.
void reset_store() {
    detail::close_connection();
}

} // namespace velm::win32::registry
