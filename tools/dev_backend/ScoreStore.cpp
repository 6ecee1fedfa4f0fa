/*
 * Keeps scores and device ids in one SQLite connection with statements prepared once at opening.
 * Open runs the schema before Prepare, since the statements can only compile against existing
 * tables. Each later operation locks the mutex, binds its values, steps the shared statement and
 * leaves it reset for the next caller.
 */
#include "dev_backend/ScoreStore.h"

#include <ctime>

namespace dev_backend {

namespace {

// Runs on every open, so each statement must be repeatable. FULL syncs the WAL at each commit, so
// a finished write also outlasts a power cut. The index has the same filter and order as the
// top-score query, which can thus read rows in rank order and stop at the limit without sorting.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode=WAL;
PRAGMA synchronous=FULL;
CREATE TABLE IF NOT EXISTS scores (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    game_id INTEGER NOT NULL,
    player TEXT NOT NULL,
    score INTEGER NOT NULL,
    ip TEXT NOT NULL,
    ua TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS scores_by_rank ON scores (game_id, score DESC, id ASC);
CREATE TABLE IF NOT EXISTS devices (
    radio_id INTEGER PRIMARY KEY,
    device_id TEXT NOT NULL,
    ip TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
)sql";

// Resets the statement whichever way its use ends, so the next caller finds it ready.
struct StatementUse {
    sqlite3_stmt* stmt;
    explicit StatementUse(sqlite3_stmt* s) : stmt(s) {}
    ~StatementUse() {
        sqlite3_reset(stmt);
        // A reset alone keeps the old bindings, so they are cleared separately.
        sqlite3_clear_bindings(stmt);
    }
};

bool BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive the call.
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

}  // namespace

std::unique_ptr<ScoreStore> ScoreStore::Open(const std::filesystem::path& file, std::string& error) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        error = file.string() + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
        // A failed open can still hand back a handle, which has to be closed; closing null does
        // nothing.
        sqlite3_close(db);
        return nullptr;
    }
    // Owned from here on, so the failure returns below close the database through the destructor.
    std::unique_ptr<ScoreStore> store(new ScoreStore(db));
    // Set before the schema runs, so that step too waits up to five seconds for another process's
    // lock.
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = file.string() + ": " + (message ? message : "schema failed");
        sqlite3_free(message);
        return nullptr;
    }
    if (!store->Prepare(error)) {
        error = file.string() + ": " + error;
        return nullptr;
    }
    return store;
}

bool ScoreStore::Prepare(std::string& error) {
    const struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&insert_score_,
         "INSERT INTO scores (game_id, player, score, ip, ua, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"},
        {&top_scores_,
         "SELECT player, score FROM scores WHERE game_id = ?1 ORDER BY score DESC, id ASC LIMIT ?2"},
        {&upsert_device_,
         "INSERT INTO devices (radio_id, device_id, ip, updated_at) VALUES (?1, ?2, ?3, ?4) "
         "ON CONFLICT(radio_id) DO UPDATE SET device_id = excluded.device_id, ip = excluded.ip, "
         "updated_at = excluded.updated_at"},
    };
    for (const auto& s : statements) {
        if (sqlite3_prepare_v2(db_, s.sql, -1, s.stmt, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

ScoreStore::~ScoreStore() {
    // Statements go first, because sqlite3_close refuses while any remain. Finalizing null is
    // harmless, which covers a Prepare that stopped halfway.
    for (sqlite3_stmt* stmt : {insert_score_, top_scores_, upsert_device_}) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

std::optional<std::int64_t> ScoreStore::SaveScore(const ScoreUpload& upload) {
    std::lock_guard lock(mutex_);
    // Declared after the lock and so destroyed before it: the statement is reset while the mutex
    // is still held.
    StatementUse use(insert_score_);
    sqlite3_bind_int(insert_score_, 1, upload.gameId);
    BindText(insert_score_, 2, upload.player);
    sqlite3_bind_int(insert_score_, 3, upload.score);
    BindText(insert_score_, 4, upload.ip);
    BindText(insert_score_, 5, upload.ua);
    sqlite3_bind_int64(insert_score_, 6, static_cast<std::int64_t>(std::time(nullptr)));
    // Autocommit: the row is in the WAL when step returns.
    if (sqlite3_step(insert_score_) != SQLITE_DONE) return std::nullopt;
    // The last row id belongs to the connection, so it must be read under the same lock, before
    // another thread inserts.
    return sqlite3_last_insert_rowid(db_);
}

// A game without scores gives an empty list, not nullopt. Uploads of 50, 70 and 50 come back as
// 70, the first 50, then the second.
std::optional<std::vector<RankedScore>> ScoreStore::TopScores(std::int32_t gameId, int limit) {
    std::lock_guard lock(mutex_);
    StatementUse use(top_scores_);
    sqlite3_bind_int(top_scores_, 1, gameId);
    sqlite3_bind_int(top_scores_, 2, limit);
    std::vector<RankedScore> rows;
    int rc;
    while ((rc = sqlite3_step(top_scores_)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(top_scores_, 0));
        const int bytes = sqlite3_column_bytes(top_scores_, 0);
        // Copied now because the column's text is valid only until the next step.
        rows.push_back({std::string(text ? text : "", static_cast<std::size_t>(bytes)),
                        sqlite3_column_int(top_scores_, 1)});
    }
    // The loop also ends on an error; the rows read so far are then dropped, so a partial list
    // never passes for a full one.
    if (rc != SQLITE_DONE) return std::nullopt;
    return rows;
}

// Keeps one row per radio id: a repeated id overwrites the device id, address and time.
bool ScoreStore::StoreDevice(std::int64_t radioId, const std::string& deviceId, const std::string& ip) {
    std::lock_guard lock(mutex_);
    StatementUse use(upsert_device_);
    sqlite3_bind_int64(upsert_device_, 1, radioId);
    BindText(upsert_device_, 2, deviceId);
    BindText(upsert_device_, 3, ip);
    sqlite3_bind_int64(upsert_device_, 4, static_cast<std::int64_t>(std::time(nullptr)));
    return sqlite3_step(upsert_device_) == SQLITE_DONE;
}

}  // namespace dev_backend
