// Leaderboards on the game's server: entries belong to the signed-in account, so uploads
// and the player's own entry need a session; reading a board does not.
#include <fmt/format.h>

#include "services/http_backend.h"

namespace kolvant::http {

namespace {

using nlohmann::json;

// Status 0 stands for no HTTP answer at all, the case ToServiceError tests first. The reason goes
// into an inner error so the outer message stays the same for every such failure; with no reason
// the inner list stays empty.
ServiceError Unreachable(std::string why = {}) {
    ServiceError e{0, "Unable to reach the leaderboard service", {}};
    if (!why.empty()) e.inner.push_back({0, std::move(why), {}});
    return e;
}

// The handlers below call this once Ok() has failed. Status 0 has to be taken out first, since it
// is also below 300 and would otherwise be given as 502. For the rest, a 200 that still failed
// Ok() passes 502 to ReplyError, while a 404 passes 404.
ServiceError ToServiceError(const HttpReply& reply) {
    if (reply.status == 0) return Unreachable(reply.error);
    // A success whose body is unreadable is a bad answer, not a success code.
    return ReplyError(reply, reply.status < 300 ? 502 : reply.status);
}

// These words go into the query string of GetEntries. The switch has no default, so a compiler can
// warn when an enumerator is added without a name here.
const char* PeriodName(LeaderboardTimePeriod p) {
    switch (p) {
        case LeaderboardTimePeriod::AllTime:
            return "allTime";
        case LeaderboardTimePeriod::Today:
            return "today";
        case LeaderboardTimePeriod::ThisWeek:
            return "thisWeek";
        case LeaderboardTimePeriod::ThisMonth:
            return "thisMonth";
        case LeaderboardTimePeriod::ThisYear:
            return "thisYear";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; it asks
    // for the whole board.
    return "allTime";
}

// All or nothing: at() throws on a missing field and get() on a text or flag of the wrong type,
// and both end in nullopt, so no half-filled entry leaves here. Only "record" may be absent; if it
// is present but not a boolean, value() throws too and the entry is refused.
std::optional<LeaderboardEntry> ParseEntry(const json& j) {
    if (!j.is_object()) return std::nullopt;
    try {
        LeaderboardEntry e;
        e.Username = j.at("username").get<std::string>();
        e.Score = j.at("score").get<int32_t>();
        e.Rank = j.at("rank").get<int32_t>();
        e.Extra = j.at("extra").get<std::string>();
        e.isMine = j.at("mine").get<bool>();
        // A server from before records were kept says nothing of them.
        e.hasRecord = j.value("record", false);
        return e;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// For a reply that passed Ok() but whose JSON lacks the expected shape. It carries 500, so it can
// be told from the 502 of a body that could not be read.
ServiceError Incomplete() {
    return {500, "The server's leaderboard answer is incomplete", {}};
}

// Each request method builds a path under Board(), and its reply handler settles the task exactly
// once, with an error or a result. The handlers capture nothing, so they do not rely on this
// object while a request is under way.
class HttpLeaderboards final : public Leaderboards {
public:
    HttpLeaderboards(ServiceHub& hub, Backend& backend) : hub_(hub), backend_(backend) {}

    // Asks for the current user on every call and stores nothing, so the answer follows sign-in
    // and sign-out; it is empty when nobody is signed in.
    std::string PlayerIdentity() override {
        auto user = hub_.auth().CurrentUser();
        return user ? user->UserId : std::string();
    }

    Task<bool> UploadNewEntry(const std::string& key, const std::string& username, int64_t score,
                              const std::string& extra) override {
        return Done("leaderboard.upload",
                    {"POST",
                     Board(key) + "/entries",
                     json{{"username", username}, {"score", score}, {"extra", extra}},
                     {},
                     true});
    }

    Task<bool> UploadVerifiedEntry(const std::string& key, const std::string& username,
                                   int64_t score, const std::string& extra,
                                   std::string record) override {
        // The JSON body stays empty because the record travels as bytes in the last member, so
        // name, extra and score go in the query. Both texts are encoded, since a raw & in a name
        // would start another parameter; the score is a plain integer and needs none.
        HttpRequest request{
            "POST",
            fmt::format("{0}/verified-entries?username={1}&extra={2}&score={3}", Board(key),
                        EncodeComponent(username), EncodeComponent(extra), score),
            std::nullopt,
            {},
            true,
            std::move(record)};
        return Done("leaderboard.upload", std::move(request));
    }

    Task<std::vector<LeaderboardEntry>> GetEntries(const std::string& key,
                                                   const LeaderboardSearchQuery& q) override {
        // Negative numbers are raised to 0. Skip -3, Take 20 and Today give
        // skip=0&take=20&period=today; a negative Take becomes 0, which the query type defines as
        // everything.
        std::string path =
            fmt::format("{0}/entries?skip={1}&take={2}&period={3}", Board(key), std::max(0, q.Skip),
                        std::max(0, q.Take), PeriodName(q.TimePeriod));
        if (!q.Username.empty()) path += "&username=" + EncodeComponent(q.Username);
        using Entries = std::vector<LeaderboardEntry>;
        return backend_.Call<Entries>(
            "leaderboard.entries", Unreachable(), {"GET", path, std::nullopt, {}, true},
            [](const HttpReply& reply, TaskCompletionSource<Entries>& t) {
                if (!reply.Ok()) return void(t.SetError(ToServiceError(reply)));
                // A body that is not an object is given end(), so one test covers both it and a
                // missing field. That test must come before is_array(), as end() may not be
                // dereferenced.
                auto list = reply.body.is_object() ? reply.body.find("entries") : reply.body.end();
                if (list == reply.body.end() || !list->is_array())
                    return void(t.SetError(Incomplete()));
                Entries out;
                // One bad entry fails the whole answer, so a caller never takes a shortened list
                // for the full board. An empty array is a success with no entries.
                for (const auto& j : *list) {
                    auto e = ParseEntry(j);
                    if (!e) return void(t.SetError(Incomplete()));
                    out.push_back(std::move(*e));
                }
                t.SetResult(std::move(out));
            });
    }

    // The reply body is the entry itself, with no wrapper. An entry with Rank 0 has to come from
    // the server as a complete object; a failing reply is passed on as an error and not turned
    // into one here.
    Task<LeaderboardEntry> GetPersonalEntry(const std::string& key) override {
        return backend_.Call<LeaderboardEntry>(
            "leaderboard.personal", Unreachable(),
            {"GET", Board(key) + "/me", std::nullopt, {}, true},
            [](const HttpReply& reply, TaskCompletionSource<LeaderboardEntry>& t) {
                if (!reply.Ok()) return void(t.SetError(ToServiceError(reply)));
                auto e = ParseEntry(reply.body);
                if (!e) return void(t.SetError(Incomplete()));
                t.SetResult(std::move(*e));
            });
    }

    Task<int> GetEntryCount(const std::string& key) override {
        return backend_.Call<int>(
            "leaderboard.count", Unreachable(), {"GET", Board(key) + "/count", std::nullopt, {}},
            [](const HttpReply& reply, TaskCompletionSource<int>& t) {
                if (!reply.Ok()) return void(t.SetError(ToServiceError(reply)));
                auto count = reply.body.is_object() ? reply.body.find("count") : reply.body.end();
                // Only a JSON integer counts: 3 passes, while 3.5 and "3" are refused as
                // incomplete.
                if (count == reply.body.end() || !count->is_number_integer())
                    return void(t.SetError(Incomplete()));
                t.SetResult(count->get<int>());
            });
    }

    Task<std::string> GetEntryRecord(const std::string& key,
                                     const LeaderboardEntry& entry) override {
        // Only the path and the reply limit are set, and the other members keep their defaults.
        // The result is taken from the raw bytes of the reply, not from its parsed body.
        HttpRequest request;
        request.path = fmt::format("{0}/records?username={1}&score={2}", Board(key),
                                   EncodeComponent(entry.Username), entry.Score);
        request.rawReplyLimit = MaxRecordBytes;
        return backend_.Call<std::string>(
            "leaderboard.record", Unreachable(), std::move(request),
            [](const HttpReply& reply, TaskCompletionSource<std::string>& t) {
                if (!reply.Ok()) return void(t.SetError(ToServiceError(reply)));
                t.SetResult(reply.raw);
            });
    }

    Task<bool> DeleteEntry(const std::string& key) override {
        // The address ends in /me and names no player, so it is the same one GetPersonalEntry
        // reads.
        return Done("leaderboard.delete", {"DELETE", Board(key) + "/me", std::nullopt, {}, true});
    }

private:
    // The key is encoded as a single path component; a raw slash or question mark in it would
    // change which address is asked.
    static std::string Board(const std::string& key) {
        return "/v1/boards/" + EncodeComponent(key);
    }

    // Shared by the uploads and the delete, whose reply body is not looked at. The task ends in
    // true or in an error, never in false, so callers must check for a fault rather than the
    // value.
    Task<bool> Done(const char* operation, HttpRequest request) {
        return backend_.Call<bool>(operation, Unreachable(), std::move(request),
                                   [](const HttpReply& reply, TaskCompletionSource<bool>& t) {
                                       if (!reply.Ok())
                                           return void(t.SetError(ToServiceError(reply)));
                                       t.SetResult(true);
                                   });
    }

    // Both are held by reference and not owned, so they must outlive this object.
    ServiceHub& hub_;
    Backend& backend_;
};

}  // namespace

std::unique_ptr<Leaderboards> MakeLeaderboards(ServiceHub& hub, Backend& backend) {
    return std::make_unique<HttpLeaderboards>(hub, backend);
}

}  // namespace kolvant::http
