/*
 * Keeps one leaderboard entry per player and board in the store and reads the entries back with
 * their ranks. Each public operation first checks the board key and answers 400 for bad input, and
 * 500 stands for a store that failed. An upload checks its texts and score, then replaces the
 * player's row and gives it a new sequence number, which settles the order of equal scores. Reads
 * use that number both in the sort and in RankOf, so the two must agree on what "above" means.
 * Uploads reuse one parameter vector of the object, so two of them must not run on it at once.
 */
#include "backend/boards.h"

#include <algorithm>
#include <climits>

#include "backend/run_records.h"

namespace kolvant::backend {

namespace {

Error Bad(std::string message) {
    return {400, std::move(message)};
}

// Assigning to a string already held reuses its buffer, so repeated uploads need no new allocation
// unless a text outgrows it. A value of another type is first turned into a string.
void SetText(Store::Value& v, const std::string& text) {
    if (auto* s = std::get_if<std::string>(&v))
        s->assign(text);
    else
        v.emplace<std::string>(text);
}

// Gives the earliest upload time a period lets through. Periods are rolling windows, not calendar
// ones: with now = 1000000, ThisWeek gives 1000000 - 604800 = 395200. The -1 of AllTime lies below
// real times, and Entries takes a negative bound to mean no time filter.
double Since(TimePeriod p, double now) {
    const double day = 86400;
    switch (p) {
        case TimePeriod::AllTime:
            return -1;
        case TimePeriod::Today:
            return now - day;
        case TimePeriod::ThisWeek:
            return now - 7 * day;
        case TimePeriod::ThisMonth:
            return now - 30 * day;
        case TimePeriod::ThisYear:
            return now - 365 * day;
    }
    // Reached only by a value outside the enumeration, which then counts as AllTime.
    return -1;
}

}  // namespace

// Walks the text one code point at a time, so the limits in Upload count characters and not bytes:
// a name of 64 four-byte characters passes with 256 bytes. An empty text gives 0, which differs
// from nullopt; Upload refuses 0 for the name but accepts it for the extra text.
std::optional<size_t> Boards::TextLength(const std::string& s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the sequence length: 0xE2 >> 4 is 0xe, so three
        // bytes. A stray continuation byte such as 0x80 matches no pattern and gets 0.
        size_t len = c < 0x80           ? 1
                     : (c >> 5) == 0x6  ? 2
                     : (c >> 4) == 0xe  ? 3
                     : (c >> 3) == 0x1e ? 4
                                        : 0;
        // Must come before the loop below, which reads up to s[i + len - 1]; a sequence cut off at
        // the end of the text stops here.
        if (len == 0 || i + len > s.size()) return std::nullopt;
        if (len == 1 && (c < 0x20 || c == 0x7f)) return std::nullopt;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return std::nullopt;
        if (len == 2 && c < 0xc2) return std::nullopt;  // overlong
        i += len;
        ++count;
    }
    return count;
}

