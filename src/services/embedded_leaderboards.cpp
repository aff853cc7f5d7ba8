// Embedded leaderboard service: one entry per player and board, ranked by score (earlier
// uploads first among equal scores).
#include <algorithm>
#include <climits>

#include "services/embedded.h"
#include "services/identity_tokens.h"

namespace kolvant {

const char* OrdinalSuffix(int64_t rank) {
    const int64_t n = rank < 0 ? -rank : rank;
    const int64_t lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 13) return "th";
    switch (n % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

std::string LeaderboardEntry::RankSuffix() const { return std::to_string(Rank) + OrdinalSuffix(Rank); }

namespace embedded {
namespace {

// Counts code points; nullopt for malformed UTF-8 or control characters.
std::optional<size_t> TextLength(const std::string& s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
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

bool IsValidKey(const std::string& k) {
    return k.size() == 64 &&
           std::all_of(k.begin(), k.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

ServiceError Bad(std::string message) { return {400, std::move(message), {}}; }

class EmbeddedLeaderboards final : public Leaderboards {
public:
    explicit EmbeddedLeaderboards(ServiceHub& hub) : hub_(hub), store_(hub.store()) {
        store_.Exec("CREATE TABLE IF NOT EXISTS leaderboard_entries (board TEXT NOT NULL, "
                    "player TEXT NOT NULL, username TEXT NOT NULL, score INTEGER NOT NULL, "
                    "extra TEXT NOT NULL, updated REAL NOT NULL, seq INTEGER NOT NULL, "
                    "PRIMARY KEY (board, player))");
    }

    std::string PlayerIdentity() override {
        if (auto id = store_.GetMeta("leaderboard.player")) return *id;
        std::string id = RandomHex(16);
        store_.SetMeta("leaderboard.player", id);
        return id;
    }

    Task<bool> UploadNewEntry(const std::string& key, const std::string& username, int64_t score,
                              const std::string& extra) override {
        const std::string player = PlayerIdentity();
        return hub_.Answer<bool>("leaderboard.upload", true, Offline(),
                                 [=, this](TaskCompletionSource<bool>& t) {
            if (!IsValidKey(key)) return void(t.SetError(Bad("Invalid leaderboard key")));
            auto nameLength = TextLength(username);
            if (!nameLength || *nameLength == 0 || *nameLength > LeaderboardLimits::MaxUsernameLength)
                return void(t.SetError(Bad("Invalid username")));
            auto extraLength = TextLength(extra);
            if (!extraLength || *extraLength > LeaderboardLimits::MaxExtraLength)
                return void(t.SetError(Bad("Invalid extra text")));
            if (score < INT32_MIN || score > INT32_MAX) return void(t.SetError(Bad("Score out of range")));
            const bool ok = store_.Exec(
                "INSERT INTO leaderboard_entries(board, player, username, score, extra, updated, seq) "
                "VALUES(?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM leaderboard_entries)) "
                "ON CONFLICT(board, player) DO UPDATE SET username = excluded.username, "
                "score = excluded.score, extra = excluded.extra, updated = excluded.updated, "
                "seq = excluded.seq",
                {key, player, username, score, extra, Now()});
            if (!ok) return void(t.SetError({500, "The leaderboard could not store the entry", {}}));
            t.SetResult(true);
        });
    }

    Task<std::vector<LeaderboardEntry>> GetEntries(const std::string& key,
                                                   const LeaderboardSearchQuery& q) override {
        const std::string player = PlayerIdentity();
        return hub_.Answer<std::vector<LeaderboardEntry>>(
            "leaderboard.entries", true, Offline(),
            [=, this](TaskCompletionSource<std::vector<LeaderboardEntry>>& t) {
                if (!IsValidKey(key)) return void(t.SetError(Bad("Invalid leaderboard key")));
                if (q.Skip < 0 || q.Take < 0) return void(t.SetError(Bad("Invalid query")));
                const double since = Since(q.TimePeriod);
                const size_t take = static_cast<size_t>(
                    q.Take == 0 ? LeaderboardLimits::MaxTake : std::min(q.Take, LeaderboardLimits::MaxTake));
                std::vector<LeaderboardEntry> out;
                size_t skipped = 0;
                for (auto& [e, updated] : Board(key, player)) {
                    if (updated < since || (!q.Username.empty() && e.Username != q.Username)) continue;
                    if (skipped++ < static_cast<size_t>(q.Skip)) continue;
                    if (out.size() == take) break;
                    out.push_back(e);
                }
                t.SetResult(std::move(out));
            });
    }

    Task<LeaderboardEntry> GetPersonalEntry(const std::string& key) override {
        const std::string player = PlayerIdentity();
        return hub_.Answer<LeaderboardEntry>("leaderboard.personal", true, Offline(),
                                             [=, this](TaskCompletionSource<LeaderboardEntry>& t) {
            if (!IsValidKey(key)) return void(t.SetError(Bad("Invalid leaderboard key")));
            for (auto& [e, updated] : Board(key, player))
                if (e.isMine) return void(t.SetResult(e));
            LeaderboardEntry none;
            none.isMine = true;
            t.SetResult(none);
        });
    }

    Task<int> GetEntryCount(const std::string& key) override {
        return hub_.Answer<int>("leaderboard.count", true, Offline(), [=, this](TaskCompletionSource<int>& t) {
            if (!IsValidKey(key)) return void(t.SetError(Bad("Invalid leaderboard key")));
            auto rows = store_.Query("SELECT COUNT(*) FROM leaderboard_entries WHERE board = ?", {key});
            t.SetResult(rows && !rows->empty() ? static_cast<int>(ServiceStore::AsInt((*rows)[0][0])) : 0);
        });
    }

    Task<bool> DeleteEntry(const std::string& key) override {
        const std::string player = PlayerIdentity();
        return hub_.Answer<bool>("leaderboard.delete", true, Offline(), [=, this](TaskCompletionSource<bool>& t) {
            if (!IsValidKey(key)) return void(t.SetError(Bad("Invalid leaderboard key")));
            if (!store_.Exec("DELETE FROM leaderboard_entries WHERE board = ? AND player = ?", {key, player}))
                return void(t.SetError({500, "The leaderboard could not delete the entry", {}}));
            t.SetResult(true);
        });
    }

private:
    static ServiceError Offline() { return {0, "Unable to reach the leaderboard service", {}}; }

    static double Since(LeaderboardTimePeriod p) {
        const double day = 86400;
        switch (p) {
            case LeaderboardTimePeriod::AllTime: return -1;
            case LeaderboardTimePeriod::Today: return Now() - day;
            case LeaderboardTimePeriod::ThisWeek: return Now() - 7 * day;
            case LeaderboardTimePeriod::ThisMonth: return Now() - 30 * day;
            case LeaderboardTimePeriod::ThisYear: return Now() - 365 * day;
        }
        return -1;
    }

    // The whole board, ranked.
    std::vector<std::pair<LeaderboardEntry, double>> Board(const std::string& key, const std::string& player) {
        std::vector<std::pair<LeaderboardEntry, double>> out;
        auto rows = store_.Query("SELECT username, score, extra, player, updated FROM leaderboard_entries "
                                 "WHERE board = ? ORDER BY score DESC, seq ASC",
                                 {key});
        if (!rows) return out;
        int32_t rank = 0;
        for (auto& r : *rows) {
            LeaderboardEntry e;
            e.Username = ServiceStore::AsText(r[0]);
            e.Score = static_cast<int32_t>(ServiceStore::AsInt(r[1]));
            e.Extra = ServiceStore::AsText(r[2]);
            e.isMine = ServiceStore::AsText(r[3]) == player;
            e.Rank = ++rank;
            out.emplace_back(std::move(e), std::get<double>(r[4]));
        }
        return out;
    }

    ServiceHub& hub_;
    ServiceStore& store_;
};

}  // namespace

std::unique_ptr<Leaderboards> MakeLeaderboards(ServiceHub& hub) {
    return std::make_unique<EmbeddedLeaderboards>(hub);
}

}  // namespace embedded
}  // namespace kolvant
