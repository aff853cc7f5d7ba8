// Embedded leaderboard service: one entry per player and board, ranked by score (earlier
// uploads first among equal scores).
#include <memory>
#include <string>
#include <vector>

#include "backend/boards.h"
#include "backend/run_records.h"
#include "engine/core/log.h"
#include "services/embedded.h"
#include "services/identity_tokens.h"

namespace kolvant {

// Ranks and keeps scores on the device itself, and turns ranks into text such as "21st". Board
// requests go through hub_.Answer, which gets an operation name, the Offline error and a callback;
// the callback does the work on boards_ or the run records and completes the task with a result or
// a converted backend error. Requests tied to a player resolve the stored identity before the
// callback is handed over. Ordinary uploads also borrow a set of strings from spareTexts_ and give
// it back once the board has been written.
const char* OrdinalSuffix(int64_t rank) {
    // A negative rank takes the suffix of its absolute value, since % would otherwise give a
    // negative remainder that matches no case.
    const int64_t n = rank < 0 ? -rank : rank;
    const int64_t lastTwo = n % 100;
    // The teens are tested before the last digit: 112 leaves 12 and gets "th", while 122 leaves
    // 22, falls through to its last digit 2 and gets "nd".
    if (lastTwo >= 11 && lastTwo <= 13) return "th";
    switch (n % 10) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
    }
}

std::string LeaderboardEntry::RankSuffix() const {
    return std::to_string(Rank) + OrdinalSuffix(Rank);
}

namespace embedded {
namespace {

ServiceError ToServiceError(const backend::Error& e) {
    // The code and message pass through unchanged, and the list of inner errors stays empty.
    return {e.code, e.message, {}};
}

backend::TimePeriod ToPeriod(LeaderboardTimePeriod p) {
    switch (p) {
        case LeaderboardTimePeriod::AllTime:
            return backend::TimePeriod::AllTime;
        case LeaderboardTimePeriod::Today:
            return backend::TimePeriod::Today;
        case LeaderboardTimePeriod::ThisWeek:
            return backend::TimePeriod::ThisWeek;
        case LeaderboardTimePeriod::ThisMonth:
            return backend::TimePeriod::ThisMonth;
        case LeaderboardTimePeriod::ThisYear:
            return backend::TimePeriod::ThisYear;
    }
    // A value outside the named periods lands here and is treated as all time, so the function has
    // a result for it too.
    return backend::TimePeriod::AllTime;
}

LeaderboardEntry ToEntry(const backend::BoardEntry& e) {
    LeaderboardEntry out;
    out.Username = e.username;
    out.Score = e.score;
    out.Rank = e.rank;
    out.Extra = e.extra;
    out.isMine = e.mine;
    out.hasRecord = e.hasRecord;
    return out;
}

class EmbeddedLeaderboards final : public Leaderboards {
public:
    explicit EmbeddedLeaderboards(ServiceHub& hub)
        : hub_(hub), store_(hub.store()), boards_(hub.store()) {
        // Room for a game over's uploads (both boards) made now, not in the first one.
        spareTexts_.reserve(8);
        // Four sets are made although the list has room for eight, so extra sets made by TakeTexts
        // can come back before the list itself has to grow. The extra text gets no room here; it
        // keeps whatever its first use needed.
        for (int i = 0; i < 4; ++i) {
            auto texts = std::make_unique<UploadTexts>();
            texts->key.reserve(64);
            texts->player.reserve(32);
            texts->username.reserve(64);
            spareTexts_.push_back(std::move(texts));
        }
    }

    std::string PlayerIdentity() override { return Identity(); }

    Task<bool> UploadNewEntry(const std::string& key, const std::string& username, int64_t score,
                              const std::string& extra) override {
        // Every game over uploads: the texts wait for the answer in kept strings.
        std::unique_ptr<UploadTexts> texts = TakeTexts();
        // Assigning reuses the room a string already has, so a 20-character key fits in the 64
        // reserved. All four fields are overwritten, which leaves nothing of an earlier upload
        // behind.
        texts->key = key;
        texts->player = Identity();
        texts->username = username;
        texts->extra = extra;
        // The callback owns the set through a unique_ptr, so it can be moved but not copied. If it
        // is destroyed without running, the set goes with it and TakeTexts makes a new one when
        // the list runs out.
        return hub_.Answer<bool>(
            "leaderboard.upload", true, Offline,
            [this, texts = std::move(texts), score](TaskCompletionSource<bool>& t) mutable {
                // The reference is to the set itself, which stays where it is when the pointer
                // moves. The set is given back only after Upload has read it, and before the error
                // check, so a failed upload returns it too.
                const UploadTexts& u = *texts;
                auto done = boards_.Upload(u.key, u.player, u.username, score, u.extra, Now());
                spareTexts_.push_back(std::move(texts));
                if (!done) return void(t.SetError(ToServiceError(done.error())));
                t.SetResult(true);
            });
    }

    // The device's boards hold only this device's players: there is no one to prove a score to,
    // but the record stays with the entry so it can be watched from the board.
    Task<bool> UploadVerifiedEntry(const std::string& key, const std::string& username,
                                   int64_t score, const std::string& extra,
                                   std::string record) override {
        const std::string player = PlayerIdentity();
        // Copies of the callback share this one string, so a long record is not duplicated with
        // them.
        auto bytes = std::make_shared<std::string>(std::move(record));
        return hub_.Answer<bool>(
            "leaderboard.upload", true, Offline, [=, this](TaskCompletionSource<bool>& t) {
                // The score goes in first; if that fails, the task ends with the error and no
                // record is stored for it.
                auto done = boards_.Upload(key, player, username, score, extra, Now());
                if (!done) return void(t.SetError(ToServiceError(done.error())));
                // The score stands without its record, as an ordinary upload would.
                if (auto kept =
                        backend::RunRecords(store_).Keep(key, player, username, score, *bytes);
                    !kept)
                    Log::Warning("The best's record was not kept with its entry: {}",
                                 kept.error().message);
                t.SetResult(true);
            });
    }

