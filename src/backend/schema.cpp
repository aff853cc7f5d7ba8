/*
 * Holds the ordered list of schema steps and applies those a store has not had yet. Migrate reads
 * the highest number in schema_version, uses it as the index of the next step, and runs that
 * step's statements, then its extra function, then records the new number, all in one transaction.
 * It repeats until the recorded number reaches the length of the list. On PostgreSQL an advisory
 * lock is held around the whole loop.
 */
#include "backend/schema.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "backend/json_limits.h"

namespace kolvant::backend {

namespace {

// One statement in both dialects. Where only one dialect has work to do, the other side holds
// "SELECT 1", since Migrate executes an entry for each dialect and a null `postgres` would fall
// back to the SQLite text.
struct Statement {
    const char* sqlite;
    const char* postgres;  // nullptr: the same text
};

// A step's place in the list is its identity: the step at index n is recorded as version n + 1.
// `extra` runs after the statements and may rely on tables they made; returning false fails the
// step.
struct Step {
    std::vector<Statement> statements;
    // Work beyond plain statements (moving data of an older layout).
    bool (*extra)(Store&) = nullptr;
};

// The game's earlier services.db kept the whole database as one document; each user's
// part becomes that user's row.
bool SplitOldTree(Store& store) {
    // Returning true means the step is finished, also when there was nothing to move, and it will
    // then not run again on this store. False is kept for failed store calls, which leave the step
    // unrecorded so that the next start tries it again. PostgreSQL leaves here first because
    // sqlite_master exists only in SQLite.
    if (store.dialect() != Store::Dialect::SQLite) return true;
    auto exists =
        store.Query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'database_tree'");
    if (!exists) return false;
    if (exists->empty()) return true;
    auto rows = store.Query("SELECT tree FROM database_tree WHERE id = 1");
    if (!rows) return false;
    if (rows->empty()) return true;
    std::string why;
    auto parsed = ParseJsonWithin(Store::AsText((*rows)[0][0]), why, kStoredTreeLimits);
    // An old document that does not parse within the limits, or has no "Users" object, moves no
    // users but does not block the later steps. The database_tree table itself is left as it was
    // in every case.
    if (!parsed) return true;
    nlohmann::json& tree = *parsed;
    if (!tree.is_object() || !tree.contains("Users") || !tree["Users"].is_object()) return true;
    for (auto& [uid, value] : tree["Users"].items()) {
        // A user who already has a row keeps it, so the old document cannot overwrite newer data.
        // The `replace` handler makes dump substitute invalid UTF-8; the default handler would
        // throw out of the migration.
        if (!store.Exec(
                "INSERT INTO user_records(uid, tree) VALUES(?, ?) ON CONFLICT(uid) DO NOTHING",
                {uid, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)}))
            return false;
    }
    return true;
}

// New steps belong at the end. A store at version 3 next runs index 3, the upload sequence;
// inserting or moving a step before that would make it skip one or run one twice, and editing an
// applied step changes nothing in stores already past it.
const std::vector<Step>& Steps() {
    // In the score-count step the table is filled from existing entries before the triggers exist,
    // so each entry is counted once. Moving an entry from 10 to 20 lowers the count at 10, drops
    // that row at zero, then adds one at 20. SQLite needs three triggers for this; PostgreSQL uses
    // one function, created before the trigger that names it. In the sequence step, setval with
    // `false` makes the next value the one given: with a highest seq of 41 the next upload gets
    // 42, and with no entries 1.
    static const std::vector<Step> steps = {
        {{
            {"CREATE TABLE IF NOT EXISTS auth_users (uid TEXT PRIMARY KEY, email TEXT UNIQUE, "
             "password_hash TEXT, display_name TEXT NOT NULL DEFAULT '', provider TEXT NOT NULL, "
             "provider_subject TEXT, created REAL NOT NULL)",
             "CREATE TABLE IF NOT EXISTS auth_users (uid TEXT PRIMARY KEY, email TEXT UNIQUE, "
             "password_hash TEXT, display_name TEXT NOT NULL DEFAULT '', provider TEXT NOT NULL, "
             "provider_subject TEXT, created DOUBLE PRECISION NOT NULL)"},
            {"CREATE UNIQUE INDEX IF NOT EXISTS auth_users_subject ON "
             "auth_users(provider, provider_subject) WHERE provider_subject IS NOT NULL",
             nullptr},
            {"CREATE TABLE IF NOT EXISTS analytics_events (id INTEGER PRIMARY KEY, "
             "name TEXT NOT NULL, parameters TEXT NOT NULL, time REAL NOT NULL)",
             "CREATE TABLE IF NOT EXISTS analytics_events (id BIGSERIAL PRIMARY KEY, "
             "name TEXT NOT NULL, parameters TEXT NOT NULL, time DOUBLE PRECISION NOT NULL)"},
            {"CREATE TABLE IF NOT EXISTS leaderboard_entries (board TEXT NOT NULL, "
             "player TEXT NOT NULL, username TEXT NOT NULL, score INTEGER NOT NULL, "
             "extra TEXT NOT NULL, updated REAL NOT NULL, seq INTEGER NOT NULL, "
             "PRIMARY KEY (board, player))",
             "CREATE TABLE IF NOT EXISTS leaderboard_entries (board TEXT NOT NULL, "
             "player TEXT NOT NULL, username TEXT NOT NULL, score INTEGER NOT NULL, "
             "extra TEXT NOT NULL, updated DOUBLE PRECISION NOT NULL, seq BIGINT NOT NULL, "
             "PRIMARY KEY (board, player))"},
            // Ranks and top entries read the board in score order; the next upload's
            // sequence number reads the highest one.
            {"CREATE INDEX IF NOT EXISTS leaderboard_rank ON leaderboard_entries(board, score "
             "DESC, seq)",
             nullptr},
            {"CREATE INDEX IF NOT EXISTS leaderboard_seq ON leaderboard_entries(seq)", nullptr},
            {"CREATE TABLE IF NOT EXISTS user_records (uid TEXT PRIMARY KEY, tree TEXT NOT NULL)",
             nullptr},
            {"CREATE TABLE IF NOT EXISTS remote_config (id INTEGER PRIMARY KEY CHECK (id = 1), "
             "document TEXT NOT NULL, published REAL NOT NULL)",
             "CREATE TABLE IF NOT EXISTS remote_config (id INTEGER PRIMARY KEY CHECK (id = 1), "
             "document TEXT NOT NULL, published DOUBLE PRECISION NOT NULL)"},
            {"CREATE TABLE IF NOT EXISTS messaging_tokens (token TEXT PRIMARY KEY, uid TEXT, "
             "registered REAL NOT NULL)",
             "CREATE TABLE IF NOT EXISTS messaging_tokens (token TEXT PRIMARY KEY, uid TEXT, "
             "registered DOUBLE PRECISION NOT NULL)"},
            {"CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, uid TEXT NOT NULL, "
             "refresh_hash TEXT NOT NULL, created REAL NOT NULL, expires REAL NOT NULL, "
             "revoked INTEGER NOT NULL DEFAULT 0)",
             "CREATE TABLE IF NOT EXISTS sessions (id TEXT PRIMARY KEY, uid TEXT NOT NULL, "
             "refresh_hash TEXT NOT NULL, created DOUBLE PRECISION NOT NULL, "
             "expires DOUBLE PRECISION NOT NULL, revoked INTEGER NOT NULL DEFAULT 0)"},
            {"CREATE INDEX IF NOT EXISTS sessions_uid ON sessions(uid)", nullptr},
            {"CREATE TABLE IF NOT EXISTS sign_in_failures (key TEXT PRIMARY KEY, "
             "failures INTEGER NOT NULL, last REAL NOT NULL)",
             "CREATE TABLE IF NOT EXISTS sign_in_failures (key TEXT PRIMARY KEY, "
             "failures INTEGER NOT NULL, last DOUBLE PRECISION NOT NULL)"},
        }},
        {{}, &SplitOldTree},
        // How many entries each board holds at each score, kept by the store itself (also for
        // rows written by hand): a rank sums the scores above instead of counting entries.
        {{
            {"CREATE TABLE IF NOT EXISTS leaderboard_scores (board TEXT NOT NULL, score INTEGER "
             "NOT NULL, "
             "entries INTEGER NOT NULL, PRIMARY KEY (board, score))",
             nullptr},
            {"INSERT INTO leaderboard_scores(board, score, entries) "
             "SELECT board, score, COUNT(*) FROM leaderboard_entries GROUP BY board, score",
             nullptr},
            {"CREATE TRIGGER IF NOT EXISTS leaderboard_scores_insert AFTER INSERT ON "
             "leaderboard_entries BEGIN "
             "INSERT INTO leaderboard_scores(board, score, entries) VALUES(NEW.board, NEW.score, "
             "1) "
             "ON CONFLICT(board, score) DO UPDATE SET entries = entries + 1; END",
             "CREATE OR REPLACE FUNCTION leaderboard_scores_change() RETURNS trigger AS $$ BEGIN "
             "IF TG_OP IN ('DELETE', 'UPDATE') THEN "
             "UPDATE leaderboard_scores SET entries = entries - 1 WHERE board = OLD.board AND "
             "score = OLD.score; "
             "DELETE FROM leaderboard_scores WHERE board = OLD.board AND score = OLD.score AND "
             "entries <= 0; "
             "END IF; "
             "IF TG_OP IN ('INSERT', 'UPDATE') THEN "
             "INSERT INTO leaderboard_scores(board, score, entries) VALUES(NEW.board, NEW.score, "
             "1) "
             "ON CONFLICT(board, score) DO UPDATE SET entries = leaderboard_scores.entries + 1; "
             "END IF; RETURN NULL; END $$ LANGUAGE plpgsql"},
            {"CREATE TRIGGER IF NOT EXISTS leaderboard_scores_delete AFTER DELETE ON "
             "leaderboard_entries BEGIN "
             "UPDATE leaderboard_scores SET entries = entries - 1 WHERE board = OLD.board AND "
             "score = OLD.score; "
             "DELETE FROM leaderboard_scores WHERE board = OLD.board AND score = OLD.score AND "
             "entries <= 0; END",
             "CREATE TRIGGER leaderboard_scores_change AFTER INSERT OR DELETE OR UPDATE OF board, "
             "score "
             "ON leaderboard_entries FOR EACH ROW EXECUTE FUNCTION leaderboard_scores_change()"},
            {"CREATE TRIGGER IF NOT EXISTS leaderboard_scores_update AFTER UPDATE OF board, score "
             "ON "
             "leaderboard_entries BEGIN "
             "UPDATE leaderboard_scores SET entries = entries - 1 WHERE board = OLD.board AND "
             "score = OLD.score; "
             "DELETE FROM leaderboard_scores WHERE board = OLD.board AND score = OLD.score AND "
             "entries <= 0; "
             "INSERT INTO leaderboard_scores(board, score, entries) VALUES(NEW.board, NEW.score, "
             "1) "
             "ON CONFLICT(board, score) DO UPDATE SET entries = entries + 1; END",
             "SELECT 1"},
        }},
        {{
            {"SELECT 1", "CREATE SEQUENCE IF NOT EXISTS leaderboard_upload_seq"},
            {"SELECT 1",
             "SELECT setval('leaderboard_upload_seq', COALESCE(MAX(seq), 0) + 1, false) FROM "
             "leaderboard_entries"},
        }},
        // A user's row that no longer reads (damaged on disk, or not a tree this store writes) is
        // copied here before a write replaces it.
        {{
            {"CREATE TABLE IF NOT EXISTS damaged_user_records (id INTEGER PRIMARY KEY, uid TEXT "
             "NOT NULL, tree TEXT NOT NULL, why TEXT NOT NULL)",
             "CREATE TABLE IF NOT EXISTS damaged_user_records (id BIGSERIAL PRIMARY KEY, uid TEXT "
             "NOT NULL, tree TEXT NOT NULL, why TEXT NOT NULL)"},
        }},
        // The record of the run behind a board entry, to watch it (the same table the server
        // made for itself before the device's boards kept records too).
        {{
            {"CREATE TABLE IF NOT EXISTS run_records(board TEXT NOT NULL, player TEXT NOT NULL, "
             "username TEXT NOT NULL, score BIGINT NOT NULL, record TEXT NOT NULL, "
             "PRIMARY KEY(board, player))",
             nullptr},
        }},
    };
    return steps;
}

}  // namespace

