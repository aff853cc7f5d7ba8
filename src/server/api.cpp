/*
 * Serves the game's accounts, saved data, boards, configuration, messaging tokens and analytics
 * over HTTP as JSON. InstallApi hooks the routes and the server-wide handlers onto an httplib
 * server: the pre-routing handler starts the clock and bounds the body's size, a route does its
 * work, and the logger reads the clock afterwards. A typical route checks its body, takes a store
 * from the pool, resolves the session, calls one backend class on that store and turns the result
 * into a reply. Helpers that return an optional have already filled in the error reply when they
 * return nothing, so the caller must simply return.
 */
#include "server/api.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "backend/analytics_events.h"
#include "backend/boards.h"
#include "backend/config_document.h"
#include "backend/messaging_tokens.h"
#include "backend/sessions.h"
#include "backend/user_data.h"
#include "server/json_body.h"

namespace kolvant::server {

namespace {

using backend::Error;
using nlohmann::json;

// Wall-clock time in seconds with fractions, the form the backend calls take. Request durations
// use the steady clock instead, which a change of the system time cannot bend.
double Now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Reply(httplib::Response& res, int status, const json& body) {
    res.status = status;
    // Compact output without ASCII escaping. With the default strict handler, dump throws on a
    // string that is not valid UTF-8; here the bad bytes become the replacement character and the
    // reply still goes out.
    res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// The one error shape of the API: {"error": {"code", "message"}}. The code in the body is the
// backend's own and may differ from the HTTP status, so clients can tell apart errors that share a
// status.
void Fail(httplib::Response& res, int status, const Error& e) {
    Reply(res, status, {{"error", {{"code", e.code}, {"message", e.message}}}});
}

// Rules whose codes are HTTP statuses already (boards, configuration, messaging).
void FailPlain(httplib::Response& res, const Error& e) {
    // A code from 400 to 599 doubles as the status: 404 stays 404, while 12 or 700 is sent as 500
    // with the original code still in the body.
    Fail(res, e.code >= 400 && e.code < 600 ? e.code : 500, e);
}

// Account error codes are not HTTP statuses, so the status says no more than whose side failed;
// the exact reason travels as the code in the body.
void FailAuth(httplib::Response& res, const Error& e) {
    Fail(res, e.code == static_cast<int>(AuthError::InternalError) ? 500 : 400, e);
}

// Maps the database's error codes to statuses. A code without a case of its own counts as a bad
// request, so a new server-side error needs its own case here.
void FailData(httplib::Response& res, const Error& e) {
    switch (static_cast<DatabaseError>(e.code)) {
        case DatabaseError::PermissionDenied:
            return Fail(res, 403, e);
        case DatabaseError::Disconnected:
            return Fail(res, 503, e);
        default:
            return Fail(res, 400, e);
    }
}

// Parses the request body. With objectOnly, arrays, numbers, texts and null are refused too, which
// is what lets callers use find, items and value on the result without checking its type.
std::optional<json> Body(const httplib::Request& req, httplib::Response& res,
                         bool objectOnly = true) {
    auto body = ParseBody(req.body);
    if (!body || (objectOnly && !body->is_object())) {
        // Reached for two reasons, told apart by whether parsing gave a value: an engaged body
        // here is valid JSON of the wrong kind.
        Fail(res, 400,
             {400,
              body ? "The body must be a JSON object" : "The body is not JSON or nests too deep"});
        return std::nullopt;
    }
    return body;
}

// Declared ahead of its definition because Credentials, just below, already calls it.
std::optional<std::string> Text(const json& body, const char* name, httplib::Response& res);

// The e-mail address and password of a sign-in or registration body; nothing once `res` says why.
std::optional<std::pair<std::string, std::string>> Credentials(const httplib::Request& req,
                                                               httplib::Response& res) {
    auto body = Body(req, res);
    if (!body) return std::nullopt;
    auto email = Text(*body, "email", res);
    // The password is read only once the e-mail address is there, so a body lacking both gets one
    // error reply, and a present password implies a present address, which makes both dereferences
    // below valid.
    auto password = email ? Text(*body, "password", res) : std::nullopt;
    if (!password) return std::nullopt;
    return std::pair(std::move(*email), std::move(*password));
}

// A required text field. A missing field, null and a number all get the same 400; an empty text
// passes and is left to the backend's rules.
std::optional<std::string> Text(const json& body, const char* name, httplib::Response& res) {
    auto it = body.find(name);
    if (it == body.end() || !it->is_string()) {
        Fail(res, 400, {400, std::string(name) + " must be a text"});
        return std::nullopt;
    }
    return it->get<std::string>();
}

// The account as clients see it, shared by the sign-in replies and the account route so both have
// the same fields.
json AccountJson(const backend::Account& a) {
    return {{"uid", a.uid},
            {"displayName", a.displayName},
            {"email", a.email},
            {"provider", a.provider},
            {"anonymous", a.anonymous}};
}

// Gives the access token's end both as a point in time and as seconds left, so a client with a
// wrong clock can use the latter. With an end at 1000 and now at 400, expiresIn is 600; with now
// at 1100 it is 0, not -100.
json SessionJson(const backend::SessionTokens& t, double now) {
    return {{"accessToken", t.accessToken},
            {"refreshToken", t.refreshToken},
            {"expiresAt", t.accessExpires},
            {"expiresIn", std::max(0.0, t.accessExpires - now)}};
}

// Lowers a copy of the text. The character goes through unsigned char because tolower is undefined
// for negative values, which bytes above 127 can be where char is signed.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A missing period arrives as an empty text and means all time. The names are case-sensitive, and
// an unknown one gives nothing, so the caller can refuse the query rather than quietly answer for
// another period.
std::optional<backend::TimePeriod> ParsePeriod(const std::string& p) {
    if (p.empty() || p == "allTime") return backend::TimePeriod::AllTime;
    if (p == "today") return backend::TimePeriod::Today;
    if (p == "thisWeek") return backend::TimePeriod::ThisWeek;
    if (p == "thisMonth") return backend::TimePeriod::ThisMonth;
    if (p == "thisYear") return backend::TimePeriod::ThisYear;
    return std::nullopt;
}

// Reads a non-negative count from the query: 0 when the parameter is absent, nothing when it is
// present but not a plain number, such as an empty value, "-1" or "1.5".
std::optional<int> ParseCount(const httplib::Request& req, const char* name) {
    if (!req.has_param(name)) return 0;
    const std::string v = req.get_param_value(name);
    // Nine digits at most keep the value at or below 999999999, which fits a 32-bit int, so stoi
    // below cannot throw.
    if (v.empty() || v.size() > 9 ||
        !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(v);
}

json EntryJson(const backend::BoardEntry& e) {
    json j = {{"rank", e.rank},
              {"username", e.username},
              {"score", e.score},
              {"extra", e.extra},
              {"mine", e.mine}};
    j["record"] = e.hasRecord;  // its run can be watched
    return j;
}

// Set by the pre-routing handler and read by the logger. httplib serves requests on several
// threads but runs both hooks of one request on the same thread, so one value per thread keeps
// parallel requests apart.
thread_local std::chrono::steady_clock::time_point requestStart;

// Holds what the routes share. The handlers run in parallel on the server's threads, so
// per-request state belongs in their local variables, not in members.
class Api {
public:
    Api(StorePool& pool, ApiOptions options) : pool_(pool), options_(std::move(options)) {}

    // A request's session: 401 (and nullopt) when the token is missing, forged, expired or
    // revoked. With `optional`, no token at all is no session and no error.
    std::optional<std::optional<backend::SessionIdentity>> Session(backend::Store& store,
                                                                   const httplib::Request& req,
                                                                   httplib::Response& res,
                                                                   bool optional = false) {
        // The outer optional says whether the handler may go on, the inner one whether somebody is
        // signed in. Without `optional` a success carries an identity in each case, so such
        // callers may write (*session)->uid unchecked; with it they must test *session first.
        const std::string header = req.get_header_value("Authorization");
        // The empty inner optional is spelled out on purpose: a plain nullopt would empty the
        // outer one and read as a failure with no reply written. A header that is present but
        // wrong still gets a 401 below, even where the session is optional.
        if (header.empty() && optional) return std::optional<backend::SessionIdentity>();
        const std::string bearer = "Bearer ";
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. "Bearer abc" passes and leaves "abc" as the token.
        if (header.rfind(bearer, 0) != 0) {
            Fail(res, 401, {401, "Sign in first"});
            return std::nullopt;
        }
        auto id = Sessions(store).Authenticate(header.substr(bearer.size()), Now());
        if (!id) {
            // Only a refused token is a 401. Any other failure is reported as 500, so a client
            // does not take a server fault for the end of its session.
            Fail(res, id.error().code == 401 ? 401 : 500, id.error());
            return std::nullopt;
        }
        return std::optional<backend::SessionIdentity>(id.value());
    }

    // Built anew for the request's store; the signing key and the lifetime must be the same
    // everywhere, or tokens opened by one route would not be accepted by another.
    backend::Sessions Sessions(backend::Store& store) const {
        return backend::Sessions(store, options_.signingKey, options_.accessLifetime);
    }

    // The common end of the guest, registration, password and provider routes: a failed account
    // result becomes an error reply, a good one opens a session and returns its tokens together
    // with the account.
    void SignedIn(backend::Store& store, const backend::Result<backend::Account>& account,
                  httplib::Response& res) {
        if (!account) return FailAuth(res, account.error());
        // One reading of the clock serves both the opening of the session and expiresIn, so the
        // reported remaining time is the full lifetime rather than slightly less.
        const double now = Now();
        auto tokens = Sessions(store).Open(account->uid, now);
        if (!tokens) return FailPlain(res, tokens.error());
        json body = SessionJson(tokens.value(), now);
        body["user"] = AccountJson(account.value());
        Reply(res, 200, body);
    }

    // Registers the routes. The handlers capture `this`, so this object must live as long as the
    // server can call them; InstallApi sees to that.
    void Install(httplib::Server& http) {
        // Takes no store and no session, so it tells that the process answers, not that the
        // database does.
        http.Get("/health", [](const httplib::Request&, httplib::Response& res) {
            Reply(res, 200, {{"status", "ok"}});
        });

        http.Post("/v1/auth/guest", [this](const httplib::Request&, httplib::Response& res) {
            auto store = pool_.Acquire();
            SignedIn(*store, backend::Accounts(*store, options_.hashCost).CreateGuest(Now()), res);
        });

        http.Post("/v1/auth/register", [this](const httplib::Request& req, httplib::Response& res) {
            auto credentials = Credentials(req, res);
            if (!credentials) return;
            // These names refer into `credentials`, which therefore has to stay alive until the
            // handler ends.
            const auto& [email, password] = *credentials;
            // Taken after the body has passed, so a malformed request does not occupy a store from
            // the pool.
            auto store = pool_.Acquire();
            SignedIn(*store,
                     backend::Accounts(*store, options_.hashCost)
                         .CreateWithPassword(email, password, Now()),
                     res);
        });

        http.Post("/v1/auth/sign-in", [this](const httplib::Request& req, httplib::Response& res) {
            auto credentials = Credentials(req, res);
            if (!credentials) return;
            const auto& [email, password] = *credentials;
            auto store = pool_.Acquire();
            backend::SignInThrottle throttle(*store);
            // Failures are counted per e-mail address and per client address. The e-mail key is
            // lowered so that changing the case of letters does not start a new count; the sign-in
            // itself gets the address as typed.
            const std::string keys[] = {"email:" + Lower(email), "addr:" + req.remote_addr};
            const double now = Now();
            double wait = 0;
            // The longer of the two waits decides. This comes before the password is checked, so a
            // held-back request costs no password hashing.
            for (const auto& k : keys) wait = std::max(wait, throttle.RetryAfter(k, now));
            if (wait > 0) {
                // The header takes whole seconds, and rounding up keeps the client from returning
                // too early: a wait of 12.3 is sent as 13.
                res.set_header("Retry-After", std::to_string(static_cast<long>(std::ceil(wait))));
                return Fail(res, 429, {429, "Too many failed sign-ins; try again later"});
            }
            auto account =
                backend::Accounts(*store, options_.hashCost).SignInWithPassword(email, password);
            // Only a wrong password or an unknown user counts as a failed attempt, so a server
            // error does not lock a player out. Both cases must count, or the throttle would treat
            // known and unknown addresses differently.
            if (!account && (account.error().code == static_cast<int>(AuthError::WrongPassword) ||
                             account.error().code == static_cast<int>(AuthError::UserNotFound))) {
                for (const auto& k : keys) throttle.Failed(k, now);
            } else if (account) {
                // Success is reported for the e-mail key alone: one good sign-in says nothing
                // about the attempts on other accounts from the same client address.
                throttle.Succeeded(keys[0]);
            }
            SignedIn(*store, account, res);
        });

        http.Post("/v1/auth/refresh", [this](const httplib::Request& req, httplib::Response& res) {
            auto body = Body(req, res);
            if (!body) return;
            auto token = Text(*body, "refreshToken", res);
            if (!token) return;
            auto store = pool_.Acquire();
            const double now = Now();
            // The refresh token in the body is the credential here; no Authorization header is
            // needed, since the access token may have expired by now. The reply has the tokens but
            // not the account.
            auto tokens = Sessions(*store).Refresh(*token, now);
            if (!tokens) return FailPlain(res, tokens.error());
            Reply(res, 200, SessionJson(tokens.value(), now));
        });

        // The provider's token is checked here with its public key; only its claims are kept.
        http.Post("/v1/auth/provider", [this](const httplib::Request& req, httplib::Response& res) {
            auto body = Body(req, res);
            if (!body) return;
            auto provider = Text(*body, "provider", res);
            auto token = provider ? Text(*body, "token", res) : std::nullopt;
            if (!token) return;
            // Must come before the key is dereferenced below: a server may run without a provider
            // key, and the route then answers with an error of its own.
            if (!options_.providerKey)
                return FailAuth(res,
                                backend::AuthFailure(
                                    AuthError::InvalidCredential,
                                    "Signing in with a provider is not set up on this server"));
            auto store = pool_.Acquire();
            SignedIn(*store,
                     backend::Accounts(*store, options_.hashCost)
                         .SignInWithProvider(*provider, *token, *options_.providerKey,
                                             options_.providerAudience, Now()),
                     res);
        });

        http.Post("/v1/auth/sign-out", [this](const httplib::Request& req, httplib::Response& res) {
            auto store = pool_.Acquire();
            auto session = Session(*store, req, res);
            if (!session) return;
            // Ends the session this token belongs to, by its id rather than by the player's uid.
            auto done = Sessions(*store).Revoke((*session)->sessionId);
            if (!done) return FailPlain(res, done.error());
            Reply(res, 200, json::object());
        });

        http.Get("/v1/account", [this](const httplib::Request& req, httplib::Response& res) {
            auto store = pool_.Acquire();
            auto session = Session(*store, req, res);
            if (!session) return;
            auto account = backend::Accounts(*store, options_.hashCost).Find((*session)->uid);
            // The token was valid but its account is no longer found. A 401 rather than a 404
            // tells the client to sign in again.
            if (!account) return Fail(res, 401, {401, "The account is gone"});
            Reply(res, 200, AccountJson(*account));
        });

        http.Delete("/v1/account", [this](const httplib::Request& req, httplib::Response& res) {
            auto store = pool_.Acquire();
            auto session = Session(*store, req, res);
            if (!session) return;
            if (!backend::Accounts(*store, options_.hashCost).Delete((*session)->uid))
                return Fail(res, 500, {500, "The account could not be deleted"});
            Reply(res, 200, json::object());
        });

        // The pattern takes slashes as well, so everything after /v1/data/ is the data path. The
        // uid handed to UserData comes from the session, not from the request.
        http.Get(R"(/v1/data/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            auto store = pool_.Acquire();
            auto session = Session(*store, req, res);
            if (!session) return;
            auto value = backend::UserData(*store).Get((*session)->uid,
                                                       backend::SplitDataPath(req.matches[1]));
            if (!value) return FailData(res, value.error());
            Reply(res, 200, {{"value", value.value()}});
        });

        http.Put(R"(/v1/data/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            // Any JSON value may be stored at a path, so the object check is switched off here,
            // unlike for PATCH, whose keys name the children to write.
            auto body = Body(req, res, false);
            if (!body) return;
            auto store = pool_.Acquire();
            auto session = Session(*store, req, res);
            if (!session) return;
            auto done = backend::UserData(*store).Set(
                (*session)->uid, backend::SplitDataPath(req.matches[1]), *body);
            if (!done) return FailData(res, done.error());
            Reply(res, 200, json::object());
        });

        http.Patch(R"(/v1/data/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
            auto body = Body(req, res);
            if (!body) return;
            auto store = pool_.Acquire();
            auto session = Session(*store, req, res);
            if (!session) return;
            const auto base = backend::SplitDataPath(req.matches[1]);
            // The writes are collected first and handed over in one Update call, so a bad key
            // found halfway through the body leaves the data untouched.
            std::vector<std::pair<backend::DataPath, json>> writes;
            for (auto& [key, value] : body->items()) {
                auto full = base;
                // A key may be a path itself. With a base of two parts and a key that splits into
                // two more, the write goes to a path of four parts.
                for (auto& k : backend::SplitDataPath(key)) full.push_back(std::move(k));
                // A key that splits into no parts would aim at the base path itself and replace it
                // whole, so the request is refused.
                if (full.size() == base.size())
                    return Fail(res, 400, {400, "Invalid child in update"});
                writes.emplace_back(std::move(full), value);
            }
            auto done = backend::UserData(*store).Update((*session)->uid, writes);
            if (!done) return FailData(res, done.error());
            Reply(res, 200, json::object());
        });

        // Open to callers without a session. Nothing published is a 404, while a published
        // document whose parameters cannot be read is the server's fault and a 500.
        http.Get("/v1/config", [this](const httplib::Request&, httplib::Response& res) {
            auto store = pool_.Acquire();
            auto document = backend::PublishedConfig(*store).Current();
            if (!document) return Fail(res, 404, {404, "No remote configuration is published"});
            auto params = backend::ConfigParameters(*document);
            if (!params) return Fail(res, 500, params.error());
            Reply(res, 200, {{"parameters", params.value()}});
        });

        http.Post(R"(/v1/boards/([^/]+)/entries)", [this](const httplib::Request& req,
                                                          httplib::Response& res) {
            // Checked before the body and the session, so a plain upload to such a board is
            // refused whatever it contains.
            if (options_.verifiedOnlyBoards.count(req.matches[1]))
                return Fail(res, 403,
                            {403,
                             "This board takes only verified scores: upload the run's "
                             "record to verified-entries"});
            auto body = Body(req, res);
            if (!body) return;
            auto username = Text(*body, "username", res);
            auto extra = username ? Text(*body, "extra", res) : std::nullopt;
            if (!extra) return;
            auto score = body->find("score");
            // The JSON type decides, not the value: 12 passes, while 12.0 and "12" are refused.
            if (score == body->end() || !score->is_number_integer())
                return Fail(res, 400, {400, "score must be an integer"});
            auto store = pool_.Acquire();
            auto session = Session(*store, req, res);
            if (!session) return;
            auto done = backend::Boards(*store).Upload(req.matches[1], (*session)->uid, *username,
                                                       score->get<int64_t>(), *extra, Now());
            if (!done) return FailPlain(res, done.error());
            Reply(res, 200, json::object());
        });

        http.Get(R"(/v1/boards/([^/]+)/entries)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     auto skip = ParseCount(req, "skip");
                     auto take = ParseCount(req, "take");
                     auto period = ParsePeriod(req.get_param_value("period"));
                     if (!skip || !take || !period) return Fail(res, 400, {400, "Invalid query"});
                     auto store = pool_.Acquire();
                     // Rankings can be read without signing in; a session only tells Entries who
                     // is asking. A token that is sent but not accepted still ends in a 401.
                     auto session = Session(*store, req, res, true);
                     if (!session) return;
                     const std::string player = *session ? (*session)->uid : std::string();
                     auto entries = backend::Boards(*store).Entries(
                         req.matches[1], player,
                         {*skip, *take, *period, req.get_param_value("username")}, Now());
                     if (!entries) return FailPlain(res, entries.error());
                     json list = json::array();
                     for (const auto& e : entries.value()) list.push_back(EntryJson(e));
                     Reply(res, 200, {{"entries", list}});
                 });