    Task<std::vector<LeaderboardEntry>> GetEntries(const std::string& key,
                                                   const LeaderboardSearchQuery& q) override {
        // The identity is copied here, and [=] copies the key and the query as well, so the
        // callback does not depend on the caller's objects still existing.
        const std::string player = PlayerIdentity();
        return hub_.Answer<std::vector<LeaderboardEntry>>(
            "leaderboard.entries", true, Offline,
            [=, this](TaskCompletionSource<std::vector<LeaderboardEntry>>& t) {
                auto entries = boards_.Entries(
                    key, player, {q.Skip, q.Take, ToPeriod(q.TimePeriod), q.Username}, Now());
                if (!entries) return void(t.SetError(ToServiceError(entries.error())));
                std::vector<LeaderboardEntry> out;
                // Entries are appended in the order the board returned them, so its ranking
                // carries over to the caller.
                for (const auto& e : entries.value()) out.push_back(ToEntry(e));
                t.SetResult(std::move(out));
            });
    }

    Task<LeaderboardEntry> GetPersonalEntry(const std::string& key) override {
        const std::string player = PlayerIdentity();
        return hub_.Answer<LeaderboardEntry>(
            "leaderboard.personal", true, Offline,
            [=, this](TaskCompletionSource<LeaderboardEntry>& t) {
                // The lookup goes by player identity, so a changed username still finds the same
                // entry.
                auto entry = boards_.Personal(key, player);
                if (!entry) return void(t.SetError(ToServiceError(entry.error())));
                t.SetResult(ToEntry(entry.value()));
            });
    }

    Task<int> GetEntryCount(const std::string& key) override {
        return hub_.Answer<int>("leaderboard.count", true, Offline,
                                [=, this](TaskCompletionSource<int>& t) {
                                    auto count = boards_.Count(key);
                                    if (!count)
                                        return void(t.SetError(ToServiceError(count.error())));
                                    t.SetResult(static_cast<int>(count.value()));
                                });
    }

    Task<std::string> GetEntryRecord(const std::string& key,
                                     const LeaderboardEntry& entry) override {
        // The entry handed to callers carries no player identity, so the record is looked up by
        // board, username and score.
        const std::string name = entry.Username;
        const int64_t score = entry.Score;
        return hub_.Answer<std::string>(
            "leaderboard.record", true, Offline, [=, this](TaskCompletionSource<std::string>& t) {
                // Two answers have to be told apart: a failed lookup passes its own error on,
                // while a lookup that worked but found nothing becomes the 404 below.
                auto found = backend::RunRecords(store_).Find(key, name, score);
                if (!found) return void(t.SetError(ToServiceError(found.error())));
                if (!found.value()) return void(t.SetError({404, "That entry has no record", {}}));
                t.SetResult(std::move(*found.value()));
            });
    }

    Task<bool> DeleteEntry(const std::string& key) override {
        const std::string player = PlayerIdentity();
        return hub_.Answer<bool>("leaderboard.delete", true, Offline,
                                 [=, this](TaskCompletionSource<bool>& t) {
                                     // Only this device's player is removed from the board. The
                                     // identity itself stays, so a later upload is made as the
                                     // same player.
                                     auto done = boards_.Delete(key, player);
                                     if (!done)
                                         return void(t.SetError(ToServiceError(done.error())));
                                     t.SetResult(true);
                                 });
    }

private:
    struct UploadTexts {
        std::string key, player, username, extra;
    };
    // Hands out the set returned last. When all are waiting for answers, as with a fifth upload
    // while four are pending, it makes a new one, which joins the list once its upload is
    // answered.
    std::unique_ptr<UploadTexts> TakeTexts() {
        if (spareTexts_.empty()) return std::make_unique<UploadTexts>();
        std::unique_ptr<UploadTexts> texts = std::move(spareTexts_.back());
        spareTexts_.pop_back();
        return texts;
    }

    // Read once: only this facility writes it, and it never changes once made.
    const std::string& Identity() {
        // An empty player_ means the identity has not been read yet; after that the store is not
        // asked again.
        if (!player_.empty()) return player_;
        if (auto id = store_.GetMeta("leaderboard.player")) {
            player_ = std::move(*id);
        } else {
            // With no stored identity a random one is made and written to the store, so later
            // starts find the same player and its entries.
            player_ = RandomHex(16);
            store_.SetMeta("leaderboard.player", player_);
        }
        return player_;
    }

    // Passed to Answer by name, without being called, so the error and its text are built only if
    // they are asked for.
    static ServiceError Offline() { return {0, "Unable to reach the leaderboard service", {}}; }

    ServiceHub& hub_;
    ServiceStore& store_;
    // Works on the same store that holds the player identity and the run records.
    backend::Boards boards_;
    std::string player_;
    std::vector<std::unique_ptr<UploadTexts>> spareTexts_;  // of uploads answered, for their room
};

}  // namespace

std::unique_ptr<Leaderboards> MakeLeaderboards(ServiceHub& hub) {
    return std::make_unique<EmbeddedLeaderboards>(hub);
}

}  // namespace embedded
}  // namespace kolvant
