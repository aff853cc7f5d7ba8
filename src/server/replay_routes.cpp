/*
 * Serves two HTTP routes: one takes a score together with its run's record, the other hands a kept
 * record back. An upload goes through the parameter checks, the sign-in, the gate and the replay
 * in that order, and is written to the board and the records after a verdict of 200. Both handlers
 * hold the pool by reference, so it must outlive the server.
 */
#include "server/replay_routes.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

#include "backend/boards.h"
#include "backend/run_records.h"
#include "backend/sessions.h"
#include "server/run_verifier.h"

namespace kolvant::server {

namespace {

using nlohmann::json;

double Now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Messages can carry bytes from the client, such as the version string inside an uploaded record.
// Invalid UTF-8 is replaced there, since the default handler would make `dump` throw.
void Fail(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(json{{"error", {{"code", status}, {"message", message}}}}.dump(
                        -1, ' ', false, json::error_handler_t::replace),
                    "application/json");
}

}  // namespace

void InstallReplayRoutes(httplib::Server& http, StorePool& pool,
                         const ReplayRouteOptions& options) {
    // Held by shared_ptr because httplib stores the handler as a copyable std::function, and its
    // copies must count against the same limits.
    auto gate = std::make_shared<VerifyGate>(options.limits, options.limitsClock);
    http.Post(R"(/v1/boards/([^/]+)/verified-entries)", [&pool, options, gate](
                                                            const httplib::Request& req,
                                                            httplib::Response& res) {
        const std::string board = req.matches[1];
        const std::string username = req.get_param_value("username");
        const std::string extra = req.get_param_value("extra");
        const std::string scoreText = req.get_param_value("score");
        int64_t score = 0;
        // At most ten digits keeps `stoll` from overflowing: the largest value let through,
        // 9999999999, fits in 64 bits. Signs, spaces and an empty value are refused.
        if (scoreText.empty() || scoreText.size() > 10 ||
            scoreText.find_first_not_of("0123456789") != std::string::npos)
            return Fail(res, 400, "score must be a whole number");
        score = std::stoll(scoreText);
        // The cheap checks first: a replay is the costly part.
        if (!backend::Boards::IsValidKey(board)) return Fail(res, 400, "Invalid leaderboard key");
        if (username.empty()) return Fail(res, 400, "username must be given");
        std::optional<backend::SessionIdentity> who;
        {
            // This lease must end with the block. The handler acquires again after the replay, and
            // holding both would wait forever on a pool of one connection.
            auto store = pool.Acquire();
            const std::string header = req.get_header_value("Authorization");
            const std::string bearer = "Bearer ";
            if (header.rfind(bearer, 0) != 0) return Fail(res, 401, "Sign in first");
            auto id = backend::Sessions(*store, options.signingKey)
                          .Authenticate(header.substr(bearer.size()), Now());
            if (!id) return Fail(res, id.error().code == 401 ? 401 : 500, id.error().message);
            who = id.value();
        }
        // Each check costs a replay: an account gets a few, and the server keeps threads free.
        VerifyGate::Admission admission = gate->Admit(who->uid);
        if (!admission.pass) {
            res.set_header("Retry-After", std::to_string(admission.retryAfter));
            return Fail(res, admission.status, admission.message);
        }
        // Replayed without holding a store: a replay takes a while and needs none.
        const RunVerdict verdict = VerifyRun(req.body, score, options.version);
        // Assigning an empty pass frees the slot now, before the wait for a store, instead of at
        // the end of the handler. The start still counts towards the account's minute. If the
        // replay throws, the destructor frees the slot.
        admission.pass = VerifyGate::Pass();
        if (verdict.status != 200) return Fail(res, verdict.status, verdict.message);
        auto store = pool.Acquire();
        auto done = backend::Boards(*store).Upload(board, who->uid, username, score, extra, Now());
        if (!done) {
            const int code = done.error().code;
            // A code outside 400 to 599 is no HTTP error status, so it goes out as 500.
            return Fail(res, code >= 400 && code < 600 ? code : 500, done.error().message);
        }
        auto kept = backend::RunRecords(*store).Keep(board, who->uid, username, score, req.body);
        if (!kept) return Fail(res, kept.error().code, kept.error().message);
        res.status = 200;
        res.set_content(json{{"verified", true}, {"score", verdict.score}}.dump(),
                        "application/json");
    });

    http.Get(R"(/v1/boards/([^/]+)/records)",
             [&pool](const httplib::Request& req, httplib::Response& res) {
                 // With the entry's score, a name that two players share still finds the right
                 // run.
                 std::optional<int64_t> score;
                 // A missing score stays nullopt, while `score=` with nothing after it is refused.
                 if (req.has_param("score")) {
                     const std::string text = req.get_param_value("score");
                     // Where the digits begin: 1 after a minus sign, else 0. So "-" alone fails on
                     // 1 <= 1 and "-25" passes; eleven characters at most fit in 64 bits.
                     const size_t digits = text.rfind('-', 0) == 0 ? 1 : 0;
                     if (text.size() <= digits || text.size() > 11 ||
                         text.find_first_not_of("0123456789", digits) != std::string::npos)
                         return Fail(res, 400, "score must be a whole number");
                     score = std::stoll(text);
                 }
                 auto store = pool.Acquire();
                 auto found = backend::RunRecords(*store).Find(
                     req.matches[1], req.get_param_value("username"), score);
                 if (!found) return Fail(res, found.error().code, found.error().message);
                 // The lookup has two layers: a failure carries its own code, and a success may
                 // still hold an empty optional, which becomes the 404.
                 if (!found.value()) return Fail(res, 404, "That entry has no record");
                 res.status = 200;
                 res.set_content(*found.value(), "application/octet-stream");
             });
}

}  // namespace kolvant::server