// Takes exactly 64 lowercase hex digits. Uppercase is refused, so the same key cannot name two
// boards through two spellings.
bool Boards::IsValidKey(const std::string& k) {
    return k.size() == 64 && std::all_of(k.begin(), k.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The new score replaces the old one even when it is lower. The row also gets a new sequence
// number, so uploading the same score again puts the player behind the others who hold it.
Result<Done> Boards::Upload(const std::string& key, const std::string& player,
                            const std::string& username, int64_t score, const std::string& extra,
                            double now) {
    if (!IsValidKey(key)) return Bad("Invalid leaderboard key");
    auto nameLength = TextLength(username);
    if (!nameLength || *nameLength == 0 || *nameLength > BoardLimits::MaxUsernameLength)
        return Bad("Invalid username");
    auto extraLength = TextLength(extra);
    if (!extraLength || *extraLength > BoardLimits::MaxExtraLength)
        return Bad("Invalid extra text");
    // The score arrives as 64 bits so that a value out of range is refused instead of wrapped. The
    // reading methods rely on this range when they cast to int32_t.
    if (score < INT32_MIN || score > INT32_MAX) return Bad("Score out of range");
    // Sequence numbers order equal scores; PostgreSQL draws them from a sequence, so
    // concurrent uploads do not all read the same highest one.
    static const auto statement = [](const char* seq) {
        // The sequence expression is pasted in as SQL because it differs by database, while the
        // six values stay placeholders. Their order must match the indices of uploadParams_ below.
        return "INSERT INTO leaderboard_entries(board, player, username, score, extra, updated, "
               "seq) "
               "VALUES(?, ?, ?, ?, ?, ?, " +
               std::string(seq) +
               ") "
               "ON CONFLICT(board, player) DO UPDATE SET username = excluded.username, "
               "score = excluded.score, extra = excluded.extra, updated = excluded.updated, "
               "seq = excluded.seq";
    };
    static const std::string postgres = statement("nextval('leaderboard_upload_seq')");
    // COALESCE covers the empty table, where MAX is null: the first entry gets 0 + 1 = 1.
    static const std::string sqlite =
        statement("(SELECT COALESCE(MAX(seq), 0) + 1 FROM leaderboard_entries)");
    const std::string& sql = store_.dialect() == Store::Dialect::PostgreSQL ? postgres : sqlite;
    // The texts go into the kept parameters' own room.
    uploadParams_.resize(6);
    SetText(uploadParams_[0], key);
    SetText(uploadParams_[1], player);
    SetText(uploadParams_[2], username);
    uploadParams_[3] = score;
    SetText(uploadParams_[4], extra);
    uploadParams_[5] = now;
    // The whole transaction sits inside the callback, so a repeated run opens its own. The
    // parameters are filled beforehand and only read here, which keeps them the same for each run.
    auto stored = Retrying(store_, [&]() -> Result<Done> {
        Transaction tx(store_);
        const bool ok = tx.IsOpen() && store_.Exec(sql, uploadParams_) && tx.Commit();
        if (!ok) return Error{500, "The leaderboard could not store the entry"};
        return Done{};
    });
    if (!stored) return stored.error();
    return Done{};
}

// With two entries at 900 and three at 800, the second upload among the 800s gets 2 + 1 + 1 = 4.
// The first part relies on leaderboard_scores holding the current number of entries for each score
// of a board. A failed query gives 0, which is no real rank.
int32_t Boards::RankOf(const std::string& board, int64_t score, int64_t seq) {
    // Entries above: a sum over the distinct scores above; among equals, the earlier uploads.
    auto rows = store_.Query(
        "SELECT COALESCE((SELECT SUM(entries) FROM leaderboard_scores WHERE board = ? AND score > "
        "?), 0) + "
        "(SELECT COUNT(*) FROM leaderboard_entries WHERE board = ? AND score = ? AND seq < ?)",
        {board, score, board, score, seq});
    return rows && !rows->empty() ? static_cast<int32_t>(Store::AsInt((*rows)[0][0]) + 1) : 0;
}

Result<std::vector<BoardEntry>> Boards::Entries(const std::string& key, const std::string& player,
                                                const BoardQuery& q, double now) {
    if (!IsValidKey(key)) return Bad("Invalid leaderboard key");
    if (q.skip < 0 || q.take < 0) return Bad("Invalid query");
    const double since = Since(q.period, now);
    // A take of 0 or 250 becomes 100, and 30 stays 30.
    const int64_t take =
        q.take == 0 ? BoardLimits::MaxTake : std::min(q.take, BoardLimits::MaxTake);
    // Once a filter can leave rows out, the position in the page no longer tells the rank, and
    // each row needs its own RankOf query.
    const bool filtered = since >= 0 || !q.username.empty();
    std::vector<BoardEntry> out;
    // The username is bound twice: an empty one makes the first comparison true for all rows,
    // otherwise the second one decides. The sort by score and then seq has to match the counting
    // in RankOf, or ranks would contradict the order shown.
    auto rows =
        store_.Query("SELECT username, score, extra, player, seq, " +
                         RunRecords::HasRecordSql("leaderboard_entries") +
                         " FROM leaderboard_entries "
                         "WHERE board = ? AND updated >= ? AND (? = '' OR username = ?) "
                         "ORDER BY score DESC, seq ASC LIMIT ? OFFSET ?",
                     {key, since, q.username, q.username, take, static_cast<int64_t>(q.skip)});
    if (!rows) return Error{500, "The leaderboard could not be read"};
    // Holds the rank of the row before the page, so with skip = 20 the first row becomes 21.
    int32_t rank = static_cast<int32_t>(q.skip);
    for (auto& r : *rows) {
        BoardEntry e;
        e.username = Store::AsText(r[0]);
        e.score = static_cast<int32_t>(Store::AsInt(r[1]));
        e.extra = Store::AsText(r[2]);
        e.mine = Store::AsText(r[3]) == player;
        e.hasRecord = Store::AsInt(r[5]) != 0;
        // Unfiltered pages are consecutive ranks; a filtered row's rank counts the whole board.
        e.rank = filtered ? RankOf(key, e.score, Store::AsInt(r[4])) : ++rank;
        out.push_back(std::move(e));
    }
    return out;
}

// A player without an entry is a success with rank 0, not an error. The columns differ from those
// in Entries: there is no player column, so seq is at index 3 and the record flag at 4.
Result<BoardEntry> Boards::Personal(const std::string& key, const std::string& player) {
    if (!IsValidKey(key)) return Bad("Invalid leaderboard key");
    auto rows = store_.Query("SELECT username, score, extra, seq, " +
                                 RunRecords::HasRecordSql("leaderboard_entries") +
                                 " FROM leaderboard_entries WHERE board = ? AND player = ?",
                             {key, player});
    if (!rows) return Error{500, "The leaderboard could not be read"};
    BoardEntry e;
    e.mine = true;
    if (rows->empty()) return e;
    const auto& r = (*rows)[0];
    e.username = Store::AsText(r[0]);
    e.score = static_cast<int32_t>(Store::AsInt(r[1]));
    e.extra = Store::AsText(r[2]);
    e.rank = RankOf(key, e.score, Store::AsInt(r[3]));
    e.hasRecord = Store::AsInt(r[4]) != 0;
    return e;
}

// Only a bad key is an error here; a query that fails gives 0, just as an empty board does.
Result<int64_t> Boards::Count(const std::string& key) {
    if (!IsValidKey(key)) return Bad("Invalid leaderboard key");
    auto rows = store_.Query("SELECT COUNT(*) FROM leaderboard_entries WHERE board = ?", {key});
    return rows && !rows->empty() ? Store::AsInt((*rows)[0][0]) : 0;
}

Result<Done> Boards::Delete(const std::string& key, const std::string& player) {
    if (!IsValidKey(key)) return Bad("Invalid leaderboard key");
    // The entry's run goes with it.
    Transaction tx(store_);
    // The order of the conditions matters: nothing runs without an open transaction, and the
    // commit is reached only after both the entry and its run were removed.
    if (!tx.IsOpen() ||
        !store_.Exec("DELETE FROM leaderboard_entries WHERE board = ? AND player = ?",
                     {key, player}) ||
        !RunRecords(store_).Forget(key, player) || !tx.Commit())
        return Error{500, "The leaderboard could not delete the entry"};
    return Done{};
}

}  // namespace kolvant::backend