// Equals the version a fully migrated store records, because Migrate writes index + 1 for each
// step; with the six steps above it is 6.
int SchemaVersion() {
    return static_cast<int>(Steps().size());
}

// From an empty store six rounds commit versions 1 to 6, and a seventh finds nothing left and
// returns true. After a failure the earlier steps stay committed, so a later call resumes at the
// one that failed.
bool Migrate(Store& store, std::string* error) {
    // LastError is copied while the return value is built, before the destructors of the
    // transaction and the lock guard can send further statements to the store.
    auto fail = [&](const std::string& why) {
        if (error) *error = why + ": " + store.LastError();
        return false;
    };
    // Servers starting together on one PostgreSQL take turns for the whole migration.
    const bool postgres = store.dialect() == Store::Dialect::PostgreSQL;
    // This lock belongs to the connection, not to a transaction, so it survives the commit after
    // each step. Servers exclude each other only if they use the same number, here and in the
    // unlock.
    if (postgres && !store.Exec("SELECT pg_advisory_lock(7305)"))
        return fail("Could not lock the schema");
    // Releases the lock on every return. It is declared outside the loop so that `tx`, which lives
    // inside, is destroyed first; PostgreSQL refuses ordinary statements, the unlock included,
    // inside a transaction that has failed.
    struct Unlock {
        Store& store;
        bool postgres;
        ~Unlock() {
            if (postgres) store.Exec("SELECT pg_advisory_unlock(7305)");
        }
    } unlock{store, postgres};
    // Done under the lock, because on PostgreSQL two simultaneous CREATE TABLE IF NOT EXISTS of
    // one name can still collide.
    if (!store.Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)"))
        return fail("Could not create the version table");
    const auto& steps = Steps();
    for (;;) {
        // Each step in its own transaction: a failed step leaves nothing half done.
        Transaction tx(store);
        if (!tx.IsOpen()) return fail("Could not start a migration");
        // Each applied step adds a row, so the current version is the maximum, and an empty table
        // reads as 0, which selects the first step.
        auto rows = store.Query("SELECT COALESCE(MAX(version), 0) FROM schema_version");
        if (!rows || rows->empty()) return fail("Could not read the schema version");
        const int64_t at = Store::AsInt((*rows)[0][0]);
        // A store with a higher version than this list knows also counts as up to date. Nothing
        // was written in this round's transaction, so it needs no commit.
        if (at >= static_cast<int64_t>(steps.size())) return true;
        const Step& step = steps[static_cast<size_t>(at)];
        for (const auto& s : step.statements) {
            const char* sql = postgres && s.postgres ? s.postgres : s.sqlite;
            // Messages use the recorded number, not the index: a failure in steps[2] reads
            // "Migration 3 failed".
            if (!store.Exec(sql)) return fail("Migration " + std::to_string(at + 1) + " failed");
        }
        if (step.extra && !step.extra(store))
            return fail("Migration " + std::to_string(at + 1) + " failed");
        // Written in the same transaction as the step's work, so a step is never recorded without
        // its changes or changed without its record.
        if (!store.Exec("INSERT INTO schema_version(version) VALUES(?)", {at + 1}))
            return fail("Could not record the schema version");
        if (!tx.Commit()) return fail("Could not commit a migration");
    }
}

}  // namespace kolvant::backend