        http.Get(R"(/v1/boards/([^/]+)/me)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     auto store = pool_.Acquire();
                     auto session = Session(*store, req, res);
                     if (!session) return;
                     auto entry = backend::Boards(*store).Personal(req.matches[1], (*session)->uid);
                     if (!entry) return FailPlain(res, entry.error());
                     Reply(res, 200, EntryJson(entry.value()));
                 });

        http.Delete(R"(/v1/boards/([^/]+)/me)",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        auto store = pool_.Acquire();
                        auto session = Session(*store, req, res);
                        if (!session) return;
                        auto done = backend::Boards(*store).Delete(req.matches[1], (*session)->uid);
                        if (!done) return FailPlain(res, done.error());
                        Reply(res, 200, json::object());
                    });

        http.Get(R"(/v1/boards/([^/]+)/count)",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     auto store = pool_.Acquire();
                     auto count = backend::Boards(*store).Count(req.matches[1]);
                     if (!count) return FailPlain(res, count.error());
                     Reply(res, 200, {{"count", count.value()}});
                 });

        http.Post(
            "/v1/messaging/tokens", [this](const httplib::Request& req, httplib::Response& res) {
                auto body = Body(req, res);
                if (!body) return;
                auto token = Text(*body, "token", res);
                if (!token) return;
                auto store = pool_.Acquire();
                // A device may register before its player signs in; the token is then stored with
                // no uid.
                auto session = Session(*store, req, res, true);
                if (!session) return;
                auto uid = *session ? std::optional<std::string>((*session)->uid) : std::nullopt;
                auto done = backend::MessagingTokens(*store).Register(*token, uid, Now());
                if (!done) return FailPlain(res, done.error());
                Reply(res, 200, json::object());
            });

        http.Post("/v1/analytics/events",
                  [this](const httplib::Request& req, httplib::Response& res) {
                      auto body = Body(req, res);
                      if (!body) return;
                      auto name = Text(*body, "name", res);
                      if (!name) return;
                      auto store = pool_.Acquire();
                      // Parameters may be left out and default to an empty object. value() throws
                      // on anything but an object, which Body has already ruled out.
                      auto done = backend::AnalyticsEvents(*store).Record(
                          *name, body->value("parameters", json::object()), Now());
                      if (!done) return FailPlain(res, done.error());
                      Reply(res, 200, json::object());
                  });
    }

