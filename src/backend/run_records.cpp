/*
 * Keeps one run record per board and player as base64 text, and hands it back only while it
 * matches the board. Keep overwrites the row; Find and HasRecordSql compare it with
 * leaderboard_entries on board, player and score, so a record left behind by a changed score stays
 * stored but is not served.
 */
#include "backend/run_records.h"

#include "backend/boards.h"
#include "backend/identity_tokens.h"

namespace kolvant::backend {

// The text of `e` is pasted into the SQL, so it must be a table name or alias fixed in code. The
// alias `r` is taken by the subquery and would compare the record with itself.
std::string RunRecords::HasRecordSql(const std::string& e) {
    return "CASE WHEN EXISTS(SELECT 1 FROM run_records r WHERE r.board = " + e +
           ".board AND r.player = " + e + ".player AND r.score = " + e +
           ".score) THEN 1 ELSE 0 END";
}

Result<Done> RunRecords::Keep(const std::string& board, const std::string& player,
                              const std::string& username, int64_t score,
                              const std::string& bytes) {
    if (!Boards::IsValidKey(board)) return Error{400, "Invalid leaderboard key"};
    if (bytes.empty()) return Error{400, "The run's record is empty"};
    // The limit applies to the raw bytes; the stored base64 text is about a third longer.
    if (bytes.size() > MaxBytes) return Error{413, "The run's record is too large"};
    // Stored as text: both stores take it alike.
    const std::string text =
        ToBase64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // There is no comparison with the old score: a lower one replaces the record too.
    if (!store_.Exec("INSERT INTO run_records(board, player, username, score, record) "
                     "VALUES(?, ?, ?, ?, ?) ON CONFLICT(board, player) DO UPDATE SET "
                     "username = excluded.username, score = excluded.score, "
                     "record = excluded.record",
                     {board, player, username, score, text}))
        return Error{500, "The run's record could not be stored"};
    return Done{};
}

Result<std::optional<std::string>> RunRecords::Find(const std::string& board,
                                                    const std::string& username,
                                                    std::optional<int64_t> score) {
    if (!Boards::IsValidKey(board)) return Error{400, "Invalid leaderboard key"};
    // The third parameter switches the score filter: no score binds (0, 0) and matches all, while
    // a requested score of 0 binds (1, 0) and still filters. Equal scores go to the lowest seq.
    auto rows = store_.Query(
        "SELECT r.record FROM run_records r JOIN leaderboard_entries e ON e.board = r.board AND "
        "e.player = r.player AND e.score = r.score WHERE r.board = ? AND e.username = ? AND "
        "(? = 0 OR e.score = ?) ORDER BY e.score DESC, e.seq ASC LIMIT 1",
        {board, username, int64_t{score ? 1 : 0}, score.value_or(0)});
    if (!rows) return Error{500, "The records could not be read"};
    // No match is a success holding an empty optional, distinct from a failed read.
    if (rows->empty()) return std::optional<std::string>();
    auto bytes = FromBase64(Store::AsText((*rows)[0][0]));
    if (!bytes) return Error{500, "The stored record is damaged"};
    return std::optional<std::string>(std::move(*bytes));
}

Result<Done> RunRecords::Forget(const std::string& board, const std::string& player) {
    if (!store_.Exec("DELETE FROM run_records WHERE board = ? AND player = ?", {board, player}))
        return Error{500, "The run's record could not be deleted"};
    return Done{};
}

}  // namespace kolvant::backend
