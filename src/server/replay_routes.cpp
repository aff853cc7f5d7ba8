#include "server/replay_routes.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

#include "backend/boards.h"
#include "backend/identity_tokens.h"
#include "backend/sessions.h"
#include "server/run_verifier.h"

namespace kolvant::server {

namespace {

using nlohmann::json;

double Now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Fail(httplib::Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(json{{"error", {{"code", status}, {"message", message}}}}.dump(
                        -1, ' ', false, json::error_handler_t::replace),
                    "application/json");
}

bool EnsureTable(backend::Store& store) {
    return store.Exec(
        "CREATE TABLE IF NOT EXISTS run_records(board TEXT NOT NULL, player TEXT NOT NULL, "
        "username TEXT NOT NULL, score BIGINT NOT NULL, record TEXT NOT NULL, "
        "PRIMARY KEY(board, player))");
}

}  // namespace

void InstallReplayRoutes(httplib::Server& http, StorePool& pool,
                         const ReplayRouteOptions& options) {
    {
        auto store = pool.Acquire();
        EnsureTable(*store);
    }
    auto gate = std::make_shared<VerifyGate>(options.limits, options.limitsClock);
    http.Post(R"(/v1/boards/([^/]+)/verified-entries)", [&pool, options, gate](
                                                            const httplib::Request& req,
                                                            httplib::Response& res) {
        const std::string board = req.matches[1];
        const std::string username = req.get_param_value("username");
        const std::string extra = req.get_param_value("extra");
        const std::string scoreText = req.get_param_value("score");
        int64_t score = 0;
        if (scoreText.empty() || scoreText.size() > 10 ||
            scoreText.find_first_not_of("0123456789") != std::string::npos)
            return Fail(res, 400, "score must be a whole number");
        score = std::stoll(scoreText);
        // The cheap checks first: a replay is the costly part.
        if (!backend::Boards::IsValidKey(board)) return Fail(res, 400, "Invalid leaderboard key");
        if (username.empty()) return Fail(res, 400, "username must be given");
        std::optional<backend::SessionIdentity> who;
        {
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
        admission.pass = VerifyGate::Pass();
        if (verdict.status != 200) return Fail(res, verdict.status, verdict.message);
        auto store = pool.Acquire();
        auto done = backend::Boards(*store).Upload(board, who->uid, username, score, extra, Now());
        if (!done) {
            const int code = done.error().code;
            return Fail(res, code >= 400 && code < 600 ? code : 500, done.error().message);
        }
        if (!EnsureTable(*store) ||
            !store->Exec("INSERT INTO run_records(board, player, username, score, record) "
                         "VALUES(?, ?, ?, ?, ?) ON CONFLICT(board, player) DO UPDATE SET "
                         "username = excluded.username, score = excluded.score, "
                         "record = excluded.record",
                         {board, who->uid, username, backend::Store::Value(score),
                          kolvant::ToBase64(reinterpret_cast<const unsigned char*>(req.body.data()),
                                            req.body.size())}))
            return Fail(res, 500, "The run's record could not be stored");
        res.status = 200;
        res.set_content(json{{"verified", true}, {"score", verdict.score}}.dump(),
                        "application/json");
    });

    http.Get(R"(/v1/boards/([^/]+)/records)",
             [&pool](const httplib::Request& req, httplib::Response& res) {
                 auto store = pool.Acquire();
                 auto rows = store->Query(
                     "SELECT record FROM run_records WHERE board = ? AND username = ? "
                     "ORDER BY score DESC LIMIT 1",
                     {std::string(req.matches[1]), req.get_param_value("username")});
                 if (!rows) return Fail(res, 500, "The records could not be read");
                 if (rows->empty()) return Fail(res, 404, "That entry has no record");
                 auto bytes = kolvant::FromBase64(backend::Store::AsText((*rows)[0][0]));
                 if (!bytes) return Fail(res, 500, "The stored record is damaged");
                 res.status = 200;
                 res.set_content(*bytes, "application/octet-stream");
             });
}

}  // namespace kolvant::server