private:
    StorePool& pool_;
    ApiOptions options_;
};

// Recognises POST /v1/boards/<board>/verified-entries by the path text, because it runs before
// routing, when no pattern has been matched yet.
bool IsRecordUpload(const httplib::Request& req) {
    static const std::string kPrefix = "/v1/boards/", kSuffix = "/verified-entries";
    const std::string& p = req.path;
    // The length test demands at least one character of board name and keeps the subtractions
    // below from wrapping. The last test allows no further slash: in
    // /v1/boards/daily/verified-entries, 33 characters long, the first slash from position 11 is
    // at 16, which is 33 - 17; a name such as a/b fails.
    return req.method == "POST" && p.size() > kPrefix.size() + kSuffix.size() &&
           p.compare(0, kPrefix.size(), kPrefix) == 0 &&
           p.compare(p.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0 &&
           p.find('/', kPrefix.size()) == p.size() - kSuffix.size();
}

}  // namespace

// Call it before the server starts to listen. The pool is kept by reference and must outlive the
// server's last request; the options are copied. The pre-routing, exception and log handlers are
// single slots in httplib, so setting one again elsewhere replaces the one set here.
void InstallApi(httplib::Server& http, StorePool& pool, const ApiOptions& options) {
    auto api = std::make_shared<Api>(pool, options);
    api->Install(http);
    // A run's record is the one body larger than a JSON request: every other route keeps the
    // small bound, checked on the declared length before the body is read.
    http.set_payload_max_length(std::max(options.maxBodyBytes, options.maxRecordBytes));
    const size_t maxBody = options.maxBodyBytes;
    // Capturing `api` looks idle, as the body does not use it, but this copy of the shared pointer
    // keeps the object alive after InstallApi returns. Without it the routes' `this` would dangle.
    http.set_pre_routing_handler([api, maxBody](const httplib::Request& req,
                                                httplib::Response& res) {
        // Set before any early return, so refused requests are timed as well.
        requestStart = std::chrono::steady_clock::now();
        if (IsRecordUpload(req)) return httplib::Server::HandlerResponse::Unhandled;
        // A chunked body declares no length to check up front, so outside record uploads it is
        // refused outright.
        const bool chunked =
            req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
        const std::string length = req.get_header_value("Content-Length");
        // A missing length reads as 0 and passes, as for a GET; a number too large for the type
        // reads as the largest one and is refused. A length equal to the bound is still accepted.
        if (chunked || std::strtoull(length.c_str(), nullptr, 10) > maxBody) {
            Reply(res, 413, {{"error", {{"code", 413}, {"message", "The request is too large"}}}});
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Catches what a route throws and answers in the usual error shape, with a fixed text so that
    // the exception's own message does not reach the client.
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            Reply(res, 500, {{"error", {{"code", 500}, {"message", "Internal error"}}}});
        });
    // Only the method, the path (never the query or a header) and the outcome.
    http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        const double ms = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now() - requestStart)
                              .count();
        spdlog::info("{} {} {} {:.2f} ms {}", req.method, req.path, res.status, ms,
                     req.remote_addr);
    });
}

}  // namespace kolvant::server
